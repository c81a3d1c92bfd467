/*
 * Finds the Wine prefix in use and turns Windows drive-letter paths into native paths through that
 * prefix's dosdevices links. A prefix chosen in the program is kept in one static shared by every
 * caller.
 */
#include "platform/wine_prefix.h"

#include <QDir>
#include <QFileInfo>

namespace kao::platform {
namespace {

QString& ChosenPrefix()
{
    // A function-local static, so it is built on first use whichever caller comes first.
    static QString chosen;
    return chosen;
}

}  // namespace

QString WinePrefix()
{
    const QString prefix = qEnvironmentVariable("WINEPREFIX");
    // The environment wins even over a prefix chosen with UseWinePrefix.
    if (!prefix.isEmpty()) return prefix;
    if (!ChosenPrefix().isEmpty()) return ChosenPrefix();
    return QDir::homePath() + QStringLiteral("/.wine");
}

void UseWinePrefix(const QString& prefix)
{
    ChosenPrefix() = prefix;
}

bool IsWindowsDrivePath(QStringView path)
{
    if (path.size() < 2 || path[1] != u':') return false;
    const char16_t letter = path[0].toLower().unicode();
    // "1:" fails here; "c:" and "C:" pass.
    if (letter < u'a' || letter > u'z') return false;
    // A drive-relative path such as "C:foo" is rejected.
    return path.size() == 2 || path[2] == u'\\' || path[2] == u'/';
}

std::optional<QString> MapWindowsPath(const QString& path, const QString& prefix)
{
    if (!IsWindowsDrivePath(path)) return std::nullopt;
    const QString devices = prefix + QStringLiteral("/dosdevices/");
    QString target;
    // Wine names its links in lower case; a hand-made prefix may not.
    for (const QChar letter : {path[0].toLower(), path[0].toUpper()}) {
        // canonicalFilePath follows the link and is empty when the link or its target does not
        // exist.
        target = QFileInfo(devices + letter + u':').canonicalFilePath();
        if (!target.isEmpty()) break;
    }
    if (target.isEmpty()) return std::nullopt;

    QString rest = path.mid(2);
    rest.replace(u'\\', u'/');
    QString mapped = QDir::cleanPath(target + u'/' + rest);
    // cleanPath drops a trailing slash: "C:\games\" gives rest "/games/", and the slash lost by
    // cleanPath is put back.
    if (rest.endsWith(u'/') && !mapped.endsWith(u'/')) mapped += u'/';
    return mapped;
}

}  // namespace kao::platform
