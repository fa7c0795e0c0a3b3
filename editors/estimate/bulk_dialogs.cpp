/*
 * Collects the user's settings for changing prices or quantities of an estimate in bulk, and for
 * recalculating one line's estimate price. The two bulk dialogs share a base that pairs a radio
 * button per rule with a rate edit; their constructors add the rules and the rounding group, then
 * call finishLayout and only then readRegistry, which fills the controls made before. Change hands
 * the settings on as a plain value. The recalculation dialog reads the header and line datasets
 * itself and has a callback write the price before it closes. The three dialogs store their
 * settings in the registry when destroyed, so a cancelled dialog stores them too.
 */
#include "editors/estimate/bulk_dialogs.h"

#include "app/common/dialog_keys.h"
#include "app/common/main_helpers.h"
#include "app/dialogs/welfare_dialogs.h"
#include "app/settings/main_settings.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/format_float.h"
#include "platform/os/registry.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/message_box.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>

// ---------------------------------------------------------------- shared

namespace bulk {

// The order matters beyond the screen: the position in this list is what the registry holds under
// CB_TAX_KUBUN and what ModeIndexOfCompany returns. Reordering it would change the meaning of
// stored choices.
const QStringList &ModeTexts()
{
    static const QStringList texts{kCeilText, kRoundoffText, kTruncateText};
    return texts;
}

// Gives a position in ModeTexts. Any text other than the two tested, an empty one included, gives
// 0, the first entry.
int ModeIndexOfCompany(const QString &companyKeiHasu)
{
    if (companyKeiHasu == kRoundoffText)
        return 1;
    if (companyKeiHasu == kTruncateText)
        return 2;
    return 0;
}

// Blank text gives nothing rather than zero, so that the OK handlers can refuse a missing rate and
// still take a 0 as a number.
std::optional<Money> RateOfText(const QString &text)
{
    const QString s = ui::FoldNumberText(text).trimmed();
    if (s.isEmpty())
        return std::nullopt;
    return Money::parse(s);
}

}  // namespace bulk

namespace {

const QString kFocusedText = QStringLiteral("率を設定してください。");

// The rate edit of a rule: a calculator edit without its button.
ui::CalcEdit *rateEdit(const char *name, QWidget *parent)
{
    auto *e = new ui::CalcEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setButtonVisible(false);
    e->setDecimals(4);
    e->setMaxLength(8);
    MainHelpers::SetImeMode(e, imClose);
    return e;
}

// The rate edits lie over the run of ideographic blanks of their rule's
// caption, so that the caption reads as a sentence around the number.
void placeOverBlanks(QRadioButton *rb, QWidget *edit)
{
    // The longest run: a caption may also hold a short one between its
    // sentences.
    const QString text = rb->text();
    int from = -1, to = -1;
    for (int i = 0; i < text.size();) {
        if (text.at(i) != QChar(0x3000)) {
            ++i;
            continue;
        }
        int j = i;
        while (j < text.size() && text.at(j) == QChar(0x3000))
            ++j;
        if (j - i > to - from) {
            from = i;
            to = j;
        }
        i = j;
    }
    // A caption without ideographic blanks leaves the edit where it is.
    if (from < 0)
        return;
    QStyleOptionButton opt;
    opt.initFrom(rb);
    opt.text = text;
    // The style tells where the caption begins, to the right of the round indicator, so the
    // position holds for other styles and fonts too.
    const QRect contents = rb->style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, rb);
    const QFontMetrics fm(rb->font());
    QString prefix = text.left(from);
    // The & marks the shortcut letter and is not drawn, so it must not add to the width. It
    // matters only for a caption with the mark before the blanks.
    prefix.remove(u'&');
    const int x = contents.left() + fm.horizontalAdvance(prefix);
    const int w = fm.horizontalAdvance(text.mid(from, to - from));
    const int h = edit->sizeHint().height();
    // The coordinates are those of the radio button, which works because addOption makes the edit
    // a child of its button. An edit with another parent would land in the wrong place.
    edit->setGeometry(x, (rb->height() - h) / 2, w, h);
    edit->raise();
}

QRadioButton *radio(QButtonGroup *group, QWidget *parent, QBoxLayout *layout, const char *name, const QString &text)
{
    auto *rb = new QRadioButton(text, parent);
    rb->setObjectName(QLatin1String(name));
    // Exclusive choice comes from the group, so rule, yen unit and range, with a group each, are
    // chosen independently of one another.
    group->addButton(rb);
    layout->addWidget(rb);
    return rb;
}

QComboBox *modeCombo(QWidget *parent)
{
    auto *cb = new QComboBox(parent);
    cb->setObjectName(QStringLiteral("CB_TAX_KUBUN"));
    cb->addItems(bulk::ModeTexts());
    MainHelpers::SetImeMode(cb, imClose);
    return cb;
}

// Carries the four buttons between rangeGroup, the dialog's own fields and selectRange. It owns
// none of them; the group box is their parent.
struct RangeRadios {
    QRadioButton *rec, *syokei, *kaisou, *all;
};

QGroupBox *rangeGroup(QWidget *parent, RangeRadios &r)
{
    auto *box = new QGroupBox(QStringLiteral(" 計算範囲 "), parent);
    auto *lay = new QHBoxLayout(box);
    auto *group = new QButtonGroup(box);
    r.rec = radio(group, box, lay, "RB_REC", QStringLiteral("現在の行"));
    r.syokei = radio(group, box, lay, "RB_SYOKEI", QStringLiteral("小計内"));
    r.kaisou = radio(group, box, lay, "RB_KAISOU", QStringLiteral("階層内"));
    r.all = radio(group, box, lay, "RB_ALL", QStringLiteral("すべての行"));
    return box;
}

// Stored range: 1 .. 4; any other number is the current line.
void selectRange(const RangeRadios &r, int hani)
{
    switch (hani) {
    case 2: r.syokei->setChecked(true); break;
    case 3: r.kaisou->setChecked(true); break;
    case 4: r.all->setChecked(true); break;
    default: r.rec->setChecked(true); break;
    }
}

// Hands the two new buttons back through the references and leaves connecting them to the caller,
// since each dialog has its own click handlers.
void buttons(QDialog *d, QPushButton *&ok, QPushButton *&cancel, QBoxLayout *into)
{
    ok = new QPushButton(QStringLiteral("OK"), d);
    ok->setObjectName(QStringLiteral("Button1"));
    ok->setDefault(true);
    cancel = new QPushButton(QStringLiteral("キャンセル"), d);
    cancel->setObjectName(QStringLiteral("Button2"));
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    into->addLayout(row);
}

// Focus on `edit` (when it can take it) with its input-method mode.
void focusEdit(QWidget *dialog, QWidget *edit)
{
    // A widget other than `edit` that already has the dialog's focus keeps it. The focus is asked
    // for again afterwards because a disabled edit does not take it, and the input-method mode
    // must be that of the widget that really has it.
    QWidget *f = dialog->focusWidget();
    if (!f || f == edit)
        edit->setFocus();
    if (QWidget *now = dialog->focusWidget())
        MainHelpers::Imeset(now, MainHelpers::GetImeMode(now));
}

}  // namespace

// ---------------------------------------------------------------- both bulk dialogs

const QString TBulkRateDialog::NoRateText = kFocusedText;

TBulkRateDialog::TBulkRateDialog(const char *objectName, const QString &title, const QString &registryKey,
                                 QWidget *owner)
    : QDialog(owner), registryKey_(registryKey)
{
    setObjectName(QLatin1String(objectName));
    setWindowTitle(title);
    body_ = new QVBoxLayout(this);
    // The row for the rules goes into the body first, so that rules added later by addOption still
    // stand above the rounding and range groups.
    ruleRows_ = new QVBoxLayout;
    body_->addLayout(ruleRows_);
    ruleGroup_ = new QButtonGroup(this);
}

// The position of an option in options_ is its identity: selectedOption returns it, and the
// derived dialogs look up their rule with it. An option added here therefore needs its rule added
// at the same position.
void TBulkRateDialog::addOption(QRadioButton *&rb, const char *rbName, const QString &text, ui::CalcEdit *&edit,
                                const char *editName, const char *valueName)
{
    rb = radio(ruleGroup_, this, ruleRows_, rbName, text);
    edit = rateEdit(editName, rb);
    // clicked comes from the user only, not from setChecked. That is why the constructors call
    // RB_TANKAClick themselves after checking the first rule.
    connect(rb, &QRadioButton::clicked, this, &TBulkRateDialog::RB_TANKAClick);
    options_.push_back({rb, edit, valueName});
}

// Comes after the rules and the rounding group, since the range and the buttons are appended below
// what the body already holds. Without a range RB_REC is not set here; readRegistry, writeRegistry
// and range test it for null.
void TBulkRateDialog::finishLayout(bool withRange)
{
    if (withRange) {
        RangeRadios r{};
        body_->addWidget(rangeGroup(this, r));
        RB_REC = r.rec;
        RB_SYOKEI = r.syokei;
        RB_KAISOU = r.kaisou;
        RB_ALL = r.all;
    }

    buttons(this, Button1, Button2, body_);
    connect(Button1, &QPushButton::clicked, this, &TBulkRateDialog::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TBulkRateDialog::Button2Click);
    // Ties the window to the size its contents ask for, so the user cannot resize it.
    body_->setSizeConstraint(QLayout::SetFixedSize);

    MainHelpers::InstallFieldBehaviours(this);
    MainHelpers::InstallDialogKeys(this);
}

void TBulkRateDialog::addYenRounding(QRadioButton *&rb1, QRadioButton *&rb10, QRadioButton *&rb100,
                                     QRadioButton *&rb1000, QRadioButton *&rb10000)
{
    auto *marume = new QGroupBox(QStringLiteral(" 丸め処理 "), this);
    auto *m = new QHBoxLayout(marume);
    auto *units = new QButtonGroup(marume);
    // yen_[n] is the button for 10 to the power n yen. yenUnit and setYenUnit rely on this order.
    yen_[0] = rb1 = radio(units, marume, m, "RB_1", QStringLiteral("1円未満"));
    yen_[1] = rb10 = radio(units, marume, m, "RB_10", QStringLiteral("10円未満"));
    yen_[2] = rb100 = radio(units, marume, m, "RB_100", QStringLiteral("100円未満"));
    yen_[3] = rb1000 = radio(units, marume, m, "RB_1000", QStringLiteral("1,000円未満"));
    yen_[4] = rb10000 = radio(units, marume, m, "RB_10000", QStringLiteral("10,000円未満"));
    auto *hasu = new QLabel(QStringLiteral("端数処理"), marume);
    hasu->setObjectName(QStringLiteral("L_TAX_KUBUN"));
    MainHelpers::PaintCaptionPanel(hasu);
    m->addWidget(hasu);
    CB_TAX_KUBUN = modeCombo(marume);
    m->addWidget(CB_TAX_KUBUN);
    body_->addWidget(marume);
}

int TBulkRateDialog::yenUnit() const
{
    // The one-yen button is not in the table; its unit is passed separately, as yen_[0] is in
    // setYenUnit. The pairs in the two methods must stay the same, or a stored unit would come
    // back as another button.
    return MainHelpers::CheckedUnit({{yen_[1], 10}, {yen_[2], 100}, {yen_[3], 1000}, {yen_[4], 10000}}, 1);
}

void TBulkRateDialog::setYenUnit(int unit)
{
    MainHelpers::CheckUnit({{yen_[1], 10}, {yen_[2], 100}, {yen_[3], 1000}, {yen_[4], 10000}}, unit, yen_[0]);
}

// Fills the rates, the rounding mode and the range, falling back value by value. MARUME is
// returned unapplied and unchecked because its meaning differs: yen (1 .. 10000) in the price
// dialog, an index of CB_MARUME in the quantity dialog.
int TBulkRateDialog::readRegistry(const QString &companyKeiHasu, const QString &missingRate, int marumeDefault)
{
    os::Registry reg;
    const bool open = reg.OpenKey(registryKey_, false);
    for (const Option &o : options_)
        o.edit->setText(open ? reg.ReadString(QLatin1String(o.valueName)).value_or(missingRate) : missingRate);
    // -1 stands for nothing stored. It and an index beyond the list both lead to the company's own
    // rounding.
    int mode = open ? reg.ReadInt(QStringLiteral("CB_TAX_KUBUN"), -1) : -1;
    if (mode < 0 || mode >= CB_TAX_KUBUN->count())
        mode = bulk::ModeIndexOfCompany(companyKeiHasu);
    CB_TAX_KUBUN->setCurrentIndex(mode);
    // Without a stored range, 3 selects RB_KAISOU. The call is skipped when finishLayout made no
    // range group, as the buttons do not exist then.
    if (RB_REC)
        selectRange({RB_REC, RB_SYOKEI, RB_KAISOU, RB_ALL}, open ? reg.ReadInt(QStringLiteral("HANI"), 3) : 3);
    return open ? reg.ReadInt(QStringLiteral("MARUME"), marumeDefault) : marumeDefault;
}

// Stores the rates of the unselected rules as well, each as the text in its edit, whether or not
// it is a number. If the key cannot be opened nothing is stored and no message appears.
void TBulkRateDialog::writeRegistry(int marume) const
{
    os::Registry reg;
    if (!reg.OpenKey(registryKey_, true))
        return;
    for (const Option &o : options_)
        reg.WriteString(QLatin1String(o.valueName), o.edit->text());
    reg.WriteInteger(QStringLiteral("CB_TAX_KUBUN"), CB_TAX_KUBUN->currentIndex());
    reg.WriteInteger(QStringLiteral("MARUME"), marume);
    // The enumerator's number itself is stored, and selectRange reads it back, so the numbers of
    // doc::BulkRange have to keep agreeing with the cases there.
    if (RB_REC)
        reg.WriteInteger(QStringLiteral("HANI"), static_cast<int>(range()));
}

// Gives an index valid for options_ and for the derived dialog's rules_ alike, or -1 when no rule
// is checked; callers test for that before indexing.
int TBulkRateDialog::selectedOption() const
{
    for (std::size_t i = 0; i < options_.size(); ++i)
        if (options_[i].radio->isChecked())
            return static_cast<int>(i);
    return -1;
}

ui::CalcEdit *TBulkRateDialog::SelectedEdit() const
{
    const int i = selectedOption();
    return i < 0 ? nullptr : options_[i].edit;
}

// An empty or unreadable rate counts as zero here. Button1Click has already refused such a text
// before accepting, but the price dialog's destructor also comes through here, by way of Change,
// whatever the edit holds.
Money TBulkRateDialog::selectedRate() const
{
    const ui::CalcEdit *e = SelectedEdit();
    return e ? bulk::RateOfText(e->text()).value_or(Money()) : Money();
}

RoundMode TBulkRateDialog::mode() const
{
    return RoundModeOfAmountText(CB_TAX_KUBUN->currentText());
}

// `rules` must run parallel to options_, one rule per option in the same order. The range is not
// filled in; the caller adds it. With no rule checked, rule and rate keep the defaults of
// PriceChange.
doc::PriceChange TBulkRateDialog::priceChange(const std::vector<doc::PriceRule> &rules) const
{
    doc::PriceChange c;
    if (const int i = selectedOption(); i >= 0) {
        c.rule = rules[static_cast<size_t>(i)];
        c.rate = selectedRate();
    }
    c.unit = Money::fromInt(yenUnit());
    c.mode = mode();
    return c;
}

doc::BulkRange TBulkRateDialog::range() const
{
    if (!RB_REC)
        return doc::BulkRange::Line;
    if (RB_SYOKEI->isChecked())
        return doc::BulkRange::Subtotal;
    if (RB_KAISOU->isChecked())
        return doc::BulkRange::Page;
    if (RB_ALL->isChecked())
        return doc::BulkRange::All;
    return doc::BulkRange::Line;
}

void TBulkRateDialog::RB_TANKAClick()
{
    // Only the edit of the checked rule can be typed in; the others keep their text, which is
    // stored later all the same.
    for (const Option &o : options_)
        o.edit->setEnabled(o.radio->isChecked());
    // The constructors call this before the window is on screen; the test keeps such a call from
    // moving the focus.
    if (isActiveWindow())
        if (ui::CalcEdit *e = SelectedEdit())
            e->setFocus();
}

void TBulkRateDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    placeEdits();
    // A spontaneous event comes from the window system, for example when a minimised window is
    // restored. The edits are placed again for it, but the result flag, the rates and the focus
    // stay as the user left them.
    if (event->spontaneous())
        return;
    MainHelpers::ApplyHintSwitch(this);
    OK_FLG = false;
    prepareShow();
    if (!options_.empty())
        focusEdit(this, options_.front().edit);
}

void TBulkRateDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    placeEdits();
}

// The edits belong to no layout, so nothing moves them when the captions move. Showing and
// resizing both have to come through here.
void TBulkRateDialog::placeEdits()
{
    for (const Option &o : options_)
        placeOverBlanks(o.radio, o.edit);
}

void TBulkRateDialog::Button1Click()
{
    ui::CalcEdit *e = SelectedEdit();
    // Only the checked rule's edit is tested; missing rates of the other rules do not stop OK. A 0
    // in the edit is a number and passes.
    if (e && !bulk::RateOfText(e->text())) {
        e->setFocus();
        MessageBox::warning(NoRateText, this);
        return;
    }
    OK_FLG = true;
    accept();
}

void TBulkRateDialog::Button2Click()
{
    OK_FLG = false;
    reject();
}

// ---------------------------------------------------------------- 単価一括設定

QString TF_mitsumori_tanka::RegistryKey()
{
    return QStringLiteral("\\F_mitsumori_tanka");
}

TF_mitsumori_tanka::TF_mitsumori_tanka(const QString &companyKeiHasu, QWidget *owner)
    : TBulkRateDialog("F_mitsumori_tanka", QStringLiteral("単価一括設定"), RegistryKey(), owner)
{
    // Adds the option and its rule in one step, which keeps rules_ and options_ at the same
    // indices, as priceChange requires.
    auto option = [&](QRadioButton *&rb, const char *rbName, const QString &text, ui::CalcEdit *&e,
                      const char *eName, doc::PriceRule rule, const char *valueName) {
        addOption(rb, rbName, text, e, eName, valueName);
        rules_.push_back(rule);
    };
    // The last argument is the registry name of the rate. Under a changed name the user's stored
    // rate would no longer be found, and the edit would start at 0.
    option(RB_TANKA3, "RB_TANKA3", QStringLiteral("見積単価が実行単価の　　　　　　　％になるように一括変更します。(&A)"),
           E_RITSU7, "E_RITSU7", doc::PriceRule::EstimateOfCost, "UWANOSE_RITSU");
    option(RB_TANKA, "RB_TANKA",
           QStringLiteral("利益率が　　　　　　　％になるように実行単価から見積単価を一括計算します。(&B)"), E_RITSU1,
           "E_RITSU1", doc::PriceRule::EstimateByMargin, "ARARI_RITSU");
    option(RB_NET_TANKA, "RB_NET_TANKA",
           QStringLiteral("利益率が　　　　　　　％になるように見積単価から実行単価を一括計算します。(&C)"), E_RITSU2,
           "E_RITSU2", doc::PriceRule::CostByMargin, "ARARI_RITSU2");
    option(RB_TANKA2, "RB_TANKA2",
           QStringLiteral("見積単価が現在の見積単価の　　　　　　　％になるように一括変更します。(&D)"), E_RITSU3,
           "E_RITSU3", doc::PriceRule::EstimateOfEstimate, "TANKA_RITSU");
    option(RB_NET_TANKA2, "RB_NET_TANKA2",
           QStringLiteral("実行単価が現在の実行単価の　　　　　　　％になるように一括変更します。(&E)"), E_RITSU4,
           "E_RITSU4", doc::PriceRule::CostOfCost, "TANKA_RITSU2");
    option(RB_NEBIKI, "RB_NEBIKI",
           QStringLiteral("値引率が　　　　　　　％になるように定価から見積単価を一括計算します。(&F)"), E_RITSU5,
           "E_RITSU5", doc::PriceRule::EstimateOfList, "NEBIKI_RITSU");
    option(RB_SHIKIRI, "RB_SHIKIRI",
           QStringLiteral("仕切率が　　　　　　　％になるように定価から実行単価を一括計算します。(&G)"), E_RITSU6,
           "E_RITSU6", doc::PriceRule::CostOfList, "SHIKIRI_RITSU");
    RB_TANKA3->setChecked(true);

    addYenRounding(RB_1, RB_10, RB_100, RB_1000, RB_10000);
    // Has to precede readRegistry, which selects one of the range buttons created here.
    finishLayout();

    // A rate never stored is 0; the unit is that of 1 .. 10000 yen.
    setYenUnit(readRegistry(companyKeiHasu, QStringLiteral("0"), 1));
    RB_TANKAClick();
}

TF_mitsumori_tanka::~TF_mitsumori_tanka()
{
    // The unit is stored as whole yen, 100 for 100円未満, the form setYenUnit takes at the next
    // opening.
    writeRegistry(static_cast<int>(Change().unit.wholeUnits()));
}

doc::PriceChange TF_mitsumori_tanka::Change() const
{
    doc::PriceChange c = priceChange(rules_);
    c.range = range();
    return c;
}

// ---------------------------------------------------------------- 数量一括設定

QString TF_mitsumori_su::RegistryKey()
{
    return QStringLiteral("\\F_mitsumori_su");
}

QString TF_mitsumori_su::RateDisplayText(const QString &text)
{
    const std::optional<Money> v = bulk::RateOfText(text);
    if (!v)
        return text;
    if (v->isZero())
        return QString();
    return ds::FormatFloat(QStringLiteral("0.####"), v->toDouble());
}

TF_mitsumori_su::TF_mitsumori_su(const QString &companyKeiHasu, QWidget *owner)
    : TBulkRateDialog("F_mitsumori_su", QStringLiteral("数量一括設定"), RegistryKey(), owner)
{
    auto option = [&](QRadioButton *&rb, const char *rbName, const QString &text, ui::CalcEdit *&e,
                      const char *eName, doc::QuantityRule rule, const char *valueName) {
        addOption(rb, rbName, text, e, eName, valueName);
        // The dialog watches its own edits, so that eventFilter can reformat a rate when its edit
        // loses the focus.
        e->installEventFilter(this);
        rules_.push_back(rule);
    };
    option(RB_TANKA, "RB_TANKA", QStringLiteral("見積数量を一括計算します。　　実行数量の　　　　　　　％ (&A)"),
           E_RITSU1, "E_RITSU1", doc::QuantityRule::EstimateOfCost, "M_RITSU");
    option(RB_NET_TANKA, "RB_NET_TANKA",
           QStringLiteral("実行数量を一括計算します。　　見積数量の　　　　　　　％ (&B)"), E_RITSU2, "E_RITSU2",
           doc::QuantityRule::CostOfEstimate, "Y_RITSU");
    option(RB_TANKA2, "RB_TANKA2",
           QStringLiteral("見積数量が現在の見積数量の　　　　　　　％ になるように一括変更します。(&C)"), E_RITSU3,
           "E_RITSU3", doc::QuantityRule::EstimateOfEstimate, "M_RITSU2");
    option(RB_NET_TANKA2, "RB_NET_TANKA2",
           QStringLiteral("実行数量が現在の実行数量の　　　　　　　％ になるように一括変更します。(&D)"), E_RITSU4,
           "E_RITSU4", doc::QuantityRule::CostOfCost, "Y_RITSU2");
    RB_TANKA->setChecked(true);

    auto *marume = new QGroupBox(QStringLiteral(" 丸め処理 "), this);
    auto *m = new QHBoxLayout(marume);
    m->addWidget(new QLabel(QStringLiteral("小数点以下　第"), marume));
    CB_MARUME = new QComboBox(marume);
    CB_MARUME->setObjectName(QStringLiteral("CB_MARUME"));
    CB_MARUME->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                         QStringLiteral("5")});
    MainHelpers::SetImeMode(CB_MARUME, imClose);
    m->addWidget(CB_MARUME);
    m->addWidget(new QLabel(QStringLiteral("位を"), marume));
    CB_TAX_KUBUN = modeCombo(marume);
    m->addWidget(CB_TAX_KUBUN);
    m->addStretch();
    // Placed before finishLayout, so that the rounding stands between the rules and the range.
    bodyLayout()->addWidget(marume);
    finishLayout();

    // A rate never stored is empty; the place is an index of CB_MARUME.
    int place = readRegistry(companyKeiHasu, QString(), 4);
    // The stored number may lie outside the list; it then becomes 4, the fifth decimal place,
    // which is also the default.
    if (place < 0 || place >= CB_MARUME->count())
        place = 4;
    CB_MARUME->setCurrentIndex(place);
    RB_TANKAClick();
}

TF_mitsumori_su::~TF_mitsumori_su()
{
    // Stores the index 0 .. 4, not the decimal place that Change reports.
    writeRegistry(CB_MARUME->currentIndex());
}

doc::QuantityChange TF_mitsumori_su::Change() const
{
    doc::QuantityChange c;
    if (const int i = selectedOption(); i >= 0) {
        c.rule = rules_[i];
        c.rate = selectedRate();
    }
    // Index 0 is the first decimal place, so index 4 gives place 5.
    c.place = CB_MARUME->currentIndex() + 1;
    c.mode = mode();
    c.range = range();
    return c;
}

// Called by the base's showEvent before the focus is set. It brings the raw texts from the
// registry into the display format, so a stored 0 appears as an empty edit.
void TF_mitsumori_su::prepareShow()
{
    for (const Option &o : options_)
        o.edit->setText(RateDisplayText(o.edit->text()));
}

bool TF_mitsumori_su::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving a rate edit shows its number in the display format again.
    if (event->type() == QEvent::FocusOut)
        if (auto *e = qobject_cast<ui::CalcEdit *>(watched))
            e->setText(RateDisplayText(e->text()));
    // The event is passed on rather than consumed, so the edit still does its own handling of the
    // lost focus.
    return TBulkRateDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- 見積単価の再計算

namespace {

const QString kMarkupText = QStringLiteral("上乗せ率");
const QString kMarginText = QStringLiteral("利益率");

// Null for a closed or empty dataset as well as for an unknown column. textOf and moneyOf turn
// that into empty text and zero, so the dialog can open without a line or a header row.
const ds::Field *fieldOf(const ds::ClientDataSet &d, const char *name)
{
    if (!d.Active() || d.IsEmpty())
        return nullptr;
    return d.FindField(QLatin1String(name));
}

QString textOf(const ds::ClientDataSet &d, const char *name)
{
    const ds::Field *f = fieldOf(d, name);
    return f ? f->AsString() : QString();
}

Money moneyOf(const ds::ClientDataSet &d, const char *name)
{
    const ds::Field *f = fieldOf(d, name);
    return f && !f->IsNull() ? f->AsMoney() : Money();
}

}  // namespace

QString TF_m_tanka_recalc::RegistryKey()
{
    return QStringLiteral("\\F_m_tanka_recalc");
}

// The datasets are read when the dialog is shown and on later clicks, not here, so both must
// outlive it.
TF_m_tanka_recalc::TF_m_tanka_recalc(ds::ClientDataSet &header, ds::ClientDataSet &lines, PriceWriter writePrice,
                                     QWidget *owner)
    : QDialog(owner), header_(header), lines_(lines), writePrice_(std::move(writePrice))
{
    setObjectName(QStringLiteral("F_m_tanka_recalc"));
    setWindowTitle(QStringLiteral("見積単価の再計算"));

    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(QStringLiteral("選択している行の見積単価を再計算します。"), this);
    text->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(text);

    auto *row = new QHBoxLayout;
    CB_TANKA_HOU = new QComboBox(this);
    CB_TANKA_HOU->setObjectName(QStringLiteral("CB_TANKA_HOU"));
    // Index 0 is the margin and 1 the markup; showEvent selects by these numbers, while the other
    // methods compare the text.
    CB_TANKA_HOU->addItems({kMarginText, kMarkupText});
    MainHelpers::SetImeMode(CB_TANKA_HOU, imClose);
    connect(CB_TANKA_HOU, &QComboBox::currentIndexChanged, this, &TF_m_tanka_recalc::CB_TANKA_HOUChange);
    row->addWidget(CB_TANKA_HOU);

    E_INI_RIEKI_RITSU = new QComboBox(this);
    E_INI_RIEKI_RITSU->setObjectName(QStringLiteral("E_INI_RIEKI_RITSU"));
    E_INI_RIEKI_RITSU->setEditable(true);
    // Keeps the combo box from adding typed text by itself. Button1Click alone extends the
    // history, and only with a rate that was used.
    E_INI_RIEKI_RITSU->setInsertPolicy(QComboBox::NoInsert);
    E_INI_RIEKI_RITSU->setMaxVisibleItems(kHistoryMax);
    E_INI_RIEKI_RITSU->lineEdit()->setMaxLength(7);
    E_INI_RIEKI_RITSU->lineEdit()->setAlignment(Qt::AlignRight);
    MainHelpers::SetImeMode(E_INI_RIEKI_RITSU, imClose);
    row->addWidget(E_INI_RIEKI_RITSU);
    row->addWidget(new QLabel(QStringLiteral("%"), this));

    L_NOW = new QLabel(this);
    L_NOW->setObjectName(QStringLiteral("L_NOW"));
    row->addWidget(L_NOW);
    layout->addLayout(row);

    L_MARUME = new QLabel(this);
    L_MARUME->setObjectName(QStringLiteral("L_MARUME"));
    MainHelpers::MakeLinkLabel(L_MARUME, [this] { L_MARUMEClick(); });
    layout->addWidget(L_MARUME);

    buttons(this, Button1, Button2, layout);
    connect(Button1, &QPushButton::clicked, this, &TF_m_tanka_recalc::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TF_m_tanka_recalc::Button2Click);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    MainHelpers::InstallFieldBehaviours(this);
    MainHelpers::InstallDialogKeys(this);

    os::Registry reg;
    // RITSU1 is the most recent rate. Missing or empty numbers are skipped, so the list closes up
    // over gaps.
    if (reg.OpenKey(RegistryKey(), false))
        for (int i = 1; i <= kHistoryMax; ++i) {
            const QString s = reg.ReadStr(QStringLiteral("RITSU%1").arg(i), QString());
            if (!s.isEmpty())
                SL << s;
        }
    E_INI_RIEKI_RITSU->addItems(SL);
    // Adding items makes the first one current; this undoes it, so that an old rate does not pass
    // for the document's.
    E_INI_RIEKI_RITSU->setCurrentIndex(-1);
    FIRST_FLG = true;
    updateMarumeLabel();
}

TF_m_tanka_recalc::~TF_m_tanka_recalc()
{
    os::Registry reg;
    if (!reg.OpenKey(RegistryKey(), true))
        return;
    // Written in list order, the newest as RITSU1, which is the order the constructor reads.
    const QStringList items = History();
    for (int i = 0; i < items.size(); ++i)
        reg.WriteString(QStringLiteral("RITSU%1").arg(i + 1), items.at(i));
}

QStringList TF_m_tanka_recalc::History() const
{
    QStringList items;
    for (int i = 0; i < E_INI_RIEKI_RITSU->count(); ++i)
        items << E_INI_RIEKI_RITSU->itemText(i);
    return items;
}

void TF_m_tanka_recalc::updateMarumeLabel()
{
    // A unit of 1000 reads 1,000円未満, followed by the name of the rounding.
    L_MARUME->setText(ds::FormatFloat(QStringLiteral(",0"), MARUME_KETA) + QStringLiteral("円未満") + MARUME_HASU);
}

void TF_m_tanka_recalc::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    MainHelpers::ApplyHintSwitch(this);
    OK_FLG = false;
    // The header's values are taken on the first show only; showing the same dialog again keeps
    // the rate, method and rounding the user chose.
    if (FIRST_FLG) {
        FIRST_FLG = false;
        E_INI_RIEKI_RITSU->setEditText(textOf(header_, "INI_RIEKI_RITSU"));
        {
            // The method shown here is not yet a change of the user's.
            const QSignalBlocker block(CB_TANKA_HOU);
            CB_TANKA_HOU->setCurrentIndex(textOf(header_, "TANKA_HOU") == kMarkupText ? 1 : 0);
        }
        const ds::Field *keta = fieldOf(header_, "MARUME_KETA");
        // A missing, null or zero unit counts as 1 yen.
        MARUME_KETA = keta && !keta->IsNull() && keta->AsInteger() != 0 ? keta->AsInteger() : 1;
        MARUME_HASU = textOf(header_, "MARUME_HASU");
        if (MARUME_HASU.isEmpty())
            MARUME_HASU = kRoundoffText;
        updateMarumeLabel();
    }
    // Called directly because the signal was blocked above, and because the current line may be
    // another one than at the last show.
    CB_TANKA_HOUChange();
    layout()->activate();
    E_INI_RIEKI_RITSU->setFocus();
    MainHelpers::Imeset(E_INI_RIEKI_RITSU, imClose);
}

// Shows the rate the current line has now under the chosen method. With M_KEI 1250, Y_KEI 1000 and
// RIEKI 250 the markup is 1250 * 100 / 1000 - 100 = 25 %, and the margin 250 * 100 / 1250 = 20 %.
// It does not touch the rate being entered.
void TF_m_tanka_recalc::CB_TANKA_HOUChange()
{
    const Money hundred = Money::fromInt(100);
    const Money mKei = moneyOf(lines_, "M_KEI");
    std::optional<Money> x;
    if (CB_TANKA_HOU->currentText() == kMarkupText) {
        const Money yKei = moneyOf(lines_, "Y_KEI");
        // A zero Y_KEI cannot be divided by, and a zero M_KEI would show as -100 %; both give "--"
        // instead.
        if (!mKei.isZero() && !yKei.isZero())
            x = Money::mulDiv(mKei, hundred, yKei) - hundred;
    } else if (!mKei.isZero()) {
        x = Money::mulDiv(moneyOf(lines_, "RIEKI"), hundred, mKei);
    }
    const QString shown =
        x ? ds::FormatFloat(settings::Current().RIEKI_RITSU_FORMAT, x->toDouble()) : QStringLiteral("--");
    L_NOW->setText(QStringLiteral("( ") + shown + QStringLiteral(" % )"));
}

void TF_m_tanka_recalc::L_MARUMEClick()
{
    TF_m_tanka_marume dlg(this);
    dlg.SelectKeta(MARUME_KETA);
    if (MARUME_HASU.isEmpty())
        MARUME_HASU = textOf(header_, "KEI_HASU");
    if (MARUME_HASU.isEmpty())
        MARUME_HASU = kRoundoffText;
    dlg.CB_TAX_KUBUN->setCurrentText(MARUME_HASU);
    RunModal(dlg);
    // Cancelling leaves unit and rounding as they were. Accepted values stay in this dialog until
    // OK passes them to writePrice_; the header is not changed.
    if (dlg.OK_FLG) {
        MARUME_KETA = dlg.MARUME_KETA;
        MARUME_HASU = dlg.CB_TAX_KUBUN->currentText();
    }
    updateMarumeLabel();
}

void TF_m_tanka_recalc::Button1Click()
{
    const QString text = E_INI_RIEKI_RITSU->currentText();
    const std::optional<Money> rate = bulk::RateOfText(text);
    if (!rate) {
        E_INI_RIEKI_RITSU->setFocus();
        MessageBox::warning(CB_TANKA_HOU->currentText() + QStringLiteral(" を設定してください。"), this);
        return;
    }
    // The callback receives the rate in percent along with the method, unit and rounding. When
    // none is set, OK goes on as if the price had been written.
    const bool markup = CB_TANKA_HOU->currentText() == kMarkupText;
    // Nothing written (the line lost its cost price): the dialog stays, and
    // the rate does not enter the history.
    if (writePrice_ && !writePrice_(markup, *rate, Money::fromInt(MARUME_KETA), RoundModeOfAmountText(MARUME_HASU)))
        return;

    const QString used = text.trimmed();
    if (!used.isEmpty()) {
        // The list is rebuilt with signals off, so that listeners do not see the states in
        // between.
        const QSignalBlocker block(E_INI_RIEKI_RITSU);
        E_INI_RIEKI_RITSU->insertItem(0, used);
        // Going from the end, a removal does not shift the items still to be compared, and
        // stopping above 0 spares the new entry. With 20, 25, 30 and 25 used again, the list
        // becomes 25, 20, 25, 30 and then 25, 20, 30. Texts are compared, not values, so 25 and
        // 25.0 are separate entries.
        for (int i = E_INI_RIEKI_RITSU->count() - 1; i > 0; --i)
            if (E_INI_RIEKI_RITSU->itemText(i) == used)
                E_INI_RIEKI_RITSU->removeItem(i);
        E_INI_RIEKI_RITSU->setCurrentIndex(0);
        // The oldest rates stand last and are the ones dropped.
        while (E_INI_RIEKI_RITSU->count() > kHistoryMax)
            E_INI_RIEKI_RITSU->removeItem(E_INI_RIEKI_RITSU->count() - 1);
    }
    OK_FLG = true;
    accept();
}

void TF_m_tanka_recalc::Button2Click()
{
    OK_FLG = false;
    reject();
}
