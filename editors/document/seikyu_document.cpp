/*
 * Drives one open invoice: it opens or creates the record, fills it from a copy, an estimate or
 * the company defaults, totals the lines and serves the edits of the editor window. InvoiceKind
 * and InvoiceTraits hand the table names, dataset members and calculation routines to the shared
 * TLineDocument code, which does the general work. Lines live in a dataset and again in a tree,
 * and sums climb the tree from the branches to the header. The global F_seikyu_sub names the
 * current invoice, and the roll-up takes its tree from there, so MakeCurrent must come first.
 * ON_CALC_FLG and ON_PASTE_FLG in the data module suspend that roll-up while they are set.
 */
#include "editors/document/seikyu_document.h"
#include "editors/document/save_report.h"

#include "editors/document/clipboard_rows.h"
#include "editors/document/document_text.h"
#include "editors/document/line_operations_impl.h"
#include "editors/document/line_rows_p.h"
#include "editors/document/tax_checks.h"

#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "data/rules/document_lines_p.h"
#include "data/routines/routine_sql.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/db/fbdb.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QHash>

namespace doc {

// The entries are matched to the members of DocumentKind by position alone. Two neighbouring
// strings swapped by mistake would still compile, so a new entry has to go in at the same place in
// both.
const DocumentKind InvoiceKind{
    "請求書",
    "T_SEIKYU",
    "S_ID",
    "S_SUB_ID",
    "S_LINK_ID",
    "P_S_LINK_ID",
    "T_SEIKYU_SUB",
    nullptr,
    &TDM_db_m::CDS_SEIKYU,
    nullptr,
    &TDM_db_m::CDS_SEIKYU_SUB,
    &TDM_db_m::SEIKYU_SV_POINT_WRITE_FLG,
    &TDM_db_m::SEIKYU_COMMIT,
    &TDM_db_m::SEIKYU_DELETE,
    "LOCK_FLG",
    "S_PRINT_FLG",
    "※「ファイル」「エクスポート」でデータを書き出し、新規請求書にインポートを強くおすすめします。",
    &TDM_db_m::CDS_SEIKYU_SUBNewRecord,
    "STR_GET_S_SUB_ID",
    true,
    "T_S_FOLDER",
    "S_FOLDER_ID",
    "S_SAKI",
    "S_FOLDER_FLG",
    &TDM_db_lookup::CDS_T_S_FOLDER,
};

void InvoiceTraits::Build(tree::Tree<Data> &t, ds::ClientDataSet &lines) { TDM_db_m::Seikyu_TreeBuild(t, lines); }
bool InvoiceTraits::RollUp(TDM_db_m &m, tree::NodeId n) { return m.CalcSeikyuSumKin(n); }
void InvoiceTraits::WorksTotal(TDM_db_m &m, ds::Field &sumUchiwake) { m.CALC_S_KOJI_KEI(sumUchiwake); }
void InvoiceTraits::SetNode(TDM_db_m &m, tree::NodeId n, ds::ClientDataSet &row) { m.Seikyu_TreeData_Set(n, row); }
void InvoiceTraits::RecalcLine(TDM_db_m &m, ds::ClientDataSet &c, int children, RoundMode mode)
{
    // The list price is worked on for lines without children alone, and before the line amount,
    // because S_KEI_CALC then starts from the unit price this step leaves. A branch skips it, as
    // its amount comes from its children.
    if (children == 0)
        lineops::listPrice(c, "NEBIKI_RITSU", "S_TANKA", mode);
    m.S_KEI_CALC(lineops::F(c, "S_SU"), children);
}
// The wanted branches of the invoice in one pass, each level once after the
// levels below it, then the header's line sum: what rolling up from every
// written line leaves (the invoice's side of the shared roll-up).
bool InvoiceTraits::RollUpBranches(TDM_db_m &m, const std::function<bool(tree::NodeId)> &wanted)
{
    // Nothing is summed without a current invoice, while a line is being inserted, while a
    // calculation or paste holds its flag, or when the line dataset is missing or closed. False
    // tells the caller that no figure was touched.
    if (!F_seikyu_sub || F_seikyu_sub->ON_INSERT_FLG() || m.ON_CALC_FLG || m.ON_PASTE_FLG || !m.CDS_SEIKYU_SUB ||
        !m.CDS_SEIKYU_SUB->Active())
        return false;
    // The tree comes from the current invoice, while the rows come from the data module passed in,
    // so both must belong to the same document.
    TSeikyuTree &t = F_seikyu_sub->VST();
    ds::ClientDataSet clone;
    // The roll-up walks and edits through a clone with its own position, so the row the user
    // stands on is not moved.
    clone.CloneCursor(*m.CDS_SEIKYU_SUB, true);
    const Money hundred = Money::fromInt(100);
    // An invoice has a single set of amounts, hence one side here and the single total read as
    // (*sums)[0] below.
    static const std::array<dlines::Side<TSeikyuTreeData>, 1> sides{{
        {"S_KEI", "S_SYOKEI", "S_TANKA", "S_SU", &TSeikyuTreeData::R_S_KEI, &TSeikyuTreeData::R_S_SYOKEI},
    }};
    // Rows keep their place during the roll-up: one pass learns them all,
    // rather than one search per line.
    QHash<QString, int> place;
    {
        // The field is fetched once and read again at each row the clone moves to. The record
        // numbers gathered here hold just as long as no row is added, removed or sorted elsewhere,
        // so the roll-up must not do any of that.
        const ds::Field &id = clone.FieldByName(QStringLiteral("S_SUB_ID"));
        place.reserve(clone.RecordCount());
        for (clone.First(); !clone.Eof(); clone.Next())
            place.insert(id.AsString(), clone.RecNo());
    }
    const auto sums = dlines::rollUpBranches<false>(
        t, wanted, clone, sides, &TSeikyuTreeData::R_S_SUB_ID,
        [&place](ds::ClientDataSet &c, const QString &id) {
            // A node whose id has no row reports false instead of leaving the clone on some other
            // line, where the sums would then be written.
            const auto it = place.constFind(id);
            if (it == place.constEnd())
                return false;
            c.SetRecNo(*it);
            return true;
        },
        [&](tree::NodeId n) {
            // The row is posted first, and the node is then refreshed from it, so that the tree
            // shows the stored figures.
            clone.Post();
            m.Seikyu_TreeData_Set(n, clone);
        },
        [&](const TSeikyuTreeData &d, Money base, Money::Rounding r, Money unit) {
            // An expense line is a percentage of the base, rounded in steps of the unit. With base
            // 12,345, rate 10 and unit 100 the division by 100 × 100 gives 12.345, rounding down
            // makes it 12, and multiplying by the unit again gives 1,200.
            mline::putMoney(mline::F(clone, "S_KEI"), Money::mulDiv(base, d.R_KEIHI_RITSU, hundred * unit, r, 0) * unit);
        },
        [&m](std::size_t, ds::Field &sender, int childCount) { m.S_KEI_CALC(sender, childCount); });
    // Without sums the header keeps its old total.
    if (!sums)
        return false;
    if (m.CDS_SEIKYU && m.CDS_SEIKYU->Active()) {
        ds::ClientDataSet &h = *m.CDS_SEIKYU;
        // The header is put into edit state if it was just being browsed, and is left in it:
        // posting is up to the caller, as A_ALL_RECALC does.
        if (h.State() == ds::DataSetState::Browse)
            h.Edit();
        mline::putMoney(mline::F(h, "S_SUM_UCHIWAKE"), (*sums)[0]);
        // These two run after the new line sum is in the header, not before.
        m.S_HIKAZEI_KESTREL();
        m.S_ROUMUHI_KESTREL();
    }
    return true;
}
void InvoiceTraits::AfterRecalc(TDM_db_m &m, ds::ClientDataSet &header)
{
    m.CALC_S_H_FUKURIHI(lineops::F(header, "H_FUKURIHI_CALC_FLG"));
}

// This explicit instantiation compiles the shared template for the invoice here, which is why the
// _impl header is included in this file.
template class TLineDocument<InvoiceTraits>;

}  // namespace doc

namespace {

ds::Field &F(ds::ClientDataSet &d, const char *name) { return d.FieldByName(QString::fromLatin1(name)); }

// Midnight of the local day, so that a date field carries no time of day.
fb::Timestamp today() { return fb::Timestamp::fromDateTime(QDateTime(QDate::currentDate(), QTime(0, 0))); }

// Estimate header fields taken over by a new invoice under the invoice's name.
const std::pair<const char *, const char *> kHeaderFromEstimate[] = {
    {"S_SAKI", "M_SAKI"},
    {"S_SUM_UCHIWAKE", "M_SUM_UCHIWAKE"},
    {"S_BE_NEBIKI", "M_BE_NEBIKI"},
    {"S_KOJI_KEI", "M_KOJI_KEI"},
    {"S_ROUMUHI", "M_ROUMUHI"},
    {"S_H_FUKURIHI", "M_H_FUKURIHI"},
    {"S_HIKAZEI", "M_HIKAZEI"},
    {"S_KEI", "M_KEI"},
    {"S_KEI_TAX", "M_TAX"},
    {"S_TAX", "M_TAX"},
    {"S_AF_NEBIKI", "M_AF_NEBIKI"},
    {"S_KEI_KOMI", "M_KEI_KOMI"},
    {"S_BIKOU", "M_BIKOU"},
    {"S_BE_NEBIKI_TEKIYO", "M_BE_NEBIKI_TEKIYO"},
    {"S_AF_NEBIKI_TEKIYO", "M_AF_NEBIKI_TEKIYO"},
};
// Taken over under the same name.
const char *const kHeaderSame[] = {
    "CUST_ID", "CUST_NAME", "KOJI_ID", "KEISYO", "YUBIN", "ADDRESS1", "ADDRESS2", "ADDRESS3", "ADDRESS4",
    "ADDRESS5", "TEL", "FAX", "KOJI_NAME", "KOJI_BASYO", "TAX_RITSU", "TAX_HASU", "KEI_HASU", "TANKA_KUBUN",
    "SYAIN_ID", "H_FUKURIHI_CALC_FLG", "ROUMUHI_HOU", "ROUMUHI_RITSU", "KENPO_K_RITSU", "KAIGO_K_RITSU",
    "KOSEI_K_RITSU", "JIDO_K_RITSU", "KOYO_K_RITSU", "ROSAI_K_RITSU", "KENPO_RITSU", "KAIGO_RITSU", "KOSEI_RITSU",
    "JIDO_RITSU", "KOYO_RITSU", "ROSAI_RITSU",
};
// Estimate line fields under the invoice's name; the rest of kLineSame
// under the same name.
const std::pair<const char *, const char *> kLineFromEstimate[] = {
    {"S_SU", "M_SU"},
    {"S_TANKA", "M_TANKA"},
    {"S_KEI", "M_KEI"},
    {"S_SU_SYOKEI", "M_SU_SYOKEI"},
    {"S_SYOKEI", "M_SYOKEI"},
    {"S_PRINT_FLG", "M_PRINT_FLG"},
};
// Neither list of line fields names the ids or the links: each line read from an estimate gets new
// ones, and an old link would point into the estimate.
const char *const kLineSame[] = {
    "NODE_LEVEL", "CHILD_COUNT", "KUBUN_FLG", "KOMOKU_NO", "KOMOKU_NAME", "SHIYO", "TEIKA", "TANI", "NEBIKI_RITSU",
    "TEKIYO", "TAX_FLG", "HIDE_CHILD_FLG", "TENKI_KUBUN", "KEIHI_RITSU", "KEIHI_RIEKI_RITSU", "KEIHI_MARUME",
    "KEIHI_HASU_SYORI", "ROUMUHI_FLG", "TANKA_MARUME", "MEMO",
};

}  // namespace

// This text and LockedText are built from InvoiceKind during static initialisation, which runs
// from top to bottom within a file. InvoiceKind therefore has to stay above them.
const QString TSeikyuDocument::MissingText = doc::MissingMessageOf(doc::InvoiceKind);
const QString TSeikyuDocument::SourceMissingText =
    QStringLiteral("読み込む元のデータが見つかりません。\r\n他のクライアントで削除された可能性があります。");
const QString TSeikyuDocument::LockedText = doc::LockedMessageOf(doc::InvoiceKind);
const QString TSeikyuDocument::TaxRateChangedText =
    QStringLiteral("消費税率が現在の税率と異なります。\r\n確認してください。");
const QString TSeikyuDocument::RecalcChangedText =
    QStringLiteral("再計算により合計金額が更新されました。\r\n確認してください。");

void TSeikyuDocument::MakeCurrent() { F_seikyu_sub = this; }

bool TSeikyuDocument::isCurrent() const { return F_seikyu_sub == this; }

TSeikyuDocument::TSeikyuDocument(TDM_db_m &m, TDM_db_lookup &lookup) : TLineDocument(doc::InvoiceKind, m, lookup) {}

TSeikyuDocument::~TSeikyuDocument()
{
    // The row watch is cut before the datasets close, so that their closing cannot call back into
    // an object that is being destroyed.
    QObject::disconnect(rowWatch_);
    Close();
    // Another invoice may have become current in the meantime; its pointer must survive the end of
    // this one.
    if (F_seikyu_sub == this)
        F_seikyu_sub = nullptr;
}

void TSeikyuDocument::Close()
{
    // A second call does nothing, which lets the destructor call Close after an explicit one.
    if (!open_)
        return;
    open_ = false;
    closeDatasets();
}

// ---------------------------------------------------------------- opening

bool TSeikyuDocument::Open()
{
    // The invoice becomes current before the walk, because code reached from it may look up the
    // tree through F_seikyu_sub.
    MakeCurrent();
    if (!OpenWalk(OPEN_S_ID, MissingText))
        return false;
    CLOSE_FLG = true;
    // Undo restarts after the walk, so its history begins with the document as opened.
    RestartUndo();
    return true;
}

void TSeikyuDocument::newDocumentValues()
{
    // The order matters, since later steps write over earlier ones: first the copy or the
    // defaults, then the project's values, then the handler for a total invoice, and the default
    // folder at the end.
    if (INS_COPY_MODE)
        A_INS_COPY();
    else
        ApplyNewDefaults();
    // A new invoice of the project takes its customer, a copy too.
    ApplyProjectValues();
    if (GOKEI_SEIKYU_MODE)
        A_GOKEI_SEIKYU();
    takeDefaultFolder();
}

void TSeikyuDocument::openedValues() { ReadAdvances(); }

void TSeikyuDocument::A_GOKEI_SEIKYU()
{
    if (OnGokeiSeikyu)
        OnGokeiSeikyu(*this);
}

void TSeikyuDocument::ReadAdvances()
{
    ds::ClientDataSet &h = Header();
    ds::ClientDataSet *list = m_.CDS_UCHIKIN_LIST;
    // An invoice opened unchanged stays unchanged: the in-memory balance is
    // no edit of the user's.
    const bool clean = !h.Editing() && h.ChangeCount() == 0;
    QVariant sum;
    if (list) {
        // The list is closed before its parameter changes, so that Open reads the advances of this
        // invoice and not those of the one shown before.
        list->SetIndexFieldNames(QString());
        list->Close();
        list->Params()[QStringLiteral("S_ID")] = F(h, "S_ID").AsString();
        list->AggregatesActive = true;
        list->Open(m_.SQLC_DB);
        sum = list->AggregateValue(QStringLiteral("N_KEI_KOMI_SUM"));
    }
    h.Edit();
    // Advances are entered as a negative amount: a sum of 50,000 puts -50,000 into UCHIKIN. When
    // there is no sum, UCHIKIN stays as it is and the balance is worked out by a direct call
    // instead.
    if (!sum.isNull() && sum.isValid())
        F(h, "UCHIKIN").SetAsMoney(-Money::fromDouble(sum.toDouble()));
    else
        m_.CALC_SASHIHIKI(F(h, "S_KEI_KOMI"));
    // Posting alone would count as a change, so the edit is merged into the base data and
    // ChangeCount is zero again. A header that already had edits skips this, because merging would
    // hide the user's own changes from the save.
    if (clean) {
        h.Post();
        h.MergeChangeLog();
    }
}

bool TSeikyuDocument::NebikiCalcNukiEnabled() const
{
    // True for each unit price kind except 税込 (tax included), and also while no header is open.
    return !Header().Active() || F(Header(), "TANKA_KUBUN").AsString() != QStringLiteral("税込");
}

void TSeikyuDocument::ApplyNewDefaults()
{
    ds::ClientDataSet &h = Header();
    ds::ClientDataSet *kaisya = lookup_.CDS_T_KAISYA;
    ds::ClientDataSet *items = lookup_.CDS_T_KAISYA_S;
    h.Edit();
    F(h, "S_FOLDER_ID").SetAsString(INS_S_FOLDER_ID);
    F(h, "S_DATE").SetAsTimestamp(today());
    F(h, "S_TITLE").SetAsString(QStringLiteral("御　請　求　書"));
    // The reservation's placeholder work name is no name of the user's.
    F(h, "KOJI_NAME").SetAsString(QString());
    // The first name is the field to fill, the second the column of the source; with one name both
    // are the same.
    takeFrom(kaisya, QStringLiteral("KEISYO"), QStringLiteral("INI_KEISYO"));
    // Each free item from the estimate defaults when the company transfers
    // it, else from the invoice defaults.
    ds::ClientDataSet *estimateItems = lookup_.CDS_T_KAISYA_M;
    for (int i = 1; i <= 10; ++i) {
        const QString flag = QStringLiteral("S_TENKI_FLG%1").arg(i);
        // A missing company row, a missing flag column or a value other than "1" counts as no
        // transfer. With S_TENKI_FLG3 at "1", item 3 takes its title and value from M_KOMOKU3_STR
        // and M_KOMOKU3.
        const bool fromEstimate = kaisya && kaisya->Active() && !kaisya->IsEmpty() && kaisya->FindField(flag) &&
                                  kaisya->FieldByName(flag).AsString() == QLatin1String("1");
        if (fromEstimate) {
            takeFrom(estimateItems, QStringLiteral("S_KOMOKU%1_STR").arg(i), QStringLiteral("M_KOMOKU%1_STR").arg(i));
            takeFrom(estimateItems, QStringLiteral("S_KOMOKU%1").arg(i), QStringLiteral("M_KOMOKU%1").arg(i));
        } else {
            takeFrom(items, QStringLiteral("S_KOMOKU%1_STR").arg(i));
            takeFrom(items, QStringLiteral("S_KOMOKU%1").arg(i));
        }
    }
    takeFrom(kaisya, QStringLiteral("TAX_RITSU"));
    takeFrom(kaisya, QStringLiteral("TANKA_KUBUN"));
    F(h, "TAX_PRINT").SetAsString(QStringLiteral("消費税出力"));
    takeFrom(kaisya, QStringLiteral("FORMAT_ID"), QStringLiteral("S_FORMAT_ID"));
    takeWelfareDefaults();
    takeFrom(kaisya, QStringLiteral("HOKENRYO_RITSU"));
    F(h, "S_H_FUKURIHI").SetAsInteger(0);
    takeFrom(kaisya, QStringLiteral("H_FUKURIHI_CALC_FLG"));
}

void TSeikyuDocument::ApplyProjectValues()
{
    if (KOJI_INS_MODE)
        takeProjectValues();
}

QString TSeikyuDocument::CHECK_S_FOLDER_ID() { return checkFolderId(); }

bool TSeikyuDocument::sourceExists(const char *table, const char *idField, const QString &id)
{
    // Table and column names cannot be bound as parameters, so they go into the text and must be
    // fixed names from the code. The id is bound.
    fb::Statement q(m_.SQLC_DB, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :ID")
                                    .arg(QLatin1String(table), QLatin1String(idField)));
    q.set(QStringLiteral("ID"), id);
    q.open();
    return q.fetch() && q.asInt(0) > 0;
}

namespace {

// The columns of a query that feed the fields of a row, worked out once.
struct ColumnMap {
    // The pointers belong to the dataset given to add, so a map must not outlive that dataset's
    // fields.
    std::vector<std::pair<ds::Field *, int>> pairs;
    void add(ds::ClientDataSet &d, const fb::Statement &q, const char *field, const char *column)
    {
        // A pair is kept when both the field and the column exist; otherwise it is dropped
        // silently, and a misspelt name shows up just as a value that is not copied.
        const int col = q.columnIndex(QString::fromLatin1(column));
        if (ds::Field *f = d.FindField(QString::fromLatin1(field)); f && col >= 0)
            pairs.emplace_back(f, col);
    }
};

}  // namespace

bool TSeikyuDocument::A_INS_COPY()
{
    if (!INS_COPY_MODE)
        return false;
    // The source is looked up before the header is touched, so a missing one leaves the new
    // invoice unchanged.
    if (!sourceExists("T_SEIKYU", "S_ID", INS_COPY_S_ID)) {
        Prompts().error(SourceMissingText);
        return false;
    }
    const RecordingOff off(*this);
    // The copied figures stay as they are: no field rule recomputes them.
    doc::FlagScope calc(m_.ON_CALC_FLG, true);
    ds::ClientDataSet &h = Header();
    h.Edit();
    // The copy keeps its own id, dates, lock state and invoice number; taking over LOCK_FLG would
    // make a copy of a locked invoice locked as well.
    copyRow(QStringLiteral("SELECT * FROM T_SEIKYU WHERE S_ID = :ID"), INS_COPY_S_ID, h,
            {QStringLiteral("S_ID"), QStringLiteral("INSERT_DATE"), QStringLiteral("UPDATE_DATE"),
             QStringLiteral("LOCK_FLG"), QStringLiteral("S_NO")});
    // Without an open project dataset the work name is marked as a copy: 改修 becomes （コピー） 改修.
    if (!m_.CDS_KOJI || !m_.CDS_KOJI->Active())
        F(h, "KOJI_NAME").SetAsString(QStringLiteral("（コピー） ") + F(h, "KOJI_NAME").AsString());

    // Sorting by level delivers a parent before its children.
    copyLines(QStringLiteral("SELECT * FROM T_SEIKYU_SUB WHERE S_ID = :ID ORDER BY NODE_LEVEL, S_SUB_ID"),
              INS_COPY_S_ID);
    return true;
}

bool TSeikyuDocument::A_INS_MITSUMORI_READ()
{
    if (INS_COPY_M_ID.isEmpty())
        return false;
    if (!sourceExists("T_MITSUMORI", "M_ID", INS_COPY_M_ID)) {
        Prompts().error(SourceMissingText);
        return false;
    }
    const RecordingOff off(*this);
    doc::FlagScope calc(m_.ON_CALC_FLG, true);
    ds::ClientDataSet &h = Header();
    ds::ClientDataSet *kaisya = lookup_.CDS_T_KAISYA;
    const bool company = kaisya && kaisya->Active() && !kaisya->IsEmpty();
    // A flag is off when the company row or the column is missing, so such an item is not
    // transferred.
    auto flagOn = [&](const QString &name) {
        return company && kaisya->FindField(name) && kaisya->FieldByName(name).AsString() == QLatin1String("1");
    };
    h.Edit();
    {
        fb::Statement q(m_.SQLC_DB, QStringLiteral("SELECT * FROM T_MITSUMORI WHERE M_ID = :ID"));
        q.set(QStringLiteral("ID"), INS_COPY_M_ID);
        q.open();
        if (q.fetch()) {
            ColumnMap map;
            if (flagOn(QStringLiteral("S_M_NO_TENKI_FLG")))
                map.add(h, q, "S_NO", "M_NO");
            // The order of the pairs is free, but one column may feed two fields: M_TAX fills both
            // S_KEI_TAX and S_TAX.
            for (const auto &[to, from] : kHeaderFromEstimate)
                map.add(h, q, to, from);
            for (const char *name : kHeaderSame)
                map.add(h, q, name, name);
            for (int n = 1; n <= 10; ++n) {
                // An item that is not transferred keeps what the invoice already holds, here from
                // ApplyNewDefaults if that ran before.
                if (!flagOn(QStringLiteral("S_TENKI_FLG%1").arg(n)))
                    continue;
                const QByteArray sStr = QStringLiteral("S_KOMOKU%1_STR").arg(n).toLatin1();
                const QByteArray mStr = QStringLiteral("M_KOMOKU%1_STR").arg(n).toLatin1();
                const QByteArray s = QStringLiteral("S_KOMOKU%1").arg(n).toLatin1();
                const QByteArray m = QStringLiteral("M_KOMOKU%1").arg(n).toLatin1();
                map.add(h, q, sStr.constData(), mStr.constData());
                map.add(h, q, s.constData(), m.constData());
            }
            for (const auto &[f, col] : map.pairs)
                f->SetValue(q.value(col));
        }
    }
    // An estimate stored without roundings leaves them to the company, as
    // any document opened without them; its totals are then worked out
    // with them once the tree stands, as the estimate shows them when
    // opened, so that the invoice is saved as it opens again.
    ds::Field *roundingSet = takeCompanyRoundings();

    ds::ClientDataSet &lines = Lines();
    // A line still being typed is dropped, as all present lines are about to be replaced.
    if (lines.Editing())
        lines.Cancel();
    // The filter is lifted first, so that lines it hides are deleted too.
    const linerows::Unfiltered unfiltered(lines);
    ds::ClientDataSet clone;
    clone.CloneCursor(lines, true);
    clearHeld();
    const ds::ControlsOff controls(lines);
    // The loop has no Next because Delete itself moves on to the following row; it ends when none
    // is left.
    for (clone.First(); !clone.IsEmpty();)
        clone.Delete();

    fb::Statement q(m_.SQLC_DB,
                    QStringLiteral("SELECT * FROM T_MITSUMORI_SUB WHERE M_ID = :ID ORDER BY NODE_LEVEL, M_SUB_ID"));
    q.set(QStringLiteral("ID"), INS_COPY_M_ID);
    q.open();
    ColumnMap map;
    for (const auto &[to, from] : kLineFromEstimate)
        map.add(clone, q, to, from);
    for (const char *name : kLineSame)
        map.add(clone, q, name, name);
    const int mLink = q.columnIndex(QStringLiteral("M_LINK_ID"));
    const int pLink = q.columnIndex(QStringLiteral("P_M_LINK_ID"));
    // This index is looked up apart from the map because a value in the column decides where the
    // line goes, not just what it contains.
    const int excluded = q.columnIndex(QStringLiteral("M_PRINT_FLG"));
    ds::Field &sLink = F(clone, "S_LINK_ID");
    ds::Field &psLink = F(clone, "P_S_LINK_ID");
    QHash<QString, QString> newLink;  // estimate link id → invoice link id
    // Lines come by level, so a parent's new link is known before its
    // children are read; a parent that is not copied leaves the link empty.
    auto mapParent = [&newLink](const QVariant &parent) -> QVariant {
        if (parent.isNull())
            return parent;
        const QString p = parent.toString();
        // Ids that mark the top level mean the same in both documents and pass unchanged. Others
        // are translated: if estimate link 12 was given 805, its children get 805 as their parent.
        return TDM_db_m::IsTopLevelLinkId(p) ? p : newLink.value(p);
    };
    {
        const linerows::IdDraws draws(m_);
        // One prepared call draws every new link id.
        fb::Statement linkIds(m_.SQLC_DB, QStringLiteral("EXECUTE PROCEDURE STR_GET_S_LINK_ID"));
        auto nextLink = [&linkIds] {
            linkIds.execute();
            return fb::formatId(linkIds.asInt64(QStringLiteral("NEW_ID")));
        };
        while (q.fetch()) {
            const QString link = nextLink();
            // The new link is noted before the line is sorted into shown or excluded, so children
            // of an excluded line still find their parent's new id.
            if (mLink >= 0 && !q.isNull(mLink))
                newLink.insert(q.value(mLink).toString(), link);
            const QVariant parent = mapParent(pLink >= 0 ? q.value(pLink) : QVariant());
            // A line with a value in M_PRINT_FLG is not added to the visible lines but handed over
            // as a list of names and values. No new-record handler runs for it, so its invoice id
            // and line id are supplied here.
            if (excluded >= 0 && !q.isNull(excluded)) {
                std::vector<std::pair<QString, QVariant>> row;
                row.emplace_back(QStringLiteral("S_ID"), F(h, "S_ID").Value());
                row.emplace_back(QStringLiteral("S_SUB_ID"), routine_sql::newId(m_.SQLC_DB, "STR_GET_S_SUB_ID"));
                for (const auto &[f, col] : map.pairs)
                    row.emplace_back(f->FieldName(), q.value(col));
                row.emplace_back(QStringLiteral("S_LINK_ID"), link);
                row.emplace_back(QStringLiteral("P_S_LINK_ID"), parent);
                holdIfExcluded(row);
                continue;
            }
            clone.Append();
            // The defaults of a new record come first and the estimate's values go over them. The
            // links are set last, just before the post.
            m_.CDS_SEIKYU_SUBNewRecord(clone);
            for (const auto &[f, col] : map.pairs)
                f->SetValue(q.value(col));
            sLink.SetAsString(link);
            psLink.SetValue(parent);
            clone.Post();
        }
    }
    // The tree is built once, after the last line, because the totals below are worked out from
    // it.
    A_MAKE_VST();
    if (roundingSet) {
        // The outer scope keeps ON_CALC_FLG set for the whole transfer, and the roll-up refuses to
        // work under it. It is cleared for this block, so that raising the change event of the
        // rounding field by hand really recalculates.
        const doc::FlagScope figure(m_.ON_CALC_FLG, false);
        if (!h.Editing())
            h.Edit();
        roundingSet->OnChange(*roundingSet);
    }
    m_.CHANGE_POST_FLG = true;
    return true;
}

// ---------------------------------------------------------------- editor interface

void TSeikyuDocument::A_ACTION_CONTROL()
{
    if (OnActionControl)
        OnActionControl();
}

void TSeikyuDocument::pageRowsChanged()
{
    // The row figures are brought up to date before the listener hears of the change.
    m_.S_KAI_P_ROW_SET();
    PageRowsChanged();
}

void TSeikyuDocument::PageRowsChanged()
{
    if (OnPageRowsChanged)
        OnPageRowsChanged();
}

void TSeikyuDocument::FocusGridsAfterInsert()
{
    if (OnFocusGridsAfterInsert)
        OnFocusGridsAfterInsert();
}

// ---------------------------------------------------------------- lines

bool TSeikyuDocument::A_ALL_RECALC()
{
    // True means that the balance changed and the user was told. False covers the rest: not open,
    // no lines, a recalculation that was rolled back, and one that left the balance the same.
    if (!open_)
        return false;
    Money before;
    // All or nothing: a total beyond the range leaves every figure, the
    // header's too, as it stood.
    const bool summed = allOrNothing([&] {
        A_RE_MAKE_VST();
        const RecordingOff off(*this);
        const OwnMoves own(ownMoves_);
        // RollUpBranches gives up while either flag is set, so both are cleared first.
        m_.ON_CALC_FLG = false;
        m_.ON_PASTE_FLG = false;
        inserting_ = false;
        // A line still in edit is posted, so that its typed values count in the sums.
        postLines();
        before = F(Header(), "SASHIHIKI").AsMoney();
        // An invoice without lines ends here with false.
        if (tree_.First() == tree::NoNode)
            return false;
        // Every level once, bottom-up: the sums of rolling up from each
        // branch to the top.
        doc::InvoiceTraits::RollUpBranches(m_, [](tree::NodeId) { return true; });
        // The roll-up leaves the header in edit state. The works total is worked out from the new
        // line sum before the post, so that both are stored together.
        if (Header().Editing()) {
            m_.CALC_S_KOJI_KEI(F(Header(), "S_SUM_UCHIWAKE"));
            Header().Post();
        }
        return true;
    });
    if (!summed)
        return false;
    // The tree now agrees with the lines, so their present stamp is remembered as the one the tree
    // was made for.
    treeStamp_ = Lines().ChangeStamp();
    // The balance to bill is what the customer sees.
    if (F(Header(), "SASHIHIKI").AsMoney() == before)
        return false;
    Prompts().information(RecalcChangedText);
    return true;
}

// ---------------------------------------------------------------- save, cancel

bool TSeikyuDocument::AutoSaveTick()
{
    // A tick is skipped during a save or an import, while recording is off, and when nothing has
    // been changed.
    if (!open_ || ON_SAVE_FLG || ON_IMPORT_FLG || !Recording() || !HasLoggedChanges())
        return false;
    // A locked invoice cannot be saved: the tick leaves it alone.
    if (LockCheck(false))
        return false;
    return A_SAVE();
}

bool TSeikyuDocument::A_S_DATE(const std::function<std::optional<QDate>(const QDate &)> &pick)
{
    // The lock is checked before the date picker appears, so the user does not choose a date that
    // cannot be entered.
    if (!open_ || LockCheck(true) || !pick)
        return false;
    const ds::Field &date = F(Header(), "S_DATE");
    const std::optional<QDate> chosen = pick(date.IsNull() ? QDate::currentDate() : date.AsTimestamp().toDate());
    if (!chosen)
        return false;
    // The header stays in edit state after the new date; it is not posted here.
    Header().Edit();
    F(Header(), "S_DATE").SetAsTimestamp(fb::Timestamp::fromDateTime(QDateTime(*chosen, QTime(0, 0))));
    return true;
}

bool TSeikyuDocument::TAX_RITSU_CHECK(bool statutoryCheck)
{
    // The doc:: prefix is needed: the plain name would find this method itself.
    return doc::TAX_RITSU_CHECK(Prompts(), doc::TaxRateFactsOf(Header(), "S_DATE", lookup_.CDS_T_KAISYA, statutoryCheck));
}

bool TSeikyuDocument::TANKA_KUBUN_CHECK(bool checkOn)
{
    return doc::TANKA_KUBUN_CHECK(Prompts(), checkOn, F(Header(), "TANKA_KUBUN").AsString());
}

bool TSeikyuDocument::CSV_IMPORT_SUB(const QString &F_NAME)
{
    return importText(
        F_NAME,
        // The tree on the lines read, the header's totals following them.
        [this] { followImportedLines(); },
        // The whole re-sum: it tells when the file's sums were not its lines'.
        [this] { A_ALL_RECALC(); });
}

// ---------------------------------------------------------------- labour cost, caption, item titles

TSeikyuDocument::RoumuhiEditStates TSeikyuDocument::A_ROUMUHI_EDIT_CHANGE() const
{
    RoumuhiEditStates s;
    // A closed or empty header gives the default states.
    if (!Header().Active() || Header().IsEmpty())
        return s;
    const QString hou = F(Header(), "ROUMUHI_HOU").AsString();
    // 入力 (typed in) opens the totals and the amount, 労務費率 (labour cost rate) opens the rate.
    // Another method changes none of the defaults.
    if (hou == QStringLiteral("入力")) {
        s.totals = true;
        s.amount = true;
    } else if (hou == QStringLiteral("労務費率")) {
        s.rate = true;
    }
    return s;
}

QString TSeikyuDocument::A_TITLE_WRITE() const
{
    const QString caption = QStringLiteral("請求書");
    if (!Header().Active() || Header().IsEmpty())
        return caption;
    const QString t = F(Header(), "S_NO").AsString() + QStringLiteral("　") + F(Header(), "KOJI_NAME").AsString();
    return t == QStringLiteral("　") ? caption : caption + QStringLiteral(" - [ ") + t + QStringLiteral(" ]");
}

bool TSeikyuDocument::A_S_STR_TITLE_EDIT(const QStringList &titles)
{
    if (!beginHeaderEdit(true, true))
        return false;
    ds::ClientDataSet &h = Header();
    for (int i = 0; i < ItemTitleCount; ++i) {
        ds::Field &f = h.FieldByName(QStringLiteral("S_KOMOKU%1_STR").arg(i + 1));
        // A list that is too short empties the remaining titles; surplus entries are ignored.
        const QString t = i < titles.size() ? titles.at(i) : QString();
        // Equal titles are not written again. An empty title is stored as null by Clear, and null
        // reads as an empty string here, so it counts as equal too.
        if (f.AsString() == t)
            continue;
        if (t.isEmpty())
            f.Clear();
        else
            f.SetAsString(t);
    }
    h.Post();
    return true;
}

tree::NodeId TSeikyuDocument::AppendLine()
{
    ds::ClientDataSet &lines = Lines();
    if (!IsOpen() || !Module().DB_CONNECT_CHK() || LockCheck(true) || !lines.Active())
        return tree::NoNode;
    const tree::NodeId n = tree_.FocusedNode;
    if (n == tree::NoNode || !tree_.IsValid(n))
        return tree::NoNode;
    if (lines.Editing())
        lines.Post();
    // The new line goes to the end of the focused line's own level, so the walk runs along the
    // siblings and not down into children.
    tree::NodeId last = n;
    while (tree_.NextSibling(last) != tree::NoNode)
        last = tree_.NextSibling(last);
    // A 合計 (total) line closes its level, so nothing may be added after it.
    if (tree_.Data(last).R_KUBUN_FLG == QStringLiteral("合計")) {
        Prompts().warning(cliprows::TotalLineText);
        return tree::NoNode;
    }
    RecordingOff off(*this);
    // The save point is set before the focus moves and the line is added, so it holds the state
    // without the new line.
    A_SV_POINT();
    FocusLine(last);
    // The data module gives the line its ids and the tree its node after
    // the focused one; the line stays open for typing.
    lines.Append();
    // Append has moved the focus to the new node, so this is the added line and no longer the
    // sibling focused above.
    return tree_.FocusedNode;
}
