#pragma once
// A throw-away home folder for the Wine prefix search: $HOME points at it, $WINEPREFIX is unset
// and the default prefix is in use for the object's lifetime.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace kao::platform::testing {

class FakeHome {
public:
    FakeHome();
    ~FakeHome();
    FakeHome(const FakeHome&) = delete;
    FakeHome& operator=(const FakeHome&) = delete;

    bool isValid() const { return dir_.isValid(); }
    // The home folder, or a path under it.
    QString path(const QString& relative = QString()) const;

    // A Wine prefix at relative: drive_c/, dosdevices/c: -> ../drive_c and, unless hive is empty,
    // user.reg holding it. Returns its canonical path (empty on failure).
    QString makePrefix(const QString& relative, const QByteArray& hive = QByteArray()) const;
    // A file at relative, parents made.
    bool writeFile(const QString& relative, const QByteArray& bytes) const;
    // A symbolic link at relative, parents made, pointing at target as written.
    bool link(const QString& target, const QString& relative) const;

private:
    QTemporaryDir dir_;
    QByteArray savedHome_;
    QByteArray savedPrefix_;
    bool hadPrefix_ = false;
};

}  // namespace kao::platform::testing
