// Writes a small valid pack as a starting corpus, so the fuzzer begins from a zip whose manifest
// and pictures it can reach. Usage: seed_fuzz_pack_file DIR
#include <QFile>
#include <QImage>
#include <QBuffer>

#include "library/format.h"
#include "pack/pack_file.h"

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    using namespace kao;
    pack::Manifest m;
    m.name = "seed";
    std::vector<QByteArray> pngs;
    for (int s = 0; s < 3; ++s) {
        const auto& d = library::kPortraitDims[s];
        QImage image(d.width, d.height, QImage::Format_RGB32);
        image.fill(qRgb(20 * s, 90, 200));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        pngs.push_back(png);
        m.pictures.push_back({5, static_cast<PortraitSize>(s), pack::Sha256Hex(png), std::string(64, '0'), {}});
    }
    auto bytes = pack::PackBytes(m, pngs);
    QFile out(QString::fromLocal8Bit(argv[1]) + QStringLiteral("/seed.kaopack"));
    return bytes && out.open(QIODevice::WriteOnly) && out.write(*bytes) == bytes->size() ? 0 : 1;
}
