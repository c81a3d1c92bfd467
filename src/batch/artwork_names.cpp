/*
 * Reads portrait file names into a CG number and an optional size. It also orders names the way a
 * file manager does: runs of digits compare by numeric value, and other characters compare
 * case-folded.
 */
#include "batch/artwork_names.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace kao::batch {

std::optional<ArtworkName> ParseArtworkName(const QString& fileName)
{
    // The name is up to six digits, then _L, _M or _S in either case, then one extension. For
    // example, "1500_m.png" gives CG 1500 with size index 1, the position of "M" in "LMS".
    static const QRegularExpression sized(u"^(\\d{1,6})_([LMS])\\.[^.]+$"_s, QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression whole(u"^(\\d{1,6})\\.[^.]+$"_s);
    if (const auto m = sized.match(fileName); m.hasMatch())
        return ArtworkName{m.captured(1).toInt(), static_cast<PortraitSize>(u"LMS"_s.indexOf(m.captured(2).toUpper()))};
    if (const auto m = whole.match(fileName); m.hasMatch()) return ArtworkName{m.captured(1).toInt(), std::nullopt};
    return std::nullopt;
}

bool NameOrderLess(const QString& a, const QString& b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            // Compared by value: leading zeros aside, the longer run is the larger, else digit by digit.
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit()) ++ei;
            while (ej < b.size() && b[ej].isDigit()) ++ej;
            qsizetype si = i, sj = j;
            while (si + 1 < ei && a[si].digitValue() == 0) ++si;
            while (sj + 1 < ej && b[sj].digitValue() == 0) ++sj;
            if (ei - si != ej - sj) return ei - si < ej - sj;
            for (; si < ei; ++si, ++sj)
                if (a[si].digitValue() != b[sj].digitValue()) return a[si].digitValue() < b[sj].digitValue();
            i = ei;
            j = ej;
            continue;
        }
        const QChar ca = a[i].toCaseFolded(), cb = b[j].toCaseFolded();
        if (ca != cb) return ca < cb;
        ++i;
        ++j;
    }
    // When one name runs out first, the shorter remainder sorts first. On a full tie, such as
    // "a01" against "a1", plain character order decides, which puts "a01" first.
    if ((a.size() - i) != (b.size() - j)) return (a.size() - i) < (b.size() - j);
    return a < b;
}

}  // namespace kao::batch
