#pragma once
// The invoice editor window: the cover and the breakdown of one invoice
// over the headless invoice document, its menus and tool bar, the opening
// modes (an existing invoice, a new one, a new one of a project, a copy, one
// made from an estimate, a combined one), the estimate pick of a new
// invoice, the invoice date, the colour modes, and the questions of the
// document shown over the window.

#include "editors/document/seikyu_document.h"
#include "editors/window/editor_document.h"
#include "editors/window/line_editor_window.h"
#include "editors/window/line_grids.h"
#include "editors/window/line_operations.h"

#include <QDate>

#include <functional>
#include <memory>
#include <optional>

class QTimer;
class TDM_db_lookup;
namespace seikyu {
class SeikyuCommandSet;
class TSeikyuLineCommands;
class TSeikyuHeaderCommands;
class TSeikyuOutputCommands;
}
namespace window {
class TLineCommands;
class TLineClipboard;
class TMaterialCommands;
class TOptionCommands;
class TLineSettings;
class TCalcCommands;
class TRecalcCommands;
class TFindCommands;
}

class TF_seikyu_sub : public window::TLineEditorWindow {
    Q_OBJECT
public:
    TF_seikyu_sub(TDM_db_m &m, TDM_db_lookup &lookup, QWidget *owner = nullptr);
    ~TF_seikyu_sub() override;

    TSeikyuDocument &Document() { return doc_; }
    seikyu::SeikyuCommandSet *COMMANDS = nullptr;
    window::TLineGrids *Grids = nullptr;  // the line grids at work
    seikyu::TSeikyuLineCommands *LineCommands = nullptr;
    seikyu::TSeikyuHeaderCommands *HeaderCommands = nullptr;
    // Workbook, PDF and text export (seikyu_output_commands.h).
    seikyu::TSeikyuOutputCommands *OutputCommands = nullptr;
    // Writes the invoice's text file (also offered after a failed save).
    bool A_EXPORT() override;
    bool WriteRecoveryText(const QString &folder, QString *path) override;
    // "インポート": the lock check, the question, the file dialog in
    // "ImportPath", then the document's import (an invoice or estimate
    // file) and the window brought up to the imported invoice.
    bool A_IMPORT();
    // Applies the enabling rules to the window's commands.
    void A_ACTION_CONTROL();
    TDM_db_lookup &Lookup() const { return lookup_; }
    QAction *Action(const QString &name) const;

    // ---- The shared line commands ----
    // Insert, delete, moves, closing lines and the row buffer.
    window::TLineCommands *SharedLineCommands = nullptr;
    // Calculation settings and the taxable flag of a line.
    window::TOptionCommands *OptionCommands = nullptr;
    // Line settings, numbering, labour-cost edits and "重複".
    window::TLineSettings *LineSettings = nullptr;
    // The formula calculator of a quantity or unit-price cell.
    window::TCalcCommands *CalcCommands = nullptr;
    // Clipboard rows, "複写", "行のクリア" and the Up/Down and Enter copy.
    window::TLineClipboard *Clipboard = nullptr;
    // The materials list of the lines and the registration of a material.
    window::TMaterialCommands *MaterialCommands = nullptr;
    // "再集計" and "金額の再計算".
    window::TRecalcCommands *RecalcCommands = nullptr;
    // "検索" with the invoice's find dialog.
    window::TFindCommands *FindCommands = nullptr;
    QAction *CommandAction(const QString &name) const override { return Action(name); }
    void RefreshActions() override;

    // ---- Opening ----
    struct OpenRequest {
        QString OPEN_S_ID;  // the invoice, or the row reserved for a new one
        bool isNew = false;
        bool INS_COPY_MODE = false;
        QString INS_COPY_S_ID;
        QString INS_COPY_M_ID;
        QString INS_S_FOLDER_ID = QStringLiteral("0000000000");
        bool KOJI_INS_MODE = false;
        bool GOKEI_SEIKYU_MODE = false;
        bool GOKEI_SEIKYU_ONLY_ONE_FLG = false;
        QString LOCATE_S_SUB_ID;
    };
    // Reserves the row of a new invoice when the request has none, shows the
    // editor modally over `owner` and frees it: its COMMIT_FLG, or nothing
    // when no row could be reserved (the message has been shown).
    static std::optional<bool> RunModal(QWidget *owner, TDM_db_m &m, TDM_db_lookup &lookup,
                                        const OpenRequest &request);
    // Called with every editor RunModal created, before it is shown.
    static inline std::function<void(TF_seikyu_sub &)> OnCreated;
    void Apply(const OpenRequest &request);

    // What the first showing does for the invoice.
    enum class FirstShow { Nothing, ReadEstimate, PickEstimate };
    static FirstShow FirstShowStep(bool isNew, bool copy, bool combined, const QString &estimateId);
    // The estimate pick of a new invoice, 500 ms after the first-show step.
    QTimer *T_MITSUMORI_SELECT = nullptr;
    void T_MITSUMORI_SELECTTimer();
    // The start-up steps of the first showing are over (the pick closed).
    bool StartUpDone() const { return startUpDone_; }
    // A combined invoice is built by its own dialog; until then a hook.
    static inline std::function<void(TF_seikyu_sub &)> BuildCombined;

    // The calendar of the invoice date (tests answer it).
    static inline std::function<std::optional<QDate>(QWidget *, const QDate &)> PickDate;
    void A_S_DATEExecute();
    void A_DEFAULT_COLORExecute();
    void A_PRINT_COLORExecute();

    // ---- View settings kept under the window's key ----
    bool TEIKA_VISIBLE_FLG = false;
    bool V_KOMOKU_NAME_FLG = true;
    bool V_SHIYO_FLG = false;
    bool V_S_SU_FLG = false;
    bool V_S_KEI_FLG = false;
    line_grid::CaptionFlags CaptionFlags() const
    {
        return {V_KOMOKU_NAME_FLG, V_SHIYO_FLG, V_S_SU_FLG, V_S_KEI_FLG};
    }

    // ---- Grids ----
    // The right grid's columns for the list-price mode: its layout file
    // when there is one, else the built set; the left grid takes its
    // mode's layout file when there is one (never written).
    void A_GRID_MODE();
    // Writes the left grid's and the mode's right grid's layout (GridSave).
    void A_GRID_SAVE();
    // "定価": the list-price columns shown or hidden.
    void A_TEIKA_VISIBLEExecute(bool on);
    // Rebuilds the tree keeping the expansions, the focused line and its page.
    void A_RE_MAKE_VST();

    static const QString LockedText;

protected:
    void ReadViewSettings() override;
    void WriteViewSettings() override;
    QLineEdit *CoverFocusField() const override { return custName_; }
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void ShowLocked(bool locked) override;
    void FirstShowStepOfKind() override { firstShowStep(); }
    void BeforeOpen() override;
    void AttachGrids() override;
    void AfterOpen() override;
    void Closing() override;

private:
    class LineDocument;
    void buildCover();
    void wireCommands();
    void wireLineCommands();
    void firstShowStep();
    void attachPopups();
    void startFirstShow();
    bool firstShowStarted_ = false;
    bool startUpDone_ = false;

    TSeikyuDocument doc_;
    std::unique_ptr<LineDocument> edoc_;
    window::LineOperationsOf<TSeikyuDocument> lineOps_{doc_};
    TDM_db_m &m_;
    TDM_db_lookup &lookup_;
    std::unique_ptr<doc::IPrompts> prompts_;  // boxes over the window
    QLineEdit *custName_ = nullptr;
    QLineEdit *taxRitsu_ = nullptr;
    QList<QObject *> coverBindings_;
};

namespace seikyu {
// Fills the estimate list's invoice opener with this editor.
void RegisterEditor();
}
