#pragma once
// The Windows services the programs use where the system has them: the current user's registry,
// the shell's documents folder and the file attributes. Text and paths are UTF-8.

#include <optional>
#include <string>

namespace kao::os {

// The string value valueName under the current user's keyPath ("Software\Maker\Game\Install"),
// cut at its first NUL; an expandable string has its %NAME%s expanded. nullopt when the key or
// the value is missing, or the value is not a string.
std::optional<std::string> ReadUserRegistryString(const std::string& keyPath, const std::string& valueName);

// The current user's documents folder as the shell knows it, without a trailing separator; empty
// when the shell has none.
std::string DocumentsFolder();

struct FileAttributes {
    bool readOnly = false;
    bool hidden = false;
    bool system = false;
    bool operator==(const FileAttributes&) const = default;
};

// The attributes of an existing file or folder; nullopt when there is none.
std::optional<FileAttributes> ReadFileAttributes(const std::string& path);

// Sets the attributes to normal: read-only, hidden, system and archive cleared. 0 on success,
// else the system's error number (GetLastError).
unsigned long SetAttributesNormal(const std::string& path);

// The folder of the running executable, without a trailing separator.
std::string ExecutableFolder();

}  // namespace kao::os
