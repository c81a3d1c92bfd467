#pragma once
// Qt's own translation, so that standard buttons and file dialogs speak the interface's language.

#include <QString>

namespace kao::platform {

// Loads "qtbase_<locale>" from Qt's translations folder and installs it into the running
// application. Returns false when the file is missing or no application exists; the programs
// then simply keep Qt's English button texts.
bool InstallQtTranslation(const QString& locale = QStringLiteral("zh_CN"));

}  // namespace kao::platform
