#pragma once
// The estimate editor window: the cover and the breakdown (line tree and
// the two line grids) over the headless estimate document, the register,
// cancel and close requests with their questions, and auto-save.

#include "editors/document/document_core.h"

#include <QDialog>

class QAction;
class QLabel;
class QStackedWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
namespace grid {
class TMultiTitleJvDBGrid;
}
using grid::TMultiTitleJvDBGrid;

class TF_mitsumori_sub : public QDialog {
    Q_OBJECT
public:
    TF_mitsumori_sub(TDM_db_m &m, TDM_db_lookup &lookup, QWidget *owner = nullptr);
    ~TF_mitsumori_sub() override;

    TMitsumoriDocument &Document() { return doc_; }

    // ---- Set by the opener ----
    void SetOpenId(const QString &id) { doc_.OPEN_M_ID = id; }
    // "新規" (green) for a new or copied estimate, "修正" (red) otherwise.
    void SetKubun(bool isNew);
    QString KubunCaption() const;

    // ---- Results and state ----
    bool COMMIT_FLG = false;
    bool CLOSE_FLG = true;
    // The program ends when a stand-alone editor (command-line start) closes.
    bool STAND_ALONE = false;

    QAction *A_COMMIT_ACTION = nullptr;
    QAction *A_CANCEL_ACTION = nullptr;
    QAction *A_CLOSE_ACTION = nullptr;
    QAction *A_SAVE_ACTION = nullptr;
    QAction *A_AUTO_SAVE = nullptr;
    QAction *A_PAGE_CHANGE = nullptr;
    QLabel *P_KUBUN = nullptr;
    QLabel *L_KOMOKU_NAME = nullptr;
    QTreeWidget *VST = nullptr;
    TMultiTitleJvDBGrid *DBGrid1 = nullptr;
    TMultiTitleJvDBGrid *DBGrid2 = nullptr;
    QStackedWidget *Pages = nullptr;  // 0: cover (P_HYOSHI), 1: breakdown (P_UCHIWAKE)
    QTimer *T_AUTO_SAVE = nullptr;

    // Loads the document (run once by the first showing). False when it
    // could not be opened; the message has been shown.
    bool FormShow();
    bool Error_Chk() { return true; }
    bool Cancel_Chk();
    void CANCEL_SUB();
    // Register and close. False (window open, edits kept) when the save failed.
    bool A_COMMIT();
    void A_CANCEL();
    // The editor's save ("保存").
    bool A_SAVE();
    // The close request; true when the window may close.
    bool FormCloseQuery();
    void A_PAGE_CHANGEExecute();
    void A_MAKE_VST();

    // Opens the editor of a command-line start (the hidden main window's
    // arguments) and ends the program when it closes.
    static void RegisterCommandLineStart();

    static const QString ChangeQuestionText;
    static const QString CancelQuestionText;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void waitForSave();
    void onTreeFocus(QTreeWidgetItem *item);
    void T_AUTO_SAVETimer();

    TMitsumoriDocument doc_;
    TDM_db_m &m_;
    bool shown_ = false;
    bool opened_ = false;
    std::vector<QTreeWidgetItem *> items_;  // by tree node
};
