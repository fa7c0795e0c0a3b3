// The invoice list as a list window: CDS_Q_SEIKYU with the received and
// outstanding amounts of every invoice, its searched columns, totals and
// painting rules. Amounts are always with tax: the list has no tax switch.

#include "lists/window/seikyu_list.h"

#include "data/modules/dm_db_m.h"

namespace lists {

TListWindow *F_seikyu = nullptr;

namespace {

using grid::Column;

ListDescriptor makeSeikyuList()
{
    ListDescriptor d;
    d.formName = QStringLiteral("TF_seikyu");
    d.regName = QStringLiteral("F_seikyu");
    d.caption = QStringLiteral("請求書");
    d.title = QStringLiteral("【請求書】");
    d.dataSet = [] { return DM_db_m ? DM_db_m->CDS_Q_SEIKYU : nullptr; };
    d.keyField = QStringLiteral("S_ID");
    d.instance = &F_seikyu;

    AddSelect(d, {
        {"S_ID", "M.S_ID", nullptr, false},
        {"S_FOLDER_ID", "M.S_FOLDER_ID", nullptr, false},
        {"S_FOLDER_NAME", "F.S_FOLDER_NAME", "フォルダ", true},
        {"IMG", "F.IMG", nullptr, false},
        {"KOJI_ID", "M.KOJI_ID", nullptr, false},
        {"KOJI_CD", "K.KOJI_CD", "工事No", true},
        {"JYOKYO_FLG", "M.JYOKYO_FLG", "状況", true},
        {"S_NO", "M.S_NO", "請求No", true},
        {"S_DATE", "M.S_DATE", "請求日", true},
        {"CUST_NAME", "M.CUST_NAME", "顧客名", true},
        {"KEISYO", "M.KEISYO", "敬称", true},
        {"S_SAKI", "M.S_SAKI", "請求先", true},
        {"YUBIN", "M.YUBIN", "郵便番号", true},
        {"ADDRESS1", "M.ADDRESS1", "都道府県", true},
        {"ADDRESS2", "M.ADDRESS2", "市区町村", true},
        {"ADDRESS3", "M.ADDRESS3", "町域", true},
        {"ADDRESS4", "M.ADDRESS4", "番地", true},
        {"ADDRESS5", "M.ADDRESS5", "ビル名等", true},
        {"TEL", "M.TEL", "TEL", true},
        {"FAX", "M.FAX", "FAX", true},
        {"KOJI_NAME", "M.KOJI_NAME", "工事名", true},
        {"KOJI_BASYO", "M.KOJI_BASYO", "工事場所", true},
        {"S_KEI_KOMI", "M.S_KEI_KOMI", "請求金額", true},
        // No payment yet: nothing received, the whole amount outstanding.
        {"NYUKIN", "CASE WHEN M.NYUKIN IS NULL THEN 0 ELSE M.NYUKIN END", "入金額", true},
        {"MISYU", "CASE WHEN M.NYUKIN IS NULL THEN M.S_KEI_KOMI ELSE M.S_KEI_KOMI - M.NYUKIN END", "未収入金額",
         true},
        {"TAX_RITSU", "M.TAX_RITSU", "消費税率", true},
        {"TAX_HASU", "M.TAX_HASU", "消費税端数処理", true},
        {"KEI_HASU", "M.KEI_HASU", "端数処理", true},
        {"TANKA_KUBUN", "M.TANKA_KUBUN", "単価区分", true},
        {"S_BIKOU", "M.S_BIKOU", "請求書メモ", true},
        {"LOCK_FLG", "M.LOCK_FLG", "ロック", true},
        {"SYAIN_CD", "S.SYAIN_CD", "担当者コードNo", true},
        {"SYAIN_NAME", "S.SYAIN_NAME", "担当者名", true},
        {"SYAIN_NAME_KANA", "S.SYAIN_NAME_KANA", "ふりがな", false},
        {"INSERT_DATE", "M.INSERT_DATE", "作成日時", true},
        {"UPDATE_DATE", "M.UPDATE_DATE", "更新日時", true},
    });
    d.from = QStringLiteral("FROM  T_SEIKYU M ");
    d.joins = QStringLiteral(
        "LEFT OUTER JOIN T_SYAIN S ON  M. SYAIN_ID = S. SYAIN_ID "
        "LEFT OUTER JOIN T_S_FOLDER F ON  M. S_FOLDER_ID = F. S_FOLDER_ID "
        "LEFT OUTER JOIN T_KOJI K ON  M. KOJI_ID = K. KOJI_ID ");
    d.joinsToOne = true;  // staff, folder and project by their keys
    d.where = QStringLiteral("WHERE  M. S_ID IS NOT NULL ");

    AddWordColumns(d, {
        {"M.JYOKYO_FLG", "JYOKYO_FLG", 20}, {"M.S_NO", "S_NO", 40},           {"M.CUST_NAME", "CUST_NAME", 400},
        {"M.KEISYO", "KEISYO", 20},         {"M.S_SAKI", "S_SAKI", 200},       {"M.YUBIN", "YUBIN", 16},
        {"M.ADDRESS1", "ADDRESS1", 16},     {"M.ADDRESS2", "ADDRESS2", 60},    {"M.ADDRESS3", "ADDRESS3", 80},
        {"M.ADDRESS4", "ADDRESS4", 120},    {"M.ADDRESS5", "ADDRESS5", 120},   {"M.TEL", "TEL", 26},
        {"M.FAX", "FAX", 26},               {"M.KOJI_NAME", "KOJI_NAME", 200}, {"M.KOJI_BASYO", "KOJI_BASYO", 200},
        {"M.S_BIKOU", "S_BIKOU", 4000},     {"S.SYAIN_NAME", "SYAIN_NAME", 200},
    }, true);
    d.lineWordSearch = DocumentLineSearch(QStringLiteral(" M. S_ID"), QStringLiteral("SELECT S_ID FROM T_SEIKYU_SUB WHERE "));
    d.defaultOrderColumn = QStringLiteral("8");  // S_NO
    d.indexedOrders = {QStringLiteral("S_NO")};  // T_SEIKYU_LIST_ASC / _DESC
    d.orderForm = OrderColumnForm::Number;
    d.sortFieldOf.insert(QStringLiteral("SYAIN_NAME"), QStringLiteral("SYAIN_NAME_KANA"));

    d.hasFolderTree = true;
    d.folderIdValue = QStringLiteral("S_FOLDER_ID");
    d.hasConditions = true;
    d.wordHint = QStringLiteral("請求書を検索する文字列を入力します。 (Ctrl+F)");
    d.gridHint = QStringLiteral("ダブルクリックで選択している請求書を編集します。");
    d.columns = {ShownColumn("LOCK_FLG", 33),
                 ShownColumn("JYOKYO_FLG", 45, Qt::AlignCenter),
                 HiddenColumn("S_FOLDER_NAME", 80),
                 HiddenColumn("KOJI_CD", 80, Qt::AlignCenter),
                 ShownColumn("S_NO", 60, Qt::AlignCenter),
                 ShownColumn("S_DATE", 80, Qt::AlignCenter),
                 ShownColumn("CUST_NAME", 180),
                 ShownColumn("S_SAKI", 120),
                 ShownColumn("KOJI_NAME", 220),
                 HiddenColumn("KOJI_BASYO", 80),
                 ShownColumn("SYAIN_NAME", 80, Qt::AlignCenter),
                 ShownColumn("S_KEI_KOMI", 80),
                 ShownColumn("NYUKIN", 80),
                 ShownColumn("MISYU", 80),
                 ShownColumn("S_BIKOU", 205),
                 HiddenColumn("INSERT_DATE", 130, Qt::AlignCenter),
                 ShownColumn("UPDATE_DATE", 130, Qt::AlignCenter)};
    d.rowActions = {QStringLiteral("A_INS_COPY"), QStringLiteral("A_LOAD"),   QStringLiteral("A_DELETE"),
                    QStringLiteral("A_ALL_SELECT"), QStringLiteral("A_NYUKIN"), QStringLiteral("A_JYOKYO_FLG_UPDATE"),
                    QStringLiteral("A_LOCK"),     QStringLiteral("A_UNLOCK"), QStringLiteral("A_KOJI_LOAD")};
    d.groupedCount = true;  // "1,000 件"

    d.taxSwitch = false;  // "【税込】" always
    d.totals = {{QStringLiteral("請求金額"), QStringLiteral("SUM_S_KEI_KOMI")},
                {QStringLiteral("入金額"), QStringLiteral("SUM_NYUKIN")},
                {QStringLiteral("未収入金額"), QStringLiteral("SUM_MISYU")}};
    d.amountFields = {QStringLiteral("S_KEI_KOMI"), QStringLiteral("NYUKIN"), QStringLiteral("MISYU")};

    d.placeholderField = QStringLiteral("KOJI_NAME");
    d.placeholderText = QStringLiteral("他のクライアントが編集中...");
    d.statusField = QStringLiteral("JYOKYO_FLG");
    d.lockField = QStringLiteral("LOCK_FLG");
    d.folderNameField = QStringLiteral("S_FOLDER_NAME");
    d.folderImgField = QStringLiteral("IMG");
    return d;
}

}  // namespace

const ListDescriptor &SeikyuListDescriptor()
{
    static const ListDescriptor d = makeSeikyuList();
    return d;
}

}  // namespace lists
