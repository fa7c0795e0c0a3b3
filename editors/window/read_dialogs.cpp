#include "editors/window/read_dialogs.h"

#include "app/common/main_helpers.h"
#include "app/grid/multi_title_grid.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "platform/dataset/dataset.h"
#include "platform/tree/tree_model.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/message_box.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

// The read tree with its columns and check boxes.
class TReadLinesDialog::Model : public tree::NodeTreeModel {
public:
    Model(readlines::ReadTree &t, const readlines::ReadSource &s, ds::ClientDataSet &lines, QObject *parent)
        : tree::NodeTreeModel(t, {}, parent), t_(t), s_(s), lines_(lines)
    {
    }
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override
    {
        if (column < 0 || column >= columnCount())
            return {};
        const QModelIndex first = NodeTreeModel::index(row, 0, parent.sibling(parent.row(), 0));
        return first.isValid() ? createIndex(row, column, first.internalId()) : QModelIndex();
    }
    int columnCount(const QModelIndex & = {}) const override { return static_cast<int>(s_.columns.size()); }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || section < 0 || section >= columnCount())
            return {};
        const readlines::ReadColumn &c = s_.columns[static_cast<size_t>(section)];
        if (role == Qt::DisplayRole)
            return QString::fromUtf8(c.header).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return {};
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const tree::NodeId n = NodeOf(index);
        if (n == tree::NoNode)
            return {};
        const readlines::ReadColumn &c = s_.columns[static_cast<size_t>(index.column())];
        const readlines::TReadData &d = t_.Data(n);
        switch (role) {
        case Qt::DisplayRole:
            return readlines::CellText(c, lines_, d);
        case Qt::CheckStateRole:
            return index.column() == 0 ? QVariant(int(d.CHECK)) : QVariant();
        case Qt::TextAlignmentRole:
            if (c.format != readlines::NumberFormat::Text)
                return int(Qt::AlignRight | Qt::AlignVCenter);
            if (qstrcmp(c.field, "TANI") == 0 || qstrcmp(c.field, "ROUMUHI_FLG") == 0 ||
                qstrcmp(c.field, "TAX_FLG") == 0)
                return int(Qt::AlignCenter);
            return {};
        case Qt::ForegroundRole:
            if (index.column() <= 1 && readlines::IsSumLine(d))
                return QColor(Qt::blue);
            return {};
        default:
            return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags f = NodeTreeModel::flags(index);
        if (f != Qt::NoItemFlags && index.column() == 0)
            f |= Qt::ItemIsUserCheckable;
        return f;
    }
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        const tree::NodeId n = NodeOf(index);
        if (role != Qt::CheckStateRole || n == tree::NoNode)
            return false;
        t_.SetChecked(n, value.toInt() == Qt::Checked);
        emit layoutChanged();  // the branch below and the parents above repaint
        return true;
    }

private:
    readlines::ReadTree &t_;
    const readlines::ReadSource &s_;
    ds::ClientDataSet &lines_;
};

TReadLinesDialog::TReadLinesDialog(const readlines::ReadSource &source, TDM_db_m &m, TDM_db_lookup &lookup,
                                   const QString &openId, QWidget *parent)
    : QDialog(parent), source_(source), m_(m), lookup_(lookup), excludeId_(openId),
      tree_(std::make_unique<readlines::ReadTree>())
{
    setObjectName(QString::fromLatin1(source.formName));
    setWindowTitle(QString::fromUtf8(source.caption));
    setMinimumSize(690, 200);

    auto *label = new QLabel(QString::fromUtf8(source.noLabel));
    E_NO = new ui::ButtonEdit;
    E_NO->setObjectName(QString::fromLatin1(source.noEditName));
    E_NO->setAlignment(Qt::AlignCenter);
    E_NO->setMaxLength(40);
    E_NO->setToolTip(QString::fromUtf8(source.noHint));
    MainHelpers::SetImeMode(E_NO, imClose);
    E_KOJI_NAME = new QLineEdit;
    E_KOJI_NAME->setObjectName(QStringLiteral("E_KOJI_NAME"));
    E_KOJI_NAME->setReadOnly(true);
    E_KOJI_NAME->setFocusPolicy(Qt::NoFocus);
    B_ALL = new QPushButton(QStringLiteral("すべて選択(&A)"));
    B_ALL->setObjectName(QStringLiteral("B_ALL"));
    auto *top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(E_NO);
    top->addWidget(E_KOJI_NAME, 1);
    top->addWidget(B_ALL);

    VST = new QTreeView;
    VST->setObjectName(QStringLiteral("VST"));
    VST->header()->setDefaultAlignment(Qt::AlignCenter);
    VST->header()->setTextElideMode(Qt::ElideNone);
    VST->setTextElideMode(Qt::ElideNone);
    VST->setItemDelegate(new grid::FittingItemDelegate(VST));
    VST->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto addMenu = [this](const QString &text, const std::function<void()> &f) {
        auto *a = new QAction(text, VST);
        connect(a, &QAction::triggered, this, f);
        VST->addAction(a);
        return a;
    };
    addMenu(QStringLiteral("すべて選択(&A)"), [this] { SetAllChecked(true); })
        ->setToolTip(QStringLiteral("すべての項目を選択します。"));
    addMenu(QStringLiteral("すべて非選択"), [this] { SetAllChecked(false); });
    auto *sep = new QAction(VST);
    sep->setSeparator(true);
    VST->addAction(sep);
    addMenu(QStringLiteral("ツリーをすべて展開"), [this] { VST->expandAll(); });
    addMenu(QStringLiteral("ツリーを折りたたむ"), [this] { VST->collapseAll(); });

    B_OK = new QPushButton(QStringLiteral("読込実行(&E)"));
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_OK->setToolTip(QStringLiteral("選択した項目を見積書に読み込みます。"));
    B_OK->setAutoDefault(false);
    B_CANCEL = new QPushButton(QStringLiteral("キャンセル"));
    B_CANCEL->setObjectName(QStringLiteral("B_CANCEL"));
    B_CANCEL->setToolTip(QStringLiteral("キャンセルして画面を閉じます。"));
    B_CANCEL->setAutoDefault(false);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(B_OK);
    bottom->addWidget(B_CANCEL);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(VST, 1);
    layout->addLayout(bottom);

    model_ = new Model(*tree_, source_, Lines(), this);
    VST->setModel(model_);

    connect(E_NO, &QLineEdit::textChanged, this, &TReadLinesDialog::NumberChanged);
    connect(E_NO, &QLineEdit::editingFinished, this, &TReadLinesDialog::Load);
    connect(E_NO, &ui::ButtonEdit::buttonClicked, this, &TReadLinesDialog::PickFromList);
    connect(B_ALL, &QPushButton::clicked, this, [this] { SetAllChecked(true); });
    connect(B_OK, &QPushButton::clicked, this, &TReadLinesDialog::B_OKClick);
    connect(B_CANCEL, &QPushButton::clicked, this, &QDialog::reject);

    MainHelpers::InstallFieldBehaviours(this);
    const QString grd = MainHelpers::GridLayoutFile(QString::fromLatin1(source.formName));
    MainHelpers::VST_GRID_LOAD(grd, VST);
    MainHelpers::LoadWindowSize(*this, QString::fromLatin1(source.formName));
}

TReadLinesDialog::~TReadLinesDialog()
{
    VST->setModel(nullptr);
    Lines().Close();
    MainHelpers::SaveWindowSize(*this, QString::fromLatin1(source_.formName));
}


ds::ClientDataSet &TReadLinesDialog::Lines() const { return *(m_.*source_.lines); }

void TReadLinesDialog::rebuildModel()
{
    model_->Reset();
    if (tree_->First() != tree::NoNode) {
        const QModelIndex first = model_->IndexOf(tree_->First());
        VST->setCurrentIndex(first);
    }
}

void TReadLinesDialog::NumberChanged()
{
    if (ON_LIST_FLG || !m_.DB_CONNECT_CHK())
        return;
    tree_->Clear();
    rebuildModel();
    LOCK_FLG = false;
    chosenId_.clear();
    E_KOJI_NAME->clear();
    if (E_NO->text().isEmpty())
        return;
    if (const auto c = readlines::ChooseByNumber(m_.SQLC_DB, source_, E_NO->text())) {
        chosenId_ = c->id;
        E_KOJI_NAME->setText(c->kojiName);
        LOCK_FLG = c->locked;
    }
}

void TReadLinesDialog::PickFromList()
{
    if (!m_.DB_CONNECT_CHK())
        return;
    ON_LIST_FLG = true;
    E_NO->setFocus();
    std::optional<PickResult> r;
    if (PickLists) {
        PickRequest req;
        req.locate = E_NO->text();
        req.excludeId = excludeId_;
        r = PickLists->Pick(source_.pick, req, this);
    }
    if (r) {
        E_NO->setText(r->row.value(QString::fromLatin1(source_.pickNoField)).toString());
        chosenId_ = r->row.value(QString::fromLatin1(source_.idField)).toString();
        E_KOJI_NAME->setText(r->row.value(QStringLiteral("KOJI_NAME")).toString());
        const QVariant lock = r->row.value(QStringLiteral("LOCK_FLG"));
        LOCK_FLG = lock.isValid() && !lock.isNull();
        ON_LIST_FLG = false;
        Load();
        focusNextChild();
        return;
    }
    ON_LIST_FLG = false;
}

void TReadLinesDialog::Load()
{
    if (LOCK_FLG && readlines::LockRefuses(lookup_, true, "LOAD_FLG")) {
        tree_->Clear();
        rebuildModel();
        MessageBox::warning(source_.lockedText);
        return;
    }
    if (!m_.DB_CONNECT_CHK())
        return;
    if (chosenId_.isEmpty()) {
        tree_->Clear();
        rebuildModel();
        return;
    }
    try {
        readlines::OpenLines(m_, source_, chosenId_);
    } catch (const std::exception &e) {
        Lines().Close();
        MessageBox::error(QString::fromUtf8(e.what()));
    }
    readlines::BuildTree(*tree_, Lines(), source_);
    rebuildModel();
}

void TReadLinesDialog::B_OKClick()
{
    if (tree_->First() == tree::NoNode) {
        MessageBox::warning(source_.chooseText);
        E_NO->setFocus();
        return;
    }
    if (LOCK_FLG && readlines::LockRefuses(lookup_, true, "UCHIWAKE_READ_FLG")) {
        MessageBox::warning(source_.lockedText);
        return;
    }
    if (!tree_->AnyChecked()) {
        MessageBox::warning(readlines::NoLineText);
        VST->setFocus();
        return;
    }
    OK_FLG = true;
    accept();
}

void TReadLinesDialog::SetAllChecked(bool on)
{
    tree_->SetAllChecked(on);
    emit model_->layoutChanged();
}

void TReadLinesDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    MainHelpers::ApplyHintSwitch(this);
    Load();
    E_NO->setFocus();
}

void TReadLinesDialog::done(int result)
{
    saveWidths();
    QDialog::done(result);
}

void TReadLinesDialog::saveWidths()
{
    if (settings::Current().GridSave != QLatin1String("True") || !MainHelpers::EnsureGridFolder())
        return;
    MainHelpers::VST_GRID_SAVE(MainHelpers::GridLayoutFile(QString::fromLatin1(source_.formName)), VST);
}

TF_mitsumori_read::TF_mitsumori_read(TDM_db_m &m, TDM_db_lookup &lookup, const QString &openMId, QWidget *parent)
    : TReadLinesDialog(readlines::EstimateSource, m, lookup, openMId, parent)
{
}

TF_seikyu_read::TF_seikyu_read(TDM_db_m &m, TDM_db_lookup &lookup, const QString &openSId, QWidget *parent)
    : TReadLinesDialog(readlines::InvoiceSource, m, lookup, openSId, parent)
{
}
