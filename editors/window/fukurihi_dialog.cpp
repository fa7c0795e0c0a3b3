/*
 * Builds and runs the dialog for a document's statutory welfare costs: the labour cost method and
 * rate, the insurance rows and the amount columns, bound to the header dataset that the host
 * supplies. Typed values go through the field bindings, while the method choice and the
 * calculation box also call back to the host. Field changes in the header return through
 * fieldChanged and update captions, writability and the box. A showing rebinds the columns first
 * and applies the host's lock after that. ROUMUHI_EDIT_CHANGE derives what can be typed from the
 * method and the lock, so it has to run after either changes.
 */
#include "editors/window/fukurihi_dialog.h"

#include "app/common/dialog_keys.h"
#include "app/common/main_helpers.h"
#include "app/dialogs/welfare_dialogs.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/field_binding.h"
#include "platform/ui/message_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace window {

const QString TWelfareDialog::IniQuestionText =
    QStringLiteral("自社情報の法定福利費データを転記します。よろしいですか？");

namespace {

// The company fields B_INI copies, in this order.
const char *const kIniFields[] = {
    "ROUMUHI_HOU",   "ROUMUHI_RITSU", "KENPO_STR",     "KAIGO_STR",     "KOSEI_STR",     "JIDO_STR",
    "KOYO_STR",      "ROSAI_STR",     "KENPO_K_RITSU", "KAIGO_K_RITSU", "KOSEI_K_RITSU", "JIDO_K_RITSU",
    "KOYO_K_RITSU",  "ROSAI_K_RITSU", "KENPO_RITSU",   "KAIGO_RITSU",   "KOSEI_RITSU",   "JIDO_RITSU",
    "KOYO_RITSU",    "ROSAI_RITSU"};

}  // namespace

// The stems of the amount rows, top to bottom: work amount, labour cost, the insurances, the
// welfare total. A stem is joined to a column's middle part for the edit's object name and to the
// host's prefix for the field name. The constructor derives grid rows from the positions, so the
// first two and the last must keep their places.
const QStringList &TWelfareDialog::AmountStems()
{
    static const QStringList stems = [] {
        QStringList s{QStringLiteral("KOJI_KEI"), QStringLiteral("ROUMUHI")};
        for (const QString &x : WelfareInsurances())
            s << QStringLiteral("H_FUKURIHI_") + x;
        s << QStringLiteral("H_FUKURIHI");
        return s;
    }();
    return stems;
}

// The host's header and column functions are called during construction and locked at the first
// showing, without a check, so they must be set. setMethod and setCalc may be left empty.
TWelfareDialog::TWelfareDialog(const WelfareDialogKind &kind, WelfareHost host, ds::ClientDataSet &company,
                               QWidget *owner)
    : QDialog(owner), kind_(kind), host_(std::move(host)), company_(company)
{
    setObjectName(kind_.formName);
    setWindowTitle(QStringLiteral("法定福利費の設定"));
    ds::ClientDataSet &h = header();

    int panel = 1;
    auto caption = [&](const QString &text) {
        return WelfareCaptionPanel(text, QStringLiteral("LMDSimplePanel%1").arg(panel++), this);
    };

    DBCB_ROUMUHI_HOU = new QComboBox(this);
    DBCB_ROUMUHI_HOU->setObjectName(QStringLiteral("DBCB_ROUMUHI_HOU"));
    DBCB_ROUMUHI_HOU->addItems({QStringLiteral("積算"), QStringLiteral("労務費率"), QStringLiteral("入力")});
    new ds::FieldBinding(h, QStringLiteral("ROUMUHI_HOU"), DBCB_ROUMUHI_HOU);
    MainHelpers::SetImeMode(DBCB_ROUMUHI_HOU, imClose);
    // After the binding has written the choice.
    connect(DBCB_ROUMUHI_HOU, &QComboBox::activated, this, [this] {
        // Calling an empty std::function throws, hence the test.
        if (host_.setMethod)
            host_.setMethod(DBCB_ROUMUHI_HOU->currentText());
    });

    P_RITSU = new QWidget(this);
    P_RITSU->setObjectName(QStringLiteral("P_RITSU"));
    DBE_ROUMUHI_RITSU = new QLineEdit(P_RITSU);
    DBE_ROUMUHI_RITSU->setObjectName(QStringLiteral("DBE_ROUMUHI_RITSU"));
    DBE_ROUMUHI_RITSU->setAlignment(Qt::AlignRight);
    (new ds::FieldBinding(h, QStringLiteral("ROUMUHI_RITSU"), DBE_ROUMUHI_RITSU))
        ->setCaption(QStringLiteral("労務費率"));
    MainHelpers::SetImeMode(DBE_ROUMUHI_RITSU, imClose);
    auto *rate = new QHBoxLayout(P_RITSU);
    rate->setContentsMargins(0, 0, 0, 0);
    rate->addWidget(caption(QStringLiteral("労務費率")));
    rate->addWidget(DBE_ROUMUHI_RITSU);
    rate->addWidget(new QLabel(QStringLiteral("%"), P_RITSU));

    CB_H_FUKURIHI_FLG = new QCheckBox(QStringLiteral("法定福利費を計算する(&U)"), this);
    CB_H_FUKURIHI_FLG->setObjectName(QStringLiteral("CB_H_FUKURIHI_FLG"));
    // clicked comes from the user's action and not from setChecked, so showing a stored state does
    // not call the host.
    connect(CB_H_FUKURIHI_FLG, &QCheckBox::clicked, this, [this](bool checked) {
        if (host_.setCalc)
            host_.setCalc(checked);
    });

    B_INI = new QPushButton(QStringLiteral("初期化(&I)"), this);
    B_INI->setObjectName(QStringLiteral("B_INI"));
    B_INI->setToolTip(QStringLiteral("自社情報の法定福利費設定を転記します。"));
    // An auto-default button in a QDialog could be pressed by Enter from another field and start
    // the copy.
    B_INI->setAutoDefault(false);
    connect(B_INI, &QPushButton::clicked, this, &TWelfareDialog::B_INIClick);

    auto *top = new QGridLayout;
    top->addWidget(caption(QStringLiteral("労務費の算出方法")), 0, 0);
    top->addWidget(DBCB_ROUMUHI_HOU, 0, 1);
    top->addWidget(P_RITSU, 0, 2);
    top->addWidget(CB_H_FUKURIHI_FLG, 1, 0, 1, 2);
    top->addWidget(B_INI, 1, 2, Qt::AlignRight);

    // Heads in row 0, work amount and labour cost in rows 1 and 2, the six
    // insurances in rows 3 to 8, the welfare total in row 9; the amount
    // columns 3 (left) and 4 (right).
    auto *rows = new QGridLayout;
    rows->setHorizontalSpacing(0);
    rows->setVerticalSpacing(0);
    BuildInsuranceRows(*rows, 3, h, *this, caption);
    L_LEFT_CAPTION = caption(QString());
    L_LEFT_CAPTION->setObjectName(QStringLiteral("L_LEFT_CAPTION"));
    rows->addWidget(L_LEFT_CAPTION, 0, 3);
    // A kind with one column has no right caption; bindColumns reaches for it from the second
    // column on.
    if (kind_.columns.size() > 1) {
        L_RIGHT_CAPTION = caption(QString());
        L_RIGHT_CAPTION->setObjectName(QStringLiteral("L_RIGHT_CAPTION"));
        rows->addWidget(L_RIGHT_CAPTION, 0, 4);
    }
    rows->addWidget(caption(QStringLiteral("[工　事　計]")), 1, 0, 1, 3);
    rows->addWidget(caption(QStringLiteral("[うち労務費]")), 2, 0, 1, 3);
    rows->addWidget(caption(QStringLiteral("[法定福利費]")), 9, 0, 1, 3);
    const QStringList &stems = AmountStems();
    for (int i = 0; i < stems.size(); ++i) {
        // With six insurances there are nine stems: indexes 0 and 1 go to rows 1 and 2, 2 to 7 to
        // rows 3 to 8, and the last, 8, to row 9 beside its caption.
        const int row = i < 2 ? 1 + i : (i == stems.size() - 1 ? 9 : 1 + i);
        for (int c = 0; c < kind_.columns.size(); ++c) {
            auto *e = new QLineEdit(this);
            // ColumnEdit and applyLock find the edits again by this name, so the pattern must stay
            // the same in the three places.
            e->setObjectName(QStringLiteral("DBE_") + kind_.columns.at(c) + stems.at(i));
            e->setAlignment(Qt::AlignRight);
            MainHelpers::SetImeMode(e, imClose);
            rows->addWidget(e, row, 3 + c);
        }
    }
    // Needs the edits and captions made above, since it looks them up and uses them without a null
    // check.
    bindColumns();

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(rows);

    // Connected once, to the dataset the host returns now; the host is expected to keep returning
    // the same one.
    connect(&h, &ds::ClientDataSet::fieldChanged, this, [this](ds::Field *f) {
        if (!f)
            return;
        if (f->FieldName().endsWith(u"_STR"))
            UpdateInsuranceCaptions(*this, header());
        else if (f->FieldName() == QLatin1String("ROUMUHI_HOU"))
            ROUMUHI_EDIT_CHANGE();
        else if (f->FieldName() == QLatin1String("H_FUKURIHI_CALC_FLG")) {
            const QSignalBlocker block(CB_H_FUKURIHI_FLG);
            // The flag is whether the field is null, not its value: a stored 0 would tick the box
            // as well.
            CB_H_FUKURIHI_FLG->setChecked(!f->IsNull());
        }
    });

    MainHelpers::InstallFieldBehaviours(this);
    MainHelpers::InstallDialogKeys(this);
    // Last, so that a locked document's keys stop here first.
    if (kind_.swallowKeysWhenLocked)
        for (QWidget *child : findChildren<QWidget *>())
            child->installEventFilter(this);
}

TWelfareDialog::~TWelfareDialog() = default;

ds::ClientDataSet &TWelfareDialog::header() const
{
    return host_.header();
}

// Null for a column outside the kind's list, so callers may ask for the second column of a
// one-column kind if they test the result.
QLineEdit *TWelfareDialog::ColumnEdit(int column, const QString &stem) const
{
    if (column < 0 || column >= kind_.columns.size())
        return nullptr;
    return findChild<QLineEdit *>(QStringLiteral("DBE_") + kind_.columns.at(column) + stem);
}

// Takes the whole name after "DBE_": "ROUMUHI_RITSU" finds the rate edit, and a column's middle
// part plus a stem finds an amount edit.
QLineEdit *TWelfareDialog::Edit(const QString &fieldName) const
{
    return findChild<QLineEdit *>(QStringLiteral("DBE_") + fieldName);
}

// Points the amount edits at the fields the host names at this moment. The edits keep their object
// names from kind_.columns; the prefix decides which header fields they show, so a column can
// switch to other fields between showings. Calling it again with the same prefixes changes no
// binding.
void TWelfareDialog::bindColumns()
{
    for (int c = 0; c < kind_.columns.size(); ++c) {
        const auto [prefix, caption] = host_.column(c);
        (c == 0 ? L_LEFT_CAPTION : L_RIGHT_CAPTION)->setText(caption);
        for (const QString &stem : AmountStems()) {
            QLineEdit *e = ColumnEdit(c, stem);
            const QString field = prefix + stem;
            if (auto *old = e->findChild<ds::FieldBinding *>()) {
                // Already bound to the right field: the binding is kept.
                if (old->fieldName() == field)
                    continue;
                // The old binding is a child of the edit and must go before the new one is made;
                // otherwise two bindings would serve one edit, and findChild could return the
                // outdated one.
                delete old;
            }
            auto *b = new ds::FieldBinding(header(), field, e);
            if (stem == QLatin1String("ROUMUHI"))
                b->setCaption(QStringLiteral("労務費"));
        }
    }
    // New bindings know nothing yet of the method or the lock, so writability is set again.
    ROUMUHI_EDIT_CHANGE();
}

// Sets what can be typed from the method: "入力" opens the labour cost amounts, "労務費率" the rate, and
// "積算" neither. The other amounts stay read-only under each method. A closed or empty header gives
// an empty method, which opens nothing.
void TWelfareDialog::ROUMUHI_EDIT_CHANGE()
{
    const ds::ClientDataSet &h = header();
    const QString hou = h.Active() && !h.IsEmpty() ? h.FieldByName(QStringLiteral("ROUMUHI_HOU")).AsString() : QString();
    const bool typed = hou == QStringLiteral("入力");
    const bool byRate = hou == QStringLiteral("労務費率");
    if (kind_.rateOnlyForItsMethod) {
        // For such a kind the rate is shown or hidden here, and its read-only state is left to
        // applyLock.
        P_RITSU->setVisible(byRate);
    } else {
        const bool writable = byRate && !locked_;
        // Binding and widget are both switched, so that neither accepts input the other refuses.
        if (auto *b = DBE_ROUMUHI_RITSU->findChild<ds::FieldBinding *>())
            b->setReadOnly(!writable);
        DBE_ROUMUHI_RITSU->setReadOnly(!writable);
        DBE_ROUMUHI_RITSU->setFocusPolicy(writable ? Qt::StrongFocus : Qt::NoFocus);
        MainHelpers::RefreshFieldColor(DBE_ROUMUHI_RITSU);
    }
    for (const QString &stem : AmountStems())
        for (int c = 0; c < kind_.columns.size(); ++c) {
            QLineEdit *e = ColumnEdit(c, stem);
            const bool writable = stem == QLatin1String("ROUMUHI") && typed && !locked_;
            if (auto *b = e->findChild<ds::FieldBinding *>())
                b->setReadOnly(!writable);
            e->setReadOnly(!writable);
            e->setFocusPolicy(writable ? Qt::StrongFocus : Qt::NoFocus);
            MainHelpers::RefreshFieldColor(e);
        }
}

// Takes the host's lock state into locked_, which ROUMUHI_EDIT_CHANGE and eventFilter read. It has
// to be stored before the final call, or the amounts would follow the previous state.
void TWelfareDialog::applyLock()
{
    locked_ = host_.locked();
    CB_H_FUKURIHI_FLG->setEnabled(!locked_);
    B_INI->setEnabled(!locked_);
    // The other controls stay reachable to read the values, but take
    // nothing while locked.
    for (ds::FieldBinding *b : findChildren<ds::FieldBinding *>()) {
        const QString name = b->widget() ? b->widget()->objectName() : QString();
        bool amount = false;
        // The 4 is the length of "DBE_". With a middle part "M_", "DBE_M_ROUMUHI" is cut at 4 + 2
        // = 6, leaving "ROUMUHI", which is one of the stems.
        for (const QString &middle : kind_.columns)
            amount = amount || (name.startsWith(QStringLiteral("DBE_") + middle) &&
                                AmountStems().contains(name.mid(4 + middle.size())));
        // Setting these from the lock alone would open calculated amounts for typing in an
        // unlocked document.
        if (amount || (!kind_.rateOnlyForItsMethod && b->widget() == DBE_ROUMUHI_RITSU))
            continue;  // these follow ROUMUHI_EDIT_CHANGE
        b->setReadOnly(locked_);
        if (b->widget())
            MainHelpers::RefreshFieldColor(b->widget());
    }
    ROUMUHI_EDIT_CHANGE();
}

void TWelfareDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as a restore after minimising;
    // reloading then would also pull the focus back to the first field.
    if (event->spontaneous())
        return;
    MainHelpers::ApplyHintSwitch(this);
    UpdateInsuranceCaptions(*this, header());
    {
        // Showing the stored state writes nothing.
        const QSignalBlocker block(CB_H_FUKURIHI_FLG);
        const ds::ClientDataSet &h = header();
        CB_H_FUKURIHI_FLG->setChecked(h.Active() && !h.IsEmpty() &&
                                      !h.FieldByName(QStringLiteral("H_FUKURIHI_CALC_FLG")).IsNull());
    }
    bindColumns();
    // After bindColumns, because it walks the existing bindings and would miss those made later.
    applyLock();
    // The touching edits draw their shared borders in a fixed order.
    for (QLineEdit *e : findChildren<QLineEdit *>())
        e->raise();
    DBCB_ROUMUHI_HOU->setFocus();
}

bool TWelfareDialog::eventFilter(QObject *watched, QEvent *event)
{
    // A locked document: only the keys that move between the fields.
    if (locked_ && kind_.swallowKeysWhenLocked && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return false;
        default:
            // Returning true ends the event here, so the field never sees the key. Key presses
            // alone are held back; mouse events pass.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TWelfareDialog::keyPressEvent(QKeyEvent *event)
{
    // Esc does not close the window; the close box does.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Copies the company's welfare settings over the header's after a question. It asks the host for
// the lock again instead of using locked_, which dates from the last showing, and does nothing
// when either dataset is closed or empty.
void TWelfareDialog::B_INIClick()
{
    ds::ClientDataSet &h = header();
    if (host_.locked() || !h.Active() || h.IsEmpty() || !company_.Active() || company_.IsEmpty())
        return;
    if (MessageBox::confirm(IniQuestionText, MessageBox::Buttons::YesNo, MessageBox::Result::Yes, this) !=
        MessageBox::Result::Yes)
        return;
    // Typed text not yet written would overwrite the copy when it leaves.
    for (ds::FieldBinding *b : findChildren<ds::FieldBinding *>())
        b->refresh();
    // An edit already under way is continued. The copied values are not posted here.
    if (!h.Editing())
        h.Edit();
    for (const char *name : kIniFields) {
        const QString field = QString::fromLatin1(name);
        h.FieldByName(field).SetValue(company_.FieldByName(field).Value());
    }
}

}  // namespace window
