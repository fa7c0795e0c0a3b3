#include "app/common/main_helpers.h"

#include "app/settings/main_settings.h"
#include "platform/dataset/field_binding.h"
#include "platform/os/registry.h"
#include "platform/text/unicode_str_utils.h"
#include "platform/ui/message_box.h"

#include <QAbstractItemModel>
#include <QBoxLayout>
#include <QDialog>
#include <QGridLayout>
#include <QPointer>
#include <QSpacerItem>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputMethod>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QAbstractSpinBox>
#include <QVersionNumber>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace MainHelpers {

namespace {

const char *const kImeModeProperty = "qvImeMode";
const char *const kFieldProperty = "qvFieldColors";

bool isInputField(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QTextEdit *>(w)
        || qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QComboBox *>(w)
        || qobject_cast<const QAbstractSpinBox *>(w);
}

bool isReadOnlyField(const QWidget *w)
{
    const QVariant ro = w->property("readOnly");
    return ro.isValid() && ro.toBool();
}

void setBaseColor(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    if (p.color(QPalette::Base) == c)
        return;
    p.setColor(QPalette::Base, c);
    w->setPalette(p);
}

QColor windowColor(const QWidget *w)
{
    return QApplication::palette(w).color(QPalette::Base);
}

}  // namespace

// ---- Input method ----

void SetImeMode(QWidget *field, TImeMode mode)
{
    field->setProperty(kImeModeProperty, static_cast<int>(mode));
}

TImeMode GetImeMode(const QWidget *Sender)
{
    if (!Sender)
        return imDontCare;
    if (const auto *source = dynamic_cast<const ImeModeSource *>(Sender))
        return source->CurrentImeMode();
    if (!isInputField(Sender))
        return imDontCare;
    const QVariant v = Sender->property(kImeModeProperty);
    if (!v.isValid())
        return imDontCare;
    const int m = v.toInt();
    return m >= imDisable && m <= imHanguel ? static_cast<TImeMode>(m) : imDontCare;
}

void Imeset(QWidget *w, TImeMode mode)
{
    if (!w)
        return;
    QWidget *target = w;
    if (w->isWindow() && w->focusWidget())
        target = w->focusWidget();

    // imDisable and imClose lock the field to direct input; the other modes
    // that are not "open" start in Latin input but let the user switch the
    // input method on, as a closed input method does.
    Qt::InputMethodHints hints = target->inputMethodHints();
    hints &= ~(Qt::ImhLatinOnly | Qt::ImhPreferLatin);
    bool enabled = !isReadOnlyField(target);
    if (mode == imDisable || mode == imClose) {
        enabled = false;
        hints |= Qt::ImhLatinOnly;
    } else if (mode != imOpen) {
        hints |= Qt::ImhPreferLatin;
    }
    target->setInputMethodHints(hints);
    target->setAttribute(Qt::WA_InputMethodEnabled, enabled);
    if (target->hasFocus()) {
        QInputMethod *im = QGuiApplication::inputMethod();
        im->reset();
        im->update(Qt::ImEnabled | Qt::ImHints);
    }
}

// ---- Field colours ----

void InstallFieldBehaviour(QWidget *field)
{
    if (!field || field->property(kFieldProperty).toBool())
        return;
    field->setProperty(kFieldProperty, true);
    field->installEventFilter(FieldColorFilter::instance());
    RefreshFieldColor(field);
}

void ShowFieldRefusal(QWidget *field, const QString &message)
{
    if (!field)
        return;
    QWidget *window = field->window();
    QWidget *parent = window->isVisible() ? window : QApplication::activeWindow();
    // An empty message: the field's rule has said why already.
    if (!message.isEmpty())
        MessageBox::warning(message, parent);
    if (!window->isVisible())
        return;
    // The pages of tab controls up to the field come to the front.
    for (QWidget *w = field; w && w != window; w = w->parentWidget()) {
        QWidget *stack = w->parentWidget();
        auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
        if (tabs && tabs->indexOf(w) >= 0)
            tabs->setCurrentWidget(w);
    }
    window->activateWindow();
    field->setFocus(Qt::OtherFocusReason);
    if (auto *line = qobject_cast<QLineEdit *>(field))
        line->selectAll();
}

namespace {

// Refusals of data-aware fields: one message at a time, shown once the
// event that caused it (leaving the field, a save) is over. A refusal
// raised while a message is up, or while the focus is being put back, is
// not shown: its text stays in its field and is refused again when that
// field is left or saved.
void reportRefusal(ds::FieldBinding &binding, const QString &message)
{
    static bool busy = false;
    if (busy || !binding.widget())
        return;
    busy = true;
    QPointer<QWidget> field = binding.widget();
    QTimer::singleShot(0, qApp, [field, message] {
        if (field)
            ShowFieldRefusal(field, message);
        // The focus going back has settled before the next refusal counts.
        QTimer::singleShot(0, qApp, [] { busy = false; });
    });
}

}  // namespace

void InstallRefusalReports()
{
    if (!ds::FieldBinding::HasRefusalHandler())
        ds::FieldBinding::SetRefusalHandler(reportRefusal);
}

void InstallFieldBehaviours(QWidget *window)
{
    InstallRefusalReports();
    const auto children = window->findChildren<QWidget *>();
    for (QWidget *w : children) {
        if (!isInputField(w))
            continue;
        // The line edit inside a combo or spin box follows its owner.
        if (qobject_cast<QComboBox *>(w->parentWidget()) || qobject_cast<QAbstractSpinBox *>(w->parentWidget()))
            continue;
        InstallFieldBehaviour(w);
    }
}

void RefreshFieldColor(QWidget *field)
{
    const TMainSettings &s = settings::Current();
    if (isReadOnlyField(field))
        setBaseColor(field, settings::ToQColor(s.ReadOnlyColor));
    else if (field->hasFocus())
        setBaseColor(field, settings::ToQColor(s.EnterColor));
    else
        setBaseColor(field, windowColor(field));
}

// ---- Text ----

QString ZENKAKU_TO_HANKAKU(const QString &Str)
{
    return UnicodeStrUtils::MapText(Str, UnicodeStrUtils::LCMAP_HALFWIDTH);
}

QString HANKAKU_TO_ZENKAKU(const QString &Str)
{
    return UnicodeStrUtils::MapText(Str, UnicodeStrUtils::LCMAP_FULLWIDTH);
}

QString GetDateStr(const QString &EditStr)
{
    // A date as typed: year/month/day or month/day (this year), optionally
    // followed by a time of day. A two-digit year lies within fifty years
    // of today.
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(\d{1,4})/(\d{1,2})(?:/(\d{1,2}))?(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    const QRegularExpressionMatch m = re.match(EditStr);
    if (!m.hasMatch())
        return EditStr;
    const QDate today = QDate::currentDate();
    int y = 0, mo = 0, d = 0;
    if (m.capturedLength(3) > 0) {
        y = m.captured(1).toInt();
        mo = m.captured(2).toInt();
        d = m.captured(3).toInt();
        if (m.capturedLength(1) <= 2) {
            const int century = today.year() / 100 * 100;
            y += century;
            if (y > today.year() + 50)
                y -= 100;
            else if (y <= today.year() - 50)
                y += 100;
        }
    } else {
        if (m.capturedLength(1) > 2)
            return EditStr;
        y = today.year();
        mo = m.captured(1).toInt();
        d = m.captured(2).toInt();
    }
    const QDate date(y, mo, d);
    if (!date.isValid())
        return EditStr;
    if (m.capturedLength(4) > 0) {
        const int h = m.captured(4).toInt();
        const int mi = m.captured(5).toInt();
        const int sec = m.capturedLength(6) > 0 ? m.captured(6).toInt() : 0;
        if (!QTime::isValid(h, mi, sec))
            return EditStr;
    }
    return date.toString(QStringLiteral("yyyy/MM/dd"));
}

// ---- Folders ----

QString GetMyDocFolderPath()
{
    return settings::MyDocumentsPath();
}

QString GetAppDataFolderPath()
{
    return settings::CommonAppDataPath();
}

QString GetProgramFolderPath()
{
#ifdef Q_OS_WIN
    return QDir::fromNativeSeparators(qEnvironmentVariable("ProgramFiles"));
#else
    // Programs lie side by side below one folder: the one holding ours.
    QDir dir(QCoreApplication::applicationDirPath());
    dir.cdUp();
    return dir.absolutePath();
#endif
}

QString GetProgramFolderX86Path()
{
#ifdef Q_OS_WIN
    QString x86 = qEnvironmentVariable("ProgramFiles(x86)");
    if (x86.isEmpty())
        x86 = qEnvironmentVariable("ProgramFiles");
    return QDir::fromNativeSeparators(x86);
#else
    return GetProgramFolderPath();
#endif
}

namespace {

bool privateFolderUsable(const QString &path)
{
    const QFileInfo fi(path);
    if (fi.isSymLink() || !fi.isDir())
        return false;
#ifdef Q_OS_UNIX
    if (fi.ownerId() != ::getuid())
        return false;
#endif
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString makeTmpFolder()
{
    const QString base = QDir::tempPath();
    if (base.isEmpty())
        return QString();
    QString user = qEnvironmentVariable("USER");
#ifdef Q_OS_UNIX
    user = QString::number(::getuid());
#endif
    const QString path = base + QStringLiteral("/QuillmarkVela3-") + user;
    QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (privateFolderUsable(path))
        return path + u'/';
    // Someone else holds that name: a fresh folder of this process instead.
    static QTemporaryDir fallback(base + QStringLiteral("/QuillmarkVela3-XXXXXX"));
    if (fallback.isValid() && privateFolderUsable(fallback.path()))
        return fallback.path() + u'/';
    return QString();
}

}  // namespace

QString GetTmpFolderPath()
{
    static const QString path = makeTmpFolder();
    // The folder may have been cleaned away while the program runs.
    if (!path.isEmpty() && !QFileInfo(path).isDir())
        QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// ---- Windows and grids ----

QPoint CheckedFormPosition(const QRect &frame, const QRect &desktop)
{
    QPoint p = frame.topLeft();
    const int left = frame.x();
    const int right = frame.x() + frame.width();
    if (left > desktop.x() + desktop.width() || right < desktop.x())
        p.setX(desktop.x());
    if (frame.y() > desktop.y() + desktop.height() || frame.y() < desktop.y())
        p.setY(desktop.y());
    return p;
}

void FORM_POSITION_CHK(QWidget *Form)
{
    if (!Form)
        return;
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect frame = Form->frameGeometry();
    const QPoint p = CheckedFormPosition(frame, screen->virtualGeometry());
    if (p != frame.topLeft())
        Form->move(p);
}

QRect FittedFrame(const QRect &frame, const QRect &area, const QSize &minimum)
{
    const int w = std::max(std::min(frame.width(), area.width()), minimum.width());
    const int h = std::max(std::min(frame.height(), area.height()), minimum.height());
    // A frame that cannot fit even at its minimum keeps its top-left corner
    // (with the title bar) inside.
    const int x = std::max(area.x(), std::min(frame.x(), area.x() + area.width() - w));
    const int y = std::max(area.y(), std::min(frame.y(), area.y() + area.height() - h));
    return QRect(x, y, w, h);
}

int TitleBarWidth(const QString &title, const QFont &font)
{
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics fm(bold);
    // Window managers draw titles in a font of their own, often larger: a
    // sixth more room; then the icon and three buttons of about a line's
    // height with their padding, and the frame's margins.
    const int text = fm.horizontalAdvance(title);
    const int button = fm.height() + 12;
    return text + text / 6 + 4 * button + 24;
}

namespace {

// Widens `window` to `need` pixels, through its layout when the layout fixes
// the window's size.
void widenTo(QWidget *window, int need)
{
    QLayout *l = window->layout();
    if (l && l->sizeConstraint() == QLayout::SetFixedSize) {
        const QMargins m = l->contentsMargins();
        auto *box = qobject_cast<QBoxLayout *>(l);
        auto *grid = qobject_cast<QGridLayout *>(l);
        const bool across = box && (box->direction() == QBoxLayout::LeftToRight ||
                                    box->direction() == QBoxLayout::RightToLeft);
        // An empty item takes no spacing: it only makes the layout as wide.
        const int width = across ? need - window->width() : need - m.left() - m.right();
        auto *spacer = new QSpacerItem(std::max(width, 0), 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
        if (box)
            box->addItem(spacer);
        else if (grid)
            grid->addItem(spacer, grid->rowCount(), 0, 1, std::max(grid->columnCount(), 1));
        else {
            delete spacer;
            l->setSizeConstraint(QLayout::SetMinimumSize);
            window->setMinimumWidth(need);
        }
        l->activate();
        return;
    }
    // A window the user sizes opens as wide; its least width stays its
    // own, whatever the title holds (a document's name).
    if (window->maximumWidth() < need)
        window->setMaximumWidth(need);
    window->resize(std::max(window->width(), need), window->height());
}

// The frame a window manager puts round `window`: its own once it is known;
// before the window is first mapped, that of another shown window of the
// program (the window manager adds the same title bar and borders), so
// that a restored window does not reach below the screen by its title bar.
QMargins frameMarginsOf(const QWidget *window)
{
    const QMargins own(window->geometry().left() - window->frameGeometry().left(),
                       window->geometry().top() - window->frameGeometry().top(),
                       window->frameGeometry().right() - window->geometry().right(),
                       window->frameGeometry().bottom() - window->geometry().bottom());
    if (!own.isNull() || (window->windowFlags() & Qt::FramelessWindowHint))
        return own;
    for (QWidget *other : QApplication::topLevelWidgets()) {
        if (other == window || !other->isVisible() || (other->windowFlags() & Qt::FramelessWindowHint))
            continue;
        const QRect f = other->frameGeometry(), g = other->geometry();
        const QMargins m(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
        if (!m.isNull())
            return m;
    }
    return own;
}

const char *const kFramePending = "qv_frame_pending";

class WindowPlacement : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(watched);
        switch (event->type()) {
        case QEvent::Show:
            if (!event->spontaneous() && placed(w)) {
                centreOnOwner(w);
                PlaceWindowOnScreen(w);
                // A frame not known yet: placed again once the window
                // manager has put it round the window.
                w->setProperty(kFramePending, w->frameGeometry() == w->geometry());
                // A window that sizes itself as it shows (a message box
                // fits its text) is placed again at its final size.
                QTimer::singleShot(0, w, [w] {
                    if (w->isVisible())
                        PlaceWindowOnScreen(w);
                });
            }
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (w->isWindow() && w->property(kFramePending).toBool() && w->frameGeometry() != w->geometry()) {
                w->setProperty(kFramePending, false);
                PlaceWindowOnScreen(w);
            }
            break;
        case QEvent::Hide:
            if (w->isWindow())
                w->setProperty(kFramePending, QVariant());
            break;
        default:
            break;
        }
        return false;
    }

private:
    // A dialog the program put nowhere opens centred on its owner (else on
    // the active window): done here, before the placement, as the dialog's
    // own centring would come after it and take the placement's move for a
    // place chosen by the program.
    static void centreOnOwner(QWidget *w)
    {
        if (!qobject_cast<QDialog *>(w) || w->testAttribute(Qt::WA_Moved) ||
            (w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            return;
        QWidget *owner = w->parentWidget() ? w->parentWidget()->window() : QApplication::activeWindow();
        if (owner == w || (owner && !owner->isVisible()))
            owner = nullptr;
        QRect centre;
        if (owner)
            centre = owner->geometry();
        else if (QScreen *screen = w->screen())
            centre = screen->availableGeometry();
        if (!centre.isValid())
            return;
        QRect r = w->geometry();
        r.moveCenter(centre.center());
        w->setGeometry(r);
    }
    static bool placed(const QWidget *w)
    {
        const Qt::WindowType type = w->windowType();
        return w->isWindow() && (type == Qt::Window || type == Qt::Dialog);
    }
};

}  // namespace

QRect FittedClient(const QRect &client, const QMargins &frame, const QRect &area, const QSize &minimum)
{
    const QRect outer = client.marginsAdded(frame);
    const QSize frameSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QRect fitted = FittedFrame(outer, area, minimum.isValid() ? minimum + frameSize : QSize());
    return fitted.marginsRemoved(frame);
}

void InstallWindowPlacement()
{
    static QPointer<WindowPlacement> filter;
    if (filter || !qApp)
        return;
    filter = new WindowPlacement(qApp);
    qApp->installEventFilter(filter);
}

void PlaceWindowOnScreen(QWidget *window)
{
    if (!window || !window->isWindow() ||
        (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
        return;
    if (qobject_cast<QDialog *>(window)) {
        // Never wider than the screen: a longer title is cut by the title
        // bar, the frame stays in sight.
        int need = TitleBarWidth(window->windowTitle(), window->font());
        if (QScreen *screen = window->screen()) {
            const QMargins frame = frameMarginsOf(window);
            need = std::min(need, screen->availableGeometry().width() - frame.left() - frame.right());
        }
        if (window->frameGeometry().width() < need)
            widenTo(window, need);
    }
    const QMargins margins = frameMarginsOf(window);
    const QRect client = window->geometry();
    QScreen *screen = QGuiApplication::screenAt(client.marginsAdded(margins).center());
    if (!screen)
        screen = window->screen();
    if (!screen)
        return;
    // A window off the desktop first comes back to its edge (FORM_POSITION_CHK),
    // then the whole frame is brought within the screen's available area.
    QRect back = client;
    const QRect frame = client.marginsAdded(margins);
    back.moveTopLeft(client.topLeft() + CheckedFormPosition(frame, screen->virtualGeometry()) - frame.topLeft());
    const QRect fitted = FittedClient(back, margins, screen->availableGeometry(), window->minimumSize());
    if (fitted != client)
        window->setGeometry(fitted);
}

std::optional<ColumnFit> FitColumnWidth(const std::vector<GridColumnWidth> &columns,
                                        const QString &fieldName, int gridWidth,
                                        int scrollBarWidth, int borderWidth)
{
    int target = -1;
    int sum = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        const GridColumnWidth &c = columns[i];
        if (c.fieldName == fieldName) {
            target = static_cast<int>(i);
            continue;
        }
        if (c.visible)
            sum += c.width + borderWidth;
    }
    if (target < 0)
        return std::nullopt;
    const int available = gridWidth - scrollBarWidth - sum - borderWidth;
    if (available > 0 && available < columns[static_cast<size_t>(target)].width)
        return ColumnFit{target, available};
    return std::nullopt;
}

void GRID_COLWIDTH_CONTROL(QTableView *DBGrid, const QString &FieldName, int BorderWidth,
                           const std::function<QString(int column)> &fieldOf)
{
    if (!DBGrid || !DBGrid->model())
        return;
    QHeaderView *header = DBGrid->horizontalHeader();
    std::vector<GridColumnWidth> cols;
    for (int i = 0; i < header->count(); ++i)
        cols.push_back({fieldOf(i), header->sectionSize(i), !header->isSectionHidden(i)});
    const int scroll = DBGrid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, DBGrid);
    if (const auto fit = FitColumnWidth(cols, FieldName, DBGrid->width(), scroll, BorderWidth))
        header->resizeSection(fit->column, fit->width);
}

// ---- Files ----

bool XLS_OPENED_CHK(const QString &XLSFile)
{
    const QFileInfo fi(XLSFile);
    if (!fi.exists())
        return false;
    const QString dir = fi.absolutePath() + u'/';
    // The lock files the office programs put beside a file they have open.
    if (QFileInfo::exists(dir + QStringLiteral(".~lock.") + fi.fileName() + u'#')
        || QFileInfo::exists(dir + QStringLiteral("~$") + fi.fileName()))
        return true;
    // A file marked read-only counts as in use, also for a user whom the
    // system would let write it anyway.
    constexpr auto anyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    if (!(fi.permissions() & anyWrite))
        return true;
    QFile f(XLSFile);
    if (!f.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return true;
    f.close();
    return false;
}

QString GetProductVersion()
{
    const QString v = QCoreApplication::applicationVersion();
    if (v.isEmpty())
        return QString();
    const QVersionNumber n = QVersionNumber::fromString(v);
    if (n.isNull())
        return QString();
    return QStringLiteral("%1.%2.%3").arg(n.majorVersion()).arg(n.minorVersion()).arg(n.microVersion());
}

bool CAN_EDIT(const QString &memberId, const QString &EDIT_ID)
{
    if (memberId.isEmpty())
        return true;
    bool okMember = false, okId = false;
    const qint64 member = memberId.trimmed().toLongLong(&okMember);
    const qint64 id = EDIT_ID.trimmed().toLongLong(&okId);
    if (!okMember || !okId)
        return false;
    return member * 100000 < id && id <= member * 100000 + 100000;
}

// ---- Layout files ----

QString GridLayoutFile(const QString &formName, const QString &suffix)
{
    QString dir = settings::Current().GRIDPass;
    while (dir.endsWith(u'/') || dir.endsWith(u'\\'))
        dir.chop(1);
    return dir + u'/' + formName + suffix + QStringLiteral(".grd");
}

bool EnsureGridFolder()
{
    const QString dir = settings::Current().GRIDPass;
    if (dir.isEmpty())
        return false;
    return QDir().mkpath(dir);
}

void LoadWindowSize(QWidget &w, const QString &formName)
{
    os::Registry reg;
    if (!reg.OpenKey(QStringLiteral("\\") + formName, false))
        return;
    const std::optional<int> width = reg.ReadInteger(QStringLiteral("Width"));
    const std::optional<int> height = reg.ReadInteger(QStringLiteral("Height"));
    if (width && height)
        w.resize(std::max(*width, w.minimumWidth()), std::max(*height, w.minimumHeight()));
}

void SaveWindowSize(const QWidget &w, const QString &formName)
{
    os::Registry reg;
    if (!reg.OpenKey(QStringLiteral("\\") + formName, true))
        return;
    reg.WriteInteger(QStringLiteral("Width"), w.width());
    reg.WriteInteger(QStringLiteral("Height"), w.height());
}

}  // namespace MainHelpers

// ---- The field colour filter ----

FieldColorFilter *FieldColorFilter::instance()
{
    static FieldColorFilter *filter = new FieldColorFilter(QCoreApplication::instance());
    return filter;
}

bool FieldColorFilter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn: {
        auto *w = static_cast<QWidget *>(watched);
        MainHelpers::RefreshFieldColor(w);
        MainHelpers::Imeset(w, MainHelpers::GetImeMode(w));
        break;
    }
    case QEvent::FocusOut:
    case QEvent::ReadOnlyChange:
        MainHelpers::RefreshFieldColor(static_cast<QWidget *>(watched));
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

namespace MainHelpers {
namespace {

// Swallows the tooltips of one window (and of everything in it) while the
// switch is off. One per window, found again by its name.
class HintSwitch : public QObject {
public:
    explicit HintSwitch(QWidget *window) : QObject(window), window_(window)
    {
        setObjectName(QStringLiteral("HintSwitch"));
        qApp->installEventFilter(this);
    }
    bool hide = false;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!hide || event->type() != QEvent::ToolTip)
            return false;
        auto *w = qobject_cast<QWidget *>(watched);
        return w && (w == window_ || window_->isAncestorOf(w));
    }

private:
    QWidget *window_;
};

}  // namespace

BusyWindowScope::BusyWindowScope(QWidget *window) : window_(window)
{
    if (!window)
        return;
    QWidget *focused = QApplication::focusWidget();
    if (focused && window->isAncestorOf(focused))
        focused_ = focused;
    window->setEnabled(false);
}

BusyWindowScope::~BusyWindowScope() { release(); }

void BusyWindowScope::release()
{
    if (released_ || !window_)
        return;
    released_ = true;
    window_->setEnabled(true);
    QWidget *now = QApplication::focusWidget();
    // Still inside the window, or in a window of its own (a message box):
    // where the user is now.
    if (now && (now->window() != window_->window() || window_->isAncestorOf(now)))
        return;
    if (focused_) {
        if (focused_->isVisible() && focused_->isEnabled())
            focused_->setFocus(Qt::OtherFocusReason);
        return;
    }
    // None of the window had the focus: its first reading as it opens. While
    // it is the window the user works in and the focus is nowhere, on its
    // frame or outside every child window (the main window's page tab), its
    // first control takes the keys, so that its function keys work at once.
    QMdiSubWindow *sub = nullptr;
    for (QWidget *p = window_->parentWidget(); p && !sub; p = p->parentWidget())
        sub = qobject_cast<QMdiSubWindow *>(p);
    const bool current = sub ? sub->mdiArea() && sub->mdiArea()->activeSubWindow() == sub : window_->isActiveWindow();
    if (!current || !window_->isVisible())
        return;
    for (QWidget *p = now; p; p = p->parentWidget())
        if (auto *other = qobject_cast<QMdiSubWindow *>(p); other && other != sub)
            return;  // in another child window
    for (QWidget *w = window_->nextInFocusChain(); w && w != window_; w = w->nextInFocusChain()) {
        if (window_->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() &&
            !w->focusProxy()) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void ApplyHintSwitch(QWidget *window)
{
    auto *hs = window->findChild<HintSwitch *>(QStringLiteral("HintSwitch"), Qt::FindDirectChildrenOnly);
    if (!hs)
        hs = new HintSwitch(window);
    hs->hide = settings::Current().Show_Hint != QLatin1String("True");
}

void PaintCaptionPanel(QWidget *panel)
{
    const TMainSettings &s = settings::Current();
    panel->setStyleSheet(QStringLiteral("background-color: %1; color: %2; border: 1px solid %3; padding: 2px;")
                             .arg(settings::ToQColor(s.TitleColor).name(), settings::ToQColor(s.TitleFontColor).name(),
                                  settings::ToQColor(s.BDRColor).name()));
}

namespace {

class LinkLabelFilter : public QObject {
public:
    LinkLabelFilter(QLabel *label, std::function<void()> onClick)
        : QObject(label), label_(label), onClick_(std::move(onClick))
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == label_) {
            switch (event->type()) {
            case QEvent::Enter: label_->setStyleSheet(style(QStringLiteral("red"))); break;
            case QEvent::Leave: label_->setStyleSheet(style(QStringLiteral("blue"))); break;
            case QEvent::MouseButtonRelease:
                if (onClick_)
                    onClick_();
                return true;
            default: break;
            }
        }
        return QObject::eventFilter(watched, event);
    }

    static QString style(const QString &colour)
    {
        return QStringLiteral("color: %1; text-decoration: underline;").arg(colour);
    }

private:
    QLabel *label_;
    std::function<void()> onClick_;
};

}  // namespace

int CheckedUnit(std::initializer_list<UnitButton> buttons, int none)
{
    for (const UnitButton &b : buttons)
        if (b.button->isChecked())
            return b.unit;
    return none;
}

void CheckUnit(std::initializer_list<UnitButton> buttons, int unit, QAbstractButton *fallback)
{
    for (const UnitButton &b : buttons)
        if (b.unit == unit) {
            b.button->setChecked(true);
            return;
        }
    fallback->setChecked(true);
}

QPushButton *DialogButton(QWidget *parent, const QString &text, const char *name)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QHBoxLayout *ButtonRow(std::initializer_list<QPushButton *> buttons)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton *b : buttons)
        row->addWidget(b);
    return row;
}

void MakeLinkLabel(QLabel *label, std::function<void()> onClick)
{
    label->setCursor(Qt::PointingHandCursor);
    label->setStyleSheet(LinkLabelFilter::style(QStringLiteral("blue")));
    label->installEventFilter(new LinkLabelFilter(label, std::move(onClick)));
}

}  // namespace MainHelpers
