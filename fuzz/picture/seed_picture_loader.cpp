// Writes a few small pictures as a starting corpus: BMPs of 24 and 8 bits (with a palette and
// without one), a PNG and a JPEG, and the BMP header that once overflowed the completeness
// check, so that the fuzzer starts past the headers. Usage: seed_fuzz_picture_loader DIR
#include <QBuffer>
#include <QFile>
#include <QCoreApplication>
#include <QImage>

using namespace Qt::StringLiterals;

namespace {

bool Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray Encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    const QCoreApplication app(argc, argv);  // finds the JPEG plugin
    const QString dir = QString::fromLocal8Bit(argv[1]) + u'/';
    QImage rgb(6, 5, QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) rgb.setPixel(x, y, qRgb(x * 40, y * 50, 90));
    QByteArray paletteless = Encoded(rgb, "BMP");
    paletteless[28] = 8;  // bits per pixel: 8 over 24-bit rows, and no colours before them
    bool ok = Write(dir + u"rgb.bmp"_s, Encoded(rgb, "BMP")) &&
              Write(dir + u"indexed.bmp"_s, Encoded(rgb.convertToFormat(QImage::Format_Indexed8), "BMP")) &&
              Write(dir + u"paletteless.bmp"_s, paletteless) && Write(dir + u"rgb.png"_s, Encoded(rgb, "PNG")) &&
              Write(dir + u"rgb.jpg"_s, Encoded(rgb, "JPG"));
    ok = ok && Write(dir + u"overflow.bmp"_s, QByteArray::fromHex("424dffd8ffdaffff00412f004000000000000000035a340000412f00400000000000"));
    return ok ? 0 : 1;
}
