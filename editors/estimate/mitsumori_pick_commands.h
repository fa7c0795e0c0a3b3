#pragma once
// The estimate editor's pickers: the pick lists of the line fields (item
// name, specification, remark, unit, summary category, supplier) and of the
// header fields (cover items, status, employee, project, format, customer),
// and "マスタリスト・電卓" (F4), which opens the list of whatever
// field has the focus. Every list goes through the program's PickLists; with
// none installed a picker does nothing. The materials list and the
// registration of a line as a material are the shared window's
// (editors/window/material_commands.h).

#include "data/modules/pick_lists.h"
#include "editors/window/customer_pick.h"
#include "editors/window/line_pick.h"
#include "editors/window/material_commands.h"

#include <QObject>
#include <QString>

#include <memory>

class QLineEdit;
class TF_mitsumori_sub;

namespace mitsumori {

class TMitsumoriPickCommands : public QObject {
    Q_OBJECT
public:
    // Made by the window after its action set: connects the actions and the
    // buttons of the header edits, and keeps the item boxes' captions.
    explicit TMitsumoriPickCommands(TF_mitsumori_sub &w);
    ~TMitsumoriPickCommands() override;

    void A_LISTExecute();
    // Line pickers.
    void A_KOMOKU_LISTExecute();
    void A_SHIYO_LISTExecute();
    void A_TEKIYO_LISTExecute();
    void A_TANI_LISTExecute();
    void A_SYUKEI_NAME_LISTExecute();
    void A_HATTYUSAKI_LISTExecute();
    // Header pickers.
    void A_MIDASHI_KOMOKU_LISTExecute();
    void A_JYOKYO_FLG_LISTExecute();
    void A_SYAIN_LISTExecute();
    void A_KOJI_LISTExecute();
    void A_FORMAT_LISTExecute();
    void A_CUST_LISTExecute();
    // The row captions of the item boxes from M_KOMOKU1_STR .. M_KOMOKU6_STR.
    void ShowItemCaptions();

    static inline const QString &BuzaiSubOpenText = window::TMaterialCommands::BuzaiSubOpenText;
    static inline const QString &KojiBasyoQuestionText = window::KojiBasyoQuestionText;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The shared line picker (editors/window/line_pick.h) on the estimate.
    void pickLine(const window::LinePick &p);
    // Writes `value` into the header field `field` and leaves the caret at
    // the end of its box; Tab sends the Tab key on.
    void putHeader(const char *field, const QVariant &value, const char *box, bool tab);
    QLineEdit *edit(const char *name) const;
    void connectAction(const char *name, void (TMitsumoriPickCommands::*handler)());
    void trigger(const char *name) const;

    TF_mitsumori_sub &w_;
};

}  // namespace mitsumori
