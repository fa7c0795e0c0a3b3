/*
 * Keeps a widget and a dataset field in step in both directions. Dataset signals lead to a refresh
 * that shows the field's value, while user edits only mark the binding as pending until Enter,
 * loss of focus, a click or an outside request commits them. One flag marks text the binding
 * itself puts into the widget and another marks a running commit, so neither is mistaken for news
 * from the other side. A refused value stays pending in a text widget, so the user can correct it.
 * A shared list of live bindings lets callers commit or query pending input for a whole dataset or
 * window.
 */
#include "platform/dataset/field_binding.h"

#include "platform/dataset/dataset.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/field_names.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolTip>
#include <QValidator>

#include <algorithm>

namespace ds {

namespace {

// Bindings enter this list in their constructor and leave it in their destructor. It has no lock,
// so bindings must stay on one thread, as widgets do.
QList<FieldBinding *> &registry()
{
    static QList<FieldBinding *> r;
    return r;
}

// DataSetError carries its text as a QString; other exceptions offer only bytes, read here in the
// local encoding.
QString messageOf(const std::exception &e)
{
    if (auto *d = dynamic_cast<const DataSetError *>(&e))
        return d->text();
    return QString::fromLocal8Bit(e.what());
}

// One handler serves all bindings and is empty until set, so callers test it before calling.
FieldBinding::RefusalHandler &refusalHandler()
{
    static FieldBinding::RefusalHandler handler;
    return handler;
}

FieldBinding::CutHandler &cutHandler()
{
    static FieldBinding::CutHandler handler;
    return handler;
}

// The validator of a one-line edit bound to a text field: tabs and line
// breaks become spaces (ui::FoldLineBreaks), and with a limit the text is kept
// within a number of characters, a surrogate pair counting as one. Text
// that would go beyond it (typed, pasted, dropped or committed by the input
// method) is cut: the characters just before the caret, the ones that were
// inserted last, are dropped until the text fits, so a paste keeps its
// beginning as far as there is room and a key typed into a full field
// changes nothing. A cut of text that came in more than one character at a
// time (a paste, a drop, the input method) is reported through `cut`.
class OneLineValidator : public ui::OneLineValidator {
public:
    // `limit` 0: no limit.
    OneLineValidator(int limit, QObject *parent, std::function<void(qsizetype)> cut)
        : ui::OneLineValidator(parent), limit_(limit), cut_(std::move(cut))
    {
    }
    int limit() const { return limit_; }
    // Corrects `input` and `pos` in place and answers Acceptable every time, so the edit takes the
    // shortened text instead of rejecting the change. With limit 5, pasting "WXYZ" after the "a"
    // of "abc" gives "aWXYZbc" with the caret at 5: 7 characters, 2 too many. "YZ" is removed,
    // leaving "aWXbc" with the caret at 3.
    State validate(QString &input, int &pos) const override
    {
        ui::FoldLineBreaks(input, pos);
        if (limit_ <= 0)
            return Acceptable;
        // Counts characters, not UTF-16 units: a surrogate pair advances `i` twice but `n` once.
        qsizetype n = 0;
        for (qsizetype i = 0; i < input.size(); ++i) {
            if (input[i].isHighSurrogate() && i + 1 < input.size() && input[i + 1].isLowSurrogate())
                ++i;
            ++n;
        }
        const qsizetype before = accepted_;
        if (n <= limit_) {
            accepted_ = n;
            return Acceptable;
        }
        accepted_ = limit_;
        qsizetype excess = n - limit_;
        // A key typed into a full field raises the count by one and is dropped quietly. Growth by
        // more than one, as from 3 to 7 with limit 5, is reported with the excess of 2.
        if (n - before > 1 && cut_)
            cut_(excess);
        qsizetype end = std::clamp<qsizetype>(pos, 0, input.size());
        qsizetype start = end;
        // Walks back from the caret one character at a time, taking both halves of a surrogate
        // pair so that no lone half is left.
        while (excess > 0 && start > 0) {
            --start;
            if (start > 0 && input[start].isLowSurrogate() && input[start - 1].isHighSurrogate())
                --start;
            --excess;
        }
        input.remove(start, end - start);
        pos = static_cast<int>(start);
        // More than there was before the caret: the rest goes from the end.
        qsizetype cut = input.size();
        // Runs only when fewer characters stood before the caret than had to go. With limit 5,
        // "abcdefg" and the caret at 1, "a" goes first and then "g", leaving "bcdef".
        while (excess > 0 && cut > pos) {
            --cut;
            if (cut > pos && input[cut].isLowSurrogate() && input[cut - 1].isHighSurrogate())
                --cut;
            --excess;
        }
        input.truncate(cut);
        return Acceptable;
    }

    // The number of characters last let through: more than one more than
    // that at once is a paste, not a key typed into a full field.
    mutable qsizetype accepted_ = 0;

private:
    int limit_;
    std::function<void(qsizetype)> cut_;
};

// A combo box that is not editable has no line edit, so the result may be null for it too.
QLineEdit *lineEditOf(QWidget *w)
{
    if (auto *le = qobject_cast<QLineEdit *>(w))
        return le;
    if (auto *cb = qobject_cast<QComboBox *>(w))
        return cb->lineEdit();
    return nullptr;
}

}  // namespace

// Without a parent given, the binding belongs to the widget and is deleted with it. The kind found
// here decides the static_casts used later, so it must match the widget's real class.
FieldBinding::FieldBinding(ClientDataSet &dataSet, const QString &fieldName, QWidget *widget, QObject *parent)
    : QObject(parent ? parent : widget), ds_(&dataSet), fieldName_(fieldName), widget_(widget),
      checkedValue_(QStringLiteral("1"))
{
    registry().push_back(this);
    // Kept for eventFilter: during destruction a widget reports the meta object of a base class,
    // which then differs from this one.
    widgetClass_ = widget ? widget->metaObject() : nullptr;

    if (auto *le = qobject_cast<QLineEdit *>(widget)) {
        kind_ = Kind::LineEdit;
        connect(le, &QLineEdit::textEdited, this, &FieldBinding::userEdited);
    } else if (auto *pt = qobject_cast<QPlainTextEdit *>(widget)) {
        kind_ = Kind::PlainText;
        connect(pt, &QPlainTextEdit::textChanged, this, &FieldBinding::userEdited);
    } else if (auto *te = qobject_cast<QTextEdit *>(widget)) {
        kind_ = Kind::RichText;
        // Only plain text is read back and stored, so pasted formatting would be lost anyway.
        te->setAcceptRichText(false);
        connect(te, &QTextEdit::textChanged, this, &FieldBinding::userEdited);
    } else if (auto *cb = qobject_cast<QCheckBox *>(widget)) {
        kind_ = Kind::CheckBox;
        // clicked fires for the user's clicks but not for setChecked, so refresh() does not set
        // off a commit. A check box has no read-only mode, so a click on a read-only one is undone
        // by refreshing.
        connect(cb, &QCheckBox::clicked, this, [this] {
            if (isReadOnly()) {
                refresh();
                return;
            }
            // Check boxes do not go through userEdited, and commit() does nothing unless the
            // binding is pending.
            pending_ = true;
            commit();
        });
    } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        kind_ = Kind::ComboBox;
        // Typed text is a value for the field, not a new entry for the list.
        combo->setInsertPolicy(QComboBox::NoInsert);
        connect(combo, &QComboBox::editTextChanged, this, &FieldBinding::userEdited);
        connect(combo, &QComboBox::activated, this, [this] {
            if (showing_)
                return;
            // A read-only line edit does not stop the user from choosing in the list, so the
            // choice is undone here.
            if (isReadOnly()) {
                refresh();
                return;
            }
            pending_ = true;
            commit();
        });
    }
    if (widget)
        widget->installEventFilter(this);

    // The field may have changed its type or width, or be gone, so the limit is worked out again
    // before the value is shown.
    connect(&dataSet, &ClientDataSet::dataSetChanged, this, [this] {
        applyLimit();
        if (!committing_)
            refresh();
    });
    connect(&dataSet, &ClientDataSet::currentChanged, this, [this] {
        if (!committing_)
            refresh();
    });
    connect(&dataSet, &ClientDataSet::stateChanged, this, [this] {
        // Back in browse state the record may have been cancelled: typed
        // text goes with it.
        if (ds_ && ds_->State() != DataSetState::Edit && ds_->State() != DataSetState::Insert) {
            if (!committing_)
                refresh();
        } else {
            // On entering edit or insert state, text already typed is kept; only a binding with
            // nothing pending is refreshed.
            softRefresh();
        }
    });
    // A change to the bound field itself replaces even pending text. Calculated and lookup fields
    // may depend on whichever field changed, so they are shown again as well.
    connect(&dataSet, &ClientDataSet::fieldChanged, this, [this](Field *f) {
        Field *mine = field();
        if (f == mine) {
            if (!committing_)
                refresh();
        } else if (mine && (mine->Kind() == FieldKind::Calculated || mine->Kind() == FieldKind::Lookup)) {
            softRefresh();
        }
    });
    // Changes to rows other than the current one do not concern the widget.
    connect(&dataSet, &ClientDataSet::rowChanged, this, [this](int row) {
        if (ds_ && row == ds_->CurrentVisibleRow())
            softRefresh();
    });

    applyLimit();
    refresh();
}

// The loops in CommitPending and CommitPendingIn rely on this removal to skip bindings destroyed
// while they run.
FieldBinding::~FieldBinding()
{
    registry().removeAll(this);
}

void FieldBinding::SetCutHandler(CutHandler handler)
{
    cutHandler() = std::move(handler);
}

QString FieldBinding::CutText(int limit, int cut) const
{
    const QString text =
        QStringLiteral("文字数が多すぎるため、入りきらない%1文字を切り捨てました。（%2文字まで）").arg(cut).arg(limit);
    const QString caption = shownCaption();
    return caption.isEmpty() ? text : caption + QStringLiteral("：") + text;
}

// The signal is emitted in either case. The tooltip under the widget appears only when no handler
// has been set.
void FieldBinding::reportCut(int limit, int cut)
{
    const QString text = CutText(limit, cut);
    emit textCut(text);
    if (cutHandler()) {
        cutHandler()(*this, text);
        return;
    }
    if (QWidget *w = widget_)
        QToolTip::showText(w->mapToGlobal(QPoint(0, w->height())), text, w);
}

void FieldBinding::SetRefusalHandler(RefusalHandler handler)
{
    refusalHandler() = std::move(handler);
}

bool FieldBinding::HasRefusalHandler()
{
    return static_cast<bool>(refusalHandler());
}

// A caption set on the binding wins; otherwise one is looked up for the widget within its window.
QString FieldBinding::shownCaption() const
{
    if (!caption_.isEmpty() || !widget_)
        return caption_;
    return ui::CaptionOf(widget_, *widget_->window());
}

// For text that does not parse, the user is told what to enter: "abc" in a number field gives the
// caption followed by a request for a number. Other errors, such as a value out of range, keep
// their own reason after the caption. Without a caption the reason stands alone.
QString FieldBinding::RefusalText(const std::exception &error) const
{
    const QString reason = messageOf(error);
    const QString caption_ = shownCaption();
    if (caption_.isEmpty())
        return reason;
    if (dynamic_cast<const ConvertError *>(&error)) {
        const Field *f = field();
        const FieldType type = f ? f->DataType() : FieldType::WideString;
        if (type == FieldType::Timestamp)
            return caption_ + QStringLiteral("に日付を入力してください。");
        if (type != FieldType::WideString && type != FieldType::Blob)
            return caption_ + QStringLiteral("に数値を入力してください。");
    }
    return caption_ + QStringLiteral("：") + reason;
}

ClientDataSet *FieldBinding::dataSet() const
{
    return ds_;
}

QWidget *FieldBinding::widget() const
{
    return widget_;
}

// Looked up by name on each call and not cached, so no Field pointer is kept while the dataset's
// fields may change. Null when the dataset or the field is missing.
Field *FieldBinding::field() const
{
    return ds_ ? ds_->FindField(fieldName_) : nullptr;
}

void FieldBinding::setCheckValues(const QVariant &checked, const QVariant &unchecked)
{
    checkedValue_ = checked;
    uncheckedValue_ = unchecked;
    refresh();
}

void FieldBinding::setReadOnly(bool on)
{
    readOnly_ = on;
    refresh();
}

// Without an active dataset or a matching field there is nothing to write to. InternalCalc fields
// remain editable, unlike Calculated and Lookup ones.
bool FieldBinding::isReadOnly() const
{
    if (readOnly_ || !ds_ || !ds_->Active())
        return true;
    Field *f = field();
    return !f || f->Kind() == FieldKind::Calculated || f->Kind() == FieldKind::Lookup;
}

void FieldBinding::setLimitLength(bool on)
{
    limitLength_ = on;
    applyLimit();
}

void FieldBinding::applyLimit()
{
    QLineEdit *le = lineEditOf(widget_);
    if (!le)
        return;
    Field *f = field();
    // The cast tells the validator installed here from one the widget brought along, which must
    // not be removed when the field is not text.
    auto *current = dynamic_cast<const OneLineValidator *>(le->validator());
    // A text field takes no tabs or line breaks in its one line, limit or not.
    if (!f || f->DataType() != FieldType::WideString) {
        if (current)
            le->setValidator(nullptr);
        return;
    }
    // Size() is in bytes at four per character, so a size of 80 allows 20 characters. 0 means no
    // limit.
    const int chars = limitLength_ && f->Size() > 0 ? f->Size() / 4 : 0;
    if (!current && le->validator() && chars == 0)
        return;  // the widget's own rule (or the plain one-line rule), no width to keep
    if (!current || current->limit() != chars) {
        // The validator is a child of the binding, which its callback refers to. The queued call
        // is dropped by Qt if the binding is destroyed before it runs.
        auto *v = new OneLineValidator(chars, this, [this, chars](qsizetype cut) {
            // Told once per paste, after the widget shows what it kept.
            QMetaObject::invokeMethod(this, [this, chars, cut] { reportCut(chars, int(cut)); }, Qt::QueuedConnection);
        });
        // Starts the count from the text already present. With 8 characters and limit 8, one more
        // key is then growth by 1 and stays quiet; counted from 0 it would look like a paste of 9.
        v->accepted_ = le->text().size();
        le->setValidator(v);
    }
}

void FieldBinding::applyReadOnly()
{
    const bool ro = isReadOnly();
    switch (kind_) {
    case Kind::LineEdit:
    case Kind::ComboBox:
        if (QLineEdit *le = lineEditOf(widget_))
            le->setReadOnly(ro);
        break;
    case Kind::PlainText:
        static_cast<QPlainTextEdit *>(widget_.data())->setReadOnly(ro);
        break;
    case Kind::RichText:
        static_cast<QTextEdit *>(widget_.data())->setReadOnly(ro);
        break;
    // Nothing to set here: a read-only check box is handled by its click handler.
    case Kind::CheckBox:
    case Kind::Other:
        break;
    }
}

// NULL counts as checked only if the checked value is itself null. Otherwise the texts are
// compared, so a stored integer 1 matches the default "1".
bool FieldBinding::isChecked(const Field &f) const
{
    const QVariant v = f.Value();
    if (!v.isValid() || checkedValue_.isNull())
        return !v.isValid() && checkedValue_.isNull();
    return f.AsString() == checkedValue_.toString();
}

// The flag keeps the widgets' change signals from marking this text as typed by the user. Equal
// text is not set again, since setting it would move the caret.
void FieldBinding::show(const QString &text)
{
    if (!widget_)
        return;
    showing_ = true;
    switch (kind_) {
    case Kind::LineEdit: {
        auto *le = static_cast<QLineEdit *>(widget_.data());
        if (le->text() != text)
            le->setText(text);
        le->setModified(false);
        break;
    }
    case Kind::PlainText: {
        auto *pt = static_cast<QPlainTextEdit *>(widget_.data());
        if (pt->toPlainText() != text)
            pt->setPlainText(text);
        break;
    }
    case Kind::RichText: {
        auto *te = static_cast<QTextEdit *>(widget_.data());
        if (te->toPlainText() != text)
            te->setPlainText(text);
        break;
    }
    case Kind::ComboBox: {
        auto *cb = static_cast<QComboBox *>(widget_.data());
        if (cb->currentText() != text)
            cb->setCurrentText(text);
        break;
    }
    case Kind::CheckBox:
    case Kind::Other:
        break;
    }
    showing_ = false;
}

QString FieldBinding::typedText() const
{
    if (!widget_)
        return QString();
    switch (kind_) {
    case Kind::LineEdit:
        return static_cast<QLineEdit *>(widget_.data())->text();
    case Kind::PlainText:
        return static_cast<QPlainTextEdit *>(widget_.data())->toPlainText();
    case Kind::RichText:
        return static_cast<QTextEdit *>(widget_.data())->toPlainText();
    case Kind::ComboBox:
        return static_cast<QComboBox *>(widget_.data())->currentText();
    case Kind::CheckBox:
    case Kind::Other:
        break;
    }
    return QString();
}

// textChanged and editTextChanged also fire when the program sets the text, hence the test of
// showing_.
void FieldBinding::userEdited()
{
    if (!showing_)
        pending_ = true;
}

// Discards whatever was typed and shows the field's value. Use softRefresh where pending input
// must survive.
void FieldBinding::refresh()
{
    pending_ = false;
    if (!widget_)
        return;
    applyReadOnly();
    Field *f = field();
    const bool active = f && ds_ && ds_->Active();
    // Remembers which form of the value is on screen, because commit() must compare the typed text
    // with that same form.
    showsEditText_ = widget_->hasFocus() && !isReadOnly();
    if (kind_ == Kind::CheckBox) {
        bool checked = false;
        try {
            // A value that cannot be read shows as unchecked, and in the text widgets below as
            // empty, so no exception escapes into the signal that caused the refresh.
            checked = active && isChecked(*f);
        } catch (const std::exception &) {
        }
        auto *cb = static_cast<QCheckBox *>(widget_.data());
        showing_ = true;
        cb->setChecked(checked);
        showing_ = false;
        return;
    }
    QString text;
    if (active) {
        try {
            // Shown in its display format until the field is entered.
            text = showsEditText_ ? f->EditText() : f->DisplayText();
        } catch (const std::exception &) {
            text.clear();
        }
    }
    show(text);
    pending_ = false;
}

void FieldBinding::softRefresh()
{
    if (pending_ || committing_)
        return;
    refresh();
}

// True means that nothing is left to write, including when nothing was pending. False means the
// value was refused or that the widget or dataset is gone. After a refusal a text widget stays
// pending, so a later commit tries again.
bool FieldBinding::commit()
{
    if (!pending_ || committing_)
        return true;
    if (!widget_ || !ds_)
        return false;
    if (isReadOnly()) {
        refresh();
        return true;
    }
    const QString fieldName = fieldName_;
    // Writing makes the dataset send signals back to this binding; without the flag they would
    // refresh the widget in the middle of the commit. A nested commit() returns at once.
    committing_ = true;
    try {
        if (kind_ == Kind::CheckBox) {
            const bool checked = static_cast<QCheckBox *>(widget_.data())->isChecked();
            // A record in browse state must be put into edit state before it is written; one
            // already being edited or inserted is used as it is.
            if (ds_->State() == DataSetState::Browse)
                ds_->Edit();
            ds_->FieldByName(fieldName).SetValue(checked ? checkedValue_ : uncheckedValue_);
        } else {
            const QString text = typedText();
            Field &f = ds_->FieldByName(fieldName);
            // Compared with the form on screen: a display format would otherwise make untouched
            // text look like a change.
            const QString shown = showsEditText_ ? f.EditText() : f.DisplayText();
            // Text typed and typed back again changes nothing.
            if (text != shown) {
                // A value refused part-way through its rules leaves the record as it was.
                ds_->WriteOrUndo([&] {
                    if (ds_->State() == DataSetState::Browse)
                        ds_->Edit();
                    ds_->FieldByName(fieldName).SetText(text);
                });
            }
        }
    } catch (const EAbort &) {
        // Reset before the refresh and the handler, since softRefresh and commit() do nothing
        // while it is set. The handler gets an empty message here, as an abort carries no text of
        // its own.
        committing_ = false;
        // The rule said why; the typed text stays for the user to correct,
        // and the focus goes back to it.
        if (kind_ == Kind::CheckBox) {
            refresh();
            return false;
        }
        if (refusalHandler())
            refusalHandler()(*this, QString());
        return false;
    } catch (const std::exception &e) {
        committing_ = false;
        // The typed text stays for the user to correct.
        if (kind_ == Kind::CheckBox)
            refresh();
        const QString message = RefusalText(e);
        emit editError(message);
        if (refusalHandler())
            refusalHandler()(*this, message);
        return false;
    }
    committing_ = false;
    // Shows the value as stored, not as typed: "1,234.50" in a plain Float field becomes "1234.5".
    refresh();
    return true;
}

// Works on a copy of the list, because a commit can run handlers that create or destroy bindings;
// contains() skips those already gone. commit() stands before `ok` in the condition, so the
// remaining bindings are still tried after a refusal.
bool FieldBinding::CommitPending(ClientDataSet &dataSet)
{
    bool ok = true;
    const QList<FieldBinding *> all = registry();
    for (FieldBinding *b : all)
        if (registry().contains(b) && b->ds_ == &dataSet && b->pending_)
            ok = b->commit() && ok;
    return ok;
}

bool FieldBinding::HasPending(const ClientDataSet &dataSet)
{
    for (const FieldBinding *b : registry())
        if (b->ds_ == &dataSet && b->pending_)
            return true;
    return false;
}

// Covers the window itself and its descendants, across all datasets. Bindings whose widget is gone
// are passed over.
bool FieldBinding::CommitPendingIn(const QWidget &window)
{
    bool ok = true;
    const QList<FieldBinding *> all = registry();
    for (FieldBinding *b : all) {
        if (!registry().contains(b) || !b->pending_ || !b->widget_)
            continue;
        if (b->widget_ == &window || window.isAncestorOf(b->widget_))
            ok = b->commit() && ok;
    }
    return ok;
}

// Returns the earliest created binding of the widget, or null if it has none.
FieldBinding *FieldBinding::Of(const QWidget *widget)
{
    if (!widget)
        return nullptr;
    for (FieldBinding *b : registry())
        if (b->widget_ == widget)
            return b;
    return nullptr;
}

// Gives the typed text while input is pending. Otherwise the widget may be showing a display
// format, so the edit form is taken from the field; if that cannot be read, the widget's text is
// used.
QString FieldBinding::enteredText() const
{
    if (pending_ || kind_ == Kind::CheckBox || kind_ == Kind::Other || isReadOnly())
        return typedText();
    const Field *f = field();
    if (!f || !ds_ || !ds_->Active())
        return typedText();
    try {
        return f->EditText();
    } catch (const std::exception &) {
        return typedText();
    }
}

bool FieldBinding::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != widget_)
        return QObject::eventFilter(watched, event);
    // A widget being destroyed gives up its focus after its own class is
    // gone: there is nothing left to show the value in.
    if (watched->metaObject() != widgetClass_)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
        // The edit form of the value while the user works in the widget.
        if (!pending_ && kind_ != Kind::CheckBox)
            refresh();
        break;
    case QEvent::FocusOut: {
        const Qt::FocusReason r = static_cast<QFocusEvent *>(event)->reason();
        // Opening a popup or switching to another window does not mean the user is done with the
        // field, so typed text stays pending.
        if (r == Qt::PopupFocusReason || r == Qt::ActiveWindowFocusReason)
            break;
        // Commits on leaving. With nothing typed, the refresh changes the edit form back to the
        // display form.
        if (pending_)
            commit();
        else if (kind_ != Kind::CheckBox)
            refresh();
        break;
    }
    case QEvent::KeyPress: {
        auto *ke = static_cast<QKeyEvent *>(event);
        const bool oneLine = kind_ == Kind::LineEdit || kind_ == Kind::ComboBox;
        // The key is still passed on after the commit, so the widget handles it as usual. In
        // multi-line editors Enter is left alone, as it starts a new line.
        if (oneLine && (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter)) {
            if (pending_)
                commit();
        } else if (ke->key() == Qt::Key_Escape && pending_ && kind_ != Kind::CheckBox) {
            // Escape restores the field's value and is consumed. With nothing pending it passes
            // through, so a second Escape can reach the window.
            refresh();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace ds
