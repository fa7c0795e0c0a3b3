#pragma once
// The invoice editor's dialogs and the commands that open them: the
// expense line ("諸経費", "諸経費行の修正"), the numbering ("No"), the welfare
// cost ("法定福利費の設定"), the find dialog ("検索", run by
// window::TFindCommands), the item titles ("項目タイトル
// の編集"), the shown columns ("表示項目の設定") and the properties
// ("プロパティ"). Each dialog is the shared one of editors/window over the
// invoice's description; the commands act on the invoice document.

#include "editors/window/fukurihi_dialog.h"
#include "editors/window/header_dialogs.h"
#include "editors/window/keihi_dialog.h"
#include "editors/window/komoku_no_dialog.h"
#include "editors/window/serch_dialog.h"
#include "editors/window/view_column_dialog.h"

#include <QObject>

#include <functional>
#include <optional>

class TF_seikyu_sub;
class TSeikyuDocument;

const window::KeihiDialogKind &InvoiceKeihiDialog();
const window::NumberDialogKind &InvoiceNumberDialog();
const window::HeaderDialogKind &InvoiceHeaderDialogs();

// "諸経費行": no cost rate and no summary class.
class TF_seikyu_keihi : public window::TKeihiDialog {
    Q_OBJECT
public:
    explicit TF_seikyu_keihi(QWidget *owner = nullptr);
    static QString RegistryKey() { return InvoiceKeihiDialog().RegistryKey(); }
    static const QString RitsuZeroText;  // "0%は設定できません。"
};

// "No 一括設定": "請求数量のある行", "請求金額のある行".
class TF_seikyu_komoku_no : public window::TNumberDialog {
    Q_OBJECT
public:
    explicit TF_seikyu_komoku_no(QWidget *owner = nullptr);
    static QString RegistryKey() { return InvoiceNumberDialog().RegistryKey(); }
};

// "法定福利費の設定": one amount column (S_...); a locked invoice takes no keys.
class TF_seikyu_h_fukurihi : public window::TWelfareDialog {
    Q_OBJECT
public:
    TF_seikyu_h_fukurihi(TSeikyuDocument &doc, ds::ClientDataSet &company, QWidget *owner = nullptr);
};

// "検索" over the invoice's lines.
class TF_seikyu_serch : public window::TFindDialog {
    Q_OBJECT
public:
    explicit TF_seikyu_serch(QWidget *owner = nullptr);
};

// "項目タイトルの編集": S_KOMOKU1_STR .. S_KOMOKU8_STR.
class TF_seikyu_str_title : public window::TItemTitleDialog {
    Q_OBJECT
public:
    explicit TF_seikyu_str_title(TSeikyuDocument &doc, QWidget *owner = nullptr);
};

// "プロパティ": times, number, id, every line counted, the invoice folder.
class TF_seikyu_kanri : public window::TPropertiesDialog {
    Q_OBJECT
public:
    TF_seikyu_kanri(TSeikyuDocument &doc, ds::ClientDataSet &folders, QWidget *owner = nullptr);
};

// "表示項目": the list price of the grid and the four tree texts.
class TF_seikyu_view_column : public window::TViewColumnDialog {
    Q_OBJECT
public:
    explicit TF_seikyu_view_column(QWidget *owner = nullptr);
};

namespace seikyu {

class TSeikyuDialogCommands : public QObject {
    Q_OBJECT
public:
    explicit TSeikyuDialogCommands(TF_seikyu_sub &w);
    ~TSeikyuDialogCommands() override;

    // Made with the window, freed with it.
    TF_seikyu_komoku_no *F_seikyu_komoku_no = nullptr;
    TF_seikyu_h_fukurihi *F_seikyu_h_fukurihi = nullptr;

    void A_SYOKEIHIExecute();
    void A_SYOKEIHI_LOADExecute();
    void A_KOMOKU_NOExecute();
    void A_H_FUKURIHIExecute();
    void A_S_STR_TITLE_EDITExecute();
    void A_VIEW_COLUMNExecute();
    void A_MEMOExecute();

    // Shows a dialog modally; tests answer the dialogs through it.
    static inline std::function<void(QDialog &)> ShowDialog;

private:
    void show(QDialog &dlg);
    void connectAction(const char *name, void (TSeikyuDialogCommands::*handler)());
    // Posts what is typed; false when a value was refused.
    bool postAll();
    std::optional<doc::KeihiValues> askKeihi(const doc::KeihiValues *current);

    TF_seikyu_sub &w_;
};

}  // namespace seikyu
