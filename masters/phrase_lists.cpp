/*
 * Configures the generic TPickList for item names, specifications and remarks. A Member record
 * holds what differs in wording, sizes, tables and data sets, and specOf turns it into a
 * PickListSpec with the parts common to the three. The constructors then adjust options and add
 * the function that opens the matching record dialog. At run time the base class calls back
 * through the spec: for its data sets, for the history query and for the dialog that inserts or
 * edits a master row.
 */
#include "masters/phrase_lists.h"

#include "data/modules/dm_db_list.h"
#include "masters/phrase_dialogs.h"
#include "platform/text/unicode_str_utils.h"

#include "platform/dataset/dataset.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace masters {

TF_komoku_list *F_komoku_list = nullptr;
TF_shiyo_list *F_shiyo_list = nullptr;
TF_tekiyo_list *F_tekiyo_list = nullptr;

namespace {

// The master's key column is narrower than the lines' texts.
constexpr int kMasterWidth = 200;

// Takes a pointer to member instead of a data set, so the module is read at the moment of the call
// and null comes back while there is none.
ds::ClientDataSet *listSet(ds::ClientDataSet *TDM_db_list::*member)
{
    return DM_db_list ? DM_db_list->*member : nullptr;
}

grid::GridColumn column(const char *field, const QString &title, int width)
{
    grid::GridColumn c;
    c.fieldName = QLatin1String(field);
    c.title = title;
    c.width = width;
    return c;
}

// The record dialog D of a phrase for the picker's request; the saved text
// when it was saved.
template <class D>
std::optional<QString> openPhraseDialog(D *&global, TPickList &picker, const RecordRequest &rq,
                                        const QString &busyNew, const QString &busyEdit,
                                        QString D::*insert, const QString &field)
{
    // Only a New request uses busyNew; Edit and FromHistory share busyEdit. The callback fills the
    // INS_ member of the dialog, which its StartValues then offers as the text of the new row.
    return RunPickRecordDialog<D>(global, &picker, rq.kind == RecordRequest::New ? busyNew : busyEdit, rq, field,
                                  [&](D &d) {
                                      // A history text may be longer than the master's column: it
                                      // starts cut to the width, as typed text would be.
                                      if (rq.kind == RecordRequest::FromHistory)
                                          d.*insert = UnicodeStrUtils::CutToChars(rq.start, kMasterWidth);
                                  });
}

// A temporary that lives only while specOf runs, so whatever the spec needs later has to be copied
// out of it.
struct Member {
    const char *form;
    QString caption;
    int clientWidth;
    int columnWidth;
    ds::ClientDataSet *TDM_db_list::*master;
    ds::ClientDataSet *TDM_db_list::*history;
    const char *table;
    PhraseKind kind;
    QString noun;  // "項目", "規格・摘要", "備考"
    QString restrictHint;
};

// The options not set here keep the defaults of PickListSpec unless a constructor below changes
// them.
PickListSpec specOf(const Member &m)
{
    PickListSpec s;
    s.formName = QLatin1String(m.form);
    s.caption = m.caption;
    s.clientSize = {m.clientWidth, 343};
    s.minimumSize = {m.clientWidth, 100};
    const QString field = PhraseColumn(m.kind);
    // Captures the member pointer by value. A reference to m would dangle, since the function is
    // called long after specOf has returned.
    s.masterDataSet = [member = m.master] { return listSet(member); };
    s.masterTable = QLatin1String(m.table);
    s.keyField = field;
    // Master searches are measured against 200 for all three lists, so a word of up to 198
    // characters can match. The history of specifications is measured against 400 instead.
    s.keyWidth = kMasterWidth;
    s.orderField = QStringLiteral("SORT_ID");
    s.masterColumns = {column(field.toLatin1().constData(), kPageMaster, m.columnWidth)};
    s.historyDataSet = [member = m.history] { return listSet(member); };
    s.historyColumns = {column(field.toLatin1().constData(), kPageHistory, m.columnWidth)};
    // Reads the boxes and the order from the list at each query, so the statement follows what the
    // user has typed by then. An unknown CALL yields no statement.
    s.historyStatement = [kind = m.kind](const TPickList &p) -> std::optional<SearchStatement> {
        return PhraseHistoryStatement(kind, p.CALL, p.E_P_KOMOKU->text(), p.CB_FILTER->currentText(),
                                      p.RIREKI_ORDER);
    };
    s.restrictHint = m.restrictHint;
    s.insertHint = m.noun + QStringLiteral("を新規登録します。");
    s.loadHint = QStringLiteral("選択している") + m.noun + QStringLiteral("を編集します。");
    s.deleteHint = QStringLiteral("選択している") + m.noun + QStringLiteral("を削除します。");
    s.deleteQuestion = QStringLiteral("選択している") + m.noun +
                       QStringLiteral("を削除してよろしいですか？\r\n\r\n注：一度削除すると元に戻せません。");
    return s;
}

}  // namespace

// The spec is built by a lambda called on the spot, because the base constructor needs it
// complete. The lambda captures nothing, as no member of this object exists yet.
TF_komoku_list::TF_komoku_list(QWidget *owner)
    : TPickList(
          [] {
              PickListSpec s = specOf({"F_komoku_list", QStringLiteral("項目リスト"), 262, 240,
                                       &TDM_db_list::CDS_KOMOKU_LIST, &TDM_db_list::CDS_KOMOKU_RIREKI, "T_KOMOKU",
                                       PhraseKind::Komoku, QStringLiteral("項目"),
                                       QStringLiteral("親階層の項目です。")});
              // Fits PhraseHistoryStatement, which ignores the restriction of item names for
              // orders: the box is shown but cannot be edited there.
              s.restrictReadOnlyForOrders = true;
              s.recordDialog = [](TPickList &p, const RecordRequest &rq) {
                  const QString busy = QStringLiteral("すでに項目登録画面が開かれています。");
                  return openPhraseDialog<TF_komoku_sub>(F_komoku_sub, p, rq, busy, busy,
                                                         &TF_komoku_sub::INS_KOMOKU_NAME,
                                                         QStringLiteral("KOMOKU_NAME"));
              };
              return s;
          }(),
          owner)
{
}

TF_shiyo_list::TF_shiyo_list(QWidget *owner)
    : TPickList(
          [] {
              PickListSpec s = specOf({"F_shiyo_list", QStringLiteral("規格・摘要リスト"), 272, 250,
                                       &TDM_db_list::CDS_SHIYO_LIST, &TDM_db_list::CDS_SHIYO_RIREKI, "T_SHIYO",
                                       PhraseKind::Shiyo, QStringLiteral("規格・摘要"),
                                       QStringLiteral("項目フィルタです。")});
              // Keeps the item filter reachable with Tab; without this showEvent leaves it
              // focusable by mouse click only.
              s.restrictTabStop = true;
              // The history search box keeps its completer even when the auto-completion setting
              // is off; the master box still loses it.
              s.historyAutoCompleteOff = false;
              // Becomes the object name of the Ctrl+F action, not its caption.
              s.findAction = QStringLiteral("A_ID_FOCUS");
              s.recordDialog = [](TPickList &p, const RecordRequest &rq) {
                  const QString busy = QStringLiteral("すでに規格・摘要登録画面が開かれています。");
                  return openPhraseDialog<TF_shiyo_sub>(F_shiyo_sub, p, rq, busy, busy, &TF_shiyo_sub::INS_SHIYO,
                                                        QStringLiteral("SHIYO"));
              };
              return s;
          }(),
          owner)
{
}

TF_tekiyo_list::TF_tekiyo_list(QWidget *owner)
    : TPickList(
          [] {
              PickListSpec s = specOf({"F_tekiyo_list", QStringLiteral("備考リスト"), 272, 250,
                                       &TDM_db_list::CDS_TEKIYO_LIST, &TDM_db_list::CDS_TEKIYO_RIREKI, "T_TEKIYO",
                                       PhraseKind::Tekiyo, QStringLiteral("備考"),
                                       QStringLiteral("項目フィルタです。")});
              s.restrictTabStop = true;
              s.historyAutoCompleteOff = false;
              // A click on the history title no longer switches to ascending order; the menu
              // entries still change it.
              s.historyTitleClickAsc = false;
              // Leaving the master grid does not trigger a new check of the edit and delete
              // actions.
              s.masterFocusOutDisables = false;
              s.fromHistoryAction = QStringLiteral("A_TEKIYO_INSERT");
              s.findAction = QStringLiteral("ID_DET_FOCUS");
              s.recordDialog = [](TPickList &p, const RecordRequest &rq) {
                  // The only list with two busy texts: the first for a New request, the second for
                  // editing and for a text taken from the history.
                  return openPhraseDialog<TF_tekiyo_sub>(
                      F_tekiyo_sub, p, rq, QStringLiteral("すでに登録画面が開かれています。"),
                      QStringLiteral("すでに備考登録画面が開かれています。"), &TF_tekiyo_sub::INS_TEKIYO,
                      QStringLiteral("TEKIYO"));
              };
              return s;
          }(),
          owner)
{
}

}  // namespace masters
