#include "editors/document/document_core.h"

#include "editors/document/document_text.h"

#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/format_float.h"
#include "platform/text/csv_writer.h"
#include "platform/prompt/message_box.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryFile>

namespace doc {

const DocumentKind EstimateKind{
    "見積書",
    "T_MITSUMORI",
    "M_ID",
    "M_SUB_ID",
    "M_LINK_ID",
    "P_M_LINK_ID",
    "T_MITSUMORI_SUB",
    "T_MITSUMORI_Y",
    &TDM_db_m::CDS_MITSUMORI,
    &TDM_db_m::CDS_MITSUMORI_Y,
    &TDM_db_m::CDS_MITSUMORI_SUB,
    &TDM_db_m::MITSUMORI_SV_POINT_WRITE_FLG,
    &TDM_db_m::MITSUMORI_COMMIT,
    &TDM_db_m::MITSUMORI_DELETE,
};

}  // namespace doc

namespace {

ds::Field &F(ds::ClientDataSet &d, const char *name) { return d.FieldByName(QString::fromLatin1(name)); }

bool editing(const ds::ClientDataSet &d)
{
    return d.State() == ds::DataSetState::Edit || d.State() == ds::DataSetState::Insert;
}

void editRow(ds::ClientDataSet &d)
{
    if (!editing(d))
        d.Edit();
}

// Sets a flag for a scope and puts the former value back, also on errors.
struct FlagScope {
    bool &flag;
    bool old;
    FlagScope(bool &f, bool value) : flag(f), old(f) { flag = value; }
    ~FlagScope() { flag = old; }
};

QString tenDigits(int n) { return QStringLiteral("%1").arg(n, 10, 10, QLatin1Char('0')); }

}  // namespace

const QString TMitsumoriDocument::MissingText =
    QStringLiteral("この見積書は見つかりません。\r\n他のクライアントで削除された可能性があります。");
const QString TMitsumoriDocument::SaveErrorText = QStringLiteral("登録エラーが発生しました。");
const QString TMitsumoriDocument::DeleteErrorText = QStringLiteral("削除エラーが発生しました。");
const QString TMitsumoriDocument::ImportQuestionText =
    QStringLiteral("データをインポートします。よろしいですか？\r\n\r\n※　現在のデータはクリアされます。");
const QString TMitsumoriDocument::ExportDoneText = QStringLiteral("データのエクスポートが完了しました。");

const QString TMitsumoriDocument::UndoQuestionText =
    QStringLiteral("直前の操作を行単位で元に戻しますか？\r\n\r\n※やり直し（リドゥ）はできません。");
const QString TMitsumoriDocument::LockedText = QStringLiteral("この見積書はロックされています。");
const QString TMitsumoriDocument::LockDisabledText =
    QStringLiteral("ロック機能は無効です。\r\n\r\nロック機能を使用する場合は「保守・環境」タブの「ロック設定」で有効にしてください。");
const QString TMitsumoriDocument::UnlockQuestionText = QStringLiteral("ロックを解除します。よろしいですか？");

QString TMitsumoriDocument::LockQuestionText(bool withPassword)
{
    QString text = QStringLiteral("この見積書をロックして保存します。よろしいですか？");
    if (withPassword)
        text += QStringLiteral("\r\n\r\n※　ロックの解除にはパスワードが必要になります。");
    return text;
}

TMitsumoriDocument::TMitsumoriDocument(TDM_db_m &m, TDM_db_lookup &lookup)
    : kind_(doc::EstimateKind), m_(m), lookup_(lookup)
{
    m_.ON_CALC_FLG = false;
    if (m_.*kind_.lines)
        rowWatch_ = QObject::connect(&Lines(), &ds::ClientDataSet::currentChanged, [this] { FollowCurrentRow(); });
}

TMitsumoriDocument::~TMitsumoriDocument()
{
    QObject::disconnect(rowWatch_);
    Close();
    if (F_mitsumori_sub == this)
        F_mitsumori_sub = nullptr;
}

ds::ClientDataSet &TMitsumoriDocument::Header() const { return *(m_.*kind_.header); }
ds::ClientDataSet &TMitsumoriDocument::Cover() const { return *(m_.*kind_.cover); }
ds::ClientDataSet &TMitsumoriDocument::Lines() const { return *(m_.*kind_.lines); }

void TMitsumoriDocument::MakeCurrent() { F_mitsumori_sub = this; }

// ---------------------------------------------------------------- opening

void TMitsumoriDocument::openDatasets()
{
    const QString key = QString::fromLatin1(kind_.idField);
    for (ds::ClientDataSet *d : {&Header(), &Cover(), &Lines()}) {
        d->Close();
        d->SetFiltered(false);
        d->SetFilter(QString());
        d->Params()[key] = OPEN_M_ID;
        d->Open(m_.SQLC_DB);
    }
}

bool TMitsumoriDocument::Open()
{
    ErrorText.clear();
    MakeCurrent();
    bool &record = m_.*kind_.svPointWriteFlag;
    record = false;
    try {
        if (lookup_.CDS_T_M_FOLDER && lookup_.CDS_T_M_FOLDER->Active())
            lookup_.CDS_T_M_FOLDER->Refresh();
        openDatasets();
        if (Header().IsEmpty()) {
            ErrorText = MissingText;
            record = true;
            closeDatasets();
            return false;
        }
        OLD_KOJI_ID = F(Header(), "KOJI_ID").AsString();
        if (IS_NEW) {
            if (INS_COPY_MODE)
                A_INS_COPY();
            else
                ApplyNewDefaults();
            ApplyProjectValues();
            ds::ClientDataSet *kaisya = lookup_.CDS_T_KAISYA;
            if (kaisya && kaisya->Active() && F(*kaisya, "M_FOLDER_FLG").AsString() == QLatin1String("1")) {
                editRow(Header());
                F(Header(), "M_FOLDER_ID").SetAsString(CHECK_M_FOLDER_ID());
            }
        }
        if (ds::ClientDataSet *kaisya = lookup_.CDS_T_KAISYA; kaisya && kaisya->Active()) {
            for (const char *name : {"TAX_HASU", "KEI_HASU"}) {
                if (F(Header(), name).IsNull()) {
                    editRow(Header());
                    F(Header(), name).SetValue(F(*kaisya, name).Value());
                }
            }
        }
        if (Lines().IsEmpty())
            Lines().Append();  // stays unposted: the document counts as changed
        LOCK_FLG = !F(Header(), "LOCK_FLG").IsNull() && !F(Header(), "LOCK_FLG").AsString().isEmpty();
        A_MAKE_VST();
        m_.CHANGE_POST_FLG = true;
    } catch (const std::exception &e) {
        record = true;
        ErrorText = QString::fromStdString(e.what());
        closeDatasets();
        return false;
    }
    record = true;
    open_ = true;
    opening_.Capture(Header(), Cover(), Lines(), QLatin1String(kind_.lineIdField));
    RestartUndo();
    return true;
}

bool TMitsumoriDocument::RestoreOpeningState()
{
    ErrorText.clear();
    if (!open_)
        return false;
    RecordingOff off(*this);
    if (!opening_.Restore(Header(), Cover(), Lines(), QLatin1String(kind_.lineIdField), m_.ON_CALC_FLG)) {
        ErrorText = opening_.ErrorText;
        return false;
    }
    A_MAKE_VST();
    RestartUndo();
    return true;
}

void TMitsumoriDocument::ApplyNewDefaults()
{
    ds::ClientDataSet &h = Header();
    ds::ClientDataSet *kaisya = lookup_.CDS_T_KAISYA;
    ds::ClientDataSet *items = lookup_.CDS_T_KAISYA_M;
    ds::ClientDataSet *budget = lookup_.CDS_T_KAISYA_Y;
    editRow(h);
    F(h, "M_FOLDER_ID").SetAsString(INS_M_FOLDER_ID);
    F(h, "M_DATE").SetAsTimestamp(fb::Timestamp::fromDateTime(QDateTime(QDate::currentDate(), QTime(0, 0))));
    F(h, "M_TITLE").SetAsString(QStringLiteral("御　見　積　書"));
    F(h, "KOJI_NAME").SetAsString(QString());
    auto take = [&](ds::ClientDataSet *from, const QString &to, const QString &source) {
        if (from && from->Active() && !from->IsEmpty())
            h.FieldByName(to).SetValue(from->FieldByName(source).Value());
    };
    auto same = [&](ds::ClientDataSet *from, const QString &name) { take(from, name, name); };
    take(kaisya, QStringLiteral("KEISYO"), QStringLiteral("INI_KEISYO"));
    for (int i = 1; i <= 10; ++i)
        same(items, QStringLiteral("M_KOMOKU%1_STR").arg(i));
    for (int i = 1; i <= 10; ++i)
        same(items, QStringLiteral("M_KOMOKU%1").arg(i));
    same(kaisya, QStringLiteral("TAX_RITSU"));
    same(kaisya, QStringLiteral("TANKA_KUBUN"));
    take(kaisya, QStringLiteral("TAX_PRINT"), QStringLiteral("M_TAX_PRINT"));
    take(kaisya, QStringLiteral("FORMAT_ID"), QStringLiteral("M_FORMAT_ID"));
    same(kaisya, QStringLiteral("INI_RIEKI_RITSU"));
    take(kaisya, QStringLiteral("TANKA_HOU"), QStringLiteral("INI_TANKA_HOU"));
    take(kaisya, QStringLiteral("MARUME_KETA"), QStringLiteral("INI_MARUME_KETA"));
    take(kaisya, QStringLiteral("MARUME_HASU"), QStringLiteral("INI_MARUME_HASU"));
    same(kaisya, QStringLiteral("ROUMUHI_HOU"));
    same(kaisya, QStringLiteral("ROUMUHI_RITSU"));
    static const char *const kInsurances[] = {"KENPO", "KAIGO", "KOSEI", "JIDO", "KOYO", "ROSAI"};
    for (const char *suffix : {"_STR", "_K_RITSU", "_RITSU"})
        for (const char *ins : kInsurances)
            same(kaisya, QString::fromLatin1(ins) + QString::fromLatin1(suffix));
    F(h, "M_H_FUKURIHI").SetAsInteger(0);
    F(h, "Y_H_FUKURIHI").SetAsInteger(0);
    same(kaisya, QStringLiteral("H_FUKURIHI_CALC_FLG"));

    ds::ClientDataSet &y = Cover();
    if (y.IsEmpty())
        y.Append();
    else
        editRow(y);
    auto takeY = [&](const QString &name) {
        if (budget && budget->Active() && !budget->IsEmpty())
            y.FieldByName(name).SetValue(budget->FieldByName(name).Value());
    };
    for (int i = 1; i <= 10; ++i)
        takeY(QStringLiteral("Y_KOMOKU%1_STR").arg(i));
    for (int i = 1; i <= 10; ++i)
        takeY(QStringLiteral("Y_KOMOKU%1").arg(i));
}

void TMitsumoriDocument::ApplyProjectValues()
{
    ds::ClientDataSet *koji = m_.CDS_KOJI;
    if (!KOJI_INS_MODE || !koji || !koji->Active() || koji->IsEmpty())
        return;
    ds::ClientDataSet &h = Header();
    editRow(h);
    auto same = [&](const char *name) { F(h, name).SetValue(F(*koji, name).Value()); };
    for (const char *name : {"KOJI_ID", "CUST_NAME", "KEISYO"})
        same(name);
    F(h, "M_SAKI").SetValue(F(*koji, "K_SAKI").Value());
    for (const char *name : {"YUBIN", "ADDRESS1", "ADDRESS2", "ADDRESS3", "ADDRESS4", "ADDRESS5", "TEL", "FAX",
                             "KOJI_NAME", "KOJI_BASYO", "JYOKYO_FLG"})
        same(name);
    F(h, "KEIYAKU_FLG").Clear();
}

QString TMitsumoriDocument::CHECK_M_FOLDER_ID()
{
    try {
        const QString id = F(*lookup_.CDS_T_KAISYA, "M_FOLDER_ID").AsString();
        fb::Statement q(m_.SQLC_DB, QStringLiteral("SELECT COUNT(*) AS SU FROM T_M_FOLDER WHERE M_FOLDER_ID = :ID"));
        q.set(QStringLiteral("ID"), id);
        q.open();
        if (q.fetch() && q.asInt(0) != 0)
            return id;
    } catch (const std::exception &) {
    }
    return TDM_db_m::NO_ID;
}

// Copies every data field of the first row of `sql` (bound :ID) into the
// current row of `target` except `skip`.
void TMitsumoriDocument::copyTable(const QString &sql, ds::ClientDataSet &target, const QStringList &skip)
{
    fb::Statement q(m_.SQLC_DB, sql);
    q.set(QStringLiteral("ID"), INS_COPY_M_ID);
    q.open();
    if (!q.fetch())
        return;
    for (ds::Field *f : target.Fields()) {
        if (f->Kind() != ds::FieldKind::Data || skip.contains(f->FieldName()))
            continue;
        const int col = q.columnIndex(f->FieldName());
        if (col >= 0)
            f->SetValue(q.value(col));
    }
}

void TMitsumoriDocument::A_INS_COPY()
{
    if (!INS_COPY_MODE)
        return;
    // The copied figures stay as they are: no field rule recomputes them.
    FlagScope calc(m_.ON_CALC_FLG, true);
    ds::ClientDataSet &h = Header();
    editRow(h);
    copyTable(QStringLiteral("SELECT * FROM T_MITSUMORI WHERE M_ID = :ID"), h,
              {QStringLiteral("M_ID"), QStringLiteral("INSERT_DATE"), QStringLiteral("UPDATE_DATE"),
               QStringLiteral("LOCK_FLG"), QStringLiteral("M_DATE"), QStringLiteral("M_NO")});
    F(h, "M_DATE").SetAsTimestamp(fb::Timestamp::fromDateTime(QDateTime(QDate::currentDate(), QTime(0, 0))));
    if (!m_.CDS_KOJI || !m_.CDS_KOJI->Active())
        F(h, "KOJI_NAME").SetAsString(QStringLiteral("（コピー） ") + F(h, "KOJI_NAME").AsString());

    ds::ClientDataSet &y = Cover();
    if (y.IsEmpty())
        y.Append();
    else
        editRow(y);
    copyTable(QStringLiteral("SELECT * FROM T_MITSUMORI_Y WHERE M_ID = :ID"), y, {QStringLiteral("M_ID")});

    ds::ClientDataSet clone;
    clone.CloneCursor(Lines(), true);
    fb::Statement q(m_.SQLC_DB, QStringLiteral("SELECT * FROM T_MITSUMORI_SUB WHERE M_ID = :ID ORDER BY NODE_LEVEL, M_SUB_ID"));
    q.set(QStringLiteral("ID"), INS_COPY_M_ID);
    q.open();
    std::vector<std::pair<ds::Field *, int>> columns;
    bool first = true;
    while (q.fetch()) {
        clone.Append();
        m_.CDS_MITSUMORI_SUBNewRecord(clone);
        if (first) {
            for (ds::Field *f : clone.Fields()) {
                if (f->Kind() != ds::FieldKind::Data || f->FieldName() == QLatin1String("M_ID") ||
                    f->FieldName() == QLatin1String("M_SUB_ID"))
                    continue;
                const int col = q.columnIndex(f->FieldName());
                if (col >= 0)
                    columns.emplace_back(f, col);
            }
            first = false;
        }
        for (const auto &[f, col] : columns)
            f->SetValue(q.value(col));
        clone.Post();
    }
}

void TMitsumoriDocument::Close()
{
    DeleteSnapshot();
    if (!open_)
        return;
    open_ = false;
    closeDatasets();
}

void TMitsumoriDocument::closeDatasets()
{
    tree_.Clear();
    tree_.FocusedNode = tree::NoNode;
    treeStamp_ = 0;
    for (ds::ClientDataSet *d : {&Lines(), &Cover(), &Header()}) {
        d->Close();
        d->SetFiltered(false);
        d->SetFilter(QString());
    }
    svList_.clear();
    coverPoints_.clear();
}

// ---------------------------------------------------------------- tree and pages

namespace {

// The document moves the current row itself for as long as it lives.
struct OwnMoves {
    explicit OwnMoves(int &n) : n_(n) { ++n_; }
    ~OwnMoves() { --n_; }
    OwnMoves(const OwnMoves &) = delete;
    OwnMoves &operator=(const OwnMoves &) = delete;
    int &n_;
};

}  // namespace

void TMitsumoriDocument::A_MAKE_VST()
{
    const OwnMoves own(ownMoves_);
    ds::ClientDataSet &lines = Lines();
    if (editing(lines))
        lines.Post();
    lines.SetFiltered(false);
    TDM_db_m::Mitsumori_TreeBuild(tree_, lines);
    treeStamp_ = lines.ChangeStamp();
    tree_.FocusedNode = tree_.First();
    lines.SetFilter(QStringLiteral("NODE_LEVEL = 0"));
    lines.SetFiltered(true);
    lines.First();
    SV_P_M_LINK_ID = tree_.FocusedNode == tree::NoNode ? QString() : tree_.Data(tree_.FocusedNode).R_P_M_LINK_ID;
    L_KOMOKU_NAME = KomokuLabelWrite(tree_.FocusedNode);
}

void TMitsumoriDocument::A_RE_MAKE_VST()
{
    const OwnMoves own(ownMoves_);
    ds::ClientDataSet &lines = Lines();
    if (editing(lines))
        lines.Post();
    const QString current = lines.IsEmpty() ? QString() : F(lines, "M_SUB_ID").AsString();
    const QString focused =
        tree_.FocusedNode == tree::NoNode ? current : tree_.Data(tree_.FocusedNode).R_M_SUB_ID;
    const QString filter = lines.Filter();
    const bool filtered = lines.Filtered();
    // The tree stands as a rebuild would make it while no line changed since
    // it was built or last brought up to date (treeStamp_).
    if (treeStamp_ == 0 || treeStamp_ != lines.ChangeStamp()) {
        QSet<QString> expanded;
        for (PVirtualNode n = tree_.First(); n != tree::NoNode; n = tree_.Next(n))
            if (tree_.HasChildren(n) && tree_.Expanded(n))
                expanded.insert(tree_.Data(n).R_M_LINK_ID);
        lines.SetFiltered(false);
        TDM_db_m::Mitsumori_TreeBuild(tree_, lines);
        treeStamp_ = lines.ChangeStamp();
        for (PVirtualNode n = tree_.First(); n != tree::NoNode; n = tree_.Next(n))
            tree_.SetExpanded(n, tree_.HasChildren(n) && expanded.contains(tree_.Data(n).R_M_LINK_ID));
    }
    LocateNode(focused);
    L_KOMOKU_NAME = KomokuLabelWrite(tree_.FocusedNode);
    lines.SetFilter(filter);
    lines.SetFiltered(filtered);
    if (!current.isEmpty())
        lines.Locate(QStringLiteral("M_SUB_ID"), current);
}

PVirtualNode TMitsumoriDocument::LocateNode(const QString &M_SUB_ID)
{
    const PVirtualNode n = M_SUB_ID.isEmpty() ? tree::NoNode : tree_.Find(M_SUB_ID);
    tree_.FocusedNode = n;
    return n;
}

QString TMitsumoriDocument::PageFilter(PVirtualNode node) const
{
    if (node == tree::NoNode || !tree_.IsValid(node) || tree_.Level(node) == 0)
        return QStringLiteral("NODE_LEVEL = 0");
    // Ids are digits only; anything else would not be a line of ours.
    QString id = tree_.Data(node).R_P_M_LINK_ID;
    id.remove(QLatin1Char('\''));
    return QStringLiteral("P_M_LINK_ID = '%1'").arg(id);
}

bool TMitsumoriDocument::DataSetFilter(PVirtualNode node)
{
    ds::ClientDataSet &lines = Lines();
    L_KOMOKU_NAME = KomokuLabelWrite(node);
    const QString filter = PageFilter(node);
    if (lines.Filter() != filter)
        lines.SetFilter(filter);
    if (!lines.Filtered())
        lines.SetFiltered(true);
    M_KAI_P_ROW_SET();
    if (OnPageChanged)
        OnPageChanged();
    return true;
}

bool TMitsumoriDocument::DataSetLocate(PVirtualNode node)
{
    if (node == tree::NoNode || !tree_.IsValid(node))
        return false;
    return Lines().Locate(QStringLiteral("M_SUB_ID"), tree_.Data(node).R_M_SUB_ID);
}

void TMitsumoriDocument::FocusLine(PVirtualNode node)
{
    if (node == tree::NoNode || !tree_.IsValid(node))
        return;
    if (editing(Lines()) && !inserting_)
        Lines().Post();
    const OwnMoves own(ownMoves_);
    tree_.FocusedNode = node;
    const QString page = tree_.Data(node).R_P_M_LINK_ID;
    if (page != SV_P_M_LINK_ID || Lines().Filter() != PageFilter(node)) {
        SV_P_M_LINK_ID = page;
        DataSetFilter(node);
    }
    DataSetLocate(node);
}

bool TMitsumoriDocument::FollowCurrentRow()
{
    if (!open_ || ownMoves_ > 0 || inserting_ || F_mitsumori_sub != this || !Recording())
        return false;
    ds::ClientDataSet &lines = Lines();
    // Without the page filter a command is walking every row: no page is shown.
    if (!lines.Active() || !lines.Filtered() || lines.IsEmpty() || lines.State() == ds::DataSetState::Insert)
        return false;
    const PVirtualNode n = tree_.Find(F(lines, "M_SUB_ID").AsString());
    if (n == tree::NoNode || n == tree_.FocusedNode)
        return false;
    tree_.FocusedNode = n;
    const QString page = tree_.Data(n).R_P_M_LINK_ID;
    if (page != SV_P_M_LINK_ID) {
        SV_P_M_LINK_ID = page;
        L_KOMOKU_NAME = KomokuLabelWrite(n);
    }
    if (OnFocusFollowed)
        OnFocusFollowed();
    return true;
}

// ---------------------------------------------------------------- level and page navigation

void TMitsumoriDocument::postLines()
{
    if (Lines().Active() && editing(Lines()))
        Lines().Post();
}

doc::Navigation TMitsumoriDocument::A_VST_UP()
{
    const PVirtualNode n = tree_.FocusedNode;
    if (n == tree::NoNode || !tree_.IsValid(n) || tree_.Parent(n) == tree::NoNode)
        return {doc::Nav::ShowCover, tree::NoNode};
    postLines();
    FocusLine(tree_.Parent(n));
    return {doc::Nav::Focused, tree_.FocusedNode};
}

doc::Navigation TMitsumoriDocument::A_VST_DOWN()
{
    const PVirtualNode n = tree_.FocusedNode;
    if (n == tree::NoNode || !tree_.IsValid(n))
        return {};
    postLines();
    if (!tree_.HasChildren(n))
        return {doc::Nav::NeedsChild, n};
    FocusLine(tree_.FirstChild(n));
    return {doc::Nav::Focused, tree_.FocusedNode};
}

PVirtualNode TMitsumoriDocument::uchiwakeStep(bool forward)
{
    const PVirtualNode n = tree_.FocusedNode;
    if (n == tree::NoNode || !tree_.IsValid(n))
        return tree::NoNode;
    postLines();
    const PVirtualNode parent = tree_.Parent(n);
    if (parent == tree::NoNode)
        return tree::NoNode;
    PVirtualNode s = parent;
    do
        s = forward ? tree_.NextSibling(s) : tree_.PrevSibling(s);
    while (s != tree::NoNode && !tree_.HasChildren(s));
    if (s == tree::NoNode)
        return tree::NoNode;
    FocusLine(tree_.FirstChild(s));
    return tree_.FocusedNode;
}

PVirtualNode TMitsumoriDocument::A_UCHIWAKE_PRIOR() { return uchiwakeStep(false); }

PVirtualNode TMitsumoriDocument::A_UCHIWAKE_NEXT() { return uchiwakeStep(true); }

PVirtualNode TMitsumoriDocument::A_LOCATE()
{
    const PVirtualNode n = LOCATE_M_SUB_ID.isEmpty() ? tree::NoNode : tree_.Find(LOCATE_M_SUB_ID);
    if (n == tree::NoNode)
        return tree::NoNode;
    FocusLine(n);
    return n;
}

doc::RecordCountTexts TMitsumoriDocument::Record_Count() const
{
    const PVirtualNode n = tree_.FocusedNode;
    if (n == tree::NoNode || !tree_.IsValid(n))
        return {};
    int place = 1;
    for (PVirtualNode s = tree_.PrevSibling(n); s != tree::NoNode; s = tree_.PrevSibling(s))
        ++place;
    const auto number = [](int v) { return ds::FormatFloat(QStringLiteral(",0"), v); };
    return {QStringLiteral("階層レベル:  ") + number(tree_.Level(n) + 1),
            QStringLiteral("行:  ") + number(place) + QStringLiteral(" / ") +
                number(tree_.ChildCount(tree_.Parent(n)))};
}

void TMitsumoriDocument::SetFullExpanded(bool expanded)
{
    postLines();
    for (PVirtualNode n = tree_.First(); n != tree::NoNode; n = tree_.Next(n))
        tree_.SetExpanded(n, expanded);
}

QString TMitsumoriDocument::GetKomokuName(const TMitsumoriTreeData &d)
{
    // Each part joins with its separator only when there is something before it.
    QString s = d.R_KOMOKU_NAME;
    if (!d.R_KOMOKU_NO.isEmpty())
        s = s.isEmpty() ? d.R_KOMOKU_NO : d.R_KOMOKU_NO + QStringLiteral(". ") + s;
    if (!d.R_SHIYO.isEmpty())
        s = s.isEmpty() ? d.R_SHIYO : s + QStringLiteral("　") + d.R_SHIYO;
    return s;
}

QString TMitsumoriDocument::KomokuLabelWrite(PVirtualNode node) const
{
    if (node == tree::NoNode || !tree_.IsValid(node))
        return {};
    QStringList parts;
    for (PVirtualNode p = tree_.Parent(node); p != tree::NoNode; p = tree_.Parent(p))
        parts.prepend(GetKomokuName(tree_.Data(p)));
    return parts.join(QStringLiteral(" - "));
}

// ---------------------------------------------------------------- editor interface

void TMitsumoriDocument::A_SV_POINT()
{
    ds::ClientDataSet &lines = Lines();
    const QString current = lines.Active() && !lines.IsEmpty() ? F(lines, "M_SUB_ID").AsString() : QString();
    const QString linesPoint = tenDigits(lines.Active() ? lines.SavePoint() : 0);
    // Nothing changed in the lines since the top point: it takes the
    // present line and header point instead of a second entry.
    if (!svList_.isEmpty() && svList_.last().left(10) == linesPoint)
        popPoint();
    svList_ << linesPoint + tenDigits(Header().Active() ? Header().SavePoint() : 0) + current;
    coverPoints_.push_back(Cover().Active() ? Cover().SavePoint() : 0);
}

void TMitsumoriDocument::popPoint()
{
    svList_.removeLast();
    coverPoints_.pop_back();
}

void TMitsumoriDocument::RestartUndo()
{
    svList_.clear();
    coverPoints_.clear();
    A_SV_POINT();
}

bool TMitsumoriDocument::A_UNDO()
{
    if (svList_.isEmpty() || !open_)
        return false;
    RecordingOff off(*this);
    ds::ClientDataSet &lines = Lines();
    // A line being typed is part of the present state.
    if (editing(lines))
        lines.Cancel();
    if (svList_.last().left(10) == tenDigits(lines.SavePoint()))
        popPoint();
    if (svList_.isEmpty())
        return false;
    if (MessageBox::confirm(UndoQuestionText, MessageBox::Buttons::YesNo, MessageBox::Result::Yes) !=
        MessageBox::Result::Yes)
        return false;
    const QString top = svList_.last();
    if (editing(Header()))
        Header().Cancel();
    if (Cover().Active() && editing(Cover()))
        Cover().Cancel();
    lines.SetSavePoint(top.left(10).toInt());
    Header().SetSavePoint(top.mid(10, 10).toInt());
    if (Cover().Active())
        Cover().SetSavePoint(coverPoints_.back());
    A_MAKE_VST();
    const QString id = top.mid(20);
    if (const PVirtualNode n = id.isEmpty() ? tree::NoNode : tree_.Find(id); n != tree::NoNode)
        FocusLine(n);
    popPoint();
    if (svList_.isEmpty())
        A_SV_POINT();
    return true;
}

void TMitsumoriDocument::A_ACTION_CONTROL()
{
    if (OnActionControl)
        OnActionControl();
}

void TMitsumoriDocument::M_KAI_P_ROW_SET()
{
    m_.M_KAI_P_ROW_SET();
    if (OnPageRowsChanged)
        OnPageRowsChanged();
}

void TMitsumoriDocument::FocusGridsAfterInsert()
{
    if (OnFocusGridsAfterInsert)
        OnFocusGridsAfterInsert();
}

// ---------------------------------------------------------------- changes, lock, save

bool TMitsumoriDocument::DATA_CHANGE_CHECK() const
{
    for (ds::ClientDataSet *d : {&Lines(), &Cover(), &Header()})
        if (d->Active() && (editing(*d) || d->ChangeCount() > 0))
            return true;
    return false;
}

bool TMitsumoriDocument::HasLoggedChanges() const
{
    for (ds::ClientDataSet *d : {&Lines(), &Cover(), &Header()})
        if (d->Active() && d->ChangeCount() > 0)
            return true;
    return false;
}

bool TMitsumoriDocument::LockFeatureOn() const
{
    ds::ClientDataSet *lock = lookup_.CDS_T_LOCK;
    return lock && lock->Active() && !lock->IsEmpty() && F(*lock, "USE_FLG").AsInteger() == 1;
}

bool TMitsumoriDocument::HasUnlockPassword() const
{
    ds::ClientDataSet *lock = lookup_.CDS_T_LOCK;
    return lock && lock->Active() && !lock->IsEmpty() && !F(*lock, "UNLOCK_PASSWORD").AsString().isEmpty();
}

bool TMitsumoriDocument::LockSettingOn(const char *flag) const
{
    ds::ClientDataSet *lock = lookup_.CDS_T_LOCK;
    return lock && lock->Active() && !lock->IsEmpty() && F(*lock, flag).AsInteger() == 1;
}

bool TMitsumoriDocument::LockCheck(bool dlg) const
{
    const bool on = LOCK_FLG && LockFeatureOn();
    if (on && dlg)
        MessageBox::warning(LockedText);
    return on;
}

bool TMitsumoriDocument::A_LOCK()
{
    if (!LockFeatureOn()) {
        MessageBox::information(LockDisabledText);
        return false;
    }
    if (LOCK_FLG)
        return false;
    if (MessageBox::confirm(LockQuestionText(HasUnlockPassword()), MessageBox::Buttons::YesNo,
                            MessageBox::Result::Yes) != MessageBox::Result::Yes)
        return false;
    if (!m_.DATA_LOCK(QLatin1String(kind_.headerTable), QLatin1String(kind_.idField),
                      F(Header(), kind_.idField).AsString(), TDM_db_m::LOCK_MARK)) {
        MessageBox::error(SaveErrorText);
        return false;
    }
    LOCK_FLG = true;
    COMMIT_FLG = true;
    if (OnLockChanged)
        OnLockChanged();
    return true;
}

bool TMitsumoriDocument::A_UNLOCK(const std::function<bool()> &askPassword)
{
    if (!LockFeatureOn() || !LOCK_FLG)
        return false;
    if (HasUnlockPassword()) {
        if (!askPassword || !askPassword())
            return false;
    } else if (MessageBox::confirm(UnlockQuestionText, MessageBox::Buttons::YesNo, MessageBox::Result::Yes) !=
               MessageBox::Result::Yes) {
        return false;
    }
    if (!m_.DATA_LOCK(QLatin1String(kind_.headerTable), QLatin1String(kind_.idField),
                      F(Header(), kind_.idField).AsString(), QString())) {
        MessageBox::error(SaveErrorText);
        return false;
    }
    LOCK_FLG = false;
    COMMIT_FLG = true;
    if (OnLockChanged)
        OnLockChanged();
    return true;
}

void TMitsumoriDocument::PostAll()
{
    for (ds::ClientDataSet *d : {&Lines(), &Cover(), &Header()})
        if (d->Active() && editing(*d))
            d->Post();
}

QString TMitsumoriDocument::SaveTimeText(const QString &storedText)
{
    return QStringLiteral("他のクライアントでこの見積書のデータが更新されました。\r\n"
                          "このまま保存するとデータに不整合が起こり、計算がおかしくなる可能性があります。\r\n\r\n"
                          "他のクライアントの更新時刻： ") +
           storedText + QStringLiteral("\r\n\r\n") + QStringLiteral("このまま保存しますか？") +
           QStringLiteral("\r\n\r\n") +
           QStringLiteral("※「ファイル」「PC」「エクスポート」でデータを書き出し、新規見積書にインポートを強くおすすめします。");
}

doc::Answer TMitsumoriDocument::SAVE_TIME_CHECK(bool CANCEL_FLG)
{
    overwriteStamp_.reset();
    fb::Statement q(m_.SQLC_DB, QStringLiteral("SELECT UPDATE_DATE FROM T_MITSUMORI WHERE M_ID = :ID"));
    q.set(QStringLiteral("ID"), F(Header(), "M_ID").AsString());
    q.open();
    if (!q.fetch() || q.isNull(0))
        return doc::Answer::Yes;
    const fb::Timestamp stored = q.asTimestamp(0);
    q.close();
    const ds::Field &held = F(Header(), "UPDATE_DATE");
    const QString heldText = held.IsNull() ? QString() : held.AsTimestamp().toSecondsText();
    const QString storedText = stored.toSecondsText();
    if (heldText == storedText)
        return doc::Answer::Yes;
    MessageBox::Request r;
    r.icon = MessageBox::Icon::Warning;
    r.text = SaveTimeText(storedText);
    r.buttons = CANCEL_FLG ? MessageBox::Buttons::YesNoCancel : MessageBox::Buttons::YesNo;
    r.defaultButton = CANCEL_FLG ? MessageBox::Result::Cancel : MessageBox::Result::No;
    switch (MessageBox::show(r)) {
    case MessageBox::Result::Yes:
        overwriteStamp_ = QVariant::fromValue(stored);
        return doc::Answer::Yes;
    case MessageBox::Result::Cancel:
        return CANCEL_FLG ? doc::Answer::Cancel : doc::Answer::No;
    default:
        return doc::Answer::No;
    }
}

bool TMitsumoriDocument::Commit()
{
    ErrorText.clear();
    FlagScope saving(ON_SAVE_FLG, true);
    std::optional<QVariant> held = overwriteStamp_;
    overwriteStamp_.reset();
    try {
        PostAll();
        // The routine stamps with the server's clock; the header carries a
        // stamp before that so that a row never posted still counts as new.
        editRow(Header());
        F(Header(), "UPDATE_DATE").SetAsTimestamp(fb::Timestamp::fromDateTime(QDateTime::currentDateTime()));
        Header().Post();
    } catch (const std::exception &e) {
        ErrorText = QString::fromStdString(e.what());
        return false;
    }
    const QString newKoji = F(Header(), "KOJI_ID").AsString();
    if (!(m_.*kind_.commit)(OLD_KOJI_ID, newKoji, held)) {
        ErrorText = m_.LastErrorText;
        return false;
    }
    OLD_KOJI_ID = newKoji;
    IS_NEW = false;
    COMMIT_FLG = true;
    RestartUndo();
    return true;
}

bool TMitsumoriDocument::A_SAVE(bool *refusedByUser)
{
    if (refusedByUser)
        *refusedByUser = false;
    if (LockCheck(true))
        return false;
    if (SAVE_TIME_CHECK(false) != doc::Answer::Yes) {
        if (refusedByUser)
            *refusedByUser = true;
        return false;
    }
    return Commit();
}

bool TMitsumoriDocument::CancelDocument()
{
    ErrorText.clear();
    if (IS_NEW) {
        const QString id = F(Header(), "M_ID").AsString();
        if (!(m_.*kind_.remove)(id.isEmpty() ? OPEN_M_ID : id)) {
            ErrorText = m_.LastErrorText;
            return false;
        }
        return true;
    }
    for (ds::ClientDataSet *d : {&Cover(), &Header(), &Lines()}) {
        if (!d->Active())
            continue;
        if (editing(*d))
            d->Cancel();
        d->CancelUpdates();
    }
    return true;
}

// ---------------------------------------------------------------- snapshot

bool TMitsumoriDocument::WriteDocumentText(const QString &path, const QString &encoding, QString *error)
{
    doctext::Codes codes(m_);
    return doctext::WriteFile(doctext::Variant::Estimate, {&Header(), &Cover(), &Lines()}, codes, path, encoding,
                              error);
}

bool TMitsumoriDocument::CSV_EXPORT_SUB(const QString &F_NAME, const QString &OUT_ENCODE)
{
    QString error;
    if (WriteDocumentText(F_NAME, OUT_ENCODE, &error))
        return true;
    MessageBox::error(error);
    return false;
}

bool TMitsumoriDocument::CSV_IMPORT_SUB(const QString &F_NAME)
{
    if (!open_)
        return false;
    PostAll();
    // The state before the import is the point undo goes back to.
    A_SV_POINT();
    FlagScope importing(ON_IMPORT_FLG, true);
    RecordingOff off(*this);
    doctext::Codes codes(m_);
    QString error;
    doc::CutReport cuts;
    if (!doctext::ReadFile(doctext::Variant::Estimate, m_, codes, F_NAME, &error, &cuts)) {
        MessageBox::error(error);
        return false;
    }
    afterImport();
    if (cuts.any())
        MessageBox::warning(cuts.Text());
    return true;
}

void TMitsumoriDocument::afterImport()
{
    A_MAKE_VST();
    m_.CHANGE_POST_FLG = true;
    // The header's totals follow the lines read; the full re-sum then tells
    // when the file's own sums were not those of its lines.
    if (tree_.First() != tree::NoNode)
        m_.CalcMitsumoriSumKin(tree_.First());
    editRow(Header());
    m_.CALC_M_KOJI_KEI(F(Header(), "M_SUM_UCHIWAKE"));
    Header().Post();
    // The tree was built on the lines read just now.
    reSum();
    A_SV_POINT();
}

bool TMitsumoriDocument::TaxRateDiffers() const
{
    ds::ClientDataSet *kaisya = lookup_.CDS_T_KAISYA;
    if (!kaisya || !kaisya->Active() || kaisya->IsEmpty() || !Header().Active() || Header().IsEmpty())
        return false;
    return F(Header(), "TAX_RITSU").AsMoney() != F(*kaisya, "TAX_RITSU").AsMoney();
}

QString TMitsumoriDocument::WritePrintCopy(const QString &folder)
{
    ErrorText.clear();
    if (!QDir().mkpath(folder)) {
        ErrorText = QStringLiteral("%1 を作成できません。").arg(folder);
        return {};
    }
    // A name of its own: two editors printing at once never share a copy.
    QTemporaryFile file(QDir(folder).filePath(QStringLiteral("一時保存見積書_XXXXXX.txt")));
    file.setAutoRemove(false);
    if (!file.open()) {
        ErrorText = doctext::WriteBusyText(file.fileTemplate());
        return {};
    }
    const QString path = file.fileName();
    file.close();
    if (!WriteDocumentText(path, QStringLiteral("UTF8"), &ErrorText)) {
        QFile::remove(path);
        return {};
    }
    return path;
}

bool TMitsumoriDocument::WriteSnapshot(const QString &folder)
{
    DeleteSnapshot();
    if (!QDir().mkpath(folder)) {
        ErrorText = QStringLiteral("%1 を作成できません。").arg(folder);
        return false;
    }
    // A unique name: two editors on one estimate never share a snapshot.
    QTemporaryFile file(QDir(folder).filePath(QStringLiteral("TMP%1_%2_XXXXXX.txt")
                                                  .arg(F(Header(), "M_ID").AsString(),
                                                       QDateTime::currentDateTime().toString(
                                                           QStringLiteral("yyyyMMdd_hhmmss")))));
    file.setAutoRemove(false);
    if (!file.open()) {
        ErrorText = doctext::WriteBusyText(file.fileTemplate());
        return false;
    }
    const QString path = file.fileName();
    file.close();
    QString error;
    if (!WriteDocumentText(path, QStringLiteral("UTF8"), &error)) {
        QFile::remove(path);
        ErrorText = error;
        return false;
    }
    TMP_F_NAME = path;
    return true;
}

void TMitsumoriDocument::DeleteSnapshot()
{
    if (!TMP_F_NAME.isEmpty())
        QFile::remove(TMP_F_NAME);
    TMP_F_NAME.clear();
}
