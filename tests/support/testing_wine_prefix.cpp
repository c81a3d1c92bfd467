/*
 * FakeWinePrefix builds a prefix layout in a temporary folder and points WINEPREFIX at it. On
 * destruction it restores the previous value, or unsets the variable if it had none. The helpers
 * place user.reg at the root and create folders and files under the canonical drive_c path.
 */
#include "testing_wine_prefix.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kao::platform::testing {

FakeWinePrefix::FakeWinePrefix()
    : savedPrefix_(qgetenv("WINEPREFIX")), hadPrefix_(qEnvironmentVariableIsSet("WINEPREFIX"))
{
    if (!dir_.isValid()) return;
    const QString root = dir_.path();
    // valid_ holds only when both folders and both drive links are made; the && chain stops at the
    // first failure.
    valid_ = QDir(root).mkpath(QStringLiteral("drive_c")) && QDir(root).mkpath(QStringLiteral("dosdevices")) &&
             QFile::link(QStringLiteral("../drive_c"), root + QStringLiteral("/dosdevices/c:")) &&
             QFile::link(QStringLiteral("/"), root + QStringLiteral("/dosdevices/z:"));
    qputenv("WINEPREFIX", QFile::encodeName(root));
}

FakeWinePrefix::~FakeWinePrefix()
{
    if (hadPrefix_)
        qputenv("WINEPREFIX", savedPrefix_);
    else
        qunsetenv("WINEPREFIX");
}

QString FakeWinePrefix::driveC() const
{
    // canonicalFilePath returns an empty string when drive_c does not exist.
    return QFileInfo(root() + QStringLiteral("/drive_c")).canonicalFilePath();
}

bool FakeWinePrefix::writeUserReg(const QByteArray& text) const
{
    QFile file(root() + QStringLiteral("/user.reg"));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

bool FakeWinePrefix::copyUserReg(const QString& path) const
{
    // QFile::copy does not overwrite an existing file, so any earlier user.reg is removed first.
    QFile::remove(root() + QStringLiteral("/user.reg"));
    return QFile::copy(path, root() + QStringLiteral("/user.reg"));
}

QString FakeWinePrefix::makeFolder(const QString& relative) const
{
    const QString path = driveC() + u'/' + relative;
    QDir().mkpath(path);
    return path;
}

QString FakeWinePrefix::makeFile(const QString& relative) const
{
    const QString path = driveC() + u'/' + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    return path;
}

QByteArray UserRegHeader()
{
    return QByteArrayLiteral("WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n\n#arch=win64\n\n");
}

}  // namespace kao::platform::testing
