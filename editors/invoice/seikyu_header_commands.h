#pragma once
// The invoice window's commands on its header and its look: the customer
// pick, the address dialog, the footer of totals with its buttons, the
// enabling of the commands by the shared rule table, the red negative
// totals, the status colour, the seal image, the labour-cost
// edits, the caption and the small view commands.

#include "editors/window/action_rules.h"
#include "editors/window/customer_pick.h"
#include "editors/window/header_dialogs.h"

#include <QColor>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>
#include <QObject>
#include <QString>

class QLabel;
class QWidget;
class TF_seikyu_sub;
class TSeikyuDocument;
namespace ds {
class ClientDataSet;
}

// "住所入力" over the open invoice's header: the shared address dialog;
// Esc closes it (and the closing posts the header).
class TF_seikyu_address : public window::TAddressDialog {
    Q_OBJECT
public:
    explicit TF_seikyu_address(TSeikyuDocument &doc, QWidget *owner = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

namespace seikyu {

// The footer under the grids (P_FOOTER): the tabs "税抜" and "税込" of
// the totals, each button beside its total running its command.
void BuildFooter(QWidget *footer, ds::ClientDataSet &header, const std::function<void(const char *)> &run);

// The totals shown red below zero, in every edit that shows them.
const QStringList &NegativeRedFields();
// Red below 0, otherwise the window text colour.
QColor AmountColor(double value);

class TSeikyuHeaderCommands : public QObject {
    Q_OBJECT
public:
    explicit TSeikyuHeaderCommands(TF_seikyu_sub &w);

    // The rule table applied to the window's actions. Commands that wait
    // for later work stay disabled.
    void A_ACTION_CONTROL();
    window::ActionContext Context() const;

    void A_CUST_LISTExecute();
    void A_ADDRESSExecute();
    void A_EDIT_FONT_COLOR_CHANGE();
    void A_JYOKYO_FLG_FONT_COLOR();
    void A_IMAGE_LOAD();
    void A_ROUMUHI_EDIT_CHANGE();
    void A_BRING_TO_FRONT();
    // What the opening shows of the invoice: caption, colours, the labour
    // edits, the seal image, the goal-seek's state.
    void Loaded();

    static inline const QString &KojiBasyoQuestionText = window::KojiBasyoQuestionText;
    static const QString ImageErrorText;
    // The address dialog as shown (tests answer it; null: shown modally).
    static inline std::function<void(TF_seikyu_address &)> ShowAddress;

    QLabel *Image1 = nullptr;

    // The input method of each cover field.
    static const std::vector<std::pair<const char *, int>> &CoverImeModes();

protected:
    // Up and Down move between the cover's and the footer's fields.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void installFieldKeys();
    void onHeaderField(const QString &field);
    void setFieldColor(const QString &edit, const QColor &color);

    TF_seikyu_sub &w_;
};

}  // namespace seikyu
