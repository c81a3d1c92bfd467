/*
 * Splits the common options out of the argument list and, before Qt starts, switches screenshot
 * runs to the offscreen platform. ParseCommonOptions walks the arguments once, writing each known
 * option's value through a member pointer and keeping every other argument, in order, in rest.
 */
#include "platform/common_options.h"

#include <array>

namespace kao::platform {

Result<CommonOptions> ParseCommonOptions(const QStringList& args)
{
    CommonOptions options;
    struct Option {
        QString name;
        QString CommonOptions::*field;
    };
    const std::array<Option, 2> known{{{QStringLiteral("--home"), &CommonOptions::home},
                                       {QStringLiteral("--screenshot"), &CommonOptions::screenshot}}};
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        bool taken = false;
        for (const Option& option : known) {
            if (arg == option.name) {
                if (i + 1 >= args.size())
                    return MakeError("option-without-value",
                                     "选项 " + option.name.toStdString() + " 缺少参数");
                // The separate form takes the next argument as the value even when it starts with
                // "--": "--home --screenshot" sets home to "--screenshot".
                options.*option.field = args[++i];
                taken = true;
            } else if (arg.startsWith(option.name + u'=')) {
                // "--home=" alone gives an empty value, which the struct reads as not given.
                options.*option.field = arg.mid(option.name.size() + 1);
                taken = true;
            }
            if (taken) break;
        }
        if (!taken) options.rest << arg;
    }
    return options;
}

}  // namespace kao::platform

namespace kao::platform {

void PrepareScreenshotPlatform(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if ((arg == "--screenshot" || arg.startsWith("--screenshot=")) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            return;
        }
    }
}

}  // namespace kao::platform
