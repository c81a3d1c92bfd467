/*
 * Gathers the files and folders of both library sets of a path set and puts those that exist under
 * a file-system watcher. Each file or folder event adds any listed path that has appeared since,
 * then restarts a single-shot timer. `changed` fires only once no event has restarted the timer
 * for kQuietMs.
 */
#include "browser/library_watch.h"

#include <QFileInfo>

#include "config/save_journal.h"
#include "library/originals_store.h"
#include "library/set_access.h"
#include "platform/native_path.h"

namespace kao::browser {
namespace {

// Long enough for one save's bursts to end, short enough to show the result at once.
constexpr int kQuietMs = 200;

QString Q(const std::string& path) { return platform::FromNativePath(path); }

}  // namespace

LibraryWatch::LibraryWatch(QObject* parent) : QObject(parent)
{
    quiet_.setSingleShot(true);
    quiet_.setInterval(kQuietMs);
    connect(&quiet_, &QTimer::timeout, this, &LibraryWatch::changed);
    // A file that is replaced or removed can leave Qt's watcher, so each event first takes back
    // whatever exists again.
    const auto stir = [this] {
        addExisting();
        quiet_.start();
    };
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, stir);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, stir);
}

void LibraryWatch::watch(const config::PathSet& paths)
{
    // The watcher is emptied first, so a new path set replaces the old one; the call is skipped
    // when nothing is watched.
    if (const QStringList old = watcher_.files() + watcher_.directories(); !old.isEmpty()) watcher_.removePaths(old);
    paths_.clear();
    for (LibrarySet set : {LibrarySet::Main, LibrarySet::Added}) {
        const library::SetPaths files = config::LibrarySetPaths(paths, set);
        const library::OriginalsStore store(library::SetOriginalsFolder(files));
        paths_ << Q(store.folder());
        for (const std::string& file : files) {
            paths_ << Q(file) << QFileInfo(Q(file)).absolutePath() << Q(store.fileFolder(file));
        }
    }
    // Several files in one folder give that folder once.
    paths_.removeDuplicates();
    addExisting();
}

void LibraryWatch::again() { quiet_.start(); }

void LibraryWatch::addExisting()
{
    const QStringList watched = watcher_.files() + watcher_.directories();
    QStringList added;
    for (const QString& path : paths_)
        if (!watched.contains(path) && QFileInfo::exists(path)) added << path;
    if (!added.isEmpty()) watcher_.addPaths(added);
}

}  // namespace kao::browser
