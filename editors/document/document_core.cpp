/*
 * Takes an estimate from opening to closing, with traits and a kind record that fit the shared
 * line document to the estimate's datasets and rules. Opening makes the document current, runs the
 * shared opening walk and then captures the state a later restore goes back to. A new estimate
 * starts as a copy or from company defaults, and project values are laid over either. Restoring
 * and importing replace rows with recording off, after which the tree is brought back in step with
 * them. The snapshot file is separate from that in-memory state and lasts until it is deleted or
 * the document closes.
 */
#include "editors/document/document_core.h"

#include "editors/document/document_text.h"
#include "editors/document/whole_or_nothing.h"
#include "editors/document/line_operations_impl.h"

#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/format_float.h"
#include "platform/text/csv_writer.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryFile>

namespace doc {

// Filled by position, so the entries must stay in the member order of DocumentKind. Many
// neighbours are plain strings: two of them swapped would still compile and only show up at run
// time.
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
    "LOCK_FLG",
    "M_PRINT_FLG",
    "※「ファイル」「PC」「エクスポート」でデータを書き出し、新規見積書にインポートを強くおすすめします。",
    &TDM_db_m::CDS_MITSUMORI_SUBNewRecord,
    "STR_GET_M_SUB_ID",
    true,
    "T_M_FOLDER",
    "M_FOLDER_ID",
    "M_SAKI",
    "M_FOLDER_FLG",
    &TDM_db_lookup::CDS_T_M_FOLDER,
};

void EstimateTraits::Build(tree::Tree<Data> &t, ds::ClientDataSet &lines) { TDM_db_m::Mitsumori_TreeBuild(t, lines); }
bool EstimateTraits::RollUp(TDM_db_m &m, tree::NodeId n) { return m.CalcMitsumoriSumKin(n); }
void EstimateTraits::WorksTotal(TDM_db_m &m, ds::Field &sumUchiwake) { m.CALC_M_KOJI_KEI(sumUchiwake); }
void EstimateTraits::SetNode(TDM_db_m &m, tree::NodeId n, ds::ClientDataSet &row) { m.Mitsumori_TreeData_Set(n, row); }
// Prices come first, then amounts, then the calculated fields, so each step finds the row as the
// one before left it. A line with children skips the price step, but its child count still goes to
// both amount rules.
void EstimateTraits::RecalcLine(TDM_db_m &m, ds::ClientDataSet &c, int children, RoundMode mode)
{
    if (children == 0) {
        lineops::listPrice(c, "NEBIKI_RITSU", "M_TANKA", mode);
        lineops::listPrice(c, "SHIKIRI_RITSU", "Y_TANKA", mode);
    }
    m.M_KEI_CALC(lineops::F(c, "M_SU"), children);
    m.Y_KEI_CALC(lineops::F(c, "Y_SU"), children);
    m.CDS_MITSUMORI_SUBCalcFields(c);
}
bool EstimateTraits::RollUpBranches(TDM_db_m &m, const std::function<bool(tree::NodeId)> &wanted)
{
    return m.CalcMitsumoriSumBranches(wanted);
}
void EstimateTraits::AfterRecalc(TDM_db_m &m, ds::ClientDataSet &header)
{
    m.CALC_M_H_FUKURIHI(lineops::F(header, "H_FUKURIHI_CALC_FLG"));
}

// The header declares this instantiation extern, so the template's code for the estimate is
// generated here and the other users link against it. This is also why the implementation header
// is included above.
template class TLineDocument<EstimateTraits>;

}  // namespace doc

namespace {

ds::Field &F(ds::ClientDataSet &d, const char *name) { return d.FieldByName(QString::fromLatin1(name)); }

// Sets a flag for a scope and puts the former value back, also on errors.
struct FlagScope {
    // Held by reference, so the flag has to outlive the scope object.
    bool &flag;
    // The former value is kept instead of assuming false: a scope nested in another leaves the
    // flag on for the outer one.
    bool old;
    FlagScope(bool &f, bool value) : flag(f), old(f) { flag = value; }
    ~FlagScope() { flag = old; }
};

}  // namespace

// Built from EstimateKind, which is defined earlier in this source and is therefore initialised
// first. Keep the definitions in this order.
const QString TMitsumoriDocument::MissingText = doc::MissingMessageOf(doc::EstimateKind);
const QString TMitsumoriDocument::ImportQuestionText =
    QStringLiteral("データをインポートします。よろしいですか？\r\n\r\n※　現在のデータはクリアされます。");
const QString TMitsumoriDocument::ExportDoneText = QStringLiteral("データのエクスポートが完了しました。");

const QString TMitsumoriDocument::LockedText = doc::LockedMessageOf(doc::EstimateKind);

QString TMitsumoriDocument::LockQuestionText(bool withPassword)
{
    return doc::LockQuestionOf(doc::EstimateKind, withPassword);
}

TMitsumoriDocument::TMitsumoriDocument(TDM_db_m &m, TDM_db_lookup &lookup)
    : TLineDocument(doc::EstimateKind, m, lookup)
{
}

TMitsumoriDocument::~TMitsumoriDocument()
{
    // The row watch goes first, so that closing the datasets cannot call back into an object being
    // destroyed.
    QObject::disconnect(rowWatch_);
    Close();
    // Cleared only while it still points here; another document made current in the meantime keeps
    // its place.
    if (F_mitsumori_sub == this)
        F_mitsumori_sub = nullptr;
}

void TMitsumoriDocument::MakeCurrent() { F_mitsumori_sub = this; }

bool TMitsumoriDocument::isCurrent() const { return F_mitsumori_sub == this; }

// ---------------------------------------------------------------- opening

bool TMitsumoriDocument::Open()
{
    // Done before the load, because the line rules reach the document through F_mitsumori_sub and
    // may run while rows are filled.
    MakeCurrent();
    if (!OpenWalk(OPEN_M_ID, MissingText))
        return false;
    // Capture comes before the undo restart with no change in between, so the first undo point and
    // the opening state describe the same content.
    opening_.Capture(Header(), Cover(), Lines(), QLatin1String(kind_.lineIdField));
    RestartUndo();
    return true;
}

// Copy and defaults exclude each other. Project values are applied after either, so a field
// written by both ends with the project's value; the folder is settled last, when the other values
// are in.
void TMitsumoriDocument::newDocumentValues()
{
    if (INS_COPY_MODE)
        A_INS_COPY();
    else
        ApplyNewDefaults();
    ApplyProjectValues();
    takeDefaultFolder();
}

bool TMitsumoriDocument::RestoreOpeningState()
{
    ErrorText.clear();
    if (!open_)
        return false;
    // The rows put back here are not a user's change, so no undo points are recorded for them.
    RecordingOff off(*this);
    if (!opening_.Restore(Header(), Cover(), Lines(), QLatin1String(kind_.lineIdField), m_.ON_CALC_FLG)) {
        ErrorText = opening_.ErrorText;
        return false;
    }
    // Reached only after a successful restore. The tree is built again on the restored rows, and
    // the older undo points are dropped with the restart.
    A_MAKE_VST();
    RestartUndo();
    return true;
}

// Fills the header from the company records and leaves it in edit for the steps that follow. Where
// takeFrom gets two names, the first is the header's field and the second the company record's
// name for the same value.
void TMitsumoriDocument::ApplyNewDefaults()
{
    ds::ClientDataSet &h = Header();
    ds::ClientDataSet *kaisya = lookup_.CDS_T_KAISYA;
    ds::ClientDataSet *items = lookup_.CDS_T_KAISYA_M;
    ds::ClientDataSet *budget = lookup_.CDS_T_KAISYA_Y;
    h.Edit();
    F(h, "M_FOLDER_ID").SetAsString(INS_M_FOLDER_ID);
    // Today at midnight, so the stored date carries no time of day.
    F(h, "M_DATE").SetAsTimestamp(fb::Timestamp::fromDateTime(QDateTime(QDate::currentDate(), QTime(0, 0))));
    F(h, "M_TITLE").SetAsString(QStringLiteral("御　見　積　書"));
    F(h, "KOJI_NAME").SetAsString(QString());
    takeFrom(kaisya, QStringLiteral("KEISYO"), QStringLiteral("INI_KEISYO"));
    for (int i = 1; i <= 10; ++i)
        takeFrom(items, QStringLiteral("M_KOMOKU%1_STR").arg(i));
    for (int i = 1; i <= 10; ++i)
        takeFrom(items, QStringLiteral("M_KOMOKU%1").arg(i));
    takeFrom(kaisya, QStringLiteral("TAX_RITSU"));
    takeFrom(kaisya, QStringLiteral("TANKA_KUBUN"));
    takeFrom(kaisya, QStringLiteral("TAX_PRINT"), QStringLiteral("M_TAX_PRINT"));
    takeFrom(kaisya, QStringLiteral("FORMAT_ID"), QStringLiteral("M_FORMAT_ID"));
    takeFrom(kaisya, QStringLiteral("INI_RIEKI_RITSU"));
    takeFrom(kaisya, QStringLiteral("TANKA_HOU"), QStringLiteral("INI_TANKA_HOU"));
    takeFrom(kaisya, QStringLiteral("MARUME_KETA"), QStringLiteral("INI_MARUME_KETA"));
    takeFrom(kaisya, QStringLiteral("MARUME_HASU"), QStringLiteral("INI_MARUME_HASU"));
    takeWelfareDefaults();
    F(h, "M_H_FUKURIHI").SetAsInteger(0);
    F(h, "Y_H_FUKURIHI").SetAsInteger(0);
    takeFrom(kaisya, QStringLiteral("H_FUKURIHI_CALC_FLG"));

    ds::ClientDataSet &y = Cover();
    if (y.IsEmpty())
        y.Append();
    else
        y.Edit();
    // A company budget record that is missing, closed or empty leaves the cover fields as they
    // are.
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
    // The order of the test matters: takeProjectValues runs only in project mode, and the contract
    // flag is cleared only when it did take values.
    if (!KOJI_INS_MODE || !takeProjectValues())
        return;
    F(Header(), "KEIYAKU_FLG").Clear();
}

QString TMitsumoriDocument::CHECK_M_FOLDER_ID() { return checkFolderId(); }

void TMitsumoriDocument::A_INS_COPY()
{
    // The method is public, so it checks the mode itself and does nothing outside a copy.
    if (!INS_COPY_MODE)
        return;
    // The copied figures stay as they are: no field rule recomputes them.
    FlagScope calc(m_.ON_CALC_FLG, true);
    ds::ClientDataSet &h = Header();
    h.Edit();
    // The listed columns are not copied: key, time stamps, lock and number belong to the new
    // estimate, and the date is set just below.
    copyRow(QStringLiteral("SELECT * FROM T_MITSUMORI WHERE M_ID = :ID"), INS_COPY_M_ID, h,
            {QStringLiteral("M_ID"), QStringLiteral("INSERT_DATE"), QStringLiteral("UPDATE_DATE"),
             QStringLiteral("LOCK_FLG"), QStringLiteral("M_DATE"), QStringLiteral("M_NO")});
    F(h, "M_DATE").SetAsTimestamp(fb::Timestamp::fromDateTime(QDateTime(QDate::currentDate(), QTime(0, 0))));
    // Without an open project the name is marked as a copy, so "A" becomes "（コピー） A". With a
    // project open the name is left unmarked.
    if (!m_.CDS_KOJI || !m_.CDS_KOJI->Active())
        F(h, "KOJI_NAME").SetAsString(QStringLiteral("（コピー） ") + F(h, "KOJI_NAME").AsString());

    ds::ClientDataSet &y = Cover();
    if (y.IsEmpty())
        y.Append();
    else
        y.Edit();
    copyRow(QStringLiteral("SELECT * FROM T_MITSUMORI_Y WHERE M_ID = :ID"), INS_COPY_M_ID, y, {QStringLiteral("M_ID")});

    // Lines the estimate keeps out of its view (M_PRINT_FLG) are stored
    // with the copy but stay out of its tree and totals, as after a reopen.
    copyLines(QStringLiteral("SELECT * FROM T_MITSUMORI_SUB WHERE M_ID = :ID ORDER BY NODE_LEVEL, M_SUB_ID"),
              INS_COPY_M_ID);
    // The lines came in through a second cursor, which works out no
    // in-memory fields: their profit and profit rate are worked out here,
    // as an opening does.
    ds::ClientDataSet rows;
    // The clone works on the same rows as Lines(), so its posts reach the document while the
    // document's own current row stays put.
    rows.CloneCursor(Lines(), true);
    for (rows.First(); !rows.Eof(); rows.Next()) {
        rows.Edit();
        m_.CDS_MITSUMORI_SUBCalcFields(rows);
        rows.Post();
    }
}

void TMitsumoriDocument::Close()
{
    // Runs even when the document is not open, so a leftover snapshot file is still removed.
    DeleteSnapshot();
    if (!open_)
        return;
    // Set before the datasets close, so code reacting to their row changes already sees a closed
    // document. It also makes a second Close do nothing more.
    open_ = false;
    closeDatasets();
}

// ---------------------------------------------------------------- level and page navigation

PVirtualNode TMitsumoriDocument::A_LOCATE()
{
    const PVirtualNode n = LOCATE_M_SUB_ID.isEmpty() ? tree::NoNode : tree_.Find(LOCATE_M_SUB_ID);
    if (n == tree::NoNode)
        return tree::NoNode;
    FocusLine(n);
    return n;
}

// ---------------------------------------------------------------- editor interface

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

QString TMitsumoriDocument::SaveTimeText(const QString &storedText)
{
    return doc::SaveTimeMessageOf(doc::EstimateKind, storedText);
}

bool TMitsumoriDocument::A_SAVE(bool *refusedByUser) { return SaveSequence(refusedByUser, false); }

// ---------------------------------------------------------------- snapshot

bool TMitsumoriDocument::CSV_IMPORT_SUB(const QString &F_NAME)
{
    if (!open_)
        return false;
    // Pending edits are posted first, so that the undo point below holds what was typed last.
    PostAll();
    // The state before the import is the point undo goes back to.
    A_SV_POINT();
    FlagScope importing(ON_IMPORT_FLG, true);
    RecordingOff off(*this);
    doc::CutReport cuts;
    // Reading and re-summing form one unit over all the document's datasets: a failure in either
    // must not leave half an import behind.
    const bool read = doc::WholeOrNothing(
        datasets(),
        [&] {
            if (!readDocumentText(F_NAME, &cuts))
                return false;
            afterImport();
            return true;
        },
        [this] { afterUndo(QString()); }, Prompts(), doctext::NotReadableText);
    if (!read)
        return false;
    if (cuts.any())
        Prompts().warning(cuts.Text());
    return true;
}

void TMitsumoriDocument::afterImport()
{
    // The header's totals follow the lines read; the full re-sum then tells
    // when the file's own sums were not those of its lines.
    followImportedLines();
    // The tree was built on the lines read just now.
    reSum();
    A_SV_POINT();
}

bool TMitsumoriDocument::WriteSnapshot(const QString &folder)
{
    // The old file goes first, so a document has one snapshot at most and a failure further down
    // leaves none.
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
    // The file has to outlive this local object; DeleteSnapshot removes it later.
    file.setAutoRemove(false);
    if (!file.open()) {
        ErrorText = doctext::WriteBusyText(file.fileTemplate());
        return false;
    }
    const QString path = file.fileName();
    // Closed before writing because WriteDocumentText opens the path itself.
    file.close();
    QString error;
    if (!WriteDocumentText(path, QStringLiteral("UTF8"), &error)) {
        QFile::remove(path);
        ErrorText = error;
        return false;
    }
    // Kept only once the file is complete; a failed write has removed its file above.
    TMP_F_NAME = path;
    return true;
}

void TMitsumoriDocument::DeleteSnapshot()
{
    // Clearing the path afterwards lets this be called again, as WriteSnapshot and Close both do.
    if (!TMP_F_NAME.isEmpty())
        QFile::remove(TMP_F_NAME);
    TMP_F_NAME.clear();
}
