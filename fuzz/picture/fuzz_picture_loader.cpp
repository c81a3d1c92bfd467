// Any bytes as a picture file, through the one loader every way in uses: never a crash, never
// an allocation past the loader's limit, and a refused file is always named.

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>

#include "picture/picture_io.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The image readers beyond the built-in ones are plugins, found through the application.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    auto image = kao::picture::DecodePicture(bytes, QStringLiteral("fuzz.pic"));
    if (!image && image.error().message.find("fuzz.pic") == std::string::npos) std::abort();
    return 0;
}
