#pragma once
// The conversions for Qt texts, for the windows: GbToBig5(label->text()) and back.

#include <QString>

#include "text/code_tables.h"
#include "text/script.h"

namespace kao::text {

inline QString GbToBig5(const QString& text)
{
    return QString::fromStdString(GbToBig5(std::string_view(text.toStdString())));
}

inline QString Big5ToGb(const QString& text)
{
    return QString::fromStdString(Big5ToGb(std::string_view(text.toStdString())));
}

// A simplified text as a window shows it in a script.
inline QString InScript(const QString& simplified, Script script)
{
    return script == Script::Traditional ? GbToBig5(simplified) : simplified;
}

}  // namespace kao::text
