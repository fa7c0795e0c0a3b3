/*
 * Builds the label-sheet form in code and ties its editors to the one dataset the main module
 * lends it, CDS_LABEL. The constructor reopens that dataset and the destructor closes it, so
 * construction and destruction frame the editing session. Input travels from the editors into the
 * row, then through a sheet test, and only then to the database. Both ways out record their
 * outcome in PRINT_OK, which is what tells a caller whether printing may go on.
 */
#include "app/dialogs/label_dialog.h"

#include "app/common/dialog_keys.h"
#include "app/common/main_helpers.h"
#include "data/modules/dm_db_m.h"
#include "app/print/label_sheet.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field_binding.h"
#include "platform/prompt/message_box.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// The destructor resets this pointer when it still refers to the dying dialog, so code that tests
// it for null does not meet a deleted object.
TF_label *F_label = nullptr;

namespace {

// Accepts null, so callers can ask before they know whether the main module supplied a dataset.
bool editing(const ds::ClientDataSet *d)
{
    return d && d->Editing();
}

}  // namespace

// Widgets first, then the dataset, then the shared behaviours and the final size. The binding step
// needs the finished editors, and without a main module the form still appears, but unbound, and
// OK refuses to act.
TF_label::TF_label(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("F_label"));
    setWindowTitle(QStringLiteral("ラベル用紙設定"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // Takes the member pointer by reference, so one call both creates the editor and fills the
    // member. All numeric editors get the same width, alignment and closed IME this way.
    auto field = [this](QLineEdit *&slot, const char *name, const QString &hint) {
        slot = new QLineEdit(this);
        slot->setObjectName(QLatin1String(name));
        slot->setToolTip(hint);
        slot->setAlignment(Qt::AlignRight);
        slot->setFixedWidth(70);
        MainHelpers::SetImeMode(slot, imClose);
        return slot;
    };
    field(DBE_COL, "DBE_COL", QStringLiteral("ラベルの列数を入力します。"));
    field(DBE_Width, "DBE_Width", QStringLiteral("ラベルの幅を入力します。"));
    field(DBE_TopMargin, "DBE_TopMargin", QStringLiteral("ラベル用紙の上余白を入力します。"));
    field(DBE_Height, "DBE_Height", QStringLiteral("ラベルの高さを入力します。"));
    field(DBE_ROW, "DBE_ROW", QStringLiteral("ラベルの行数を入力します。"));
    field(DBE_LeftMargin, "DBE_LeftMargin", QStringLiteral("ラベルの左余白を入力します。"));
    field(DBE_ColumnSpace, "DBE_ColumnSpace", QStringLiteral("ラベルとラベルの間の長さを入力します。"));
    DBCB_FONT_SIZE = new QComboBox(this);
    DBCB_FONT_SIZE->setObjectName(QStringLiteral("DBCB_FONT_SIZE"));
    DBCB_FONT_SIZE->setToolTip(QStringLiteral("フォントサイズを選択します。"));
    DBCB_FONT_SIZE->addItems({QStringLiteral("6"), QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("10"),
                              QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("14"), QStringLiteral("16"),
                              QStringLiteral("18"), QStringLiteral("20")});
    DBCB_FONT_SIZE->setMaxVisibleItems(10);
    // Starts with no size chosen, so the box does not suggest the first entry, 6, before a row is
    // bound to it.
    DBCB_FONT_SIZE->setCurrentIndex(-1);
    DBCB_FONT_SIZE->setFixedWidth(70);
    MainHelpers::SetImeMode(DBCB_FONT_SIZE, imClose);
    field(DBE_writeleft, "DBE_writeleft", QStringLiteral("ラベル内の左右余白を入力します。"));
    field(DBE_writetop, "DBE_writetop", QStringLiteral("ラベル内の上下余白を入力します。"));

    DBText1 = new QLabel(this);
    DBText1->setObjectName(QStringLiteral("DBText1"));

    auto *sheetBox = new QGroupBox(QStringLiteral("【用紙設定】"), this);
    auto *sheetForm = new QFormLayout(sheetBox);
    sheetForm->addRow(QStringLiteral("用紙サイズ"), DBText1);
    sheetForm->addRow(QStringLiteral("ラベル列数"), DBE_COL);
    sheetForm->addRow(QStringLiteral("ラベルの幅"), DBE_Width);
    sheetForm->addRow(QStringLiteral("上余白"), DBE_TopMargin);
    sheetForm->addRow(QStringLiteral("ラベルの高さ"), DBE_Height);
    sheetForm->addRow(QStringLiteral("ラベル行数"), DBE_ROW);
    sheetForm->addRow(QStringLiteral("左余白"), DBE_LeftMargin);
    sheetForm->addRow(QStringLiteral("ラベルの間隔"), DBE_ColumnSpace);
    auto *labelBox = new QGroupBox(QStringLiteral("【ラベル設定】"), this);
    auto *labelForm = new QFormLayout(labelBox);
    labelForm->addRow(QStringLiteral("フォントサイズ"), DBCB_FONT_SIZE);
    labelForm->addRow(QStringLiteral("左右余白"), DBE_writeleft);
    labelForm->addRow(QStringLiteral("上下余白"), DBE_writetop);
    labelForm->addRow(new QLabel(QStringLiteral("単位：mm"), labelBox));

    auto *range = new QGroupBox(QStringLiteral(" 印刷範囲 "), this);
    auto *rangeLayout = new QVBoxLayout(range);
    RB_ONE = new QRadioButton(QStringLiteral("選択している１件(&S)"), range);
    RB_ONE->setObjectName(QStringLiteral("RB_ONE"));
    RB_ALL = new QRadioButton(QStringLiteral("選択しているすべて(&A)"), range);
    RB_ALL->setObjectName(QStringLiteral("RB_ALL"));
    // One button of the range is checked from the start, so a reader of the pair finds a definite
    // choice.
    RB_ONE->setChecked(true);
    rangeLayout->addWidget(RB_ONE);
    rangeLayout->addWidget(RB_ALL);

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("キャンセル"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    // With auto-default off, Qt does not turn whichever button has the focus into the target of
    // the Enter key.
    Button1->setAutoDefault(false);
    Button2->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });

    auto *boxes = new QHBoxLayout;
    boxes->addWidget(sheetBox);
    boxes->addWidget(labelBox);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(range);
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(boxes);
    outer->addLayout(buttons);

    // the tab order is the order of the fields above
    QWidget *order[] = {DBE_COL,         DBE_Width,      DBE_TopMargin, DBE_Height,    DBE_ROW,
                        DBE_LeftMargin,  DBE_ColumnSpace, DBCB_FONT_SIZE, DBE_writeleft, DBE_writetop,
                        RB_ONE,          RB_ALL,         Button1,       Button2};
    // Links neighbours pairwise; the bound i + 1 keeps order[i + 1] inside the array. The 14
    // widgets give 13 links, the last one from Button1 to Button2.
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    cds_ = DM_db_m ? DM_db_m->CDS_LABEL : nullptr;
    if (cds_) {
        // Closing first makes the Open below a fresh read, even if the dataset was left open
        // earlier.
        cds_->Close();
        cds_->Open(DM_db_m->SQLC_DB);
        // Pairs each editor with its column. The names do not follow the widgets throughout:
        // DBE_ColumnSpace edits MIDDLE_MARGIN, for instance. The paper size is absent because it
        // is only displayed.
        const std::pair<QWidget *, const char *> bound[] = {
            {DBE_COL, "LABEL_COL"},         {DBE_Width, "LABEL_WIDTH"},        {DBE_TopMargin, "TOP_MARGIN"},
            {DBE_Height, "LABEL_HEIGHT"},   {DBE_ROW, "LABEL_ROW"},            {DBE_LeftMargin, "LEFT_MARGIN"},
            {DBE_ColumnSpace, "MIDDLE_MARGIN"}, {DBCB_FONT_SIZE, "FONT_SIZE"}, {DBE_writeleft, "WRITE_LEFT"},
            {DBE_writetop, "WRITE_TOP"}};
        for (const auto &[w, name] : bound)
            new ds::FieldBinding(*cds_, QString::fromLatin1(name), w);
        // DBText1 has no binding, so it follows the dataset through this signal; the direct call
        // afterwards fills it for the Open that came before the connection.
        connect(cds_, &ds::ClientDataSet::dataSetChanged, this, &TF_label::showDataSetText);
        showDataSetText();
    }

    MainHelpers::InstallFieldBehaviours(this);
    MainHelpers::InstallDialogKeys(this);
    // Comes last because the size hint depends on the complete layout.
    setFixedSize(sizeHint());
}

// The signals are cut before the dataset is closed, so that closing it cannot call showDataSetText
// on a dialog that is being destroyed.
TF_label::~TF_label()
{
    if (F_label == this)
        F_label = nullptr;
    if (cds_) {
        disconnect(cds_, nullptr, this, nullptr);
        // what OK did not write goes with the dataset
        cds_->Close();
    }
}

// Shows the paper size of the current row, or an empty text when the dataset is missing, closed or
// has no row; the field is read only once a row is known to exist.
void TF_label::showDataSetText()
{
    const bool row = cds_ && cds_->Active() && !cds_->IsEmpty();
    DBText1->setText(row ? cds_->FieldByName(QStringLiteral("LABEL_SIZE")).AsString() : QString());
}

// Resets PRINT_OK on showing, so an earlier OK does not count for this run, and centres the dialog
// on the owner's window. A 1000x800 window at (0,0) has its centre at (499,399); a 400x300 dialog
// has (199,149), so it moves to (300,250).
void TF_label::showEvent(QShowEvent *event)
{
    MainHelpers::ApplyHintSwitch(this);
    PRINT_OK = false;
    if (QWidget *owner = parentWidget()) {
        QWidget *top = owner->window();
        move(top->geometry().center() - rect().center());
    }
    QDialog::showEvent(event);
}

bool TF_label::BitBtn1Click()
{
    // An empty dataset is let through only while a row is being entered in it; otherwise there is
    // nothing to post or test.
    if (!cds_ || !cds_->Active() || (cds_->IsEmpty() && !editing(cds_)))
        return false;
    // Text still waiting in an editor has to reach the row before it is posted and tested; if that
    // fails, the dialog stays open.
    if (!ds::FieldBinding::CommitPendingIn(*this))
        return false;
    if (editing(cds_))
        cds_->Post();
    // Read after the Post, so the test sees the values that would be saved. A failed test leaves
    // them posted in the dataset but not written to the database, and the user can correct them or
    // cancel.
    const labels::Sheet sheet = labels::ReadSheet(*cds_);
    const labels::Check check = labels::Test(sheet);
    if (check != labels::Check::Ok) {
        MessageBox::warning(labels::CheckText(check, sheet.size), this);
        // Only these two results move the focus to the editor concerned; the others just show
        // their message.
        if (check == labels::Check::WriteLeft)
            DBE_writeleft->setFocus();
        else if (check == labels::Check::WriteTop)
            DBE_writetop->setFocus();
        return false;
    }
    // The first callback writes the pending changes over the given connection and reports trouble
    // by throwing; the second folds the change log into the data. When the run fails, nothing here
    // discards the edits, so OK can be tried again.
    const bool saved = DM_db_m->RunRoutine(
        7,
        [this](fb::Connection &c) { TDM_db_m::ApplyOrThrow(*cds_, c); }, [this] { cds_->MergeChangeLog(); });
    if (!saved) {
        MessageBox::error(DM_db_m->FailureText(
                              QStringLiteral("登録エラーが発生しました。\n%1").arg(DM_db_m->LastErrorText),
                              QStringLiteral("ラベル設定"), QStringLiteral("登録")),
                          this);
        return false;
    }
    PRINT_OK = true;
    accept();
    return true;
}

// Cancel drops the row still being edited, CancelUpdates the changes already posted, such as those
// of an OK that failed its test. Both are needed to get back to the values that were read.
void TF_label::Button2Click()
{
    if (cds_ && cds_->Active()) {
        if (editing(cds_))
            cds_->Cancel();
        cds_->CancelUpdates();
    }
    PRINT_OK = false;
    reject();
}
