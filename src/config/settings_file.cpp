#include "config/settings_file.h"

#include <QFile>

#include <string>

#include "common/number_reader.h"
#include "platform/ansi_text.h"

using namespace Qt::StringLiterals;

namespace kao::config {
namespace {

const SettingInfo& InfoOf(SettingKey key)
{
    for (const SettingInfo& info : kSettings)
        if (info.key == key) return info;
    return kSettings[0];
}

// The value of the key in the file at path, nullopt when no line has it; an unreadable file
// shows its warning and counts as a missing key.
std::optional<QString> LookUp(const QString& path, QStringView key, platform::DialogService& dialogs)
{
    const std::optional<QString> text = LoadSettingsText(TrimBlanks(path));
    if (!text) {
        // Read before any window exists: the box has no owner to ask for it.
        dialogs.ShowMessage(nullptr, {platform::MessageIcon::Warning, std::nullopt, u"无法加载配置文件！"_s + path,
                                      platform::MessageButtons::Ok});
        return std::nullopt;
    }
    return FindSettingLine(*text, key);
}

}  // namespace

QString SettingName(SettingKey key)
{
    return QString::fromUtf16(InfoOf(key).name);
}

PathMode PathModeOf(double autoReadPath)
{
    if (autoReadPath == 1) return PathMode::Registry;
    if (autoReadPath == 0) return PathMode::Manual;
    return PathMode::Unset;
}

QString DecodeSettingsText(QByteArrayView bytes)
{
    if (bytes.isValidUtf8()) return QString::fromUtf8(bytes);
    return platform::DecodeAnsiText(bytes);
}

std::optional<QString> LoadSettingsText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxSettingsFileBytes) return std::nullopt;
    const QByteArray bytes = file.read(kMaxSettingsFileBytes + 1);
    if (bytes.isEmpty() || bytes.size() > kMaxSettingsFileBytes) return std::nullopt;
    return DecodeSettingsText(bytes);
}

std::optional<QString> FindSettingLine(QStringView text, QStringView key)
{
    const QString wanted = TrimBlanks(key);
    const qsizetype k = wanted.size();
    qsizetype start = text.indexOf(u'\n');  // line 1 is skipped whatever it holds
    while (start >= 0 && start < text.size()) {
        ++start;
        qsizetype end = text.indexOf(u'\n', start);
        QStringView line = text.sliced(start, (end < 0 ? text.size() : end) - start);
        if (line.endsWith(u'\r')) line.chop(1);
        // The character right after the key is skipped whatever it is: "=" in files the tool writes.
        if (line.size() >= k && line.first(k).compare(wanted, Qt::CaseInsensitive) == 0)
            return line.size() > k ? line.sliced(k + 1).toString() : QString();
        start = end;
    }
    return std::nullopt;
}

QString ReadSetting(const QString& path, const QString& key, platform::DialogService& dialogs)
{
    return LookUp(path, key, dialogs).value_or(QString());
}

QString ReadSetting(const QString& path, SettingKey key, platform::DialogService& dialogs)
{
    const SettingInfo& info = InfoOf(key);
    return LookUp(path, info.name, dialogs).value_or(QString::fromUtf16(info.defaultValue));
}

double SettingNumber(QStringView text) { return ReadLeadingNumber({text.utf16(), static_cast<std::size_t>(text.size())}).value; }

QString TrimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ') ++begin;
    while (end > begin && text[end - 1] == u' ') --end;
    return text.sliced(begin, end - begin).toString();
}

}  // namespace kao::config
