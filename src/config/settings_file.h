#pragma once
// Reading Set.ini, the configuration file beside the programs. The settings tool writes it as
// 13 lines: a section line, comments starting with ";", and KEY=value lines.

#include "platform/dialogs.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace kao::config {

enum class SettingKey { AutoReadPath, GamePath, EditDataPath, AddedLibraryFolder };

struct SettingInfo {
    SettingKey key;
    const char16_t* name;          // as written in Set.ini
    const char16_t* defaultValue;  // when no line has the key
};

inline constexpr SettingInfo kSettings[] = {
    {SettingKey::AutoReadPath, u"AUTOREADPATH", u""},  // empty counts as 0: manual paths
    {SettingKey::GamePath, u"GAMEPATH", u""},
    {SettingKey::EditDataPath, u"WJDAT", u""},
    {SettingKey::AddedLibraryFolder, u"EDITKAOPATH", u""},
};

QString SettingName(SettingKey key);

// Where the game folder comes from, by the number of AUTOREADPATH.
enum class PathMode { Registry, Manual, Unset };
PathMode PathModeOf(double autoReadPath);

// A larger Set.ini is not read: the tool writes a few hundred bytes.
inline constexpr qint64 kMaxSettingsFileBytes = 1024 * 1024;

// Set.ini text: UTF-8 when the bytes are valid UTF-8, else GBK (read as GB18030, its superset),
// the code page the settings tool writes on the systems it was made for.
QString DecodeSettingsText(QByteArrayView bytes);

// The whole text of a settings file, or nullopt when it cannot be read or holds no line at all
// (zero bytes), both of which count as unreadable.
std::optional<QString> LoadSettingsText(const QString& path);

// The value of the first line after line 1 whose first k characters equal the key, letter case
// aside (k = the length of the key without blanks at its ends): the rest of the line after the
// one character that follows the key, unchanged. nullopt when no line matches. Lines end in
// LF or CR LF.
std::optional<QString> FindSettingLine(QStringView text, QStringView key);

// ReadSetting: the path trimmed of blanks, then FindSettingLine. An unreadable file shows a
// warning "无法加载配置文件！" followed by the path as passed, and gives an empty value; a key
// that no line has gives an empty value.
QString ReadSetting(const QString& path, const QString& key, platform::DialogService& dialogs);
// The same by key, with the key's default when no line has it.
QString ReadSetting(const QString& path, SettingKey key, platform::DialogService& dialogs);

// The number at the start of the text: an optional sign, digits, a decimal part and an exponent,
// with blanks anywhere in it skipped ("1 2" is 12); text that starts otherwise counts 0.
double SettingNumber(QStringView text);

// Leading and trailing spaces removed (only spaces: other characters belong to the value).
QString TrimBlanks(QStringView text);

}  // namespace kao::config
