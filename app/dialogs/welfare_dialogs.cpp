/*
 * Edits the company's default settings for statutory welfare costs, asks how estimate unit prices
 * are rounded, and offers one replaceable way to run modal dialogs. The welfare dialog works
 * directly on the company dataset through field bindings, so it has no OK step, and leaving it
 * requires that pending input can be committed. The list of insurance stems drives the rows: field
 * names, edit names and captions are all derived from it. The rounding dialog touches no data; it
 * hands its result back in MARUME_KETA and OK_FLG.
 */
#include "app/dialogs/welfare_dialogs.h"

#include "app/common/dialog_keys.h"
#include "app/common/main_helpers.h"
#include "app/settings/main_settings.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/field_binding.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// Holds the one runner shared by RunModal and SetModalRunner. As a local static it is built on
// first use, so it can be set during the start-up of other static objects.
ModalRunner &modalRunner()
{
    static ModalRunner runner;
    return runner;
}

}  // namespace

// Runs the dialog through the installed runner, or through exec() while none is set. The result is
// whatever the runner returns, so a replacement has to answer with a dialog code as exec() does.
int RunModal(QDialog &dialog)
{
    if (modalRunner())
        return modalRunner()(dialog);
    return dialog.exec();
}

// Replaces the runner for all later RunModal calls; an empty one brings back exec().
void SetModalRunner(ModalRunner runner)
{
    modalRunner() = std::move(runner);
}

// ---------------------------------------------------------------- welfare cost

const QStringList &WelfareInsurances()
{
    // The order is binding: UpdateInsuranceCaptions matches its default names by position, and the
    // dialog's showEvent addresses the first five by index. A new stem needs a default name at the
    // same position.
    static const QStringList stems{QStringLiteral("KENPO"), QStringLiteral("KAIGO"), QStringLiteral("KOSEI"),
                                   QStringLiteral("JIDO"),  QStringLiteral("KOYO"),  QStringLiteral("ROSAI")};
    return stems;
}

QLabel *WelfareCaptionPanel(const QString &text, const QString &name, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignCenter);
    PaintCaptionPanel(l);
    return l;
}

// Lays out three captions in grid row 0 and one row of three edits for each insurance from
// `firstRow` on, so `firstRow` must be at least 1. The names follow from stem and suffix: "KENPO"
// with "_K_RITSU" binds the field KENPO_K_RITSU to the edit DBE_KENPO_K_RITSU. Edit() and
// UpdateInsuranceCaptions find the edits again by these names.
void BuildInsuranceRows(QGridLayout &rows, int firstRow, ds::ClientDataSet &data, QWidget &parent,
                        const std::function<QLabel *(const QString &)> &caption)
{
    rows.addWidget(caption(QStringLiteral("名称")), 0, 0);
    rows.addWidget(caption(QStringLiteral("加入比率\n（％）")), 0, 1);
    rows.addWidget(caption(QStringLiteral("料率\n（％）")), 0, 2);
    int r = firstRow;
    for (const QString &stem : WelfareInsurances()) {
        int c = 0;
        for (const QString &suffix : {QStringLiteral("_STR"), QStringLiteral("_K_RITSU"), QStringLiteral("_RITSU")}) {
            const QString field = stem + suffix;
            auto *e = new QLineEdit(&parent);
            e->setObjectName(QStringLiteral("DBE_") + field);
            if (suffix != QLatin1String("_STR"))
                e->setAlignment(Qt::AlignRight);
            else
                e->setToolTip(QStringLiteral("名称を入力します。"));
            new ds::FieldBinding(data, field, e);
            MainHelpers::SetImeMode(e, suffix == QLatin1String("_STR") ? imOpen : imClose);
            rows.addWidget(e, r, c++);
        }
        ++r;
    }
}

// Gives the two rate bindings of each insurance a caption made of its current name and the column.
// If KENPO_STR holds "健保", the ratio becomes "健保の加入比率"; if it is blank, or there is no record, the
// default gives "健康保険の加入比率". Edits that `parent` does not contain are skipped, and the binding is
// looked up as a child of its edit.
void UpdateInsuranceCaptions(QWidget &parent, ds::ClientDataSet &data)
{
    static const QStringList shipped{QStringLiteral("健康保険"), QStringLiteral("介護保険"),
                                     QStringLiteral("厚生年金保険"), QStringLiteral("子ども・子育て拠出金"),
                                     QStringLiteral("雇用保険"), QStringLiteral("労災保険")};
    for (int i = 0; i < WelfareInsurances().size(); ++i) {
        const QString &stem = WelfareInsurances().at(i);
        QString name;
        if (data.Active() && !data.IsEmpty())
            name = data.FieldByName(stem + QStringLiteral("_STR")).AsString().trimmed();
        if (name.isEmpty())
            name = shipped.at(i);
        for (const auto &[suffix, column] : {std::pair{QStringLiteral("_K_RITSU"), QStringLiteral("加入比率")},
                                             std::pair{QStringLiteral("_RITSU"), QStringLiteral("料率")}})
            if (auto *e = parent.findChild<QLineEdit *>(QStringLiteral("DBE_") + stem + suffix))
                if (auto *b = e->findChild<ds::FieldBinding *>())
                    b->setCaption(name + QStringLiteral("の") + column);
    }
}

const QStringList &TF_kaisya_h_fukurihi::Insurances()
{
    return WelfareInsurances();
}

TF_kaisya_h_fukurihi::TF_kaisya_h_fukurihi(ds::ClientDataSet &company, QWidget *owner)
    : QDialog(owner), company_(company)
{
    setObjectName(QStringLiteral("F_kaisya_h_fukurihi"));
    setWindowTitle(QStringLiteral("法定福利費の初期設定"));

    auto *top = new QGridLayout;
    // The counter is captured by reference and goes on through BuildInsuranceRows: the two
    // captions at the top become LMDSimplePanel1 and 2, the three column headings 3 to 5. Another
    // order of the calls changes the object names.
    int panel = 1;
    auto caption = [&](const QString &text) {
        return WelfareCaptionPanel(text, QStringLiteral("LMDSimplePanel%1").arg(panel++), this);
    };

    CB_ROUMUHI_HOU = new QComboBox(this);
    CB_ROUMUHI_HOU->setObjectName(QStringLiteral("CB_ROUMUHI_HOU"));
    CB_ROUMUHI_HOU->addItems({QStringLiteral("積算"), QStringLiteral("労務費率"), QStringLiteral("入力")});
    new ds::FieldBinding(company_, QStringLiteral("ROUMUHI_HOU"), CB_ROUMUHI_HOU);
    MainHelpers::SetImeMode(CB_ROUMUHI_HOU, imClose);

    E_ROUMUHI_RITSU = new QLineEdit(this);
    E_ROUMUHI_RITSU->setObjectName(QStringLiteral("E_ROUMUHI_RITSU"));
    E_ROUMUHI_RITSU->setAlignment(Qt::AlignRight);
    (new ds::FieldBinding(company_, QStringLiteral("ROUMUHI_RITSU"), E_ROUMUHI_RITSU))
        ->setCaption(QStringLiteral("労務費率"));
    MainHelpers::SetImeMode(E_ROUMUHI_RITSU, imClose);

    CHK_H_FUKURIHI_CALC_FLG = new QCheckBox(QStringLiteral("法定福利費を計算する(&U)"), this);
    CHK_H_FUKURIHI_CALC_FLG->setObjectName(QStringLiteral("CHK_H_FUKURIHI_CALC_FLG"));
    connect(CHK_H_FUKURIHI_CALC_FLG, &QCheckBox::clicked, this, &TF_kaisya_h_fukurihi::calcFlagClicked);

    top->addWidget(caption(QStringLiteral("労務費の算出方法")), 0, 0);
    top->addWidget(CB_ROUMUHI_HOU, 0, 1);
    top->addWidget(caption(QStringLiteral("労務費率")), 1, 0);
    auto *rate = new QHBoxLayout;
    rate->addWidget(E_ROUMUHI_RITSU);
    rate->addWidget(new QLabel(QStringLiteral("％"), this));
    top->addLayout(rate, 1, 1);
    top->addWidget(CHK_H_FUKURIHI_CALC_FLG, 2, 0, 1, 2);

    auto *rows = new QGridLayout;
    rows->setHorizontalSpacing(0);
    rows->setVerticalSpacing(0);
    BuildInsuranceRows(*rows, 1, company_, *this, caption);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(rows);

    // Refusals name the rate by its insurance as the rows call it now.
    connect(&company_, &ds::ClientDataSet::fieldChanged, this, [this](ds::Field *f) {
        if (f && f->FieldName().endsWith(u"_STR"))
            updateCaptions();
    });
    // Has to follow BuildInsuranceRows, because the edits are looked up by name. The connection
    // above covers later changes of a name.
    updateCaptions();

    MainHelpers::InstallFieldBehaviours(this);
    MainHelpers::InstallDialogKeys(this);
}

TF_kaisya_h_fukurihi::~TF_kaisya_h_fukurihi() = default;

void TF_kaisya_h_fukurihi::updateCaptions()
{
    UpdateInsuranceCaptions(*this, company_);
}

// QDialog turns Esc and the close box into reject(), so the check below covers both ways out.
void TF_kaisya_h_fukurihi::reject()
{
    // A refused value stays here, with its message, until it is corrected
    // (or taken back with Esc in its field): the company record could not be
    // saved with it, and nothing would show why.
    if (!ds::FieldBinding::CommitPendingIn(*this))
        return;
    QDialog::reject();
}

// Returns null for a field without an edit in the insurance rows; ROUMUHI_RITSU is one, as its
// edit has no "DBE_" prefix.
QLineEdit *TF_kaisya_h_fukurihi::Edit(const QString &fieldName) const
{
    return findChild<QLineEdit *>(QStringLiteral("DBE_") + fieldName);
}

void TF_kaisya_h_fukurihi::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    MainHelpers::ApplyHintSwitch(this);
    // The dialog may be shown long after it was built, so the names are read again from the
    // current record.
    updateCaptions();
    {
        // Showing the stored state writes nothing.
        const QSignalBlocker block(CHK_H_FUKURIHI_CALC_FLG);
        // The flag is stored as null or not null: whatever value the field holds shows as checked.
        // A closed dataset shows as unchecked, and its field is not touched.
        CHK_H_FUKURIHI_CALC_FLG->setChecked(company_.Active() &&
                                            !company_.FieldByName(QStringLiteral("H_FUKURIHI_CALC_FLG")).IsNull());
    }
    // The touching edits of the first five rows draw their shared borders
    // in a fixed order.
    for (int i = 0; i < 5; ++i)
        for (const QString &suffix : {QStringLiteral("_STR"), QStringLiteral("_K_RITSU"), QStringLiteral("_RITSU")})
            if (QLineEdit *e = Edit(Insurances().at(i) + suffix))
                e->raise();
    CB_ROUMUHI_HOU->setFocus();
}

// Writes "1" for checked and null for unchecked, the same distinction showEvent reads back. The
// change is only placed in the record; nothing is posted here.
void TF_kaisya_h_fukurihi::calcFlagClicked(bool checked)
{
    if (!company_.Active() || company_.IsEmpty())
        return;
    // A field can be written only in an editing state. A record that is already being edited or
    // inserted is left in its state.
    if (company_.State() == ds::DataSetState::Browse)
        company_.Edit();
    ds::Field &f = company_.FieldByName(QStringLiteral("H_FUKURIHI_CALC_FLG"));
    if (checked)
        f.SetAsString(QStringLiteral("1"));
    else
        f.Clear();
}

// ---------------------------------------------------------------- rounding

TF_m_tanka_marume::TF_m_tanka_marume(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("F_m_tanka_marume"));
    setWindowTitle(QStringLiteral("見積単価の丸め処理"));

    auto *group = new QGroupBox(QStringLiteral(" 丸め処理 "), this);
    auto *radios = new QVBoxLayout(group);
    auto *buttons = new QButtonGroup(this);
    // Takes the member pointer by reference, so that the new button is stored in the dialog's own
    // field as well as in the group and the layout.
    auto radio = [&](QRadioButton *&rb, const char *name, const QString &text) {
        rb = new QRadioButton(text, group);
        rb->setObjectName(QLatin1String(name));
        buttons->addButton(rb);
        radios->addWidget(rb);
    };
    radio(RB_1, "RB_1", QStringLiteral("1円未満"));
    radio(RB_10, "RB_10", QStringLiteral("10円未満"));
    radio(RB_100, "RB_100", QStringLiteral("100円未満"));
    radio(RB_1000, "RB_1000", QStringLiteral("1,000円未満"));
    radio(RB_10000, "RB_10000", QStringLiteral("10,000円未満"));
    RB_1->setChecked(true);

    CB_TAX_KUBUN = new QComboBox(this);
    CB_TAX_KUBUN->setObjectName(QStringLiteral("CB_TAX_KUBUN"));
    CB_TAX_KUBUN->addItems({QStringLiteral("切上げ"), QStringLiteral("四捨五入"), QStringLiteral("切捨て")});
    CB_TAX_KUBUN->setCurrentIndex(0);
    MainHelpers::SetImeMode(CB_TAX_KUBUN, imClose);

    auto *mode = new QHBoxLayout;
    auto *modeCaption = new QLabel(QStringLiteral("端数処理"), this);
    modeCaption->setObjectName(QStringLiteral("LMDSimplePanel1"));
    PaintCaptionPanel(modeCaption);
    mode->addWidget(modeCaption);
    mode->addWidget(CB_TAX_KUBUN);

    QPushButton *ok = MainHelpers::DialogButton(this, QStringLiteral("OK"), "B_OK");
    ok->setDefault(true);
    QPushButton *cancel = MainHelpers::DialogButton(this, QStringLiteral("キャンセル"), "B_CANCEL");
    connect(ok, &QPushButton::clicked, this, &TF_m_tanka_marume::B_OKClick);
    connect(cancel, &QPushButton::clicked, this, &TF_m_tanka_marume::B_CANCELClick);
    QHBoxLayout *row = MainHelpers::ButtonRow({ok, cancel});

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(mode);
    layout->addLayout(row);

    MainHelpers::InstallFieldBehaviours(this);
    MainHelpers::InstallDialogKeys(this);
}

TF_m_tanka_marume::~TF_m_tanka_marume() = default;

// RB_1 is not among the pairs but is passed separately, as the button for a value that matches
// none of them: 100 checks RB_100, while 0 or 1 leads to RB_1.
void TF_m_tanka_marume::SelectKeta(int keta)
{
    MainHelpers::CheckUnit({{RB_10, 10}, {RB_100, 100}, {RB_1000, 1000}, {RB_10000, 10000}}, keta, RB_1);
}

// Inverse of SelectKeta: RB_100 gives 100, and RB_1 gives the separately passed 1. Both lists of
// pairs must be changed together, or a value set by the caller would come back different.
int TF_m_tanka_marume::SelectedKeta() const
{
    return MainHelpers::CheckedUnit({{RB_10, 10}, {RB_100, 100}, {RB_1000, 1000}, {RB_10000, 10000}}, 1);
}

void TF_m_tanka_marume::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Restoring a minimised window also sends a show event, but a spontaneous one, and it must not
    // count as a new question.
    if (!event->spontaneous())
        OK_FLG = false;
}

// The unit is copied to MARUME_KETA only here, so after Cancel it still has its earlier value. The
// rounding mode is not copied; it stays in CB_TAX_KUBUN.
void TF_m_tanka_marume::B_OKClick()
{
    MARUME_KETA = SelectedKeta();
    OK_FLG = true;
    accept();
}

void TF_m_tanka_marume::B_CANCELClick()
{
    OK_FLG = false;
    reject();
}
