/*
 * Edits one material record in a dialog whose boxes are bound to the dataset CDS_BUZAI.
 * RunBuzaiEditor sets the mode, key, category and copy source before the record is shown.
 * DataSetOpened then fills a new row from them, with CopyIntoMaterial translating the fields of
 * another table. From then on the bound boxes, the category drop-down and the pick lists all write
 * into that same row, so each direct write first makes sure the dataset is out of browse state.
 * After the dialog ends, RunBuzaiEditor reads the saved key back from the row.
 */
#include "masters/buzai_sub.h"

#include "app/common/main_helpers.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "data/modules/pick_lists.h"
#include "masters/code_update.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/field_binding.h"
#include "platform/tree/link_build.h"
#include "platform/tree/tree_view.h"
#include "platform/ui/edit_widgets.h"
#include "platform/prompt/wait_cursor.h"

#include <QAction>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <utility>

namespace masters {

// RunBuzaiEditor hands this pointer to RunRecordDialog together with the busy text; nothing else
// in these functions assigns it.
TF_buzai_sub *F_buzai_sub = nullptr;

// ---------------------------------------------------------------- category drop-down

// A read-only box with the category's name and a button that drops down the
// category tree of the lookup CDS_T_B_KUBUN, fully expanded; a click or
// Enter on a node chooses it.
class TCategoryDropDown : public ui::ButtonEdit {
public:
    // The box is read-only because its text is only the display of id_: typed text would name a
    // category without changing the id behind it.
    explicit TCategoryDropDown(QWidget *parent) : ui::ButtonEdit(parent)
    {
        setReadOnly(true);
        setGlyph(Glyph::DropDown);
        connect(this, &ui::ButtonEdit::buttonClicked, this, [this] { DropDown(); });
    }

    // Called when the user picks a node, never from Show(). The editor can therefore display the
    // stored category without writing it back and putting the row into edit state.
    std::function<void(const QString &)> Chosen;

    // The id is kept even when the lookup has no such category or is closed; only the text is then
    // empty, and Id() still returns what was passed.
    void Show(const QString &id)
    {
        id_ = id;
        setText(nameOf(id));
    }
    const QString &Id() const { return id_; }

    // Builds a fresh tree from the lookup at each opening, so categories changed in the lookup
    // since the last time appear. The call returns while the popup is still on screen; the choice
    // arrives later through the `choose` handler.
    void DropDown()
    {
        struct Rec {
            QString name;
        };
        auto *popup = new QFrame(this, Qt::Popup);
        popup->setAttribute(Qt::WA_DeleteOnClose);
        // Allocated on the heap because the view and both click handlers use it after this
        // function has returned; its life ends with the popup's.
        auto *t = new tree::Tree<Rec>;
        std::vector<tree::LinkRow<Rec>> rows;
        // With the lookup closed or its module absent, no rows are collected and the popup opens
        // with an empty tree.
        if (ds::ClientDataSet *d = lookup()) {
            // Load order of the tree: level, parent link, code.
            struct R {
                tree::LinkRow<Rec> row;
                QString code;
            };
            std::vector<R> all;
            for (d->First(); !d->Eof(); d->Next())
                all.push_back({{d->FieldByName(QStringLiteral("B_KUBUN_ID")).AsString(),
                                d->FieldByName(QStringLiteral("B_LINK_ID")).AsString(),
                                d->FieldByName(QStringLiteral("P_B_LINK_ID")).AsString(),
                                d->FieldByName(QStringLiteral("NODE_LEVEL")).AsInteger(),
                                Rec{d->FieldByName(QStringLiteral("B_KUBUN_NAME")).AsString()}},
                               d->FieldByName(QStringLiteral("B_KUBUN_CD")).AsString()});
            // The level comes first so that parents precede their children: a level 1 category
            // with code "02" is placed before a level 2 category with code "01". Within one parent
            // the code decides, and the stable sort leaves equal codes in dataset order.
            std::stable_sort(all.begin(), all.end(), [](const R &a, const R &b) {
                return std::tie(a.row.level, a.row.parentLink, a.code) <
                       std::tie(b.row.level, b.row.parentLink, b.code);
            });
            for (R &r : all)
                rows.push_back(std::move(r.row));
        }
        tree::BuildFromLinks(*t, rows);
        auto *view = new tree::NodeTreeView(*t, [t](tree::NodeId n) { return t->Data(n).name; }, popup);
        connect(popup, &QObject::destroyed, [t] { delete t; });
        view->setObjectName(QStringLiteral("E_B_KUBUN_ID_LIST"));
        auto *lay = new QVBoxLayout(popup);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->addWidget(view);
        view->expandAll();
        // Starts on the category now shown, so that Enter at once keeps it and the arrow keys move
        // from there.
        view->FocusKey(id_);
        // Shared by mouse and keyboard. An index that belongs to no node leaves the popup open and
        // changes nothing.
        auto choose = [this, popup, view, t](const QModelIndex &i) {
            const tree::NodeId n = view->Model().NodeOf(i);
            if (n == tree::NoNode)
                return;
            // Taken as a copy before the popup closes, since the tree that holds the key goes away
            // with the popup.
            const QString id = t->Key(n);
            popup->close();
            // The box is updated before Chosen runs, so a handler that reads Id() already gets the
            // new category.
            Show(id);
            if (Chosen)
                Chosen(id);
        };
        connect(view, &QTreeView::clicked, popup, choose);
        connect(view, &QTreeView::activated, popup, choose);
        // As wide as the box and directly under its lower edge; the position must be converted to
        // screen coordinates because a popup is a top-level window.
        popup->resize(width(), 150);
        popup->move(mapToGlobal(QPoint(0, height())));
        popup->show();
        view->setFocus();
    }

protected:
    // Alt+Down opens the list as in an ordinary combo box; other keys keep the behaviour of the
    // base edit.
    void keyPressEvent(QKeyEvent *e) override
    {
        if (e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier)) {
            DropDown();
            return;
        }
        ui::ButtonEdit::keyPressEvent(e);
    }

private:
    // Gives the lookup only while it is open, so the callers need a single null test for a missing
    // module, a missing dataset and a closed one.
    static ds::ClientDataSet *lookup()
    {
        ds::ClientDataSet *d = DM_db_lookup ? DM_db_lookup->CDS_T_B_KUBUN : nullptr;
        return d && d->Active() ? d : nullptr;
    }
    static QString nameOf(const QString &id)
    {
        if (id.isEmpty())
            return {};
        ds::ClientDataSet *d = lookup();
        if (!d)
            return {};
        // Locate moves the cursor of a lookup that other code can also be using, so the record
        // number is put back whether or not the id was found.
        const auto keep = d->RecNo();
        QString name;
        if (d->Locate(QStringLiteral("B_KUBUN_ID"), id))
            name = d->FieldByName(QStringLiteral("B_KUBUN_NAME")).AsString();
        d->SetRecNo(keep);
        return name;
    }
    QString id_;
};

// ---------------------------------------------------------------- copy

void CopyIntoMaterial(ds::ClientDataSet &target, const ds::ClientDataSet &source, const ds::ClientDataSet *orderHeader)
{
    // source field → material field, in the order the rates are recomputed.
    using Pair = std::pair<const char *, const char *>;
    // Each pair is written in list order. For an order line with SU 3 and T_TANKA 1200, Y_SU
    // becomes 3 and Y_TANKA 1200, while M_SU and M_TANKA are not touched. A null source name marks
    // the supplier, which is read from the order header instead of the line.
    std::vector<Pair> pairs;
    const QString table = source.TableName.toUpper();
    if (table == QLatin1String("T_TYUMON_SUB"))
        pairs = {{"KOMOKU_NAME", "KOMOKU_NAME"}, {"SHIYO", "SHIYO"}, {"SU", "Y_SU"}, {"TANI", "TANI"},
                 {"T_TANKA", "Y_TANKA"}, {nullptr, "HATTYUSAKI_ID"}, {"TEKIYO", "TEKIYO"}};
    else if (table == QLatin1String("T_SEIKYU_SUB"))
        pairs = {{"KOMOKU_NAME", "KOMOKU_NAME"}, {"SHIYO", "SHIYO"}, {"S_SU", "M_SU"}, {"TANI", "TANI"},
                 {"TEIKA", "TEIKA"}, {"S_TANKA", "M_TANKA"}, {"TEKIYO", "TEKIYO"}};
    else
        for (const char *f : {"KOMOKU_NAME", "SHIYO", "M_SU", "Y_SU", "TANI", "TEIKA", "M_TANKA", "Y_TANKA",
                              "HATTYUSAKI_ID", "SYUKEI_NAME", "TEKIYO"})
            pairs.push_back({f, f});
    // A pair is skipped when its dataset is absent, closed or empty, or when either side lacks the
    // field; the target then keeps its value. Without an order header, therefore, only the
    // supplier is left out. A field that does exist is copied whatever it holds, so an empty
    // source value replaces the target's.
    for (const auto &[from, to] : pairs) {
        const ds::ClientDataSet *src = from ? &source : orderHeader;
        const char *name = from ? from : "HATTYUSAKI_ID";
        if (!src || !src->Active() || src->IsEmpty())
            continue;
        ds::Field *f = src->FindField(QLatin1String(name));
        ds::Field *t = target.FindField(QLatin1String(to));
        if (!f || !t)
            continue;
        t->SetValue(f->Value());
    }
}

// ---------------------------------------------------------------- editor

namespace {

// What the base dialog needs to know about this record. The dataset is given as a function, so
// DM_db_m is looked up when the dialog asks for it and not when the spec is built.
RecordDialogSpec editorSpec()
{
    RecordDialogSpec s;
    s.formName = QStringLiteral("F_buzai_sub");
    s.caption = QStringLiteral("部材登録");
    s.dataSet = [] { return DM_db_m ? DM_db_m->CDS_BUZAI : nullptr; };
    s.keyParam = QStringLiteral("BUZAI_ID");
    s.required = {{QStringLiteral("KOMOKU_NAME"), QStringLiteral("項目名を入力してください。")}};
    s.failureText = kRegisterConflictText;
    return s;
}

}  // namespace

// Builds the form row by row: `row` is advanced by the last box placed in each row, so a line
// inserted in the middle shifts the following ones by itself. Column 0 holds the captions and
// columns 1 to 3 the boxes.
TF_buzai_sub::TF_buzai_sub(QWidget *owner) : TRecordDialog(editorSpec(), owner)
{
    auto *grid = new QGridLayout;
    Body()->addLayout(grid);
    int row = 0;
    auto title = [&](const QString &text, int r, int c) {
        auto *l = new QLabel(text, this);
        grid->addWidget(l, r, c);
        return l;
    };
    // Common set-up of every box: name, hint, position, data binding and input mode. A null field
    // leaves the box unbound. The default span of 3 covers all box columns; number boxes pass 1 to
    // stand side by side.
    auto place = [&](QWidget *w, const char *name, const char *field, const QString &hint, TImeMode ime, int r,
                     int c, int span = 3) {
        w->setObjectName(QLatin1String(name));
        w->setToolTip(hint);
        grid->addWidget(w, r, c, 1, span);
        if (field)
            Bind(w, QLatin1String(field));
        MainHelpers::SetImeMode(w, ime);
    };
    auto calc = [&](const char *name, const char *field, const QString &hint, int r, int c) {
        auto *e = new ui::CalcEdit(this);
        place(e, name, field, hint, imClose, r, c, 1);
        return e;
    };
    auto button = [&](const char *name, const char *field, const QString &hint, TImeMode ime, int r) {
        auto *e = new ui::ButtonEdit(this);
        place(e, name, field, hint, ime, r, 1);
        return e;
    };

    title(QStringLiteral("コードNo"), row, 0);
    DBE_CD = button("DBE_CD", "BUZAI_CD",
                    QStringLiteral("この部材のコード番号を入力します。　[F4]キーで自動採番します。"), imClose, row++);
    title(QStringLiteral("分類"), row, 0);
    E_B_KUBUN_ID = new TCategoryDropDown(this);
    place(E_B_KUBUN_ID, "E_B_KUBUN_ID", nullptr, QStringLiteral("分類を選択します。"), imDontCare, row++, 1);
    // The drop-down is not bound to a field, so this handler is what carries a choice into
    // B_KUBUN_ID; DataSetOpened does the opposite direction.
    E_B_KUBUN_ID->Chosen = [this](const QString &id) { setText("B_KUBUN_ID", id); };
    title(QStringLiteral("項目"), row, 0);
    DBE_KOMOKU_NAME = new QLineEdit(this);
    place(DBE_KOMOKU_NAME, "DBE_KOMOKU_NAME", "KOMOKU_NAME", QStringLiteral("項目名を入力します。"), imOpen, row++, 1);
    title(QStringLiteral("規格・摘要"), row, 0);
    DBE_SHIYO = new QLineEdit(this);
    place(DBE_SHIYO, "DBE_SHIYO", "SHIYO", QStringLiteral("規格・摘要を入力します。"), imOpen, row++, 1);
    title(QStringLiteral("見積数量"), row, 0);
    DBE_M_SU = calc("DBE_M_SU", "M_SU", QStringLiteral("見積数量を入力します。"), row, 1);
    title(QStringLiteral("実行数量"), row, 2);
    DBE_Y_SU = calc("DBE_Y_SU", "Y_SU", QStringLiteral("実行数量を入力します。"), row++, 3);
    title(QStringLiteral("単位"), row, 0);
    DBE_TANI = button("DBE_TANI", "TANI", QStringLiteral("単位を入力します。　[F4]キーでリストを表示します。"),
                      imClose, row++);
    title(QStringLiteral("定価"), row, 1);
    title(QStringLiteral("見積単価"), row, 2);
    title(QStringLiteral("実行単価"), row++, 3);
    title(QStringLiteral("値引仕切率"), row, 0);
    // A blank box that fills the list price column of the rate row: the discount rate belongs to
    // the estimate price and the other rate to the cost price. It takes no focus, so Tab passes
    // over it.
    auto *empty = new QLineEdit(this);
    empty->setReadOnly(true);
    empty->setFocusPolicy(Qt::NoFocus);
    grid->addWidget(empty, row, 1);
    DBE_NEBIKI_RITSU = calc("DBE_NEBIKI_RITSU", "NEBIKI_RITSU", QStringLiteral("値引率を入力します。"), row, 2);
    DBE_SHIKIRI_RITSU = calc("DBE_SHIKIRI_RITSU", "SHIKIRI_RITSU", QStringLiteral("仕切率を入力します。"), row++, 3);
    title(QStringLiteral("金額"), row, 0);
    DBE_TEIKA = calc("DBE_TEIKA", "TEIKA", QStringLiteral("定価を入力します。"), row, 1);
    DBE_M_TANKA = calc("DBE_M_TANKA", "M_TANKA", QStringLiteral("見積単価を入力します。"), row, 2);
    DBE_Y_TANKA = calc("DBE_Y_TANKA", "Y_TANKA", QStringLiteral("実行単価を入力します。"), row++, 3);
    // The amounts and rates stand under their column's heading, not beside
    // a caption of their own: their refusals and copies name the column.
    for (const auto &[edit, caption] : {std::pair<QWidget *, const char *>{DBE_TEIKA, "定価"},
                                        {DBE_M_TANKA, "見積単価"},
                                        {DBE_Y_TANKA, "実行単価"},
                                        {DBE_NEBIKI_RITSU, "値引率"},
                                        {DBE_SHIKIRI_RITSU, "仕切率"}})
        if (ds::FieldBinding *b = BindingOf(edit))
            b->setCaption(QString::fromUtf8(caption));
    title(QStringLiteral("利益率"), row, 0);
    DBE_RIEKI_RITSU = new QLineEdit(this);
    DBE_RIEKI_RITSU->setReadOnly(true);
    DBE_RIEKI_RITSU->setFocusPolicy(Qt::NoFocus);
    place(DBE_RIEKI_RITSU, "DBE_RIEKI_RITSU", "RIEKI_RITSU", QStringLiteral("利益率です。"), imDontCare, row++, 1, 1);
    title(QStringLiteral("予定発注先"), row, 0);
    DBE_HATTYUSAKI_ID = new ui::ButtonEdit(this);
    place(DBE_HATTYUSAKI_ID, "DBE_HATTYUSAKI_ID", "HATTYUSAKI_ID",
          QStringLiteral("発注先のコード番号を入力します。　[F4]キーでリストを表示します。"), imClose, row, 1, 1);
    DBE_HATTYUSAKI_NAME = new QLineEdit(this);
    DBE_HATTYUSAKI_NAME->setReadOnly(true);
    DBE_HATTYUSAKI_NAME->setFocusPolicy(Qt::NoFocus);
    place(DBE_HATTYUSAKI_NAME, "DBE_HATTYUSAKI_NAME", "HATTYUSAKI_NAME", {}, imDontCare, row++, 2, 2);
    title(QStringLiteral("集計分類"), row, 0);
    DBE_SYUKEI_NAME = button("DBE_SYUKEI_NAME", "SYUKEI_NAME",
                             QStringLiteral("集計分類を入力します。　[F4]キーでリストを表示します。"), imOpen, row++);
    title(QStringLiteral("備考"), row, 0);
    DBE_TEKIYO = new QLineEdit(this);
    place(DBE_TEKIYO, "DBE_TEKIYO", "TEKIYO", QStringLiteral("備考を入力します。"), imOpen, row++, 1);

    // The member function pointer is captured by value because the lambda runs long after this
    // helper has returned; `a` is only used during the call.
    auto action = [this](QAction *&a, const char *name, void (TF_buzai_sub::*run)()) {
        a = new QAction(this);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, run] { (this->*run)(); });
    };
    action(A_LIST, "A_LIST", &TF_buzai_sub::A_LISTExecute);
    A_LIST->setText(QStringLiteral("リスト"));
    A_LIST->setToolTip(QStringLiteral("選択リストを表示します。"));
    // F4 serves the whole dialog and A_LISTExecute picks the list by focus, while each box's own
    // button below triggers its list directly.
    A_LIST->setShortcut(Qt::Key_F4);
    addAction(A_LIST);
    action(A_MAX_CODENO, "A_MAX_CODENO", &TF_buzai_sub::A_MAX_CODENOExecute);
    action(A_TANI_LIST, "A_TANI_LIST", &TF_buzai_sub::A_TANI_LISTExecute);
    action(A_SYUKEI_NAME_LIST, "A_SYUKEI_NAME_LIST", &TF_buzai_sub::A_SYUKEI_NAME_LISTExecute);
    action(A_HATTYUSAKI_LIST, "A_HATTYUSAKI_LIST", &TF_buzai_sub::A_HATTYUSAKI_LISTExecute);
    connect(DBE_CD, &ui::ButtonEdit::buttonClicked, A_MAX_CODENO, &QAction::trigger);
    connect(DBE_TANI, &ui::ButtonEdit::buttonClicked, A_TANI_LIST, &QAction::trigger);
    connect(DBE_SYUKEI_NAME, &ui::ButtonEdit::buttonClicked, A_SYUKEI_NAME_LIST, &QAction::trigger);
    connect(DBE_HATTYUSAKI_ID, &ui::ButtonEdit::buttonClicked, A_HATTYUSAKI_LIST, &QAction::trigger);
    // The rate is a result of the prices, so its colour follows the text whenever the data changes
    // it, without the price boxes having to know about it.
    connect(DBE_RIEKI_RITSU, &QLineEdit::textChanged, this, [this] { A_RIEKI_RITSU_FONT_COLOR_CHANGEExecute(); });
    resize(360, 387);
}

TF_buzai_sub::~TF_buzai_sub() = default;

// Writes a chosen value into the current row. Only browse state is switched to edit: a new row is
// already being inserted and must stay so. A closed or missing dataset makes the call do nothing.
void TF_buzai_sub::setText(const char *field, const QString &text)
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active())
        return;
    if (d->State() == ds::DataSetState::Browse)
        d->Edit();
    d->FieldByName(QLatin1String(field)).SetText(text);
}

// Fills a new row before the user sees it; an existing material is only displayed.
// CopyIntoMaterial touches neither the category nor the code, so the category given by the opener
// survives a copy.
void TF_buzai_sub::DataSetOpened()
{
    ds::ClientDataSet *d = DataSet();
    if (!d)
        return;
    if (IsNew()) {
        d->FieldByName(QStringLiteral("B_KUBUN_ID")).SetAsString(INS_B_KUBUN_ID);
        if (INS_COPY_MODE && COPY_DATASET && COPY_DATASET->Active()) {
            // Only an order line needs the header, as its supplier is kept there. For other
            // sources the null pointer is never read, because their field lists have no null
            // source name.
            const ds::ClientDataSet *header = nullptr;
            if (COPY_DATASET->TableName.compare(QLatin1String("T_TYUMON_SUB"), Qt::CaseInsensitive) == 0 && DM_db_m)
                header = DM_db_m->CDS_TYUMON;
            CopyIntoMaterial(*d, *COPY_DATASET, header);
        }
    }
    // Comes after the filling, so the box shows the category of the finished row for new and
    // existing materials alike.
    E_B_KUBUN_ID->Show(d->FieldByName(QStringLiteral("B_KUBUN_ID")).AsString());
}

void TF_buzai_sub::keyPressEvent(QKeyEvent *event)
{
    // QDialog's own handling of Escape rejects the dialog directly, hence the key is caught before
    // the base class sees it. The keypad flag is ignored; with Shift, Ctrl or Alt held the key
    // goes on to the base.
    if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        close();
        return;
    }
    TRecordDialog::keyPressEvent(event);
}

void TF_buzai_sub::showEvent(QShowEvent *event)
{
    TRecordDialog::showEvent(event);
    DBE_CD->setFocus();
    // Needed besides the textChanged connection: a rate whose text is the same as before, such as
    // an empty one, sends no signal and would keep the old colour.
    A_RIEKI_RITSU_FONT_COLOR_CHANGEExecute();
}

bool TF_buzai_sub::ExtraChecks()
{
    // The item name is saved without its surrounding blanks; the other
    // texts as typed.
    ds::ClientDataSet *d = DataSet();
    if (!d)
        return false;
    ds::Field &name = d->FieldByName(QStringLiteral("KOMOKU_NAME"));
    const QString trimmed = name.AsString().trimmed();
    // The row is written only when trimming changes something, so a name that is already trimmed
    // does not by itself turn an unchanged record into an edited one. trimmed() also removes
    // full-width spaces.
    if (trimmed != name.AsString()) {
        if (d->State() == ds::DataSetState::Browse)
            d->Edit();
        name.SetAsString(trimmed);
    }
    return true;
}

// Chooses by the focused box; in a box that has no list, F4 does nothing.
void TF_buzai_sub::A_LISTExecute()
{
    QWidget *f = focusWidget();
    if (f == DBE_CD)
        A_MAX_CODENOExecute();
    else if (f == DBE_TANI)
        A_TANI_LISTExecute();
    else if (f == DBE_SYUKEI_NAME)
        A_SYUKEI_NAME_LISTExecute();
    else if (f == DBE_HATTYUSAKI_ID)
        A_HATTYUSAKI_LISTExecute();
}

// Puts the proposed next code into the row, passing this material's own id along. When no code is
// proposed, the present one stays.
void TF_buzai_sub::A_MAX_CODENOExecute()
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active())
        return;
    const std::optional<QString> next = ProposeNextCode(CodeTable{"T_BUZAI", "BUZAI_CD", "BUZAI_ID"},
                                                        d->FieldByName(QStringLiteral("BUZAI_ID")).AsString(), this);
    if (!next)
        return;
    setText("BUZAI_CD", *next);
    DBE_CD->setFocus();
    // Leaves the cursor behind the last character with nothing selected, so further typing extends
    // the code and does not replace it.
    DBE_CD->end(false);
}

// The item name goes along with the request so that the list can take it into account. Cancelling
// leaves the field as it was, and without registered lists nothing opens.
void TF_buzai_sub::pickInto(PickKind kind, const char *field)
{
    ds::ClientDataSet *d = DataSet();
    if (!PickLists || !d || !d->Active())
        return;
    PickRequest rq;
    rq.call = QStringLiteral("部材");
    rq.komokuName = d->FieldByName(QStringLiteral("KOMOKU_NAME")).AsString();
    if (auto r = PickLists->Pick(kind, rq, this))
        setText(field, r->value);
}

void TF_buzai_sub::A_TANI_LISTExecute() { pickInto(PickKind::Tani, "TANI"); }

void TF_buzai_sub::A_SYUKEI_NAME_LISTExecute() { pickInto(PickKind::SyukeiName, "SYUKEI_NAME"); }

// Unlike the other two lists, this one first requires a working database connection and starts on
// the supplier already entered.
void TF_buzai_sub::A_HATTYUSAKI_LISTExecute()
{
    ds::ClientDataSet *d = DataSet();
    if (!PickLists || !d || !d->Active() || !DM_db_m || !DM_db_m->DB_CONNECT_CHK())
        return;
    PickRequest rq;
    rq.locate = d->FieldByName(QStringLiteral("HATTYUSAKI_ID")).AsString();
    std::optional<PickResult> r;
    {
        // The inner block limits the wait cursor to the list call; it is gone before the row is
        // written and the focus moves.
        WaitCursor wait;
        r = PickLists->Pick(PickKind::Hattyusaki, rq, this);
    }
    if (!r)
        return;
    if (d->State() == ds::DataSetState::Browse)
        d->Edit();
    d->FieldByName(QStringLiteral("HATTYUSAKI_ID")).SetAsString(r->value);
    DBE_HATTYUSAKI_ID->setFocus();
    DBE_HATTYUSAKI_ID->end(false);
}

// Works from the displayed text, so the percent sign and the thousands separators are removed
// first: "1,234.5%" is read as 1234.5. A rate equal to the target counts as reached: with a target
// of 20, 19.9 gets the down colour and 20 the up colour.
void TF_buzai_sub::A_RIEKI_RITSU_FONT_COLOR_CHANGEExecute()
{
    const TMainSettings &s = settings::Current();
    bool ok = false;
    double rate = DBE_RIEKI_RITSU->text().remove(QLatin1Char('%')).remove(QLatin1Char(',')).trimmed().toDouble(&ok);
    if (!ok)
        rate = 0;  // an empty rate counts as 0
    QPalette p = DBE_RIEKI_RITSU->palette();
    p.setColor(QPalette::Text,
               settings::ToQColor(rate < s.MOKUHYO_RIEKI_RITSU ? s.RiekiDownColor : s.RiekiUpColor));
    DBE_RIEKI_RITSU->setPalette(p);
}

// The first function prepares the dialog, the second collects the result. An empty id decides for
// a new material; the category and copy source are used only then, as DataSetOpened ignores them
// for an existing one.
std::optional<QString> RunBuzaiEditor(QWidget *owner, const BuzaiOpen &open)
{
    std::optional<QString> saved;
    RunRecordDialog<TF_buzai_sub>(
        F_buzai_sub, owner, kBuzaiSubBusyText,
        [&](TF_buzai_sub &d) {
            const bool isNew = open.id.isEmpty();
            d.SetMode(isNew);
            d.OPEN_BUZAI_ID = isNew ? kNoBuzaiId : open.id;
            d.OLD_CD = open.oldCode;
            d.INS_B_KUBUN_ID = open.categoryId;
            d.INS_COPY_MODE = open.copyFrom != nullptr;
            d.COPY_DATASET = open.copyFrom;
        },
        [&](TF_buzai_sub &d) {
            ds::ClientDataSet *r = d.DataSet();
            // The key is read from the row because the caller of a new material cannot know it
            // beforehand. Without a commit, or with no row left, the result stays empty.
            if (d.COMMIT_FLG && r && r->Active() && !r->IsEmpty())
                saved = r->FieldByName(QStringLiteral("BUZAI_ID")).AsString();
        });
    return saved;
}

}  // namespace masters
