/*
 * Builds small spreadsheet packages as maps from part name to part text, and moves such maps to
 * and from zip files through libzip. The template builder fills a map with fixed XML, the drawing
 * builder takes a finished map and extends it, and the frame builder makes just the parts that tie
 * a package together. The zip writer then stores a map on disk, while the two readers open a file
 * again and hand back one entry or all of them. No state is shared between calls: each opens and
 * releases its own archive. Inside a map the parts depend on one another through relationship ids,
 * string indexes and style indexes, so an edit to one part often needs a matching edit in another.
 */
#include "tests/platform/xlsx/xlsx_books.h"

#include <QFile>

#include <zip.h>

namespace xlsx_books {

// Attribute text without the closing bracket, so whoever splices it into a root element adds ">"
// after it. The r prefix has to be declared there because the sheet list and the drawing element
// use r:id.
const char* const kMain = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// Gives up at the first entry that cannot be added and discards the whole archive, so no
// half-filled package is written by that path.
bool writeZip(const QString& path, const Parts& parts, bool store)
{
    int err = 0;
    // ZIP_TRUNCATE ignores what an existing file holds, so writing to the same path again leaves
    // no entries from the earlier package.
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za)
        return false;
    for (const auto& [name, data] : parts) {
        // The last argument 0 leaves the buffer owned by the caller, and libzip reads it when the
        // archive is closed. The strings in parts must therefore stay alive and unchanged until
        // zip_close, which is why the loop binds references and makes no copies.
        zip_source_t* s = zip_source_buffer(za, data.data(), data.size(), 0);
        // An index of -1 covers both a source that could not be made and an entry that could not
        // be added, so one check handles the two.
        const zip_int64_t idx = s ? zip_file_add(za, name.c_str(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        if (idx < 0) {
            // A successful zip_file_add takes over the source. After a failed one it still belongs
            // to this function and has to be freed here.
            if (s)
                zip_source_free(s);
            zip_discard(za);
            return false;
        }
        if (store)
            zip_set_file_compression(za, zip_uint64_t(idx), ZIP_CM_STORE, 0);
    }
    // The entries are compressed and written to disk at this point, so disk errors show up here
    // and not in the loop. A failed zip_close leaves the archive handle allocated, hence the
    // discard.
    if (zip_close(za) != 0) {
        zip_discard(za);
        return false;
    }
    return true;
}

namespace {

// The size must come from the entry's stat record, since it fixes the buffer before the read. An
// entry that cannot be opened gives an empty string, the same result as an entry with no content.
std::string readOne(zip_t* za, zip_uint64_t index, zip_uint64_t size)
{
    std::string data(size_t(size), '\0');
    zip_file_t* f = zip_fopen_index(za, index, 0);
    if (!f)
        return std::string();
    const zip_int64_t got = zip_fread(f, data.data(), size);
    zip_fclose(f);
    // A read error is reported as a negative count and becomes an empty string; a short read keeps
    // just the bytes that arrived, without the zero padding of the buffer.
    data.resize(got < 0 ? 0 : size_t(got));
    return data;
}

}  // namespace

// Failures come back as text instead of an exception, so a failed comparison in a test prints the
// reason. A check that some text is absent also passes on such a marker, so it proves something
// only if the part is known to exist.
std::string readEntry(const QString& path, const std::string& name)
{
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!za)
        return "<no zip>";
    zip_stat_t st;
    std::string data;
    // The lookup is by exact name, with the full path inside the package and no leading slash, for
    // example "xl/workbook.xml". It yields both the index and the size that readOne needs.
    if (zip_stat(za, name.c_str(), 0, &st) == 0)
        data = readOne(za, st.index, st.size);
    else
        data = "<missing " + name + ">";
    zip_close(za);
    return data;
}

// The result has the shape writeZip takes, so a package can be read, changed and written again.
// The map sorts by name, so the archive's own entry order is lost, and of two entries with the
// same name the later one wins.
Parts readParts(const QString& path)
{
    Parts parts;
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!za)
        return parts;
    const zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        // An entry without a readable stat record is left out of the map, while one whose content
        // cannot be read stays in it with an empty string.
        if (zip_stat_index(za, zip_uint64_t(i), 0, &st) == 0)
            parts[st.name] = readOne(za, zip_uint64_t(i), st.size);
    }
    zip_close(za);
    return parts;
}

// A template as a spreadsheet program saves it: shared strings, a shared
// formula, a cross-sheet formula, merges, defined names, print area and titles.
Parts packageFrame(int sheets, bool styles)
{
    // With sheets = 2 and styles set, the sheets get rId1 and rId2 and the styles part rId3. The
    // caller's workbook part has to use the same ids in its sheet list.
    Parts p;
    // Both types and rels stay open XML while entries are appended; their closing tags are added
    // only when they are stored in the map.
    std::string types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>";
    std::string rels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    // Counts from 1 because part names and relationship ids do. With sheets = 0 the loop adds
    // nothing and the frame has no worksheet entries.
    for (int i = 1; i <= sheets; ++i) {
        const std::string n = std::to_string(i);
        types += "<Override PartName=\"/xl/worksheets/sheet" + n
            + ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
        rels += "<Relationship Id=\"rId" + n
            + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet" + n
            + ".xml\"/>";
    }
    if (styles) {
        types += "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
        // The first id after those of the sheets, so it cannot collide with one of them.
        rels += "<Relationship Id=\"rId" + std::to_string(sheets + 1)
            + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>";
    }
    p["[Content_Types].xml"] = types + "</Types>";
    p["_rels/.rels"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
        "</Relationships>";
    p["xl/_rels/workbook.xml.rels"] = rels + "</Relationships>";
    return p;
}

// The tests rely on exact cells, so moving one breaks their expectations. On the second sheet C4
// has only a reference to shared formula 0, defined at C3 as B3*2, so it means B4*2 with the
// cached answer 60. C10 sums C3:C9 to the same 60, and the break with id 8 lies between rows 8 and
// 9.
Parts templateParts()
{
    Parts p;
    p["[Content_Types].xml"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
        "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
        "<Override PartName=\"/xl/worksheets/sheet2.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
        "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
        "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
        "<Override PartName=\"/xl/calcChain.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml\"/>"
        "</Types>";
    p["_rels/.rels"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
        "</Relationships>";
    // The ids here are the ones the workbook's sheet list refers to. Targets are relative to the
    // xl folder, unlike the content type entries, which use absolute part names.
    p["xl/_rels/workbook.xml.rels"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet2.xml\"/>"
        "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
        "<Relationship Id=\"rId4\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>"
        "<Relationship Id=\"rId5\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain\" Target=\"calcChain.xml\"/>"
        "</Relationships>";
    // Names D7 of the first sheet as a formula cell, which gives the tests something that must
    // vanish when the book is rewritten.
    p["xl/calcChain.xml"] = "<calcChain xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><c r=\"D7\" i=\"1\"/></calcChain>";
    // localSheetId is the zero-based position in the sheet list, not the sheetId: 0 is 表紙 and 1 is
    // 内訳. LOCALNAME points at B5, a cell the sheet does not contain, so writing through that name
    // has to create both the row and the cell.
    p["xl/workbook.xml"] = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook ") + kMain + ">"
        "<bookViews><workbookView activeTab=\"1\"/></bookViews>"
        "<sheets><sheet name=\"表紙\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"内訳\" sheetId=\"2\" r:id=\"rId2\"/></sheets>"
        "<definedNames>"
        "<definedName name=\"TOTAL\">'表紙'!$D$6</definedName>"
        "<definedName name=\"LOCALNAME\" localSheetId=\"0\">'表紙'!$B$5</definedName>"
        "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"1\">'内訳'!$A$1:$F$20</definedName>"
        "<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"1\">'内訳'!$1:$2</definedName>"
        "</definedNames><calcPr calcId=\"191029\"/></workbook>";
    // Cells choose their format by position in cellXfs: s="1" is the second record and carries
    // number format 176, while cells without s use record 0.
    p["xl/styles.xml"] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<numFmts count=\"1\"><numFmt numFmtId=\"176\" formatCode=\"#,##0&quot;円&quot;\"/></numFmts>"
        "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"ＭＳ Ｐゴシック\"/><family val=\"3\"/><charset val=\"128\"/><scheme val=\"minor\"/></font></fonts>"
        "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
        "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
        "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
        "<xf numFmtId=\"176\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/></cellXfs>"
        "<cellStyles count=\"1\"><cellStyle name=\"標準\" xfId=\"0\" builtinId=\"0\"/></cellStyles></styleSheet>";
    // 0 見積書, 1 **KAISYA, 2 **KOJI, 3 **M_DATE, 4 **HINMEI, 5 rich text, 6 **SU, 7 合計
    p["xl/sharedStrings.xml"] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"8\" uniqueCount=\"8\">"
        "<si><t>見積書</t><phoneticPr fontId=\"1\"/></si><si><t>**KAISYA</t></si><si><t>**KOJI</t></si><si><t>**M_DATE</t></si>"
        "<si><t>**HINMEI</t></si><si><r><rPr><b/></rPr><t>太字</t></r><r><t xml:space=\"preserve\"> と普通</t></r></si>"
        "<si><t>**SU</t></si><si><t>合計</t></si></sst>";
    // A cell with t="s" holds an index into the shared strings, so B2 with value 1 is **KAISYA.
    // The cached 160 in D7 is 100 from D6 plus 60 from C10 of the other sheet.
    p["xl/worksheets/sheet1.xml"] = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet ") + kMain + ">"
        "<dimension ref=\"A1:D7\"/><sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews>"
        "<sheetFormatPr defaultRowHeight=\"13.5\"/><cols><col min=\"1\" max=\"4\" width=\"12\" customWidth=\"1\"/></cols>"
        "<sheetData>"
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"E1\" t=\"inlineStr\"><is><t>インライン</t></is></c></row>"
        "<row r=\"2\"><c r=\"B2\" t=\"s\"><v>1</v></c><c r=\"C2\" t=\"s\"><v>5</v></c></row>"
        "<row r=\"3\"><c r=\"B3\" t=\"s\"><v>2</v></c></row>"
        "<row r=\"4\"><c r=\"C4\" s=\"1\" t=\"s\"><v>3</v></c></row>"
        "<row r=\"6\"><c r=\"D6\" s=\"1\"><v>100</v></c></row>"
        "<row r=\"7\"><c r=\"D7\"><f>SUM(D5:D6)+'内訳'!C10</f><v>160</v></c></row>"
        "</sheetData><mergeCells count=\"1\"><mergeCell ref=\"A1:C1\"/></mergeCells>"
        "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/></worksheet>";
    // detail row 3 with a shared formula over two rows, total row 10
    p["xl/worksheets/sheet2.xml"] = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet ") + kMain + ">"
        "<dimension ref=\"A1:D10\"/><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews><sheetFormatPr defaultRowHeight=\"13.5\"/>"
        "<sheetData>"
        "<row r=\"3\" ht=\"20\" customHeight=\"1\"><c r=\"A3\" t=\"s\"><v>4</v></c><c r=\"B3\" t=\"s\"><v>6</v></c><c r=\"C3\" s=\"1\"><f t=\"shared\" ref=\"C3:C4\" si=\"0\">B3*2</f><v>0</v></c></row>"
        "<row r=\"4\"><c r=\"B4\"><v>30</v></c><c r=\"C4\" s=\"1\"><f t=\"shared\" si=\"0\"/><v>60</v></c></row>"
        "<row r=\"10\"><c r=\"A10\" t=\"s\"><v>7</v></c><c r=\"C10\"><f>SUM(C3:C9)</f><v>60</v></c><c r=\"D10\"><f>'表紙'!D6</f><v>100</v></c></row>"
        "</sheetData><mergeCells count=\"2\"><mergeCell ref=\"A10:B10\"/><mergeCell ref=\"D3:E3\"/></mergeCells>"
        "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>"
        "<rowBreaks count=\"1\" manualBreakCount=\"1\"><brk id=\"8\" max=\"16383\" man=\"1\"/></rowBreaks></worksheet>";
    return p;
}


// Takes the map by value, so the caller's parts stay as they were. The first sheet and the content
// types must already be present with their closing tags, because the new elements are inserted
// just before those.
Parts withDrawing(Parts p)
{
    auto& sheet = p["xl/worksheets/sheet1.xml"];
    // The schema wants the drawing element after the page margins, and these are the last element
    // of the first sheet. The id leads to the picture through two relationship parts: rIdPic to
    // the drawing, then rIdImg to the image.
    sheet.insert(sheet.rfind("</worksheet>"), "<drawing r:id=\"rIdPic\"/>");
    p["xl/worksheets/_rels/sheet1.xml.rels"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rIdPic\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing\" Target=\"../drawings/drawing1.xml\"/>"
        "</Relationships>";
    // Anchor columns and rows count from zero, so column 2, row 1 is C2 and column 4, row 4 is E5.
    p["xl/drawings/drawing1.xml"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
        "<xdr:twoCellAnchor editAs=\"oneCell\"><xdr:from><xdr:col>2</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>1</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from>"
        "<xdr:to><xdr:col>4</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>4</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to>"
        "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"2\" name=\"印影\"/><xdr:cNvPicPr/></xdr:nvPicPr>"
        "<xdr:blipFill><a:blip xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" r:embed=\"rIdImg\"/></xdr:blipFill>"
        "<xdr:spPr><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic><xdr:clientData/></xdr:twoCellAnchor></xdr:wsDr>";
    p["xl/drawings/_rels/drawing1.xml.rels"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rIdImg\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" Target=\"../media/image1.png\"/>"
        "</Relationships>";
    // Only the eight signature bytes are those of a PNG file; what follows is plain text, so an
    // image decoder could not load this part.
    p["xl/media/image1.png"] = std::string("\x89PNG\r\n\x1a\n", 8) + "not decoded by the layer";
    auto& ct = p["[Content_Types].xml"];
    // The template declares default types just for rels and xml, so the picture's extension and
    // the drawing part need entries of their own.
    ct.insert(ct.rfind("</Types>"),
              "<Default Extension=\"png\" ContentType=\"image/png\"/>"
              "<Override PartName=\"/xl/drawings/drawing1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.drawing+xml\"/>");
    return p;
}

}  // namespace xlsx_books
