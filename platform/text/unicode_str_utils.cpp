#include "platform/text/unicode_str_utils.h"

namespace UnicodeStrUtils {

int CountCharsP(const char16_t *p)
{
    int n = 0;
    if (!p)
        return 0;
    for (; *p; ++p) {
        if (!IsLowSurrogateUnit(*p))
            ++n;
    }
    return n;
}

int CountChars(const QString &s)
{
    return CountCharsP(reinterpret_cast<const char16_t *>(s.utf16()));
}

TCharRange GetCharRange(const QString &s, int index, int count)
{
    TCharRange r{index, index + count - 1, count};
    if (s.isEmpty())
        return r;
    r = TCharRange{};
    const char16_t *u = reinterpret_cast<const char16_t *>(s.utf16());
    const int len = static_cast<int>(s.size());
    int pos = 0;  // 0-based unit position
    int i = 0;
    while (pos < len && u[pos] != 0 && r.EndIndex == 0 && i - index < count) {
        ++i;
        if (i == index)
            r.StartIndex = pos + 1;
        if (IsHighSurrogateUnit(u[pos])) {
            if (i == index + count - 1)
                r.EndIndex = pos + 2;
            ++pos;
            if (pos >= len || u[pos] == 0)
                break;
        } else if (i == index + count - 1) {
            r.EndIndex = pos + 1;
        }
        ++pos;
    }
    if (r.EndIndex == 0 && i - index < count)
        r.EndIndex = len;
    r.UnitCount = r.EndIndex - r.StartIndex + 1;
    return r;
}

void DeleteChars(QString &s, int index, int count)
{
    TCharRange r = GetCharRange(s, index, count);
    if (r.StartIndex > 0)
        s.remove(r.StartIndex - 1, r.UnitCount);  // remove clamps at the end
}

QString CutToChars(const QString &s, int width)
{
    if (CountChars(s) <= width)
        return s;
    QString out = s;
    DeleteChars(out, width + 1, static_cast<int>(out.size()));
    return out;
}

bool NormalizeText(const QString &src, QString &dest, int form)
{
    dest.clear();
    if (src.isEmpty())
        return true;
    switch (form) {
    case 1:
        dest = src.normalized(QString::NormalizationForm_C);
        return true;
    case 2:
        dest = src.normalized(QString::NormalizationForm_D);
        return true;
    case 5:
        dest = src.normalized(QString::NormalizationForm_KC);
        return true;
    case 6:
        dest = src.normalized(QString::NormalizationForm_KD);
        return true;
    default:
        return false;
    }
}

}  // namespace UnicodeStrUtils
