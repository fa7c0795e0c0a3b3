// The payment list as a list window: CDS_Q_NYUKIN, every payment with the
// number, date, customer, work name and site of its invoice. No folder
// tree, no visible-columns dialog, no tax switch; the total stands under
// the amount column.

#include "lists/window/seikyu_list.h"

#include "data/modules/dm_db_m.h"

namespace lists {

TListWindow *F_nyukin = nullptr;

namespace {

using grid::Column;

ListDescriptor makeNyukinList()
{
    ListDescriptor d;
    d.formName = QStringLiteral("TF_nyukin");
    d.regName = QStringLiteral("F_nyukin");
    d.caption = QStringLiteral("入金");
    d.title = QStringLiteral("【入金】");
    d.dataSet = [] { return DM_db_m ? DM_db_m->CDS_Q_NYUKIN : nullptr; };
    d.keyField = QStringLiteral("NYUKIN_ID");
    d.instance = &F_nyukin;

    AddSelect(d, {
        {"NYUKIN_ID", "M.NYUKIN_ID", nullptr}, {"UCHIKIN_FLG", "M.UCHIKIN_FLG", "区分"},
        {"NYUKIN_DATE", "M.NYUKIN_DATE", "入金日"}, {"KOJI_ID", "M.KOJI_ID", nullptr},
        {"KOJI_CD", "K.KOJI_CD", "工事No"},    {"S_ID", "M.S_ID", nullptr},
        {"N_KEI_KOMI", "M.N_KEI_KOMI", "入金額"}, {"BIKOU", "M.BIKOU", "備考"},
        {"S_NO", "S.S_NO", "請求No"},          {"CUST_NAME", "S.CUST_NAME", "顧客名"},
        {"KOJI_NAME", "S.KOJI_NAME", "工事名"}, {"KOJI_BASYO", "S.KOJI_BASYO", "工事場所"},
        {"S_DATE", "S.S_DATE", "請求日"},
    });
    d.from = QStringLiteral("FROM  T_NYUKIN M ");
    d.joins = QStringLiteral(
        "LEFT OUTER JOIN T_KOJI K ON  M. KOJI_ID = K. KOJI_ID "
        "LEFT OUTER JOIN T_SEIKYU S ON  M. S_ID = S. S_ID ");
    d.joinsToOne = true;  // project and invoice by their keys
    d.where = QStringLiteral("WHERE  M. NYUKIN_ID IS NOT NULL ");

    // 区分 is searched as typed only, and only by a word that fits its four
    // characters.
    WordColumn mark{QStringLiteral("M.UCHIKIN_FLG"), QStringLiteral("UCHIKIN_FLG"), 4};
    mark.threeForms = false;
    d.wordColumns << mark;
    AddWordColumns(d, {
        {"M.BIKOU", "BIKOU", 200},           {"S.S_NO", "S_NO", 40},
        {"S.CUST_NAME", "CUST_NAME", 400},   {"S.KOJI_NAME", "KOJI_NAME", 200},
        {"S.KOJI_BASYO", "KOJI_BASYO", 200},
    }, false);
    d.defaultOrderColumn = QStringLiteral("NYUKIN_DATE");
    d.indexedOrders = {QStringLiteral("NYUKIN_DATE")};  // T_NYUKIN_LIST_ASC / _DESC
    d.orderForm = OrderColumnForm::FieldNameOrNumber;

    d.hasFolderTree = false;
    d.hasConditions = true;
    d.wordHint = QStringLiteral("入金伝票を検索する文字列を入力します。 (Ctrl+F)");
    d.gridHint = QStringLiteral("ダブルクリックで選択している入金伝票を編集します。");
    d.columns = {ShownColumn("UCHIKIN_FLG", 50, Qt::AlignCenter), ShownColumn("NYUKIN_DATE", 80, Qt::AlignCenter),
                 ShownColumn("S_DATE", 80, Qt::AlignCenter),      ShownColumn("KOJI_CD", 60, Qt::AlignCenter),
                 ShownColumn("S_NO", 60, Qt::AlignCenter),        ShownColumn("CUST_NAME", 140),
                 ShownColumn("KOJI_NAME", 200),                   ShownColumn("KOJI_BASYO", 200),
                 ShownColumn("N_KEI_KOMI", 80),                   ShownColumn("BIKOU", 170)};
    d.rowActions = {QStringLiteral("A_LOAD"), QStringLiteral("A_DELETE"), QStringLiteral("A_COPY"),
                    QStringLiteral("A_KOJI_LOAD"), QStringLiteral("A_ALL_SELECT")};

    d.redColumns = {QStringLiteral("UCHIKIN_FLG")};  // the 内金 mark

    d.taxSwitch = false;
    d.totals = {{QStringLiteral("入金額"), QStringLiteral("SUM_N_KEI_KOMI")}};
    d.amountFields = {QStringLiteral("N_KEI_KOMI")};
    d.totalsUnderField = QStringLiteral("N_KEI_KOMI");
    return d;
}

}  // namespace

const ListDescriptor &NyukinListDescriptor()
{
    static const ListDescriptor d = makeNyukinList();
    return d;
}

}  // namespace lists
