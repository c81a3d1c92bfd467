#pragma once
// Tells when another program may have changed the library files the browser shows: the six
// files, the folders they lie in (every save's journal comes and goes there) and the originals
// stores beside them. A burst of changes (one save touches several files) is told once, a moment
// after it ends.

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include "config/path_set.h"

namespace kao::browser {

class LibraryWatch : public QObject {
    Q_OBJECT
public:
    explicit LibraryWatch(QObject* parent = nullptr);

    // Watches the files and folders of both sets of a path set (instead of any before).
    void watch(const config::PathSet& paths);
    // Tells `changed` again after the moment: the last one could not be followed yet.
    void again();

signals:
    void changed();

private:
    // Adds what exists now and is not watched yet: a replaced file or a new store folder.
    void addExisting();

    QFileSystemWatcher watcher_;
    QTimer quiet_;
    QStringList paths_;
};

}  // namespace kao::browser
