/*
 * Sets up the unit pick list and its record dialog for the shared base classes, and holds two
 * helpers that the category list uses as well. LineTableOf turns a caller's key into the table
 * part of a query; TaniHistoryStatement builds on it and gives the list its history SQL, or
 * nothing for an unknown key. The same empty answer makes the list warn when it is first shown, so
 * CALL must be set before that. The body of the list's constructor hides controls of the base that
 * this list does not use.
 */
#include "masters/tani.h"

#include "data/modules/dm_db_list.h"
#include "data/modules/dm_db_m.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/ui/message_box.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace masters {

TF_tani_sub *F_tani_sub = nullptr;
TF_tani_list *F_tani_list = nullptr;

namespace {

constexpr int kTaniWidth = 20;
// The history's filter is on the item name, as wide as that column.
constexpr int kKomokuNameWidth = 200;

grid::GridColumn column(const QString &title)
{
    grid::GridColumn c;
    c.fieldName = QStringLiteral("TANI");
    c.title = title;
    c.width = 240;
    return c;
}

}  // namespace

// The text goes straight between SQL pieces, so it brings its own blanks at both ends; without
// them the table would run into the next keyword. The alias C is part of the contract, since the
// callers write their conditions as C. TANI or C. KOMOKU_NAME. An empty result doubles as the test
// for an unknown caller.
QString LineTableOf(const QString &call)
{
    if (call == QStringLiteral("見積"))
        return QStringLiteral(" T_MITSUMORI_SUB C ");
    if (call == QStringLiteral("請求"))
        return QStringLiteral(" T_SEIKYU_SUB C ");
    if (call == QStringLiteral("注文"))
        return QStringLiteral(" T_TYUMON_SUB C ");
    if (call == QStringLiteral("部材"))
        return QStringLiteral(" T_BUZAI C ");
    return {};
}

QString UnknownCallText(const QString &call)
{
    return QStringLiteral("呼び出し元「%1」の履歴はありません。").arg(call);
}

std::optional<SearchStatement> TaniHistoryStatement(const QString &call, const QString &komokuName)
{
    const QString table = LineTableOf(call);
    // Returns before any SQL is built, since an empty table part would leave a FROM with no table.
    if (table.isEmpty())
        return std::nullopt;
    const QString k = komokuName.trimmed();
    SearchStatement st;
    // Null and empty units are left out before grouping, so the list gets no blank row; SU is the
    // number of rows with that unit.
    st.sql = QStringLiteral("SELECT  C. TANI,  COUNT(C. TANI) AS SU FROM ") + table +
             QStringLiteral("WHERE  C. TANI IS NOT NULL AND  C. TANI <> '' ");
    if (!k.isEmpty()) {
        st.sql += QStringLiteral("AND  ") + LikeTest(QStringLiteral("C. KOMOKU_NAME"), QStringLiteral("PARAM"), kKomokuNameWidth);
        st.params.insert(QStringLiteral("PARAM"), LikeParam(k, kKomokuNameWidth));
    }
    // The numbers are positions in the SELECT: 2 is the count, 1 the unit. With A used 5 times, B
    // 9 and C 5, the order is B, A, C.
    st.sql += QStringLiteral("GROUP BY  C. TANI ORDER BY  2 DESC, 1 ASC");
    return st;
}

TF_tani_sub::TF_tani_sub(QWidget *owner)
    : TRecordDialog({.formName = QStringLiteral("F_tani_sub"),
                     .caption = QStringLiteral("単位登録"),
                     .dataSet = [] { return DM_db_m ? DM_db_m->CDS_TANI : nullptr; },
                     .keyParam = QStringLiteral("TANI"),
                     .sortTable = QStringLiteral("T_TANI"),
                     .required = {{QStringLiteral("TANI"), QStringLiteral("単位を入力してください。")}}},
                    owner)
{
    DBE_TANI = AddTextEdit(QStringLiteral("DBE_TANI"), QStringLiteral("TANI"), QStringLiteral("単位"),
                           QStringLiteral("単位を入力します。"));
    resize(295, 95);
}

TF_tani_list::TF_tani_list(QWidget *owner)
    : TPickList(
          [] {
              PickListSpec s;
              s.formName = QStringLiteral("F_tani_list");
              s.caption = QStringLiteral("単位リスト");
              s.clientSize = {262, 317};
              s.minimumSize = {217, 270};
              s.masterDataSet = [] { return DM_db_list ? DM_db_list->CDS_TANI_LIST : nullptr; };
              s.masterTable = QStringLiteral("T_TANI");
              s.keyField = QStringLiteral("TANI");
              s.keyWidth = kTaniWidth;
              s.orderField = QStringLiteral("SORT_ID");
              s.moveKind = MoveKind::StepOrder;
              s.masterColumns = {column(kPageMaster)};
              s.historyDataSet = [] { return DM_db_list ? DM_db_list->CDS_TANI_RIREKI : nullptr; };
              s.historyColumns = {column(kPageHistory)};
              s.historyStatement = [](const TPickList &p) {
                  return TaniHistoryStatement(p.CALL, p.E_P_KOMOKU->text());
              };
              // The title sorts the rows in memory by unit, for the window's life.
              s.historyTitleClick = [](TPickList &p) {
                  ds::ClientDataSet *h = p.HistoryDataSet();
                  if (!h)
                      return;
                  // The order is set whether or not rows are loaded, but going to the first row
                  // needs an open dataset.
                  h->SetIndexFieldNames(QStringLiteral("TANI;SU"));
                  if (h->Active())
                      h->First();
              };
              s.historyOrder = false;
              s.restrictHint = QStringLiteral("項目フィルタです。");
              s.restrictTabStop = true;
              s.masterEditNeedsFocus = false;
              s.masterFocusOutDisables = false;
              s.recordDialog = [](TPickList &p, const RecordRequest &rq) -> std::optional<QString> {
                  // A request from the history gets no result and opens no dialog, in line with
                  // the action that the constructor body hides.
                  if (rq.kind == RecordRequest::FromHistory)
                      return std::nullopt;
                  return RunPickRecordDialog<TF_tani_sub>(
                      F_tani_sub, &p, QStringLiteral("すでに単位登録画面が開かれています。"), rq, QStringLiteral("TANI"));
              };
              s.insertHint = QStringLiteral("単位を新規登録します。");
              s.loadHint = QStringLiteral("選択している単位を編集します。");
              s.deleteHint = QStringLiteral("選択している単位を削除します。");
              s.deleteQuestion =
                  QStringLiteral("選択している単位を削除してよろしいですか？\r\n\r\n注：一度削除すると元に戻せません。");
              return s;
          }(),
          owner)
{
    // No search box on the master tab, no second filter on the history tab,
    // nothing to add from the history.
    E_ID->hide();
    // These controls are members of TPickList, so they are hidden and not deleted; the base can go
    // on using them.
    CB_FILTER->hide();
    A_RIREKI_INSERT->setVisible(false);
    RxDBGrid2->setPopupMenu(nullptr);
}

// The answer is empty whichever box asks, because this list keeps no word history.
QString TF_tani_list::WordValuePrefix(const QComboBox *) const { return {}; }

// Runs the base first, then tests CALL on the first show only. 請求 and 注文 pass here, though the
// category list warns about them.
void TF_tani_list::showEvent(QShowEvent *event)
{
    TPickList::showEvent(event);
    // A history the statement has no table for stays empty, and says why.
    if (!checked_ && LineTableOf(CALL).isEmpty())
        MessageBox::warning(UnknownCallText(CALL), this);
    checked_ = true;
}

}  // namespace masters
