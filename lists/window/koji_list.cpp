// The project list as a list window: CDS_Q_KOJI with the contract,
// invoiced, received and outstanding amounts of every project, its budget,
// ordered amount and profits. Amounts are always with tax: the list has no
// tax switch. ORDER_COLUMN keeps a field name ("KOJI_CD", "KOJI_ID") as it
// is; only a title click turns it into a column number.

#include "lists/window/koji_list.h"

#include "data/modules/dm_db_m.h"

namespace lists {

// Describes the project list for the shared list window: where the rows of T_KOJI come from, how
// they are searched and sorted, and which amounts are shown and totalled. makeKojiList() fills the
// descriptor and KojiListDescriptor() keeps the one copy of it. The descriptor also carries the
// address of this pointer, which is how code working from the descriptor can reach F_koji; it is
// null until something sets it. The later assignments refer to the select list by field name, so
// the two have to change together.
TListWindow *F_koji = nullptr;

namespace {

using grid::Column;

// Sets the select list first, then the SQL around it, the search and order rules, the grid and the
// totals. The grid, the totals and the rate columns hold amounts with tax, although the select
// list also carries those without.
ListDescriptor makeKojiList()
{
    ListDescriptor d;
    d.formName = QStringLiteral("TF_koji");
    d.regName = QStringLiteral("F_koji");
    d.caption = QStringLiteral("工事");
    d.title = QStringLiteral("【工事】");
    // Evaluated at each call, so the descriptor can be built before the data module exists.
    // Callers get null until DM_db_m is there.
    d.dataSet = [] { return DM_db_m ? DM_db_m->CDS_Q_KOJI : nullptr; };
    d.keyField = QStringLiteral("KOJI_ID");
    // Stores the address and not the value, which would still be null when the descriptor is built
    // before the window. F_koji is a global, so the address stays valid as long as the static
    // descriptor.
    d.instance = &F_koji;

    // No orders yet (T_KEI NULL): nothing ordered, the whole budget left and
    // the whole contract amount as profit over the orders. A contract of 0
    // gives the rates 0 instead of a division by zero.
    AddSelect(d, {
        {"KOJI_ID", "K.KOJI_ID", nullptr, false},
        {"KOJI_CD", "K.KOJI_CD", "工事No", true},
        {"KOJI_NAME", "K.KOJI_NAME", "工事名", true},
        {"KOJI_BASYO", "K.KOJI_BASYO", "工事場所", true},
        {"K_FOLDER_ID", "K.K_FOLDER_ID", nullptr, false},
        {"K_FOLDER_NAME", "F.K_FOLDER_NAME", "フォルダ", true},
        {"IMG", "F.IMG", nullptr, false},
        {"CUST_ID", "K.CUST_ID", nullptr, false},
        {"CUST_NAME", "K.CUST_NAME", "顧客名", true},
        {"KEISYO", "K.KEISYO", "敬称", true},
        {"K_SAKI", "K.K_SAKI", "見積・請求先", true},
        {"YUBIN", "K.YUBIN", "〒", true},
        {"ADDRESS1", "K.ADDRESS1", "都道府県", true},
        {"ADDRESS2", "K.ADDRESS2", "市区町村", true},
        {"ADDRESS3", "K.ADDRESS3", "町域", true},
        {"ADDRESS4", "K.ADDRESS4", "番地", true},
        {"ADDRESS5", "K.ADDRESS5", "ビル名等", true},
        {"TEL", "K.TEL", "TEL", true},
        {"FAX", "K.FAX", "FAX", true},
        {"SYAIN_ID", "K.SYAIN_ID", nullptr, false},
        {"SYAIN_CD", "S.SYAIN_CD", "担当者コードNo", true},
        {"SYAIN_NAME", "S.SYAIN_NAME", "担当者", true},
        {"SYAIN_NAME_KANA", "S.SYAIN_NAME_KANA", "ふりがな", false},
        {"JYOKYO_FLG", "K.JYOKYO_FLG", "状況", true},
        {"K_DATE", "K.K_DATE", "契約日", true},
        {"KOKI_S", "K.KOKI_S", "着工日", true},
        {"KOKI_E", "K.KOKI_E", "完成日", true},
        {"M_KEI", "K.M_KEI", "契約金額", false},
        {"M_TAX", "K.M_TAX", "消費税", false},
        {"M_KEI_KOMI", "K.M_KEI_KOMI", "契約金額", true},
        {"Y_KEI", "K.Y_KEI", "実行予算", false},
        {"Y_TAX", "K.Y_TAX", "消費税", false},
        {"Y_KEI_KOMI", "K.Y_KEI_KOMI", "実行予算", true},
        {"K_KEI", "K.K_KEI", "契約金額", false},
        {"K_TAX", "K.K_TAX", "消費税", false},
        {"K_KEI_KOMI", "K.K_KEI_KOMI", "契約金額", false},
        {"S_KEI", "K.S_KEI", "請求金額", false},
        {"S_TAX", "K.S_TAX", "消費税", false},
        {"S_KEI_KOMI", "K.S_KEI_KOMI", "請求金額", true},
        {"N_KEI_KOMI", "K.N_KEI_KOMI", "入金額", true},
        {"G_KEI", "K.G_KEI", "原価", false},
        {"G_TAX", "K.G_TAX", "消費税", false},
        {"G_KEI_KOMI", "K.G_KEI_KOMI", "原価", false},
        {"MISEIKYU_KOMI", "K.M_KEI_KOMI - K.S_KEI_KOMI", "未請求金額", true},
        {"MISYU_KOMI", "K.S_KEI_KOMI - K.N_KEI_KOMI", "未収入金額", true},
        {"T_KEI", "COALESCE(K.T_KEI, 0)", "T_KEI", false},
        {"T_TAX", "COALESCE(K.T_TAX, 0)", "T_TAX", false},
        {"T_KEI_KOMI", "COALESCE(K.T_KEI_KOMI, 0)", "注文金額", false},
        {"Y_ZAN", "CASE WHEN K.T_KEI IS NULL THEN K.Y_KEI ELSE K.Y_KEI - K.T_KEI END", "予算残高", false},
        {"Y_ZAN_KOMI", "CASE WHEN K.T_KEI_KOMI IS NULL THEN K.Y_KEI_KOMI ELSE K.Y_KEI_KOMI - K.T_KEI_KOMI END",
         "予算残高", true},
        {"Y_RIEKI", "K.M_KEI - K.Y_KEI", "実行利益", false},
        {"Y_RIEKI_KOMI", "K.M_KEI_KOMI - K.Y_KEI_KOMI", "実行利益", true},
        {"Y_RIEKI_RITSU", "CASE WHEN K.M_KEI = 0 THEN 0 ELSE (K.M_KEI - K.Y_KEI) / K.M_KEI * 100 END", "実行利益率",
         false},
        {"Y_RIEKI_RITSU_KOMI",
         "CASE WHEN K.M_KEI_KOMI = 0 THEN 0 ELSE (K.M_KEI_KOMI - K.Y_KEI_KOMI) / K.M_KEI_KOMI * 100 END", "実行利益率",
         true},
        {"T_RIEKI", "CASE WHEN K.T_KEI IS NULL THEN K.M_KEI ELSE K.M_KEI - K.T_KEI END", "注文利益", false},
        {"T_RIEKI_KOMI", "CASE WHEN K.T_KEI_KOMI IS NULL THEN K.M_KEI_KOMI ELSE K.M_KEI_KOMI - K.T_KEI_KOMI END",
         "注文利益", true},
        {"T_RIEKI_RITSU",
         "CASE WHEN K.M_KEI = 0 THEN 0 WHEN K.T_KEI IS NULL THEN 100 ELSE (K.M_KEI - K.T_KEI) / K.M_KEI * 100 END",
         "注文利益率", false},
        {"T_RIEKI_RITSU_KOMI",
         "CASE WHEN K.M_KEI_KOMI = 0 THEN 0 WHEN K.T_KEI_KOMI IS NULL THEN 100 "
         "ELSE (K.M_KEI_KOMI - K.T_KEI_KOMI) / K.M_KEI_KOMI * 100 END",
         "注文利益率", true},
        {"IMAGE1", "K.IMAGE1", "画像1", true},
        {"IMAGE2", "K.IMAGE2", "画像2", true},
        {"IMAGE3", "K.IMAGE3", "画像3", true},
        {"IMAGE4", "K.IMAGE4", "画像4", true},
        {"FILE1_STR", "K.FILE1_STR", "書類名1", true},
        {"FILE2_STR", "K.FILE2_STR", "書類名2", true},
        {"FILE3_STR", "K.FILE3_STR", "書類名3", true},
        {"FILE4_STR", "K.FILE4_STR", "書類名4", true},
        {"FILE5_STR", "K.FILE5_STR", "書類名5", true},
        {"FILE1", "K.FILE1", "書類1", true},
        {"FILE2", "K.FILE2", "書類2", true},
        {"FILE3", "K.FILE3", "書類3", true},
        {"FILE4", "K.FILE4", "書類4", true},
        {"FILE5", "K.FILE5", "書類5", true},
        {"FILE_FOLDER", "K.FILE_FOLDER", "書類フォルダ", true},
        {"BIKOU", "K.BIKOU", "備考", true},
        // The rest of the project row the list dataset holds, neither shown
        // nor exported.
        {"IMAGE5", "K.IMAGE5", nullptr, false},
        {"IMAGE6", "K.IMAGE6", nullptr, false},
        {"LOCK_FLG", "K.LOCK_FLG", nullptr, false},
        {"UPDATE_DATE", "K.UPDATE_DATE", nullptr, false},
    });
    // The alias K stands in front of the project fields in the select list and the word search,
    // and in the joins and the WHERE clause, so it can't be changed here alone.
    d.from = QStringLiteral("FROM  T_KOJI K ");
    // Outer joins, so a project without a folder or staff member stays in the list with NULL in
    // F.* and S.* fields.
    d.joins = QStringLiteral(
        "LEFT OUTER JOIN T_K_FOLDER F ON  K. K_FOLDER_ID = F. K_FOLDER_ID "
        "LEFT OUTER JOIN T_SYAIN S ON  K. SYAIN_ID = S. SYAIN_ID ");
    // Keeps one row per project. A join to a table with several rows per project, such as its
    // estimates, would repeat the project and count its amounts more than once in the sums.
    d.joinsToOne = true;  // folder and staff by their keys
    // Holds for each row, as KOJI_ID is the key; it is there so that further conditions have a
    // WHERE clause to follow.
    d.where = QStringLiteral("WHERE  K. KOJI_ID IS NOT NULL ");

    // In characters: a word longer than the column less the two wildcards
    // matches nothing there (a nine-character word never finds a code).
    AddWordColumns(d, {
        {"K.KOJI_CD", "KOJI_CD", 10},       {"K.KOJI_NAME", "KOJI_NAME", 200}, {"K.KOJI_BASYO", "KOJI_BASYO", 200},
        {"K.JYOKYO_FLG", "JYOKYO_FLG", 20}, {"K.BIKOU", "BIKOU", 800},         {"K.CUST_NAME", "CUST_NAME", 400},
        {"S.SYAIN_NAME", "SYAIN_NAME", 200},
    }, false);
    // A field name and not a position, so entries can be added to the select list without changing
    // the opening order. The estimate list uses a number for the same purpose.
    d.defaultOrderColumn = QStringLiteral("KOJI_CD");
    d.indexedOrders = {QStringLiteral("KOJI_CD")};  // T_KOJI_LIST_ASC / _DESC
    // Both forms have to be accepted: the default above is a name, while a title click leaves a
    // number. KOJI_CD is the second entry of the select list, so its number would be 2.
    d.orderForm = OrderColumnForm::FieldNameOrNumber;
    // Sorts the staff column by its kana reading, since kanji don't sort by reading.
    // SYAIN_NAME_KANA is selected for this though the grid has no column for it.
    d.sortFieldOf.insert(QStringLiteral("SYAIN_NAME"), QStringLiteral("SYAIN_NAME_KANA"));

    d.hasFolderTree = true;
    // The folder is matched by its id; K_FOLDER_NAME is for display and comes from the join, so it
    // is NULL for a project without a folder.
    d.folderIdValue = QStringLiteral("K_FOLDER_ID");
    d.hasConditions = true;
    d.wordHint = QStringLiteral("工事を検索する文字列を入力します。 (Ctrl+F)");
    d.gridHint = QStringLiteral("ダブルクリックで選択している工事を編集します。");
    // Hidden columns stand between the shown ones at the place they belong to, for example the
    // budget and profit columns after the outstanding amount, where the estimate list adds its
    // hidden columns at the end. The list has no tax switch, so a column without tax has no use
    // here.
    d.columns = {ShownColumn("JYOKYO_FLG", 45, Qt::AlignCenter),
                 HiddenColumn("K_FOLDER_NAME", 80),
                 ShownColumn("KOJI_CD", 60, Qt::AlignCenter),
                 ShownColumn("KOJI_NAME", 220),
                 ShownColumn("CUST_NAME", 180),
                 HiddenColumn("KOJI_BASYO", 80),
                 HiddenColumn("K_DATE", 80, Qt::AlignCenter),
                 ShownColumn("KOKI_S", 80, Qt::AlignCenter),
                 ShownColumn("KOKI_E", 80, Qt::AlignCenter),
                 ShownColumn("M_KEI_KOMI", 80),
                 ShownColumn("S_KEI_KOMI", 80),
                 ShownColumn("N_KEI_KOMI", 80),
                 ShownColumn("MISEIKYU_KOMI", 80),
                 ShownColumn("MISYU_KOMI", 80),
                 HiddenColumn("Y_KEI_KOMI", 80),
                 HiddenColumn("T_KEI_KOMI", 80),
                 HiddenColumn("Y_ZAN_KOMI", 80),
                 HiddenColumn("Y_RIEKI_KOMI", 80),
                 HiddenColumn("Y_RIEKI_RITSU_KOMI", 50),
                 HiddenColumn("T_RIEKI_KOMI", 80),
                 HiddenColumn("T_RIEKI_RITSU_KOMI", 50),
                 ShownColumn("SYAIN_NAME", 80, Qt::AlignCenter),
                 ShownColumn("BIKOU", 205)};
    // Shorter than the estimate list's actions: locking, budget and invoice actions are not
    // offered for projects.
    d.rowActions = {QStringLiteral("A_INS_COPY"), QStringLiteral("A_LOAD"), QStringLiteral("A_DELETE"),
                    QStringLiteral("A_ALL_SELECT"), QStringLiteral("A_JYOKYO_FLG_UPDATE")};
    d.groupedCount = false;  // "1234 件"

    // With the switch off no taxIncludedColumns are needed, and the amounts named below are the
    // _KOMI ones throughout.
    d.taxSwitch = false;  // "【税込】" always
    // With a contract of 1,000,000, invoices of 600,000 and receipts of 450,000, a project adds
    // 400,000 to the amount not yet invoiced and 150,000 to the amount not yet received. The
    // entries marked true are rates and are named again in rateTotals.
    d.totals = {{QStringLiteral("契約金額"), QStringLiteral("M_KEI_KOMI_SUM")},
                {QStringLiteral("請求金額"), QStringLiteral("S_KEI_KOMI_SUM")},
                {QStringLiteral("入金額"), QStringLiteral("N_KEI_KOMI_SUM")},
                {QStringLiteral("未請求金額"), QStringLiteral("MISEIKYU_KOMI_SUM")},
                {QStringLiteral("未収入金額"), QStringLiteral("MISYU_KOMI_SUM")},
                {QStringLiteral("実行予算"), QStringLiteral("Y_KEI_KOMI_SUM")},
                {QStringLiteral("注文金額"), QStringLiteral("T_KEI_KOMI_SUM")},
                {QStringLiteral("予算残高"), QStringLiteral("Y_ZAN_KOMI_SUM")},
                {QStringLiteral("実行利益"), QStringLiteral("Y_RIEKI_KOMI_SUM")},
                {QStringLiteral("実行利益率"), QStringLiteral("Y_RIEKI_RITSU_KOMI_SUM"), true},
                {QStringLiteral("注文利益"), QStringLiteral("T_RIEKI_KOMI_SUM")},
                {QStringLiteral("注文利益率"), QStringLiteral("T_RIEKI_RITSU_KOMI_SUM"), true}};
    // The same fields as in d.totals, in the same order but without the two rates, which can't be
    // summed. A new total needs its field here and in the select list.
    d.amountFields = {QStringLiteral("M_KEI_KOMI"),    QStringLiteral("S_KEI_KOMI"),   QStringLiteral("N_KEI_KOMI"),
                      QStringLiteral("MISEIKYU_KOMI"), QStringLiteral("MISYU_KOMI"),   QStringLiteral("Y_KEI_KOMI"),
                      QStringLiteral("T_KEI_KOMI"),    QStringLiteral("Y_ZAN_KOMI"),   QStringLiteral("Y_RIEKI_KOMI"),
                      QStringLiteral("T_RIEKI_KOMI")};
    // Has to agree with the names in d.totals and d.rateTotals. The estimate list leaves this
    // unset and writes its names the other way round, as in SUM_M_KEI.
    d.sumSuffixed = true;  // "M_KEI_KOMI_SUM", "Y_RIEKI_RITSU_KOMI_SUM", ...
    // Ratios of the sums, shown empty when the contract total is 0.
    d.rateTotals = {QStringLiteral("Y_RIEKI_RITSU_KOMI_SUM"), QStringLiteral("T_RIEKI_RITSU_KOMI_SUM")};

    // These are the rates of single rows, which the select list gives as 0 for a contract of 0.
    // They differ from the totals: a contract of 1000 with profit 100 (10 %) and one of 100 with
    // profit 50 (50 %) give 150 / 1100, about 13.6 %, and not the average of 30 %.
    d.rateColumns = {QStringLiteral("Y_RIEKI_RITSU_KOMI"), QStringLiteral("T_RIEKI_RITSU_KOMI")};
    d.statusField = QStringLiteral("JYOKYO_FLG");
    d.folderNameField = QStringLiteral("K_FOLDER_NAME");
    // IMG comes from the folder join and has no grid column; it is read from the row next to the
    // folder name, so it must stay in the select list.
    d.folderImgField = QStringLiteral("IMG");
    return d;
}

}  // namespace

const ListDescriptor &KojiListDescriptor()
{
    // Built at the first call and shared by all later ones. Callers get a const reference, so a
    // change to the list's setup belongs in makeKojiList().
    static const ListDescriptor d = makeKojiList();
    return d;
}

}  // namespace lists
