// The estimate list as a list window: CDS_Q_MITSUMORI, its select list,
// searched columns, totals and painting rules.

#include "data/modules/dm_db_m.h"
#include "lists/window/list_descriptor.h"

namespace lists {

namespace {

using grid::Column;

// Fills one ListDescriptor that tells the shared list window how to query, search, total and paint
// the estimates in T_MITSUMORI. The select list is the base for the rest: grid columns, tax switch
// and painting rules refer to its entries by field name, and the default order by position, so a
// renamed or inserted entry has to be followed through the later assignments. Nothing is queried
// here; the SQL is kept as pieces of text and the dataset behind a function.
// EstimateListDescriptor() runs this once, at its first call, and hands out the same object from
// then on.
ListDescriptor makeEstimateList()
{
    ListDescriptor d;
    d.formName = QStringLiteral("TF_mitsumori");
    d.regName = QStringLiteral("F_mitsumori");
    d.caption = QStringLiteral("見積書");
    d.title = QStringLiteral("【見積書】");
    // The pointer is looked up at each call and not stored, because the descriptor lives until the
    // program ends and may be built before DM_db_m exists. The result is null while there is no
    // data module, so a caller has to test it.
    d.dataSet = [] { return DM_db_m ? DM_db_m->CDS_Q_MITSUMORI : nullptr; };
    d.keyField = QStringLiteral("M_ID");

    // T_KEI is NULL while nothing is ordered and counts as 0. With M_KEI 1000, Y_KEI 800 and T_KEI
    // NULL, Y_ZAN is 800, Y_RIEKI 200, T_RIEKI 1000 and T_RIEKI_RITSU 100. The test for a zero
    // M_KEI has to stay first in the rates: it avoids the division by zero, and it makes an
    // estimate of 0 without orders show 0 and not 100.
    AddSelect(d, {
        {"M_ID", "M.M_ID", nullptr},
        {"M_FOLDER_ID", "M.M_FOLDER_ID", nullptr},
        {"M_FOLDER_NAME", "F.M_FOLDER_NAME", "フォルダ"},
        {"IMG", "F.IMG", nullptr},
        {"KOJI_ID", "M.KOJI_ID", nullptr},
        {"KOJI_CD", "K.KOJI_CD", "工事No"},
        {"KEIYAKU_FLG", "M.KEIYAKU_FLG", "契約"},
        {"JYOKYO_FLG", "M.JYOKYO_FLG", "状況"},
        {"M_NO", "M.M_NO", "見積No"},
        {"M_DATE", "M.M_DATE", "見積日"},
        {"CUST_NAME", "M.CUST_NAME", "顧客名"},
        {"KEISYO", "M.KEISYO", "敬称"},
        {"M_SAKI", "M.M_SAKI", "見積先"},
        {"YUBIN", "M.YUBIN", "郵便番号"},
        {"ADDRESS1", "M.ADDRESS1", "都道府県"},
        {"ADDRESS2", "M.ADDRESS2", "市区町村"},
        {"ADDRESS3", "M.ADDRESS3", "町域"},
        {"ADDRESS4", "M.ADDRESS4", "番地"},
        {"ADDRESS5", "M.ADDRESS5", "ビル名等"},
        {"TEL", "M.TEL", "TEL"},
        {"FAX", "M.FAX", "FAX"},
        {"KOJI_NAME", "M.KOJI_NAME", "工事名"},
        {"KOJI_BASYO", "M.KOJI_BASYO", "工事場所"},
        {"M_KEI", "M.M_KEI", "見積金額"},
        {"M_TAX", "M.M_TAX", "消費税"},
        {"M_KEI_KOMI", "M.M_KEI_KOMI", "見積金額"},
        {"Y_KEI", "M.Y_KEI", "実行予算"},
        {"Y_TAX", "M.Y_TAX", "実行予算消費税"},
        {"Y_KEI_KOMI", "M.Y_KEI_KOMI", "実行予算"},
        {"T_KEI", "COALESCE(M.T_KEI, 0)", "注文金額"},
        {"T_TAX", "COALESCE(M.T_TAX, 0)", "注文金額消費税"},
        {"T_KEI_KOMI", "COALESCE(M.T_KEI_KOMI, 0)", "注文金額"},
        {"Y_ZAN", "M.Y_KEI - COALESCE(M.T_KEI, 0)", "予算残高"},
        {"Y_ZAN_KOMI", "M.Y_KEI_KOMI - COALESCE(M.T_KEI_KOMI, 0)", "予算残高"},
        {"Y_RIEKI", "M.M_KEI - M.Y_KEI", "実行利益"},
        {"Y_RIEKI_KOMI", "M.M_KEI_KOMI - M.Y_KEI_KOMI", "実行利益"},
        {"Y_RIEKI_RITSU", "CASE WHEN M.M_KEI = 0 THEN 0 ELSE (M.M_KEI - M.Y_KEI) / M.M_KEI * 100 END", "実行利益率"},
        {"Y_RIEKI_RITSU_KOMI",
         "CASE WHEN M.M_KEI_KOMI = 0 THEN 0 ELSE (M.M_KEI_KOMI - M.Y_KEI_KOMI) / M.M_KEI_KOMI * 100 END", "実行利益率"},
        {"T_RIEKI", "M.M_KEI - COALESCE(M.T_KEI, 0)", "注文利益"},
        {"T_RIEKI_KOMI", "M.M_KEI_KOMI - COALESCE(M.T_KEI_KOMI, 0)", "注文利益"},
        {"T_RIEKI_RITSU",
         "CASE WHEN M.M_KEI = 0 THEN 0 WHEN M.T_KEI IS NULL THEN 100 ELSE (M.M_KEI - M.T_KEI) / M.M_KEI * 100 END",
         "注文利益率"},
        {"T_RIEKI_RITSU_KOMI",
         "CASE WHEN M.M_KEI_KOMI = 0 THEN 0 WHEN M.T_KEI_KOMI IS NULL THEN 100 "
         "ELSE (M.M_KEI_KOMI - M.T_KEI_KOMI) / M.M_KEI_KOMI * 100 END",
         "注文利益率"},
        {"TAX_RITSU", "M.TAX_RITSU", "消費税率"},
        {"TAX_HASU", "M.TAX_HASU", "消費税端数処理"},
        {"KEI_HASU", "M.KEI_HASU", "端数処理"},
        {"TANKA_KUBUN", "M.TANKA_KUBUN", "単価区分"},
        {"TAX_PRINT", "M.TAX_PRINT", "消費税印刷"},
        {"M_BIKOU", "M.M_BIKOU", "見積書メモ"},
        {"LOCK_FLG", "M.LOCK_FLG", "ロック"},
        {"Y_BIKOU", "Y.Y_BIKOU", "実行予算メモ"},
        {"SYAIN_CD", "S.SYAIN_CD", "担当者コードNo"},
        {"SYAIN_NAME", "S.SYAIN_NAME", "担当者名"},
        {"SYAIN_NAME_KANA", "S.SYAIN_NAME_KANA", "ふりがな"},
        {"INSERT_DATE", "M.INSERT_DATE", "作成日時"},
        {"UPDATE_DATE", "M.UPDATE_DATE", "更新日時"},
    });
    d.from = QStringLiteral("FROM  T_MITSUMORI M ");
    // Outer joins keep an estimate that has no budget cover, staff member, folder or project; its
    // joined fields are then NULL. The aliases Y, S, F and K are used in the select list, and Y
    // and S in the word search too, so they can't be renamed here alone.
    d.joins = QStringLiteral(
        "LEFT OUTER JOIN T_MITSUMORI_Y Y ON  M. M_ID = Y. M_ID "
        "LEFT OUTER JOIN T_SYAIN S ON  M. SYAIN_ID = S. SYAIN_ID "
        "LEFT OUTER JOIN T_M_FOLDER F ON  M. M_FOLDER_ID = F. M_FOLDER_ID "
        "LEFT OUTER JOIN T_KOJI K ON  M. KOJI_ID = K. KOJI_ID ");
    // A further join that can match several rows for one estimate would repeat the estimate in the
    // list and make this flag untrue.
    d.joinsToOne = true;  // the budget cover, staff, folder and project by their keys
    // M_ID is the key, so this drops no estimate; it gives the statement a WHERE clause that
    // further conditions can extend.
    d.where = QStringLiteral("WHERE  M. M_ID IS NOT NULL ");

    // Y_BIKOU and SYAIN_NAME come from joined tables, so a search needs those joins as well. For
    // an estimate without a budget cover or staff member they are NULL, and a word never matches
    // there.
    AddWordColumns(d, {
        {"M.JYOKYO_FLG", "JYOKYO_FLG", 20}, {"M.M_NO", "M_NO", 40},           {"M.CUST_NAME", "CUST_NAME", 400},
        {"M.KEISYO", "KEISYO", 20},         {"M.M_SAKI", "M_SAKI", 200},       {"M.YUBIN", "YUBIN", 16},
        {"M.ADDRESS1", "ADDRESS1", 16},     {"M.ADDRESS2", "ADDRESS2", 60},    {"M.ADDRESS3", "ADDRESS3", 80},
        {"M.ADDRESS4", "ADDRESS4", 120},    {"M.ADDRESS5", "ADDRESS5", 120},   {"M.TEL", "TEL", 26},
        {"M.FAX", "FAX", 26},               {"M.KOJI_NAME", "KOJI_NAME", 200}, {"M.KOJI_BASYO", "KOJI_BASYO", 200},
        {"M.M_BIKOU", "M_BIKOU", 4000},     {"Y.Y_BIKOU", "Y_BIKOU", 4000},    {"S.SYAIN_NAME", "SYAIN_NAME", 200},
    }, true);
    // Finds an estimate by the words in its detail lines. A subselect of M_ID is used because
    // joining T_MITSUMORI_SUB would return the estimate once per matching line. The text ends in
    // WHERE, so it is complete only when a condition is added.
    d.lineWordSearch = DocumentLineSearch(QStringLiteral(" M. M_ID"), QStringLiteral("SELECT M_ID FROM T_MITSUMORI_SUB WHERE "));
    // The ninth entry of the select list, M_NO. An entry added or removed above M_NO shifts the
    // count, and the list would then open sorted by another field.
    d.defaultOrderColumn = QStringLiteral("9");
    d.indexedOrders = {QStringLiteral("M_NO")};  // T_MITSUMORI_LIST_ASC / _DESC
    d.orderForm = OrderColumnForm::Number;
    // Names written in kanji don't sort by their reading, so a sort on the staff name uses the
    // kana field, which has to stay in the select list for this.
    d.sortFieldOf.insert(QStringLiteral("SYAIN_NAME"), QStringLiteral("SYAIN_NAME_KANA"));

    d.hasFolderTree = true;
    d.folderIdValue = QStringLiteral("M_FOLDER_ID");
    d.hasConditions = true;
    d.wordHint = QStringLiteral("見積書を検索する文字列を入力します。 (Ctrl+F)");
    d.gridHint = QStringLiteral("ダブルクリックで選択している見積書を編集します。");
    // The amounts visible at first are the ones with tax; their twins without tax are added below
    // as hidden columns.
    d.columns = {ShownColumn("LOCK_FLG", 30),        ShownColumn("JYOKYO_FLG", 45, Qt::AlignCenter),
                 ShownColumn("M_NO", 60, Qt::AlignCenter), ShownColumn("M_DATE", 80, Qt::AlignCenter),
                 ShownColumn("CUST_NAME", 180),      ShownColumn("M_SAKI", 120),
                 ShownColumn("KOJI_NAME", 220),      ShownColumn("SYAIN_NAME", 80, Qt::AlignCenter),
                 ShownColumn("M_KEI_KOMI", 80),      ShownColumn("Y_KEI_KOMI", 80),
                 ShownColumn("Y_RIEKI_KOMI", 80),    ShownColumn("M_BIKOU", 205),
                 ShownColumn("UPDATE_DATE", 130, Qt::AlignCenter)};
    for (const char *f : {"M_FOLDER_NAME", "KOJI_CD", "KEIYAKU_FLG", "KOJI_BASYO"})
        d.columns << HiddenColumn(f, 80);
    // M_KEI, Y_KEI and Y_RIEKI appear here without their _KOMI twin, which is already among the
    // shown columns. The other amounts and rates are hidden in both forms.
    for (const char *f : {"M_KEI", "Y_KEI", "T_KEI", "T_KEI_KOMI", "Y_ZAN", "Y_ZAN_KOMI", "Y_RIEKI", "Y_RIEKI_RITSU",
                          "Y_RIEKI_RITSU_KOMI", "T_RIEKI", "T_RIEKI_KOMI", "T_RIEKI_RITSU", "T_RIEKI_RITSU_KOMI"})
        d.columns << HiddenColumn(f, 80);
    d.columns << HiddenColumn("Y_BIKOU", 205) << HiddenColumn("INSERT_DATE", 130);
    d.rowActions = {QStringLiteral("A_INS_COPY"),           QStringLiteral("A_LOAD"),
                    QStringLiteral("A_DELETE"),             QStringLiteral("A_YOSAN"),
                    QStringLiteral("A_ALL_SELECT"),         QStringLiteral("A_SEIKYU_INSERT"),
                    QStringLiteral("A_SEIKYU_GOKEI_INSERT"), QStringLiteral("A_JYOKYO_FLG_UPDATE"),
                    QStringLiteral("A_LOCK"),               QStringLiteral("A_UNLOCK"),
                    QStringLiteral("A_KOJI_LOAD")};

    d.taxSwitch = true;
    // Each name has a twin without _KOMI in the select list and in d.columns, for example
    // M_KEI_KOMI and M_KEI. A new amount needs both forms in all of these places for the switch to
    // work on it.
    d.taxIncludedColumns = {QStringLiteral("M_KEI_KOMI"),   QStringLiteral("Y_KEI_KOMI"),
                            QStringLiteral("T_KEI_KOMI"),   QStringLiteral("Y_ZAN_KOMI"),
                            QStringLiteral("Y_RIEKI_KOMI"), QStringLiteral("Y_RIEKI_RITSU_KOMI"),
                            QStringLiteral("T_RIEKI_KOMI"), QStringLiteral("T_RIEKI_RITSU_KOMI")};
    // A total is named SUM_ plus the field without tax. The entries marked true are the two rates,
    // the same two that rateTotals names.
    d.totals = {{QStringLiteral("見積金額"), QStringLiteral("SUM_M_KEI")},
                {QStringLiteral("実行予算"), QStringLiteral("SUM_Y_KEI")},
                {QStringLiteral("注文金額"), QStringLiteral("SUM_T_KEI")},
                {QStringLiteral("予算残高"), QStringLiteral("SUM_Y_ZAN")},
                {QStringLiteral("実行利益"), QStringLiteral("SUM_Y_RIEKI")},
                {QStringLiteral("実行利益率"), QStringLiteral("SUM_Y_RIEKI_RITSU"), true},
                {QStringLiteral("注文利益"), QStringLiteral("SUM_T_RIEKI")},
                {QStringLiteral("注文利益率"), QStringLiteral("SUM_T_RIEKI_RITSU"), true}};
    // The rates are left out because percentages can't be added: 10 % and 50 % don't make 60 %.
    d.amountFields = {QStringLiteral("M_KEI"),        QStringLiteral("M_TAX"),      QStringLiteral("M_KEI_KOMI"),
                      QStringLiteral("Y_KEI"),        QStringLiteral("Y_TAX"),      QStringLiteral("Y_KEI_KOMI"),
                      QStringLiteral("T_KEI"),        QStringLiteral("T_TAX"),      QStringLiteral("T_KEI_KOMI"),
                      QStringLiteral("Y_ZAN"),        QStringLiteral("Y_ZAN_KOMI"), QStringLiteral("Y_RIEKI"),
                      QStringLiteral("Y_RIEKI_KOMI"), QStringLiteral("T_RIEKI"),    QStringLiteral("T_RIEKI_KOMI")};
    d.rateTotals = {QStringLiteral("SUM_Y_RIEKI_RITSU"), QStringLiteral("SUM_T_RIEKI_RITSU")};

    d.rateColumns = {QStringLiteral("Y_RIEKI_RITSU"), QStringLiteral("Y_RIEKI_RITSU_KOMI"),
                     QStringLiteral("T_RIEKI_RITSU"), QStringLiteral("T_RIEKI_RITSU_KOMI")};
    // The text says that another client is editing the row. KOJI_NAME is the widest of the shown
    // columns, so the text has room there.
    d.placeholderField = QStringLiteral("KOJI_NAME");
    d.placeholderText = QStringLiteral("他のクライアントが編集中...");
    // The fields named from here on are read from the row, so they must stay in the select list
    // even where the grid has no column for them, as with IMG.
    d.statusField = QStringLiteral("JYOKYO_FLG");
    d.lockField = QStringLiteral("LOCK_FLG");
    d.folderNameField = QStringLiteral("M_FOLDER_NAME");
    d.folderImgField = QStringLiteral("IMG");
    d.contractField = QStringLiteral("KEIYAKU_FLG");
    return d;
}

}  // namespace

const ListDescriptor &EstimateListDescriptor()
{
    // A local static is built at the first call, once even when threads race for it, and the
    // returned reference stays valid until the program ends.
    static const ListDescriptor d = makeEstimateList();
    return d;
}

}  // namespace lists
