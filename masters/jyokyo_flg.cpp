/*
 * Sets up the status record dialog and the status pick list almost wholly through descriptions
 * passed to their shared base classes. The list opens the dialog through its recordDialog
 * callback, and its afterChange callback rereads the status lookup set. Datasets are reached
 * through lambdas, so the data module pointers are tested at each use and a missing module gives
 * null.
 */
#include "masters/jyokyo_flg.h"

#include "data/modules/dm_db_list.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace masters {

TF_jyokyo_flg_sub *F_jyokyo_flg_sub = nullptr;
TF_jyokyo_flg_list *F_jyokyo_flg_list = nullptr;

TF_jyokyo_flg_sub::TF_jyokyo_flg_sub(QWidget *owner)
    : TColourRecordDialog({.formName = QStringLiteral("F_jyokyo_flg_sub"),
                           .caption = QStringLiteral("状況登録"),
                           .dataSet = [] { return DM_db_m ? DM_db_m->CDS_JYOKYO_FLG : nullptr; },
                           .keyParam = QStringLiteral("JYOKYO_FLG"),
                           .sortTable = QStringLiteral("T_JYOKYO_FLG"),
                           .required = {{QStringLiteral("JYOKYO_FLG"), QStringLiteral("状況を入力してください。")}},
                           .checkOrder = CheckOrder::ConnectionFirst},
                          owner)
{
    // The status text is both the edited field and the record's key (keyParam), and the
    // description above makes it required.
    DBE_JYOKYO_FLG = AddTextEdit(QStringLiteral("DBE_JYOKYO_FLG"), QStringLiteral("JYOKYO_FLG"),
                                 QStringLiteral("状況"), QStringLiteral("状況を入力します。"));
    AddColourChoice();
    resize(295, 122);
}

TF_jyokyo_flg_list::TF_jyokyo_flg_list(QWidget *owner)
    : TPickList(
          [] {
              // The description is filled in a lambda called on the spot, because the base class
              // needs it complete before this constructor's body runs.
              PickListSpec s;
              s.formName = QStringLiteral("F_jyokyo_flg_list");
              s.caption = QStringLiteral("状況リスト");
              s.clientSize = {262, 343};
              s.minimumSize = {262, 100};
              s.masterDataSet = [] { return DM_db_list ? DM_db_list->CDS_JYOKYO_FLG_LIST : nullptr; };
              s.masterTable = QStringLiteral("T_JYOKYO_FLG");
              // The key is the status text itself and not a number, so the picked result can be
              // shown or stored as it stands.
              s.keyField = QStringLiteral("JYOKYO_FLG");
              s.keyWidth = 20;
              // Rows follow SORT_ID, not the text.
              s.orderField = QStringLiteral("SORT_ID");
              s.colourField = QStringLiteral("FONT_COLOR");
              grid::GridColumn c;
              c.fieldName = QStringLiteral("JYOKYO_FLG");
              c.title = QStringLiteral("状況");
              c.width = 250;
              s.masterColumns = {c};
              s.masterFocusOutDisables = false;
              s.afterChange = [] { RefreshLookup(&TDM_db_lookup::CDS_T_JYOKYO_FLG); };
              s.recordDialog = [](TPickList &p, const RecordRequest &rq) -> std::optional<QString> {
                  // This list has no history page, so a request from there is answered with
                  // nothing and no dialog opens.
                  if (rq.kind == RecordRequest::FromHistory)
                      return std::nullopt;
                  // F_jyokyo_flg_sub goes in together with the busy text, which is meant for the
                  // case that a record dialog is already open.
                  return RunPickRecordDialog<TF_jyokyo_flg_sub>(F_jyokyo_flg_sub, &p,
                                                                QStringLiteral("すでに登録画面が開かれています。"), rq,
                                                                QStringLiteral("JYOKYO_FLG"));
              };
              s.insertHint = QStringLiteral("状況を新規登録します。");
              s.loadHint = QStringLiteral("選択している状況を編集します。");
              s.deleteHint = QStringLiteral("選択している状況を削除します。");
              s.deleteQuestion =
                  QStringLiteral("選択している区分を削除してよろしいですか？\r\n\r\n注：一度削除すると元に戻せません。");
              return s;
          }(),
          owner)
{
    // One page: no tab labels; the search box's drop-down shows 8 rows.
    L_MASTER->hide();
    E_ID->setMaxVisibleItems(8);
}

}  // namespace masters
