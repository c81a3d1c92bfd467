#pragma once
// The demo installation's Set.ini: manual paths to its own game folder.

#include <QString>

#include "common/result.h"

namespace kao::tool {

Status WriteDemoSettings(const QString& programFolder, const QString& gameFolder, const QString& addedFolder,
                         const QString& editDataPath);

}  // namespace kao::tool
