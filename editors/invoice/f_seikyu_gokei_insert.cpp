/*
 * Lets the user turn several chosen estimates into one combined invoice. The dialog lists the
 * selected estimates with count and total, and offers choices for what each one's top line takes.
 * On OK it checks the tax rates and the sum, stores the choices and stays alive, hidden, behind a
 * handle. The invoice window's build hook then finds it through the global pointer and reads its
 * options and estimates. Because the destructor closes the shared dataset, the handle must be held
 * until the invoice is built. Sort order, size and choices are kept in the registry.
 */
#include "editors/invoice/f_seikyu_gokei_insert.h"

#include "app/common/main_helpers.h"
#include "app/grid/multi_title_grid.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "data/modules/lookup_colours.h"
#include "editors/document/seikyu_document.h"
#include "editors/invoice/f_seikyu_sub.h"
#include "lists/commands/openers.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/format_float.h"
#include "platform/os/registry.h"
#include "platform/prompt/wait_cursor.h"
#include "platform/ui/message_box.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <memory>

// Set only after a dialog was accepted, as the hand-over to the invoice window's build hook;
// cleared when that dialog is destroyed.
TF_seikyu_gokei_insert *F_seikyu_gokei_insert = nullptr;

const QString TF_seikyu_gokei_insert::FormName = QStringLiteral("F_seikyu_gokei_insert");

namespace {

const QString kAscending = QStringLiteral("昇順");
const QString kDescending = QStringLiteral("降順");
// The aggregate behind both the total label and the range check on OK.
const QString kSumName = QStringLiteral("M_KEI_KOMI_SUM");

QString registryKey() { return QLatin1Char('\\') + TF_seikyu_gokei_insert::FormName; }

struct ColumnSpec {
    const char *field;
    const char *label;
    int width;
    bool visible;
};
// Used twice: to create the grid's columns, and by applyTitles() to get the plain label back
// before a sort mark is added. A field must therefore appear here to keep its title.
constexpr ColumnSpec kColumns[] = {
    {"KOJI_CD", "工事No", 70, true},       {"KEIYAKU_FLG", "契約", 36, true},  {"JYOKYO_FLG", "状況", 60, true},
    {"M_NO", "見積No", 80, true},          {"M_DATE", "見積日", 80, true},     {"CUST_NAME", "顧客名", 140, true},
    {"M_SAKI", "見積先", 120, false},      {"KOJI_NAME", "工事名", 160, true}, {"M_KEI_KOMI", "見積金額", 90, true},
    {"TANKA_KUBUN", "単価", 40, true},     {"TAX_RITSU", "税率", 40, true},    {"SYAIN_NAME", "担当者名", 80, true},
    {"M_BIKOU", "見積書メモ", 160, true},
};

// Decides by the field's type, not its content, so a text cell holding "-5" does not count as a
// negative amount.
bool isNumeric(const ds::Field &f)
{
    switch (f.DataType()) {
    case ds::FieldType::Float:
    case ds::FieldType::Currency:
    case ds::FieldType::Integer:
    case ds::FieldType::SmallInt:
    case ds::FieldType::LargeInt:
        return true;
    default:
        return false;
    }
}

// The object name given here is also the registry value name of the choice. An initial text
// missing from the list gives index -1, which is raised to 0, so the first item is selected.
QComboBox *optionList(QWidget *parent, const char *name, const QStringList &items, const QString &initial)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->addItems(items);
    c->setCurrentIndex(std::max(0, static_cast<int>(items.indexOf(initial))));
    return c;
}

}  // namespace

TF_seikyu_gokei_insert::TF_seikyu_gokei_insert(TDM_db_m &m, QWidget *owner) : QDialog(owner), m_(m)
{
    setObjectName(FormName);
    setWindowTitle(QStringLiteral("合計請求書の作成"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    const TMainSettings &s = settings::Current();

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *caption = new QLabel(QStringLiteral("選択した見積書"), this);
    caption->setObjectName(QStringLiteral("LMDSimplePanel1"));
    MainHelpers::PaintCaptionPanel(caption);
    top->addWidget(caption);
    top->addStretch(1);
    top->addWidget(new QLabel(QStringLiteral("件数："), this));
    L_SU = new QLabel(this);
    L_SU->setObjectName(QStringLiteral("L_SU"));
    top->addWidget(L_SU);
    top->addSpacing(16);
    top->addWidget(new QLabel(QStringLiteral("税込合計金額："), this));
    L_KINGAKU = new QLabel(this);
    L_KINGAKU->setObjectName(QStringLiteral("L_KINGAKU"));
    top->addWidget(L_KINGAKU);
    layout->addLayout(top);

    RxDBGrid1 = new grid::TMultiTitleJvDBGrid(this);
    RxDBGrid1->setObjectName(QStringLiteral("RxDBGrid1"));
    RxDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    RxDBGrid1->setReadOnly(true);
    {
        QList<grid::GridColumn> cols;
        for (const ColumnSpec &c : kColumns) {
            grid::GridColumn g = grid::Column(c.field, QString::fromUtf8(c.label), c.width);
            g.visible = c.visible;
            g.readOnly = true;
            cols << g;
        }
        RxDBGrid1->setColumns(cols);
    }
    // The dataset is only attached here; it is opened on the first show, after the caller has set
    // the selection and sort.
    RxDBGrid1->setDataSet(m_.CDS_MITSUMORI_GOKEI);
    RxDBGrid1->OnDrawColumnCell = [this](grid::CellDraw &c) { drawCell(c); };
    connect(RxDBGrid1, &grid::TMultiTitleJvDBGrid::titleClicked, this, &TF_seikyu_gokei_insert::TitleClick);
    layout->addWidget(RxDBGrid1, 1);

    // The choices of what each estimate's top line takes.
    auto *options = new QGroupBox(QStringLiteral(" 請求書の内訳に転記するデータ"), this);
    options->setObjectName(QStringLiteral("GroupBox1"));
    auto *g = new QGridLayout(options);
    const QStringList items = gokei::DataItems();
    CB_NO = optionList(options, "CB_NO", {QStringLiteral("見積No"), gokei::NoneItem}, QStringLiteral("見積No"));
    CB_KOMOKU = optionList(options, "CB_KOMOKU", items, QStringLiteral("工事名"));
    CB_SHIYO = optionList(options, "CB_SHIYO", items, QStringLiteral("工事場所"));
    CB_TANI = optionList(options, "CB_TANI", gokei::Units(), QStringLiteral("式"));
    CB_S_TANKA = optionList(options, "CB_S_TANKA", gokei::PriceModes(), QStringLiteral("税抜合計"));
    CB_TEKIYO = optionList(options, "CB_TEKIYO", items, QStringLiteral("見積日"));
    L_TENKI = new QLabel(QStringLiteral("金額"), options);
    L_TENKI->setObjectName(QStringLiteral("L_TENKI"));
    const std::pair<QWidget *, QComboBox *> headings[] = {
        {new QLabel(QStringLiteral("No"), options), CB_NO},
        {new QLabel(QStringLiteral("項目"), options), CB_KOMOKU},
        {new QLabel(QStringLiteral("規格・摘要"), options), CB_SHIYO},
        {new QLabel(QStringLiteral("単位"), options), CB_TANI},
        {L_TENKI, CB_S_TANKA},
        {new QLabel(QStringLiteral("備考"), options), CB_TEKIYO},
    };
    int column = 0;
    for (const auto &[heading, list] : headings) {
        g->addWidget(heading, 0, column);
        g->addWidget(list, 1, column);
        list->installEventFilter(this);
        ++column;
    }
    layout->addWidget(options);
    // Where a top line's children's sum goes: it follows the unit.
    auto *transfer = new QGroupBox(QStringLiteral(" 下層金額の転記先"), this);
    transfer->setObjectName(QStringLiteral("GroupBox2"));
    auto *t = new QHBoxLayout(transfer);
    RB_TANKA = new QRadioButton(QStringLiteral("単価(&T)"), transfer);
    RB_TANKA->setObjectName(QStringLiteral("RB_TANKA"));
    RB_KINGAKU = new QRadioButton(QStringLiteral("金額(&K)"), transfer);
    RB_KINGAKU->setObjectName(QStringLiteral("RB_KINGAKU"));
    RB_KINGAKU->setChecked(true);
    t->addWidget(RB_TANKA);
    t->addWidget(RB_KINGAKU);
    // The user does not see these buttons, but they still hold state: CB_TANIChange() sets them
    // and Options() reads them.
    transfer->hide();
    layout->addWidget(transfer);
    connect(CB_TANI, &QComboBox::currentIndexChanged, this, [this] { CB_TANIChange(); });

    BitBtn2 = MainHelpers::DialogButton(this, QStringLiteral("作成(&E)"), "BitBtn2");
    BitBtn2->setToolTip(QStringLiteral("合計請求書を作成します。"));
    BitBtn1 = MainHelpers::DialogButton(this, QStringLiteral("キャンセル"), "BitBtn1");
    BitBtn1->setToolTip(QStringLiteral("キャンセルして画面を閉じます。"));
    // With auto-default off, Enter does not press a button from another field, and keyPressEvent()
    // can use it to move the focus.
    BitBtn2->setAutoDefault(false);
    BitBtn1->setAutoDefault(false);
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        OK_FLG = false;
        reject();
    });
    layout->addLayout(MainHelpers::ButtonRow({BitBtn2, BitBtn1}));

    // This is the default size; readRegistry() below replaces it when a usable one is stored, so
    // the order must stay.
    resize(900, 520);
    const bool layoutLoaded = RxDBGrid1->LoadLayout(FormName);
    readRegistry();
    // The automatic column width is applied only without a saved layout, as it would otherwise
    // overwrite the user's widths.
    if (!layoutLoaded)
        MainHelpers::GRID_COLWIDTH_CONTROL(RxDBGrid1, QStringLiteral("M_BIKOU"), 0,
                                           [this](int c) { return RxDBGrid1->column(c).fieldName; });
    // Must follow readRegistry(): the program's sort setting overrides the order remembered from
    // last time.
    if (s.SortOrder == QStringLiteral("登録順")) {
        ORDER_COLUMN = QStringLiteral("M_ID");
        SORT_DIRECTION = kAscending;
    }
    // Called directly because restoring an unchanged index sends no signal. Coming after
    // readRegistry(), it also lets the unit win over the stored TENKI_KUBUN: with ％ restored, the
    // unit price button is checked whatever was stored.
    CB_TANIChange();
    MainHelpers::InstallFieldBehaviours(this);
}

// Closes the module's dataset, so Estimates() has to be read before the dialog goes. Size and sort
// are saved here even after a cancel, while the list choices are saved only on OK.
TF_seikyu_gokei_insert::~TF_seikyu_gokei_insert()
{
    if (F_seikyu_gokei_insert == this)
        F_seikyu_gokei_insert = nullptr;
    if (m_.CDS_MITSUMORI_GOKEI)
        m_.CDS_MITSUMORI_GOKEI->Close();
    os::Registry reg;
    if (reg.OpenKey(registryKey(), true)) {
        reg.WriteInteger(QStringLiteral("Width"), width());
        reg.WriteInteger(QStringLiteral("Height"), height());
        reg.WriteString(QStringLiteral("SORT_DIRECTION"), SORT_DIRECTION);
        reg.WriteString(QStringLiteral("ORDER_COLUMN"), ORDER_COLUMN);
        reg.CloseKey();
        reg.Flush();
    }
}

// The defaults are set first, so every early exit leaves a usable sort. Each lambda is one group,
// and its return skips the rest of that group only.
void TF_seikyu_gokei_insert::readRegistry()
{
    ORDER_COLUMN = QStringLiteral("M_NO");
    SORT_DIRECTION = kAscending;
    os::Registry reg;
    if (!reg.OpenKey(registryKey(), false))
        return;
    // Each group stops at the first value it cannot read; what was not read
    // keeps the form's default.
    [&] {
        const std::optional<QString> direction = reg.ReadString(QStringLiteral("SORT_DIRECTION"));
        if (!direction)
            return;
        if (!direction->isEmpty())
            SORT_DIRECTION = *direction;
        const std::optional<QString> order = reg.ReadString(QStringLiteral("ORDER_COLUMN"));
        if (!order)
            return;
        if (!order->isEmpty())
            ORDER_COLUMN = *order;
    }();
    [&] {
        // The indexes are read in this order, and a bad one ends the group. CB_NO has two items,
        // so a stored 2 is refused, and then all six lists and the transfer target keep their
        // defaults.
        for (QComboBox *c : {CB_NO, CB_KOMOKU, CB_SHIYO, CB_TANI, CB_S_TANKA, CB_TEKIYO}) {
            const std::optional<int> index = reg.ReadInteger(c->objectName());
            if (!index || *index < 0 || *index >= c->count())
                return;
            c->setCurrentIndex(*index);
        }
        const std::optional<QString> tenki = reg.ReadString(QStringLiteral("TENKI_KUBUN"));
        if (!tenki)
            return;
        (*tenki == QStringLiteral("単価") ? RB_TANKA : RB_KINGAKU)->setChecked(true);
    }();
    [&] {
        const std::optional<int> w = reg.ReadInteger(QStringLiteral("Width"));
        const std::optional<int> h = reg.ReadInteger(QStringLiteral("Height"));
        // Both sides must be at least 100: a stored 80 by 600 is ignored as a whole, not corrected
        // on one side.
        if (w && h && *w >= 100 && *h >= 100)
            resize(*w, *h);
    }();
}

// Stores list positions, not texts, so changing the order of a list's items changes what a stored
// choice means.
void TF_seikyu_gokei_insert::writeChoices() const
{
    os::Registry reg;
    if (!reg.OpenKey(registryKey(), true))
        return;
    for (QComboBox *c : {CB_NO, CB_KOMOKU, CB_SHIYO, CB_TANI, CB_S_TANKA, CB_TEKIYO})
        reg.WriteInteger(c->objectName(), c->currentIndex());
    reg.WriteString(QStringLiteral("TENKI_KUBUN"), RB_TANKA->isChecked() ? QStringLiteral("単価")
                                                                         : QStringLiteral("金額"));
    reg.CloseKey();
    reg.Flush();
}

// The unit ％ sends the lower lines' sum to the unit price, and every other unit sends it to the
// amount. The heading above the price list is changed to match.
void TF_seikyu_gokei_insert::CB_TANIChange()
{
    (CB_TANI->currentText() == QStringLiteral("％") ? RB_TANKA : RB_KINGAKU)->setChecked(true);
    L_TENKI->setText(RB_TANKA->isChecked() ? QStringLiteral("単価") : QStringLiteral("金額"));
}

void TF_seikyu_gokei_insert::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for instance on restoring a minimised
    // window; they and repeated shows must not load the data or reset OK_FLG again.
    if (event->spontaneous() || shown_)
        return;
    shown_ = true;
    OK_FLG = false;
    MainHelpers::ApplyHintSwitch(this);
    // Loading waits until here because the opener sets the selection and sort after construction;
    // in the constructor the list would still be without them.
    A_DATA_OPENExecute();
    RxDBGrid1->setFocus();
}

// Opens or reopens the list in the current sort and brings count, total, current row and column
// titles up to date. TitleClick() uses it again for each new order.
void TF_seikyu_gokei_insert::A_DATA_OPENExecute()
{
    ds::ClientDataSet *d = m_.CDS_MITSUMORI_GOKEI;
    if (!d)
        return;
    WaitCursor wait;
    // The current estimate's id is taken before reopening, as the row position means nothing in
    // the new order.
    QString remembered;
    if (d->Active() && !d->IsEmpty())
        remembered = d->FieldByName(QStringLiteral("M_ID")).AsString();
    ORDER_COLUMN = gokei::SortField(*d, ORDER_COLUMN);
    d->AggregatesActive = true;
    gokei::OpenEstimates(*d, m_.SQLC_DB, SL_SELECT_LIST, ORDER_COLUMN, SORT_DIRECTION != kAscending);
    d->SetAggregateDisplayFormat(kSumName, QStringLiteral(",0円"));
    L_SU->setText(ds::FormatFloat(QStringLiteral(",0"), d->RecordCount()));
    // The sum can exceed the range of amounts and then throws; the dialog must still open so that
    // the user sees the list.
    try {
        L_KINGAKU->setText(d->AggregateText(kSumName));
    } catch (const ds::DataSetError &) {
        // The chosen estimates add up beyond the range of amounts: no figure
        // (the OK button says why).
        L_KINGAKU->setText(QString(8, QLatin1Char('#')));
    }

    // After a title click the list starts at its top. Otherwise it returns to the remembered
    // estimate, and if there is none or it is gone, it goes to the last row, or to the first when
    // the setting is コードNo順 and the sort is not ascending.
    if (SORT_CHANGE_FLG)
        d->First();
    else if (remembered.isEmpty() || !d->Locate(QStringLiteral("M_ID"), remembered)) {
        if (settings::Current().SortOrder == QStringLiteral("コードNo順") && SORT_DIRECTION != kAscending)
            d->First();
        else
            d->Last();
    }
    applyTitles();
}

void TF_seikyu_gokei_insert::applyTitles()
{
    // Staff are sorted by the kana field, which has no column of its own, so the mark goes on the
    // name column.
    const QString marked = ORDER_COLUMN == QStringLiteral("SYAIN_NAME_KANA") ? QStringLiteral("SYAIN_NAME")
                                                                              : ORDER_COLUMN;
    for (int i = 0; i < RxDBGrid1->columnCount(); ++i) {
        const QString field = RxDBGrid1->column(i).fieldName;
        // Each title is rebuilt from the plain label, which removes the mark of the previous sort.
        // Sorted ascending by M_NO, its title becomes 見積No;△.
        QString title;
        for (const ColumnSpec &c : kColumns)
            if (field == QLatin1String(c.field))
                title = QString::fromUtf8(c.label);
        if (field == marked)
            title += SORT_DIRECTION == kDescending ? QStringLiteral(";▽") : QStringLiteral(";△");
        RxDBGrid1->setColumnTitle(i, title);
    }
}

void TF_seikyu_gokei_insert::TitleClick(const QString &field)
{
    ds::ClientDataSet *d = m_.CDS_MITSUMORI_GOKEI;
    if (!d || !d->Active() || field.isEmpty())
        return;
    // Staff names are ordered by their reading, as sorting the kanji would not give the spoken
    // order.
    ORDER_COLUMN = field == QStringLiteral("SYAIN_NAME") ? QStringLiteral("SYAIN_NAME_KANA") : field;
    // The direction flips on every click, also when the column changes: from M_NO ascending, a
    // click on the date sorts by date descending.
    SORT_DIRECTION = SORT_DIRECTION == kAscending ? kDescending : kAscending;
    // Raised only around this reopening, so that the list goes to its first row instead of
    // following the remembered estimate.
    SORT_CHANGE_FLG = true;
    A_DATA_OPENExecute();
    SORT_CHANGE_FLG = false;
}

void TF_seikyu_gokei_insert::drawCell(grid::CellDraw &c) const
{
    const TMainSettings &s = settings::Current();
    const QString field = c.gridColumn ? c.gridColumn->fieldName : QString();
    try {
        // Rows count from 0, so row 0 gets the plain base colour and row 1 the grid colour from
        // the settings.
        c.background = (c.row + 1) % 2 == 1 ? palette().color(QPalette::Base) : settings::ToQColor(s.GridColor);
        const QVariant value = c.value(field);
        // The first match decides the text colour: a negative number is red before the status
        // colour is considered.
        if (c.field && isNumeric(*c.field) && !value.isNull() && value.toDouble() < 0)
            c.textColor = Qt::red;
        else if (field == QLatin1String("JYOKYO_FLG"))
            c.textColor = StatusColour(value.toString());
        else
            c.textColor = palette().color(QPalette::Text);
        if (c.painter && field == QLatin1String("KEIYAKU_FLG")) {
            // The text is emptied first so that the default drawing paints the cell without the
            // word; the tick then goes on top, and skipDefault keeps the grid from drawing over
            // it.
            c.text.clear();
            c.DrawDefault();
            if (value.toString() == QStringLiteral("契約")) {
                const int cx = c.rect.center().x();
                const int top = c.rect.top();
                c.painter->save();
                c.painter->setPen(QPen(QColor(Qt::darkBlue), 2));
                // Three points make the tick, placed from the cell's centre and top edge: with
                // centre 20 and top 0 it runs from (15, 9) through (18, 12) to (25, 5).
                const QPoint pts[] = {{cx - 5, top + 9}, {cx - 2, top + 12}, {cx + 5, top + 5}};
                c.painter->drawPolyline(pts, 3);
                c.painter->restore();
            }
            c.skipDefault = true;
        }
    } catch (...) {
        // A cell that cannot be painted is drawn as it is.
    }
}

// Returns true only when the dialog was accepted. Both checks come before anything is stored, so a
// refused OK leaves the dialog open and the saved choices as they were.
bool TF_seikyu_gokei_insert::BitBtn2Click()
{
    ds::ClientDataSet *d = m_.CDS_MITSUMORI_GOKEI;
    if (!d || !d->Active())
        return false;
    // One invoice carries the estimates together, so mixed tax rates are refused.
    if (!gokei::SameTaxRate(Estimates())) {
        MessageBox::error(gokei::MixedTaxRateText, this);
        return false;
    }
    try {
        // The value is not used; the call is made because it throws when the sum is out of range,
        // and that error's text tells the user why.
        d->AggregateValue(kSumName);
    } catch (const ds::DataSetError &e) {
        MessageBox::error(e.text(), this);
        return false;
    }
    writeChoices();
    OK_FLG = true;
    d->Last();
    accept();
    return true;
}

// Translates the displayed choices into field names and flags for the document. The "none" item
// becomes an empty unit, and any price choice other than 税込合計 counts as without tax.
gokei::Options TF_seikyu_gokei_insert::Options() const
{
    gokei::Options o;
    o.noField = gokei::ItemField(CB_NO->currentText());
    o.komokuField = gokei::ItemField(CB_KOMOKU->currentText());
    o.shiyoField = gokei::ItemField(CB_SHIYO->currentText());
    o.tekiyoField = gokei::ItemField(CB_TEKIYO->currentText());
    o.unit = CB_TANI->currentText() == gokei::NoneItem ? QString() : CB_TANI->currentText();
    o.taxIncluded = CB_S_TANKA->currentText() == QStringLiteral("税込合計");
    o.tankaTenki = RB_TANKA->isChecked();
    return o;
}

// Reads the open dataset at each call and keeps no copy; without a dataset the list is empty.
std::vector<gokei::Estimate> TF_seikyu_gokei_insert::Estimates() const
{
    ds::ClientDataSet *d = m_.CDS_MITSUMORI_GOKEI;
    return d ? gokei::ReadEstimates(*d) : std::vector<gokei::Estimate>();
}

void TF_seikyu_gokei_insert::closeEvent(QCloseEvent *event)
{
    // The layout is kept when the settings ask for it; closing never fails.
    try {
        RxDBGrid1->SaveLayout(FormName);
    } catch (...) {
    }
    QDialog::closeEvent(event);
}

void TF_seikyu_gokei_insert::keyPressEvent(QKeyEvent *event)
{
    // Escape does the same as the cancel button, clearing OK_FLG so that the opener builds
    // nothing.
    if (event->key() == Qt::Key_Escape) {
        OK_FLG = false;
        reject();
        return;
    }
    // Plain Enter goes on to the next field, on the main keys and the number pad alike; with a
    // modifier it is left to QDialog.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------- registration

namespace seikyu {

// Installs the two halves of the hand-over. The first runs the dialog and returns a handle that
// keeps it alive after OK; the second, called with the invoice window, builds the lines from that
// dialog. Without the database module the first returns null and shows nothing.
void RegisterCombinedInvoice()
{
    lists::Openers().combinedDialog = [](QWidget *owner,
                                         const lists::CombinedInvoiceDialogRequest &r) -> std::shared_ptr<void> {
        if (!DM_db_m)
            return nullptr;
        // The owner may delete the dialog, even while it is being shown. The guarded pointer then
        // turns null, so the test after exec() is valid and the handle's delete does nothing.
        QPointer<TF_seikyu_gokei_insert> dialog = new TF_seikyu_gokei_insert(*DM_db_m, owner);
        auto handle = std::shared_ptr<void>(dialog.data(), [dialog](void *) {
            if (F_seikyu_gokei_insert == dialog.data())
                F_seikyu_gokei_insert = nullptr;
            delete dialog.data();
        });
        // Set after construction, so the calling list's sort replaces the one the constructor took
        // from the registry or the settings.
        dialog->ORDER_COLUMN = gokei::SortField(*DM_db_m->CDS_MITSUMORI_GOKEI, r.orderField);
        dialog->SORT_DIRECTION = r.sortDirection.isEmpty() ? kAscending : r.sortDirection;
        dialog->SL_SELECT_LIST = r.selection;
        dialog->exec();
        if (!dialog || !dialog->OK_FLG)
            return nullptr;  // the handle frees the dialog
        // Published only after OK, so a cancelled dialog is never taken as the source of an
        // invoice.
        F_seikyu_gokei_insert = dialog.data();
        return handle;
    };
    TF_seikyu_sub::BuildCombined = [](TF_seikyu_sub &w) {
        TF_seikyu_gokei_insert *dialog = F_seikyu_gokei_insert;
        // No accepted dialog is waiting, so there is nothing to build and the invoice stays as it
        // is.
        if (!dialog)
            return;
        const std::vector<gokei::Estimate> estimates = dialog->Estimates();
        w.Document().A_GOKEI_SEIKYU(dialog->Options(), estimates);
        // The lines built are the invoice as it opened: undo starts here.
        w.Document().RestartUndo();
        w.ShowLinesChanged();
    };
}

}  // namespace seikyu
