// Reads a template source statement by statement and writes each one into a
// new workbook at once; the book is written only when every statement went in.
#include "templates/template_source.h"

#include "platform/xlsx/xlsx.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringConverter>

#include <cmath>
#include <map>
#include <optional>
#include <vector>

namespace tpl {

SourceError::SourceError(const QString& message) : std::runtime_error(message.toStdString()) {}

namespace {

// A statement's problem; the reader adds the source's name and line.
struct Problem {
    QString text;
};

[[noreturn]] void problem(const QString& text)
{
    throw Problem{text};
}

struct Token {
    enum Kind { Word, Text, Formula } kind;
    QString text;
};

using Statement = std::vector<Token>;

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == QChar(0x3000);
}

// The statements of one line.
std::vector<Statement> split(const QString& line)
{
    std::vector<Statement> out(1);
    qsizetype i = 0;
    const qsizetype n = line.size();
    auto commentAt = [&](qsizetype p) { return line[p] == u'#' && (p + 1 == n || isBlank(line[p + 1])); };
    while (i < n) {
        if (isBlank(line[i])) {
            ++i;
            continue;
        }
        if (commentAt(i))
            break;
        const QChar c = line[i];
        if (c == u';') {
            out.emplace_back();
            ++i;
        } else if (c == u'"') {
            QString t;
            ++i;
            bool closed = false;
            while (i < n) {
                if (line[i] == u'"') {
                    if (i + 1 < n && line[i + 1] == u'"') {
                        t += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                t += line[i++];
            }
            if (!closed)
                problem(QStringLiteral("閉じる \" がありません"));
            if (i < n && !isBlank(line[i]) && line[i] != u';')
                problem(QStringLiteral("\" の後に空白がありません"));
            out.back().push_back({Token::Text, t});
        } else if (c == u'=') {
            // the rest of the line up to a comment outside the formula's texts
            qsizetype e = i + 1;
            bool quoted = false;
            for (; e < n; ++e) {
                if (line[e] == u'"')
                    quoted = !quoted;
                else if (!quoted && isBlank(line[e - 1]) && commentAt(e))
                    break;
            }
            const QString f = line.mid(i + 1, e - i - 1).trimmed();
            if (f.isEmpty())
                problem(QStringLiteral("= の後に計算式がありません"));
            out.back().push_back({Token::Formula, f});
            i = e;
            break;
        } else {
            const qsizetype s = i;
            while (i < n && !isBlank(line[i]) && line[i] != u';' && line[i] != u'"')
                ++i;
            out.back().push_back({Token::Word, line.mid(s, i - s)});
        }
    }
    std::erase_if(out, [](const Statement& s) { return s.empty(); });
    return out;
}

struct Border {
    int line = 0;
    qint64 colour = 0x80000000;
};

// A named cell format: what it sets, and nothing else.
struct Style {
    std::optional<QString> font;
    std::optional<double> size;
    std::optional<bool> bold, italic, underline, wrap, shrink;
    std::optional<qint64> colour, fill;
    std::optional<Border> left, right, top, bottom;
    std::optional<int> horz, vert, indent;
    std::optional<QString> format;

    void takeOver(const Style& o)
    {
        auto take = [](auto& mine, const auto& theirs) {
            if (theirs)
                mine = theirs;
        };
        take(font, o.font);
        take(size, o.size);
        take(bold, o.bold);
        take(italic, o.italic);
        take(underline, o.underline);
        take(wrap, o.wrap);
        take(shrink, o.shrink);
        take(colour, o.colour);
        take(fill, o.fill);
        take(left, o.left);
        take(right, o.right);
        take(top, o.top);
        take(bottom, o.bottom);
        take(horz, o.horz);
        take(vert, o.vert);
        take(indent, o.indent);
        take(format, o.format);
    }

    void apply(xlsx::XlsAttr a) const
    {
        if (font)
            a.PutFontName(*font);
        if (size)
            a.PutFontSize(*size);
        if (bold || italic)
            a.PutFontStyle((bold.value_or(false) ? 1 : 0) | (italic.value_or(false) ? 2 : 0));
        if (underline)
            a.PutFontULine(*underline ? 1 : 0);
        if (colour)
            a.PutFontColor(*colour);
        if (fill)
            a.PutBackColor(*fill);
        if (left)
            a.PutLineLeft(left->line, left->colour);
        if (right)
            a.PutLineRight(right->line, right->colour);
        if (top)
            a.PutLineTop(top->line, top->colour);
        if (bottom)
            a.PutLineBottom(bottom->line, bottom->colour);
        if (horz)
            a.PutPosHorz(*horz);
        if (vert)
            a.PutPosVert(*vert);
        if (indent)
            a.PutIndent(*indent);
        if (wrap)
            a.PutWrap(*wrap);
        if (shrink)
            a.PutShrink(*shrink);
        if (format)
            a.PutFormat(*format);
    }
};

int pick(const QString& word, const std::vector<std::pair<const char*, int>>& table, const QString& what)
{
    for (const auto& [name, value] : table)
        if (word == QLatin1String(name))
            return value;
    QStringList names;
    for (const auto& e : table)
        names << QLatin1String(e.first);
    problem(QStringLiteral("%1 %2 はありません（%3）").arg(what, word, names.join(QStringLiteral(", "))));
}

const std::vector<std::pair<const char*, int>> kLines = {
    {"none", 0}, {"thin", 1}, {"medium", 2}, {"dashed", 3}, {"dotted", 4}, {"thick", 5}, {"double", 6}, {"hair", 7}};
const std::vector<std::pair<const char*, int>> kHorz = {{"general", 0}, {"left", 1},    {"center", 2},
                                                        {"right", 3},   {"fill", 4},    {"justify", 5},
                                                        {"distributed", 7}};
const std::vector<std::pair<const char*, int>> kVert = {
    {"top", 1}, {"center", 2}, {"bottom", 3}, {"justify", 4}, {"distributed", 5}};
const std::vector<std::pair<const char*, int>> kPaper = {{"a3", 8}, {"a4", 9},  {"a5", 11},
                                                         {"b4", 12}, {"b5", 13}, {"letter", 1}};

// The tokens of one statement, read from the front.
class Reader {
public:
    explicit Reader(const Statement& s) : s_(s) {}
    bool atEnd() const { return i_ >= s_.size(); }
    const Token& peek() const { return s_[i_]; }
    const Token& next(const QString& what)
    {
        if (atEnd())
            problem(QStringLiteral("%1 がありません").arg(what));
        return s_[i_++];
    }
    QString word(const QString& what)
    {
        const Token& t = next(what);
        if (t.kind != Token::Word)
            problem(QStringLiteral("%1 が必要です").arg(what));
        return t.text;
    }
    // A word or a quoted text.
    QString name(const QString& what)
    {
        const Token& t = next(what);
        if (t.kind == Token::Formula)
            problem(QStringLiteral("%1 が必要です").arg(what));
        return t.text;
    }
    QString text(const QString& what)
    {
        const Token& t = next(what);
        if (t.kind != Token::Text)
            problem(QStringLiteral("%1 は \"...\" で書いてください").arg(what));
        return t.text;
    }
    double number(const QString& what, double lo, double hi)
    {
        const QString w = word(what);
        bool ok = false;
        const double v = w.toDouble(&ok);
        if (!ok || !std::isfinite(v))
            problem(QStringLiteral("%1 %2 は数ではありません").arg(what, w));
        if (v < lo || v > hi)
            problem(QStringLiteral("%1 %2 は %3〜%4 の範囲にありません").arg(what, w).arg(lo).arg(hi));
        return v;
    }
    int integer(const QString& what, int lo, int hi)
    {
        const double v = number(what, lo, hi);
        if (v != int(v))
            problem(QStringLiteral("%1 %2 は整数ではありません").arg(what).arg(v));
        return int(v);
    }
    void end()
    {
        if (!atEnd())
            problem(QStringLiteral("余分な %1 があります").arg(peek().kind == Token::Formula ? QStringLiteral("=")
                                                                                            : peek().text));
    }

private:
    const Statement& s_;
    size_t i_ = 0;
};

qint64 colourOf(const QString& w)
{
    static const QRegularExpression rgb(QStringLiteral("^#([0-9A-Fa-f]{2})([0-9A-Fa-f]{2})([0-9A-Fa-f]{2})$"));
    const auto m = rgb.match(w);
    if (!m.hasMatch())
        problem(QStringLiteral("色 %1 は #RRGGBB で書いてください").arg(w));
    // the layer's colours are 0x00BBGGRR
    return m.captured(1).toInt(nullptr, 16) | (m.captured(2).toInt(nullptr, 16) << 8)
           | (m.captured(3).toInt(nullptr, 16) << 16);
}

// "A" -> 0; -1 when the text is no column.
int columnOf(const QString& w)
{
    static const QRegularExpression re(QStringLiteral("^[A-Z]{1,3}$"));
    if (!re.match(w).hasMatch())
        return -1;
    int c = 0;
    for (QChar ch : w)
        c = c * 26 + (ch.unicode() - 'A' + 1);
    return c <= 16384 ? c - 1 : -1;
}

// "C:D" or "C" as first and last 0-based column.
std::pair<int, int> columnsOf(const QString& w)
{
    const QStringList p = w.split(u':');
    const int a = columnOf(p.front()), b = p.size() == 2 ? columnOf(p.back()) : a;
    if (p.size() > 2 || a < 0 || b < a)
        problem(QStringLiteral("列 %1 は A や C:D のように書いてください").arg(w));
    return {a, b};
}

// "3:5" or "3" as first and last 0-based row.
std::pair<int, int> rowsOf(const QString& w)
{
    const QStringList p = w.split(u':');
    bool ok1 = false, ok2 = true;
    const int a = p.front().toInt(&ok1);
    const int b = p.size() == 2 ? p.back().toInt(&ok2) : a;
    if (p.size() > 2 || !ok1 || !ok2 || a < 1 || b < a || b > 1048576)
        problem(QStringLiteral("行 %1 は 3 や 3:5 のように書いてください").arg(w));
    return {a - 1, b - 1};
}

bool isCellRef(const QString& w, bool& range)
{
    static const QRegularExpression re(QStringLiteral("^[A-Z]{1,3}[1-9][0-9]{0,6}(:[A-Z]{1,3}[1-9][0-9]{0,6})?$"));
    range = w.contains(u':');
    return re.match(w).hasMatch();
}

class Builder {
public:
    explicit Builder(const QString& outPath) { book_.NewBook(outPath); }

    void run(const Statement& st)
    {
        Reader r(st);
        const Token& first = r.next(QStringLiteral("命令"));
        const QString w = first.text;
        bool range = false;
        if (first.kind != Token::Word)
            problem(QStringLiteral("行の始めに命令かセル番地が必要です"));
        if (w == QLatin1String("book"))
            bookStatement(r);
        else if (w == QLatin1String("sheet"))
            sheetStatement(r);
        else if (w == QLatin1String("style"))
            styleStatement(r);
        else if (w == QLatin1String("page"))
            pageStatement(r);
        else if (w == QLatin1String("area")) {
            sheet();
            book_.SetPrintArea(r.word(QStringLiteral("印刷範囲")));
        } else if (w == QLatin1String("width"))
            widthStatement(r);
        else if (w == QLatin1String("height"))
            heightStatement(r);
        else if (w == QLatin1String("merge")) {
            sheet();
            book_.MergeCells(r.word(QStringLiteral("結合する範囲")));
        } else if (w == QLatin1String("name"))
            nameStatement(r);
        else if (isCellRef(w, range))
            cellStatement(r, w, range);
        else
            problem(QStringLiteral("命令 %1 はありません").arg(w));
        r.end();
    }

    void finish()
    {
        if (!sheets_)
            problem(QStringLiteral("sheet がひとつもありません"));
        book_.SetSheetNo(0);
        book_.CloseTemplate();  // its variables are what later fills it
    }

private:
    void sheet() const
    {
        if (!sheets_)
            problem(QStringLiteral("この命令の前に sheet が必要です"));
    }

    void bookStatement(Reader& r)
    {
        if (sheets_)
            problem(QStringLiteral("book は最初の sheet より前に書いてください"));
        const QString what = r.word(QStringLiteral("book の項目"));
        if (what != QLatin1String("font"))
            problem(QStringLiteral("book の項目 %1 はありません（font）").arg(what));
        const QString name = r.text(QStringLiteral("フォント名"));
        book_.SetDefaultFont(name, r.number(QStringLiteral("フォントサイズ"), 1, 409));
    }

    void sheetStatement(Reader& r)
    {
        const QString name = r.name(QStringLiteral("シート名"));
        if (sheets_ == 0)
            book_.RenameSheet(0, name);
        else
            book_.SetSheetNo(book_.AddSheet(name));
        ++sheets_;
    }

    void styleStatement(Reader& r)
    {
        const QString name = r.word(QStringLiteral("書式名"));
        static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_-]*$"));
        static const QStringList items = {
            QStringLiteral("font"),        QStringLiteral("size"),         QStringLiteral("bold"),
            QStringLiteral("italic"),      QStringLiteral("underline"),    QStringLiteral("wrap"),
            QStringLiteral("shrink"),
            QStringLiteral("color"),       QStringLiteral("fill"),         QStringLiteral("border"),
            QStringLiteral("border-left"), QStringLiteral("border-right"), QStringLiteral("border-top"),
            QStringLiteral("border-bottom"), QStringLiteral("align"),      QStringLiteral("valign"),
            QStringLiteral("indent"),      QStringLiteral("format")};
        if (!re.match(name).hasMatch())
            problem(QStringLiteral("書式名 %1 は英字で始まる英数字にしてください").arg(name));
        if (items.contains(name))
            problem(QStringLiteral("書式名 %1 は書式の項目の名前なので使えません").arg(name));
        if (styles_.count(name))
            problem(QStringLiteral("書式 %1 はすでにあります").arg(name));
        Style s;
        if (r.atEnd())
            problem(QStringLiteral("書式 %1 に項目がありません").arg(name));
        while (!r.atEnd()) {
            const QString item = r.word(QStringLiteral("書式の項目"));
            auto border = [&]() {
                Border b;
                b.line = pick(r.word(QStringLiteral("罫線の種類")), kLines, QStringLiteral("罫線の種類"));
                if (!r.atEnd() && r.peek().kind == Token::Word && r.peek().text.startsWith(u'#'))
                    b.colour = colourOf(r.word(QStringLiteral("色")));
                return b;
            };
            if (auto it = styles_.find(item); it != styles_.end())
                s.takeOver(it->second);
            else if (item == QLatin1String("font"))
                s.font = r.text(QStringLiteral("フォント名"));
            else if (item == QLatin1String("size"))
                s.size = r.number(QStringLiteral("フォントサイズ"), 1, 409);
            else if (item == QLatin1String("bold"))
                s.bold = true;
            else if (item == QLatin1String("italic"))
                s.italic = true;
            else if (item == QLatin1String("underline"))
                s.underline = true;
            else if (item == QLatin1String("wrap"))
                s.wrap = true;
            else if (item == QLatin1String("shrink"))
                s.shrink = true;
            else if (item == QLatin1String("color"))
                s.colour = colourOf(r.word(QStringLiteral("文字の色")));
            else if (item == QLatin1String("fill")) {
                const QString c = r.word(QStringLiteral("塗りつぶしの色"));
                s.fill = c == QLatin1String("none") ? qint64(0x80000000) : colourOf(c);
            } else if (item == QLatin1String("border")) {
                const Border b = border();
                s.left = s.right = s.top = s.bottom = b;
            } else if (item == QLatin1String("border-left"))
                s.left = border();
            else if (item == QLatin1String("border-right"))
                s.right = border();
            else if (item == QLatin1String("border-top"))
                s.top = border();
            else if (item == QLatin1String("border-bottom"))
                s.bottom = border();
            else if (item == QLatin1String("align"))
                s.horz = pick(r.word(QStringLiteral("横位置")), kHorz, QStringLiteral("横位置"));
            else if (item == QLatin1String("valign"))
                s.vert = pick(r.word(QStringLiteral("縦位置")), kVert, QStringLiteral("縦位置"));
            else if (item == QLatin1String("indent"))
                s.indent = r.integer(QStringLiteral("インデント"), 0, 250);
            else if (item == QLatin1String("format"))
                s.format = r.text(QStringLiteral("表示形式"));
            else
                problem(QStringLiteral("書式の項目 %1 はありません").arg(item));
        }
        styles_.emplace(name, s);
    }

    void pageStatement(Reader& r)
    {
        sheet();
        if (r.atEnd())
            problem(QStringLiteral("page の項目がありません"));
        while (!r.atEnd()) {
            const QString item = r.word(QStringLiteral("page の項目"));
            if (item == QLatin1String("landscape") || item == QLatin1String("portrait")) {
                book_.SetLandscape(item == QLatin1String("landscape"));
            } else if (item == QLatin1String("paper")) {
                book_.SetPaperSize(pick(r.word(QStringLiteral("用紙")), kPaper, QStringLiteral("用紙")));
            } else if (item == QLatin1String("fit")) {
                const int wide = r.integer(QStringLiteral("横のページ数"), 0, 32767);
                book_.SetFitToPage(wide, r.integer(QStringLiteral("縦のページ数"), 0, 32767));
            } else if (item == QLatin1String("scale")) {
                book_.SetScale(r.integer(QStringLiteral("倍率"), 10, 400));
            } else if (item == QLatin1String("titles")) {
                const int a = r.integer(QStringLiteral("印刷タイトルの最初の行"), 1, 1048576);
                const int b = r.integer(QStringLiteral("印刷タイトルの最後の行"), a, 1048576);
                book_.SetPrintTitles(a - 1, b - 1);
            } else if (item == QLatin1String("margins")) {
                double mm[6] = {0, 0, 0, 0, -1, -1};
                const char* const what[] = {"左", "右", "上", "下", "ヘッダー", "フッター"};
                for (int i = 0; i < 6; ++i) {
                    // header and footer may be left out: the next item is a word then
                    bool isNumber = false;
                    if (i == 4 && !r.atEnd() && r.peek().kind == Token::Word)
                        r.peek().text.toDouble(&isNumber);
                    if (i == 4 && !isNumber)
                        break;
                    mm[i] = r.number(QStringLiteral("%1の余白").arg(QString::fromUtf8(what[i])), 0, 500);
                }
                if (mm[4] < 0) {
                    // header and footer halfway into the top and bottom margins
                    mm[4] = mm[2] / 2;
                    mm[5] = mm[3] / 2;
                }
                book_.SetMargins(mm[0], mm[1], mm[2], mm[3], mm[4], mm[5]);
            } else {
                problem(QStringLiteral("page の項目 %1 はありません").arg(item));
            }
        }
    }

    void widthStatement(Reader& r)
    {
        sheet();
        do {
            const auto [a, b] = columnsOf(r.word(QStringLiteral("列")));
            const double w = r.number(QStringLiteral("列幅"), 0, 255);
            for (int c = a; c <= b; ++c)
                book_.SetColWidth(c, w);
        } while (!r.atEnd());
    }

    void heightStatement(Reader& r)
    {
        sheet();
        do {
            const QString rows = r.word(QStringLiteral("行"));
            if (rows == QLatin1String("default")) {
                book_.SetDefaultRowHeight(r.number(QStringLiteral("行の高さ"), 0.25, 409));
                continue;
            }
            const auto [a, b] = rowsOf(rows);
            const double h = r.number(QStringLiteral("行の高さ"), 0, 409);
            for (int row = a; row <= b; ++row)
                book_.SetRowHeight(row, h);
        } while (!r.atEnd());
    }

    void nameStatement(Reader& r)
    {
        sheet();
        QString name = r.name(QStringLiteral("名前"));
        const bool local = name == QLatin1String("local") && !r.atEnd();
        if (local)
            name = r.name(QStringLiteral("名前"));
        book_.AddName(name, r.name(QStringLiteral("参照")), local);
    }

    void cellStatement(Reader& r, const QString& ref, bool range)
    {
        sheet();
        Style s;
        bool styled = false;
        while (!r.atEnd() && r.peek().kind == Token::Word) {
            const QString w = r.peek().text;
            auto it = styles_.find(w);
            if (it == styles_.end()) {
                bool isNumber = false;
                w.toDouble(&isNumber);
                if (isNumber)
                    break;
                problem(QStringLiteral("書式 %1 はありません").arg(w));
            }
            r.next(QString());
            s.takeOver(it->second);
            styled = true;
        }
        xlsx::XlsCell cell = book_.Cell(ref);
        if (styled)
            s.apply(cell.Attr());
        if (r.atEnd()) {
            if (!styled)
                problem(QStringLiteral("セル %1 に書式も値もありません").arg(ref));
            return;
        }
        if (range)
            problem(QStringLiteral("範囲 %1 には値を書けません（書式だけです）").arg(ref));
        const Token& v = r.next(QStringLiteral("値"));
        switch (v.kind) {
        case Token::Text:
            cell.PutStr(v.text);
            break;
        case Token::Formula:
            cell.PutFunc(v.text);
            break;
        case Token::Word: {
            bool ok = false;
            const double d = v.text.toDouble(&ok);
            if (!ok)
                problem(QStringLiteral("値 %1 は数でも \"...\" でもありません").arg(v.text));
            cell.PutDouble(d);
            break;
        }
        }
    }

    xlsx::TXlsx book_;
    std::map<QString, Style> styles_;
    int sheets_ = 0;
};

}  // namespace

void BuildTemplate(const QString& text, const QString& sourceName, const QString& outPath)
{
    Builder b(outPath);
    const QStringList lines = text.split(u'\n');
    int lineNo = 0;
    auto where = [&](const QString& why) {
        return SourceError(lineNo > 0 ? QStringLiteral("%1:%2: %3").arg(sourceName).arg(lineNo).arg(why)
                                      : QStringLiteral("%1: %2").arg(sourceName, why));
    };
    for (const QString& line : lines) {
        ++lineNo;
        try {
            for (const Statement& st : split(line))
                b.run(st);
        } catch (const Problem& p) {
            throw where(p.text);
        } catch (const xlsx::XlsxError& e) {
            throw where(e.message());
        }
    }
    lineNo = 0;
    try {
        b.finish();
    } catch (const Problem& p) {
        throw where(p.text);
    } catch (const xlsx::XlsxError& e) {
        throw where(e.message());
    }
}

void BuildTemplateFile(const QString& sourcePath, const QString& outPath)
{
    QFile f(sourcePath);
    const QString name = QFileInfo(sourcePath).fileName();
    if (!f.open(QIODevice::ReadOnly))
        throw SourceError(QStringLiteral("%1: 読めません（%2）").arg(sourcePath, f.errorString()));
    const QByteArray bytes = f.readAll();
    auto decode = QStringDecoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decode(bytes);
    if (decode.hasError())
        throw SourceError(QStringLiteral("%1: UTF-8 ではありません").arg(name));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    BuildTemplate(text, name, outPath);
}

}  // namespace tpl
