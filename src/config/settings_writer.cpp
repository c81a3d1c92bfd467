/*
 * Builds the settings file's text from the values, encodes it with the platform's ANSI text
 * encoder and writes it atomically to the given path. A failed write becomes a
 * "settings-unwritable" error that carries the path and the library's message.
 */
#include "config/settings_writer.h"

#include <QFile>

#include "config/settings_file.h"
#include "library/file.h"
#include "platform/ansi_text.h"
#include "platform/native_path.h"

using namespace Qt::StringLiterals;

namespace kao::config {

QByteArray SettingsFileBytes(const SettingsValues& v)
{
    // Only the AUTOREADPATH choice and the three trimmed paths change with the values; the other
    // lines are written as they stand, the third one empty.
    const QString lines[] = {
        u"[Velmora13]"_s,
        u";1为自动读取注册表"_s,
        QString(),
        v.manual ? u"AUTOREADPATH=0"_s : u"AUTOREADPATH=1"_s,
        u";当AUTOREADPATH=0 时下面设置有效"_s,
        u";新武将数据库"_s,
        u"WJDAT="_s + TrimBlanks(v.editDataPath),
        u";注：目标最后面，一定要加 \\"_s,
        u";例   GAMEPATH=e:\\Velmora13\\"_s,
        u";主头像库路径"_s,
        u"GAMEPATH="_s + TrimBlanks(v.gameFolder),
        u";扩屏头像库路径"_s,
        u"EDITKAOPATH="_s + TrimBlanks(v.addedFolder),
    };
    QString text;
    // Every line ends in CR LF, the last one included, so the file ends with a line break.
    for (const QString& line : lines) text += line + u"\r\n"_s;
    return platform::EncodeAnsiText(text);
}

Status WriteSettingsFile(const QString& path, const SettingsValues& values)
{
    const QByteArray bytes = SettingsFileBytes(values);
    // Written whole, flushed and renamed into place: a full disk leaves the earlier file.
    if (auto s = library::WriteFileAtomically(platform::NativePath(path),
                                              reinterpret_cast<const uint8_t*>(bytes.constData()),
                                              static_cast<std::size_t>(bytes.size()));
        !s)
        return MakeError("settings-unwritable", (path + u" 无法写入："_s + QString::fromStdString(s.error().message)).toStdString());
    return Ok();
}

}  // namespace kao::config
