/*
 * Turns an estimate, invoice or order into the lines of a comma-separated text file and reads such
 * a file back. A rule set for each kind names its marker, skipped columns, renames and link
 * handling, so one writer and one reader serve all three. Writing builds the lines in memory,
 * checks them against the encoding and only then touches the disk. Reading first turns the bytes
 * into names and records, then into a plan of converted values, and finally replaces the rows
 * under save points. Both directions use a Codes object, which exchanges database ids for readable
 * codes and remembers the answers.
 */
#include "editors/document/document_text.h"
#include "editors/document/text_captions.h"

#include "data/modules/dm_db_m.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/errors.h"
#include "platform/dataset/field.h"
#include "platform/db/fbdb.h"
#include "platform/text/comma_text.h"
#include "platform/text/cp932.h"
#include "platform/text/csv_writer.h"

#include <QDir>
#include <QHash>
#include <QFile>
#include <QTemporaryFile>
#include <QSet>

#include <cmath>
#include <exception>
#include <utility>

using namespace Qt::StringLiterals;

namespace doctext {

const QString NotReadableText = QStringLiteral("選択したファイルは読み込むことができません。");
const QString NotOrderText = QStringLiteral("選択したファイルは注文書データではありません。");
const QString CoverWriteErrorText = QStringLiteral("表紙データの書込みに失敗しました。");
const QString LinesWriteErrorText = QStringLiteral("内訳データの書込みに失敗しました。");
const QString Cp932RefusedText =
    QStringLiteral("ANSI (Shift_JIS) では書き込めない文字があるため、書き込みを中止しました。");

QString ReadBusyText(const QString &path)
{
    return path + QStringLiteral("は他のアプリケーションで使用されているので読み込めません。");
}

QString WriteBusyText(const QString &path)
{
    return path + QStringLiteral("は他のアプリケーションで使用されているので書き込めません。");
}

// Returns the path of a new file, which the caller then owns and must delete, or an empty string
// when it failed. The error pointer must not be null, since it is cleared at once. The content
// comes from the write function, which also sets the message when it fails.
QString WritePrintCopy(const QString &folder, const QString &stem,
                       const std::function<bool(const QString &path, const QString &encoding, QString *error)> &write,
                       QString *error)
{
    error->clear();
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("%1 を作成できません。").arg(folder);
        return {};
    }
    QTemporaryFile file(QDir(folder).filePath(stem + QStringLiteral("_XXXXXX.txt")));
    // QTemporaryFile serves here only to reserve a unique name. Without this the file would vanish
    // with the local object, and it is closed below so that the write function can open the path
    // itself.
    file.setAutoRemove(false);
    if (!file.open()) {
        *error = WriteBusyText(file.fileTemplate());
        return {};
    }
    const QString path = file.fileName();
    file.close();
    if (!write(path, QStringLiteral("UTF8"), error)) {
        // A partly written copy is not left in the folder.
        QFile::remove(path);
        return {};
    }
    return path;
}

// The line number counts from 1, as a text editor shows it. The name is put in last, so a percent
// sign with a digit in a column name is not taken for a placeholder.
QString BadValueText(int lineNo, const QString &name)
{
    return QStringLiteral("%1行　%2　のデータを読込めません。").arg(lineNo).arg(name);
}

namespace {

using CaptionTable = QHash<QString, QString>;

// The six insurances as the company record ships them.
constexpr std::pair<const char *, const char *> kInsuranceNames[] = {
    {"KENPO", "健康保険"}, {"KAIGO", "介護保険"}, {"KOSEI", "厚生年金保険"},
    {"JIDO", "子ども・子育て拠出金"}, {"KOYO", "雇用保険"}, {"ROSAI", "労災保険"}};

// Most captions are composed from a side prefix and a stem: "Y_" with "TAX" gives the column Y_TAX
// and the caption 実行の消費税. Columns that fit no such pattern stand in the plain list. The table only
// serves messages, so a column left out costs a readable name and nothing else.
CaptionTable coverCaptions()
{
    CaptionTable t;
    auto add = [&t](const char *column, const QString &caption) { t.insert(QLatin1String(column), caption); };
    // The sides of the totals: estimate, budget, invoice, order.
    const std::pair<const char *, QString> sides[] = {
        {"M_", QStringLiteral("見積")}, {"Y_", QStringLiteral("実行")}, {"S_", QStringLiteral("請求")},
        {"T_", QStringLiteral("注文")}};
    const std::pair<const char *, const char *> totals[] = {
        {"SUM_UCHIWAKE", "内訳合計"}, {"KOJI_KEI", "工事計"},      {"ROUMUHI", "労務費"},
        {"H_FUKURIHI", "法定福利費"}, {"KEI", "合計"},             {"HIKAZEI", "非課税額"},
        {"TAX", "消費税"},            {"KEI_KOMI", "税込み合計"},  {"BE_NEBIKI", "税前値引"},
        {"AF_NEBIKI", "税後値引"},    {"BIKOU", "備考"},           {"TITLE", "件名"}};
    for (const auto &[prefix, side] : sides) {
        for (const auto &[stem, caption] : totals)
            add((QByteArray(prefix) + stem).constData(), side + QStringLiteral("の") + QString::fromUtf8(caption));
        // Example: "M_", "H_FUKURIHI_" and "KENPO" give M_H_FUKURIHI_KENPO, shown as 見積の健康保険の保険料.
        for (const auto &[code, name] : kInsuranceNames)
            add((QByteArray(prefix) + "H_FUKURIHI_" + code).constData(),
                side + QStringLiteral("の") + QString::fromUtf8(name) + QStringLiteral("の保険料"));
        for (int i = 1; i <= 10; ++i) {
            // Unlike the totals, the item captions do not name the side: M_KOMOKU3_STR and
            // S_KOMOKU3_STR both read 項目3の名称.
            add((QByteArray(prefix) + "KOMOKU" + QByteArray::number(i) + "_STR").constData(),
                QStringLiteral("項目%1の名称").arg(i));
            add((QByteArray(prefix) + "KOMOKU" + QByteArray::number(i)).constData(), QStringLiteral("項目%1").arg(i));
        }
    }
    for (const auto &[code, name] : kInsuranceNames) {
        const QString n = QString::fromUtf8(name);
        add((QByteArray(code) + "_STR").constData(), n + QStringLiteral("の名称"));
        add((QByteArray(code) + "_K_RITSU").constData(), n + QStringLiteral("の加入比率"));
        add((QByteArray(code) + "_RITSU").constData(), n + QStringLiteral("の料率"));
    }
    const std::pair<const char *, const char *> plain[] = {
        {"M_NO", "見積No"},           {"S_NO", "請求No"},           {"T_NO", "注文No"},
        {"M_DATE", "見積日"},         {"S_DATE", "請求日"},         {"HAKKO_DATE", "発行日"},
        {"KOKI_S", "工期（開始）"},   {"KOKI_E", "工期（終了）"},   {"INSERT_DATE", "作成日"},
        {"UPDATE_DATE", "更新日"},    {"M_ID_NO", "見積書の注文番号"}, {"KOJI_CD", "工事コード"},
        {"SYAIN_CD", "担当者コード"}, {"FORMAT_CD", "書式コード"},  {"H_FORMAT_CD", "注文書の書式コード"},
        {"U_FORMAT_CD", "注文請書の書式コード"}, {"HATTYUSAKI_CD", "発注先コード"},
        {"CUST_NAME", "顧客名"},      {"KEISYO", "敬称"},           {"M_SAKI", "宛先"},
        {"S_SAKI", "宛先"},           {"YUBIN", "郵便番号"},        {"TEL", "TEL"},
        {"FAX", "FAX"},               {"KOJI_NAME", "工事名"},      {"KOJI_BASYO", "工事場所"},
        {"JYOKYO_FLG", "状況"},       {"KEIYAKU_FLG", "契約"},      {"TANKA_M_FLG", "単価見積"},
        {"TAX_RITSU", "消費税率"},    {"TAX_HASU", "消費税の端数"}, {"KEI_HASU", "金額の端数"},
        {"TANKA_KUBUN", "単価区分"},  {"TAX_PRINT", "消費税出力"},  {"TANKA_HOU", "見積単価の算出方法"},
        {"INI_RIEKI_RITSU", "見積単価の算出率"}, {"MARUME_KETA", "見積単価の丸め単位"},
        {"MARUME_HASU", "見積単価の端数"}, {"ROUMUHI_HOU", "労務費の算出方法"}, {"ROUMUHI_RITSU", "労務費率"},
        {"HOKENRYO_RITSU", "保険料率"}, {"H_FUKURIHI_CALC_FLG", "法定福利費の計算"},
        {"S_KEI_TAX", "請求の消費税（今回分）"}, {"S_KISEIKYU", "既請求金額"},
        {"S_KISEIKYU_TAX", "既請求金額の消費税"}, {"S_KISEIKYU_TEKIYO", "既請求金額の備考"},
        {"M_BE_NEBIKI_TEKIYO", "税前値引の備考"}, {"M_AF_NEBIKI_TEKIYO", "税後値引の備考"},
        {"S_BE_NEBIKI_TEKIYO", "税前値引の備考"}, {"S_AF_NEBIKI_TEKIYO", "税後値引の備考"},
        {"HATTYU_FLG", "発注"},       {"LOCK_FLG", "ロック"}};
    for (const auto &[column, caption] : plain)
        add(column, QString::fromUtf8(caption));
    for (int i = 1; i <= 5; ++i)
        add(QStringLiteral("ADDRESS%1").arg(i).toLatin1().constData(), QStringLiteral("住所%1").arg(i));
    return t;
}

// Captions are not unique, for instance Y_SU and NET_SU1 both read 実行数量, so a caption cannot be
// turned back into a column name.
CaptionTable lineCaptions()
{
    CaptionTable t;
    const std::pair<const char *, const char *> plain[] = {
        {"KOMOKU_NO", "No"},          {"KOMOKU_NAME", "項目"},      {"SHIYO", "規格・摘要"},
        {"TEIKA", "定価"},            {"M_SU", "見積数量"},         {"Y_SU", "実行数量"},
        {"S_SU", "請求数量"},         {"SU", "数量"},               {"TANI", "単位"},
        {"NEBIKI_RITSU", "値引率"},   {"SHIKIRI_RITSU", "仕切率"},  {"M_TANKA", "見積単価"},
        {"Y_TANKA", "実行単価"},      {"S_TANKA", "請求単価"},      {"T_TANKA", "注文単価"},
        {"M_KEI", "見積金額"},        {"Y_KEI", "実行金額"},        {"S_KEI", "請求金額"},
        {"T_KEI", "注文金額"},        {"M_SU_SYOKEI", "小計の見積数量"}, {"S_SU_SYOKEI", "小計の請求数量"},
        {"M_SYOKEI", "見積小計"},     {"Y_SYOKEI", "実行小計"},     {"S_SYOKEI", "請求小計"},
        {"T_SYOKEI", "注文小計"},     {"NET_SU1", "実行数量"},      {"NET_TANKA1", "実行単価"},
        {"NET_KEI1", "実行金額"},     {"NET_SYOKEI1", "実行小計"},  {"TEKIYO", "備考"},
        {"BIKOU", "備考"},            {"MEMO", "メモ"},             {"SYUKEI_NAME", "集計分類"},
        {"TAX_FLG", "非課税"},        {"ROUMUHI_FLG", "労務"},      {"TENKI_KUBUN", "転記区分"},
        {"KEIHI_RITSU", "経費率"},    {"KEIHI_RIEKI_RITSU", "経費の利益率"}, {"KEIHI_MARUME", "経費の丸め単位"},
        {"KEIHI_HASU_SYORI", "経費の端数"}, {"TANKA_MARUME", "単価の丸め"}, {"NODE_LEVEL", "階層"},
        {"CHILD_COUNT", "子の行数"},  {"HATTYUSAKI_CD", "発注先コード"}, {"KUBUN_FLG", "行の種類"}};
    for (const auto &[column, caption] : plain)
        t.insert(QLatin1String(column), QString::fromUtf8(caption));
    return t;
}

}  // namespace

// The table is built on the first call and kept. A column without a caption is returned as its own
// name, so a message still points to something.
QString CoverCaption(const QString &column)
{
    static const CaptionTable table = coverCaptions();
    return table.value(column, column);
}

QString LineCaption(const QString &column)
{
    static const CaptionTable table = lineCaptions();
    return table.value(column, column);
}

QString BadNameText(int lineNo, int column)
{
    return QStringLiteral("%1行　%2列目　の列名を読込めません。").arg(lineNo).arg(column);
}

namespace {

// Separates cover and lines. Writer and parser compare the whole line with this text, so it must
// stand alone on its line.
const QString kLineMarker = QStringLiteral("【内訳】");
// Stands for a line break inside a cover value, because the file gives a record one line.
// valueText writes it and planCover turns it back, so both sides must keep the same spelling.
const QString kCrLfCode = QStringLiteral("#$000D#$000A");

// What differs between the three kinds of file.
struct Rules {
    QString marker;
    // The message shown when the first line is not the marker of this kind.
    const QString *wrongFileText;
    // Holds names as the file spells them: the test runs before coverRenames is applied. Only
    // reading uses this set.
    QSet<QString> coverSkip;
    // Header columns the database keeps from other documents (the
    // estimate's order totals, the invoice's payments): not the document's
    // own values, so never written and never read.
    QSet<QString> coverNotWritten;
    // Applied on reading only; BuildText writes these line columns all the same.
    QSet<QString> lineSkip;
    QHash<QString, QString> coverRenames;  // names of the other kind and of older versions
    QHash<QString, QString> lineRenames;
    // Holds names after renaming. Their values are reduced to the three known rounding words.
    QSet<QString> roundingFields;
    // Tree lines: new link ids, parents translated. Null for orders.
    const char *linkField = nullptr;
    // The link and parent fields and the procedure belong together: the reader tests linkField
    // alone before it uses the procedure.
    const char *parentField = nullptr;
    const char *linkProcedure = nullptr;
    // Empty for orders, which makes the reader leave FORMAT_CD untranslated for them.
    QString formatKubun;  // FORMAT_CD is a format of this kind
    bool supplierOnLines = false;
    bool supplierOnCover = false;
    bool orderFormats = false;   // H_FORMAT_CD and U_FORMAT_CD
    bool resetFukurihi = false;  // H_FUKURIHI_CALC_FLG is unset unless the file sets it
    // Called for each line read, without a null test, so a new kind has to set it.
    void (TDM_db_m::*newRecord)(ds::ClientDataSet &) = nullptr;
};

// Without reverse the pair {"S_SU", "M_SU"} maps S_SU to M_SU, with it M_SU to S_SU. One list
// therefore serves estimates reading invoice files and invoices reading estimate files.
QHash<QString, QString> pairs(std::initializer_list<std::pair<const char *, const char *>> list, bool reverse)
{
    QHash<QString, QString> h;
    for (const auto &[a, b] : list)
        reverse ? h.insert(QString::fromLatin1(b), QString::fromLatin1(a))
                : h.insert(QString::fromLatin1(a), QString::fromLatin1(b));
    return h;
}

// In each pair the invoice's name stands first and the estimate's second; pairs() relies on that
// order for its direction.
const std::initializer_list<std::pair<const char *, const char *>> kCoverKinds{
    {"S_DATE", "M_DATE"},       {"S_SAKI", "M_SAKI"},
    {"S_BE_NEBIKI", "M_BE_NEBIKI"}, {"S_ROUMUHI", "M_ROUMUHI"},
    {"S_AF_NEBIKI", "M_AF_NEBIKI"}, {"S_BIKOU", "M_BIKOU"},
    {"S_BE_NEBIKI_TEKIYO", "M_BE_NEBIKI_TEKIYO"}, {"S_AF_NEBIKI_TEKIYO", "M_AF_NEBIKI_TEKIYO"}};
const std::initializer_list<std::pair<const char *, const char *>> kLineKinds{
    {"S_SU", "M_SU"}, {"S_TANKA", "M_TANKA"}, {"S_KEI", "M_KEI"}, {"S_SYOKEI", "M_SYOKEI"}};

// The first call builds all three rule sets, whichever kind is asked for. They live until the
// program ends, so callers may hold the reference.
const Rules &rulesOf(Variant v)
{
    static const Rules estimate = [] {
        Rules r;
        r.marker = QStringLiteral("【表紙】");
        r.wrongFileText = &NotReadableText;
        // The lock mark of a file is not taken over: whether this estimate is
        // locked is its own state in the database.
        r.coverNotWritten = {u"T_KEI"_s, u"T_TAX"_s, u"T_KEI_KOMI"_s};
        r.coverSkip = {u"M_ID"_s, u"M_FOLDER_ID"_s, u"INSERT_DATE"_s, u"UPDATE_DATE"_s, u"LOCK_FLG"_s};
        // A column that is not written is skipped on reading as well, in case a file from
        // elsewhere contains it.
        r.coverSkip += r.coverNotWritten;
        r.lineSkip = {u"M_ID"_s, u"M_SUB_ID"_s};
        r.coverRenames = pairs(kCoverKinds, false);
        r.coverRenames.insert(u"TANTO_ID"_s, u"SYAIN_ID"_s);
        r.lineRenames = pairs(kLineKinds, false);
        r.lineRenames.insert(pairs({{"NET_SU1", "Y_SU"}, {"NET_TANKA1", "Y_TANKA"}, {"NET_KEI1", "Y_KEI"},
                                    {"NET_SYOKEI1", "Y_SYOKEI"}},
                                   false));
        r.roundingFields = {u"TAX_HASU"_s, u"KEI_HASU"_s, u"MARUME_HASU"_s};
        r.linkField = "M_LINK_ID";
        r.parentField = "P_M_LINK_ID";
        r.linkProcedure = "STR_GET_M_LINK_ID";
        r.formatKubun = QStringLiteral("見積書");
        r.supplierOnLines = true;
        r.resetFukurihi = true;
        r.newRecord = &TDM_db_m::CDS_MITSUMORI_SUBNewRecord;
        return r;
    }();
    static const Rules invoice = [] {
        Rules r;
        r.marker = QStringLiteral("【表紙】");
        r.wrongFileText = &NotReadableText;
        r.coverSkip = {u"S_ID"_s,     u"S_FOLDER_ID"_s, u"INSERT_DATE"_s, u"UPDATE_DATE"_s,
                       u"UCHIKIN"_s, u"SASHIHIKI"_s,   u"LOCK_FLG"_s};
        r.coverNotWritten = {u"NYUKIN"_s};
        r.coverSkip += r.coverNotWritten;
        r.lineSkip = {u"M_ID"_s, u"S_ID"_s, u"M_SUB_ID"_s, u"S_SUB_ID"_s};
        // Reversed here: an estimate file's M_DATE has to land in the invoice's S_DATE.
        r.coverRenames = pairs(kCoverKinds, true);
        r.coverRenames.insert(u"TANTO_ID"_s, u"SYAIN_ID"_s);
        r.lineRenames = pairs(kLineKinds, true);
        r.roundingFields = {u"TAX_HASU"_s, u"KEI_HASU"_s};
        r.linkField = "S_LINK_ID";
        r.parentField = "P_S_LINK_ID";
        r.linkProcedure = "STR_GET_S_LINK_ID";
        r.formatKubun = QStringLiteral("請求書");
        r.resetFukurihi = true;
        r.newRecord = &TDM_db_m::CDS_SEIKYU_SUBNewRecord;
        return r;
    }();
    static const Rules order = [] {
        Rules r;
        r.marker = QStringLiteral("【注文書・表紙】");
        r.wrongFileText = &NotOrderText;
        // The open order keeps its identity: its estimate, its number within
        // it and its project stay, so a file of another estimate never
        // repeats a number or moves the order's amount between estimates.
        r.coverSkip = {u"T_ID"_s,    u"INSERT_DATE"_s, u"UPDATE_DATE"_s, u"LOCK_FLG"_s, u"M_ID"_s,
                       u"M_ID_NO"_s, u"T_NO"_s,        u"KOJI_CD"_s,     u"KOJI_ID"_s};
        // A line's own id is always a new one; its estimate is the order's.
        r.lineSkip = {u"T_ID"_s, u"T_SUB_ID"_s, u"M_ID"_s};
        r.roundingFields = {u"TAX_HASU"_s, u"KEI_HASU"_s};
        r.supplierOnCover = true;
        r.orderFormats = true;
        r.newRecord = &TDM_db_m::CDS_TYUMON_SUBNewRecord;
        return r;
    }();
    switch (v) {
    case Variant::Estimate:
        return estimate;
    case Variant::Invoice:
        return invoice;
    case Variant::Order:
        break;
    }
    return order;
}

// The written name of a stored id column (its code), or the name itself.
QString writtenName(const QString &name)
{
    static const QHash<QString, QString> codes{
        {u"SYAIN_ID"_s, u"SYAIN_CD"_s},         {u"KOJI_ID"_s, u"KOJI_CD"_s},
        {u"FORMAT_ID"_s, u"FORMAT_CD"_s},       {u"H_FORMAT_ID"_s, u"H_FORMAT_CD"_s},
        {u"U_FORMAT_ID"_s, u"U_FORMAT_CD"_s},   {u"HATTYUSAKI_ID"_s, u"HATTYUSAKI_CD"_s}};
    return codes.value(name, name);
}

// A column counts as coded exactly when writtenName changes its name, so an entry in that table is
// enough to send the column through codeOf.
bool isCodeColumn(const QString &storedName) { return writtenName(storedName) != storedName; }

// The last return covers the three format columns. Another id column added to writtenName needs
// its own branch here, or its id would be looked up among the formats. An empty id is answered
// without a query.
QString codeOf(Codes &codes, const QString &storedName, const QString &id)
{
    if (id.isEmpty())
        return {};
    if (storedName == u"SYAIN_ID")
        return codes.SyainCd(id);
    if (storedName == u"KOJI_ID")
        return codes.KojiCd(id);
    if (storedName == u"HATTYUSAKI_ID")
        return codes.HattyusakiCd(id);
    return codes.FormatCd(id);
}

// The text of one value as the file holds it.
QString valueText(const ds::Field &f, bool cover)
{
    if (f.IsNull())
        return {};
    switch (f.DataType()) {
    case ds::FieldType::Timestamp:
        // Only the date goes into the file; a time of day is dropped.
        return f.AsTimestamp().toDateTime().toString(QStringLiteral("yyyy/MM/dd"));
    case ds::FieldType::Float:
    case ds::FieldType::Currency:
        // Numbers get a plain form with a decimal point, independent of the regional settings.
        return NumberText(f.AsFloat());
    case ds::FieldType::Integer:
    case ds::FieldType::SmallInt:
    case ds::FieldType::LargeInt:
        return QString::number(f.AsLargeInt());
    default:
        break;
    }
    QString s = f.AsString();
    // The CR LF pair has to be replaced before the single characters, or one break would become
    // two codes. The text "A", CR LF, "B" is written as A#$000D#$000AB.
    if (cover) {
        // Every kind of break comes back as CR LF.
        s.replace(QStringLiteral("\r\n"), kCrLfCode);
        s.replace(QLatin1Char('\r'), kCrLfCode);
        s.replace(QLatin1Char('\n'), kCrLfCode);
    } else {
        // In a line value the break is removed without a substitute, so "A", CR LF, "B" comes back
        // as AB.
        s.remove(QLatin1Char('\r'));
        s.remove(QLatin1Char('\n'));
    }
    return s;
}

// The skip set is matched against the stored field names, not the written ones. Lookup fields are
// left out, while calculated fields are written even though writable() refuses them on the way
// back.
std::vector<ds::Field *> writtenFields(const ds::ClientDataSet &d, const QSet<QString> &skip)
{
    std::vector<ds::Field *> out;
    for (ds::Field *f : d.Fields())
        if (f->Kind() != ds::FieldKind::Lookup && !skip.contains(f->FieldName()))
            out.push_back(f);
    return out;
}

// Appends to both lists without clearing them, which lets the header and the budget cover form one
// row from two calls. Names and values stay aligned by position. Line rows pass withNames as false
// because their names are collected once.
void appendRow(const std::vector<ds::Field *> &fields, Codes &codes, bool cover, QStringList &names,
               QStringList &values, bool withNames)
{
    for (ds::Field *f : fields) {
        if (withNames)
            names << writtenName(f->FieldName());
        values << (isCodeColumn(f->FieldName()) ? codeOf(codes, f->FieldName(), f->AsString())
                                                  : valueText(*f, cover));
    }
}

// Control characters and the ordinary space count as blank, as does an empty string. A full-width
// space has a higher code and counts as content.
bool blank(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() > 32)
            return false;
    return true;
}

// A field a file value may be written into.
ds::Field *writable(ds::ClientDataSet *d, const QString &name)
{
    // Invoices and orders have no budget cover, so a null dataset is an expected input here.
    if (!d)
        return nullptr;
    ds::Field *f = d->FindField(name);
    if (!f || f->Kind() == ds::FieldKind::Lookup || f->Kind() == ds::FieldKind::Calculated)
        return nullptr;
    return f;
}

// The stored form of a file value: texts cut to the field's width, the rest
// converted by the field (throws ds::DataSetError when it does not convert).
QVariant storedValue(const ds::Field &f, const QString &text, doc::CutReport *cuts = nullptr, int lineNo = 0,
                     const QString &name = {})
{
    if (f.DataType() == ds::FieldType::WideString) {
        // Text too long for the field is shortened and not refused. The cut is noticed by the
        // changed length and noted only when a report was passed.
        const QString stored = TDM_db_m::STR_SIZE_CUT(text, f.Size());
        if (cuts && stored.size() != text.size())
            cuts->note(lineNo, name);
        return stored;
    }
    return f.coerce(QVariant(text));
}

// A word other than the three known ones becomes 切上げ, so the field ends up with a word from this
// list. Blank values do not get here: the caller skips them before.
QString roundingWord(const QString &s)
{
    if (s == u"切捨て" || s == u"切上げ" || s == u"四捨五入")
        return s;
    return QStringLiteral("切上げ");
}

// One value to write: a field (by its index in the dataset's field list)
// and its stored form.
struct Put {
    // An index and not a pointer: line values are planned against the document's dataset but
    // written through a clone, whose own field objects are reached by the same position.
    int field;
    // An empty QVariant stands for no value, as used for a code that was not found.
    QVariant value;
};

// What a line column of the file does.
struct LineColumn {
    // Skip is the default, so a column the reader does not recognise is passed over without a
    // message.
    enum Kind { Skip, Link, Parent, Supplier, Value } kind = Skip;
    int field = -1;  // Value, Supplier: index of the target field
};

struct LinePlan {
    std::vector<Put> puts;
    // The link ids as they stand in the file. They serve only to find out which line belongs under
    // which and are not stored.
    QString oldLink;
    QString oldParent;
};

// Compares addresses, so the field must come from this same dataset; otherwise the result is -1.
// Callers look the field up in the dataset they pass, which is why they use the index unchecked.
int fieldIndex(const ds::ClientDataSet &d, const ds::Field *f)
{
    const std::vector<ds::Field *> all = d.Fields();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i] == f)
            return static_cast<int>(i);
    return -1;
}

// Makes sure there is a row in edit: a dataset already editing or inserting is left alone, an
// empty one gets a new row. Nothing happens at the end of its life, so the caller has to post.
struct EditGuard {
    ds::ClientDataSet &d;
    void edit()
    {
        if (d.State() != ds::DataSetState::Edit && d.State() != ds::DataSetState::Insert) {
            if (d.IsEmpty())
                d.Append();
            else
                d.Edit();
        }
    }
};

}  // namespace

// ---------------------------------------------------------------- numbers

QString NumberText(double v)
{
    // Zero, negative zero, infinities and not-a-number all become "0".
    if (v == 0 || !std::isfinite(v))
        return QStringLiteral("0");
    // d.dddddddddddddde±x: fifteen significant digits, rounded.
    const QString e = QString::number(std::fabs(v), 'e', 14);
    // The scientific form is split into digits and exponent: 1234.5 arrives as
    // 1.23450000000000e+03, which gives exponent 3 and, without point and trailing zeros, the
    // digits 12345. The decimal point is then placed by hand.
    const qsizetype ePos = e.indexOf(QLatin1Char('e'));
    const int exp = e.mid(ePos + 1).toInt();
    QString digits = e.left(ePos);
    digits.remove(QLatin1Char('.'));
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    QString out = v < 0 ? QStringLiteral("-") : QString();
    // Very small and very large values keep an exponent: 0.0000012 becomes 1.2E-6 and a 1 with
    // fifteen zeros becomes 1E15. One step inside the limits, 0.00001 is still written out.
    if (exp < -5 || exp >= 15) {
        out += digits.left(1);
        if (digits.size() > 1)
            out += QLatin1Char('.') + digits.mid(1);
        out += QLatin1Char('E') + QString::number(exp);
        return out;
    }
    if (exp >= 0) {
        // The whole part takes exponent + 1 digits. For 1200 the digits are only 12, so two zeros
        // are added; for 1234.5 the fifth digit goes behind the point.
        QString whole = digits.left(exp + 1);
        while (whole.size() < exp + 1)
            whole += QLatin1Char('0');
        out += whole;
        if (digits.size() > exp + 1)
            out += QLatin1Char('.') + digits.mid(exp + 1);
        return out;
    }
    // Zeros fill the gap after the point: 0.05 has exponent -2 and the digit 5, so one zero goes
    // in between.
    return out + QStringLiteral("0.") + QString(-exp - 1, QLatin1Char('0')) + digits;
}

// ---------------------------------------------------------------- codes

std::optional<QString> Codes::query(const QString &cacheKey, const QString &sql, const QStringList &values)
{
    // The key starts with a prefix for the kind of question, so a supplier code and a project code
    // with the same text do not share an answer.
    if (const auto it = cache_.constFind(cacheKey); it != cache_.constEnd())
        return *it;
    try {
        fb::Statement q(m_.SQLC_DB, sql);
        for (qsizetype i = 0; i < values.size(); ++i)
            q.set(QStringLiteral("P%1").arg(i), values[i]);
        q.open();
        // Only the first row counts. No row and a null column both give an empty string, and that
        // answer is cached too, so an unknown code is asked for once.
        const QString result = q.fetch() && !q.isNull(0) ? q.asString(0) : QString();
        cache_.insert(cacheKey, result);
        return result;
    } catch (const std::exception &) {
        // A failed query is not cached, so the next call tries again. The empty optional lets a
        // caller tell "could not ask" from "found nothing".
        return std::nullopt;
    }
}

// A failed query reads as an empty code here, the same as an unknown id. The CAST gives the
// parameter a wide text type of its own instead of the column's, so a value longer than the column
// can be compared.
QString Codes::SyainCd(const QString &id)
{
    return query(u"SC:"_s + id,
                 u"SELECT SYAIN_CD FROM T_SYAIN WHERE SYAIN_ID = CAST(:P0 AS VARCHAR(200))"_s, {id})
        .value_or(QString());
}

// Where several rows carry the same code, the sort order makes the first id win each time, so
// repeated reads agree.
QString Codes::SyainId(const QString &cd)
{
    return query(u"SI:"_s + cd,
                 u"SELECT SYAIN_ID FROM T_SYAIN WHERE SYAIN_CD = CAST(:P0 AS VARCHAR(200)) ORDER BY SYAIN_ID"_s, {cd})
        .value_or(QString());
}

QString Codes::KojiCd(const QString &id)
{
    return query(u"KC:"_s + id, u"SELECT KOJI_CD FROM T_KOJI WHERE KOJI_ID = CAST(:P0 AS VARCHAR(200))"_s, {id})
        .value_or(QString());
}

QString Codes::KojiId(const QString &cd)
{
    return query(u"KI:"_s + cd,
                 u"SELECT KOJI_ID FROM T_KOJI WHERE KOJI_CD = CAST(:P0 AS VARCHAR(200)) ORDER BY KOJI_ID"_s, {cd})
        .value_or(QString());
}

QString Codes::FormatCd(const QString &id)
{
    return query(u"FC:"_s + id,
                 u"SELECT FORMAT_CD FROM T_FORMAT WHERE FORMAT_ID = CAST(:P0 AS VARCHAR(200))"_s, {id})
        .value_or(QString());
}

// The kind is part of the cache key as well as of the query: an estimate format and an invoice
// format may carry the same code.
QString Codes::FormatId(const QString &cd, const QString &kubun)
{
    return query(u"FI:"_s + kubun + u':' + cd,
                 u"SELECT FORMAT_ID FROM T_FORMAT WHERE FORMAT_CD = CAST(:P0 AS VARCHAR(200)) "
                 u"AND FORMAT_KUBUN = CAST(:P1 AS VARCHAR(200)) ORDER BY FORMAT_ID"_s,
                 {cd, kubun})
        .value_or(QString());
}

QString Codes::FormatIdOfAnyKind(const QString &cd)
{
    return query(u"FA:"_s + cd,
                 u"SELECT FORMAT_ID FROM T_FORMAT WHERE FORMAT_CD = CAST(:P0 AS VARCHAR(200)) ORDER BY FORMAT_ID"_s,
                 {cd})
        .value_or(QString());
}

QString Codes::HattyusakiCd(const QString &id)
{
    return query(u"HC:"_s + id,
                 u"SELECT HATTYUSAKI_CD FROM T_HATTYUSAKI WHERE HATTYUSAKI_ID = CAST(:P0 AS VARCHAR(200))"_s, {id})
        .value_or(QString());
}

// Unlike the other lookups this one hands the failure on. ReadFile needs the difference for lines:
// an empty answer clears the supplier, a failure leaves the line's supplier alone.
std::optional<QString> Codes::HattyusakiId(const QString &cd)
{
    return query(u"HI:"_s + cd,
                 u"SELECT HATTYUSAKI_ID FROM T_HATTYUSAKI WHERE HATTYUSAKI_CD = CAST(:P0 AS VARCHAR(200)) "
                 u"ORDER BY HATTYUSAKI_ID"_s,
                 {cd});
}

// ---------------------------------------------------------------- writing

Sets SetsOf(TDM_db_m &m, Variant v)
{
    switch (v) {
    case Variant::Estimate:
        return {m.CDS_MITSUMORI, m.CDS_MITSUMORI_Y, m.CDS_MITSUMORI_SUB};
    case Variant::Invoice:
        return {m.CDS_SEIKYU, nullptr, m.CDS_SEIKYU_SUB};
    case Variant::Order:
        break;
    }
    return {m.CDS_TYUMON, nullptr, m.CDS_TYUMON_SUB};
}

// Gives three strings for the cover, two headings for the lines and then one string per line, so a
// document with two lines makes seven. Cp932Misses depends on these positions. On an error the
// list is emptied, so a caller cannot write half a document.
bool BuildText(Variant v, const Sets &sets, Codes &codes, QStringList &out, QString *error)
{
    const Rules &rules = rulesOf(v);
    out.clear();
    try {
        QStringList names, values;
        appendRow(writtenFields(*sets.header, rules.coverNotWritten), codes, true, names, values, true);
        if (sets.cover) {
            // The budget cover follows the header, without its key.
            const std::vector<ds::Field *> fs = writtenFields(*sets.cover, {QStringLiteral("M_ID")});
            if (sets.cover->IsEmpty()) {
                // An empty budget cover still writes its column names, each with an empty value,
                // so that names and values keep the same count.
                for (ds::Field *f : fs) {
                    names << writtenName(f->FieldName());
                    values << QString();
                }
            } else {
                appendRow(fs, codes, true, names, values, true);
            }
        }
        // With every value in quotes, a comma inside a text does not start a new column.
        out << rules.marker << text::CsvLine(names, text::CsvQuoting::Always)
            << text::CsvLine(values, text::CsvQuoting::Always);
    } catch (const std::exception &) {
        out.clear();
        if (error)
            *error = CoverWriteErrorText;
        return false;
    }
    try {
        // A cursor of its own: the editor's current line and page stay.
        ds::ClientDataSet lines;
        lines.CloneCursor(*sets.lines, true);
        const std::vector<ds::Field *> fs = writtenFields(lines, {});
        QStringList names, values;
        for (ds::Field *f : fs)
            names << writtenName(f->FieldName());
        out << kLineMarker << text::CsvLine(names, text::CsvQuoting::Always);
        out.reserve(out.size() + lines.RecordCount());
        for (lines.First(); !lines.Eof(); lines.Next()) {
            values.clear();
            appendRow(fs, codes, false, names, values, false);
            out << text::CsvLine(values, text::CsvQuoting::Always);
        }
    } catch (const std::exception &) {
        out.clear();
        if (error)
            *error = LinesWriteErrorText;
        return false;
    }
    return true;
}

text::Cp932Check Cp932Misses(const QStringList &lines)
{
    // Marker, names and values of the cover; marker and names of the lines,
    // then one line per document line (as BuildText writes them).
    text::Cp932Check check;
    QStringList names;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Strings 1 and 4 are the two heading rows. Values after them are reported under the names
        // read last, so cover and lines each get their own.
        if (i == 1 || i == 4)
            names = text::SplitCommaText(lines[i]);
        // Most strings pass this quick test, and only the others are split into values.
        if (text::FirstNonCp932(lines[i]) < 0)
            continue;
        const bool cover = i < 3;
        const QString section = cover ? QStringLiteral("表紙") : QStringLiteral("内訳");
        // The markers are not comma-separated, so they go into the report whole.
        if (i == 0 || i == 3) {
            check.add(section, 0, QString(), lines[i]);
            continue;
        }
        const QStringList values = text::SplitCommaText(lines[i]);
        // Document lines count from 1 and headings are row 0: string 5 is row 1, string 6 is row
        // 2.
        const qsizetype row = cover || i == 4 ? 0 : i - 4;
        for (qsizetype c = 0; c < values.size(); ++c)
            check.add(section, row, i == 1 || i == 4 ? QStringLiteral("列名") : names.value(c), values[c]);
    }
    return check;
}

// Only the exact word UTF8 selects UTF-8, written with a byte order mark; any other encoding text
// means CP932. The file is not touched until the whole document has been built and checked.
bool WriteFile(Variant v, const Sets &sets, Codes &codes, const QString &path, const QString &encoding,
               QString *error, const std::function<bool(const text::Cp932Check &)> &utf8Instead)
{
    QStringList lines;
    if (!BuildText(v, sets, codes, lines, error))
        return false;
    text::CsvEncoding written = encoding == u"UTF8" ? text::CsvEncoding::Utf8Bom : text::CsvEncoding::Cp932;
    if (written == text::CsvEncoding::Cp932) {
        // A character CP932 lacks is never written as "?": UTF-8 when the
        // caller's user says so, else no file.
        const text::Cp932Check check = Cp932Misses(lines);
        if (!check.isEmpty()) {
            if (!utf8Instead) {
                if (error)
                    *error = Cp932RefusedText;
                return false;
            }
            // A No from the user returns false with an empty message, so the caller can tell it
            // from a failure and show nothing.
            if (!utf8Instead(check)) {
                if (error)
                    error->clear();
                return false;
            }
            written = text::CsvEncoding::Utf8Bom;
        }
    }
    QString reason;
    if (!text::WriteCsvLines(path, lines, written, &reason)) {
        if (error)
            *error = WriteBusyText(path);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- parsing

bool Parse(const QByteArray &bytes, Variant v, ParsedFile &out, QString *error)
{
    const Rules &rules = rulesOf(v);
    // Starts from an empty result, so a reused object does not mix two files.
    out = ParsedFile();
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    // Decodes either encoding that WriteFile produces; the caller need not know which one was
    // used.
    const QStringList lines = text::SplitLines(text::DecodeUtf8OrCp932(bytes));
    // The marker must be the very first line. It keeps an order file from being read as an
    // estimate, while estimates and invoices share a marker and can read each other's files.
    if (lines.isEmpty() || lines[0] != rules.marker)
        return fail(*rules.wrongFileText);
    if (lines.size() < 3)
        return fail(NotReadableText);
    // A name holding a NUL character matches no column: its values would be
    // left out without a word, so the file is refused.
    auto badName = [](const QStringList &names) -> int {
        for (qsizetype i = 0; i < names.size(); ++i)
            if (names[i].contains(QChar(u'\0')))
                return static_cast<int>(i) + 1;
        return 0;
    };
    out.coverNames = text::SplitCommaText(lines[1]);
    if (const int column = badName(out.coverNames))
        return fail(BadNameText(2, column));
    // A cover value line broken by another program is joined again.
    qsizetype at = 2;
    QString cover = lines[at];
    out.coverValues = text::SplitCommaText(cover);
    // With five names and only three values, following lines are attached until five values are
    // there, the file ends or the line marker comes. Values still missing after that are left out
    // by planCover.
    while (out.coverValues.size() < out.coverNames.size() && at + 1 < lines.size() && lines[at + 1] != kLineMarker) {
        cover += lines[++at];
        out.coverValues = text::SplitCommaText(cover);
    }
    bool inLines = false;
    // The index stands on the last cover line used, so it moves on once before the loop starts.
    for (++at; at < lines.size(); ++at) {
        const QString &line = lines[at];
        if (line == kLineMarker) {
            if (at + 1 >= lines.size())
                return fail(NotReadableText);
            out.lineNames = text::SplitCommaText(lines[++at]);
            if (const int column = badName(out.lineNames))
                return fail(BadNameText(static_cast<int>(at) + 1, column));
            inLines = true;
            continue;
        }
        if (blank(line))
            continue;
        // Text between the cover and the line marker fits no column, so the file is refused.
        if (!inLines)
            return fail(NotReadableText);
        QString record = line;
        QStringList values = text::SplitCommaText(record);
        while (values.size() < out.lineNames.size()) {
            // The number of values found is also the index of the first missing name: with four
            // names and two values, the message names the third column.
            if (at + 1 >= lines.size())
                return fail(BadValueText(static_cast<int>(at) + 1, LineCaption(out.lineNames[values.size()])));
            record += lines[++at];
            values = text::SplitCommaText(record);
        }
        // For a record joined from several lines, the number kept is that of its last line,
        // counted from 1.
        out.records.push_back({static_cast<int>(at) + 1, std::move(values)});
    }
    return true;
}

// ---------------------------------------------------------------- reading

namespace {

// The cover values of the file as puts on the header and the budget cover;
// throws with the message when a value does not convert.
struct CoverPlan {
    std::vector<Put> header;
    std::vector<Put> cover;
};

// Not derived from std::exception, so the general handlers do not catch it and its message reaches
// the user unchanged.
struct BadValue {
    QString text;
};

// Converts the cover without writing anything: the result lists what to set in the header and in
// the budget cover. A name found in neither is ignored.
CoverPlan planCover(const Rules &rules, const ParsedFile &file, const Sets &sets, Codes &codes, doc::CutReport *cuts)
{
    CoverPlan plan;
    // The cover values stand on the third line, after marker and names; a joined cover still
    // reports this number.
    const int lineNo = 3;
    for (qsizetype i = 0; i < file.coverNames.size(); ++i) {
        QString name = file.coverNames[i];
        if (rules.coverSkip.contains(name) || i >= file.coverValues.size())
            continue;
        QString value = file.coverValues[i];
        // A blank value does not clear the field. The open document keeps what it has there.
        if (blank(value))
            continue;
        value.replace(kCrLfCode, QStringLiteral("\r\n"));
        // A second spelling of the break is accepted besides the one this code writes.
        value.replace(QStringLiteral("#13#10"), QStringLiteral("\r\n"));
        name = rules.coverRenames.value(name, name);
        // Tells an id looked up from a code apart from a plain value. When the lookup gives
        // nothing, the id is set to null instead of going through the field's conversion.
        bool translated = true;
        if (name == u"SYAIN_CD") {
            name = QStringLiteral("SYAIN_ID");
            value = codes.SyainId(value);
        } else if (name == u"KOJI_CD") {
            name = QStringLiteral("KOJI_ID");
            value = codes.KojiId(value);
        } else if (name == u"FORMAT_CD" && !rules.formatKubun.isEmpty()) {
            name = QStringLiteral("FORMAT_ID");
            value = codes.FormatId(value, rules.formatKubun);
        } else if (name == u"H_FORMAT_CD" && rules.orderFormats) {
            name = QStringLiteral("H_FORMAT_ID");
            value = codes.FormatId(value, QStringLiteral("注文書"));
        } else if (name == u"U_FORMAT_CD" && rules.orderFormats) {
            name = QStringLiteral("U_FORMAT_ID");
            value = codes.FormatId(value, QStringLiteral("注文請書"));
        } else if (name == u"HATTYUSAKI_CD" && rules.supplierOnCover) {
            name = QStringLiteral("HATTYUSAKI_ID");
            value = codes.HattyusakiId(value).value_or(QString());
        } else {
            translated = false;
            if (rules.roundingFields.contains(name))
                value = roundingWord(value);
        }
        bool counted = false;  // a value written to both sets is one value
        // The same name may exist in both sets, and then both receive the value.
        for (ds::ClientDataSet *d : {sets.header, sets.cover}) {
            ds::Field *f = writable(d, name);
            if (!f)
                continue;
            doc::CutReport *count = counted ? nullptr : cuts;
            counted = true;
            try {
                // A code that names nothing leaves the id empty.
                const QVariant stored = translated && value.isEmpty()
                                            ? QVariant()
                                            : storedValue(*f, value, count, lineNo, CoverCaption(file.coverNames[i]));
                (d == sets.header ? plan.header : plan.cover).push_back({fieldIndex(*d, f), stored});
            } catch (const std::exception &) {
                // The caption comes from the name in the file, before any renaming, so the user
                // can find the column there.
                throw BadValue{BadValueText(lineNo, CoverCaption(file.coverNames[i]))};
            }
        }
    }
    return plan;
}

}  // namespace

// Works in two stages. Up to the end of the first try block the datasets are only read, so each
// refusal there leaves them untouched; after it, a failure goes back to save points.
bool ReadFile(Variant v, TDM_db_m &m, Codes &codes, const QString &path, QString *error, doc::CutReport *cuts)
{
    const Rules &rules = rulesOf(v);
    const Sets sets = SetsOf(m, v);
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    // The datasets must be open and the header must have its row: a file is read into an existing
    // document and does not create one.
    if (!sets.header || !sets.lines || !sets.header->Active() || !sets.lines->Active() ||
        (sets.cover && !sets.cover->Active()) || sets.header->IsEmpty())
        return fail(NotReadableText);

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(ReadBusyText(path));
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it got before a failure, so the error state has to be asked for
    // separately.
    if (file.error() != QFileDevice::NoError)
        return fail(ReadBusyText(path));
    file.close();

    ParsedFile parsed;
    if (!Parse(bytes, v, parsed, error))
        return false;

    // ---- Everything translated and checked before the document changes.
    CoverPlan cover;
    doc::CutReport read;
    std::vector<LinePlan> lines;
    try {
        // Cuts are counted into a report of this read, handed out only when
        // the document took the file.
        doc::CutReport cut;
        cover = planCover(rules, parsed, sets, codes, &cut);

        ds::ClientDataSet &target = *sets.lines;
        // The meaning of each file column is settled once here and then applied to each record,
        // which keeps name lookups out of the record loop.
        std::vector<LineColumn> columns(static_cast<size_t>(parsed.lineNames.size()));
        for (qsizetype i = 0; i < parsed.lineNames.size(); ++i) {
            const QString &name = parsed.lineNames[i];
            LineColumn &c = columns[static_cast<size_t>(i)];
            if (rules.lineSkip.contains(name))
                continue;
            // Both spellings are accepted, so an invoice file can be read into an estimate and the
            // reverse. Orders have no link field, and for them these names take the ordinary path
            // below.
            if (rules.linkField && (name == u"M_LINK_ID" || name == u"S_LINK_ID")) {
                c.kind = LineColumn::Link;
                continue;
            }
            if (rules.linkField && (name == u"P_M_LINK_ID" || name == u"P_S_LINK_ID")) {
                c.kind = LineColumn::Parent;
                continue;
            }
            if (name == u"HATTYUSAKI_CD" && rules.supplierOnLines) {
                if (ds::Field *f = writable(&target, QStringLiteral("HATTYUSAKI_ID"))) {
                    c.kind = LineColumn::Supplier;
                    c.field = fieldIndex(target, f);
                }
                continue;
            }
            const QString mapped = rules.lineRenames.value(name, name);
            if (ds::Field *f = writable(&target, mapped)) {
                c.kind = LineColumn::Value;
                c.field = fieldIndex(target, f);
            }
        }
        const std::vector<ds::Field *> fields = target.Fields();
        lines.reserve(parsed.records.size());
        for (const ParsedFile::Record &r : parsed.records) {
            LinePlan p;
            p.puts.reserve(columns.size());
            // Values beyond the last column name are ignored.
            for (size_t i = 0; i < columns.size() && i < static_cast<size_t>(r.values.size()); ++i) {
                const LineColumn &c = columns[i];
                const QString &value = r.values[static_cast<qsizetype>(i)];
                switch (c.kind) {
                case LineColumn::Skip:
                    break;
                case LineColumn::Link:
                    p.oldLink = value;
                    break;
                case LineColumn::Parent:
                    p.oldParent = value;
                    break;
                case LineColumn::Supplier:
                    if (!blank(value)) {
                        // No supplier with that code: none; a failed lookup leaves the line's value.
                        if (const std::optional<QString> id = codes.HattyusakiId(value))
                            p.puts.push_back({c.field, id->isEmpty() ? QVariant() : QVariant(*id)});
                    }
                    break;
                case LineColumn::Value:
                    // A blank value plans nothing, so the field keeps what newRecord puts into it
                    // later.
                    if (blank(value))
                        break;
                    try {
                        p.puts.push_back({c.field, storedValue(*fields[static_cast<size_t>(c.field)], value, &cut,
                                                               r.lineNo, LineCaption(parsed.lineNames[static_cast<qsizetype>(i)]))});
                    } catch (const std::exception &) {
                        // The first value that does not convert refuses the whole file, naming its
                        // line and column. This has to happen here, while the document is still
                        // unchanged.
                        return fail(BadValueText(r.lineNo, LineCaption(parsed.lineNames[static_cast<qsizetype>(i)])));
                    }
                    break;
                }
            }
            lines.push_back(std::move(p));
        }
        read = cut;
    } catch (const BadValue &bad) {
        return fail(bad.text);
    } catch (const std::exception &) {
        return fail(NotReadableText);
    }

    // ---- The document changes, all at once.
    ds::ClientDataSet &header = *sets.header;
    ds::ClientDataSet *budget = sets.cover;
    ds::ClientDataSet &target = *sets.lines;
    // While this flag is set, the field rules do not recompute, so the amounts of the file go in
    // as they stand. The former value is put back on the success path and in the handler alike.
    const bool oldCalc = m.ON_CALC_FLG;
    m.ON_CALC_FLG = true;
    if (target.Editing())
        target.Post();
    // Taken after the pending line edit was posted, so going back keeps that edit. The three
    // points belong together: the sets must return to the same moment.
    const int headerPoint = header.SavePoint();
    const int coverPoint = budget ? budget->SavePoint() : 0;
    const int linesPoint = target.SavePoint();
    // The page filter is off while every line changes (it would re-test all
    // rows at each change); the caller's rebuild shows a page again.
    const bool wasFiltered = target.Filtered();
    target.SetFiltered(false);
    // The ids come in one transaction rather than one per procedure call.
    fb::Connection &db = m.SQLC_DB;
    // When the caller already has a transaction running, the ids join it and this function neither
    // commits nor rolls it back.
    const bool ownTransaction = !db.inTransaction();
    try {
        if (ownTransaction)
            db.startTransaction();
        // New link ids first: a parent may stand after its children.
        std::vector<QString> newLinks(lines.size());
        // Maps the file's link ids to the new ones. If the file has link 5 without a parent and
        // link 6 under 5, and the new ids are 101 and 102, the second line is stored with link 102
        // and parent 101.
        QHash<QString, QString> linkMap;
        if (rules.linkField) {
            fb::Statement sp(m.SQLC_DB, QStringLiteral("EXECUTE PROCEDURE %1").arg(QLatin1String(rules.linkProcedure)));
            for (size_t k = 0; k < lines.size(); ++k) {
                sp.execute();
                newLinks[k] = fb::formatId(sp.asInt64(QStringLiteral("NEW_ID")));
                // If a link id occurs twice in the file, the first line keeps it for the mapping
                // and the children go there. The later line still gets its own new id.
                if (!lines[k].oldLink.isEmpty() && !linkMap.contains(lines[k].oldLink))
                    linkMap.insert(lines[k].oldLink, newLinks[k]);
            }
        }

        ds::ClientDataSet clone;
        clone.CloneCursor(target, true);
        while (!clone.IsEmpty()) {
            clone.Last();
            clone.Delete();
        }

        EditGuard{header}.edit();
        // Cleared before the planned values are written, so a setting in the file still takes
        // effect.
        if (rules.resetFukurihi)
            header.FieldByName(QStringLiteral("H_FUKURIHI_CALC_FLG")).Clear();
        const std::vector<ds::Field *> hf = header.Fields();
        for (const Put &p : cover.header)
            hf[static_cast<size_t>(p.field)]->SetValue(p.value);
        if (budget) {
            EditGuard{*budget}.edit();
            const std::vector<ds::Field *> bf = budget->Fields();
            for (const Put &p : cover.cover)
                bf[static_cast<size_t>(p.field)]->SetValue(p.value);
            budget->Post();
        }
        header.Post();

        const std::vector<ds::Field *> cf = clone.Fields();
        ds::Field *link = rules.linkField ? clone.FindField(QString::fromLatin1(rules.linkField)) : nullptr;
        ds::Field *parent = rules.parentField ? clone.FindField(QString::fromLatin1(rules.parentField)) : nullptr;
        for (size_t k = 0; k < lines.size(); ++k) {
            const LinePlan &p = lines[k];
            // The order counts: the defaults come first, the file's values go over them, and the
            // new link and translated parent come last. SEIKIKA then works on the finished row
            // before it is posted.
            clone.Append();
            (m.*rules.newRecord)(clone);
            for (const Put &put : p.puts)
                cf[static_cast<size_t>(put.field)]->SetValue(put.value);
            if (link)
                link->SetAsString(newLinks[k]);
            if (parent) {
                // A parent the file does not hold leaves the line without one.
                const QString mapped = p.oldParent.isEmpty() ? QString() : linkMap.value(p.oldParent);
                if (mapped.isEmpty())
                    parent->Clear();
                else
                    parent->SetAsString(mapped);
            }
            m.SEIKIKA(clone);
            clone.Post();
        }
        if (ownTransaction)
            db.commit();
    } catch (const std::exception &e) {
        // The second test covers a failure after the transaction has already ended.
        if (ownTransaction && db.inTransaction())
            db.rollback();
        // Rows still in edit are cancelled before the save points are restored, so no half-filled
        // row remains open on top of the old state.
        for (ds::ClientDataSet *d : {&header, budget, &target})
            if (d && d->Editing())
                d->Cancel();
        header.SetSavePoint(headerPoint);
        if (budget)
            budget->SetSavePoint(coverPoint);
        target.SetSavePoint(linesPoint);
        target.SetFiltered(wasFiltered);
        m.ON_CALC_FLG = oldCalc;
        // The reason from the exception is added below the general message, separated by an empty
        // line.
        return fail(NotReadableText + QStringLiteral("\r\n\r\n") + QString::fromUtf8(e.what()));
    }
    target.SetFiltered(wasFiltered);
    m.ON_CALC_FLG = oldCalc;
    if (cuts)
        *cuts = read;
    return true;
}

}  // namespace doctext
