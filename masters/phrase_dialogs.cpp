/*
 * Supplies three small record dialogs, one for each of the tables T_KOMOKU, T_SHIYO and T_TEKIYO.
 * The constructors describe the data set, key, sort table and required text to TRecordDialog, then
 * add the single text box for the key column. A caller that wants a new row to start with a text
 * puts it in the INS_ member, and StartValues returns it under the key column's name. The dialogs
 * differ only in table, wording and two options.
 */
#include "masters/phrase_dialogs.h"

#include "data/modules/dm_db_m.h"

#include <QLineEdit>

namespace masters {

TF_komoku_sub *F_komoku_sub = nullptr;
TF_shiyo_sub *F_shiyo_sub = nullptr;
TF_tekiyo_sub *F_tekiyo_sub = nullptr;

namespace {

constexpr int kClientWidth = 295;
constexpr int kClientHeight = 95;

// The data module is looked up when a dialog's dataSet function runs, not when the dialog is
// described, so a missing module gives null instead of a dangling pointer.
ds::ClientDataSet *mainSet(ds::ClientDataSet *TDM_db_m::*member) { return DM_db_m ? DM_db_m->*member : nullptr; }

}  // namespace

TF_komoku_sub::TF_komoku_sub(QWidget *owner)
    : TRecordDialog({.formName = QStringLiteral("F_komoku_sub"),
                     .caption = QStringLiteral("項目登録"),
                     .dataSet = [] { return mainSet(&TDM_db_m::CDS_KOMOKU); },
                     .keyParam = QStringLiteral("KOMOKU_NAME"),
                     .sortTable = QStringLiteral("T_KOMOKU"),
                     .required = {{QStringLiteral("KOMOKU_NAME"), QStringLiteral("項目を入力してください。")}}},
                    owner)
{
    DBE_KOMOKU_NAME = AddTextEdit(QStringLiteral("DBE_KOMOKU_NAME"), QStringLiteral("KOMOKU_NAME"),
                                  QStringLiteral("項目"), QStringLiteral("項目を入力します。"));
    resize(kClientWidth, kClientHeight);
}

// The map key must equal the field name given to AddTextEdit, or the start text has no column to
// go to.
QVariantMap TF_komoku_sub::StartValues() const { return {{QStringLiteral("KOMOKU_NAME"), INS_KOMOKU_NAME}}; }

// Same pattern as the item name dialog, but closeQuestion is set to Always here.
TF_shiyo_sub::TF_shiyo_sub(QWidget *owner)
    : TRecordDialog({.formName = QStringLiteral("F_shiyo_sub"),
                     .caption = QStringLiteral("規格・摘要登録"),
                     .dataSet = [] { return mainSet(&TDM_db_m::CDS_SHIYO); },
                     .keyParam = QStringLiteral("SHIYO"),
                     .sortTable = QStringLiteral("T_SHIYO"),
                     .required = {{QStringLiteral("SHIYO"), QStringLiteral("規格・摘要を入力してください。")}},
                     .closeQuestion = CloseQuestion::Always},
                    owner)
{
    DBE_SHIYO = AddTextEdit(QStringLiteral("DBE_SHIYO"), QStringLiteral("SHIYO"), QStringLiteral("規格・摘要"),
                            QStringLiteral("規格・摘要を入力します。"));
    resize(kClientWidth, kClientHeight);
}

QVariantMap TF_shiyo_sub::StartValues() const { return {{QStringLiteral("SHIYO"), INS_SHIYO}}; }

// The only one of the three that sets checkOrder, to ConnectionFirst.
TF_tekiyo_sub::TF_tekiyo_sub(QWidget *owner)
    : TRecordDialog({.formName = QStringLiteral("F_tekiyo_sub"),
                     .caption = QStringLiteral("備考登録"),
                     .dataSet = [] { return mainSet(&TDM_db_m::CDS_TEKIYO); },
                     .keyParam = QStringLiteral("TEKIYO"),
                     .sortTable = QStringLiteral("T_TEKIYO"),
                     .required = {{QStringLiteral("TEKIYO"), QStringLiteral("備考を入力してください。")}},
                     .checkOrder = CheckOrder::ConnectionFirst},
                    owner)
{
    DBE_TEKIYO = AddTextEdit(QStringLiteral("DBE_TEKIYO"), QStringLiteral("TEKIYO"), QStringLiteral("備考"),
                             QStringLiteral("備考を入力します。"));
    resize(kClientWidth, kClientHeight);
}

QVariantMap TF_tekiyo_sub::StartValues() const { return {{QStringLiteral("TEKIYO"), INS_TEKIYO}}; }

}  // namespace masters
