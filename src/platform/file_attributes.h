#pragma once
// The read-only, hidden and system attributes of a file, kept the way Wine keeps them: read-only
// is the owner's write bit; hidden and system live in the "user.DOSATTRIB" extended attribute
// (hex text such as "0x22"), and a name beginning with a dot is hidden as well. On Windows they
// are the system's own attributes.

#include "common/result.h"

#include <QByteArrayView>
#include <QString>

namespace kao::platform {

struct FileAttributes {
    bool readOnly = false;
    bool hidden = false;
    bool system = false;
};

// The Windows attribute bits we read from user.DOSATTRIB.
inline constexpr unsigned kDosReadOnly = 0x01;
inline constexpr unsigned kDosHidden = 0x02;
inline constexpr unsigned kDosSystem = 0x04;
inline constexpr unsigned kDosArchive = 0x20;

// The bits of a user.DOSATTRIB value: hex text up to the first NUL, with or without "0x";
// anything else gives 0.
unsigned ParseDosAttrib(QByteArrayView value);

// Paths go through LocalPath. A missing file is an error ("file-missing").
Result<FileAttributes> ReadFileAttributes(const QString& path);

// Sets the attributes to normal: gives the owner the write bit and drops user.DOSATTRIB (hidden,
// system, archive), touching no other mode bit. A dot name stays hidden: the name is not ours to
// change. Errors: "file-missing", "attributes-unchangeable".
Status SetAttributesNormal(const QString& path);

// SetAttributesNormal for a file that exists; a missing file is left alone and is no error.
Status ClearReadOnly(const QString& path);

}  // namespace kao::platform
