#pragma once
// Text in the ANSI code page of the systems the game is made for, as Set.ini keeps it: GBK (code
// page 936). Written and read as GB18030, GBK's superset, where the system's converter has it
// (Linux); as code page 936 itself on Windows.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace kao::platform {

// A character the code page lacks becomes "?".
QByteArray EncodeAnsiText(const QString& text);
// A byte sequence the code page cannot read becomes U+FFFD.
QString DecodeAnsiText(QByteArrayView bytes);

}  // namespace kao::platform
