#pragma once
// Binds one field of a dataset to an edit widget: QLineEdit, QPlainTextEdit
// or QTextEdit (memo fields), QCheckBox (a flag stored as a value when checked
// and another, possibly NULL, when not) and QComboBox (editable text).
//
// The widget shows the current record's display text, and the edit text
// while it has the focus. Typed text is written when editing finishes (focus
// leaves the widget, or Enter in a one-line widget): the dataset is put into
// edit and the text goes through the field's typed-input handler. A silent
// abort shows the field's value again; a dataset error is reported through
// editError and the refusal handler, and the typed text stays for
// correction. A check box or a picked combo item is written at once.
//
// Actions that post without moving the focus (tool buttons, shortcuts) call
// CommitPending first, so that text still being typed is not lost.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <exception>
#include <functional>

class QWidget;

namespace ds {

class ClientDataSet;
class Field;

class FieldBinding : public QObject {
    Q_OBJECT

public:
    // The binding is a child of the widget unless another parent is given.
    FieldBinding(ClientDataSet &dataSet, const QString &fieldName, QWidget *widget, QObject *parent = nullptr);
    ~FieldBinding() override;

    ClientDataSet *dataSet() const;
    QString fieldName() const { return fieldName_; }
    Field *field() const;  // nullptr when the dataset has no such field
    QWidget *widget() const;

    // Check boxes: the value written when checked and when unchecked (a null
    // QVariant writes NULL). A record shows checked when its value equals the
    // checked value. Defaults: "1" and NULL.
    void setCheckValues(const QVariant &checked, const QVariant &unchecked = QVariant());

    // Read-only: set here, or implied by a calculated or lookup field or a
    // closed dataset.
    void setReadOnly(bool on);
    bool isReadOnly() const;

    // Keeps the text of a line edit within the field's width in characters
    // (a character outside the basic plane counts once): typing stops at the
    // limit and pasted text is cut to it. On by default for text fields.
    // Either way a one-line edit of a text field turns the tabs and line
    // breaks of pasted or dropped text into spaces.
    void setLimitLength(bool on);

    // The field's name as the user knows it ("消費税率"). A refused value of
    // a binding with a caption is reported naming it: "<caption>に数値を入力
    // してください。" for text that is no number, "<caption>に日付を入力して
    // ください。" for text that is no date, "<caption>：<reason>" otherwise.
    // Without one set, the caption the widget stands under on its window
    // (ui::CaptionOf) names it.
    void setCaption(const QString &caption) { caption_ = caption; }
    QString caption() const { return caption_; }
    // The caption set, else the one the window shows for the widget.
    QString shownCaption() const;

    // The message for `error`, refused by this binding's field.
    QString RefusalText(const std::exception &error) const;

    // Called with every refusal of every binding (the application shows it
    // and puts the focus back into the field). The message is empty when the
    // field's own rule has said why already (it aborted silently): only the
    // focus goes back. None by default.
    using RefusalHandler = std::function<void(FieldBinding &binding, const QString &message)>;
    static void SetRefusalHandler(RefusalHandler handler);
    static bool HasRefusalHandler();

    // A paste (or drop, or input-method text) cut to the field's width is
    // told once: "<caption>：文字数が多すぎるため、入りきらない<n>文字を切り
    // 捨てました。（<limit>文字まで）", as a tip under the widget unless a
    // handler is set. The cut text stays cut.
    using CutHandler = std::function<void(FieldBinding &binding, const QString &message)>;
    static void SetCutHandler(CutHandler handler);
    QString CutText(int limit, int cut) const;

    // True while the widget holds typed text not yet written.
    bool hasPendingText() const { return pending_; }

    // Shows the current record's value, dropping typed text.
    void refresh();
    // Writes typed text now. False when it was refused (abort or error).
    bool commit();

    // Writes the typed text of every binding on `dataSet`. False when one
    // was refused.
    static bool CommitPending(ClientDataSet &dataSet);
    // Some binding on `dataSet` holds typed text not written yet.
    static bool HasPending(const ClientDataSet &dataSet);
    // Writes the typed text of every binding whose widget lies in `window`,
    // whatever dataset it edits: what a save of that window does first,
    // started by a key, a button or a menu alike. False when one was refused
    // (the refusal is reported and its text stays): the save stops there.
    static bool CommitPendingIn(const QWidget &window);
    // The binding of `widget`; null when it has none.
    static FieldBinding *Of(const QWidget *widget);
    // What the widget holds for its field as the user typed it: the pending
    // text, else the field's edit text (not the rounded display text).
    QString enteredText() const;

signals:
    void editError(const QString &message);
    void textCut(const QString &message);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Kind { LineEdit, PlainText, RichText, CheckBox, ComboBox, Other };

    void show(const QString &text);
    QString typedText() const;
    void applyReadOnly();
    void applyLimit();
    void softRefresh();
    void userEdited();
    void reportCut(int limit, int cut);
    bool isChecked(const Field &f) const;

    QPointer<ClientDataSet> ds_;
    QString fieldName_;
    QPointer<QWidget> widget_;
    const QMetaObject *widgetClass_ = nullptr;  // the widget's own class while it is whole
    Kind kind_ = Kind::Other;
    QVariant checkedValue_;
    QVariant uncheckedValue_;
    QString caption_;
    bool readOnly_ = false;
    bool limitLength_ = true;
    bool pending_ = false;
    bool showing_ = false;
    bool committing_ = false;
    bool showsEditText_ = false;
};

}  // namespace ds
