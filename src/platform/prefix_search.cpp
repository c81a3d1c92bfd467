#include "platform/prefix_search.h"

#include "platform/registry.h"
#include "platform/steam_libraries.h"
#include "platform/vdf.h"
#include "platform/wine_prefix.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace kao::platform {
namespace {

// Steam installations under the home folder: the usual link, the data folder, the Flatpak's.
constexpr const char16_t* kSteamFolders[] = {
    u".steam/steam",
    u".local/share/Steam",
    u".var/app/com.valvesoftware.Steam/.local/share/Steam",
    u".var/app/com.valvesoftware.Steam/data/Steam",
};

// Folders under the home folder whose every sub-folder may be a prefix, in search order.
constexpr const char16_t* kPrefixFolders[] = {
    u"Games",                                                // Lutris
    u"Games/Heroic/Prefixes",                                // Heroic
    u"Games/Heroic/Prefixes/default",                        // Heroic, newer versions
    u".local/share/bottles/bottles",                         // Bottles
    u".var/app/com.usebottles.bottles/data/bottles/bottles",  // Bottles, Flatpak
    u".PlayOnLinux/wineprefix",                              // PlayOnLinux
};

QString Canonical(const QString& path)
{
    // canonicalFilePath resolves links and gives an empty string for a path that does not exist,
    // which callers treat as absent.
    return QFileInfo(path).canonicalFilePath();
}

// path and folder canonical.
bool IsInside(const QString& path, const QString& folder)
{
    if (path.isEmpty() || folder.isEmpty()) return false;
    // The separator is appended so that a sibling sharing a name prefix does not count: "/a/bc" is
    // not inside "/a/b".
    return path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

class Candidates {
public:
    void Add(const QString& prefix)
    {
        // Duplicates are dropped before the cap is checked, so a repeated prefix never triggers
        // the warning, and the warning is printed once however many more are refused.
        if (seen_.contains(prefix)) return;
        if (list_.size() == kMaxWinePrefixes) {
            if (!warned_)
                qWarning().noquote() << QStringLiteral("Wine 前缀超过 %1 个，其余的不再查找").arg(kMaxWinePrefixes);
            warned_ = true;
            return;
        }
        seen_.insert(prefix);
        list_.append(prefix);
    }

    QStringList list() const { return list_; }

private:
    QStringList list_;
    QSet<QString> seen_;
    bool warned_ = false;
};

// Each sub-folder of folder, followed by tail, that exists and stays inside folder.
void AddSubfolders(const QString& folder, const QString& tail, Candidates& out)
{
    const QString root = Canonical(folder);
    if (root.isEmpty() || !QFileInfo(root).isDir()) return;
    QStringList names;
    QDirIterator entries(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    // At most kMaxFolderEntries names are read and then sorted, so their order does not depend on
    // the listing; when a folder holds more than that, which names are kept still does.
    while (names.size() < kMaxFolderEntries && entries.hasNext()) {
        entries.next();
        names.append(entries.fileName());
    }
    names.sort();
    for (const QString& name : names) {
        // tail (such as "/pfx") is appended before the path is made canonical, so the existence
        // and containment checks apply to the final folder.
        const QString prefix = Canonical(root + u'/' + name + tail);
        if (IsInside(prefix, root) && QFileInfo(prefix).isDir()) out.Add(prefix);
    }
}

// The libraries a Steam folder's libraryfolders.vdf lists; a damaged file gives none, with a warning.
QStringList ListedLibraries(const QString& steam)
{
    const QString path = steam + QStringLiteral("/steamapps/libraryfolders.vdf");
    QFile file(path);
    if (!file.exists()) return {};
    const auto warn = [&](const QString& why) {
        qWarning().noquote() << QStringLiteral("Steam 库列表已跳过：") + path + QStringLiteral("：") + why;
    };
    if (!file.open(QIODevice::ReadOnly)) {
        warn(file.errorString());
        return {};
    }
    // One byte over the limit is enough for the parser to refuse the file.
    auto libraries = SteamLibraryFolders(file.read(kMaxVdfBytes + 1));
    if (!libraries) {
        warn(QString::fromStdString(libraries.error().message));
        return {};
    }
    return *libraries;
}

void AddSteamPrefixes(const QString& home, Candidates& out)
{
    QSet<QString> steams;  // ~/.steam/steam is usually a link to one of the others
    QSet<QString> searched;
    for (const char16_t* folder : kSteamFolders) {
        const QString steam = Canonical(home + u'/' + QString::fromUtf16(folder));
        if (steam.isEmpty() || steams.contains(steam)) continue;
        steams.insert(steam);
        // The Steam folder is its own first library; listed libraries with relative paths are
        // ignored.
        QStringList libraries{steam};
        for (const QString& listed : ListedLibraries(steam))
            if (QDir::isAbsolutePath(listed)) libraries.append(listed);
        for (const QString& library : libraries) {
            const QString canonical = Canonical(library);
            // searched is shared across Steam folders, so a library listed by two installations is
            // scanned once.
            if (canonical.isEmpty() || searched.contains(canonical)) continue;
            searched.insert(canonical);
            AddSubfolders(canonical + QStringLiteral("/steamapps/compatdata"), QStringLiteral("/pfx"), out);
        }
    }
}

bool HoldsValue(const QString& prefix, const QString& keyPath, const QString& valueName)
{
    const QString hive = Canonical(prefix + QStringLiteral("/user.reg"));
    // A user.reg that is a link leading out of the prefix is refused before it is read.
    if (!IsInside(hive, Canonical(prefix))) return false;
    const auto text = ReadHiveFile(hive);
    return text && !RegStringFromHive(*text, keyPath, valueName).isEmpty();
}

}  // namespace

QStringList WinePrefixCandidates(const QString& home)
{
    Candidates out;
    if (const QString wine = Canonical(home + QStringLiteral("/.wine")); QFileInfo(wine).isDir()) out.Add(wine);
    AddSteamPrefixes(home, out);
    for (const char16_t* folder : kPrefixFolders) AddSubfolders(home + u'/' + QString::fromUtf16(folder), QString(), out);
    return out.list();
}

std::optional<QString> FirstPrefixHolding(const QStringList& prefixes, const QString& keyPath,
                                          const QString& valueName)
{
    // Prefixes are tried in list order, so the earlier search locations win when several hold the
    // value.
    for (const QString& prefix : prefixes)
        if (HoldsValue(prefix, keyPath, valueName)) return prefix;
    return std::nullopt;
}

}  // namespace kao::platform
