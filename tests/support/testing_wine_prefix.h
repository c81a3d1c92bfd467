#pragma once
// A throw-away Wine prefix for tests: a temporary folder with drive_c/, dosdevices/c: -> ../drive_c
// and z: -> /, and $WINEPREFIX pointing at it for the object's lifetime.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace kao::platform::testing {

class FakeWinePrefix {
public:
    FakeWinePrefix();
    ~FakeWinePrefix();
    FakeWinePrefix(const FakeWinePrefix&) = delete;
    FakeWinePrefix& operator=(const FakeWinePrefix&) = delete;

    bool isValid() const { return valid_; }
    QString root() const { return dir_.path(); }
    // The native folder behind C:\ (canonical, as the drive mapping gives it).
    QString driveC() const;

    // Writes user.reg with this text; returns false on failure.
    bool writeUserReg(const QByteArray& text) const;
    // Copies a hive file in as user.reg.
    bool copyUserReg(const QString& path) const;
    // Creates a folder under drive_c (path with "/"), returns its native path.
    QString makeFolder(const QString& relative) const;
    // Creates an empty file under drive_c (parents too), returns its native path.
    QString makeFile(const QString& relative) const;

private:
    QTemporaryDir dir_;
    QByteArray savedPrefix_;
    bool hadPrefix_ = false;
    bool valid_ = false;
};

// The lines Wine writes at the top of user.reg, to put before a test's keys.
QByteArray UserRegHeader();

}  // namespace kao::platform::testing
