#pragma once
// The project editor's document, without a window: opening a project (new,
// copied, made from an estimate, stored), its totals and its four document
// lists, the code check, the next project number, the save, and the
// discarding of a project that was never stored. The window TF_koji_sub maps
// keys, menus and dialogs onto these calls; tests and the benchmark make
// them with no window open.

#include "data/modules/dm_db_m.h"

#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

class TDM_db_lookup;
class QWidget;

namespace ds {
class ClientDataSet;
class Field;
}

namespace project {

inline const QString kNoId = QStringLiteral("0000000000");
inline const QString kModeNew = QStringLiteral("新規");
inline const QString kModeEdit = QStringLiteral("修正");

inline const QString kCodeRequiredText = QStringLiteral("工事Noを入力して下さい。");
inline const QString kCodeNotNumericText =
    QStringLiteral("工事Noが数字のみでないため、自動採番することができません。");
inline const QString kNumberQuestionText = QStringLiteral("工事Noを採番します。よろしいですか？");
inline const QString kRegisterErrorText = QStringLiteral("登録エラーが発生しました。");
inline const QString kStatusQuestionText =
    QStringLiteral("変更した「状況」をすべての見積書と請求書に反映させますか？");
inline const QString kCloseQuestionText = QStringLiteral("内容を保存しますか？");
inline const QString kFileMissingText = QStringLiteral("ファイルが見つかりません。");
inline const QString kConnectedText = QStringLiteral("サーバと正常に接続しています。");
inline const QString kSiteQuestionText = QStringLiteral("工事場所に顧客の住所を転記しますか？");
inline const QString kTaxIncludedText = QStringLiteral("【税込】");

// "No： <code> はすでに登録されています。"
QString DuplicateCodeText(const QString &code);

// ---- Project numbers ----

// The greatest project code of the projects other than `kojiId`: as a
// number (none when there are no others) and as text. `numeric` is false
// when some code is no whole number.
struct CodeMaxima {
    bool numeric = true;
    std::optional<qint64> number;
    QString text;
};
CodeMaxima ReadCodeMaxima(fb::Connection &c, const QString &kojiId);
// The number after them: greatest number + 1, zero-padded to the length of
// the greatest code in text order; "1" with no other project.
QString NextProjectCode(const CodeMaxima &m);
// How many projects other than the one opened with `oldCode` hold `code`
// (values bound).
int CountCodeHolders(fb::Connection &c, const QString &code, const QString &oldCode);

// ---- Lists ----

enum class ListKind { Estimates, Invoices, Payments, Orders };
// The order text of a list: by id under "登録順", else by date and number.
QString ListOrder(ListKind kind, const QString &sortOrderSetting);
// The id field of a list ("M_ID", "S_ID", "NYUKIN_ID", "T_ID").
QString ListIdField(ListKind kind);
// The in-memory order a click on the title of `field` sets: "<field>;<id>".
QString TitleSortIndex(ListKind kind, const QString &field);
// The list's statement: the list's own columns, the project bound as
// :KOJI_ID, its order; any field of `d` those columns lack is read as NULL.
QString ListStatement(ListKind kind, const ds::ClientDataSet &d, const QString &order);

// ---- Totals ----

enum class Tone { Normal, Negative, Low, High };
// A money field of the totals: negative amounts red.
Tone AmountTone(const ds::Field &f);
// A profit rate against the target rate in whole percent (empty counts as 0).
Tone RateTone(const ds::Field &f, int targetPercent);
// The ten money fields and the two rates of the totals block, in layout order.
const QStringList &TotalMoneyFields();
const QStringList &TotalRateFields();

// ---- Status question ----

struct StatusQuestionState {
    bool settingOn = false;         // KOJI_JYOKYO_UPDATE_FLG is "True"
    bool estimatePickOpen = false;  // the estimate pick list's dataset is open
    bool invoicePickOpen = false;
    bool listsOpen = false;         // the project's estimate and invoice lists are open
    bool anyRows = false;           // one of them has a row
};
bool StatusQuestionDue(const StatusQuestionState &s);

// ---- The project ----

class TKojiProject {
public:
    TKojiProject(TDM_db_m &dm, TDM_db_lookup *lookup);
    ~TKojiProject();
    TKojiProject(const TKojiProject &) = delete;
    TKojiProject &operator=(const TKojiProject &) = delete;

    TDM_db_m &Dm() const { return dm_; }
    ds::ClientDataSet &Koji() const;
    ds::ClientDataSet &Totals() const;
    ds::ClientDataSet &List(ListKind kind) const;

    // ---- Opener's properties ----
    QString OPEN_KOJI_ID = kNoId;
    QString OLD_CD;
    QString INS_K_FOLDER_ID = kNoId;
    bool INS_COPY_MODE = false;
    QString INS_COPY_KOJI_ID;
    QString INS_M_ID;
    QString Mode = kModeEdit;  // "新規" or "修正"
    bool IsNew() const { return Mode == kModeNew; }

    // ---- Results ----
    bool COMMIT_FLG = false;
    // The estimate list's order (also set by a click on its titles).
    QString SEIKYU_GOKEI_INSERT_ORDER_COLUMN;

    // Where a message box belongs, and who takes the focus to the code.
    QWidget *Owner = nullptr;
    std::function<void()> FocusCode;

    // Opens the project as the properties say (A_DATA_OPEN without the
    // window's part): the row, a new row (copy, folder, estimate), the
    // totals and the four lists.
    void Open();
    // Reopens the totals and the four lists of the project.
    void OpenTotalsAndLists();
    // The folder a new project starts in when the company asks for one.
    QString CHECK_K_FOLDER_ID();

    // Writes pending typed text is the window's business; this posts a
    // pending edit of the row. False when the row refused it.
    bool PostPending();
    // The check before a save: a code, and no other project holding it.
    bool Error_Chk();
    // Checks and stores the project with its totals. On success the mode is
    // "修正", OLD_CD the stored code, COMMIT_FLG true; on failure the edits
    // stay and the message was shown (the save conflict's own text for a
    // conflict).
    bool Save();
    // The row holds changes not stored yet (an edit in progress included).
    bool HasChanges() const;
    // Drops the unsaved changes of the row; then Finish.
    void Discard();
    // Every exit that leaves a new project unstored: the estimates and
    // invoices attached to it are detached (their project becomes none,
    // an estimate's orders with it), except those the lock test refuses;
    // one that failed is reported and the others still go. A document
    // another workstation moved elsewhere meanwhile stays there. Runs once;
    // nothing while the project is stored.
    void Finish();
    // The lock test of that detach, without a message (set by the document
    // hub; none: nothing is refused).
    std::function<bool(bool estimate, const QString &id)> DetachRefused;

    // A document attached to the project by this window.
    void NoteAttachedEstimate(const QString &mId);
    void NoteAttachedInvoice(const QString &sId);

    // The next project number, after the question: nothing on a refusal
    // (non-numeric codes warned), "No" or a failure.
    std::optional<QString> NextCode();

    // The customer's texts taken into the project (name, honorific, the
    // addressee into K_SAKI, postal code, address, telephone, fax), as the
    // customer list's choice gives them; the customer's id is not kept.
    void TakeCustomer(const QVariantMap &customer);
    // The customer whose code is `typed` (a code typed into the customer
    // name): taken as a choice of the customer list; false, and the typed
    // text stays the name, when no customer has that code.
    bool TakeCustomerByCode(const QString &typed);

    // The project's status question: its conditions hold now.
    bool StatusQuestionDueNow() const;
    // The hook the estimate and invoice status copy runs through (set by
    // the document hub; nothing until then).
    std::function<void(TKojiProject &)> SameStatusUpdate;

    QString KojiId() const;

private:
    void appendCopy();
    void attachEstimate();
    void detachAll();

    TDM_db_m &dm_;
    TDM_db_lookup *lookup_;
    QStringList estimates_;
    QStringList invoices_;
    QString newKojiId_;  // the id a new project was given
    bool finished_ = false;
};

}  // namespace project
