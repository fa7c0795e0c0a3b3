#pragma once
// Codes kept as plain numbers: the next code proposed by the record
// dialogs and the renumbering of every code of one table to a fixed number
// of digits (TF_code_update, "コードNoの桁数変更").

#include <QDialog>
#include <QString>

#include <optional>

class QSpinBox;

namespace ds {
class ClientDataSet;
}

namespace masters {

// The next code after the others: their greatest number + 1, with at least
// as many digits as the greatest code in text order (zero-padded); "1"
// when there are none (`maxNumber` empty).
QString NextCode(std::optional<qint64> maxNumber, const QString &maxText);

// `value` written with at least `digits` digits, zero-padded on the left.
QString PaddedCode(qint64 value, int digits);

// The six tables whose codes are renumbered: table, code and key column.
struct CodeTable {
    const char *table;
    const char *cdField;
    const char *idField;
};
// The entry of `table` with these columns; none for anything else.
std::optional<CodeTable> FindCodeTable(const QString &table, const QString &cdField, const QString &idField);

inline const QString kBadWidthText = QStringLiteral("桁数が不正です。");
inline const QString kNotNumericWidthText =
    QStringLiteral("コードNoが数字のみでないため、桁数変更することができません。");
inline const QString kRenumberCollisionText =
    QStringLiteral("登録エラーが発生しました。\r\n桁数変更後のコードNoが重複している可能性があります。");

class TF_code_update : public QDialog {
    Q_OBJECT
public:
    explicit TF_code_update(QWidget *owner);

    QString TABLE;
    QString CD_FIELD;
    QString ID_FIELD;
    bool OK_FLG = false;

    QSpinBox *E_KETA = nullptr;

    // "OK": checks, then rewrites every code in one transaction; closes
    // with OK_FLG when it committed.
    void OKExecute();
    // Rewrites the codes of `t` to `digits`; an empty text on success,
    // else the message to show. Nothing is changed on failure.
    static QString Renumber(const CodeTable &t, int digits);
};

extern TF_code_update *F_code_update;

inline const QString kNextCodeNotNumericText =
    QStringLiteral("コードNoが数字のみでないため、自動採番することができません。");
inline const QString kNextCodeQuestion = QStringLiteral("コードNoを採番します。よろしいですか？");

// The record dialogs' next code for the row `id` of `t`, from the codes of
// the other rows (NextCode): warns when one of them is no whole number and
// asks before proposing; nothing then, on "No" or without a connection.
std::optional<QString> ProposeNextCode(const CodeTable &t, const QString &id, QWidget *owner);

// The editors' check of a typed code: no row of `t` but the one whose code
// was `oldCode` holds `code` (bound values; a new row's empty old code is
// compared as a text, not as NULL). Otherwise "No： <code> はすでに登録さ
// れています。", the focus on `codeEdit` and false.
bool CodeIsFree(const CodeTable &t, const QString &code, const QString &oldCode, QWidget *codeEdit, QWidget *owner);
QString DuplicateCodeText(const QString &code);

// The code and the name are saved without their surrounding blanks.
void TrimCodeAndName(ds::ClientDataSet &d, const QString &codeField, const QString &nameField);

// The caller's protocol: the dialog owned by `owner` for the table, modal;
// returns OK_FLG.
bool RunCodeUpdate(QWidget *owner, const QString &table, const QString &cdField, const QString &idField);

}  // namespace masters
