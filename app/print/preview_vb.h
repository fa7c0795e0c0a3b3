#pragma once
// The print preview: shows the finished report (a PDF) page by page, zooms,
// chooses a printer and prints a page range in a number of copies: the PDF
// itself goes to the print service, which reports a job it refuses or gives
// up (the window then stays open for another printer). A print job creates
// it, sets TITLE1, hands it the PDF through ShowPdf and the window frees
// itself when it closes.

#include "platform/print/print_system.h"

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPdfDocument;
class QPdfView;
class QPrinter;
class QPushButton;
class QRadioButton;
class QToolButton;

// The page range and copies dialog ("印刷"). It lives as long as its
// preview, so the choices stay for the next print.
class TF_printout : public QDialog {
public:
    explicit TF_printout(QWidget *owner = nullptr);

    // Input: the preview's page count and current page.
    int PAGE1 = 1;
    int CURRENT_PAGE = 1;
    // Output, valid when PRINT_EXE is true.
    int START_PAGE = 1;
    int END_PAGE = 1;
    int BUSU = 1;
    bool PRINT_EXE = false;

    QRadioButton *RB_ALL = nullptr;
    QRadioButton *RB_THIS = nullptr;
    QRadioButton *RB_SHITEI = nullptr;
    QLineEdit *E_START = nullptr;
    QLineEdit *E_END = nullptr;
    QLineEdit *E_BUSU = nullptr;
    QToolButton *UD_START_UP = nullptr, *UD_START_DOWN = nullptr;
    QToolButton *UD_END_UP = nullptr, *UD_END_DOWN = nullptr;
    QToolButton *UD_BUSU_UP = nullptr, *UD_BUSU_DOWN = nullptr;
    QPushButton *B_OK = nullptr;
    QPushButton *B_CANCEL = nullptr;

    // The range actually printed for a typed first and last page of a
    // report of `pages` pages: a first page after the last or beyond the
    // report is pulled back, the last page is kept within the report and
    // not before the first; nothing before page 1 is printed.
    struct Range {
        int start;
        int end;
    };
    static Range ClampRange(int start, int end, int pages);

    void B_OKClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void rangeModeChanged();
};

// The printers a user can choose from as a look at the print service found
// them (with the user's instances and default), or the toolkit's where the
// machine has no print service.
QStringList PrinterChoices(const print_system::Printers &found, QString *systemDefault = nullptr);

// The printer choice of the preview ("プリンタの選択"): the printer (a queue
// or one of the user's instances) and how its sheets are printed on both
// sides. The list is asked of the print service in the background, so the
// dialog shows at once and its ｷｬﾝｾﾙ stays live; a service that cannot be
// asked closes the dialog and leaves the reason in Reach().
class TF_printer_choice : public QDialog {
public:
    TF_printer_choice(const QString &printer, const QString &sides, QWidget *owner = nullptr);

    QComboBox *CB_PRINTER = nullptr;
    QComboBox *CB_SIDES = nullptr;
    QLabel *L_STATE = nullptr;  // "プリンタを確認しています…" while the list is asked for
    QPushButton *B_OK = nullptr;
    QPushButton *B_CANCEL = nullptr;

    // The choice, valid after the dialog was accepted; SIDES is empty for
    // the printer's own setting.
    QString PRINTER;
    QString SIDES;
    bool Looking() const { return looking_; }
    print_system::Reach Reach() const { return reach_; }
    const QStringList &Installed() const { return installed_; }

    // The sides values offered, in the order of CB_SIDES.
    static const QStringList &SidesValues();

private:
    void looked(const print_system::Printers &found);
    void B_OKClick();

    bool looking_ = true;
    print_system::Reach reach_ = print_system::Reach::Answers;
    QStringList installed_;
};

class TF_preview_vb : public QDialog {
public:
    explicit TF_preview_vb(QWidget *owner = nullptr);
    ~TF_preview_vb() override;

    static QString RegistryKey();  // "\F_preview_vb"

    QString TITLE1;
    int PAGE1 = 1;

    // Loads the finished report; PAGE1 becomes its page count. On failure
    // the reason is shown, nothing stays from an earlier document and false
    // is returned.
    bool LoadPdf(const QString &pdfPath);
    // Loads the report and shows the window modally. False (and no window)
    // when the file cannot be loaded. The window frees itself on closing.
    bool ShowPdf(const QString &pdfPath);

    // The display scale: -2 page width, -1 whole page, else percent.
    int Zoom() const { return zoom_; }
    void SetZoom(int zoom);
    static constexpr int kMinZoom = 10;
    static constexpr int kMaxZoom = 400;
    // The scale after a zoom button: a step from a fit mode starts at 100 %.
    static int SteppedZoom(int zoom, int step);

    int CurrentPage() const;  // 1-based
    void SetCurrentPage(int page);

    // Printer that prints the report; empty when none could be used.
    QString PrinterName() const { return printerName_; }
    // How the sheets are printed on both sides ("one-sided",
    // "two-sided-long-edge", "two-sided-short-edge"); empty: the printer's own.
    QString Sides() const { return sides_; }
    // The printers are being asked of the print service (the window opened
    // at once; 印刷 waits for the answer).
    bool LookingUpPrinters() const { return looking_; }
    // The printer taken when the window opens: the one named in the
    // settings when it is installed, else the system's default printer,
    // else none. The system default itself is never changed.
    static QString ChoosePrinterName(const QString &wanted, const QStringList &installed,
                                     const QString &systemDefault);

    QPdfDocument *Document() const { return document_; }
    QPdfView *View() const { return view_; }
    TF_printout *Printout() const { return printout_; }

    QAction *A_ZOOM_IN = nullptr;
    QAction *A_ZOOM_OUT = nullptr;
    QAction *A_FIRST = nullptr;
    QAction *A_PRE = nullptr;
    QAction *A_NEXT = nullptr;
    QAction *A_LAST = nullptr;
    QAction *A_PRINTER = nullptr;
    QAction *A_PRINT = nullptr;
    QAction *A_CLOSE = nullptr;
    QComboBox *CB_HI = nullptr;
    QLabel *SB_PAGE = nullptr;   // "<page> / <pages>"
    QLabel *SB_TITLE = nullptr;  // TITLE1
    QLabel *SB_EMPTY = nullptr;
    // Why 印刷 is off while no printer is set up; empty otherwise.
    QLabel *SB_PRINTER = nullptr;
    static const QString NoPrinterText;

    void A_FIRSTExecute();
    void A_PREExecute();
    void A_NEXTExecute();
    void A_LASTExecute();
    void A_ZOOM_INExecute();
    void A_ZOOM_OUTExecute();
    void A_PRINTERExecute();
    void A_PRINTExecute();
    void CB_HICloseUp();

    // Hooks for tests. PrintoutAnswerer stands in for the user of the page
    // range dialog (it fills the dialog and presses a button);
    // PrinterFactory supplies the printer to print on; PrinterDialogAnswerer
    // answers the printer dialog once its list is in with the chosen
    // printer name (empty: cancelled).
    static std::function<void(TF_printout &)> PrintoutAnswerer;
    static std::function<std::unique_ptr<QPrinter>()> PrinterFactory;
    static std::function<QString()> PrinterDialogAnswerer;
    // Jobs handed to the print service and still followed in the
    // background (each ends told when it fails, is held or its state
    // becomes unknown); StopFollowing ends every follow without a word.
    static int FollowedJobs();
    static void StopFollowing();
    // Whether a job is being handed over; what the follows find meanwhile
    // is told once it ends.
    static bool HandingOver();

protected:
    void showEvent(QShowEvent *e) override;

private:
    // Asks the print service for its printers in the background; the
    // printer is chosen when the answer is in.
    void choosePrinter();
    void printersLooked(const print_system::Printers &found);
    // 印刷 on while there are pages and a printer; without a printer the
    // action's hint and the status bar say so.
    void updatePrintAction();
    void applyZoomIndex();
    void updateNavigation();
    // Draws the pages as pictures on a QPrinter: the fallback without a
    // print service. False when it failed; a print stopped (中止, the
    // progress window closed) is no failure.
    bool printPages(int first, int last, int copies);
    // Hands the PDF itself to the print service and follows the job in the
    // background: a failure is told with the printer's name and the
    // service's reason, a held job with where it waits.
    void printThroughSystem(int first, int last, int copies);
    static void followJob(const QString &document, const QString &printer, int jobId, bool toldWaiting = false);

    QPdfDocument *document_ = nullptr;
    QByteArray pdfData_;
    QPdfView *view_ = nullptr;
    TF_printout *printout_ = nullptr;
    QString printerName_;
    QString sides_;
    bool looking_ = false;
    print_system::Reach reach_ = print_system::Reach::Absent;  // as the last look found it
    int zoom_ = -1;
};

// The preview of the running print job, if any.
extern TF_preview_vb *F_preview_vb;
