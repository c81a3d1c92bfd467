/*
 * Writes each caption-table text of one window, in the chosen script, onto its named control, and
 * returns the names no control took.
 */
#include "platform/widgets/captions.h"

#include "platform/widgets/controls.h"
#include "text/code_tables.h"

namespace kao::platform {

QStringList ApplyCaptions(QWidget& window, text::CaptionWindow which, Edition edition, text::Script script)
{
    QStringList missing;
    for (const text::Caption& c : text::CaptionTable(edition)) {
        if (c.window != which) continue;
        const QString caption = QString::fromStdString(text::CaptionText(c, script, text::ProgramCodeTables()));
        // A control that is found by name but is neither a button nor a label also counts as
        // missing.
        if (!platform::SetCaptionByName(window, c.control, c.index, caption))
            missing << platform::ControlName(QString::fromLatin1(c.control.data(), static_cast<qsizetype>(c.control.size())),
                                             c.index);
    }
    return missing;
}

}  // namespace kao::platform
