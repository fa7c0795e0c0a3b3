#include "editors/window/totals_footer.h"

#include "platform/dataset/dataset.h"
#include "platform/dataset/field_binding.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QVBoxLayout>

namespace totals_footer {

namespace {

constexpr int kRowHeight = 19;

QWidget *panel(QWidget *parent, const Panel &spec, const QStringList &captions, ds::ClientDataSet &header,
               const QString &suffix)
{
    auto *p = new QWidget(parent);
    p->setObjectName(QString::fromLatin1(spec.name));
    auto *grid = new QGridLayout(p);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(0);
    int r = 0;
    if (spec.captions) {
        for (int c = 0; c < captions.size(); ++c) {
            auto *t = new QLabel(captions.at(c), p);
            t->setAlignment(Qt::AlignCenter);
            grid->addWidget(t, r, c + 1);
        }
        ++r;
    }
    for (const Row &row : spec.rows) {
        grid->addWidget(new QLabel(QString::fromUtf8(row.label), p), r, Label);
        for (const Cell &cell : row.cells) {
            auto *edit = new QLineEdit(p);
            edit->setObjectName(QStringLiteral("DBE_") + QLatin1String(cell.field) + suffix);
            const bool editable = cell.hint != nullptr;
            edit->setAlignment(cell.column == Note ? Qt::AlignLeft : Qt::AlignRight);
            auto *binding = new ds::FieldBinding(header, QString::fromLatin1(cell.field), edit);
            if (editable) {
                edit->setToolTip(QString::fromUtf8(cell.hint));
                binding->setCaption(CellCaption(row, cell));
            } else
                binding->setReadOnly(true);
            grid->addWidget(edit, r, cell.column);
        }
        ++r;
    }
    p->setFixedHeight(r * kRowHeight);
    return p;
}

}  // namespace

QString CellCaption(const Row &row, const Cell &cell)
{
    // "[値　　　引]" names its amount "値引"; "[うち労務費]" "労務費".
    QString name = QString::fromUtf8(row.label).remove(QRegularExpression(QStringLiteral("[\\[\\]\\s　]")));
    if (name.startsWith(QStringLiteral("うち")))
        name.remove(0, 2);
    switch (cell.column) {
    case TaxRate: return name + QStringLiteral("率");
    case Note: return name + QStringLiteral("の備考");
    default: return name;
    }
}

void Build(QWidget *footer, ds::ClientDataSet &header, const Layout &layout, QWidget *left)
{
    footer->setObjectName(QStringLiteral("P_FOOTER"));
    auto *outer = footer->layout() ? static_cast<QBoxLayout *>(footer->layout()) : new QVBoxLayout(footer);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(row);
    if (left)
        row->addWidget(left);
    auto *tabs = new QTabWidget(footer);
    tabs->setObjectName(QStringLiteral("PC_TOTAL"));
    tabs->setTabPosition(QTabWidget::West);
    row->addWidget(tabs, 1);
    for (const Tab &tab : layout.tabs) {
        auto *page = new QWidget(tabs);
        page->setObjectName(QString::fromLatin1(tab.name));
        auto *v = new QVBoxLayout(page);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        v->addStretch();
        for (const Panel &p : tab.panels)
            v->addWidget(panel(page, p, layout.captions, header, tab.suffix));
        tabs->addTab(page, QString::fromUtf8(tab.caption));
    }
}

}  // namespace totals_footer
