#pragma once
// The estimate editor window: a line editor window over the headless
// estimate document with what only the estimate has: its cover, the input
// order, the grid modes with the cost and supplier columns, the estimate's
// commands, and the opening protocol every caller of the estimate goes
// through.

#include "editors/document/document_core.h"
#include "editors/window/line_editor_window.h"
#include "editors/window/output_commands.h"
#include "editors/window/line_operations.h"

#include <functional>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QStatusBar;
class QTimer;
class QModelIndex;
class QTreeView;
class TMitsumoriGridModes;
namespace tree {
class NodeTreeModel;
}
namespace grid {
class TMultiTitleJvDBGrid;
}
namespace mitsumori {
class TMitsumoriActions;
class TMitsumoriPriceCommands;
class TMitsumoriPickCommands;
class TMitsumoriHeaderCommands;
class TMitsumoriHistoryCommands;
class TMitsumoriReadCommands;
class TMitsumoriMobileCommands;
class TMitsumoriOutputCommands;
}
using grid::TMultiTitleJvDBGrid;
namespace window {
class TLineGrids;
class TLineClipboard;
class TMaterialCommands;
class TLineCommands;
class TOptionCommands;
class TLineSettings;
class TCalcCommands;
class TRecalcCommands;
class TFindCommands;
}
class TF_mitsumori_komoku_no;
using TMitsumoriGrids = window::TLineGrids;

class TF_mitsumori_sub : public window::TLineEditorWindow {
    Q_OBJECT
public:
    TF_mitsumori_sub(TDM_db_m &m, TDM_db_lookup &lookup, QWidget *owner = nullptr);
    ~TF_mitsumori_sub() override;

    TMitsumoriDocument &Document() { return doc_; }
    TDM_db_lookup &Lookup() const { return lookup_; }
    // The action set, its enabling rules and the cover's small commands.
    mitsumori::TMitsumoriActions *ACTIONS = nullptr;
    // Insert, delete, move, closing lines, copy, cut and paste of lines.
    window::TLineCommands *LineCommands = nullptr;
    // Clipboard rows and the row copy of the grids.
    window::TLineClipboard *Clipboard = nullptr;
    // Re-sum and the amount recalculation.
    window::TRecalcCommands *RecalcCommands = nullptr;
    // Bulk prices and quantities, goal-seek, default prices.
    mitsumori::TMitsumoriPriceCommands *PriceCommands = nullptr;
    // Calculation settings, the taxable flag of a line, the auto-save question.
    window::TOptionCommands *OptionCommands = nullptr;
    // Line settings, numbering, labour-cost edits, estimate date, "重複".
    window::TLineSettings *LineSettings = nullptr;
    // The numbering dialog, made once with the editor: it keeps the choices.
    TF_mitsumori_komoku_no *F_mitsumori_komoku_no = nullptr;
    // The formula calculator and the rounding calculator of a numeric cell.
    window::TCalcCommands *CalcCommands = nullptr;
    // The find.
    window::TFindCommands *FindCommands = nullptr;
    // The pick lists of lines and header, the materials and F4.
    mitsumori::TMitsumoriPickCommands *PickCommands = nullptr;
    // The materials list of the lines and the registration of a material.
    window::TMaterialCommands *MaterialCommands = nullptr;
    // Welfare settings, properties, address and item titles of the header.
    mitsumori::TMitsumoriHeaderCommands *HeaderCommands = nullptr;
    // The line history window.
    mitsumori::TMitsumoriHistoryCommands *HistoryCommands = nullptr;
    mitsumori::TMitsumoriReadCommands *ReadCommands = nullptr;
    // Export and import of the mobile estimate workbook.
    mitsumori::TMitsumoriMobileCommands *MobileCommands = nullptr;
    // Print, workbook and PDF of the estimate.
    mitsumori::TMitsumoriOutputCommands *OutputCommands = nullptr;

    // ---- Opening ----
    // What a caller asks for. For a new estimate (isNew) the row is reserved
    // by RunModal (ReserveWithRetry) unless the caller has reserved it
    // already and passes its id in OPEN_M_ID.
    struct OpenRequest {
        QString OPEN_M_ID;
        bool isNew = false;
        bool INS_COPY_MODE = false;
        QString INS_COPY_M_ID;
        QString INS_M_FOLDER_ID;
        bool KOJI_INS_MODE = false;
        QString LOCATE_M_SUB_ID;
    };
    // Reserves the row of a new estimate, shows the editor modally over
    // `owner` with the main window's modal flag set, and frees it. The
    // editor's COMMIT_FLG (whether the opener must refresh), or nothing when
    // the row could not be reserved (the message has been shown). The main
    // window's flag and F_mitsumori_sub are cleared on every path.
    static std::optional<bool> RunModal(QWidget *owner, TDM_db_m &m, TDM_db_lookup &lookup,
                                        const OpenRequest &request);
    // Called with every editor RunModal has created, once it is set up and
    // before it is shown (tests drive the modal window through it).
    static inline std::function<void(TF_mitsumori_sub &)> OnCreated;

    void SetOpenId(const QString &id) { doc_.OPEN_M_ID = id; }

    // ---- View settings of the estimate (kept under the window's key) ----
    bool TEIKA_VISIBLE_FLG = false;
    bool Y_VISIBLE_FLG = true;
    bool HATTYUSAKI_VISIBLE_FLG = true;
    bool SYUKEI_NAME_VISIBLE_FLG = false;
    bool V_KOMOKU_NAME_FLG = true;
    bool V_SHIYO_FLG = false;
    bool V_M_SU_FLG = false;
    bool V_M_KEI_FLG = false;
    static QString RegistryKey();
    // The folder last used by a file command (a value under the window's
    // key: "ExportPath", "ImportPath", "ExcelImportPath"), else the user's
    // documents folder; and the folder of `file` remembered so.
    static QString RememberedFolder(const QString &name);
    static void RememberFolder(const QString &name, const QString &file);
    void ReadViewSettings() override;
    void WriteViewSettings() override;

    QLineEdit *DBE_CUST_NAME = nullptr;
    QLineEdit *DBE_TAX_RITSU = nullptr;
    TMitsumoriGrids *Grids = nullptr;  // the line grids at work
    // Grid modes, column layouts and view switches.
    TMitsumoriGridModes *GridModes = nullptr;

    // Writes the document text file to a place the user chooses, in the
    // encoding the user chooses.
    bool A_EXPORT() override;
    bool WriteRecoveryText(const QString &folder, QString *path) override;
    // Reads a document text file over the open estimate, after the question.
    bool A_IMPORT();
    // The encoding question of the export: "UTF8" or "ANSI", nothing when
    // cancelled (tests answer it).
    // (the shared outputs' hook, window::TOutputCommands::AskEncoding)
    static inline std::function<std::optional<QString>(QWidget *)> &AskEncoding =
        window::TOutputCommands::AskEncoding;
    static const QString ReOpenQuestionText;
    void A_TITLE_WRITE();

    QAction *CommandAction(const QString &name) const override;
    void RefreshActions() override;

    // Opens the editor of a command-line start (the hidden main window's
    // arguments) and ends the program when it closes.
    static void RegisterCommandLineStart();

protected:
    void BeforeOpen() override;
    void AfterOpen() override;
    void AttachGrids() override;
    void Reloaded() override;
    void ShowLocked(bool locked) override;
    void Closing() override;
    void ShowTaxRate() override;
    bool OpenerModal() const override;
    QLineEdit *CoverFocusField() const override { return DBE_CUST_NAME; }

private:
    void buildCover(QWidget *cover);
    void onHeaderChanged(const QString &field);
    void enableNukiGoalSeek();

    TMitsumoriDocument doc_;
    window::LineDocumentOf<TMitsumoriDocument> edoc_{doc_};
    window::LineOperationsOf<TMitsumoriDocument> lineOps_{doc_};
    TDM_db_m &m_;
    TDM_db_lookup &lookup_;
    QList<QObject *> coverBindings_;  // the view follows the document, not the reverse
};
