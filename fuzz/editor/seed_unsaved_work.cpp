// Writes a few whole recovery files as a starting corpus, so that the fuzzer begins past the
// checksum. Usage: seed_fuzz_unsaved_work DIR
#include <QFile>
#include <QImage>

#include "editor/unsaved_work.h"

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    const QString dir = QString::fromLocal8Bit(argv[1]);
    kao::editor::UnsavedWork none, some;
    none.cg = 3;
    some.cg = 1300;
    some.set = kao::LibrarySet::Added;
    some.name = QStringLiteral("名");
    some.libraryPaths = {QStringLiteral("/g/l"), QStringLiteral("/g/m"), QStringLiteral("/g/s")};
    some.fingerprints[2] = kao::library::EntryFingerprint{1024, 16396, 77};
    QImage s(60, 60, QImage::Format_RGB32);
    s.fill(Qt::darkCyan);
    some.pictures[2] = s;
    int n = 0;
    for (const auto* work : {&none, &some}) {
        QFile f(dir + QStringLiteral("/seed") + QString::number(n++));
        if (!f.open(QIODevice::WriteOnly) || f.write(kao::editor::UnsavedWorkBytes(*work)) < 0) return 1;
    }
    return 0;
}
