// The purchase-order list as a list window: CDS_Q_TYUMON, every order with
// its project number, supplier and employee. No folder tree, no
// visible-columns dialog, no tax switch (the amounts are with tax); the
// total stands under the amount column. The sort is kept as a field name
// or a number; the supplier and employee names sort by their readings.

#include "lists/window/tyumon_list.h"

#include "data/modules/dm_db_m.h"

namespace lists {

TListWindow *F_tyumon = nullptr;

namespace {

using grid::Column;

ListDescriptor makeTyumonList()
{
    ListDescriptor d;
    d.formName = QStringLiteral("TF_tyumon");
    d.regName = QStringLiteral("F_tyumon");
    d.caption = QStringLiteral("注文書");
    d.title = QStringLiteral("【注文書】");
    d.dataSet = [] { return DM_db_m ? DM_db_m->CDS_Q_TYUMON : nullptr; };
    d.keyField = QStringLiteral("T_ID");
    d.instance = &F_tyumon;

    // In this order: ORDER BY takes a field's position in it.
    AddSelect(d, {
        {"T_ID", "T.T_ID", nullptr},
        {"T_NO", "T.T_NO", "注文No"},
        {"M_ID", "T.M_ID", nullptr},
        {"KOJI_ID", "T.KOJI_ID", nullptr},
        {"KOJI_CD", "K.KOJI_CD", "工事No"},
        {"HATTYUSAKI_ID", "T.HATTYUSAKI_ID", nullptr},
        {"HAKKO_DATE", "T.HAKKO_DATE", "注文日"},
        {"KOJI_NAME", "T.KOJI_NAME", "工事名"},
        {"KOJI_BASYO", "T.KOJI_BASYO", "工事場所"},
        {"KOKI_S", "T.KOKI_S", "工期・納期（始）"},
        {"KOKI_E", "T.KOKI_E", "工期・納期（終）"},
        {"T_KEI", "T.T_KEI", "税抜注文金額"},
        {"T_TAX", "T.T_TAX", "消費税"},
        {"T_KEI_KOMI", "T.T_KEI_KOMI", "注文金額"},
        {"SYAIN_ID", "T.SYAIN_ID", nullptr},
        {"TAX_RITSU", "T.TAX_RITSU", "消費税率"},
        {"TAX_HASU", "T.TAX_HASU", "消費税端数処理"},
        {"KEI_HASU", "T.KEI_HASU", "端数処理"},
        {"TANKA_KUBUN", "T.TANKA_KUBUN", "単価区分"},
        {"T_BIKOU", "T.T_BIKOU", "備考"},
        {"LOCK_FLG", "T.LOCK_FLG", "ロック"},
        {"JYOKYO_FLG", "T.JYOKYO_FLG", "状況"},
        {"HATTYUSAKI_CD", "H.HATTYUSAKI_CD", "発注先コードNo"},
        {"HATTYUSAKI_NAME", "H.HATTYUSAKI_NAME", "発注先名"},
        {"HATTYUSAKI_NAME_KANA", "H.HATTYUSAKI_NAME_KANA", "ふりがな"},
        {"SYAIN_CD", "S.SYAIN_CD", "担当者コードNo"},
        {"SYAIN_NAME", "S.SYAIN_NAME", "担当者名"},
        {"SYAIN_NAME_KANA", "S.SYAIN_NAME_KANA", "ふりがな"},
    });
    d.from = QStringLiteral("FROM  T_TYUMON T ");
    d.joins = QStringLiteral(
        "LEFT OUTER JOIN T_KOJI K ON  T. KOJI_ID = K. KOJI_ID "
        "LEFT OUTER JOIN T_HATTYUSAKI H ON  T. HATTYUSAKI_ID = H. HATTYUSAKI_ID "
        "LEFT OUTER JOIN T_SYAIN S ON  T. SYAIN_ID = S. SYAIN_ID ");
    d.joinsToOne = true;  // project, supplier and employee by their keys
    d.where = QStringLiteral("WHERE  T. T_ID IS NOT NULL ");

    // A word longer than a column's width less two finds nothing there.
    AddWordColumns(d, {
        {"T.JYOKYO_FLG", "JYOKYO_FLG", 20},         {"T.T_NO", "T_NO", 40},
        {"T.KOJI_NAME", "KOJI_NAME", 200},          {"T.KOJI_BASYO", "KOJI_BASYO", 200},
        {"T.T_BIKOU", "T_BIKOU", 800},              {"H.HATTYUSAKI_NAME", "HATTYUSAKI_NAME", 200},
        {"S.SYAIN_NAME", "SYAIN_NAME", 200},
    }, false);
    d.defaultOrderColumn = QStringLiteral("T_NO");
    d.indexedOrders = {QStringLiteral("T_NO")};  // T_TYUMON_LIST_ASC / _DESC
    d.orderForm = OrderColumnForm::FieldNameOrNumber;
    d.sortFieldOf.insert(QStringLiteral("HATTYUSAKI_NAME"), QStringLiteral("HATTYUSAKI_NAME_KANA"));
    d.sortFieldOf.insert(QStringLiteral("SYAIN_NAME"), QStringLiteral("SYAIN_NAME_KANA"));

    d.hasFolderTree = false;
    d.hasConditions = true;
    d.wordHint = QStringLiteral("注文書を検索する文字列を入力します。 (Ctrl+F)");
    d.gridHint = QStringLiteral("ダブルクリックで選択している注文書を編集します。");
    d.columns = {ShownColumn("LOCK_FLG", 33),
                 ShownColumn("JYOKYO_FLG", 45, Qt::AlignCenter),
                 ShownColumn("KOJI_CD", 60, Qt::AlignCenter),
                 ShownColumn("T_NO", 80, Qt::AlignCenter),
                 ShownColumn("HAKKO_DATE", 80, Qt::AlignCenter),
                 ShownColumn("HATTYUSAKI_NAME", 140),
                 ShownColumn("KOJI_NAME", 200),
                 ShownColumn("KOJI_BASYO", 200),
                 ShownColumn("SYAIN_NAME", 80, Qt::AlignCenter),
                 ShownColumn("T_KEI_KOMI", 80),
                 ShownColumn("T_BIKOU", 150)};
    d.rowActions = {QStringLiteral("A_LOAD"),      QStringLiteral("A_DELETE"), QStringLiteral("A_INS_COPY"),
                    QStringLiteral("A_KOJI_LOAD"), QStringLiteral("A_LOCK"),   QStringLiteral("A_UNLOCK"),
                    QStringLiteral("A_ALL_SELECT")};
    d.dragRows = false;  // no folder tree to drop orders on

    d.taxSwitch = false;  // "【税込】" always
    TotalItem total{QStringLiteral("注文金額"), QStringLiteral("SUM_T_KEI_KOMI")};
    total.width = 80;
    d.totals = {total};
    d.amountFields = {QStringLiteral("T_KEI"), QStringLiteral("T_TAX"), QStringLiteral("T_KEI_KOMI")};
    d.totalsUnderField = QStringLiteral("T_KEI_KOMI");

    d.placeholderField = QStringLiteral("KOJI_NAME");
    d.placeholderText = QStringLiteral("他のクライアントが編集中...");
    d.statusField = QStringLiteral("JYOKYO_FLG");
    d.lockField = QStringLiteral("LOCK_FLG");
    return d;
}

}  // namespace

const ListDescriptor &TyumonListDescriptor()
{
    static const ListDescriptor d = makeTyumonList();
    return d;
}

}  // namespace lists
