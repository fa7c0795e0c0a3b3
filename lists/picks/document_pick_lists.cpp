/*
 * Builds three modal pick lists, for estimates, invoices and projects, on the shared TDocPickList
 * window. A spec function supplies the statement, columns, sort terms and settings names of each
 * list, and a subclass adds the caller-dependent rules. The Pick functions create the list on the
 * stack, assign the request's fields, run it modally and copy the current row out before the list
 * is destroyed. Because the request arrives only after construction, whatever depends on it waits
 * for PrepareShow or a later step. RegisterDocumentPickLists hands these functions to the masters
 * module as openers by kind.
 */
#include "lists/picks/document_pick_lists.h"

#include "data/modules/dm_db_list.h"
#include "data/modules/dm_db_m.h"
#include "masters/master_pick_lists.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/os/registry.h"
#include "platform/ui/message_box.h"
#include "platform/prompt/wait_cursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

namespace lists {

namespace {

using grid::Column;
constexpr Qt::Alignment kCentre = Qt::AlignHCenter;
// These two texts are the combo box entries and also the value stored under "TAX". If one is
// reworded, a stored value no longer matches and the box falls back to its first entry.
const QString kTaxIn = QStringLiteral("税込");
const QString kTaxOut = QStringLiteral("税抜");
const QString kRootFolder = QStringLiteral("0000000000");
const QString kLinkErrorText = QStringLiteral("登録エラーが発生しました。");

// Gives an empty string both when the settings key does not open and when the value is absent, so
// the callers pass that on to BuildOn without telling the cases apart.
QString storedFolder(const QString &formName, const QString &value)
{
    os::Registry reg;
    if (!reg.OpenKey(PickRegistryKey(formName), true))
        return {};
    return reg.ReadStr(value, QString());
}

DocPickSpec mitsumoriSpec()
{
    DocPickSpec s;
    s.formName = QStringLiteral("F_mitsumori_list");
    s.caption = QStringLiteral("見積書リスト");
    s.clientSize = {1008, 345};
    // The module pointer is tested on each call rather than when the spec is built, so a missing
    // module gives null instead of a stale pointer.
    s.dataSet = [] { return DM_db_list ? DM_db_list->CDS_MITSUMORI_LIST : nullptr; };
    s.table = QStringLiteral("T_MITSUMORI");
    s.idField = QStringLiteral("M_ID");
    s.noField = QStringLiteral("M_NO");
    s.folderValue = QStringLiteral("M_FOLDER_ID");
    // The outer joins keep estimates that have no project or employee. An inner join to T_KOJI
    // would drop the unlinked estimates, the very rows ExtraConditions asks for. The condition on
    // M_ID lets every later filter start with AND.
    s.selectHead = QStringLiteral(
        "SELECT  M. *,  K. KOJI_CD,  G. SYAIN_NAME AS SYAIN_NAME FROM  T_MITSUMORI M LEFT OUTER JOIN T_KOJI K ON  "
        "M. KOJI_ID = K. KOJI_ID LEFT OUTER JOIN T_SYAIN G ON  M. SYAIN_ID = G. SYAIN_ID WHERE  M. M_ID IS NOT NULL ");
    s.excludeCondition = QStringLiteral("AND  M. M_ID <> :OPEN_ID ");
    s.dateField = QStringLiteral("M_DATE");
    s.dateLabel = QStringLiteral("見積日");
    s.columns = {Column("LOCK_FLG", QStringLiteral("ロック"), 33),
                 Column("KOJI_CD", QStringLiteral("工事No"), 60, kCentre),
                 Column("KEIYAKU_FLG", QStringLiteral("契約"), 30),
                 Column("JYOKYO_FLG", QStringLiteral("状況"), 45, kCentre),
                 Column("M_NO", QStringLiteral("見積No"), 60, kCentre),
                 Column("M_DATE", QStringLiteral("見積日"), 80, kCentre),
                 Column("CUST_NAME", QStringLiteral("顧客名"), 140),
                 Column("M_SAKI", QStringLiteral("見積先"), 120),
                 Column("KOJI_NAME", QStringLiteral("工事名"), 200),
                 Column("SYAIN_NAME", QStringLiteral("担当者"), 80, kCentre),
                 Column("M_KEI", QStringLiteral("見積金額"), 80),
                 Column("M_BIKOU", QStringLiteral("メモ"), 110)};
    s.gridHint = QStringLiteral("ダブルクリックで見積書を選択します。");
    s.defaultOrder = QStringLiteral("M_NO");
    // KOJI_CD and SYAIN_NAME come from joined tables and need their own aliases. M_KEI_KOMI is not
    // among the starting columns; it is the field CB_TAXChange swaps in for M_KEI.
    s.orderTerms = {{QStringLiteral("KOJI_CD"), QStringLiteral("K. KOJI_CD")},
                    {QStringLiteral("SYAIN_NAME"), QStringLiteral("G. SYAIN_NAME")},
                    {QStringLiteral("M_KEI_KOMI"), QStringLiteral("M. M_KEI_KOMI")}};
    s.employeeSort = QStringLiteral("G. SYAIN_NAME_KANA");
    s.lockedText = QStringLiteral("この見積書はロックされています。");
    return s;
}

DocPickSpec seikyuSpec()
{
    DocPickSpec s;
    s.formName = QStringLiteral("F_seikyu_list");
    s.caption = QStringLiteral("請求書リスト");
    s.clientSize = {934, 345};
    s.dataSet = [] { return DM_db_list ? DM_db_list->CDS_SEIKYU_LIST : nullptr; };
    s.table = QStringLiteral("T_SEIKYU");
    s.idField = QStringLiteral("S_ID");
    s.noField = QStringLiteral("S_NO");
    s.folderValue = QStringLiteral("S_FOLDER_ID");
    // Here the alias S is the employee table, while the invoice is M although its own fields begin
    // with S_. A sort term written with G, as in the other two specs, would not resolve in this
    // statement.
    s.selectHead = QStringLiteral(
        "SELECT  M. *,  K. KOJI_CD,  S. SYAIN_NAME FROM  T_SEIKYU M LEFT OUTER JOIN T_KOJI K ON  M. KOJI_ID = "
        "K. KOJI_ID LEFT OUTER JOIN T_SYAIN S ON  M. SYAIN_ID = S. SYAIN_ID WHERE  M. S_ID IS NOT NULL ");
    s.excludeCondition = QStringLiteral("AND  M. S_ID <> :OPEN_ID ");
    s.dateField = QStringLiteral("S_DATE");
    s.dateLabel = QStringLiteral("請求日");
    s.columns = {Column("LOCK_FLG", QStringLiteral("ロック"), 33),
                 Column("KOJI_CD", QStringLiteral("工事No"), 60, kCentre),
                 Column("JYOKYO_FLG", QStringLiteral("状況"), 45, kCentre),
                 Column("S_NO", QStringLiteral("請求No"), 60, kCentre),
                 Column("S_DATE", QStringLiteral("請求日"), 80, kCentre),
                 Column("CUST_NAME", QStringLiteral("顧客名"), 140),
                 Column("S_SAKI", QStringLiteral("請求先"), 120),
                 Column("KOJI_NAME", QStringLiteral("工事名"), 200),
                 Column("SYAIN_NAME", QStringLiteral("担当者"), 80, kCentre),
                 Column("S_KEI_KOMI", QStringLiteral("請求金額"), 80),
                 Column("S_BIKOU", QStringLiteral("メモ"), 110)};
    s.gridHint = QStringLiteral("ダブルクリックで請求書を選択します。");
    s.defaultOrder = QStringLiteral("S_NO");
    s.orderTerms = {{QStringLiteral("KOJI_CD"), QStringLiteral("K. KOJI_CD")},
                    {QStringLiteral("SYAIN_NAME"), QStringLiteral("S. SYAIN_NAME")}};
    s.lockedText = QStringLiteral("この請求書はロックされています。");
    return s;
}

// A project has no noField, so the list is positioned by id. The date filter, the left-out
// document and the lock check are likewise off because their fields stay empty.
DocPickSpec kojiSpec()
{
    DocPickSpec s;
    s.formName = QStringLiteral("F_koji_list");
    s.caption = QStringLiteral("工事リスト");
    s.clientSize = {934, 345};
    s.dataSet = [] { return DM_db_list ? DM_db_list->CDS_KOJI_LIST : nullptr; };
    s.table = QStringLiteral("T_KOJI");
    s.idField = QStringLiteral("KOJI_ID");
    s.folderValue = QStringLiteral("K_FOLDER_ID");
    // The folder value is still read when the list is constructed, but this list does not store
    // the focused folder itself.
    s.writesFolder = false;
    s.selectHead = QStringLiteral(
        "SELECT  M. *,  G. SYAIN_NAME AS SYAIN_NAME FROM  T_KOJI M LEFT OUTER JOIN T_SYAIN G ON  M. SYAIN_ID = "
        "G. SYAIN_ID WHERE  M. KOJI_ID IS NOT NULL ");
    s.projectFilter = false;
    s.columns = {Column("KOJI_CD", QStringLiteral("工事No"), 60, kCentre),
                 Column("KOJI_NAME", QStringLiteral("工事名"), 200),
                 Column("CUST_NAME", QStringLiteral("顧客名"), 140),
                 Column("JYOKYO_FLG", QStringLiteral("状況"), 45, kCentre),
                 Column("KOKI_S", QStringLiteral("着工日"), 80, kCentre),
                 Column("KOKI_E", QStringLiteral("完成日"), 80, kCentre),
                 Column("M_KEI_KOMI", QStringLiteral("契約金額"), 80),
                 Column("SYAIN_NAME", QStringLiteral("担当者"), 80, kCentre),
                 Column("BIKOU", QStringLiteral("メモ"), 110)};
    s.gridHint = QStringLiteral("ダブルクリックで工事を選択します。");
    s.defaultOrder = QStringLiteral("KOJI_CD");
    s.orderTerms = {{QStringLiteral("SYAIN_NAME"), QStringLiteral("G. SYAIN_NAME")}};
    s.employeeSort = QStringLiteral("G. SYAIN_NAME_KANA");
    s.drawLockAndTick = false;
    return s;
}

QCheckBox *checkBox(QWidget *parent, const char *name, const QString &text, const QString &hint)
{
    auto *b = new QCheckBox(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    return b;
}

// The chosen row of a list that reported a choice.
std::optional<PickResult> resultOf(TDocPickList &list)
{
    // A closed or cancelled window leaves the flag false, and the opener then returns no result.
    // The flag decides, not the return value of exec().
    if (!list.SELECT_FLG)
        return std::nullopt;
    ds::ClientDataSet *d = list.DataSet();
    if (!d || !d->Active() || d->IsEmpty())
        return std::nullopt;
    PickResult r;
    // Every field of the current row is copied, so the caller can read columns beyond the id once
    // the window is gone.
    for (ds::Field *f : d->Fields())
        r.row.insert(f->FieldName(), f->Value());
    r.value = d->FieldByName(list.Spec().idField).AsString();
    return r;
}

}  // namespace

// ---------------------------------------------------------------- estimates

TF_mitsumori_list::TF_mitsumori_list(QWidget *owner, const FolderPaneFactory &folders)
    : TDocPickList(mitsumoriSpec(), owner, folders)
{
    // The base must have laid out its filter row in a QHBoxLayout: the cast gives null for any
    // other layout, and the extra boxes are added through it.
    auto *row = qobject_cast<QHBoxLayout *>(FilterRow()->layout());
    CB_RENZOKU = checkBox(FilterRow(), "CB_RENZOKU", QStringLiteral("連続選択(&R)"),
                          QStringLiteral("リストを閉じずに連続して選択します。"));
    CB_ALREADY = checkBox(FilterRow(), "CB_ALREADY", QStringLiteral("関連付け済の見積書も表示(&A)"),
                          QStringLiteral("すでにほかの工事に関連付けられている見積書も表示します。"));
    CB_TAX = new QComboBox(FilterRow());
    CB_TAX->setObjectName(QStringLiteral("CB_TAX"));
    // Filling an empty combo box moves its index from -1 to 0 and emits a change, so the entries
    // are added before CB_TAXChange is connected.
    CB_TAX->addItems({kTaxIn, kTaxOut});
    CB_TAX->setToolTip(QStringLiteral("税込/税抜を選択します。"));
    row->addWidget(CB_RENZOKU);
    row->addWidget(CB_ALREADY);
    row->addWidget(new QLabel(QStringLiteral("金額"), FilterRow()));
    row->addWidget(CB_TAX);
    // Both boxes start hidden because CALL is not set yet; PrepareShow reveals them for the
    // project caller.
    CB_RENZOKU->setVisible(false);
    CB_ALREADY->setVisible(false);
    // clicked reports user action only, so setting the box from code does not run the query.
    connect(CB_ALREADY, &QCheckBox::clicked, this, [this] { A_DATA_OPENExecute(); });
    connect(CB_TAX, &QComboBox::currentIndexChanged, this, [this] { CB_TAXChange(); });

    os::Registry reg;
    if (reg.OpenKey(PickRegistryKey(Spec().formName), true)) {
        const int i = CB_TAX->findText(reg.ReadStr(QStringLiteral("TAX"), kTaxIn));
        // Restoring the choice must not trigger CB_TAXChange here, since PrepareShow applies it
        // before the first query. An unknown stored text gives -1 from findText and selects entry
        // 0, with tax.
        const QSignalBlocker block(CB_TAX);
        CB_TAX->setCurrentIndex(i < 0 ? 0 : i);
    }
}

// The combo box can still be read here, as Qt deletes child widgets in the base destructor, which
// runs after this body.
TF_mitsumori_list::~TF_mitsumori_list()
{
    os::Registry reg;
    if (reg.OpenKey(PickRegistryKey(Spec().formName), true))
        reg.WriteString(QStringLiteral("TAX"), CB_TAX->currentText());
}

void TF_mitsumori_list::PrepareShow()
{
    // Every show builds the tree again: on the root for a caller's project,
    // else on the folder kept in the settings.
    if (IFolderPane *p = FolderPane())
        p->BuildOn(OPEN_KOJI_ID.isEmpty() ? storedFolder(Spec().formName, Spec().folderValue) : kRootFolder);
    const bool linking = CALL == kCallKojiToroku;
    CB_RENZOKU->setVisible(linking);
    CB_ALREADY->setVisible(linking);
    // The stored choice was restored with signals blocked, so this call brings the amount column
    // and the panel text into line with it.
    CB_TAXChange();
}

// Switches the amount column between the two amount fields without a new query, as the statement
// already selects M. *. With 税込 chosen, a column on M_KEI becomes M_KEI_KOMI; a second call finds
// no M_KEI and leaves the grid alone. Title and width stay as they were, because only the field
// name changes.
void TF_mitsumori_list::CB_TAXChange()
{
    const bool withTax = CB_TAX->currentText() != kTaxOut;
    const QString from = withTax ? QStringLiteral("M_KEI") : QStringLiteral("M_KEI_KOMI");
    const QString to = withTax ? QStringLiteral("M_KEI_KOMI") : QStringLiteral("M_KEI");
    QList<grid::GridColumn> cols = RxDBGrid1->columns();
    bool changed = false;
    for (grid::GridColumn &c : cols)
        if (c.fieldName == from) {
            c.fieldName = to;
            changed = true;
        }
    if (changed)
        RxDBGrid1->setColumns(cols);
    SB_PANEL1->setText(withTax ? QStringLiteral("【税込】") : QStringLiteral("【税抜】"));
}

void TF_mitsumori_list::ExtraConditions(Statement &st) const
{
    // The parentheses matter: AND binds tighter than OR, so without them a row with an empty
    // KOJI_ID would pass whatever the other filters say. Both NULL and the empty string count as
    // unlinked.
    if (CALL == kCallKojiToroku && !CB_ALREADY->isChecked())
        st.sql += QStringLiteral("AND (M. KOJI_ID IS NULL OR M. KOJI_ID = '') ");
}

// A project caller is refused any locked estimate, and in continuous mode the row is linked while
// the window stays open. An invoice caller is refused only when the UCHIWAKE_READ_FLG setting also
// counts the lock. Any other caller may take a locked row.
void TF_mitsumori_list::ChooseRow(const QString &id)
{
    if (CALL == kCallKojiToroku) {
        if (IsLocked(id)) {
            MessageBox::warning(Spec().lockedText, this);
            return;
        }
        if (CB_RENZOKU->isChecked()) {
            linkToProject(id);
            return;
        }
    } else if (CALL == kCallSeikyusyo) {
        if (LockSettingOn("UCHIWAKE_READ_FLG") && IsLocked(id)) {
            MessageBox::warning(Spec().lockedText, this);
            return;
        }
    }
    ChooseAndClose();
}

void TF_mitsumori_list::linkToProject(const QString &id)
{
    if (!DM_db_m)
        return;
    // An explicit LINK_KOJI_ID wins; otherwise the current row of the open project dataset
    // supplies the project.
    QString koji = LINK_KOJI_ID;
    ds::ClientDataSet *kojiSet = DM_db_m->CDS_KOJI;
    if (koji.isEmpty() && kojiSet && kojiSet->Active() && !kojiSet->IsEmpty())
        koji = kojiSet->FieldByName(QStringLiteral("KOJI_ID")).AsString();
    // Without a project the link would detach the estimate instead.
    if (koji.isEmpty()) {
        MessageBox::error(kLinkErrorText, this);
        return;
    }
    if (!DM_db_m->MITSUMORI_KOJI_ID_UPDATE(id, koji)) {
        MessageBox::error(DM_db_m->FailureText(kLinkErrorText, QStringLiteral("見積書"), QStringLiteral("実行")), this);
        return;
    }
    WaitCursor wait;
    // The list is queried again only after the update succeeded. The estimate now has a project,
    // so it drops out of the list unless CB_ALREADY is checked.
    A_DATA_OPENExecute();
    // The project's estimate list is refreshed first, then placed on the new link, since the row
    // is not there to locate before the refresh.
    if (ds::ClientDataSet *m = DM_db_m->CDS_KOJI_MITSUMORI; m && m->Active()) {
        m->Refresh();
        m->Locate(QStringLiteral("M_ID"), id);
    }
    for (ds::ClientDataSet *d : {DM_db_m->CDS_KOJI_TYUMON, DM_db_m->CDS_KOJI_KEI})
        if (d && d->Active())
            d->Refresh();
    // Runs last, so the callback finds the open datasets already refreshed.
    if (OnLinked)
        OnLinked(id);
}

// ---------------------------------------------------------------- invoices

TF_seikyu_list::TF_seikyu_list(QWidget *owner, const FolderPaneFactory &folders)
    : TDocPickList(seikyuSpec(), owner, folders)
{
    // Built once: a later show keeps the folder the user left.
    if (IFolderPane *p = FolderPane())
        p->BuildOn(storedFolder(Spec().formName, Spec().folderValue));
}

// Unlike the estimates, the lock matters here only to the project caller, and no lock setting is
// consulted.
void TF_seikyu_list::ChooseRow(const QString &id)
{
    if (CALL == kCallKojiToroku && IsLocked(id)) {
        MessageBox::warning(Spec().lockedText, this);
        return;
    }
    ChooseAndClose();
}

// ---------------------------------------------------------------- projects

TF_koji_list::TF_koji_list(QWidget *owner, const FolderPaneFactory &folders)
    : TDocPickList(kojiSpec(), owner, folders)
{
    if (IFolderPane *p = FolderPane())
        p->BuildOn(storedFolder(Spec().formName, Spec().folderValue));
}

void TF_koji_list::PrepareShow()
{
    // Without a project to locate, a tree or the database module, the folder chosen in the
    // constructor stands.
    IFolderPane *p = FolderPane();
    if (LOCATE_KOJI_ID.isEmpty() || !p || !DM_db_m)
        return;
    // The folder of the project to show; a project that does not exist
    // leaves the tree as it is.
    try {
        // A failed query is swallowed, so the list still opens, on the folder it already had.
        fb::Statement q(DM_db_m->SQLC_DB, QStringLiteral("SELECT K_FOLDER_ID FROM T_KOJI WHERE KOJI_ID = :KOJI_ID"));
        q.set(QStringLiteral("KOJI_ID"), LOCATE_KOJI_ID);
        q.open();
        if (q.fetch())
            p->BuildOn(q.asString(0));
    } catch (const std::exception &) {
    }
}

// ---------------------------------------------------------------- openers

std::optional<PickResult> PickMitsumori(const PickRequest &rq, QWidget *owner, const FolderPaneFactory &folders)
{
    TF_mitsumori_list list(owner, folders);
    list.CALL = rq.call;
    list.OPEN_M_ID = rq.excludeId;
    list.OPEN_KOJI_ID = rq.project;
    list.LOCATE_M_NO = rq.locate;
    list.exec();
    return resultOf(list);
}

std::optional<PickResult> PickSeikyu(const PickRequest &rq, QWidget *owner, const FolderPaneFactory &folders)
{
    TF_seikyu_list list(owner, folders);
    list.CALL = rq.call;
    list.OPEN_S_ID = rq.excludeId;
    list.LOCATE_S_NO = rq.locate;
    list.exec();
    return resultOf(list);
}

// Only the id to locate is taken from the request; its call, project and excluded id have no
// effect on this list.
std::optional<PickResult> PickKoji(const PickRequest &rq, QWidget *owner, const FolderPaneFactory &folders)
{
    TF_koji_list list(owner, folders);
    list.LOCATE_KOJI_ID = rq.locate;
    list.exec();
    return resultOf(list);
}

void RegisterDocumentPickLists(FolderPaneFactory folders)
{
    // Each opener captures its own copy of the factory, so it stays valid after this function
    // returns.
    masters::RegisterPickOpener(PickKind::Mitsumori, [folders](const PickRequest &rq, QWidget *owner) {
        return PickMitsumori(rq, owner, folders);
    });
    masters::RegisterPickOpener(PickKind::Seikyu, [folders](const PickRequest &rq, QWidget *owner) {
        return PickSeikyu(rq, owner, folders);
    });
    masters::RegisterPickOpener(PickKind::Koji, [folders](const PickRequest &rq, QWidget *owner) {
        return PickKoji(rq, owner, folders);
    });
}

}  // namespace lists
