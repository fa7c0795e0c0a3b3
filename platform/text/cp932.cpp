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
    if (lossless)
        *lossless = exact;
    return out;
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
