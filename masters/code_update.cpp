/*
 * Handles codes that are kept as numbers in text columns: it proposes the next one, checks a typed
 * one for duplicates, trims it, and pads all codes of a table to one width. For the renumbering,
 * RunCodeUpdate fills in the table and column names and shows the dialog, OKExecute checks width,
 * table and connection, and Renumber rewrites the rows in one routine. Table and column names go
 * into the SQL text because identifiers cannot be bound, while codes and ids are bound as
 * parameters. Database work goes through the shared DM_db_m, and both the proposal and the
 * renumbering format codes with PaddedCode.
 */
#include "masters/code_update.h"

#include "app/common/dialog_keys.h"
#include "app/common/main_helpers.h"
#include "data/modules/dm_db_m.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/db/fbdb.h"
#include "platform/ui/message_box.h"
#include "platform/prompt/wait_cursor.h"

#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QVBoxLayout>

#include <vector>

namespace masters {

TF_code_update *F_code_update = nullptr;

namespace {

// The renumbering accepts only these combinations, so the names it puts into its SQL come from
// these literals and not from the dialog's strings.
const CodeTable kTables[] = {
    {"T_CUSTMOR", "CUST_CD", "CUST_ID"},          {"T_HATTYUSAKI", "HATTYUSAKI_CD", "HATTYUSAKI_ID"},
    {"T_SYAIN", "SYAIN_CD", "SYAIN_ID"},          {"T_BUZAI", "BUZAI_CD", "BUZAI_ID"},
    {"T_FORMAT", "FORMAT_CD", "FORMAT_ID"},       {"T_KOJI", "KOJI_CD", "KOJI_ID"},
};

// What a row of each renumbered table is called in the messages.
QString rowNoun(const CodeTable &t)
{
    // Keep in step with kTables; a table without an entry here is called by the general word
    // below.
    static const char *const kNouns[][2] = {
        {"T_CUSTMOR", "顧客"}, {"T_HATTYUSAKI", "発注先"}, {"T_SYAIN", "社員"},
        {"T_BUZAI", "部材"},   {"T_FORMAT", "書式"},       {"T_KOJI", "工事"},
    };
    for (const auto &n : kNouns)
        if (qstrcmp(t.table, n[0]) == 0)
            return QString::fromUtf8(n[1]);
    return QStringLiteral("データ");
}

// The greatest code as a number; throws when a code is not a whole number.
void checkNumeric(fb::Connection &c, const CodeTable &t)
{
    // The value fetched is not used. The query makes the server cast the codes, and a cast that
    // fails arrives as an exception, which OKExecute turns into its message. An empty table
    // passes.
    fb::Statement q(c, QStringLiteral("SELECT  MAX(CAST(%1 AS INTEGER)) AS MAX_CD FROM %2")
                           .arg(QLatin1String(t.cdField), QLatin1String(t.table)));
    q.open();
    q.fetch();
}

}  // namespace

QString NextCode(std::optional<qint64> maxNumber, const QString &maxText)
{
    if (!maxNumber)
        return QStringLiteral("1");
    // The number and the width may come from different rows: with codes "9" and "10" the greatest
    // number is 10 but the greatest text is "9", so the result is 11 with a minimum width of 1.
    // With "007" and "012" it is "013".
    return PaddedCode(*maxNumber + 1, static_cast<int>(maxText.size()));
}

QString PaddedCode(qint64 value, int digits)
{
    // The minus sign takes up one of the digits: -5 with three digits becomes "-05". A value
    // longer than the width is not cut, so 1234 with two digits stays "1234".
    const bool negative = value < 0;
    QString s = QString::number(negative ? -value : value);
    if (s.size() < digits - (negative ? 1 : 0))
        s = QString(digits - (negative ? 1 : 0) - s.size(), u'0') + s;
    return negative ? u'-' + s : s;
}

std::optional<CodeTable> FindCodeTable(const QString &table, const QString &cdField, const QString &idField)
{
    for (const CodeTable &t : kTables)
        if (table == QLatin1String(t.table) && cdField == QLatin1String(t.cdField) &&
            idField == QLatin1String(t.idField))
            return t;
    return std::nullopt;
}

std::optional<QString> ProposeNextCode(const CodeTable &t, const QString &id, QWidget *owner)
{
    if (!DM_db_m || !DM_db_m->DB_CONNECT_CHK())
        return std::nullopt;
    std::optional<qint64> maxNumber;
    try {
        // The row being edited is left out, so its own code does not push the proposal up. MAX
        // over no rows gives NULL, which leaves maxNumber empty and leads to "1".
        fb::Statement q(DM_db_m->SQLC_DB, QStringLiteral("SELECT  MAX(CAST(%1 AS INTEGER)) AS MAX_CD "
                                                         "FROM  %2 WHERE  %3 <> :ID ")
                                              .arg(QLatin1String(t.cdField), QLatin1String(t.table),
                                                   QLatin1String(t.idField)));
        q.set(QStringLiteral("ID"), id);
        q.open();
        if (q.fetch() && !q.isNull(0))
            maxNumber = q.asInt64(0);
    } catch (const std::exception &) {
        MessageBox::warning(kNextCodeNotNumericText, owner);
        return std::nullopt;
    }
    // Asked only after the codes proved numeric, so the user is not asked about a proposal that
    // cannot be made.
    const MessageBox::Result r = MessageBox::show(
        {MessageBox::Icon::Question, MessageBox::Buttons::YesNo, MessageBox::Result::Yes, kNextCodeQuestion, {}},
        owner);
    if (r != MessageBox::Result::Yes)
        return std::nullopt;
    // The cast above dropped leading zeros ("007" became 7), so the width has to come from a
    // second query on the text itself.
    QString maxText;
    fb::Statement q(DM_db_m->SQLC_DB, QStringLiteral("SELECT  MAX(%1) AS MAX_CD FROM  %2 WHERE  %3 <> :ID ")
                                          .arg(QLatin1String(t.cdField), QLatin1String(t.table),
                                               QLatin1String(t.idField)));
    q.set(QStringLiteral("ID"), id);
    q.open();
    if (q.fetch() && !q.isNull(0))
        maxText = q.asString(0);
    return NextCode(maxNumber, maxText);
}

QString DuplicateCodeText(const QString &code)
{
    return QStringLiteral("No： ") + code + QStringLiteral(" はすでに登録されています。");
}

bool CodeIsFree(const CodeTable &t, const QString &code, const QString &oldCode, QWidget *codeEdit, QWidget *owner)
{
    if (!DM_db_m)
        return false;
    // An unchanged code passes: when CD equals OLD_CD the two conditions exclude each other and
    // the count is 0, even if other rows share that code.
    fb::Statement q(DM_db_m->SQLC_DB, QStringLiteral("SELECT COUNT(*) AS SU FROM %1 WHERE %2 = :CD AND %2 <> :OLD_CD")
                                          .arg(QLatin1String(t.table), QLatin1String(t.cdField)));
    q.set(QStringLiteral("CD"), code);
    // A comparison with NULL is not true in SQL, so a NULL here would make the count 0 and let a
    // duplicate through.
    q.set(QStringLiteral("OLD_CD"), oldCode.isNull() ? QStringLiteral("") : oldCode);
    q.open();
    const qint64 count = q.fetch() ? q.asInt64(0) : 0;
    q.close();
    if (count == 0)
        return true;
    MessageBox::warning(DuplicateCodeText(code), owner);
    if (codeEdit)
        codeEdit->setFocus();
    return false;
}

void TrimCodeAndName(ds::ClientDataSet &d, const QString &codeField, const QString &nameField)
{
    // A dataset already in edit or insert state is left in it. One in browse state is put into
    // edit even if nothing turns out to need trimming.
    if (d.State() == ds::DataSetState::Browse)
        d.Edit();
    for (const QString &name : {codeField, nameField}) {
        ds::Field &f = d.FieldByName(name);
        const QString trimmed = f.AsString().trimmed();
        // Writes only on a real difference, so a field without surrounding blanks is not set
        // again.
        if (trimmed != f.AsString())
            f.SetAsString(trimmed);
    }
}

TF_code_update::TF_code_update(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("F_code_update"));
    setWindowTitle(QStringLiteral("コードNoの桁数変更"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(new QLabel(QStringLiteral("コードNoを数字のみで管理している場合、"), this));
    outer->addWidget(new QLabel(QStringLiteral("桁数を一括変更することができます。"), this));
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("桁数："), this));
    E_KETA = new QSpinBox(this);
    E_KETA->setObjectName(QStringLiteral("E_KETA"));
    // The range is checked at OK, so that a value typed outside it is
    // reported rather than silently corrected.
    E_KETA->setRange(-99, 99);
    E_KETA->setValue(1);
    E_KETA->setAlignment(Qt::AlignRight);
    E_KETA->setToolTip(QStringLiteral("桁数を入力します。"));
    MainHelpers::SetImeMode(E_KETA, imClose);
    row->addWidget(E_KETA);
    row->addStretch();
    outer->addLayout(row);
    auto *ok = MainHelpers::DialogButton(this, QStringLiteral("OK"), "BB_OK");
    auto *cancel = MainHelpers::DialogButton(this, QStringLiteral("キャンセル"), "BB_CANCEL");
    // QDialog makes its buttons auto-default, which would let Enter in the number box press one of
    // them.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    outer->addLayout(MainHelpers::ButtonRow({ok, cancel}));
    connect(ok, &QPushButton::clicked, this, &TF_code_update::OKExecute);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    MainHelpers::InstallDialogKeys(this);
    MainHelpers::InstallFieldBehaviours(this);
    // Has to come after the layout is filled, since the size hint is computed from it.
    // RunCodeUpdate relies on this size to centre the dialog before it is shown.
    setFixedSize(sizeHint());
}

// The caller must have checked that DM_db_m exists and is connected. Codes are parsed and written
// anew, so old padding goes too: with width 3, "12" becomes "012" and "00012" also becomes "012",
// while "1234" keeps its four digits.
QString TF_code_update::Renumber(const CodeTable &t, int digits)
{
    // Read every row first, then rewrite them all in one routine: a
    // collision or an unreadable code rolls the whole renumbering back.
    const bool ok = DM_db_m->RunRoutine(4, [&](fb::Connection &c) {
        std::vector<std::pair<QString, QString>> rows;  // id, new code
        QHash<QString, QString> oldOfNew;               // new code → the old code it came from
        {
            fb::Statement q(c, QStringLiteral("SELECT %1 AS TMP_ID, %2 AS TMP_CD FROM %3")
                                   .arg(QLatin1String(t.idField), QLatin1String(t.cdField), QLatin1String(t.table)));
            q.open();
            while (q.fetch()) {
                bool numeric = false;
                // Blanks around the number are tolerated and disappear from the new code.
                const qint64 v = q.asString(1).trimmed().toLongLong(&numeric);
                if (!numeric)
                    throw std::runtime_error("not a number");
                const QString old = q.asString(1);
                const QString code = PaddedCode(v, digits);
                // Two different codes that would become one ("1" and "01"
                // with three digits) stop the renumbering.
                const auto seen = oldOfNew.constFind(code);
                // Rows that already share the same old code are let through, as they were equal
                // before. The comparison uses the untrimmed text, so "7" and "7 " count as
                // different codes and stop the run.
                if (seen != oldOfNew.cend() && *seen != old)
                    throw std::runtime_error("codes collide");
                oldOfNew.insert(code, old);
                rows.emplace_back(q.asString(0), code);
            }
        }
        // Rows are addressed by key and not by old code, so a code written a moment ago cannot be
        // mistaken for one still waiting.
        fb::Statement u(c, QStringLiteral("UPDATE %1 SET %2 = :NEW_CD WHERE %3 = :TMP_ID")
                               .arg(QLatin1String(t.table), QLatin1String(t.cdField), QLatin1String(t.idField)));
        for (const auto &[id, code] : rows) {
            u.set(QStringLiteral("NEW_CD"), code);
            u.set(QStringLiteral("TMP_ID"), id);
            u.execute();
        }
    });
    // A row another workstation holds: the whole renumbering waits for a
    // later try (nothing was changed), the width typed stays in the dialog.
    return ok ? QString() : DM_db_m->FailureText(kRenumberCollisionText, rowNoun(t), QStringLiteral("実行"));
}

void TF_code_update::OKExecute()
{
    const int n = E_KETA->value();
    // Widths 1 to 10 are accepted; the spin box itself lets through -99 to 99.
    if (n < 1 || n > 10) {
        MessageBox::warning(kBadWidthText, this);
        return;
    }
    const std::optional<CodeTable> t = FindCodeTable(TABLE, CD_FIELD, ID_FIELD);
    if (!t || !DM_db_m || !DM_db_m->DB_CONNECT_CHK())
        return;
    // Tested ahead of Renumber so that non-numeric codes get their own message; inside the routine
    // they would end in the general failure text.
    try {
        checkNumeric(DM_db_m->SQLC_DB, *t);
    } catch (const std::exception &) {
        MessageBox::warning(kNotNumericWidthText, this);
        return;
    }
    // Another routine holds the connection's transaction: nothing happens.
    if (DM_db_m->SQLC_DB.inTransaction())
        return;
    QString failure;
    {
        // The block ends the wait cursor before a message box can appear.
        WaitCursor wait;
        failure = Renumber(*t, n);
    }
    if (!failure.isEmpty()) {
        MessageBox::error(failure, this);
        // The dialog stays open, so another width can be tried.
        return;
    }
    OK_FLG = true;
    accept();
}

bool RunCodeUpdate(QWidget *owner, const QString &table, const QString &cdField, const QString &idField)
{
    TF_code_update d(owner);
    F_code_update = &d;
    // The global points at a local dialog, so it is reset on each way out, including an exception
    // from exec.
    auto clear = qScopeGuard([] { F_code_update = nullptr; });
    d.TABLE = table;
    d.CD_FIELD = cdField;
    d.ID_FIELD = idField;
    // Centres the dialog on the owner's top-level window, even when the owner is a widget inside
    // it.
    if (owner)
        d.move(owner->window()->geometry().center() - QPoint(d.width() / 2, d.height() / 2));
    d.exec();
    // Still false after a cancel or a closed dialog, as only a successful OKExecute sets it.
    return d.OK_FLG;
}

}  // namespace masters
