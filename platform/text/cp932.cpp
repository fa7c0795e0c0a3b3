#include "platform/text/cp932.h"

#include <QtGlobal>

#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace text {
namespace {

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr const char *kUtf16 = "UTF-16LE";
#else
constexpr const char *kUtf16 = "UTF-16BE";
#endif

// One converter per thread and direction, opened on first use. glibc loads
// the CP932 module once; opening a descriptor per call would cost more than
// converting a short field.
class Converter {
public:
    Converter(const char *to, const char *from) : cd_(iconv_open(to, from))
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    iconv_t reset()
    {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        return cd_;
    }

private:
    iconv_t cd_;
};

iconv_t toCp932()
{
    thread_local Converter c("CP932", kUtf16);
    return c.reset();
}

iconv_t fromCp932()
{
    thread_local Converter c(kUtf16, "CP932");
    return c.reset();
}

}  // namespace

QByteArray ToCp932(const QString &s, bool *lossless)
{
    bool exact = true;
    // A UTF-16 unit never needs more than two CP932 bytes, so the result fits
    // one buffer and the text is converted in long runs between the
    // characters that need a replacement.
    QByteArray out(s.size() * 2, Qt::Uninitialized);
    char *in = const_cast<char *>(reinterpret_cast<const char *>(s.utf16()));
    size_t inLeft = size_t(s.size()) * 2;
    char *dst = out.data();
    size_t outLeft = size_t(out.size());
    iconv_t cd = toCp932();
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &dst, &outLeft) != size_t(-1))
            break;
        if (errno != EILSEQ && errno != EINVAL)
            throw std::runtime_error("CP932 conversion failed");
        // No CP932 form (or a lone surrogate): one "?" for the whole character.
        const char16_t unit = *reinterpret_cast<const char16_t *>(in);
        size_t skip = 2;
        if (QChar::isHighSurrogate(unit) && inLeft >= 4
            && QChar::isLowSurrogate(*reinterpret_cast<const char16_t *>(in + 2)))
            skip = 4;
        in += skip;
        inLeft -= skip;
        *dst++ = '?';
        --outLeft;
        exact = false;
        cd = toCp932();
    }
    out.truncate(qsizetype(dst - out.data()));
    // A look-alike (¥, 〜, −, ...) takes the bytes of another character and
    // would be read back as that one.
    if (lossless)
        *lossless = exact && FromCp932(out) == s;
    return out;
}

namespace {

// The place of the first character from `from` on that CP932 has no bytes
// for; -1 when it has bytes for all.
qsizetype firstWithoutBytes(const QString &s, qsizetype from)
{
    const char16_t *units = reinterpret_cast<const char16_t *>(s.utf16());
    // Converted into a scratch buffer; the converter stops on the first
    // character it has no bytes for.
    char scratch[1024];
    char *in = const_cast<char *>(reinterpret_cast<const char *>(units + from));
    size_t inLeft = size_t(s.size() - from) * 2;
    iconv_t cd = toCp932();
    while (inLeft > 0) {
        char *dst = scratch;
        size_t outLeft = sizeof scratch;
        if (iconv(cd, &in, &inLeft, &dst, &outLeft) != size_t(-1))
            break;
        if (errno == E2BIG)
            continue;
        if (errno != EILSEQ && errno != EINVAL)
            throw std::runtime_error("CP932 conversion failed");
        return qsizetype(reinterpret_cast<const char16_t *>(in) - units);
    }
    return -1;
}

// Whether the text comes back from its CP932 bytes as it was.
bool comesBack(QStringView s)
{
    const QString text = s.toString();
    return FromCp932(ToCp932(text)) == text;
}

}  // namespace

qsizetype FirstNonCp932(const QString &s)
{
    // Plain ASCII (the most of a list's values) needs no converter; CP932
    // gives every ASCII character back as it was.
    const char16_t *units = reinterpret_cast<const char16_t *>(s.utf16());
    qsizetype i = 0;
    while (i < s.size() && units[i] < 0x80)
        ++i;
    if (i == s.size())
        return -1;
    const qsizetype lacking = firstWithoutBytes(s, i);
    const qsizetype end = lacking < 0 ? s.size() : lacking;
    // Before it, a look-alike (¥ as \, 〜 as ～) has bytes but is read back
    // as another character: the first such one counts as well. The whole
    // run is compared once; only a run that differs is looked at character
    // by character.
    const QStringView run(s.constData() + i, end - i);
    if (comesBack(run))
        return lacking;
    for (qsizetype k = i; k < end;) {
        const qsizetype len = k + 1 < end && s[k].isHighSurrogate() && s[k + 1].isLowSurrogate() ? 2 : 1;
        if (units[k] >= 0x80 && !comesBack(QStringView(s.constData() + k, len)))
            return k;
        k += len;
    }
    return lacking;
}

bool Cp932Check::add(const QString &section, qsizetype row, const QString &column, const QString &value)
{
    const qsizetype at = FirstNonCp932(value);
    if (at < 0)
        return true;
    ++count_;
    if (first_.size() < keep_) {
        Miss m;
        m.section = section;
        m.row = row;
        m.column = column;
        const bool pair = at + 1 < value.size() && value[at].isHighSurrogate() && value[at + 1].isLowSurrogate();
        m.character = value.mid(at, pair ? 2 : 1);
        m.value = value;
        first_.append(m);
    }
    return false;
}

QString Cp932Question(const Cp932Check &check)
{
    constexpr qsizetype kShownLength = 30;
    QString text = QStringLiteral("ANSI (Shift_JIS) では書き込めない文字を含む値が %1 件あります。\r\n\r\n").arg(check.count());
    for (const Cp932Check::Miss &m : check.first()) {
        QString place = m.section;
        if (m.row > 0)
            place += QStringLiteral("%1行目").arg(m.row);
        if (!m.column.isEmpty())
            place += QStringLiteral("「%1」").arg(m.column);
        const char32_t code = m.character.size() == 2 ? QChar::surrogateToUcs4(m.character[0], m.character[1])
                                                      : char32_t(m.character[0].unicode());
        QString value = m.value;
        value.replace(u'\r', u' ').replace(u'\n', u' ');
        if (value.size() > kShownLength) {
            value.truncate(kShownLength);
            if (value.back().isHighSurrogate())
                value.chop(1);
            value += u'…';
        }
        QString codePoint = QStringLiteral("U+") + QString::number(quint32(code), 16).toUpper().rightJustified(4, u'0');
        // A look-alike: what the file would give back in its place.
        const QByteArray bytes = ToCp932(m.character);
        if (!bytes.contains('?'))
            codePoint += QStringLiteral(" →「%1」").arg(FromCp932(bytes));
        text += QStringLiteral("　%1　文字「%2」(%3)　%4\r\n").arg(place, m.character, codePoint, value);
    }
    if (check.count() > check.first().size())
        text += QStringLiteral("　ほか %1 件\r\n").arg(check.count() - check.first().size());
    text += QStringLiteral("\r\nUTF-8で書き込みますか？\r\n「いいえ」を選ぶと書き込みを中止します。");
    return text;
}

QString FromCp932(const QByteArray &bytes, bool *ok)
{
    bool valid = true;
    // Each byte gives at most one UTF-16 unit.
    QString out(bytes.size(), Qt::Uninitialized);
    char *in = const_cast<char *>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char *dst = reinterpret_cast<char *>(out.data());
    size_t outLeft = size_t(out.size()) * 2;
    iconv_t cd = fromCp932();
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &dst, &outLeft) != size_t(-1))
            break;
        if (errno != EILSEQ && errno != EINVAL)
            throw std::runtime_error("CP932 conversion failed");
        // Not CP932 (EILSEQ) or a lead byte cut off at the end (EINVAL):
        // replace one byte and go on with the next.
        *reinterpret_cast<char16_t *>(dst) = u'\xFFFD';
        dst += 2;
        outLeft -= 2;
        ++in;
        --inLeft;
        valid = false;
        cd = fromCp932();
    }
    out.truncate(qsizetype(dst - reinterpret_cast<char *>(out.data())) / 2);
    if (ok)
        *ok = valid;
    return out;
}

}  // namespace text
