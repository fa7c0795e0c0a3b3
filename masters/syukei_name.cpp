/*
 * Sets up the category pick list and its record dialog as specifications that the shared base
 * classes carry out. The list's history callback sends the caller's key, the item filter, the
 * typed word and the order to SyukeiHistoryStatement, which answers with SQL and its bound
 * parameters, or with nothing for a caller without a history. The record callback opens the dialog
 * through F_syukei_name_sub and, for a history row, passes on the name a new category starts with.
 * CALL has to be set before the list is shown, because the first show tests it.
 */
#include "masters/syukei_name.h"

#include "data/modules/dm_db_list.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "masters/tani.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/ui/message_box.h"

#include <QComboBox>
#include <QLineEdit>

namespace masters {

TF_syukei_name_sub *F_syukei_name_sub = nullptr;
TF_syukei_name_list *F_syukei_name_list = nullptr;

namespace {

constexpr int kSyukeiWidth = 20;
constexpr int kKomokuNameWidth = 200;
const QString kBusy = QStringLiteral("すでに登録画面が開かれています。");

// Master and history both show SYUKEI_NAME, so a caller gives just title and width.
grid::GridColumn column(const QString &title, int width)
{
    grid::GridColumn c;
    c.fieldName = QStringLiteral("SYUKEI_NAME");
    c.title = title;
    c.width = width;
    return c;
}

// Narrows LineTableOf to the two callers that have a category history: 請求 has a line table there
// but gives an empty text here. The statement and the warning both ask this function, so they
// agree on who is refused.
QString historyTable(const QString &call)
{
    return call == QStringLiteral("見積") || call == QStringLiteral("部材") ? LineTableOf(call) : QString();
}

}  // namespace

std::optional<SearchStatement> SyukeiHistoryStatement(const QString &call, const QString &komokuName,
                                                      const QString &search, const QString &order)
{
    const QString table = historyTable(call);
    if (table.isEmpty())
        return std::nullopt;
    const QString k = komokuName.trimmed();
    const QString w = search.trimmed();
    SearchStatement st;
    // The left join keeps names that are used in lines but absent from the master; their colour is
    // null. Rows are grouped by the name alone, so the colour has to go through MAX to be
    // selectable.
    st.sql = QStringLiteral("SELECT  C. SYUKEI_NAME,  MAX(M. FONT_COLOR) AS FONT_COLOR,  COUNT(C. SYUKEI_NAME) AS SU "
                            "FROM ") +
             table +
             QStringLiteral("LEFT OUTER JOIN T_SYUKEI_NAME M ON  C. SYUKEI_NAME = M. SYUKEI_NAME "
                            "WHERE  C. SYUKEI_NAME IS NOT NULL AND  C. SYUKEI_NAME <> '' ");
    // A filter adds its condition and its parameter together, so the SQL names no parameter
    // without a value. A filter of blanks is empty after trimming and adds neither.
    if (!k.isEmpty()) {
        st.sql += QStringLiteral("AND  ") + LikeTest(QStringLiteral("C. KOMOKU_NAME"), QStringLiteral("PARAM"), kKomokuNameWidth);
        st.params.insert(QStringLiteral("PARAM"), LikeParam(k, kKomokuNameWidth));
    }
    // Both filters can be active at once, so this one needs a parameter name of its own; a second
    // PARAM would overwrite the item name in the map.
    if (!w.isEmpty()) {
        st.sql += QStringLiteral("AND  ") + LikeTest(QStringLiteral("C. SYUKEI_NAME"), QStringLiteral("PARAM2"), kSyukeiWidth);
        st.params.insert(QStringLiteral("PARAM2"), LikeParam(w, kSyukeiWidth));
    }
    st.sql += QStringLiteral("GROUP BY  C. SYUKEI_NAME ORDER BY ") +
              (order == kOrderAsc ? QStringLiteral(" 1, 2") : QStringLiteral(" 2 DESC, 1 ASC"));
    return st;
}

TF_syukei_name_sub::TF_syukei_name_sub(QWidget *owner)
    : TColourRecordDialog(
          {.formName = QStringLiteral("F_syukei_name_sub"),
           .caption = QStringLiteral("集計分類登録"),
           .dataSet = [] { return DM_db_m ? DM_db_m->CDS_SYUKEI_NAME : nullptr; },
           .keyParam = QStringLiteral("SYUKEI_NAME"),
           .sortTable = QStringLiteral("T_SYUKEI_NAME"),
           .required = {{QStringLiteral("SYUKEI_NAME"), QStringLiteral("集計分類名を入力してください。")}},
           .checkOrder = CheckOrder::ConnectionFirst},
          owner)
{
    DBE_SYUKEI_NAME = AddTextEdit(QStringLiteral("DBE_SYUKEI_NAME"), QStringLiteral("SYUKEI_NAME"),
                                  QStringLiteral("集計分類"), QStringLiteral("集計項目名を入力します。"));
    AddColourChoice();
    resize(295, 122);
}

// Read from INS_SYUKEI_NAME when the base asks, so an opener sets that member before the dialog
// runs; left unset, the name starts empty.
QVariantMap TF_syukei_name_sub::StartValues() const { return {{QStringLiteral("SYUKEI_NAME"), INS_SYUKEI_NAME}}; }

// The specification is built by a lambda called on the spot, because the base constructor needs it
// complete before this body runs.
TF_syukei_name_list::TF_syukei_name_list(QWidget *owner)
    : TPickList(
          [] {
              PickListSpec s;
              s.formName = QStringLiteral("F_syukei_name_list");
              s.caption = QStringLiteral("集計分類リスト");
              s.clientSize = {272, 343};
              s.minimumSize = {262, 100};
              s.masterDataSet = [] { return DM_db_list ? DM_db_list->CDS_SYUKEI_NAME_LIST : nullptr; };
              s.masterTable = QStringLiteral("T_SYUKEI_NAME");
              s.keyField = QStringLiteral("SYUKEI_NAME");
              s.keyWidth = kSyukeiWidth;
              s.orderField = QStringLiteral("SORT_ID");
              s.colourField = QStringLiteral("FONT_COLOR");
              s.masterColumns = {column(kPageMaster, 250)};
              s.historyDataSet = [] { return DM_db_list ? DM_db_list->CDS_SYUKEI_NAME_RIREKI : nullptr; };
              s.historyColumns = {column(kPageHistory, 240)};
              s.historyStatement = [](const TPickList &p) {
                  return SyukeiHistoryStatement(p.CALL, p.E_P_KOMOKU->text(), p.CB_FILTER->currentText(),
                                                p.RIREKI_ORDER);
              };
              s.restrictHint = QStringLiteral("項目フィルタです。");
              s.restrictTabStop = true;
              s.historyTitleClickAsc = false;
              s.historyAutoCompleteOff = false;
              s.masterFocusOutDisables = false;
              s.fromHistoryAction = QStringLiteral("A_SYUKEI_NAME_INSERT");
              s.findAction = QStringLiteral("ID_DET_FOCUS");
              s.afterChange = [] { RefreshLookup(&TDM_db_lookup::CDS_T_SYUKEI_NAME); };
              s.recordDialog = [](TPickList &p, const RecordRequest &rq) -> std::optional<QString> {
                  return RunPickRecordDialog<TF_syukei_name_sub>(
                      F_syukei_name_sub, &p, kBusy, rq, QStringLiteral("SYUKEI_NAME"), [&](TF_syukei_name_sub &d) {
                          if (rq.kind == RecordRequest::FromHistory)
                              d.INS_SYUKEI_NAME = rq.start;
                      });
              };
              s.insertHint = QStringLiteral("集計分類を新規登録します。");
              s.loadHint = QStringLiteral("選択している集計分類を編集します。");
              s.deleteHint = QStringLiteral("選択している集計分類を削除します。");
              s.deleteQuestion = QStringLiteral(
                  "選択している集計分類を削除してよろしいですか？\r\n\r\n注：一度削除すると元に戻せません。");
              return s;
          }(),
          owner)
{
}

void TF_syukei_name_list::showEvent(QShowEvent *event)
{
    TPickList::showEvent(event);
    // Qt sends a show event again when a hidden window reappears; checked_ limits the test to the
    // first one, for known callers too.
    if (!checked_ && historyTable(CALL).isEmpty())
        MessageBox::warning(UnknownCallText(CALL), this);
    checked_ = true;
}

}  // namespace masters
