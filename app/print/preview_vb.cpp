/*
 * Shows a PDF in a window for paging and zooming, and prints a chosen page range of it. LoadPdf
 * keeps the file's bytes and page count; A_PRINTExecute asks TF_printout for pages and copies,
 * then hands those bytes to the print service or, where there is none, draws the pages through
 * QPrinter. The printer comes from a look-up that answers later or from TF_printer_choice, and
 * printing stays disabled until that look-up has ended. JobFollower follows handed-over jobs on
 * background threads and tells the results on the window thread, holding them back while
 * g_handingOver is above 0. Dialogs and progress steps run event loops in which the preview can be
 * closed, so code after them checks a QPointer before using members.
 */
#include "app/print/preview_vb.h"

#include "app/common/main_helpers.h"
#include "app/settings/main_settings.h"
#include "platform/os/registry.h"
#include "platform/print/print_system.h"
#include "platform/ui/message_box.h"
#include "platform/ui/progress_window.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <QPointer>
#include <QScopedValueRollback>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// Cleared when its window finishes or is destroyed, but only if it still points at that window, so
// a pointer to another preview is not lost.
TF_preview_vb *F_preview_vb = nullptr;

// When set, it takes the place of the print dialog: it gets the prepared TF_printout and has to
// set PRINT_EXE itself, or nothing is printed.
std::function<void(TF_printout &)> TF_preview_vb::PrintoutAnswerer;
// When set, it supplies the printer and sends printing through printPages, whatever the print
// service says. It also lets printing go ahead without a printer name.
std::function<std::unique_ptr<QPrinter>()> TF_preview_vb::PrinterFactory;
// When set, it answers the printer dialog once the look-up is done. An empty name counts as a
// cancel.
std::function<QString()> TF_preview_vb::PrinterDialogAnswerer;

namespace {

// The top of the up and down buttons, and also the most copies B_OKClick accepts.
constexpr int kUpDownMax = 10000;

// The digit hint guides input methods but does not refuse other keys, so the text can still be
// letters or empty. That is why B_OKClick reads the fields with readInt.
QLineEdit *numberEdit(QWidget *parent, const char *name, const QString &hint)
{
    auto *e = new QLineEdit(QStringLiteral("1"), parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setAlignment(Qt::AlignRight);
    e->setMaxLength(10);
    e->setToolTip(hint);
    e->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhPreferLatin);
    e->setAttribute(Qt::WA_InputMethodEnabled, false);
    e->setFixedWidth(60);
    return e;
}

// An edit with its up and down buttons, counting within 1..10000.
QHBoxLayout *withUpDown(QLineEdit *edit, QToolButton *&up, QToolButton *&down)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(edit);
    // The buttons go back through the reference parameters, because rangeModeChanged has to enable
    // and disable them along with their edit.
    up = new QToolButton(edit->parentWidget());
    up->setArrowType(Qt::UpArrow);
    down = new QToolButton(edit->parentWidget());
    down->setArrowType(Qt::DownArrow);
    // Reads the edit at every click, so a typed number is counted on from. Text that is no number
    // becomes 1, and the ends hold: "7" goes to 8, "1" stays 1 going down, "abc" becomes 1.
    auto step = [edit](int by) {
        bool ok = false;
        const int v = edit->text().trimmed().toInt(&ok);
        edit->setText(QString::number(std::clamp(ok ? v + by : 1, 1, kUpDownMax)));
    };
    QObject::connect(up, &QToolButton::clicked, edit, [step] { step(1); });
    QObject::connect(down, &QToolButton::clicked, edit, [step] { step(-1); });
    row->addWidget(up);
    row->addWidget(down);
    return row;
}

// False for an empty text, for anything that is not a whole number and for one too large for int.
// value is then 0, so callers must look at the result first.
bool readInt(const QLineEdit *e, int &value)
{
    bool ok = false;
    value = e->text().trimmed().toInt(&ok);
    return ok;
}

}  // namespace

// ---- Page range and copies ----

TF_printout::TF_printout(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("F_printout"));
    setWindowTitle(QStringLiteral("印刷"));

    auto *range = new QGroupBox(QStringLiteral(" 印刷範囲 "), this);
    RB_ALL = new QRadioButton(QStringLiteral("すべて(&A)"), range);
    RB_THIS = new QRadioButton(QStringLiteral("表示しているページ(&V)"), range);
    RB_SHITEI = new QRadioButton(QStringLiteral("ページ指定(&G)"), range);
    // Checked before the toggled signals are connected, so this does not call rangeModeChanged.
    // The call at the end of the constructor sets the first state instead.
    RB_ALL->setChecked(true);
    E_START = numberEdit(range, "E_START", QStringLiteral("印刷開始ページを入力します。"));
    E_END = numberEdit(range, "E_END", QStringLiteral("印刷終了ページを入力します。"));
    auto *pages = new QHBoxLayout;
    pages->addSpacing(20);
    pages->addLayout(withUpDown(E_START, UD_START_UP, UD_START_DOWN));
    pages->addWidget(new QLabel(QStringLiteral("ページから"), range));
    pages->addLayout(withUpDown(E_END, UD_END_UP, UD_END_DOWN));
    pages->addWidget(new QLabel(QStringLiteral("ページまで"), range));
    pages->addStretch();
    auto *rangeLayout = new QVBoxLayout(range);
    rangeLayout->addWidget(RB_ALL);
    rangeLayout->addWidget(RB_THIS);
    rangeLayout->addWidget(RB_SHITEI);
    rangeLayout->addLayout(pages);

    auto *copies = new QGroupBox(QStringLiteral(" 印刷部数 "), this);
    E_BUSU = numberEdit(copies, "E_BUSU", QStringLiteral("印刷部数を入力します。"));
    auto *busuLabel = new QLabel(QStringLiteral("部数(&C)"), copies);
    busuLabel->setBuddy(E_BUSU);
    auto *copiesLayout = new QHBoxLayout(copies);
    copiesLayout->addWidget(busuLabel);
    copiesLayout->addLayout(withUpDown(E_BUSU, UD_BUSU_UP, UD_BUSU_DOWN));
    copiesLayout->addStretch();

    B_OK = new QPushButton(QStringLiteral("OK"), this);
    B_OK->setDefault(true);
    B_CANCEL = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(B_OK);
    buttons->addWidget(B_CANCEL);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(range);
    layout->addWidget(copies);
    layout->addLayout(buttons);

    connect(B_OK, &QPushButton::clicked, this, [this] { B_OKClick(); });
    connect(B_CANCEL, &QPushButton::clicked, this, [this] {
        PRINT_EXE = false;
        reject();
    });
    // A change of choice toggles two buttons and so calls rangeModeChanged twice. That does no
    // harm, as it works out the state afresh from RB_SHITEI.
    for (QRadioButton *rb : {RB_ALL, RB_THIS, RB_SHITEI})
        connect(rb, &QRadioButton::toggled, this, [this] { rangeModeChanged(); });
    rangeModeChanged();
}

void TF_printout::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    MainHelpers::FORM_POSITION_CHK(this);
}

// The page fields and their buttons can be used only while the page range is chosen, the one mode
// in which B_OKClick reads them.
void TF_printout::rangeModeChanged()
{
    const bool on = RB_SHITEI->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{E_START, E_END, UD_START_UP, UD_START_DOWN, UD_END_UP,
                                                        UD_END_DOWN})
        w->setEnabled(on);
}

// Turns any two numbers into a range inside 1..pages; crossed ends collapse to one page. With 10
// pages, 2 to 12 gives 2 to 10, 5 to 3 gives 3 to 3, and 0 to 0 gives 1 to 1. A start beyond the
// last page is cut to it and not compared with the end, so 12 to 3 gives 10 to 10.
TF_printout::Range TF_printout::ClampRange(int start, int end, int pages)
{
    pages = std::max(pages, 1);
    if (start > pages)
        start = pages;
    else if (start > end)
        start = end;
    if (end > pages)
        end = pages;
    else if (end < start)
        end = start;
    // Page numbers below 1 do not exist: the range begins at page 1.
    start = std::max(start, 1);
    end = std::max(end, start);
    return {start, end};
}

// Checks everything before it stores anything: a wrong entry puts the focus on its field, shows a
// warning and leaves the dialog open with the results unchanged. PAGE1 and CURRENT_PAGE must have
// been set by the caller, since the first two modes take their pages from them.
void TF_printout::B_OKClick()
{
    int start = 1;
    int end = 1;
    if (RB_ALL->isChecked()) {
        start = 1;
        end = PAGE1;
    } else if (RB_THIS->isChecked()) {
        start = end = CURRENT_PAGE;
    } else {
        if (!readInt(E_START, start)) {
            E_START->setFocus();
            MessageBox::warning(QStringLiteral("開始ページが正しくありません。"), this);
            return;
        }
        if (!readInt(E_END, end)) {
            E_END->setFocus();
            MessageBox::warning(QStringLiteral("終了ページが正しくありません。"), this);
            return;
        }
        const Range r = ClampRange(start, end, PAGE1);
        start = r.start;
        end = r.end;
    }
    int busu = 0;
    if (!readInt(E_BUSU, busu) || busu < 1 || busu > kUpDownMax) {
        E_BUSU->setFocus();
        MessageBox::warning(QStringLiteral("部数が正しくありません。"), this);
        return;
    }
    // The results and PRINT_EXE are set together, just before the dialog closes. The caller goes
    // by PRINT_EXE, not by the dialog's return code.
    START_PAGE = start;
    END_PAGE = end;
    BUSU = busu;
    PRINT_EXE = true;
    accept();
}

// ---- Preview ----

QString TF_preview_vb::RegistryKey()
{
    return QStringLiteral("\\F_preview_vb");
}

TF_preview_vb::TF_preview_vb(QWidget *owner)
    : QDialog(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                         Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("F_preview_vb"));
    setWindowTitle(QStringLiteral("プレビュー"));
    // The window deletes itself when it is closed, so it has to be created with new, and nothing
    // may touch its members after a close.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(800, 640);

    document_ = new QPdfDocument(this);
    view_ = new QPdfView(this);
    view_->setObjectName(QStringLiteral("XlsReport1"));
    view_->setDocument(document_);
    view_->setPageMode(QPdfView::PageMode::SinglePage);
    view_->setZoomMode(QPdfView::ZoomMode::FitInView);

    // The hint is kept as the status tip as well, because showEvent may empty the tool tip and
    // later restore it from there.
    auto action = [this](QAction *&a, const char *name, const QString &caption, const QString &button,
                         const QString &hint) {
        a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setIconText(button);
        a->setStatusTip(hint);
        a->setToolTip(hint);
    };
    action(A_ZOOM_IN, "A_ZOOM_IN", QStringLiteral("拡大"), QStringLiteral("拡大(&I)"), QStringLiteral("拡大します。"));
    action(A_ZOOM_OUT, "A_ZOOM_OUT", QStringLiteral("縮小"), QStringLiteral("縮小(&O)"),
           QStringLiteral("縮小します。"));
    action(A_FIRST, "A_FIRST", QStringLiteral("先頭"), QStringLiteral("先頭(&F)"),
           QStringLiteral("先頭のページを表示します。"));
    action(A_PRE, "A_PRE", QStringLiteral("前へ"), QStringLiteral("前へ(&P)"),
           QStringLiteral("前のページを表示します。"));
    action(A_NEXT, "A_NEXT", QStringLiteral("次へ"), QStringLiteral("次へ(&N)"),
           QStringLiteral("次のページを表示します。"));
    action(A_LAST, "A_LAST", QStringLiteral("最後"), QStringLiteral("最後(&L)"),
           QStringLiteral("最後のページを表示します。"));
    action(A_PRINTER, "A_PRINTER", QStringLiteral("プリンタ"), QStringLiteral("プリンタ(&D)"),
           QStringLiteral("プリンタの設定を行います。"));
    action(A_PRINT, "A_PRINT", QStringLiteral("印刷"), QStringLiteral("印刷 ［F11］"), QStringLiteral("印刷します。"));
    action(A_CLOSE, "A_CLOSE", QStringLiteral("閉じる"), QStringLiteral("閉じる ［F12］"),
           QStringLiteral("この画面を閉じます。"));
    A_PRINT->setShortcut(Qt::Key_F11);
    A_CLOSE->setShortcut(Qt::Key_F12);
    // These wait for a document. updateNavigation switches the page actions on, and
    // updatePrintAction the print action.
    for (QAction *a : {A_FIRST, A_PRE, A_NEXT, A_LAST, A_PRINT})
        a->setEnabled(false);

    connect(A_ZOOM_IN, &QAction::triggered, this, [this] { A_ZOOM_INExecute(); });
    connect(A_ZOOM_OUT, &QAction::triggered, this, [this] { A_ZOOM_OUTExecute(); });
    connect(A_FIRST, &QAction::triggered, this, [this] { A_FIRSTExecute(); });
    connect(A_PRE, &QAction::triggered, this, [this] { A_PREExecute(); });
    connect(A_NEXT, &QAction::triggered, this, [this] { A_NEXTExecute(); });
    connect(A_LAST, &QAction::triggered, this, [this] { A_LASTExecute(); });
    connect(A_PRINTER, &QAction::triggered, this, [this] { A_PRINTERExecute(); });
    connect(A_PRINT, &QAction::triggered, this, [this] { A_PRINTExecute(); });
    connect(A_CLOSE, &QAction::triggered, this, &QDialog::close);

    auto *menuBar = new QMenuBar(this);
    QMenu *file = menuBar->addMenu(QStringLiteral("ファイル(&F)"));
    file->addActions({A_PRINT, A_PRINTER});
    file->addSeparator();
    file->addActions({A_FIRST, A_PRE, A_NEXT, A_LAST});
    file->addSeparator();
    file->addActions({A_ZOOM_IN, A_ZOOM_OUT});
    file->addSeparator();
    file->addAction(A_CLOSE);

    CB_HI = new QComboBox(this);
    CB_HI->setObjectName(QStringLiteral("CB_HI"));
    CB_HI->setToolTip(QStringLiteral("表示倍率を変更します。"));
    // The order of the entries must match kZoomOfIndex in applyZoomIndex, which turns the index
    // into a zoom.
    CB_HI->addItems({QStringLiteral("横幅"), QStringLiteral("全体"), QStringLiteral("50%"), QStringLiteral("75%"),
                     QStringLiteral("100%"), QStringLiteral("150%"), QStringLiteral("200%")});
    // activated comes from the user's choice and not from setCurrentIndex, so the zoom actions can
    // clear the selection without setting off another zoom change.
    connect(CB_HI, &QComboBox::activated, this, [this] { CB_HICloseUp(); });

    auto *toolBar = new QToolBar(this);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolBar->addWidget(CB_HI);
    toolBar->addSeparator();
    toolBar->addActions({A_ZOOM_IN, A_ZOOM_OUT});
    toolBar->addSeparator();
    toolBar->addActions({A_FIRST, A_PRE, A_NEXT, A_LAST});
    toolBar->addSeparator();
    toolBar->addActions({A_PRINTER, A_PRINT});
    toolBar->addSeparator();
    toolBar->addAction(A_CLOSE);

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("SB_COMMENT"));
    status->setSizeGripEnabled(false);
    SB_PAGE = new QLabel(status);
    SB_PAGE->setAlignment(Qt::AlignCenter);
    SB_PAGE->setFixedWidth(80);
    SB_TITLE = new QLabel(status);
    SB_TITLE->setFixedWidth(200);
    SB_EMPTY = new QLabel(status);
    SB_EMPTY->setFixedWidth(50);
    status->addWidget(SB_PAGE);
    status->addWidget(SB_TITLE);
    status->addWidget(SB_EMPTY);
    SB_PRINTER = new QLabel(status);
    SB_PRINTER->setObjectName(QStringLiteral("SB_PRINTER"));
    SB_PRINTER->setStyleSheet(QStringLiteral("color: red;"));
    status->addWidget(SB_PRINTER, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar);
    layout->addWidget(toolBar);
    layout->addWidget(view_, 1);
    layout->addWidget(status);

    // The bounds and the zoom choice of the last preview; without them the
    // owner's window bounds and "横幅".
    QRect bounds;
    int zoomIndex = 0;
    {
        os::Registry reg;
        if (reg.OpenKey(RegistryKey(), false)) {
            // The stored order is top, left, width, height, while QRect takes left first. If one
            // of the four is missing, none is used.
            const auto [t, l, w, h] = reg.ReadBounds();
            if (t && l && w && h)
                bounds = QRect(*l, *t, *w, *h);
            zoomIndex = reg.ReadInteger(QStringLiteral("PreviewSize")).value_or(0);
        }
    }
    // Also catches stored bounds with a width or height of 0 or less, which QRect counts as
    // invalid.
    if (!bounds.isValid())
        bounds = owner ? owner->window()->geometry() : settings::FallbackBounds();
    setGeometry(bounds.x(), bounds.y(), std::max(bounds.width(), 800), std::max(bounds.height(), 640));
    // -1 is a proper stored value: it is saved when the zoom was last changed in steps and no
    // entry was selected. The view then keeps the FitInView set above. An index outside the list,
    // such as 9, falls back to the first entry.
    CB_HI->setCurrentIndex(zoomIndex >= -1 && zoomIndex < CB_HI->count() ? zoomIndex : 0);

    // One dialog serves all prints of this window, so what was typed is still there at the next
    // print.
    printout_ = new TF_printout(this);

    connect(this, &QDialog::finished, this, [this] {
        if (F_preview_vb == this)
            F_preview_vb = nullptr;
    });
}

// Stores the bounds and the zoom entry for the next preview. CB_HI can still be read here, because
// child widgets are deleted after this body has run.
TF_preview_vb::~TF_preview_vb()
{
    os::Registry reg;
    if (reg.OpenKey(RegistryKey(), true)) {
        const QRect g = geometry();
        reg.WriteBounds(g.top(), g.left(), g.width(), g.height());
        reg.WriteInteger(QStringLiteral("PreviewSize"), CB_HI->currentIndex());
        reg.CloseKey();
    }
    if (F_preview_vb == this)
        F_preview_vb = nullptr;
}

bool TF_preview_vb::LoadPdf(const QString &pdfPath)
{
    // Everything of the earlier document goes first, so a failed load leaves an empty preview with
    // the page actions off, not the old pages under a new title.
    document_->close();
    pdfData_.clear();
    PAGE1 = 1;
    updateNavigation();
    // The printer is sent the very file shown, kept here in case the file
    // goes before the window does.
    QFile file(pdfPath);
    if (file.open(QIODevice::ReadOnly))
        pdfData_ = file.readAll();
    // A file that could not be read and one without content both leave pdfData_ empty. They are
    // reported as not found, and the document is not loaded.
    const QPdfDocument::Error err = pdfData_.isEmpty() ? QPdfDocument::Error::FileNotFound : document_->load(pdfPath);
    if (err != QPdfDocument::Error::None || document_->pageCount() < 1) {
        document_->close();
        pdfData_.clear();
        updateNavigation();
        MessageBox::error(QStringLiteral("印刷データを表示できませんでした。\n%1").arg(QDir::toNativeSeparators(pdfPath)),
                          this);
        return false;
    }
    // Has to be set before SetCurrentPage, which limits the page to PAGE1. With the 1 set above it
    // would also leave the next and last actions disabled.
    PAGE1 = document_->pageCount();
    SetCurrentPage(1);
    SB_TITLE->setText(TITLE1);
    return true;
}

bool TF_preview_vb::ShowPdf(const QString &pdfPath)
{
    if (!LoadPdf(pdfPath))
        return false;
    // exec deletes the dialog on its return because of WA_DeleteOnClose, so no member may be used
    // from here on.
    exec();
    return true;
}

// Brings the window up to date each time it is shown: hints, title, page actions, printer and
// zoom. The title is set again here because TITLE1 can be given after LoadPdf.
void TF_preview_vb::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    const bool hints = settings::Current().Show_Hint == QLatin1String("True");
    for (QAction *a : {A_ZOOM_IN, A_ZOOM_OUT, A_FIRST, A_PRE, A_NEXT, A_LAST, A_PRINTER, A_PRINT, A_CLOSE})
        a->setToolTip(hints ? a->statusTip() : QString());
    SB_TITLE->setText(TITLE1);
    updateNavigation();
    // Runs after the tool tips were set, as updatePrintAction writes the print action's tip anew.
    // The reason why printing is off therefore shows even when hints are turned off.
    choosePrinter();
    applyZoomIndex();
    MainHelpers::FORM_POSITION_CHK(this);
}

// Takes the wanted printer if it is installed, else the system's default if that is installed,
// else none. Names must match exactly. Wanted "A" among B and C with default "C" gives "C"; with
// default "D" the result is empty and printing stays off.
QString TF_preview_vb::ChoosePrinterName(const QString &wanted, const QStringList &installed,
                                         const QString &systemDefault)
{
    if (!wanted.isEmpty() && installed.contains(wanted))
        return wanted;
    if (!systemDefault.isEmpty() && installed.contains(systemDefault))
        return systemDefault;
    return {};
}

// Gives the names to choose from and, if systemDefault is not null, the default name from the same
// source, so the two belong together.
QStringList PrinterChoices(const print_system::Printers &found, QString *systemDefault)
{
    if (found.reach == print_system::Reach::Absent) {
        // No print service on this machine: the toolkit's own printers,
        // which then do not wait on any service.
        if (systemDefault)
            *systemDefault = QPrinterInfo::defaultPrinterName();
        return QPrinterInfo::availablePrinterNames();
    }
    if (systemDefault)
        *systemDefault = found.defaultName;
    return found.names;
}

// Starts a look-up unless one is already running. looking_ is set before LookLater, because
// printersLooked clears it again: set afterwards, it could stay true and keep printing disabled.
void TF_preview_vb::choosePrinter()
{
    if (looking_)
        return;
    looking_ = true;
    updatePrintAction();
    print_system::LookLater(this, [this](const print_system::Printers &found) { printersLooked(found); });
}

// Takes the answer of the look-up. looking_, reach_ and printerName_ must be stored before
// updatePrintAction, which works out the state and the reason shown from them.
void TF_preview_vb::printersLooked(const print_system::Printers &found)
{
    looking_ = false;
    reach_ = found.reach;
    QString systemDefault;
    const QStringList installed = PrinterChoices(found, &systemDefault);
    printerName_ = ChoosePrinterName(settings::Current().PR_NAME, installed, systemDefault);
    updatePrintAction();
}

const QString TF_preview_vb::NoPrinterText =
    QStringLiteral("プリンタが設定されていないため印刷できません。［プリンタ］でプリンタを選択してください。");

// Decides from the document, the look-up and the printer name whether printing is possible, and if
// the printer is the obstacle, says why. It has to be called after a change to any of looking_,
// reach_ or printerName_.
void TF_preview_vb::updatePrintAction()
{
    const bool printer = !looking_ && (!printerName_.isEmpty() || PrinterFactory);
    A_PRINT->setEnabled(document_->pageCount() > 0 && printer);
    QString why;
    if (looking_) {
        why = QStringLiteral("プリンタを確認しています…");
    } else if (!printer) {
        // An empty service text means the service itself gives no reason, so what is lacking is a
        // chosen printer.
        const QString service = print_system::ReachText(reach_);
        why = service.isEmpty() ? NoPrinterText
                                : service + QStringLiteral("しばらくしてから［プリンタ］でプリンタを選び直してください。");
    }
    A_PRINT->setToolTip(printer ? QStringLiteral("印刷します。") : why);
    A_PRINT->setStatusTip(A_PRINT->toolTip());
    // Empty once a printer is ready, which clears the red text from the status bar.
    SB_PRINTER->setText(why);
}

// ---- Pages ----

int TF_preview_vb::CurrentPage() const
{
    // The navigator counts pages from 0, while this class and PAGE1 count from 1.
    return view_->pageNavigator()->currentPage() + 1;
}

void TF_preview_vb::SetCurrentPage(int page)
{
    // At least 1, even with no document, because clamp needs a lower bound that is not above the
    // upper one. With 5 pages, page 9 becomes 5 and page 0 becomes 1, so the page actions may ask
    // for one step too far.
    const int last = std::max(1, std::min(PAGE1, document_->pageCount()));
    page = std::clamp(page, 1, last);
    view_->pageNavigator()->jump(page - 1, QPointF(), 0);
    updateNavigation();
}

void TF_preview_vb::updateNavigation()
{
    // Without a document the page counts as 1, which leaves the four page actions disabled.
    const int page = document_->pageCount() > 0 ? CurrentPage() : 1;
    A_FIRST->setEnabled(page > 1);
    A_PRE->setEnabled(page > 1);
    A_NEXT->setEnabled(page < PAGE1 && page < document_->pageCount());
    A_LAST->setEnabled(A_NEXT->isEnabled());
    SB_PAGE->setText(QStringLiteral("%1 / %2").arg(page).arg(PAGE1));
}

void TF_preview_vb::A_FIRSTExecute()
{
    SetCurrentPage(1);
}

void TF_preview_vb::A_PREExecute()
{
    SetCurrentPage(CurrentPage() - 1);
}

void TF_preview_vb::A_NEXTExecute()
{
    SetCurrentPage(CurrentPage() + 1);
}

void TF_preview_vb::A_LASTExecute()
{
    SetCurrentPage(PAGE1);
}

// ---- Zoom ----

void TF_preview_vb::SetZoom(int zoom)
{
    // Negative values are modes, not percentages: -1 fits the whole page and -2 the width.
    // Anything else is a percentage kept within kMinZoom and kMaxZoom.
    if (zoom == -1) {
        view_->setZoomMode(QPdfView::ZoomMode::FitInView);
    } else if (zoom == -2) {
        view_->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    } else {
        zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
        view_->setZoomMode(QPdfView::ZoomMode::Custom);
        view_->setZoomFactor(zoom / 100.0);
    }
    // Holds the limited percentage or the mode value. SteppedZoom starts from it at the next step.
    zoom_ = zoom;
}

// A fitted view holds no percentage in zoom_, so a step from there starts at 100: -1 with step 10
// gives 110, while 75 gives 85. The result stays within the limits.
int TF_preview_vb::SteppedZoom(int zoom, int step)
{
    const int from = zoom < 0 ? 100 : zoom;
    return std::clamp(from + step, kMinZoom, kMaxZoom);
}

void TF_preview_vb::A_ZOOM_INExecute()
{
    SetZoom(SteppedZoom(zoom_, 10));
    // No entry of the list stands for a stepped zoom, so none is shown. The destructor stores this
    // -1 too.
    CB_HI->setCurrentIndex(-1);
}

void TF_preview_vb::A_ZOOM_OUTExecute()
{
    SetZoom(SteppedZoom(zoom_, -10));
    CB_HI->setCurrentIndex(-1);
}

// Applies the entry selected in CB_HI. With nothing selected (-1) the zoom stays as it is.
void TF_preview_vb::applyZoomIndex()
{
    static constexpr int kZoomOfIndex[] = {-2, -1, 50, 75, 100, 150, 200};
    const int index = CB_HI->currentIndex();
    if (index >= 0 && index < int(std::size(kZoomOfIndex)))
        SetZoom(kZoomOfIndex[index]);
}

void TF_preview_vb::CB_HICloseUp()
{
    applyZoomIndex();
}

// ---- Printer and printing ----

namespace {

// Whether a job is being handed over: nothing else may open a window then.
int g_handingOver = 0;

// The jobs handed over and followed in the background, each on a thread of
// its own; what a follow finds is told on the window thread, and what it
// finds while a job is being handed over is told once that ends. Each
// thread is joined once its follow ended. When the program ends the follows
// are stopped: they tell nothing any more.
class JobFollower : public QObject {
public:
    // Made at the first call as a child of the application, which deletes it on its way out; the
    // QPointer then turns null by itself. The first call has to come from the window thread,
    // because the follower's messages are delivered in the thread it was made in.
    static JobFollower &Instance()
    {
        static QPointer<JobFollower> one;
        if (!one)
            one = new JobFollower(QCoreApplication::instance());
        return *one;
    }

    // `toldWaiting`: the job was told as waiting on its stopped printer
    // already; that stop is not told again.
    void follow(const QString &document, const QString &printer, int jobId, bool toldWaiting)
    {
        // Before the lock below, as reap takes the same mutex and a std::mutex cannot be locked
        // twice by one thread.
        reap();
        std::lock_guard<std::mutex> lock(state_->m);
        // Counted before the thread starts, so FollowedJobs includes the job at once. The thread
        // itself counts it off.
        ++state_->active;
        // Held on the heap by the thread and its list entry together, so it stays valid when the
        // vector moves or erases entries.
        auto done = std::make_shared<std::atomic<bool>>(false);
        // Called on the following thread. It holds the shared State, which outlives the follower
        // if need be, whereas `self` is a bare pointer that may be used only while gone is false.
        auto post = [self = this, state = state_, document, printer](const print_system::Outcome &o) {
            // Under the lock: the follower is not gone while the message is posted.
            std::lock_guard<std::mutex> lock(state->m);
            if (!state->gone && !state->stop.load())
                QMetaObject::invokeMethod(self, [self, document, printer, o] { self->tell(document, printer, o); },
                                          Qt::QueuedConnection);
        };
        // Passes on what Follow reports while the job is waiting. With toldWaiting the first such
        // report is swallowed and later ones get through.
        auto waiting = [post, skip = toldWaiting](const print_system::Outcome &o) mutable {
            if (!skip)
                post(o);
            skip = false;
        };
        // The thread starts while the lock is held, so its first message cannot be posted before
        // its entry is in threads_.
        threads_.push_back({std::thread([state = state_, printer, jobId, post, waiting, done] {
                                const print_system::Outcome o =
                                    print_system::Follow(printer, jobId, state->stop, waiting);
                                post(o);
                                // The count goes down before done is set. done comes last, so that
                                // reap, which joins once it sees the flag, waits for no more than
                                // the thread's return.
                                --state->active;
                                *done = true;
                            }),
                            done});
    }

    int active() const { return state_->active.load(); }

    // Ends every follow without a word and waits for them.
    void stopAll()
    {
        // Set before the joins, so that each Follow can end and post stays silent from here on.
        state_->stop = true;
        std::vector<Followed> threads;
        {
            // Under the lock the list is just taken over; the joins come after it is released. A
            // thread on its way out locks the same mutex in post, and joining it with the lock
            // held would wait forever.
            std::lock_guard<std::mutex> lock(state_->m);
            threads.swap(threads_);
        }
        for (Followed &t : threads)
            t.thread.join();
        // Removes messages posted before the stop that have not been delivered yet.
        QCoreApplication::removePostedEvents(this);
        waiting_.clear();
        // Reset once all the threads are joined, so jobs handed over later can be followed again.
        state_->stop = false;
    }

    // Tells what the follows found while a job was handed over.
    void tellWaiting()
    {
        // Taken out of waiting_ before the calls: a message box runs an event loop, in which tell
        // may add to waiting_, and that would upset a loop over the member itself.
        const std::vector<std::function<void()>> later = std::move(waiting_);
        waiting_.clear();
        for (const auto &t : later)
            t();
    }

    // Setting gone under the lock means a post either has finished or will see it and leave the
    // follower alone. The joins come after the lock is released, for the reason given in stopAll.
    ~JobFollower() override
    {
        {
            std::lock_guard<std::mutex> lock(state_->m);
            state_->gone = true;
            state_->stop = true;
        }
        // A follow ends at its next look once stopped.
        for (Followed &t : threads_)
            t.thread.join();
    }

private:
    using QObject::QObject;

    // What the threads share with the follower. m guards gone together with the posting that
    // depends on it, and the follower also takes it for threads_. stop and active are atomic, so
    // Follow and active() can read them without the lock.
    struct State {
        std::mutex m;
        bool gone = false;
        std::atomic<bool> stop{false};
        std::atomic<int> active{0};
    };
    struct Followed {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    // Joins the threads whose follow ended.
    void reap()
    {
        std::lock_guard<std::mutex> lock(state_->m);
        for (auto it = threads_.begin(); it != threads_.end();) {
            // Joins only finished threads, so the window thread is not held up by a job still
            // being followed.
            if (it->done->load()) {
                it->thread.join();
                it = threads_.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Runs on the window thread, as do the changes to g_handingOver, so that counter needs no
    // lock. During a handover the message is put aside, as no other window may open then;
    // tellWaiting calls this function again later.
    void tell(const QString &document, const QString &printer, const print_system::Outcome &o)
    {
        if (g_handingOver > 0) {
            waiting_.push_back([this, document, printer, o] { tell(document, printer, o); });
            return;
        }
        reap();
        const QString text = print_system::LaterMessage(document, printer, o);
        // An empty text means there is nothing to tell about this outcome.
        if (text.isEmpty())
            return;
        if (o.state == print_system::Outcome::State::Failed)
            MessageBox::error(text);
        else if (o.state == print_system::Outcome::State::Unknown)
            MessageBox::warning(text);
        else
            MessageBox::information(text);
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::vector<Followed> threads_;
    std::vector<std::function<void()>> waiting_;
};

// The progress window of one print: shown over the main window, the only
// window that takes input meanwhile. It deletes itself when it is closed
// (its close box, the desktop's stop), so it is held by a guard: a print
// whose window went is stopped.
class PrintProgress {
public:
    explicit PrintProgress(int range)
        : window_(new TF_progress(nullptr))
    {
        window_->setWindowTitle(QStringLiteral("印刷中"));
        window_->setWindowModality(Qt::ApplicationModal);
        window_->PB_NOW->setRange(0, range);
        window_->PB_NOW->setValue(0);
        window_->CentreOnMainWindow();
        window_->show();
        // Lets the window paint before the work starts. Like each later step, it also delivers
        // clicks and closes.
        QApplication::processEvents();
    }
    ~PrintProgress()
    {
        // At once, so no stale progress window is left in F_progress.
        delete window_.data();
    }
    PrintProgress(const PrintProgress &) = delete;
    PrintProgress &operator=(const PrintProgress &) = delete;

    // Moves the bar and lets the windows paint; false once the print is to
    // stop.
    bool step(int value)
    {
        // The window may have deleted itself since the last step, so the guard is tested each
        // time.
        if (window_)
            window_->PB_NOW->setValue(value);
        QApplication::processEvents();
        // Looked at after the events have run, so a click handled in this very step counts. Once
        // true, stopped_ stays true.
        stopped_ = stopped_ || !window_ || window_->ABORT_FLG;
        return !stopped_;
    }
    bool stopped() const { return stopped_ || !window_ || window_->ABORT_FLG; }

private:
    QPointer<TF_progress> window_;
    bool stopped_ = false;
};

}  // namespace

int TF_preview_vb::FollowedJobs()
{
    return JobFollower::Instance().active();
}

void TF_preview_vb::StopFollowing()
{
    JobFollower::Instance().stopAll();
}

bool TF_preview_vb::HandingOver()
{
    return g_handingOver > 0;
}

void TF_preview_vb::followJob(const QString &document, const QString &printer, int jobId, bool toldWaiting)
{
    JobFollower::Instance().follow(document, printer, jobId, toldWaiting);
}

// ---- Printer choice ----

const QStringList &TF_printer_choice::SidesValues()
{
    // Goes by index with the entries of CB_SIDES, so both lists must change together. The empty
    // first value leaves the choice to the printer. The same words are compared in printPages and
    // passed on in the job.
    static const QStringList values{QString(), QStringLiteral("one-sided"), QStringLiteral("two-sided-long-edge"),
                                    QStringLiteral("two-sided-short-edge")};
    return values;
}

TF_printer_choice::TF_printer_choice(const QString &printer, const QString &sides, QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("F_printer_choice"));
    setWindowTitle(QStringLiteral("プリンタの選択"));
    CB_PRINTER = new QComboBox(this);
    CB_PRINTER->setObjectName(QStringLiteral("CB_PRINTER"));
    CB_PRINTER->setMinimumWidth(260);
    // Shows the present printer while the look-up runs. The list and OK stay disabled until
    // looked() has filled in the real names, but cancel works from the start.
    if (!printer.isEmpty())
        CB_PRINTER->addItem(printer);
    CB_PRINTER->setEnabled(false);
    CB_SIDES = new QComboBox(this);
    CB_SIDES->setObjectName(QStringLiteral("CB_SIDES"));
    CB_SIDES->addItems({QStringLiteral("プリンタの設定に従う"), QStringLiteral("片面"),
                        QStringLiteral("両面（長辺とじ）"), QStringLiteral("両面（短辺とじ）")});
    // indexOf gives -1 for an unknown value, which is raised to 0, the printer's own setting.
    CB_SIDES->setCurrentIndex(std::max<int>(0, SidesValues().indexOf(sides)));
    L_STATE = new QLabel(QStringLiteral("プリンタを確認しています…"), this);
    L_STATE->setObjectName(QStringLiteral("L_STATE"));
    B_OK = new QPushButton(QStringLiteral("OK"), this);
    B_OK->setDefault(true);
    B_OK->setEnabled(false);
    B_CANCEL = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);

    auto *form = new QGridLayout;
    auto *printerLabel = new QLabel(QStringLiteral("プリンタ(&N)"), this);
    printerLabel->setBuddy(CB_PRINTER);
    auto *sidesLabel = new QLabel(QStringLiteral("両面印刷(&S)"), this);
    sidesLabel->setBuddy(CB_SIDES);
    form->addWidget(printerLabel, 0, 0);
    form->addWidget(CB_PRINTER, 0, 1);
    form->addWidget(sidesLabel, 1, 0);
    form->addWidget(CB_SIDES, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(B_OK);
    buttons->addWidget(B_CANCEL);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(L_STATE);
    layout->addLayout(buttons);

    connect(B_OK, &QPushButton::clicked, this, [this] { B_OKClick(); });
    connect(B_CANCEL, &QPushButton::clicked, this, &QDialog::reject);
    // Started last, so the widgets that looked() fills are there when the answer comes.
    print_system::LookLater(this, [this](const print_system::Printers &found) { looked(found); });
}

void TF_printer_choice::looked(const print_system::Printers &found)
{
    looking_ = false;
    reach_ = found.reach;
    // Trouble with the service closes the dialog as a cancel. The caller tells it from the user's
    // cancel by Looking() being false and Reach() having a text.
    if (!print_system::ReachText(found.reach).isEmpty() && !TF_preview_vb::PrinterFactory) {
        // Nothing to choose from: the preview says why.
        reject();
        return;
    }
    QString systemDefault;
    installed_ = PrinterChoices(found, &systemDefault);
    // Read before the list is cleared, which would empty it.
    const QString current = CB_PRINTER->currentText();
    CB_PRINTER->clear();
    CB_PRINTER->addItems(installed_);
    // Keeps the printer shown so far, or takes the system's default if there was none. If that
    // name is not in the list, the first entry is selected, and with an empty list none.
    const int at = CB_PRINTER->findText(current.isEmpty() ? systemDefault : current, Qt::MatchExactly);
    CB_PRINTER->setCurrentIndex(at >= 0 ? at : (installed_.isEmpty() ? -1 : 0));
    CB_PRINTER->setEnabled(true);
    L_STATE->setText(installed_.isEmpty() ? TF_preview_vb::NoPrinterText : QString());
    B_OK->setEnabled(true);
    if (TF_preview_vb::PrinterDialogAnswerer) {
        const QString chosen = TF_preview_vb::PrinterDialogAnswerer();
        if (chosen.isEmpty()) {
            reject();
            return;
        }
        // The answered name is not checked here. A_PRINTERExecute compares it with the installed
        // printers unless PrinterFactory is set.
        PRINTER = chosen;
        SIDES = SidesValues().value(CB_SIDES->currentIndex());
        accept();
        return;
    }
    CB_PRINTER->setFocus();
}

void TF_printer_choice::B_OKClick()
{
    if (looking_)
        return;
    // An empty name when nothing is selected. The dialog still closes as accepted, and
    // A_PRINTERExecute then ignores the choice.
    PRINTER = CB_PRINTER->currentIndex() < 0 ? QString() : CB_PRINTER->currentText();
    SIDES = SidesValues().value(CB_SIDES->currentIndex());
    accept();
}

void TF_preview_vb::A_PRINTERExecute()
{
    // The list is asked of the service while the dialog shows: a service
    // that does not answer holds up nothing, and ｷｬﾝｾﾙ stays live.
    QPointer<TF_preview_vb> self(this);
    TF_printer_choice dlg(printerName_, sides_, this);
    const bool accepted = dlg.exec() == QDialog::Accepted;
    if (!self)
        return;
    const QString service = print_system::ReachText(dlg.Reach());
    // Warns only when the look-up had ended: someone who cancels while it is still running is told
    // nothing, and the printer stays as it was.
    if (!dlg.Looking() && !service.isEmpty() && !PrinterFactory) {
        reach_ = dlg.Reach();
        updatePrintAction();
        MessageBox::warning(service + QStringLiteral("しばらくしてから、もう一度プリンタを選んでください。"), this);
        return;
    }
    // Only a printer the system knows is taken; a cancelled choice changes nothing.
    if (accepted && !dlg.PRINTER.isEmpty() && (PrinterFactory || dlg.Installed().contains(dlg.PRINTER))) {
        reach_ = dlg.Reach();
        // Holds for this window: the destructor stores the bounds and zoom but not the printer,
        // and a new preview starts again from the settings.
        printerName_ = dlg.PRINTER;
        sides_ = dlg.SIDES;
        updatePrintAction();
    }
}

void TF_preview_vb::A_PRINTExecute()
{
    // Repeats the look-up test of updatePrintAction, as this can also be called without the
    // action.
    if (document_->pageCount() < 1 || looking_)
        return;
    printout_->PAGE1 = PAGE1;
    printout_->CURRENT_PAGE = CurrentPage();
    // The dialog is used again, and its close box does not touch PRINT_EXE. Without the reset,
    // closing it after an earlier print would print once more.
    printout_->PRINT_EXE = false;
    if (PrintoutAnswerer)
        PrintoutAnswerer(*printout_);
    else
        printout_->exec();
    if (!printout_->PRINT_EXE)
        return;
    view_->viewport()->update();
    // The print service is handed the PDF itself; pages are drawn as
    // pictures only where the machine has no print service (or a test's
    // printer). A service that stopped or does not answer is told as such.
    if (!PrinterFactory && reach_ != print_system::Reach::Absent) {
        printThroughSystem(printout_->START_PAGE, printout_->END_PAGE, printout_->BUSU);
        return;
    }
    QPointer<TF_preview_vb> self(this);
    const bool ok = printPages(printout_->START_PAGE, printout_->END_PAGE, printout_->BUSU);
    // False stands for a failure. A print stopped by the user returns true and shows no error. If
    // the preview was closed meanwhile, self is null and the message has no parent window.
    if (!ok)
        MessageBox::error(QStringLiteral("印刷エラーが発生しました。"), self.data());
}

// Hands the PDF's bytes to the print service and tells how that ended. Pages count from 1 and are
// cut to the document; an empty range does nothing.
void TF_preview_vb::printThroughSystem(int first, int last, int copies)
{
    first = std::max(first, 1);
    last = std::min(last, document_->pageCount());
    if (first > last)
        return;

    print_system::Job job;
    job.printer = printerName_;
    job.title = TITLE1;
    job.pdf = pdfData_;
    // The range is set only when it leaves pages out. Of 10 pages, 3 to 5 sets it, while 1 to 10
    // leaves the fields at their defaults for the whole document.
    if (first > 1 || last < document_->pageCount()) {
        job.firstPage = first;
        job.lastPage = last;
    }
    job.copies = copies;
    job.pagePoints = document_->pagePointSize(first - 1);
    // Any other setting leaves job.colour as it was, so no colour mode is asked for.
    const QString colour = settings::Current().PRINT_COLOR_MODE;
    if (colour == QStringLiteral("カラー"))
        job.colour = QStringLiteral("color");
    else if (colour == QStringLiteral("白黒"))
        job.colour = QStringLiteral("monochrome");
    job.sides = sides_;
    // Copies, because the messages after the handover need both names even when the preview, and
    // its members with it, is gone.
    const QString document = TITLE1;
    const QString printer = printerName_;

    // While the job is handed over only the progress window takes input;
    // its 中止 (or closing it) cancels the job. The service is asked on a
    // thread of its own, so the windows keep painting and a service that
    // does not answer is told within seconds. The preview itself may be
    // closed meanwhile (the desktop's stop closes every window).
    QPointer<TF_preview_vb> self(this);
    print_system::Outcome outcome;
    bool stopAsked = false;
    {
        // Counts up for this block alone. At its end the progress window goes first and then the
        // counter drops back, so the messages below open without it and are not put aside.
        const QScopedValueRollback<int> handing(g_handingOver, g_handingOver + 1);
        PrintProgress progress(100);
        outcome = print_system::HandOver(job, [&](qint64 done, qint64 total) {
            // Percent of the data sent: 512 of 2048 gives 25. An unknown or zero total shows 100
            // and avoids a division by zero. Returning false asks HandOver to stop.
            progress.step(total > 0 ? int(done * 100 / total) : 100);
            stopAsked = progress.stopped();
            return !stopAsked;
        });
    }
    // Null if the preview was closed during the handover; the messages below then have no parent
    // window.
    QWidget *over = self.data();

    using State = print_system::Outcome::State;
    if (stopAsked && outcome.state != State::Cancelled && outcome.state != State::Failed &&
        outcome.state != State::Unknown) {
        // 中止 came after the service had the whole job: it was not cancelled.
        QString text = QStringLiteral("「%1」はすでにプリンタ「%2」に渡されていたため、取り消せませんでした。")
                           .arg(document, printer);
        if (!outcome.systemText.isEmpty())
            text += QStringLiteral("\n（%1）").arg(outcome.systemText);
        MessageBox::warning(text, over);
        if (outcome.state == State::HandedOver && outcome.jobId > 0)
            followJob(document, printer, outcome.jobId);
        JobFollower::Instance().tellWaiting();
        return;
    }
    switch (outcome.state) {
    case State::HandedOver:
        // In the queue: followed from here on without holding anyone up.
        followJob(document, printer, outcome.jobId);
        break;
    case State::Waiting:
        // It stays in the queue and is followed until the printer prints it.
        MessageBox::information(print_system::LaterMessage(document, printer, outcome), over);
        // The user has just read that the job is waiting, so the follower skips its first report
        // of that.
        followJob(document, printer, outcome.jobId, true);
        break;
    case State::Held:
        MessageBox::information(print_system::LaterMessage(document, printer, outcome), over);
        break;
    case State::Failed:
        // The window stays open, so another printer can be chosen.
        MessageBox::error(print_system::FailureMessage(printer, outcome), over);
        break;
    case State::Unknown:
        MessageBox::warning(print_system::LaterMessage(document, printer, outcome), over);
        break;
    // Neither needs a message: the print is done, or the user stopped it.
    case State::Printed:
    case State::Cancelled:
        break;
    }
    // Last, after the message on this job, so that findings on earlier jobs held back during the
    // handover now appear one after another.
    JobFollower::Instance().tellWaiting();
}

// Draws the pages as images through QPrinter. Gives false for an empty range or a failure, but
// true when the user stopped the print, as that is no error.
bool TF_preview_vb::printPages(int first, int last, int copies)
{
    first = std::max(first, 1);
    last = std::min(last, document_->pageCount());
    if (first > last)
        return false;

    std::unique_ptr<QPrinter> printer =
        PrinterFactory ? PrinterFactory()
                       : std::make_unique<QPrinter>(QPrinterInfo::printerInfo(printerName_), QPrinter::HighResolution);
    if (!printer)
        return false;
    printer->setDocName(TITLE1);
    const QString colour = settings::Current().PRINT_COLOR_MODE;
    if (colour == QStringLiteral("カラー"))
        printer->setColorMode(QPrinter::Color);
    else if (colour == QStringLiteral("白黒"))
        printer->setColorMode(QPrinter::GrayScale);
    const bool grey = colour == QStringLiteral("白黒");
    printer->setCopyCount(copies);
    if (sides_ == QLatin1String("one-sided"))
        printer->setDuplex(QPrinter::DuplexNone);
    else if (sides_ == QLatin1String("two-sided-long-edge"))
        printer->setDuplex(QPrinter::DuplexLongSide);
    else if (sides_ == QLatin1String("two-sided-short-edge"))
        printer->setDuplex(QPrinter::DuplexShortSide);
    // A printer that cannot make the copies itself gets the pages again.
    const int runs = printer->supportsMultipleCopies() ? 1 : copies;
    // The orientation of the first page has to be set before the painter begins, because begin
    // already opens that page.
    const QSizeF firstSize = document_->pagePointSize(first - 1);
    printer->setPageOrientation(firstSize.width() > firstSize.height() ? QPageLayout::Landscape
                                                                       : QPageLayout::Portrait);

    // While printing only the progress window takes input. The preview
    // may be closed meanwhile (the desktop's stop): the print then stops.
    QPointer<TF_preview_vb> self(this);
    // The bar counts drawn pages over all runs: pages 3 to 5 in 2 runs make 6 steps.
    PrintProgress progress((last - first + 1) * runs);

    bool ok = true;
    QPainter painter;
    if (!painter.begin(printer.get())) {
        ok = false;
    } else {
        // Pages are drawn as images of at most 300 dpi: sharp on paper and
        // small enough to keep memory bounded on high-resolution printers.
        const double dpi = std::min(printer->resolution(), 300);
        // Counts pages across the runs. While it is 0, the page opened by begin is used; after
        // that each page needs newPage.
        int done = 0;
        for (int run = 0; ok && run < runs; ++run) {
            for (int page = first; page <= last; ++page) {
                // Looked at before document_ is touched, since the preview that owns it may have
                // been closed during the last step. Setting run to runs ends the outer loop as
                // well, and ok stays true.
                if (!self || progress.stopped()) {
                    printer->abort();
                    run = runs;
                    break;
                }
                const QSizeF pt = document_->pagePointSize(page - 1);
                if (done > 0) {
                    // Each sheet keeps its own orientation.
                    const auto orientation = pt.width() > pt.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
                    if (printer->pageLayout().orientation() != orientation)
                        printer->setPageOrientation(orientation);
                    // After the orientation, because a changed page layout takes effect with the
                    // next new page.
                    if (!printer->newPage()) {
                        ok = false;
                        break;
                    }
                }
                // Page sizes are in points, 72 to the inch. A page of 595 by 842 points at 300 dpi
                // becomes an image of 2479 by 3508 pixels.
                QImage image = document_->render(page - 1, (pt * dpi / 72.0).toSize());
                // Black and white is asked of the page itself too: not every
                // printer driver turns a colour image grey.
                if (grey)
                    image = image.convertToFormat(QImage::Format_Grayscale8);
                // Tested before the scale is worked out, which divides by the page's width and
                // height.
                if (image.isNull() || pt.isEmpty()) {
                    ok = false;
                    break;
                }
                const QSize area = printer->pageLayout().paintRectPixels(printer->resolution()).size();
                // The smaller ratio fits the page whole into the printable area without
                // distortion. A page of 600 by 800 points on 4800 by 6600 pixels gives 8 and 8.25,
                // so 8 is used: the image is 4800 by 6400, centred with 100 pixels above and
                // below.
                const double scale = std::min(area.width() / pt.width(), area.height() / pt.height());
                const QSizeF size = pt * scale;
                const QRectF target(QPointF((area.width() - size.width()) / 2, (area.height() - size.height()) / 2),
                                    size);
                painter.drawImage(target, image);
                progress.step(++done);
            }
        }
        // Ended before the printer's state is read, so that an error in finishing the output is
        // noticed too.
        if (painter.isActive())
            painter.end();
        if (printer->printerState() == QPrinter::Error)
            ok = false;
        if (!ok)
            printer->abort();
    }
    return ok;
}
