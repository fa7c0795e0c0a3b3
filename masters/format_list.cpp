#include "masters/format_list.h"

#include "app/common/main_helpers.h"
#include "app/grid/multi_title_grid.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_list.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "data/modules/report_formats.h"
#include "masters/format_sub.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/os/registry.h"
#include "platform/prompt/wait_cursor.h"
#include "platform/ui/message_box.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScopeGuard>
#include <QToolBar>
#include <QVBoxLayout>

namespace masters {

TF_format_list *F_format_list = nullptr;

namespace rf = report_formats;

namespace {

const QString kFormName = QStringLiteral("F_format_list");
const QString kListStatement =
    QStringLiteral("SELECT * FROM T_FORMAT WHERE FORMAT_KUBUN = :FORMAT_KUBUN ORDER BY FORMAT_CD");

}  // namespace

TF_format_list::TF_format_list(QWidget *owner) : QDialog(owner)
{
    setObjectName(kFormName);
    setWindowTitle(QStringLiteral("書式リスト"));
    // A system menu only: no minimise, maximise or help box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    setMinimumSize(342, 100);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(2);
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    outer->addWidget(ToolBar);

    RxDBGrid1 = new grid::TMultiTitleJvDBGrid(this);
    RxDBGrid1->setObjectName(QStringLiteral("RxDBGrid1"));
    RxDBGrid1->setReadOnly(true);
    RxDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    RxDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    RxDBGrid1->setShowGrid(false);
    const TMainSettings &s = settings::Current();
    RxDBGrid1->TitleBackColor = settings::ToQColor(s.TitleColor);
    RxDBGrid1->TitleBackColorTo = settings::ToQColor(s.TitleColor);
    RxDBGrid1->TitleFontColor = settings::ToQColor(s.TitleFontColor);
    RxDBGrid1->setDataSet(List());
    RxDBGrid1->setColumns({grid::Column("FORMAT_CD", QStringLiteral("コードNo"), 70, Qt::AlignCenter),
                           grid::Column("FORMAT_NAME", QStringLiteral("書式名"), 240)});
    RxDBGrid1->OnDrawColumnCell = [this](grid::CellDraw &c) { drawCell(c); };
    outer->addWidget(RxDBGrid1, 1);

    auto *status = new QHBoxLayout;
    SB_PANEL0 = new QLabel(this);
    SB_PANEL0->setObjectName(QStringLiteral("SB_PANEL0"));
    SB_PANEL0->setAlignment(Qt::AlignCenter);
    SB_HINT = new QLabel(QStringLiteral("行ダブルクリックで書込み"), this);
    SB_HINT->setObjectName(QStringLiteral("SB_HINT"));
    status->addWidget(SB_PANEL0, 1);
    status->addWidget(SB_HINT, 2);
    outer->addLayout(status);

    auto make = [this](const char *name, const QString &caption, const QString &hint, Qt::Key key) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        a->setStatusTip(hint);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        return a;
    };
    A_INSERT = make("A_INSERT", QStringLiteral("新規"), QStringLiteral("書式を新規登録します。"), Qt::Key_F1);
    A_LOAD = make("A_LOAD", QStringLiteral("編集"), QStringLiteral("選択している書式を編集します。"), Qt::Key_F2);
    A_DELETE = make("A_DELETE", QStringLiteral("削除"), QStringLiteral("選択している書式を削除します。"), Qt::Key_F3);
    A_INS_COPY = make("A_INS_COPY", QStringLiteral("コピー"),
                      QStringLiteral("選択している書式をコピーし新規作成します。"), Qt::Key_F4);
    connect(A_INSERT, &QAction::triggered, this, [this] { A_INSERTExecute(); });
    connect(A_LOAD, &QAction::triggered, this, [this] { A_LOADExecute(); });
    connect(A_DELETE, &QAction::triggered, this, [this] { A_DELETEExecute(); });
    connect(A_INS_COPY, &QAction::triggered, this, [this] { A_INS_COPYExecute(); });
    ToolBar->addActions({A_INSERT, A_LOAD, A_DELETE, A_INS_COPY});
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addActions({A_INSERT, A_LOAD, A_DELETE, A_INS_COPY});
    RxDBGrid1->setPopupMenu(PopupMenu1);
    RecordCountCheck();

    connect(RxDBGrid1, &QAbstractItemView::doubleClicked, this, [this] { Choose(); });
    // Every change of the rows repaints the grid.
    if (ds::ClientDataSet *l = List())
        connect(l, &ds::ClientDataSet::dataSetChanged, RxDBGrid1->viewport(), qOverload<>(&QWidget::update));

    // The layout the user left, when there is one (a bad file is ignored).
    RxDBGrid1->LoadLayout(kFormName);
    readBounds();
    qApp->installEventFilter(this);
}

TF_format_list::~TF_format_list()
{
    qApp->removeEventFilter(this);
    if (ds::ClientDataSet *l = List())
        l->Close();
    os::Registry reg;
    if (reg.OpenKey(u'\\' + kFormName, true)) {
        const QRect g = geometry();
        reg.WriteBounds(g.top(), g.left(), g.width(), g.height());
    }
}

ds::ClientDataSet *TF_format_list::List() const { return DM_db_list ? DM_db_list->CDS_FORMAT_LIST : nullptr; }

void TF_format_list::readBounds()
{
    resize(342, 400);
    os::Registry reg;
    if (reg.OpenKey(u'\\' + kFormName, true)) {
        const os::Registry::Bounds b = reg.ReadBounds();
        if (b.top && b.left && b.width && b.height) {
            setGeometry(*b.left, *b.top, std::max(*b.width, minimumWidth()), std::max(*b.height, minimumHeight()));
            return;
        }
    }
    if (QWidget *owner = parentWidget())
        move(owner->geometry().center() - QPoint(width() / 2, height() / 2));
}

void TF_format_list::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    SELECT_FLG = false;
    MainHelpers::ApplyHintSwitch(this);
    if (!QFileInfo::exists(grid::TMultiTitleJvDBGrid::LayoutFilePath(kFormName)))
        MainHelpers::GRID_COLWIDTH_CONTROL(RxDBGrid1, QStringLiteral("FORMAT_NAME"), 0,
                                           [this](int c) { return RxDBGrid1->column(c).fieldName; });
    RxDBGrid1->setFocus();
    MainHelpers::FORM_POSITION_CHK(this);
}

void TF_format_list::closeEvent(QCloseEvent *event)
{
    // Never refused; the layout is kept when the settings ask for it.
    RxDBGrid1->SaveLayout(kFormName);
    QDialog::closeEvent(event);
}

// ---------------------------------------------------------------- the list

void TF_format_list::A_DATASET_OPENExecute()
{
    ds::ClientDataSet *l = List();
    if (!l || !DM_db_m)
        return;
    l->Close();
    l->CommandText = kListStatement;
    l->Params().clear();
    l->Params().insert(QStringLiteral("FORMAT_KUBUN"), CALL);
    l->Open(DM_db_m->SQLC_DB);
    RecordCountCheck();
}

void TF_format_list::RecordCountCheck()
{
    ds::ClientDataSet *l = List();
    const bool rows = l && l->Active() && !l->IsEmpty();
    RxDBGrid1->setVerticalScrollBarPolicy(l && l->Active() && l->RecordCount() > 1 ? Qt::ScrollBarAsNeeded
                                                                                   : Qt::ScrollBarAlwaysOff);
    A_INSERT->setEnabled(true);
    A_LOAD->setEnabled(rows);
    A_DELETE->setEnabled(rows);
    A_INS_COPY->setEnabled(rows);
}

void TF_format_list::Choose()
{
    ds::ClientDataSet *l = List();
    if (!l || !l->Active() || l->IsEmpty())
        return;
    FORMAT_ID = l->FieldByName(QStringLiteral("FORMAT_ID")).AsString();
    SELECT_FLG = true;
    accept();
}

void TF_format_list::refreshLookup()
{
    if (ds::ClientDataSet *f = DM_db_lookup ? DM_db_lookup->CDS_T_FORMAT : nullptr; f && f->Active())
        f->Refresh();
}

void TF_format_list::afterEditor(const std::optional<QString> &saved)
{
    update();
    if (saved) {
        refreshLookup();
        A_DATASET_OPENExecute();
        if (ds::ClientDataSet *l = List(); l && l->Active())
            l->Locate(QStringLiteral("FORMAT_ID"), *saved);
    }
    RecordCountCheck();
    RxDBGrid1->setFocus();
}

void TF_format_list::A_INSERTExecute()
{
    ds::ClientDataSet *l = List();
    if (!l || !l->Active() || !DM_db_m->DB_CONNECT_CHK())
        return;
    FormatEditRequest rq;
    rq.mode = FormatEditRequest::New;
    rq.kind = CALL;
    afterEditor(RunFormatEditor(this, rq));
}

void TF_format_list::A_INS_COPYExecute()
{
    ds::ClientDataSet *l = List();
    if (!l || !l->Active() || l->IsEmpty() || !DM_db_m->DB_CONNECT_CHK())
        return;
    FormatEditRequest rq;
    rq.mode = FormatEditRequest::Copy;
    rq.kind = CALL;
    rq.copyFrom = l;
    // No template book is copied: the copy starts without one (an invoice
    // or order copy keeps the source's unused second path).
    rq.xlsPath1.clear();
    rq.xlsPath2.clear();
    afterEditor(RunFormatEditor(this, rq));
}

void TF_format_list::A_LOADExecute()
{
    ds::ClientDataSet *l = List();
    if (!l || !l->Active() || l->IsEmpty() || !DM_db_m->DB_CONNECT_CHK())
        return;
    FormatEditRequest rq;
    rq.mode = FormatEditRequest::Edit;
    rq.kind = l->FieldByName(QStringLiteral("FORMAT_KUBUN")).AsString();
    rq.formatId = l->FieldByName(QStringLiteral("FORMAT_ID")).AsString();
    rq.oldCd = l->FieldByName(QStringLiteral("FORMAT_CD")).AsString();
    afterEditor(RunFormatEditor(this, rq));
}

void TF_format_list::A_DELETEExecute()
{
    ds::ClientDataSet *l = List();
    if (!l || !l->Active() || l->IsEmpty() || !DM_db_m->DB_CONNECT_CHK())
        return;
    const QString id = l->FieldByName(QStringLiteral("FORMAT_ID")).AsString();
    std::optional<rf::FormatKind> use;
    try {
        use = rf::FirstUse(DM_db_m->SQLC_DB, id);
    } catch (const std::exception &) {
        MessageBox::error(QStringLiteral("削除エラーが発生しました。"), this);
        return;
    }
    if (use) {
        MessageBox::warning(rf::InUseText(*use), this);
        return;
    }
    const MessageBox::Result r = MessageBox::show(
        {MessageBox::Icon::Warning, MessageBox::Buttons::YesNo, MessageBox::Result::No, kFormatDeleteQuestion, {}},
        this);
    update();
    if (r != MessageBox::Result::Yes)
        return;
    bool ok = false;
    {
        WaitCursor wait;
        ok = DM_db_m->FORMAT_DELETE(id);
        if (ok) {
            const int rec = l->RecNo();
            A_DATASET_OPENExecute();
            if (l->RecordCount() > 0)
                l->SetRecNo(std::min(rec, l->RecordCount()));
            refreshLookup();
        }
    }
    if (!ok)
        MessageBox::error(
            DM_db_m->FailureText(QStringLiteral("削除エラーが発生しました。"), QStringLiteral("書式"), QStringLiteral("削除")),
            this);
    RecordCountCheck();
}

// ---------------------------------------------------------------- drawing

void TF_format_list::drawCell(grid::CellDraw &c)
{
    if (!c.painter)
        return;
    const TMainSettings &s = settings::Current();
    const QPalette pal = QApplication::palette();
    const bool focused = c.selected && RxDBGrid1->hasFocus();
    c.textColor = pal.color(QPalette::WindowText);
    c.background = focused ? settings::ToQColor(s.SelectGridColor) : pal.color(QPalette::Base);
    c.DrawDefault();
    if (!focused)
        return;
    c.painter->save();
    c.painter->setPen(settings::ToQColor(s.SelectGridBorderColor));
    const QRect r = c.rect.adjusted(0, 0, -1, -1);
    c.painter->drawLine(r.topLeft(), r.topRight());
    c.painter->drawLine(r.bottomLeft(), r.bottomRight());
    if (c.column == 0)
        c.painter->drawLine(r.topLeft(), r.bottomLeft());
    if (c.column == RxDBGrid1->columnCount() - 1)
        c.painter->drawLine(r.topRight(), r.bottomRight());
    c.painter->restore();
}

// ---------------------------------------------------------------- keys

bool TF_format_list::keyPress(QWidget *w, QKeyEvent *key)
{
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    const bool inGrid = w == RxDBGrid1 || RxDBGrid1->isAncestorOf(w);
    if (inGrid && (key->key() == Qt::Key_Insert || (mods == Qt::ControlModifier && key->key() == Qt::Key_Delete)))
        return true;  // the grid never adds or deletes rows itself
    if (mods != Qt::NoModifier)
        return false;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (inGrid) {
            if (RxDBGrid1->IsEditing())
                return false;
            Choose();
            return true;
        }
        focusNextChild();
        return true;
    case Qt::Key_Up:
        if (inGrid) {
            ds::ClientDataSet *l = List();
            if (!l || !l->Active() || l->IsEmpty() || l->RecNo() <= 1) {
                focusPreviousChild();
                return true;
            }
            return false;
        }
        focusPreviousChild();
        return true;
    case Qt::Key_Down:
        if (inGrid)
            return false;
        focusNextChild();
        return true;
    default:
        return false;
    }
}

bool TF_format_list::eventFilter(QObject *watched, QEvent *event)
{
    auto *w = qobject_cast<QWidget *>(watched);
    if (event->type() == QEvent::KeyPress && w && w->window() == this &&
        keyPress(w, static_cast<QKeyEvent *>(event)))
        return true;
    if (w == RxDBGrid1 && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        RxDBGrid1->viewport()->update();
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- the pick call

std::optional<PickResult> PickFormat(const PickRequest &request, QWidget *owner)
{
    if (!DM_db_m || !DM_db_list)
        return std::nullopt;
    TF_format_list list(owner);
    F_format_list = &list;
    auto clear = qScopeGuard([] { F_format_list = nullptr; });
    list.CALL = request.call;
    list.A_DATASET_OPENExecute();
    if (!request.locate.isEmpty())
        if (ds::ClientDataSet *l = list.List(); l && l->Active())
            l->Locate(QStringLiteral("FORMAT_ID"), request.locate);
    list.exec();
    if (!list.SELECT_FLG || list.FORMAT_ID.isEmpty())
        return std::nullopt;
    PickResult r;
    r.value = list.FORMAT_ID;
    return r;
}

}  // namespace masters
