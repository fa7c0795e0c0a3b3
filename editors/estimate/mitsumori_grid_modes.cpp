#include "editors/estimate/mitsumori_grid_modes.h"

#include "editors/estimate/mitsumori_footer.h"

#include "app/common/main_helpers.h"
#include "app/settings/main_settings.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/errors.h"
#include "platform/ui/message_box.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace mitsumori_modes {

namespace {

using grid::GridColumn;

enum class Shown { Always, ListPrice, CostSide, ListPriceAndCost, Supplier, Summary };

struct ColumnDef {
    const char *field;
    const char *title;
    int width;
    Shown shown;
    bool ellipsis = false;
    bool readOnly = false;
    bool gothic = false;
    const char *pick = nullptr;  // the single pick-list item
};

// The twelve leading columns per order, then the common tail.
const ColumnDef kLeadMY[] = {
    {"M_SU", "見積;数量", 45, Shown::Always},
    {"Y_SU", "実行;数量", 45, Shown::CostSide},
    {"TANI", "単位;", 40, Shown::Always, true},
    {"TEIKA", "定価;", 60, Shown::ListPrice, true},
    {"NEBIKI_RITSU", "値引;率", 35, Shown::ListPrice, true},
    {"SHIKIRI_RITSU", "仕切;率", 35, Shown::ListPriceAndCost, true},
    {"M_TANKA", "見積単価;", 60, Shown::Always},
    {"Y_TANKA", "実行単価;", 60, Shown::CostSide},
    {"M_KEI", "見積金額;", 65, Shown::Always, false, true},
    {"Y_KEI", "実行金額;", 65, Shown::CostSide, false, true},
    {"RIEKI_RITSU", "利益;率", 35, Shown::CostSide, false, true},
    {"RIEKI", "粗利益;", 60, Shown::CostSide, false, true},
};
const char *const kLeadYMOrder[] = {"Y_SU",    "M_SU",  "TANI",  "TEIKA",       "SHIKIRI_RITSU", "NEBIKI_RITSU",
                                    "Y_TANKA", "M_TANKA", "Y_KEI", "M_KEI", "RIEKI_RITSU",   "RIEKI"};
const ColumnDef kTail[] = {
    {"TEKIYO", "備考;", 150, Shown::Always, true, false, true},
    {"HATTYUSAKI_ID", "コード;No", 50, Shown::Supplier, true, false, true},
    {"HATTYUSAKI_NAME", "予定発注先;", 120, Shown::Supplier, false, true},
    {"MEMO", "メモ;", 150, Shown::Always, true, false, true},
    {"SYUKEI_NAME", "集計分類;", 80, Shown::Summary, true, false, true},
    {"ROUMUHI_FLG", "労;務", 20, Shown::Always, false, false, true, "●"},
    {"TAX_FLG", "非;税", 20, Shown::Always, false, false, true, "※"},
    {"HIDE_CHILD_FLG", "隠;層", 20, Shown::Always, false, true, true},
};

bool isShown(Shown s, const ViewFlags &f)
{
    switch (s) {
    case Shown::Always:
        return true;
    case Shown::ListPrice:
        return f.teika;
    case Shown::CostSide:
        return f.y;
    case Shown::ListPriceAndCost:
        return f.teika && f.y;
    case Shown::Supplier:
        return f.hattyusaki;
    case Shown::Summary:
        return f.syukei;
    }
    return false;
}

GridColumn makeColumn(const ColumnDef &s, int pointSize)
{
    return MakeColumn({s.field, s.title, s.width, s.ellipsis, s.readOnly, s.gothic, s.pick}, pointSize);
}

bool isYM(const QString &order) { return order == OrderYM; }

}  // namespace

QList<grid::GridColumn> Grid2Columns(const ViewFlags &flags, const QString &order, int pointSize)
{
    QList<const ColumnDef *> defs;
    if (isYM(order)) {
        for (const char *name : kLeadYMOrder)
            for (const ColumnDef &s : kLeadMY)
                if (qstrcmp(s.field, name) == 0)
                    defs.push_back(&s);
    } else {
        for (const ColumnDef &s : kLeadMY)
            defs.push_back(&s);
    }
    for (const ColumnDef &s : kTail)
        defs.push_back(&s);
    QList<GridColumn> out;
    for (const ColumnDef *s : defs)
        if (isShown(s->shown, flags))
            out.push_back(makeColumn(*s, pointSize));
    return out;
}

QString Grid2ModeText(const ViewFlags &flags, const QString &order)
{
    QString mode = QStringLiteral("M");
    if (flags.teika)
        mode += QStringLiteral("_T");
    if (flags.y)
        mode += QStringLiteral("_Y");
    if (flags.hattyusaki)
        mode += QStringLiteral("_H");
    if (flags.syukei)
        mode += QStringLiteral("_S");
    if (!isYM(order))
        mode += u'2';
    return mode;
}

QString Grid2LayoutName(const ViewFlags &flags, const QString &order)
{
    return FormName + QStringLiteral("_GRID2_UCHWAKE_") + Grid2ModeText(flags, order);
}

std::optional<bool> EllipsisShown(const QString &fieldName, const QString &kubun)
{
    const bool plain = kubun.isEmpty();
    const bool total = kubun == QStringLiteral("小計") || kubun == QStringLiteral("合計");
    static const QStringList onlyPlain = {QStringLiteral("KOMOKU_NAME"), QStringLiteral("M_SU"), QStringLiteral("Y_SU"),
                                          QStringLiteral("M_TANKA"), QStringLiteral("Y_TANKA")};
    static const QStringList unlessTotal = {QStringLiteral("SHIYO"), QStringLiteral("TANI"),
                                            QStringLiteral("HATTYUSAKI_ID"), QStringLiteral("SYUKEI_NAME")};
    if (onlyPlain.contains(fieldName))
        return plain;
    if (unlessTotal.contains(fieldName))
        return !total;
    return std::nullopt;
}

}  // namespace mitsumori_modes

// ---------------------------------------------------------------- the chooser

TF_mitsumori_view_column::TF_mitsumori_view_column(QWidget *parent)
    : TViewColumnDialog({QStringLiteral("F_mitsumori_view_column"), QStringLiteral(" グリッドの表示項目 "),
                         QStringLiteral(" ツリーの表示項目 "), QStringLiteral("見積数量(&C)"),
                         QStringLiteral("見積金額(&D)"), true,
                         {mitsumori_modes::OrderMY, mitsumori_modes::OrderYM},
                         QStringLiteral("CB_MITSUMORI"), QStringLiteral("見積金額(&E)")},
                        parent)
{
}

bool TF_mitsumori_view_column::Run()
{
    if (Answer)
        return Answer(*this);
    return exec() == QDialog::Accepted;
}

// ---------------------------------------------------------------- the window's modes

using namespace mitsumori_modes;

TMitsumoriGridModes::TMitsumoriGridModes(TF_mitsumori_sub &w) : QObject(&w), w_(w)
{
    auto action = [this](QAction *&slot, const char *name, const QString &caption, const QString &hint,
                         const char *key) {
        slot = new QAction(caption, &w_);
        slot->setObjectName(QString::fromLatin1(name));
        if (!hint.isEmpty())
            slot->setToolTip(hint);
        if (key) {
            slot->setShortcut(QKeySequence(QString::fromLatin1(key)));
            slot->setShortcutContext(Qt::WindowShortcut);
        }
        w_.addAction(slot);
        return slot;
    };
    connect(action(A_VIEW_COLUMN, "A_VIEW_COLUMN", QStringLiteral("表示項目の設定"), QString(), nullptr),
            &QAction::triggered, this, [this] { A_VIEW_COLUMNExecute(); });
    struct Switch {
        QAction *&slot;
        const char *name;
        QString caption;
        QString hint;
        const char *key;
        bool &flag;
    };
    Switch switches[] = {
        {A_TEIKA_VISIBLE, "A_TEIKA_VISIBLE", QStringLiteral("定価"), QStringLiteral("定価の表示を切り替えます。"),
         "Ctrl+Shift+H", w_.TEIKA_VISIBLE_FLG},
        {A_Y_VISIBLE, "A_Y_VISIBLE", QStringLiteral("実行金額"), QStringLiteral("実行金額の表示を切り替えます。"),
         "Ctrl+Shift+J", w_.Y_VISIBLE_FLG},
        {A_HATTYUSAKI_VISIBLE, "A_HATTYUSAKI_VISIBLE", QStringLiteral("予定発注先"),
         QStringLiteral("予定発注先の表示を切り替えます。"), "Ctrl+Shift+K", w_.HATTYUSAKI_VISIBLE_FLG},
        {A_SYUKEI_NAME_VISIBLE, "A_SYUKEI_NAME_VISIBLE", QStringLiteral("集計分類"), QString(), "Ctrl+Shift+L",
         w_.SYUKEI_NAME_VISIBLE_FLG},
    };
    for (Switch &s : switches) {
        QAction *a = action(s.slot, s.name, s.caption, s.hint, s.key);
        a->setCheckable(true);
        a->setChecked(s.flag);
        bool *flag = &s.flag;
        connect(a, &QAction::triggered, this, [this, a, flag] { SwitchView(a, *flag); });
    }
    connect(action(A_INPUT_ORDER_M_Y, "A_INPUT_ORDER_M_Y", QStringLiteral("入力順 - 見積/実行"), QString(),
                   "Ctrl+Shift+U"),
            &QAction::triggered, this, [this] { SetInputOrder(OrderMY); });
    connect(action(A_INPUT_ORDER_Y_M, "A_INPUT_ORDER_Y_M", QStringLiteral("入力順 - 実行/見積"), QString(),
                   "Ctrl+Shift+I"),
            &QAction::triggered, this, [this] { SetInputOrder(OrderYM); });
    A_INPUT_ORDER_M_Y->setCheckable(true);
    A_INPUT_ORDER_Y_M->setCheckable(true);
    const bool ym = w_.Document().M_Y_INPUT_ORDER() == OrderYM;
    A_INPUT_ORDER_M_Y->setChecked(!ym);
    A_INPUT_ORDER_Y_M->setChecked(ym);
    connect(action(A_IMEMODE, "A_IMEMODE", QString(), QString(), "Alt+F12"), &QAction::triggered, this,
            [this] { A_IMEMODEExecute(); });

    w_.A_TREE_VISIBLE->setToolTip(QStringLiteral("ツリービューの表示・非表示を切り替えます。"));
    w_.A_TREE_VISIBLE->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+N")));
    w_.A_TOTAL_VISIBLE->setToolTip(QStringLiteral("総合計の表示・非表示を切り替えます。"));
    w_.A_TOTAL_VISIBLE->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+M")));
    connect(w_.A_TREE_VISIBLE, &QAction::triggered, this, [this] { A_TREE_VISIBLEExecute(); });
    connect(w_.A_TOTAL_VISIBLE, &QAction::triggered, this, [this] { A_TOTAL_VISIBLEExecute(); });

    w_.DBGrid1->setColumns(Grid1Columns(w_.font().pointSize()));
    for (TMultiTitleJvDBGrid *g : {w_.DBGrid1, w_.DBGrid2})
        g->installEventFilter(this);
    w_.P_VST->installEventFilter(this);
    if (QWidget *panel = w_.DBGrid2->parentWidget())
        panel->installEventFilter(this);
    connect(w_.Pages, &QStackedWidget::currentChanged, this, [this](int page) {
        if (page == 1)
            A_UCHIWAKE_SUMMARY_CHANGE();
    });
}

ViewFlags TMitsumoriGridModes::Flags() const
{
    return ViewFlags{w_.TEIKA_VISIBLE_FLG, w_.Y_VISIBLE_FLG, w_.HATTYUSAKI_VISIBLE_FLG, w_.SYUKEI_NAME_VISIBLE_FLG};
}

int TMitsumoriGridModes::FIX_COLCOUNT() const { return w_.DBGrid1->columnCount(); }

QString TMitsumoriGridModes::GRID2_NAME_SET() const
{
    return Grid2LayoutName(Flags(), w_.Document().M_Y_INPUT_ORDER());
}

void TMitsumoriGridModes::Attach()
{
    if (attached_)
        return;
    attached_ = true;
    for (TMultiTitleJvDBGrid *g : {w_.DBGrid1, w_.DBGrid2}) {
        if (!g->selectionModel())
            continue;
        connect(g->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this, g](const QModelIndex &now, const QModelIndex &before) {
                    if (w_.focusWidget() != g)
                        return;
                    A_BUTTONSTYLE_CONTROL();
                    if (now.column() != before.column())
                        A_IMEMODE_TRIGGER();
                });
    }
}

void TMitsumoriGridModes::buildGrid2(const QString &order)
{
    TMultiTitleJvDBGrid *g = w_.DBGrid2;
    const int selected = g->SelectedIndex();
    g->setColumns(Grid2Columns(Flags(), order, w_.font().pointSize()));
    g->Old_SelectedIndex = -1;
    if (selected >= 0 && selected < g->columnCount())
        g->SetSelectedIndex(selected);
}

void TMitsumoriGridModes::GRID_MODE_M_Y() { buildGrid2(OrderMY); }
void TMitsumoriGridModes::GRID_MODE_Y_M() { buildGrid2(OrderYM); }

void TMitsumoriGridModes::A_GRID_MODE()
{
    TMitsumoriDocument &doc = w_.Document();
    // The footer's amount columns follow the input order as the grid's do.
    mitsumori_footer::ArrangeColumns(w_.P_FOOTER, doc.M_Y_INPUT_ORDER() == OrderYM);
    ds::ClientDataSet &lines = doc.Lines();
    if (lines.Active() && lines.State() != ds::DataSetState::Browse) {
        // A refused value keeps the line in edit for correction.
        try {
            lines.Post();
        } catch (const ds::DataSetError &e) {
            MessageBox::error(e.text(), &w_);
        }
    }
    TMultiTitleJvDBGrid *g = w_.DBGrid2;
    const bool wasVisible = !g->isHidden();
    g->setVisible(false);
    struct Finally {
        TMitsumoriGridModes *self;
        bool show;
        ~Finally()
        {
            self->A_GRID_WIDTH_CONTROL();
            if (show)
                self->w_.DBGrid2->setVisible(true);
        }
    } finally{this, wasVisible};
    // The layout file holds the order, widths and visibility of the mode's
    // columns: build them, then lay them out as the file says (a damaged
    // file leaves the built layout).
    if (doc.M_Y_INPUT_ORDER() == OrderYM)
        GRID_MODE_Y_M();
    else
        GRID_MODE_M_Y();
    g->LoadLayout(GRID2_NAME_SET());
    A_GRID_IME_MODE();
}

void TMitsumoriGridModes::A_GRID_SAVE()
{
    if (settings::Current().GridSave != QLatin1String("True") || !MainHelpers::EnsureGridFolder())
        return;
    w_.DBGrid1->SaveLayout(Grid1LayoutName);
    w_.DBGrid2->SaveLayout(GRID2_NAME_SET());
}

void TMitsumoriGridModes::A_GRID_WIDTH_CONTROL()
{
    TMultiTitleJvDBGrid *g1 = w_.DBGrid1;
    TMultiTitleJvDBGrid *g2 = w_.DBGrid2;
    QWidget *panel = g2->parentWidget();
    if (!panel)
        return;
    QList<int> w1, w2;
    const int fix = FIX_COLCOUNT();
    for (int i = 0; i < g1->columnCount() && i < fix; ++i)
        if (const grid::GridColumn c = g1->column(i); c.visible)
            w1.push_back(c.width);
    for (int i = 0; i < g2->columnCount(); ++i)
        if (const grid::GridColumn c = g2->column(i); c.visible)
            w2.push_back(c.width);
    const int s = g2->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, g2);
    const GridPlacement p = PlaceGrids(w1, w2, panel->width(), s);
    if (auto *split = qobject_cast<QSplitter *>(panel)) {
        // The splitter's handle takes its share of the panel. The room is
        // the panel's, not the sum of the present sizes: a grid hidden for a
        // moment counts 0 there and would stay collapsed.
        const int room = std::max(panel->width() - split->handleWidth(), 0);
        if (room > 0)
            split->setSizes({p.left, std::max(room - p.left, 0)});
    } else {
        g1->setGeometry(0, 0, p.left, panel->height());
        g2->setGeometry(p.left, 0, p.width, panel->height());
    }
    // A scroll bar of the same height under the left grid keeps the rows of
    // both grids level when the right grid scrolls sideways.
    g1->setHorizontalScrollBarPolicy(p.grid1Bottom > 0 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TMitsumoriGridModes::A_GRID_IME_MODE()
{
    const bool control = settings::Current().GRID_IME_CNTRL_FLG == QLatin1String("True");
    for (int n : {1, 2}) {
        TMultiTitleJvDBGrid *g = n == 1 ? w_.DBGrid1 : w_.DBGrid2;
        for (int i = 0; i < g->columnCount(); ++i)
            g->setColumnImeMode(i, ColumnImeMode(n, g->column(i).fieldName, control));
    }
}

void TMitsumoriGridModes::A_BUTTONSTYLE_CONTROL()
{
    // The window's focus widget, also while another window is active.
    QWidget *focused = w_.focusWidget();
    TMultiTitleJvDBGrid *g = focused == w_.DBGrid1 ? w_.DBGrid1 : focused == w_.DBGrid2 ? w_.DBGrid2 : nullptr;
    if (!g)
        return;
    const int index = g->SelectedIndex();
    if (index < 0)
        return;
    const ds::ClientDataSet &lines = w_.Document().Lines();
    QString kubun;
    if (lines.Active() && !lines.IsEmpty())
        if (const ds::Field *f = lines.FindField(QStringLiteral("KUBUN_FLG")))
            kubun = f->AsString();
    if (const std::optional<bool> shown = EllipsisShown(g->SelectedFieldName(), kubun))
        g->setColumnButtonStyle(index, *shown ? grid::ButtonStyle::Ellipsis : grid::ButtonStyle::Auto);
}

void TMitsumoriGridModes::A_IMEMODEExecute()
{
    MainHelpers::Imeset(&w_, MainHelpers::GetImeMode(QApplication::focusWidget()));
}

void TMitsumoriGridModes::A_IMEMODE_TRIGGER()
{
    QTimer::singleShot(0, this, [this] { A_IMEMODEExecute(); });
}

void TMitsumoriGridModes::focusGrid1()
{
    if (!w_.IsCoverShown())
        w_.DBGrid1->setFocus();
}

void TMitsumoriGridModes::SwitchView(QAction *action, bool &flag)
{
    // The action's check mark has already flipped with the trigger.
    flag = action->isChecked();
    A_GRID_MODE();
    focusGrid1();
}

void TMitsumoriGridModes::SetInputOrder(const QString &order)
{
    TMitsumoriDocument &doc = w_.Document();
    const bool ym = order == OrderYM;
    A_INPUT_ORDER_M_Y->setChecked(!ym);
    A_INPUT_ORDER_Y_M->setChecked(ym);
    if (doc.M_Y_INPUT_ORDER() == order)
        return;
    doc.SetInputOrder(order);
    A_GRID_MODE();
    focusGrid1();
}

void TMitsumoriGridModes::A_VIEW_COLUMNExecute()
{
    TF_mitsumori_view_column d(&w_);
    d.CB_TEIKA->setChecked(w_.TEIKA_VISIBLE_FLG);
    d.CB_YOSAN->setChecked(w_.Y_VISIBLE_FLG);
    d.CB_HATTYUSAKI->setChecked(w_.HATTYUSAKI_VISIBLE_FLG);
    d.CB_SYUKEI_NAME->setChecked(w_.SYUKEI_NAME_VISIBLE_FLG);
    d.CB_V_KOMOKU_NAME_FLG->setChecked(w_.V_KOMOKU_NAME_FLG);
    d.CB_V_SHIYO_FLG->setChecked(w_.V_SHIYO_FLG);
    d.CB_V_M_SU_FLG->setChecked(w_.V_M_SU_FLG);
    d.CB_V_M_KEI_FLG->setChecked(w_.V_M_KEI_FLG);
    d.CB_JYUN->setCurrentIndex(w_.Document().M_Y_INPUT_ORDER() == OrderYM ? 1 : 0);
    if (!d.Run())
        return;
    w_.TEIKA_VISIBLE_FLG = d.CB_TEIKA->isChecked();
    w_.Y_VISIBLE_FLG = d.CB_YOSAN->isChecked();
    w_.HATTYUSAKI_VISIBLE_FLG = d.CB_HATTYUSAKI->isChecked();
    w_.SYUKEI_NAME_VISIBLE_FLG = d.CB_SYUKEI_NAME->isChecked();
    A_TEIKA_VISIBLE->setChecked(w_.TEIKA_VISIBLE_FLG);
    A_Y_VISIBLE->setChecked(w_.Y_VISIBLE_FLG);
    A_HATTYUSAKI_VISIBLE->setChecked(w_.HATTYUSAKI_VISIBLE_FLG);
    A_SYUKEI_NAME_VISIBLE->setChecked(w_.SYUKEI_NAME_VISIBLE_FLG);
    const bool ym = d.CB_JYUN->currentIndex() == 1;
    w_.Document().SetInputOrder(ym ? OrderYM : OrderMY);
    A_INPUT_ORDER_M_Y->setChecked(!ym);
    A_INPUT_ORDER_Y_M->setChecked(ym);
    A_GRID_MODE();
    w_.V_KOMOKU_NAME_FLG = d.CB_V_KOMOKU_NAME_FLG->isChecked();
    w_.V_SHIYO_FLG = d.CB_V_SHIYO_FLG->isChecked();
    w_.V_M_SU_FLG = d.CB_V_M_SU_FLG->isChecked();
    w_.V_M_KEI_FLG = d.CB_V_M_KEI_FLG->isChecked();
    w_.VST->viewport()->update();
}

void TMitsumoriGridModes::A_TREE_VISIBLEExecute()
{
    // The window shows or hides the tree panel with the check mark.
    auto *split = qobject_cast<QSplitter *>(w_.P_VST->parentWidget());
    if (!w_.A_TREE_VISIBLE->isChecked()) {
        if (w_.isActiveWindow() || QGuiApplication::platformName().contains(QLatin1String("offscreen")))
            focusGrid1();
    } else {
        w_.P_VST_WIDTH = TreeWidthOnShow(w_.P_VST_WIDTH);
        if (split) {
            QList<int> sizes = split->sizes();
            const int total = std::accumulate(sizes.begin(), sizes.end(), 0);
            if (sizes.size() == 2)
                split->setSizes({w_.P_VST_WIDTH, std::max(total - w_.P_VST_WIDTH, 0)});
        }
    }
    w_.Document().A_ACTION_CONTROL();
}

void TMitsumoriGridModes::A_TOTAL_VISIBLEExecute()
{
    if (!w_.A_TOTAL_VISIBLE->isChecked())
        focusGrid1();
}

void TMitsumoriGridModes::A_UCHIWAKE_SUMMARY_CHANGE()
{
    QWidget *footer = w_.P_FOOTER;
    auto panel = [this](const char *name) { return w_.findChild<QWidget *>(QString::fromLatin1(name)); };
    QWidget *beNuki = panel("P_BE_NEBIKI_NUKI"), *welfareNuki = panel("P_H_FUKURIHI_NUKI"),
            *afNuki = panel("P_AF_NEBIKI_NUKI");
    QWidget *beKomi = panel("P_BE_NEBIKI_KOMI"), *welfareKomi = panel("P_H_FUKURIHI_KOMI"),
            *afKomi = panel("P_AF_NEBIKI_KOMI");
    if (!footer || !beNuki || !afNuki || !beKomi || !afKomi)
        return;
    const ds::ClientDataSet &h = w_.Document().Header();
    auto text = [&h](const char *field) {
        const ds::Field *f = h.Active() && !h.IsEmpty() ? h.FindField(QString::fromLatin1(field)) : nullptr;
        return f ? f->AsString() : QString();
    };
    const bool welfare = !text("H_FUKURIHI_CALC_FLG").isEmpty();
    for (QWidget *p : {welfareNuki, welfareKomi})
        if (p)
            p->setVisible(welfare);
    const FooterLayout nuki = ComputeFooter(welfare && welfareNuki, text("TANKA_KUBUN"), beNuki->height(),
                                            welfareNuki ? welfareNuki->height() : 0, afNuki->height());
    const FooterLayout komi = ComputeFooter(welfare && welfareKomi, text("TANKA_KUBUN"), beKomi->height(),
                                            welfareKomi ? welfareKomi->height() : 0, afKomi->height());
    const FooterLayout &f = nuki.taxIncluded ? komi : nuki;
    footer->setFixedHeight(f.height);
    if (auto *tabs = w_.findChild<QTabWidget *>(QStringLiteral("PC_TOTAL")))
        if (QWidget *tab = w_.findChild<QWidget *>(f.taxIncluded ? QStringLiteral("TabSheet2") : QStringLiteral("TabSheet1")))
            tabs->setCurrentWidget(tab);
}

bool TMitsumoriGridModes::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && (watched == w_.DBGrid1 || watched == w_.DBGrid2)) {
        A_BUTTONSTYLE_CONTROL();
        A_IMEMODE_TRIGGER();
    } else if (event->type() == QEvent::Resize && watched == w_.DBGrid2->parentWidget()) {
        QTimer::singleShot(0, this, [this] { A_GRID_WIDTH_CONTROL(); });
    } else if (event->type() == QEvent::Hide && watched == w_.P_VST) {
        if (w_.P_VST->width() > 0)
            w_.P_VST_WIDTH = w_.P_VST->width();
    }
    return QObject::eventFilter(watched, event);
}
