/*
 * FakeHome points HOME at a temporary folder and unsets WINEPREFIX for its lifetime, then restores
 * both in the destructor. Its helpers create files, links and Wine prefixes under that folder by
 * relative path.
 */
#include "testing_home.h"

#include "platform/wine_prefix.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kao::platform::testing {

FakeHome::FakeHome()
    : savedHome_(qgetenv("HOME")), savedPrefix_(qgetenv("WINEPREFIX")),
      hadPrefix_(qEnvironmentVariableIsSet("WINEPREFIX"))
{
    qputenv("HOME", QFile::encodeName(dir_.path()));
    qunsetenv("WINEPREFIX");
    // UseWinePrefix is called after the environment has changed, here and again in the destructor
    // after restoring it.
    UseWinePrefix(QString());
}

FakeHome::~FakeHome()
{
    qputenv("HOME", savedHome_);
    // hadPrefix_ tells an unset WINEPREFIX apart from an empty one, so the destructor restores
    // exactly the state it found.
    if (hadPrefix_)
        qputenv("WINEPREFIX", savedPrefix_);
    else
        qunsetenv("WINEPREFIX");
    UseWinePrefix(QString());
}

QString FakeHome::path(const QString& relative) const
{
    return relative.isEmpty() ? dir_.path() : dir_.path() + u'/' + relative;
}

QString FakeHome::makePrefix(const QString& relative, const QByteArray& hive) const
{
    const QString root = path(relative);
    if (!QDir().mkpath(root + QStringLiteral("/drive_c")) || !QDir().mkpath(root + QStringLiteral("/dosdevices")) ||
        !QFile::link(QStringLiteral("../drive_c"), root + QStringLiteral("/dosdevices/c:")))
        return {};
    if (!hive.isEmpty() && !writeFile(relative + QStringLiteral("/user.reg"), hive)) return {};
    // canonicalFilePath resolves any symbolic links in the path to the prefix.
    return QFileInfo(root).canonicalFilePath();
}

bool FakeHome::writeFile(const QString& relative, const QByteArray& bytes) const
{
    const QString file = path(relative);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size();
}

bool FakeHome::link(const QString& target, const QString& relative) const
{
    const QString at = path(relative);
    QDir().mkpath(QFileInfo(at).absolutePath());
    return QFile::link(target, at);
}

}  // namespace kao::platform::testing
