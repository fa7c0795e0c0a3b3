#pragma once
// TF_koji_sub ("工事"): the modal editor of one project. The header fields
// with their pickers on the left; the totals; the project's estimates,
// invoices and payments, its orders and four pictures on tabs at the right;
// the project folder and five attached files. The project itself, its
// lists, checks and save are the headless TKojiProject.

#include "app/frame/stop_request.h"
#include "editors/project/koji_project.h"
#include "lists/commands/estimate_commands.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QToolBar;
class TDM_db_lookup;

namespace grid {
class TMultiTitleJvDBGrid;
struct CellDraw;
}
namespace ui {
class ButtonEdit;
}

namespace project {

class TKojiHub;

class TF_koji_sub : public QDialog, public stop::TFieldsRecoverable {
    Q_OBJECT
public:
    TF_koji_sub(TDM_db_m &dm, TDM_db_lookup *lookup, QWidget *owner = nullptr);
    ~TF_koji_sub() override;

    TKojiProject &Project() { return project_; }

    // ---- Opener's side (before the modal showing) ----
    // "新規" for a new or copied project, "修正" for a stored one.
    void SetMode(bool isNew);
    QString KubunCaption() const { return project_.Mode; }
    bool COMMIT_FLG() const { return project_.COMMIT_FLG; }
    // Open with changes (or typed text) not saved.
    bool HasUnsavedWork() const override;

    // ---- State ----
    bool CLOSE_FLG = false;
    bool D_DOWN_FLG = false;
    bool ON_KEY_DOWN = false;
    bool ON_CTRL = false;
    bool ON_SHIFT = false;
    int LAST_REC_NO = 0;
    int TopRowRecNo = 0;
    int CurrentRowNo = 0;
    QStringList SL_MITSUMORI_LIST;

    // ---- Controls ----
    QMenuBar *MainMenu = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QMenu *PM_FILE = nullptr;     // the files' drop-down
    QMenu *PM_TITLE = nullptr;    // "ファイルを開く" of a title
    QMenu *PM_FOLDER = nullptr;   // "フォルダを開く" of the folder caption
    QMenu *PM_MITSUMORI = nullptr;
    QMenu *PM_IMAGE[4] = {};
    ui::ButtonEdit *DBE_KOJI_CD = nullptr;
    ui::ButtonEdit *DBE_CUST_NAME = nullptr;
    QLineEdit *DBE_KOJI_NAME = nullptr;
    QLineEdit *DBE_KOJI_BASYO = nullptr;
    QLineEdit *DBE_K_SAKI = nullptr;
    QLineEdit *DBE_TEL = nullptr;
    QLineEdit *DBE_FAX = nullptr;
    ui::ButtonEdit *DBE_SYAIN_ID = nullptr;
    QLineEdit *DBE_SYAIN_NAME = nullptr;
    ui::ButtonEdit *DBE_JYOKYO_FLG = nullptr;
    ui::ButtonEdit *DBE_K_DATE = nullptr;
    ui::ButtonEdit *DBE_KOKI_S = nullptr;
    ui::ButtonEdit *DBE_KOKI_E = nullptr;
    QHash<QString, QLineEdit *> TotalEdits;  // by field of the totals
    ui::ButtonEdit *DBE_FILE_FOLDER = nullptr;
    QLabel *L_FILE_FOLDER = nullptr;
    ui::ButtonEdit *DBE_FILE[5] = {};
    QLabel *L_FILE_STR[5] = {};
    ui::ButtonEdit *DBE_IMAGE[4] = {};
    QLabel *Image[4] = {};
    QPlainTextEdit *DBE_BIKOU = nullptr;
    QLabel *L_K_FOLDER_NAME = nullptr;
    QTabWidget *Pages = nullptr;
    QWidget *TS_JYUCHU = nullptr;
    QWidget *TS_HATTYU = nullptr;
    QWidget *TS_IMAGE = nullptr;
    grid::TMultiTitleJvDBGrid *DBGrid1 = nullptr;  // estimates
    grid::TMultiTitleJvDBGrid *DBGrid3 = nullptr;  // invoices
    grid::TMultiTitleJvDBGrid *DBGrid4 = nullptr;  // payments
    grid::TMultiTitleJvDBGrid *DBGrid5 = nullptr;  // orders
    QSplitter *Splitter = nullptr;
    QWidget *P_HEADER = nullptr;
    QStatusBar *StatusBar = nullptr;

    QAction *Action(const QString &name) const { return actions_.value(name); }
    // The commands on the project's estimates, invoices, payments and orders.
    TKojiHub *Hub = nullptr;

    // ---- Commands ----
    void A_DATA_OPENExecute();
    bool A_SAVEExecute();
    bool A_COMMITExecute();
    void A_CLOSEExecute();
    void A_LISTExecute();
    void A_MAX_CODENOExecute();
    void A_CUST_LISTExecute();
    void A_SYAIN_LISTExecute();
    void A_JYOKYO_FLG_LISTExecute();
    void A_DATEExecute(const QString &field);  // A_K_DATE, A_KOKI_S, A_KOKI_E
    void A_JYOKYO_FLG_FONT_COLORExecute();
    void A_DB_CON_CHKExecute();
    void A_CUST_ADDRESSExecute();
    void A_PROPERTYExecute();
    void A_EDIT_FONT_COLOR_CHANGEExecute();
    void A_ALL_SELECTExecute();
    void A_SV_TOPROWExecute();
    void A_LOCATE_TOPROWExecute();
    // Files and pictures.
    void A_FILE_POPUPExecute();
    void A_FILEExecute();  // the file entries: titles, shown only with a file
    void A_FILE_FOLDERExecute();
    void A_FOLDER_OPENExecute();
    void A_FILE_OPENExecute(int n);
    void A_SHELLEXECUTEExecute(int n);
    void A_FILE_TITLEExecute();
    void A_IMAGE_OPENExecute(int n);
    void A_IMAGE_LOADExecute(int n);
    void A_IMAGE_SHELLEXECUTEExecute(int n);
    // The file of the title menu (the last title pressed).
    int TitleFileNo = 1;

    // A picture of an attached file: decoded, EMF and WMF through the office
    // program; null when the file is missing or cannot be drawn.
    static QImage LoadPicture(const QString &path, QString *why = nullptr);

    // Tests see the window once it is built (before it is shown).
    static inline std::function<void(TF_koji_sub &)> OnCreated;

    // Selection by a click on row `recNo` of the estimates with `modifiers`.
    void EstimateClicked(int recNo, Qt::KeyboardModifiers modifiers);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildActions();
    void buildHeader();
    void buildPages();
    void buildGrids();
    void buildCommandBars();
    void readBounds();
    void writeBounds();
    void loadLayouts();
    void saveLayouts();
    void bindAll();
    void onKojiField(const QString &field);
    void onEstimateMoved();
    void drawCell(grid::CellDraw &cell, ListKind kind, grid::TMultiTitleJvDBGrid *grid);
    void refreshFileTitles();
    void refreshAfterSave();
    // Writes typed text into the row; false when a field refused it.
    bool commitTyped();
    void setField(const QString &field, const QVariant &value);
    // Runs `take`, which takes a customer into the project (or nothing),
    // then offers the customer's address as the site.
    void takeCustomer(const std::function<std::optional<QVariantMap>()> &take);
    QString text(const QString &field) const;
    void focusEnd(QLineEdit *edit);
    // Closing: the question, the save or the discard. False keeps the window.
    bool canClose();

    TDM_db_m &dm_;
    TDM_db_lookup *lookup_;
    TKojiProject project_;
    QHash<QString, QAction *> actions_;
    QPixmap images_[4];
    bool opening_ = false;
    bool takingCustomer_ = false;  // a customer's texts are being taken
    bool closing_ = false;
    bool shown_ = false;
};

// The open editor, null when none is.
extern TF_koji_sub *F_koji_sub;

// The editor shown modally over `owner` for the request (a stored project,
// a new one, one made from an estimate), with the folder of a new project
// and the project a copy is made of. True when the project was saved.
struct ProjectOpen {
    lists::ProjectOpenRequest request;
    QString folderId;       // INS_K_FOLDER_ID of a new project
    QString copyFromKojiId; // INS_COPY_KOJI_ID: a new project as a copy
};
bool RunProjectEditor(QWidget *owner, const ProjectOpen &open);

// Registers the editor as the estimate list's project opener.
void RegisterProjectEditor();

}  // namespace project
