#include "platform/personal_folder.h"

#include "os/windows_services.h"

namespace kao::platform {

// As the shell gives it, with "\" separators: it is shown and written into Set.ini as it stands.
QString GetMyDocumentsPath()
{
    return QString::fromStdString(os::DocumentsFolder());
}

}  // namespace kao::platform
