/*
 * Shows the estimate's header read-only beside the editable cover texts of its budget, and stores
 * those texts in the estimate's T_MITSUMORI_Y row. The constructor builds the widgets; the first
 * show opens the cover row in the data module's data set and binds the editors to it. The title
 * dialog edits that same row, so its changes wait there until this window saves. Saving and
 * answering Yes on close both run through apply(), which checks the estimate again in the database
 * before writing. Typed text must be committed from the bindings into the data set before anything
 * asks whether the row has changed.
 */
#include "editors/purchasing/yosan_info.h"

#include "app/common/dialog_keys.h"
#include "app/common/main_helpers.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "data/modules/pick_lists.h"
#include "editors/purchasing/yosan_commands.h"
#include "editors/purchasing/yosan_model.h"
#include "editors/window/command_table.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/field_binding.h"
#include "platform/os/registry.h"
#include "platform/prompt/message_box.h"
#include "platform/ui/edit_widgets.h"

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

#include <stdexcept>

const QString TF_yosan_sub_edit::FormName = QStringLiteral("F_yosan_sub_edit");
const QString TF_yosan_sub_edit::SaveErrorText = QStringLiteral("登録エラーが発生しました。");
const QString TF_yosan_sub_edit::ConflictText =
    QStringLiteral("登録エラーが発生しました。\r\n\r\n編集中に他のユーザによりこのデータが変更または削除された可能性があります。"
                   "\r\n編集を中止して再度開き直してください。");
const QString TF_yosan_sub_edit::CloseQuestion = QStringLiteral("内容を保存しますか？");
const QString TF_yosan_sub_edit::LockedText = QStringLiteral("この見積書はロックされています。");
const QString TF_yosan_sub_edit::DeletedText = QStringLiteral("この見積書は他のクライアントで削除されました。");

namespace {

// A_LIST is missing from the toolbar table below: it is reached by F4 or by the drop-down button
// of items 1 to 6.
const window::ActionSet &Specs()
{
    static const window::ActionSet specs = {
        {"A_SAVE", "保存", "Ctrl+S", "実行予算書の情報を保存します。"},
        {"A_STR_TITLE", "項目タイトルの編集", "", "項目のタイトルを編集します。"},
        {"A_CLOSE", "閉じる", "", "この画面を閉じます。"},
        {"A_LIST", "A_LIST", "F4", ""},
    };
    return specs;
}

const window::CommandTable &Places()
{
    static const window::CommandTable table = {
        {"toolbar", "A_SAVE", "保存(&S)"},
        {"toolbar", "A_STR_TITLE", "項目編集(&E)"},
        {"toolbar", "-"},
        {"toolbar", "A_CLOSE", " 閉じる(&C) "},
    };
    return table;
}

// The constructor reads the window size from this key and the destructor writes it back, so both
// must build the same path.
QString key() { return QStringLiteral("\\") + TF_yosan_sub_edit::FormName; }

// A closed or empty data set and an unknown field name all give an empty string, so callers can
// fill boxes without testing first.
QString fieldText(const ds::ClientDataSet &d, const QString &f)
{
    const ds::Field *field = d.Active() && !d.IsEmpty() ? d.FindField(f) : nullptr;
    return field ? field->AsString() : QString();
}

}  // namespace

TF_yosan_sub_edit::TF_yosan_sub_edit(TYosanModel &budget, TDM_db_m &m, QWidget *owner)
    : QDialog(owner), budget_(budget), m_(m)
{
    setObjectName(FormName);
    setWindowTitle(QStringLiteral("情報"));
    setModal(true);
    // The minimum also bounds the stored size applied at the end of the constructor: a saved 600 x
    // 400 would still open at 839 x 498.
    setMinimumSize(839, 498);
    resize(839, 498);
    actions_ = window::MakeActions(*this, Specs());
    for (const window::ActionSpec &s : Specs())
        Action(QString::fromLatin1(s.name))->setStatusTip(QString::fromUtf8(s.hint));
    connect(Action(QStringLiteral("A_SAVE")), &QAction::triggered, this, [this] { A_SAVEExecute(); });
    connect(Action(QStringLiteral("A_STR_TITLE")), &QAction::triggered, this, [this] { A_STR_TITLEExecute(); });
    // Goes through close() so that closeEvent() can ask about unsaved texts.
    connect(Action(QStringLiteral("A_CLOSE")), &QAction::triggered, this, [this] { close(); });
    connect(Action(QStringLiteral("A_LIST")), &QAction::triggered, this, [this] { A_LISTExecute(); });

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    const window::CommandBars bars =
        window::BuildCommands(*this, Places(), [this](const QString &n) { return Action(n); });
    ToolBar1 = bars.toolBar;
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    outer->addWidget(ToolBar1);

    auto *body = new QWidget(this);
    auto *grid = new QGridLayout(body);
    outer->addWidget(body, 1);

    // The estimate's header, read-only and out of the tab order.
    const TMainSettings &s = settings::Current();
    ds::ClientDataSet &h = budget_.Header();
    // Each box is filled once, here, and is not bound to the data set; a later change in the
    // header does not reach it. The field name is also the key in HeaderBoxes, by which the status
    // box is found again below.
    auto header = [&](const QString &caption, const QString &field, int row, int col) {
        auto *label = new QLabel(caption, body);
        auto *box = new QLineEdit(body);
        box->setObjectName(QStringLiteral("E_") + field);
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
        box->setStyleSheet(QStringLiteral("background: %1;").arg(settings::ToQColor(s.ReadOnlyColor).name()));
        box->setText(fieldText(h, field));
        HeaderBoxes.insert(field, box);
        grid->addWidget(label, row, col);
        grid->addWidget(box, row, col + 1);
    };
    header(QStringLiteral("見積No"), QStringLiteral("M_NO"), 0, 0);
    header(QStringLiteral("見積日"), QStringLiteral("M_DATE"), 1, 0);
    header(QStringLiteral("顧客名"), QStringLiteral("CUST_NAME"), 2, 0);
    header(QStringLiteral("見積先"), QStringLiteral("M_SAKI"), 3, 0);
    header(QStringLiteral("工事名"), QStringLiteral("KOJI_NAME"), 4, 0);
    header(QStringLiteral("担当者"), QStringLiteral("SYAIN_NAME"), 5, 0);
    header(QStringLiteral("状況"), QStringLiteral("JYOKYO_FLG"), 6, 0);
    header(QStringLiteral("見積書メモ"), QStringLiteral("M_BIKOU"), 7, 0);
    // The captions of these eight come from the estimate itself, out of the matching _STR fields.
    // They follow the fixed rows 0 to 7: i = 1 lands on row 8 and i = 8 on row 15.
    for (int i = 1; i <= 8; ++i)
        header(fieldText(h, QStringLiteral("M_KOMOKU%1_STR").arg(i)), QStringLiteral("M_KOMOKU%1").arg(i), 7 + i, 0);
    // The status takes its text colour from the lookup table. Without the lookup module, an open
    // table, a status text or a matching row, it keeps the normal window text colour.
    if (QLineEdit *status = HeaderBoxes.value(QStringLiteral("JYOKYO_FLG"))) {
        QColor c = palette().color(QPalette::WindowText);
        ds::ClientDataSet *statuses = DM_db_lookup ? DM_db_lookup->CDS_T_JYOKYO_FLG : nullptr;
        if (statuses && statuses->Active() && !status->text().isEmpty()) {
            const QVariant fc = statuses->Lookup(QStringLiteral("JYOKYO_FLG"), status->text(),
                                                 QStringLiteral("FONT_COLOR"));
            if (!fc.isNull())
                c = settings::ToQColor(fc.toInt());
        }
        QPalette p = status->palette();
        p.setColor(QPalette::Text, c);
        status->setPalette(p);
    }

    // The budget's own cover texts.
    grid->addWidget(new QLabel(QStringLiteral("実行予算メモ"), body), 0, 2);
    E_Y_BIKOU = new QPlainTextEdit(body);
    E_Y_BIKOU->setObjectName(QStringLiteral("E_Y_BIKOU"));
    grid->addWidget(E_Y_BIKOU, 0, 3, 3, 1);
    // Each item spans two grid rows below the memo: i = 0 starts on row 3, i = 6 on row 15, i = 8
    // on row 19. Items 1 to 6 are single-line boxes with a picker, items 7 to 9 are memos stored
    // at index i - 6.
    for (int i = 0; i < 9; ++i) {
        L_Y_KOMOKU_STR[i] = new QLabel(body);
        grid->addWidget(L_Y_KOMOKU_STR[i], 3 + i * 2, 2);
        if (i < 6) {
            auto *e = new ui::ButtonEdit(body);
            e->setGlyph(ui::ButtonEdit::Glyph::DropDown);
            e->setObjectName(QStringLiteral("E_Y_KOMOKU%1").arg(i + 1));
            connect(e, &ui::ButtonEdit::buttonClicked, this, [this, e] {
                // A_LISTExecute() works on the focused widget, so the item must have the focus
                // before the call; otherwise the picker would serve another item or none.
                e->setFocus();
                A_LISTExecute();
            });
            E_Y_KOMOKU[i] = e;
            grid->addWidget(e, 3 + i * 2, 3, 2, 1);
        } else {
            auto *memo = new QPlainTextEdit(body);
            memo->setObjectName(QStringLiteral("E_Y_KOMOKU%1").arg(i + 1));
            M_Y_KOMOKU[i - 6] = memo;
            grid->addWidget(memo, 3 + i * 2, 3, 2, 1);
        }
    }
    auto *titleButton = new QPushButton(QStringLiteral("…"), body);
    titleButton->setToolTip(QStringLiteral("項目タイトルの編集"));
    // Without a focus policy a click leaves the focus in the item being edited, and the Tab, Enter
    // and arrow movement passes the button by.
    titleButton->setFocusPolicy(Qt::NoFocus);
    connect(titleButton, &QPushButton::clicked, this, [this] { A_STR_TITLEExecute(); });
    grid->addWidget(titleButton, 2, 2);

    os::Registry reg;
    if (reg.OpenKey(key(), false)) {
        const os::Registry::Bounds b = reg.ReadBounds();
        // Only the size is applied, and only when both numbers are there and positive; a first
        // start keeps the default size.
        if (b.width && b.height && *b.width > 0 && *b.height > 0)
            resize(*b.width, *b.height);
    }
}

TF_yosan_sub_edit::~TF_yosan_sub_edit()
{
    // The cover data set belongs to the data module, not to this window, so the bindings that tie
    // it to these widgets are removed first, while the widgets still exist.
    for (ds::FieldBinding *b : findChildren<ds::FieldBinding *>())
        delete b;
    os::Registry reg;
    if (reg.OpenKey(key(), true)) {
        // For a maximized window the normal geometry is the size it would return to, so the next
        // opening does not start at full-screen size.
        const QRect b = normalGeometry().isValid() ? normalGeometry() : geometry();
        reg.WriteBounds(b.top(), b.left(), b.width(), b.height());
        reg.CloseKey();
        reg.Flush();
    }
}

// Borrowed from the data module. The title dialog gets the same data set, which is how its edits
// join those of this window.
ds::ClientDataSet &TF_yosan_sub_edit::Cover() const { return *m_.CDS_MITSUMORI_Y; }

void TF_yosan_sub_edit::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Qt can deliver a show event again, for instance after the window was minimized. Running the
    // rest twice would reopen the cover, losing unsaved texts, and bind each editor a second time.
    if (shown_)
        return;
    shown_ = true;
    MainHelpers::ApplyHintSwitch(this);
    ds::ClientDataSet &c = Cover();
    // The data set may still be open from an earlier use, and the new M_ID takes effect only when
    // it is opened again.
    c.Close();
    c.Params().insert(QStringLiteral("M_ID"), fieldText(budget_.Header(), QStringLiteral("M_ID")));
    c.Open(m_.SQLC_DB);
    fresh_ = c.IsEmpty();
    if (fresh_) {
        // An estimate without its cover row gets an empty one in the window;
        // it is stored with the first save, and not at all when the user
        // saves nothing.
        c.Append();
        c.FieldByName(QStringLiteral("M_ID")).SetAsString(fieldText(budget_.Header(), QStringLiteral("M_ID")));
        c.Post();
        // Taken after the post, so that the empty row itself does not count as a change; changed()
        // compares against this point.
        freshPoint_ = c.SavePoint();
    }
    new ds::FieldBinding(c, QStringLiteral("Y_BIKOU"), E_Y_BIKOU);
    for (int i = 0; i < 6; ++i)
        new ds::FieldBinding(c, QStringLiteral("Y_KOMOKU%1").arg(i + 1), E_Y_KOMOKU[i]);
    for (int i = 0; i < 3; ++i)
        new ds::FieldBinding(c, QStringLiteral("Y_KOMOKU%1").arg(i + 7), M_Y_KOMOKU[i]);
    showTitles();
    // Opening a locked estimate gives no message; the editors just become read-only. The message
    // comes when the user tries to save, pick or edit titles.
    const bool locked = LockCheck(false);
    for (QWidget *w : std::initializer_list<QWidget *>{E_Y_BIKOU, E_Y_KOMOKU[0], E_Y_KOMOKU[1], E_Y_KOMOKU[2],
                                                       E_Y_KOMOKU[3], E_Y_KOMOKU[4], E_Y_KOMOKU[5], M_Y_KOMOKU[0],
                                                       M_Y_KOMOKU[1], M_Y_KOMOKU[2]}) {
        // The two editor classes share no base with setReadOnly(), hence the two casts; exactly
        // one of them succeeds for each widget in the list.
        if (auto *l = qobject_cast<QLineEdit *>(w))
            l->setReadOnly(locked);
        if (auto *p = qobject_cast<QPlainTextEdit *>(w))
            p->setReadOnly(locked);
        w->installEventFilter(this);
    }
    E_Y_BIKOU->setFocus();
}

void TF_yosan_sub_edit::showTitles()
{
    for (int i = 0; i < 9; ++i) {
        const QString title = fieldText(Cover(), QStringLiteral("Y_KOMOKU%1_STR").arg(i + 1));
        L_Y_KOMOKU_STR[i]->setText(title);
        // An item without a title is still named (a screen reader, a
        // recovery copy of the fields).
        QWidget *item = i < 6 ? static_cast<QWidget *>(E_Y_KOMOKU[i]) : M_Y_KOMOKU[i - 6];
        item->setAccessibleName(title.isEmpty() ? QStringLiteral("項目%1").arg(i + 1) : title);
    }
}

bool TF_yosan_sub_edit::LockCheck(bool dlg)
{
    // This is the lock as the budget model knows it, without a query here. apply() reads the lock
    // from the database again, since it may have been set after the budget was loaded.
    if (!budget_.Locked())
        return false;
    if (dlg)
        MessageBox::warning(LockedText, this);
    return true;
}

bool TF_yosan_sub_edit::HasUnsavedWork() const
{
    const ds::ClientDataSet &c = Cover();
    // Text still sitting in an editor counts too, although the data set has not seen it yet. While
    // A_COMMITExecute() closes the window after its save, nothing is reported.
    return isVisible() && !closing_ && (changed() || (c.Active() && ds::FieldBinding::HasPending(c)));
}

bool TF_yosan_sub_edit::changed() const
{
    const ds::ClientDataSet &c = Cover();
    if (!c.Active())
        return false;
    // A new cover row counts as changed once something was typed into it.
    return c.Editing() || (fresh_ ? c.SavePoint() != freshPoint_ : c.ChangeCount() > 0);
}

bool TF_yosan_sub_edit::apply()
{
    ds::ClientDataSet &c = Cover();
    if (!c.Active())
        return false;
    // Moves the typed text into the row first; a refused text stops the save before the database
    // is touched.
    if (!ds::FieldBinding::CommitPending(c))
        return false;
    if (c.Editing())
        c.Post();
    // Only the items this window changed are written, each only while it
    // still holds what was read: another workstation's save of the same item
    // meanwhile refuses this one, and the typed texts stay in the window.
    // The estimate's row is held while the cover is written, so that it is
    // not locked elsewhere in between; locked meanwhile, nothing is written.
    // An estimate deleted meanwhile gets no cover row of its own.
    bool lockedElsewhere = false, deletedElsewhere = false, coverStep = false;
    // Read before the routine because both the locking query and the later check for a competing
    // row need it.
    const QString mId = fieldText(c, QStringLiteral("M_ID"));
    const bool ok = m_.RunRoutine(
        1,
        [&](fb::Connection &conn) {
            // WITH LOCK makes Firebird hold the row until the transaction ends, so closing the
            // statement below does not release it.
            fb::Statement row(conn, QStringLiteral("SELECT LOCK_FLG FROM T_MITSUMORI WHERE M_ID = :M_ID WITH LOCK"));
            row.set(QStringLiteral("M_ID"), mId);
            row.open();
            const bool found = row.fetch();
            // Null and empty both mean unlocked; any other text is a mark.
            const bool marked = found && !row.isNull(0) && !row.asString(0).isEmpty();
            row.close();
            if (!found) {
                // The throw is what abandons the routine; the flag carries the reason out, so that
                // the right message can be chosen after it.
                deletedElsewhere = true;
                throw std::runtime_error(DeletedText.toStdString());
            }
            if (marked) {
                // A mark only counts while the lock feature is in use: with a marked estimate but
                // no T_LOCK row having USE_FLG = 1, the save goes on.
                fb::Statement feature(conn, QStringLiteral("SELECT COUNT(*) FROM T_LOCK WHERE USE_FLG = 1"));
                feature.open();
                lockedElsewhere = feature.fetch() && feature.asInt(0) > 0;
                if (lockedElsewhere)
                    throw std::runtime_error(LockedText.toStdString());
            }
            // Tells later which row was busy: still false, it was the estimate's; true, it was the
            // cover's. The message names the document accordingly.
            coverStep = true;
            TDM_db_m::ApplyOrThrow(c, conn);
        },
        [&c] { c.MergeChangeLog(); });
    if (ok) {
        // The row is stored now, so changed() goes by ChangeCount() from here on.
        fresh_ = false;
        return true;
    }
    // A new cover row that another workstation stored first is a conflict
    // too (its texts are not overwritten).
    bool storedElsewhere = false;
    // Asked only when no other reason is known, after the routine has ended. An existing row for
    // this M_ID then explains why the new one could not be inserted.
    if (fresh_ && !lockedElsewhere && !deletedElsewhere && !m_.LastRowBusy) {
        try {
            fb::Statement q(m_.SQLC_DB, QStringLiteral("SELECT COUNT(*) FROM T_MITSUMORI_Y WHERE M_ID = :M_ID"));
            q.set(QStringLiteral("M_ID"), mId);
            // If this query fails as well, the flag stays false and the user gets the general save
            // error instead of a second one.
            q.open();
            storedElsewhere = q.fetch() && q.asInt(0) > 0;
        } catch (const std::exception &) {
        }
    }
    // Held by another workstation's save: said so, and the typed texts stay
    // for another try (the estimate's row or the cover's own).
    QString text = SaveErrorText;
    // The most specific reason wins. The general text remains only when neither a lock, a
    // deletion, a busy row nor a conflict is known.
    if (lockedElsewhere)
        text = LockedText;
    else if (deletedElsewhere)
        text = DeletedText;
    else if (m_.LastRowBusy)
        text = m_.FailureText(SaveErrorText, coverStep ? QStringLiteral("実行予算書") : QStringLiteral("見積書"));
    else if (c.LastApplyConflict() || storedElsewhere)
        text = ConflictText;
    MessageBox::error(text, this);
    return false;
}

bool TF_yosan_sub_edit::A_SAVEExecute()
{
    // Without a connection the lock is not looked at, so the user does not get the lock message on
    // top.
    if (!m_.DB_CONNECT_CHK() || LockCheck(true))
        return false;
    return apply();
}

bool TF_yosan_sub_edit::A_COMMITExecute()
{
    if (!m_.DB_CONNECT_CHK() || !apply())
        return false;
    // Lets closeEvent() accept at once instead of asking about texts that were just saved. It is
    // reset afterwards because the window object may outlive the close.
    closing_ = true;
    close();
    closing_ = false;
    return true;
}

void TF_yosan_sub_edit::A_STR_TITLEExecute()
{
    if (LockCheck(true) || !Cover().Active())
        return;
    TF_yosan_str_title dlg(Cover(), this);
    yosan::Exec(dlg);
    // The titles are read back from the cover row whatever the dialog returned, since it has no
    // way to discard them. They reach the database with the next save of this window.
    showTitles();
}

// Gives Y_KOMOKU1 for index 0 up to Y_KOMOKU6 for index 5. For any other widget, the three memos
// included, the name is empty and the picker does not open.
QString TF_yosan_sub_edit::itemField(QWidget *w) const
{
    for (int i = 0; i < 6; ++i)
        if (E_Y_KOMOKU[i] == w)
            return QStringLiteral("Y_KOMOKU%1").arg(i + 1);
    return {};
}

void TF_yosan_sub_edit::A_LISTExecute()
{
    QWidget *w = focusWidget();
    const QString field = itemField(w);
    if (field.isEmpty() || !PickLists)
        return;
    if (LockCheck(true))
        return;
    // The cast holds because itemField() has just matched the widget against the array of line
    // edits.
    auto *edit = static_cast<QLineEdit *>(w);
    PickRequest r;
    r.call = QStringLiteral("予算");
    r.fieldName = field;
    // What already stands in the item is handed to the picker as its filter.
    r.filter = edit->text();
    const std::optional<PickResult> picked = PickLists->Pick(PickKind::MidashiKomoku, r, this);
    if (!picked)
        return;
    ds::ClientDataSet &c = Cover();
    // The value is written to the field directly rather than typed into the box, so the row must
    // be put into edit mode here.
    if (!c.Editing())
        c.Edit();
    c.FieldByName(field).SetAsString(picked->value);
    // Shows what the field holds after the assignment, so that box and row agree.
    edit->setText(c.FieldByName(field).AsString());
    edit->end(false);
    focusNextChild();
}

void TF_yosan_sub_edit::closeEvent(QCloseEvent *e)
{
    if (closing_ || LockCheck(false)) {
        e->accept();
        return;
    }
    ds::ClientDataSet &c = Cover();
    // Text a field refused is unsaved input as well: the close asks.
    const bool refused = c.Active() && !ds::FieldBinding::CommitPending(c);
    if (!changed() && !refused) {
        e->accept();
        return;
    }
    NoteCloseDeclined(true);
    switch (MessageBox::confirm(CloseQuestion, MessageBox::Buttons::YesNoCancel, MessageBox::Result::Yes, this)) {
    case MessageBox::Result::No: {
        // The open edit is dropped first, then the changes already posted. For a new cover row
        // that includes the appended row, so nothing of it is stored.
        if (c.Editing())
            c.Cancel();
        c.CancelUpdates();
        e->accept();
        return;
    }
    case MessageBox::Result::Yes:
        // A save that fails keeps the window open with the edits, unsaved.
        if (m_.DB_CONNECT_CHK() && apply()) {
            e->accept();
            return;
        }
        // Replaces the true noted before the question: here the user agreed to close and the save
        // failed, while Cancel leaves that true in place.
        NoteCloseDeclined(false);
        e->ignore();
        return;
    default: e->ignore(); return;
    }
}

bool TF_yosan_sub_edit::eventFilter(QObject *o, QEvent *e)
{
    // The lock is tested on every key, for the ten cover editors that showEvent() put under this
    // filter. On a locked estimate Enter is swallowed, while Tab and the arrows pass.
    if (e->type() == QEvent::KeyPress && LockCheck(false)) {
        // A locked estimate: only moving around.
        const int k = static_cast<QKeyEvent *>(e)->key();
        if (k != Qt::Key_Up && k != Qt::Key_Down && k != Qt::Key_Left && k != Qt::Key_Right && k != Qt::Key_Tab &&
            k != Qt::Key_Backtab)
            return true;
    }
    return QDialog::eventFilter(o, e);
}

void TF_yosan_sub_edit::keyPressEvent(QKeyEvent *e)
{
    if (qobject_cast<QPlainTextEdit *>(focusWidget()))
        return QDialog::keyPressEvent(e);
    if (e->key() == Qt::Key_Escape)
        return;
    // Enter moves on like Down. Left to QDialog it would press the default button, which the title
    // button can become by itself in a dialog.
    if (!(e->modifiers() & Qt::AltModifier)) {
        switch (e->key()) {
        case Qt::Key_Down:
        case Qt::Key_Return:
        case Qt::Key_Enter: focusNextChild(); return;
        case Qt::Key_Up: focusPreviousChild(); return;
        default: break;
        }
    }
    QDialog::keyPressEvent(e);
}

// ============================================================ titles

TF_yosan_str_title::TF_yosan_str_title(ds::ClientDataSet &cover, QWidget *owner) : QDialog(owner), cover_(cover)
{
    setObjectName(QStringLiteral("F_yosan_str_title"));
    setWindowTitle(QStringLiteral("項目タイトルの編集"));
    setModal(true);
    auto *grid = new QGridLayout(this);
    for (int i = 0; i < 9; ++i) {
        E_STR[i] = new QLineEdit(this);
        E_STR[i]->setObjectName(QStringLiteral("E_Y_KOMOKU%1_STR").arg(i + 1));
        // Bound to the row the information window is editing, so there is no copy to carry back
        // when this dialog ends.
        new ds::FieldBinding(cover_, QStringLiteral("Y_KOMOKU%1_STR").arg(i + 1), E_STR[i]);
        grid->addWidget(new QLabel(QStringLiteral("項目%1").arg(i + 1), this), i, 0);
        grid->addWidget(E_STR[i], i, 1);
    }
    // Escape closes at once, keeping what was typed (posted by done()).
    MainHelpers::CloseOnEscape(this);
}

// Closing the dialog also ends here, because QDialog turns a close into a reject. The commit must
// precede the removal of the bindings, which are what carry the text into the row.
void TF_yosan_str_title::done(int r)
{
    // What was typed is posted: the information window sees it unsaved.
    ds::FieldBinding::CommitPending(cover_);
    if (cover_.Editing())
        cover_.Post();
    for (ds::FieldBinding *b : findChildren<ds::FieldBinding *>())
        delete b;
    QDialog::done(r);
}

void TF_yosan_str_title::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // The nine boxes are the only stops, so Enter or Down in the last one returns to the first.
    if (!(e->modifiers() & Qt::AltModifier)) {
        switch (e->key()) {
        case Qt::Key_Down:
        case Qt::Key_Return:
        case Qt::Key_Enter: focusNextChild(); return;
        case Qt::Key_Up: focusPreviousChild(); return;
        default: break;
        }
    }
    QDialog::keyPressEvent(e);
}
