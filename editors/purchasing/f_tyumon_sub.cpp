/*
 * Runs the modal editor for one order: a scrolling header of bound boxes above a grid of lines,
 * with doc_ holding the data and its rules. RunModal obtains the order's id, applies the request
 * to the document, runs the window and reports COMMIT_FLG with the id. An application-wide event
 * filter passes keys to keyFilter, which handles locking, copying from lines above and the walk
 * through the boxes. Closing is decided in CloseQuery, which saves, cancels or drops a row that
 * was reserved but not stored. A second dialog edits the nine item titles, and RegisterEditor
 * makes the editor available to the lists.
 */
#include "editors/purchasing/f_tyumon_sub.h"
#include "editors/purchasing/tyumon_output_commands.h"

#include "app/common/calendar_dialog.h"
#include "app/common/dialog_keys.h"
#include "app/common/main_helpers.h"
#include "app/grid/multi_title_grid.h"
#include "app/frame/main_frame.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "data/modules/pick_lists.h"
#include "data/routines/reservation.h"
#include "editors/purchasing/tyumon_actions.h"
#include "editors/window/code_field.h"
#include "editors/window/line_grids.h"
#include "lists/commands/estimate_commands.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/field_binding.h"
#include "platform/os/registry.h"
#include "platform/prompt/wait_cursor.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/field_names.h"
#include "platform/ui/message_box.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QFile>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QScrollArea>
#include <QVBoxLayout>

const QString TF_tyumon_sub::ReserveFailText = QStringLiteral("注文No取得に失敗しました。再度実行してください。");
const QString TF_tyumon_sub::CloseQuestionText = QStringLiteral("内容を保存しますか？");
const QString TF_tyumon_sub::LockedText = QStringLiteral("この注文書はロックされています。");
const QString TF_tyumon_sub::DuplicateText = QStringLiteral("重複");
const QString TF_tyumon_sub::ItemsReplacedText = QStringLiteral("発注先の注文項目で「%1」を置き換えました。");

namespace {

// firstActivation compares KubunCaption() with this text, so it has to stay equal to the caption a
// new order carries.
const QString kNew = QStringLiteral("新規");

// Takes the colour with red in the lowest byte: 0xFF8000 gives red 0, green 128, blue 255.
QColor colorOf(int bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// The keys that only move (through the lines, the cells or the boxes).
bool isMove(int key)
{
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right ||
           key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Home || key == Qt::Key_End ||
           key == Qt::Key_PageUp || key == Qt::Key_PageDown;
}

// A key that types, deletes or pastes into a box or a cell.
bool isEditKey(const QKeyEvent *e)
{
    // Tested before the modifiers, because paste and cut usually come with Ctrl and would be
    // turned away by the next check.
    if (e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut))
        return true;
    if (e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return false;
    if (e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace || e->key() == Qt::Key_F2)
        return true;
    // Enter, Escape and Tab may carry text too, but as control characters, which isPrint refuses.
    const QString t = e->text();
    return !t.isEmpty() && t.at(0).isPrint();
}

}  // namespace

// What the window frame asks of the order: the shared forwarders, with the
// order made the current one before it opens.
class TF_tyumon_sub::Doc : public window::EditorDocumentOf<TTyumonDocument> {
public:
    using EditorDocumentOf::EditorDocumentOf;
    bool Open() override
    {
        d_.MakeCurrent();
        return d_.Open();
    }
    // The frame reports a failed save itself.
    bool Save(bool *refused) override { return d_.A_SAVE(refused, false); }
};

// The order of the steps matters. Header and grid are built first, then the commands, and
// wireCommands follows Build because it connects to the actions it looks up. The document's
// callbacks are set before that, so the methods behind them have to cope with a window that is
// half built.
TF_tyumon_sub::TF_tyumon_sub(TDM_db_m &m, TDM_db_lookup &lookup, QWidget *owner)
    : TEditorFrame(m, QStringLiteral("F_tyumon_sub"), QStringLiteral("注文書"), owner),
      doc_(m, lookup),
      edoc_(std::make_unique<Doc>(doc_)),
      m_(m),
      lookup_(lookup),
      prompts_(std::make_unique<doc::WindowPrompts>(*this))
{
    doc_.SetPrompts(prompts_.get());
    SetEditorDocument(*edoc_);
    setMinimumSize(780, 500);
    resize(764, 671);
    A_CLOSE_ACTION->setToolTip(QStringLiteral("注文書の編集を終了します。"));
    // The order has three panels in its status bar.
    static const int widths[] = {150, 140, 100};
    // Of the seven panels the first three stay with fixed minimum widths of 150, 140 and 100; the
    // other four leave the status bar's layout and are hidden.
    for (int i = 0; i < 7; ++i) {
        if (i < 3) {
            SB_PANELS[i]->setMinimumWidth(widths[i]);
        } else {
            SB_SHITA->removeWidget(SB_PANELS[i]);
            SB_PANELS[i]->hide();
        }
    }
    L_LOCK1 = L_LOCK;
    doc_.OnLockChanged = [this] { LockChanged(); };
    doc_.OnActionControl = [this] { A_ACTION_CONTROL(); };
    m_.ON_TYUMON_READ_FLG = false;
    SetKubun(false);

    COMMANDS = new tyumon::TyumonCommandSet(*this);
    buildHeader();
    buildGrid();
    COMMANDS->Build();
    wireCommands();
    tyumon::TTyumonOutputCommands::Install(*this);
    ReadViewSettings();
    // Installed last, because eventFilter uses DBGrid1 without a null test for the events it sees.
    qApp->installEventFilter(this);
}

TF_tyumon_sub::~TF_tyumon_sub()
{
    // Removed first, so that events raised during the tear-down no longer reach this object.
    qApp->removeEventFilter(this);
    // A window that never opened has no row to drop and leaves the stored size alone.
    if (opened_) {
        // A new order that was never stored does not stay behind.
        if (!doc_.DropReservedRow())
            MessageBox::error(TTyumonDocument::DeleteErrorText, this);
        WriteViewSettings();
    }
    // The grid lets go of the lines before the document that owns them is closed.
    if (DBGrid1)
        DBGrid1->setDataSet(nullptr);
    doc_.Close();
    // The prompts object belongs to this window and goes with it, so the document must not keep
    // its address.
    doc_.SetPrompts(nullptr);
}

QAction *TF_tyumon_sub::Action(const QString &name) const { return COMMANDS ? COMMANDS->Action(name) : nullptr; }

// ---------------------------------------------------------------- header

void TF_tyumon_sub::buildHeader()
{
    // The helpers below create a box, give it an object name and bind it to a header field. The
    // names are more than labels: other methods find the boxes by them, and the item list command
    // works out the field from the name.
    ds::ClientDataSet &h = doc_.Header();
    P_HYOSHI = new QWidget(this);
    P_HYOSHI->setObjectName(QStringLiteral("P_HYOSHI"));
    auto *outer = new QVBoxLayout(P_HYOSHI);
    outer->setContentsMargins(4, 4, 4, 4);
    // Gives back a slot that looks the action up when the button is pressed, since the commands
    // are built after the header. The name is kept as a pointer, so callers pass string literals.
    auto run = [this](const char *name) {
        return [this, name] {
            if (QAction *a = Action(QString::fromLatin1(name)); a && a->isEnabled())
                a->trigger();
        };
    };
    // Editable bindings are collected in bindings_, which ShowLocked switches on and off.
    // Read-only ones stay out of the list, otherwise unlocking an order would make them writable.
    auto bind = [&](QWidget *edit, const char *field, const QString &caption, bool readOnly) {
        auto *b = new ds::FieldBinding(h, QString::fromLatin1(field), edit);
        b->setCaption(caption);
        if (readOnly)
            b->setReadOnly(true);
        else
            bindings_ << b;
        return b;
    };
    auto edit = [&](const char *object, const char *field, const QString &hint, const char *pick = nullptr,
                    TImeMode ime = imDontCare) -> QLineEdit * {
        QLineEdit *e = nullptr;
        // A pick command turns the box into a ButtonEdit. The callers that cast the result to
        // ButtonEdit rely on having passed one.
        if (pick) {
            auto *b = new ui::ButtonEdit(P_HYOSHI);
            connect(b, &ui::ButtonEdit::buttonClicked, this, run(pick));
            e = b;
        } else {
            e = new QLineEdit(P_HYOSHI);
        }
        e->setObjectName(QString::fromLatin1(object));
        e->setToolTip(hint);
        MainHelpers::SetImeMode(e, ime);
        // A refusal names the field as its hint does: "消費税率を入力します。" → "消費税率".
        const qsizetype named = hint.indexOf(QStringLiteral("を入力します。"));
        // A hint without that phrase, such as "項目3", gives an empty caption.
        bind(e, field, named > 0 ? hint.left(named) : QString(), false);
        return e;
    };
    auto readOnly = [&](const char *object, const char *field) {
        auto *e = new QLineEdit(P_HYOSHI);
        e->setObjectName(QString::fromLatin1(object));
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        bind(e, field, QString(), true);
        return e;
    };
    auto memo = [&](const char *object, const char *field, const QString &hint) {
        auto *e = new QPlainTextEdit(P_HYOSHI);
        e->setObjectName(QString::fromLatin1(object));
        e->setToolTip(hint);
        e->setTabChangesFocus(true);
        // Room for three lines of text plus 12 px for frame and margins.
        e->setFixedHeight(e->fontMetrics().lineSpacing() * 3 + 12);
        MainHelpers::SetImeMode(e, imOpen);
        bind(e, field, hint, false);
        return e;
    };
    auto label = [this](const QString &text) { return new QLabel(text, P_HYOSHI); };
    // A caption names the field after it (its buddy), as a screen reader or
    // a test finds it.
    auto captioned = [&](const QString &text, QWidget *field) {
        QLabel *l = label(text);
        ui::NameInputs(l, {field});
        return l;
    };
    // A label that shows a header field (the item titles, the price mode).
    QList<std::pair<QLabel *, QString>> shown;
    // The label stays empty here; it is remembered with its field, and refresh further down fills
    // in the text.
    auto shownLabel = [&](const QString &object, const QString &field) {
        auto *l = new QLabel(P_HYOSHI);
        l->setObjectName(object);
        shown.append({l, field});
        return l;
    };
    auto hbox = [this](std::initializer_list<QWidget *> widgets) {
        auto *box = new QWidget(P_HYOSHI);
        auto *l = new QHBoxLayout(box);
        l->setContentsMargins(0, 0, 0, 0);
        for (QWidget *w : widgets)
            l->addWidget(w);
        return box;
    };
    auto codeField = [&](const window::CodeFieldSpec &spec, const char *pick, const QString &hint) {
        const window::CodeField f = window::MakeCodeField(h, P_HYOSHI, spec);
        f.code->setToolTip(hint);
        f.code->setMaximumWidth(110);
        MainHelpers::SetImeMode(f.code, imClose);
        connect(f.code, &ui::ButtonEdit::buttonClicked, this, run(pick));
        // MakeCodeField creates the binding itself, so it is added to the list here for ShowLocked
        // to reach it.
        bindings_ << f.binding;
        return hbox({f.code, f.name});
    };

    // Top band: number, duplicate mark, title, order date, status.
    auto *top = new QHBoxLayout;
    QLineEdit *no = edit("DBE_T_NO", "T_NO", QStringLiteral("発注Noを入力します。"), nullptr, imClose);
    no->setMaximumWidth(180);
    top->addWidget(captioned(QStringLiteral("No."), no));
    top->addWidget(no);
    P_NO = new QLabel(DuplicateText, P_HYOSHI);
    P_NO->setObjectName(QStringLiteral("P_NO"));
    P_NO->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    // Hidden until A_NO_CHECK finds the number taken.
    P_NO->hide();
    top->addWidget(P_NO);
    top->addStretch();
    auto *title = label(QStringLiteral("注　文　書"));
    title->setObjectName(QStringLiteral("Label16"));
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    title->setFont(big);
    top->addWidget(title);
    top->addStretch();
    auto *date = static_cast<ui::ButtonEdit *>(
        edit("DBE_HAKKO_DATE", "HAKKO_DATE", QStringLiteral("注文日を入力します。　[F4]キーでカレンダーを表示します。"),
             "A_HAKKO_DATE", imClose));
    date->setGlyph(ui::ButtonEdit::Glyph::Calendar);
    date->setMaximumWidth(130);
    top->addWidget(captioned(QStringLiteral("注文日"), date));
    top->addWidget(date);
    QLineEdit *status = edit("DBE_JYOKYO_FLG", "JYOKYO_FLG", QStringLiteral("状況を入力します。　[F4]キーでリストを表示します。"),
                             "A_JYOKYO_FLG_LIST");
    status->setMaximumWidth(140);
    top->addWidget(captioned(QStringLiteral("状況"), status));
    top->addWidget(status);
    outer->addLayout(top);

    // Two columns of equal width.
    auto *cols = new QGridLayout;
    cols->setColumnStretch(1, 1);
    cols->setColumnStretch(3, 1);
    // The next free row of each column pair; addLeft and addRight advance their own, so the order
    // of the calls below is the order on the screen.
    int left = 0;
    int right = 0;
    // With name false the caption is not tied to the field. The amount row uses this because it
    // holds three boxes, each with an accessible name of its own.
    auto addLeft = [&](QLabel *caption, QWidget *field, bool name = true) {
        if (name)
            ui::NameInputs(caption, {field});
        cols->addWidget(caption, left, 0);
        cols->addWidget(field, left++, 1);
    };
    auto addRight = [&](QLabel *caption, QWidget *field) {
        ui::NameInputs(caption, {field});
        cols->addWidget(caption, right, 2);
        cols->addWidget(field, right++, 3);
    };
    addLeft(label(QStringLiteral("発注先")),
            codeField({"DBE_HATTYUSAKI_ID", "HATTYUSAKI_ID", QStringLiteral("発注先"), "DBE_HATTYUSAKI_NAME",
                       "HATTYUSAKI_NAME", {}},
                      "A_HATTYUSAKI_LIST",
                      QStringLiteral("発注先のコード番号を入力します。　[F4]キーでリストを表示します。")));
    addLeft(label(QStringLiteral("工事名")),
            edit("DBE_KOJI_NAME", "KOJI_NAME", QStringLiteral("工事名を入力します。"), nullptr, imOpen));
    addLeft(label(QStringLiteral("工事場所")),
            edit("DBE_KOJI_BASYO", "KOJI_BASYO", QStringLiteral("工事場所を入力します。"), nullptr, imOpen));
    {
        const QString hint = QStringLiteral("工期を入力します。　[F4]キーでカレンダーを表示します。");
        auto *s = static_cast<ui::ButtonEdit *>(edit("DBE_KOKI_S", "KOKI_S", hint, "A_KOKI_S", imClose));
        auto *e = static_cast<ui::ButtonEdit *>(edit("DBE_KOKI_E", "KOKI_E", hint, "A_KOKI_E", imClose));
        s->setGlyph(ui::ButtonEdit::Glyph::Calendar);
        e->setGlyph(ui::ButtonEdit::Glyph::Calendar);
        e->setAccessibleName(QStringLiteral("工期・納期 ～"));
        auto *titles = new QPushButton(QStringLiteral("…"), P_HYOSHI);
        titles->setObjectName(QStringLiteral("SpeedButton1"));
        titles->setToolTip(QStringLiteral("各項目のタイトルを編集します。"));
        titles->setFocusPolicy(Qt::NoFocus);
        connect(titles, &QPushButton::clicked, this, run("A_T_STR_TITLE_EDIT"));
        addLeft(label(QStringLiteral("工期・納期")), hbox({s, label(QStringLiteral("～")), e, titles}));
    }
    // Items 1 to 6 are single-line boxes with a pick list; 7 to 9, further down, are memos without
    // one. For n = 3 the box is DBE_T_KOMOKU3, bound to T_KOMOKU3, and its caption shows
    // T_KOMOKU3_STR.
    for (int n = 1; n <= 6; ++n) {
        QLabel *caption = shownLabel(QStringLiteral("DBText%1").arg(n), QStringLiteral("T_KOMOKU%1_STR").arg(n));
        // Kept in named variables so that the constData pointers stay valid during the call that
        // uses them.
        const QByteArray object = "DBE_T_KOMOKU" + QByteArray::number(n);
        const QByteArray field = "T_KOMOKU" + QByteArray::number(n);
        addLeft(caption, edit(object.constData(), field.constData(), QStringLiteral("項目%1").arg(n),
                              "A_MIDASHI_KOMOKU_LIST", imOpen));
    }
    addLeft(label(QStringLiteral("備考")), memo("DBM_T_BIKOU", "T_BIKOU", QStringLiteral("備考欄です。")));
    {
        QLineEdit *kei = readOnly("DBE_T_KEI_KOMI", "T_KEI_KOMI");
        QLineEdit *tax = readOnly("DBE_T_TAX", "T_TAX");
        QLineEdit *rate = edit("DBE_TAX_RITSU", "TAX_RITSU", QStringLiteral("消費税率を入力します。"), nullptr, imClose);
        rate->setMaximumWidth(60);
        kei->setAccessibleName(QStringLiteral("注文金額"));
        tax->setAccessibleName(QStringLiteral("消費税"));
        rate->setAccessibleName(QStringLiteral("消費税率"));
        addLeft(label(QStringLiteral("注文金額")),
                hbox({kei, label(QStringLiteral("（うち消費税")), tax, rate, label(QStringLiteral("% ）"))}), false);
    }

    addRight(label(QStringLiteral("担当者")),
             codeField({"DBE_SYAIN_ID", "SYAIN_ID", QStringLiteral("担当者"), "DBE_SYAIN_NAME", "SYAIN_NAME", {}},
                       "A_SYAIN_LIST",
                       QStringLiteral("担当者のコード番号を入力します。　[F4]キーでリストを表示します。")));
    addRight(label(QStringLiteral("注文書")),
             codeField({"DBE_H_FORMAT_ID", "H_FORMAT_ID", QStringLiteral("注文書"), "DBE_H_FORMAT_NAME",
                        "H_FORMAT_NAME", {}},
                       "A_H_FORMAT_LIST",
                       QStringLiteral("注文書の書式のコード番号を入力します。　[F4]キーでリストを表示します。")));
    addRight(label(QStringLiteral("注文請書")),
             codeField({"DBE_U_FORMAT_ID", "U_FORMAT_ID", QStringLiteral("注文請書"), "DBE_U_FORMAT_NAME",
                        "U_FORMAT_NAME", {}},
                       "A_U_FORMAT_LIST",
                       QStringLiteral("注文請書の書式のコード番号を入力します。　[F4]キーでリストを表示します。")));
    for (int n = 7; n <= 9; ++n) {
        QLabel *caption = shownLabel(QStringLiteral("DBText%1").arg(n), QStringLiteral("T_KOMOKU%1_STR").arg(n));
        const QByteArray object = "DBM_T_KOMOKU" + QByteArray::number(n);
        const QByteArray field = "T_KOMOKU" + QByteArray::number(n);
        addRight(caption, memo(object.constData(), field.constData(), QStringLiteral("項目%1").arg(n)));
    }
    {
        QLabel *tanka = shownLabel(QStringLiteral("DBText10"), QStringLiteral("TANKA_KUBUN"));
        QFont bold = tanka->font();
        bold.setBold(true);
        tanka->setFont(bold);
        addRight(label(QStringLiteral("単価：")), tanka);
    }
    outer->addLayout(cols);

    // The read-only boxes in the read-only colour.
    const TMainSettings &s = settings::Current();
    for (const char *name : {"DBE_HATTYUSAKI_NAME", "DBE_T_KEI_KOMI", "DBE_T_TAX", "DBE_SYAIN_NAME",
                             "DBE_H_FORMAT_NAME", "DBE_U_FORMAT_NAME"})
        if (auto *e = P_HYOSHI->findChild<QLineEdit *>(QString::fromLatin1(name))) {
            QPalette p = e->palette();
            p.setColor(QPalette::Base, colorOf(s.ReadOnlyColor));
            e->setPalette(p);
        }
    // The format boxes' buttons open the format pick list.
    for (const char *name : {"DBE_H_FORMAT_ID", "DBE_U_FORMAT_ID"})
        if (auto *b = P_HYOSHI->findChild<ui::ButtonEdit *>(QString::fromLatin1(name)))
            b->buttonAction()->setEnabled(formatPickers_);

    // The list of labels is copied at this point, so a label created with shownLabel after this
    // line would never be refreshed.
    auto refresh = [&h, shown] {
        for (const auto &[l, field] : shown) {
            l->setText(window::HeaderText(h, field));
            // An item's field is named by its title, an untitled one by
            // its number ("項目3", its hint).
            if (QWidget *b = l->buddy())
                b->setAccessibleName(l->text().isEmpty() ? b->toolTip() : l->text());
        }
    };
    // A single edit is reported by fieldChanged, while loading or changing the record comes
    // through the other two signals; the captions need all three.
    connect(&h, &ds::ClientDataSet::fieldChanged, this, [refresh](ds::Field *) { refresh(); });
    for (auto signal : {&ds::ClientDataSet::dataSetChanged, &ds::ClientDataSet::currentChanged})
        connect(&h, signal, this, refresh);
    // Follow-up work after one field changes: the status text is recoloured, the number is checked
    // for duplicates, and the format table is moved to the chosen format. A signal without a field
    // is ignored.
    connect(&h, &ds::ClientDataSet::fieldChanged, this, [this](ds::Field *f) {
        if (!f)
            return;
        const QString name = f->FieldName();
        if (name == QLatin1String("JYOKYO_FLG"))
            A_JYOKYO_FLG_FONT_COLOR();
        else if (name == QLatin1String("T_NO"))
            A_NO_CHECK();
        else if (name == QLatin1String("H_FORMAT_ID") && lookup_.CDS_T_FORMAT && lookup_.CDS_T_FORMAT->Active())
            lookup_.CDS_T_FORMAT->Locate(QStringLiteral("FORMAT_ID"), f->Value());
        else if (name == QLatin1String("HATTYUSAKI_ID"))
            // Once the supplier's items are in: say which items it replaced.
            QTimer::singleShot(0, this, [this] {
                // The names are joined with 」「 because the message already has the outer brackets:
                // two items A and B read 「A」「B」. The message stays for 15 seconds.
                if (!m_.TYUMON_REPLACED_ITEMS.isEmpty())
                    SB_SHITA->showMessage(
                        ItemsReplacedText.arg(m_.TYUMON_REPLACED_ITEMS.join(QStringLiteral("」「"))), 15000);
            });
    });
}

void TF_tyumon_sub::buildGrid()
{
    auto *lines = new QWidget(this);
    lines->setObjectName(QStringLiteral("P_UCHIWAKE"));
    auto *l = new QVBoxLayout(lines);
    l->setContentsMargins(0, 0, 0, 0);
    DBGrid1 = new grid::TMultiTitleJvDBGrid(lines);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    using grid::Column;
    // Every column but the taxable mark has a cell button.
    auto col = [](const char *field, const char *title, int width, Qt::Alignment a, bool button = true) {
        // The pointers in the column list are string literals; the title goes through fromUtf8
        // because it holds Japanese text.
        grid::GridColumn c = grid::Column(field, QString::fromUtf8(title), width, a);
        if (button)
            c.buttonStyle = grid::ButtonStyle::Ellipsis;
        return c;
    };
    const QList<grid::GridColumn> cols{
        col("KOMOKU_NO", "No;", 35, Qt::AlignCenter),
        col("KOMOKU_NAME", "項目;", 170, Qt::AlignLeft | Qt::AlignVCenter),
        col("SHIYO", "規格・摘要;", 150, Qt::AlignLeft | Qt::AlignVCenter),
        col("SU", "数量;", 50, Qt::AlignRight | Qt::AlignVCenter),
        col("TANI", "単位;", 45, Qt::AlignCenter),
        col("T_TANKA", "単価;", 65, Qt::AlignRight | Qt::AlignVCenter),
        col("T_KEI", "金額;", 70, Qt::AlignRight | Qt::AlignVCenter),
        col("TEKIYO", "備考;", 150, Qt::AlignLeft | Qt::AlignVCenter),
        col("TAX_FLG", "非;税", 20, Qt::AlignCenter, false),
    };
    DBGrid1->setColumns(cols);
    DBGrid1->setDefaultRowHeight(20);
    DBGrid1->SetTitleHeight(32);
    l->addWidget(DBGrid1);
    // The order's total and its tax stay in sight under the lines, however
    // far the header is scrolled: read-only copies of the header's boxes.
    P_FOOTER = new QWidget(lines);
    P_FOOTER->setObjectName(QStringLiteral("P_FOOTER"));
    {
        ds::ClientDataSet &h = doc_.Header();
        const QColor readOnlyColor = colorOf(settings::Current().ReadOnlyColor);
        auto *fl = new QHBoxLayout(P_FOOTER);
        fl->setContentsMargins(4, 2, 4, 2);
        // These bindings are not added to bindings_, so unlocking an order leaves the totals
        // read-only.
        auto total = [&](const char *object, const char *field, const QString &name) {
            auto *e = new QLineEdit(P_FOOTER);
            e->setObjectName(QString::fromLatin1(object));
            e->setReadOnly(true);
            e->setFocusPolicy(Qt::NoFocus);
            e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            e->setMaximumWidth(150);
            e->setAccessibleName(name);
            QPalette p = e->palette();
            p.setColor(QPalette::Base, readOnlyColor);
            e->setPalette(p);
            (new ds::FieldBinding(h, QString::fromLatin1(field), e))->setReadOnly(true);
            return e;
        };
        fl->addStretch();
        fl->addWidget(new QLabel(QStringLiteral("注文金額"), P_FOOTER));
        fl->addWidget(total("DBE_T_KEI_KOMI2", "T_KEI_KOMI", QStringLiteral("注文金額")));
        fl->addWidget(new QLabel(QStringLiteral("（うち消費税"), P_FOOTER));
        fl->addWidget(total("DBE_T_TAX2", "T_TAX", QStringLiteral("消費税")));
        fl->addWidget(new QLabel(QStringLiteral("）"), P_FOOTER));
    }
    l->addWidget(P_FOOTER);
    // The header scrolls in its part of the window, so that the lines keep
    // the height on a low screen; the lines take what the window grows by.
    auto *header = new QScrollArea(this);
    header->setObjectName(QStringLiteral("SB_HYOSHI"));
    header->setWidget(P_HYOSHI);
    header->setWidgetResizable(true);
    header->setFrameShape(QFrame::NoFrame);
    header->setMinimumHeight(120);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(header);
    split->addWidget(lines);
    // Neither part can be dragged shut. The stretch factors of 0 and 1 give added height to the
    // lines, and the header keeps at least 120 px.
    split->setChildrenCollapsible(false);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({250, 350});
    Body()->addWidget(split, 1);
    DBGrid1->installEventFilter(this);
    DBGrid1->setEnterMovesOn(true);
    // Down on the last line adds a line (not a second one under a line still
    // empty), in the same column.
    DBGrid1->setAppendOnDown([this] {
        ds::ClientDataSet &lines = doc_.Lines();
        if (DBGrid1->IsBlankRow())
            return;
        // A line still being edited is posted before the next one is added.
        if (lines.State() != ds::DataSetState::Browse)
            lines.Post();
        // Read before the append, which may move the current cell; the cursor then goes to the
        // same column of the last row.
        const int column = DBGrid1->currentIndex().column();
        if (doc_.AppendLine() && DBGrid1->model()->rowCount() > 0)
            DBGrid1->setCurrentIndex(DBGrid1->model()->index(DBGrid1->model()->rowCount() - 1, column));
    });
}

void TF_tyumon_sub::wireCommands()
{
    // Connects straight to the action found by name, so each name used below has to exist in the
    // command set by the time this method runs.
    auto on = [this](const char *name, std::function<void()> handler) {
        connect(Action(QString::fromLatin1(name)), &QAction::triggered, this, std::move(handler));
    };
    on("A_T_STR_TITLE_EDIT", [this] { A_T_STR_TITLE_EDITExecute(); });
    on("A_LIST", [this] { A_LISTExecute(); });
    on("A_HAKKO_DATE", [this] { pickDate("HAKKO_DATE", "DBE_HAKKO_DATE", QStringLiteral("発注日")); });
    on("A_KOKI_S", [this] { pickDate("KOKI_S", "DBE_KOKI_S", QStringLiteral("工期")); });
    on("A_KOKI_E", [this] { pickDate("KOKI_E", "DBE_KOKI_E", QStringLiteral("工期")); });
    on("A_HATTYUSAKI_LIST", [this] {
        pickId(static_cast<int>(PickKind::Hattyusaki), "HATTYUSAKI_ID", "DBE_HATTYUSAKI_ID", QStringLiteral("注文書"));
    });
    on("A_SYAIN_LIST",
       [this] { pickId(static_cast<int>(PickKind::Syain), "SYAIN_ID", "DBE_SYAIN_ID", QStringLiteral("注文書")); });
    // The two format commands use the same pick list and differ in the field they fill and in the
    // text passed as the call.
    on("A_H_FORMAT_LIST", [this] {
        pickId(static_cast<int>(PickKind::Format), "H_FORMAT_ID", "DBE_H_FORMAT_ID", QStringLiteral("注文書"));
    });
    on("A_U_FORMAT_LIST", [this] {
        pickId(static_cast<int>(PickKind::Format), "U_FORMAT_ID", "DBE_U_FORMAT_ID", QStringLiteral("注文請書"));
    });
    on("A_MIDASHI_KOMOKU_LIST", [this] {
        // One command serves the six item boxes, so the focused box tells which is meant. When
        // something else has the focus, nothing happens.
        QWidget *f = QApplication::focusWidget();
        const QString name = f ? f->objectName() : QString();
        if (!name.startsWith(QLatin1String("DBE_T_KOMOKU")))
            return;
        // Dropping the four characters "DBE_" leaves the field name: DBE_T_KOMOKU4 becomes
        // T_KOMOKU4.
        const QByteArray field = name.mid(4).toLatin1();
        pickText(static_cast<int>(PickKind::MidashiKomoku), field.constData(), name.toLatin1().constData());
    });
    on("A_JYOKYO_FLG_LIST",
       [this] { pickText(static_cast<int>(PickKind::JyokyoFlg), "JYOKYO_FLG", "DBE_JYOKYO_FLG"); });
    connect(Action(QStringLiteral("A_MANUAL")), &QAction::triggered, this, [] {
        if (F_main && F_main->A_MANUAL)
            F_main->A_MANUAL->trigger();
    });
    connect(Action(QStringLiteral("A_HOMEPAGE")), &QAction::triggered, this, [] {
        if (F_main && F_main->A_HOMEPAGE)
            F_main->A_HOMEPAGE->trigger();
    });
    // The format pickers.
    for (const char *name : {"A_H_FORMAT_LIST", "A_U_FORMAT_LIST"})
        Action(QString::fromLatin1(name))->setEnabled(formatPickers_);
    if (QMenu *grid = COMMANDS->Popups.value(QStringLiteral("PM_GRID"))) {
        DBGrid1->setPopupMenu(grid);
        // The commands are brought up to date just before the menu appears, so it offers what fits
        // the line at that moment.
        connect(grid, &QMenu::aboutToShow, this, [this] { A_ACTION_CONTROL(); });
    }
    // A menu of the menu bar is enabled as it opens, from the current line,
    // as the grid's pop-up is.
    if (COMMANDS->MainMenu1)
        for (QAction *top : COMMANDS->MainMenu1->actions())
            if (QMenu *m = top->menu())
                connect(m, &QMenu::aboutToShow, this, [this] { A_ACTION_CONTROL(); });
    wireLineCommands();
}

// ---------------------------------------------------------------- opening

void TF_tyumon_sub::Apply(const OpenRequest &r)
{
    // Hands the request to the document and has to run before the window opens. For an existing
    // order the INS_ values are left as they are; the line to locate and the summary settings
    // apply to both cases.
    doc_.OPEN_T_ID = r.OPEN_T_ID;
    if (r.isNew) {
        doc_.INS_COPY_MODE = r.INS_COPY_MODE;
        doc_.INS_COPY_T_ID = r.INS_COPY_T_ID;
        doc_.INS_HATTYUSAKI_ID = r.INS_HATTYUSAKI_ID;
        doc_.INS_KOJI_NAME = r.INS_KOJI_NAME;
        doc_.INS_KOJI_BASYO = r.INS_KOJI_BASYO;
        doc_.INS_TANKA_KUBUN = r.INS_TANKA_KUBUN;
    }
    doc_.LOCATE_T_SUB_ID = r.LOCATE_T_SUB_ID;
    doc_.YOSAN_SYUKEI_FLG = r.YOSAN_SYUKEI_FLG;
    doc_.SummaryRows = r.SummaryRows;
    SetKubun(r.isNew);
}

// An empty result means that no window was run, which a caller must keep apart from a Result whose
// COMMIT_FLG is false: there the window ran, but nothing was committed.
std::optional<TF_tyumon_sub::Result> TF_tyumon_sub::RunModal(QWidget *owner, TDM_db_m &m, TDM_db_lookup &lookup,
                                                             const OpenRequest &request)
{
    std::optional<Result> result;
    const std::optional<bool> shown = RunModalFrame(
        owner, request.OPEN_T_ID, request.isNew,
        [&m, &request] { return m.INSERT_T_TYUMON(request.M_ID, request.M_NO); }, ReserveFailText, nullptr, [] {},
        [&](const QString &id) {
            TF_tyumon_sub w(m, lookup, owner);
            w.SetModalRun(true);
            // The request is const and may lack an id, so a copy takes the id passed to this
            // callback, which for a new order is not known before.
            OpenRequest r = request;
            r.OPEN_T_ID = id;
            w.Apply(r);
            if (OnCreated)
                OnCreated(w);
            w.exec();
            // Read after exec returns and while the window still exists, since COMMIT_FLG is a
            // member of it.
            result = Result{w.COMMIT_FLG, id};
            return w.COMMIT_FLG;
        });
    if (!shown)
        return std::nullopt;
    return result;
}

// Sets the layout and number formats while the grid is still without data; AfterOpen attaches the
// lines.
void TF_tyumon_sub::BeforeOpen()
{
    // A layout file that cannot be read leaves the design's columns.
    DBGrid1->LoadLayout(FormName());
    MainHelpers::ApplyHintSwitch(this);
    // Numbers with thousands separators, as the subtotal cells and the
    // other editors show them.
    line_grid::LineFields f;
    f.quantities = {QStringLiteral("SU")};
    f.prices = {QStringLiteral("T_TANKA")};
    line_grid::ApplyDisplayFormats(f, doc_.Lines(), false);
    line_grid::ApplyHeaderFormats(doc_.Header());
}

// The order counts: the grid gets its data first, then the focus is placed and summary rows are
// taken in, and A_ACTION_CONTROL comes last because it judges the commands by focus, line count
// and current line.
void TF_tyumon_sub::AfterOpen()
{
    // The frame's first activation (auto-save, the owner hidden) is not the
    // order's: it has its own below.
    OPEN_FLG = false;
    DBGrid1->setDataSet(&doc_.Lines());
    A_GRID_IME_MODE();
    for (auto signal : {&ds::ClientDataSet::dataSetChanged, &ds::ClientDataSet::currentChanged})
        connect(&doc_.Lines(), signal, this, [this] { ShowLinePosition(); });
    ShowLinePosition();
    // The width adjustment is skipped when a layout file exists, so it does not disturb widths
    // that came from there.
    if (!QFile::exists(grid::TMultiTitleJvDBGrid::LayoutFilePath(FormName())))
        MainHelpers::GRID_COLWIDTH_CONTROL(DBGrid1, QStringLiteral("TEKIYO"), 1, [this](int column) {
            return DBGrid1->column(column).fieldName;
        });
    A_JYOKYO_FLG_FONT_COLOR();
    A_NO_CHECK();
    // With a line to locate the user starts in the grid, otherwise in the supplier's code box.
    if (!doc_.LOCATE_T_SUB_ID.isEmpty())
        DBGrid1->setFocus();
    else if (QWidget *code = findChild<QWidget *>(QStringLiteral("DBE_HATTYUSAKI_ID")))
        code->setFocus();
    // Made from the supplier summary: its open quantities come in at once.
    if (doc_.YOSAN_SYUKEI_FLG && doc_.SummaryRows)
        doc_.A_YOSAN_SYUKEI_READ(doc_.SummaryRows());
    A_ACTION_CONTROL();
}

void TF_tyumon_sub::showEvent(QShowEvent *event)
{
    TEditorFrame::showEvent(event);
    // The zero timer lets the window appear before firstActivation possibly opens a message over
    // it.
    if (!firstDone_)
        QTimer::singleShot(0, this, [this] { firstActivation(); });
}

// Once, for a new order: a tax rate that is not the company's present one.
void TF_tyumon_sub::firstActivation()
{
    // Several show events may each have queued a call, so the flag is tested again here. If the
    // order is not open yet the flag stays unset, and a later show event tries once more.
    if (firstDone_ || !opened_)
        return;
    firstDone_ = true;
    if (KubunCaption() == kNew && doc_.TaxRateDiffers()) {
        // The focus moves before the message opens, so the user is in the rate box once it is
        // closed.
        ShowTaxRate();
        MessageBox::warning(TaxRateWarningText, this);
    }
}

void TF_tyumon_sub::ShowTaxRate()
{
    if (QWidget *rate = findChild<QWidget *>(QStringLiteral("DBE_TAX_RITSU")))
        rate->setFocus();
}

bool TF_tyumon_sub::A_EXPORT() { return OutputCommands && OutputCommands->A_EXPORTExecute(); }

// An empty path is the sign of failure. The path is assigned even then, so it must point to a real
// string; without output commands it is left untouched.
bool TF_tyumon_sub::WriteRecoveryText(const QString &folder, QString *path)
{
    if (!OutputCommands)
        return false;
    *path = OutputCommands->WriteRecoveryCopy(folder);
    return !path->isEmpty();
}

// Brings the display back in line with the document: lines, commands, status colour, position and
// lock. Unlike firstActivation, the tax rate is compared here for existing orders too.
void TF_tyumon_sub::ShowReplaced()
{
    LinesChanged();
    A_JYOKYO_FLG_FONT_COLOR();
    ShowLinePosition();
    OBJECT_LOCK();
    if (doc_.IsOpen() && doc_.TaxRateDiffers()) {
        ShowTaxRate();
        MessageBox::warning(TaxRateWarningText, this);
    }
}

void TF_tyumon_sub::LinesChanged()
{
    DBGrid1->viewport()->update();
    A_ACTION_CONTROL();
}

void TF_tyumon_sub::ShowLocked(bool locked)
{
    // The caption says it too: the red mark above the header is easily missed.
    setWindowTitle(locked ? QStringLiteral("注文書　【ロック】") : QStringLiteral("注文書"));
    // Forgets that the user was told, so that the first edit key after the next locking is
    // answered again.
    if (!locked)
        lockTold_ = false;
    DBGrid1->setReadOnly(locked);
    // Covers the editable header boxes; those that are read-only by design are not in this list.
    for (QObject *o : bindings_)
        if (auto *b = qobject_cast<ds::FieldBinding *>(o))
            b->setReadOnly(locked);
}

bool TF_tyumon_sub::CellEditing() const { return DBGrid1 && DBGrid1->IsEditing(); }

// ---------------------------------------------------------------- settings

void TF_tyumon_sub::ReadViewSettings()
{
    // Only the size is kept: the window opens centred on the main window.
    os::Registry reg;
    if (reg.OpenKey(FormKey(), false)) {
        const std::optional<int> w = reg.ReadInteger(QStringLiteral("Width"));
        const std::optional<int> h = reg.ReadInteger(QStringLiteral("Height"));
        // Both values have to be there and positive, otherwise the size set in the constructor
        // stays.
        if (w && h && *w > 0 && *h > 0)
            resize(*w, *h);
    }
    // Comes after the resize because rect() must have the final size. With the main window centred
    // on (960, 540) and this one 780 by 500, rect().center() is (389, 249) and the window moves to
    // (571, 291).
    if (F_main)
        move(F_main->geometry().center() - rect().center());
}

void TF_tyumon_sub::WriteViewSettings()
{
    os::Registry reg;
    if (!reg.OpenKey(FormKey(), true))
        return;
    // For a maximised or minimised window this is the size it would return to, so the full-screen
    // size is not stored.
    const QRect bounds = normalGeometry().isValid() ? normalGeometry() : geometry();
    reg.WriteInteger(QStringLiteral("Width"), bounds.width());
    reg.WriteInteger(QStringLiteral("Height"), bounds.height());
    reg.CloseKey();
    reg.Flush();
}

void TF_tyumon_sub::Closing()
{
    // The setting is text and compared exactly; a value other than "True" leaves the layout file
    // as it is.
    if (settings::Current().GridSave == QLatin1String("True"))
        DBGrid1->SaveLayout(FormName());
}

// ---------------------------------------------------------------- closing

bool TF_tyumon_sub::CloseQuery()
{
    // Returns whether the window may close. closeDeclined_ becomes true only when the user answers
    // Cancel to the save question, which sets that apart from a refusal caused by a failed check
    // or save.
    closeDeclined_ = false;
    if (!opened_)
        return true;
    // A locked order closes at once; a new one that was never stored goes.
    if (doc_.LockCheck(false)) {
        if (!doc_.DropReservedRow())
            MessageBox::error(TTyumonDocument::DeleteErrorText, this);
        // This path leaves before Closing, so a locked order does not store the grid layout.
        return true;
    }
    // Text still standing in a box has to reach the header first, otherwise DATA_CHANGE_CHECK
    // would not count it. If it is refused, the window stays open.
    if (CLOSE_FLG && !CommitPendingHeader())
        return false;
    if (CLOSE_FLG && doc_.DATA_CHANGE_CHECK()) {
        const MessageBox::Result r = MessageBox::confirm(CloseQuestionText, MessageBox::Buttons::YesNoCancel,
                                                         MessageBox::Result::Yes, this);
        if (r == MessageBox::Result::Cancel) {
            closeDeclined_ = true;
            return false;
        }
        if (r == MessageBox::Result::No) {
            doc_.CANCEL_SUB();
            // With CLOSE_FLG off, a further call of this method asks nothing, and RunModal reports
            // COMMIT_FLG as false to its caller.
            CLOSE_FLG = false;
            COMMIT_FLG = false;
            Closing();
            return true;
        }
        // The entries are checked before the connection, so faulty input is reported without
        // contacting the database. Either failure keeps the window open with the edits.
        if (!Error_Chk() || !m_.DB_CONNECT_CHK())
            return false;
        // A second question may come from the document. No still closes the window, but without
        // storing, unlike Cancel, which goes back to editing.
        switch (edoc_->SaveTimeCheck()) {
        case window::SaveAnswer::Cancel:
            return false;
        case window::SaveAnswer::No:
            // Not stored: a new order's reserved row does not stay behind.
            if (!doc_.DropReservedRow())
                MessageBox::error(TTyumonDocument::DeleteErrorText, this);
            break;
        case window::SaveAnswer::Yes:
            // A failed save keeps the window open with the edits.
            if (!A_COMMIT())
                return false;
            break;
        }
    } else if (CLOSE_FLG) {
        // Reached when there was nothing to save: a new order left untouched gives its reserved
        // row back.
        if (!doc_.DropReservedRow())
            MessageBox::error(TTyumonDocument::DeleteErrorText, this);
    }
    Closing();
    return true;
}

// Minimising the order minimises the whole program.
void TF_tyumon_sub::changeEvent(QEvent *event)
{
    TEditorFrame::changeEvent(event);
    // The state change also arrives on maximising and restoring, hence the test for minimised.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && F_main && F_main->isVisible())
        F_main->showMinimized();
}

void TF_tyumon_sub::closeEvent(QCloseEvent *event)
{
    if (!CloseQuery()) {
        event->ignore();
        return;
    }
    event->accept();
    // Both timers stop before the window is hidden, so neither fires for an order that is being
    // closed.
    T_AUTO_SAVE->stop();
    T_ON_SHOW->stop();
    hide();
    // Ends exec(). The code is Rejected even after a save, because RunModal goes by COMMIT_FLG and
    // not by the dialog's result.
    done(QDialog::Rejected);
}

// ---------------------------------------------------------------- commands

void TF_tyumon_sub::A_ACTION_CONTROL()
{
    // The document's callback is connected before the command set exists, so a call can arrive
    // with COMMANDS still null.
    if (!COMMANDS || !doc_.IsOpen())
        return;
    const bool editingCell = DBGrid1->IsEditing();
    // Outside cell editing the commands' edit keys are switched back on if they were off.
    if (!editingCell && !COMMANDS->EditKeysOn())
        COMMANDS->SetEditKeys(true);
    tyumon::LineFacts facts;
    // The window's own focus: a menu that opens takes the keyboard for a
    // while, but the commands it offers are those of the line in the grid.
    QWidget *focus = keysOwner(focusWidget());
    facts.gridFocused = focus && (focus == DBGrid1 || DBGrid1->isAncestorOf(focus));
    ds::ClientDataSet &lines = doc_.Lines();
    // The count is 0 for lines that are not active, and KUBUN_FLG is read only when there is a
    // current line to read it from.
    facts.lineCount = lines.Active() ? lines.RecordCount() : 0;
    if (facts.lineCount > 0)
        facts.kubun = lines.FieldByName(QStringLiteral("KUBUN_FLG")).AsString();
    facts.copyHeld = !doc_.COPY_T_SUB_ID.isEmpty();
    COMMANDS->Apply(facts);
}

void TF_tyumon_sub::A_NO_CHECK()
{
    if (!doc_.IsOpen() || !m_.DB_CONNECT_CHK())
        return;
    bool taken = false;
    // A number that cannot be checked leaves the mark as it was; the user is not stopped by a
    // message while typing.
    try {
        taken = doc_.NumberTaken();
    } catch (const std::exception &) {
        return;
    }
    P_NO->setVisible(taken);
}

void TF_tyumon_sub::A_JYOKYO_FLG_FONT_COLOR()
{
    auto *box = findChild<QLineEdit *>(QStringLiteral("DBE_JYOKYO_FLG"));
    if (!box)
        return;
    QPalette p = box->palette();
    const std::optional<int> c = doc_.StatusColor();
    // Without a colour for the status the application's text colour is set explicitly, since the
    // box would otherwise keep the colour of the previous status.
    p.setColor(QPalette::Text, c ? colorOf(*c) : QApplication::palette().color(QPalette::Text));
    box->setPalette(p);
}

void TF_tyumon_sub::A_T_STR_TITLE_EDITExecute()
{
    if (!doc_.IsOpen() || doc_.LockCheck(true))
        return;
    // The dialog edits this order's header directly and puts the old titles back itself on cancel,
    // so its result is not needed here.
    TF_tyumon_str_title dlg(doc_.Header(), this);
    dlg.exec();
}

// One command for two places: in the grid it presses the current cell's button, in the header the
// button of the focused box. A box without a button does nothing.
void TF_tyumon_sub::A_LISTExecute()
{
    QWidget *f = QApplication::focusWidget();
    // In the grid: the focused cell's button.
    if (f && (f == DBGrid1 || DBGrid1->isAncestorOf(f))) {
        if (isActiveWindow() && !doc_.LockCheck(true))
            cellButton(DBGrid1->SelectedFieldName());
        return;
    }
    if (auto *b = qobject_cast<ui::ButtonEdit *>(f); b && P_HYOSHI->isAncestorOf(b))
        b->clickButton();
}

bool TF_tyumon_sub::pickerAllowed(bool connection)
{
    if (!doc_.IsOpen() || doc_.LockCheck(true))
        return false;
    // The connection is tested last and only on request, so a closed or locked order is turned
    // away without it.
    return !connection || m_.DB_CONNECT_CHK();
}

void TF_tyumon_sub::pickDate(const char *field, const char *object, const QString &caption)
{
    auto *box = findChild<QLineEdit *>(QString::fromLatin1(object));
    // The box takes the focus for the dates other than HAKKO_DATE, which leaves the focus where it
    // was.
    if (box && qstrcmp(field, "HAKKO_DATE") != 0)
        box->setFocus();
    // A date typed but not yet stored goes into the header first, so the calendar can start from
    // it.
    CommitPendingHeader();
    doc_.PickDate(field, [this, &caption](const QDate &shown) -> std::optional<QDate> {
        // When a hook is set it answers in place of the calendar dialog.
        if (PickDateHook)
            return PickDateHook(this, caption, shown);
        TF_calendar dlg(this);
        dlg.setWindowTitle(caption);
        dlg.CAL_DATE = shown;
        dlg.exec();
        return dlg.OK_FLG ? std::optional<QDate>(dlg.CAL_DATE) : std::nullopt;
    });
    // Puts the cursor behind the text without selecting it, so the next key does not replace the
    // chosen date.
    if (box)
        box->end(false);
}

// Serves the fields that hold an id. The text already typed is committed first, so the list can
// open at the present value through rq.locate.
void TF_tyumon_sub::pickId(int kind, const char *field, const char *object, const QString &call)
{
    if (!pickerAllowed(true) || !PickLists)
        return;
    CommitPendingHeader();
    PickRequest rq;
    rq.call = call;
    rq.locate = doc_.Header().FieldByName(QString::fromLatin1(field)).AsString();
    std::optional<PickResult> chosen;
    {
        // The block ends the wait cursor as soon as Pick returns, before the header is changed.
        WaitCursor wait;
        chosen = PickLists->Pick(static_cast<PickKind>(kind), rq, this);
    }
    // An empty id counts as no choice and keeps the old one. pickText differs here: it stores an
    // empty text too, so a choice there can clear the field.
    if (chosen && !chosen->value.isEmpty())
        doc_.SetHeaderId(field, chosen->value);
    if (auto *box = findChild<QLineEdit *>(QString::fromLatin1(object)))
        box->end(false);
    update();
}

void TF_tyumon_sub::pickText(int kind, const char *field, const char *object)
{
    if (!pickerAllowed(false) || !PickLists)
        return;
    CommitPendingHeader();
    PickRequest rq;
    rq.call = QStringLiteral("注文書");
    rq.fieldName = QString::fromLatin1(field);
    const std::optional<PickResult> chosen = PickLists->Pick(static_cast<PickKind>(kind), rq, this);
    if (chosen)
        doc_.SetHeaderId(field, chosen->value);
    if (auto *box = findChild<QLineEdit *>(QString::fromLatin1(object)))
        box->end(false);
}

// ---------------------------------------------------------------- keys

bool TF_tyumon_sub::eventFilter(QObject *watched, QEvent *event)
{
    // The control of the window that last took the keys, the menu bar aside.
    if (event->type() == QEvent::FocusIn) {
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && w->window() == this && !qobject_cast<QMenuBar *>(w) && !qobject_cast<QMenu *>(w))
            keysAt_ = w;
    }
    // Postponed by a zero timer, because the focus is still on its way while these events run and
    // A_ACTION_CONTROL reads the focus widget.
    if (watched == DBGrid1 && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        QTimer::singleShot(0, this, [this] { A_ACTION_CONTROL(); });
    if (watched == DBGrid1->viewport() && event->type() == QEvent::MouseButtonPress) {
        EndCopy();
        // A click on the current taxable-mark cell turns the mark on or off.
        const QModelIndex at = DBGrid1->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        // The filter sees the press before the grid does, so a cell that is current now was so
        // before the click. The first click on a mark therefore just selects the cell, and the
        // next one changes it.
        if (at.isValid() && at == DBGrid1->currentIndex() && !DBGrid1->IsEditing() &&
            DBGrid1->column(at.column()).fieldName == QLatin1String("TAX_FLG") &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            ToggleTaxMark();
    }
    if (event->type() != QEvent::KeyPress || !opened_)
        return TEditorFrame::eventFilter(watched, event);
    auto *target = qobject_cast<QWidget *>(watched);
    // Keys meant for another window, or pressed while a different dialog is modal, are not the
    // order's to handle.
    QWidget *modal = QApplication::activeModalWidget();
    if (!target || target->window() != this || (modal && modal != this))
        return TEditorFrame::eventFilter(watched, event);
    // A key arrives at its receiver and its parents; the first one decides.
    if (target != QApplication::focusWidget())
        return TEditorFrame::eventFilter(watched, event);
    return keyFilter(target, static_cast<QKeyEvent *>(event)) || TEditorFrame::eventFilter(watched, event);
}

// Returning true swallows the key; false lets it go on to its receiver. The tests run from strict
// to general: first the lock, then the grid with its special cells, and last the walk through the
// header boxes.
bool TF_tyumon_sub::keyFilter(QWidget *target, QKeyEvent *e)
{
    const int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool inGrid = target == DBGrid1 || DBGrid1->isAncestorOf(target);
    ds::ClientDataSet &lines = doc_.Lines();
    // A locked order takes no key but the moves (and Escape, which closes it).
    if (doc_.LockCheck(false)) {
        // Down on the last line would add a line, so a locked order answers it with the message
        // each time. Higher up, Down is an ordinary move.
        if (inGrid && key == Qt::Key_Down && lines.Active() && lines.RecNo() >= lines.RecordCount()) {
            MessageBox::warning(LockedText, this);
            return true;
        }
        // Combinations with Alt pass as well, so the menus can still be reached from the keyboard.
        if (!isMove(key) && !(mods & Qt::AltModifier) && key != Qt::Key_Escape && key != Qt::Key_Alt) {
            // The first key that would have changed something is answered,
            // so that typing into the order is not silently lost.
            if (!lockTold_ && isEditKey(e)) {
                lockTold_ = true;
                MessageBox::warning(LockedText, this);
            }
            return true;
        }
    }
    // Alt+Down is left to the box or cell that has the focus, ahead of the rules for plain Down.
    if (key == Qt::Key_Down && (mods & Qt::AltModifier))
        return false;
    if (inGrid) {
        // Up in a cell editor copies from the lines above, Down goes back
        // while copying (else it moves down or adds a line, as in the other
        // editors); any other key ends the copy.
        if ((key == Qt::Key_Up || (key == Qt::Key_Down && COPY_LINE > 0)) && mods == Qt::NoModifier &&
            DBGrid1->IsEditing() && COPY_SUB(key == Qt::Key_Up))
            return true;
        // Up and Down are spared because they continue the copy even when COPY_SUB did not take
        // the key.
        if (key != Qt::Key_Up && key != Qt::Key_Down)
            EndCopy();
        // Swallowed here, so that neither key reaches the grid.
        if ((key == Qt::Key_Delete && (mods & Qt::ControlModifier)) || key == Qt::Key_Insert)
            return true;
        if (!lines.Active() || lines.IsEmpty())
            return false;
        const QString kubun = lines.FieldByName(QStringLiteral("KUBUN_FLG")).AsString();
        const bool closing = kubun == QStringLiteral("小計") || kubun == QStringLiteral("合計");
        const int col = DBGrid1->currentIndex().column();
        const QString field = col >= 0 ? DBGrid1->column(col).fieldName : QString();
        // The amount counts as computed only when quantity and unit price are both filled. With a
        // quantity of 3 and no price, the amount cell can be typed into like the others.
        const bool computed = field == QLatin1String("T_KEI") &&
                              !lines.FieldByName(QStringLiteral("SU")).IsNull() &&
                              !lines.FieldByName(QStringLiteral("T_TANKA")).IsNull();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        // The keypad's Enter carries its own modifier, which is masked out so that both Enter keys
        // count. The key is not swallowed here and goes on to the grid.
        if (enter && !closing && !computed && DBGrid1->IsEditing() && (mods & ~Qt::KeypadModifier) == Qt::NoModifier)
            EnterCopy();
        if (enter && (closing || computed) && !DBGrid1->IsEditing()) {
            // To the next column, or on a closing line to the next line.
            if (closing) {
                // On the last line there is no line to go to, so Enter is passed on instead of
                // being handled here.
                if (lines.RecNo() >= lines.RecordCount())
                    return false;
                lines.Next();
                DBGrid1->setCurrentIndex(DBGrid1->model()->index(DBGrid1->currentIndex().row(), 0));
            } else {
                // The Tab sent here runs through this filter again and gets through, because it
                // counts as a move and not as Enter.
                QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
                QApplication::sendEvent(DBGrid1, &tab);
            }
            return true;
        }
        if (key == Qt::Key_Space && mods == Qt::NoModifier && field == QLatin1String("TAX_FLG") &&
            !DBGrid1->IsEditing()) {
            ToggleTaxMark();
            return true;
        }
        // Closing lines and computed amounts take no typing; what is left for them are the keys
        // that move.
        if ((closing || computed) && !isMove(key))
            return true;
        // Delete without an open editor empties the cell, but only for a stored field in a
        // writable column. The dataset is put into edit mode first if it was just browsing. The
        // key is swallowed even when nothing was cleared.
        if (key == Qt::Key_Delete && mods == Qt::NoModifier && !DBGrid1->IsEditing() && !field.isEmpty()) {
            ds::Field *f = lines.FindField(field);
            if (f && f->Kind() == ds::FieldKind::Data && !DBGrid1->column(col).readOnly) {
                if (lines.State() == ds::DataSetState::Browse)
                    lines.Edit();
                f->Clear();
            }
            return true;
        }
        return false;
    }
    // Outside the grid the cursor keys and Enter walk the boxes (a menu and
    // the menu bar opened by Alt keep theirs).
    if (qobject_cast<QMenu *>(target) || qobject_cast<QMenuBar *>(target))
        return false;
    // Shift is not excluded, so Shift+Enter moves on like Enter.
    if (mods & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    // This holds for the memo boxes too: Enter and Down leave the memo instead of working inside
    // its text.
    if (key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter) {
        focusNextChild();
        return true;
    }
    if (key == Qt::Key_Up) {
        focusPreviousChild();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- item titles

TF_tyumon_str_title::TF_tyumon_str_title(ds::ClientDataSet &header, QWidget *owner) : QDialog(owner), h_(header)
{
    // The title boxes are bound straight to the order's header, so typing changes the order
    // itself; kept_ holds the earlier values that done needs to undo it.
    setObjectName(QStringLiteral("F_tyumon_str_title"));
    setWindowTitle(QStringLiteral("項目タイトルの編集"));
    setFixedSize(364, 142 + 9 * 8 + 36);
    auto *outer = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    for (int n = 1; n <= 9; ++n) {
        const QString field = QStringLiteral("T_KOMOKU%1_STR").arg(n);
        // What the titles were, for キャンセル.
        kept_ << (h_.Active() ? h_.FieldByName(field).Value() : QVariant());
        auto *e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("DBE_") + field);
        auto *b = new ds::FieldBinding(h_, field, e);
        b->setCaption(QStringLiteral("項目%1").arg(n));
        MainHelpers::SetImeMode(e, imOpen);
        e->installEventFilter(this);
        // Five titles to a column: number 5 is at row 4, column 0, and number 6 starts the next
        // pair at row 0, column 2. Each title takes two grid columns, one for the label and one
        // for the box.
        const int row = (n - 1) % 5;
        const int col = (n - 1) / 5 * 2;
        grid->addWidget(new QLabel(QStringLiteral("項目%1").arg(n), this), row, col);
        grid->addWidget(e, row, col + 1);
        edits_ << e;
    }
    outer->addLayout(grid);
    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("BB_OK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    cancel->setObjectName(QStringLiteral("BB_CANCEL"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Escape is キャンセル at once, also after typing into a title.
    MainHelpers::CloseOnEscape(this);
    MainHelpers::ApplyHintSwitch(this);
    if (owner)
        move(owner->geometry().center() - rect().center());
}

TF_tyumon_str_title::~TF_tyumon_str_title() = default;

bool TF_tyumon_str_title::eventFilter(QObject *watched, QEvent *event)
{
    auto *e = qobject_cast<QLineEdit *>(watched);
    if (e && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        const int i = static_cast<int>(edits_.indexOf(e));
        // Alt+Down is no step to the next title and goes to the box as it is.
        if (k->key() == Qt::Key_Down && (k->modifiers() & Qt::AltModifier))
            return false;
        // Enter is OK (the default button); Up and Down walk the titles.
        if (k->key() == Qt::Key_Down) {
            // The walk wraps round: from the ninth box, index 8, Down gives (8 + 1) % 9 = 0.
            edits_[(i + 1) % edits_.size()]->setFocus();
            return true;
        }
        if (k->key() == Qt::Key_Up) {
            // The size is added before subtracting so the index cannot turn negative: Up from the
            // first box gives (0 + 9 - 1) % 9 = 8.
            edits_[(i + edits_.size() - 1) % edits_.size()]->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Handles both ways out, since accept and reject each end here. The header has to be settled
// before the base class closes the dialog.
void TF_tyumon_str_title::done(int r)
{
    // What was typed goes into the header, which is posted; キャンセル and
    // Escape then put the titles back as they were.
    ds::FieldBinding::CommitPending(h_);
    if (r != QDialog::Accepted && h_.Active()) {
        for (int n = 1; n <= 9; ++n) {
            ds::Field &f = h_.FieldByName(QStringLiteral("T_KOMOKU%1_STR").arg(n));
            // Unchanged titles are skipped, so cancelling without an edit does not put the header
            // into edit mode. kept_ was filled in the order 1 to 9, hence the index n - 1.
            if (f.Value() == kept_.value(n - 1))
                continue;
            if (!h_.Editing())
                h_.Edit();
            f.SetValue(kept_.value(n - 1));
        }
    }
    // Posts after OK and after a cancel alike, so the header is not left in edit mode.
    if (h_.Active() && (h_.Editing()))
        h_.Post();
    QDialog::done(r);
}

// ---------------------------------------------------------------- registration

namespace tyumon {

// Fills the slot through which the lists open an order, so it has to run before a list uses that
// slot. The function captures nothing and reads the two data modules when it is called.
void RegisterEditor()
{
    lists::EstimateOpeners().order = [](QWidget *owner,
                                        const lists::OrderOpenRequest &r) -> std::optional<lists::OrderOpenResult> {
        // Without both data modules no window can be made; the caller gets the same empty result
        // as when none was run.
        if (!DM_db_m || !DM_db_lookup)
            return std::nullopt;
        TF_tyumon_sub::OpenRequest req;
        // The request is copied field by field between two separate types, so a field added to one
        // of them needs its own line here to get across.
        req.OPEN_T_ID = r.OPEN_T_ID;
        req.isNew = r.isNew;
        req.M_ID = r.M_ID;
        req.M_NO = r.M_NO;
        req.INS_COPY_MODE = r.INS_COPY_MODE;
        req.INS_COPY_T_ID = r.INS_COPY_T_ID;
        req.INS_HATTYUSAKI_ID = r.INS_HATTYUSAKI_ID;
        req.INS_KOJI_NAME = r.INS_KOJI_NAME;
        req.INS_KOJI_BASYO = r.INS_KOJI_BASYO;
        req.INS_TANKA_KUBUN = r.INS_TANKA_KUBUN;
        req.LOCATE_T_SUB_ID = r.LOCATE_T_SUB_ID;
        req.YOSAN_SYUKEI_FLG = r.YOSAN_SYUKEI_FLG;
        const std::optional<TF_tyumon_sub::Result> done = TF_tyumon_sub::RunModal(owner, *DM_db_m, *DM_db_lookup, req);
        // An empty result is passed on as such and is not turned into a result with COMMIT_FLG
        // false, which would mean that the window had been open.
        if (!done)
            return std::nullopt;
        return lists::OrderOpenResult{done->COMMIT_FLG, done->T_ID};
    };
}

}  // namespace tyumon
