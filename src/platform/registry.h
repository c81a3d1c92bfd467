#pragma once
// String values of the current user's registry hive, read from the Wine prefix's user.reg.
//
// The hive is a text file: "[Key\\Path] stamp" lines open a key, value lines follow:
//   "Name"="text"          string        @="text"  the key's default value
//   "Name"=str(2):"text"   expandable string (str(7): multi-string)
//   "Name"=hex(1):41,00,\  string as UTF-16LE bytes, continued on the next line
//     00,00
// Key and value names compare without regard to case. Inside quotes, "\\" is a backslash, "\""
// a quote, "\xNNNN" a UTF-16 code unit, "\NNN" an octal one, and \a \b \e \f \n \r \t \v the C
// control characters.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace kao::platform {

enum class Hive { CurrentUser };

// A hive larger than this is not read: a real user.reg is a few megabytes at most.
inline constexpr qint64 kMaxHiveBytes = 64 * 1024 * 1024;
// An expanded string longer than this stays unexpanded (Windows paths end far below it).
inline constexpr qsizetype kMaxExpandedChars = 32767;

enum class RegValueType { String, ExpandString, MultiString, Other };

struct RegValue {
    RegValueType type = RegValueType::Other;
    QString data;  // the decoded text, for the string types only; may hold NUL characters
};

// The value of a key in hive text; nullopt when the key or value is missing or malformed.
std::optional<RegValue> FindRegValue(QByteArrayView hive, QStringView keyPath, QStringView valueName);

// %NAME% replaced by the hive's own "Volatile Environment" (then "Environment") string values,
// names compared without regard to case; names it does not hold stay as they are.
QString ExpandRegString(QByteArrayView hive, const QString& text);

// The string value as ReadRegString gives it, from hive text: cut at its first NUL (so a value of
// one NUL character gives an empty string), str(2)/hex(2) values expanded; other value types
// and any failure give an empty string.
QString RegStringFromHive(QByteArrayView hive, QStringView keyPath, QStringView valueName);

// The file that holds a hive in the current Wine prefix.
QString HiveFilePath(Hive hive);

// The text of a hive file; nullopt when it cannot be read or is larger than kMaxHiveBytes.
std::optional<QByteArray> ReadHiveFile(const QString& path);

// keyPath as Windows writes it ("Software\Zemtra\Velmora13\Install"). A missing prefix, hive,
// key or value gives an empty string, never an error.
QString ReadRegString(Hive hive, const QString& keyPath, const QString& valueName);

}  // namespace kao::platform
