// The batch without its window, on pictures and a set made here: names matched to CGs, rows
// prepared by the framing rule with the set's portraits now and after, written all or nothing
// (originals kept, another program's change found under the lock, a stop leaving nothing), and
// made into a pack that leaves the set alone.

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>

#include "batch/artwork_names.h"
#include "batch/batch_rows.h"
#include "batch/batch_session.h"
#include "batch/batch_sources.h"
#include "batch/batch_write.h"
#include "byte_files.h"
#include "common/parallel_for.h"
#include "framing/frame_cut.h"
#include "framing/prepare.h"
#include "library/format.h"
#include "library_fixture.h"
#include "pack/pack_apply.h"
#include "pack/pack_file.h"
#include "pack/pack_make.h"
#include "picture/picture_io.h"
#include "size_limited_run.h"

using namespace Qt::StringLiterals;

namespace kao::batch {
namespace {

using library::testing::ReadBytes;
using library::testing::TempDir;

// A picture with the bench's astronaut pasted into it, so that the detector finds a face.
QImage Artwork(QSize size, int seed)
{
    QImage canvas(size, QImage::Format_RGB32);
    canvas.fill(QColor(40 + seed * 20, 90, 140));
    QPainter p(&canvas);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage face(QStringLiteral(KAO_BENCH_PORTRAITS "/astronaut_L.png"));
    p.drawImage(QRectF(QPointF(size.width() * 0.3, size.height() * 0.15), QSizeF(face.size()) * (size.height() / 480.0)), face);
    return canvas;
}

// A picture without a face: only the rule frames are proposed.
QImage Plain(QSize size)
{
    QImage canvas(size, QImage::Format_RGB32);
    canvas.fill(QColor(200, 180, 60));
    return canvas;
}

void Save(const QImage& image, const QString& path) { ASSERT_TRUE(image.save(path)) << path.toStdString(); }

// "1500 LMS 1500.jpg" for a row; refused rows end with "!".
QStringList Rows(const std::vector<Source>& sources)
{
    QStringList out;
    for (const Source& s : sources)
        out << QString::number(s.cg) + u' ' + (s.size ? QString::fromLatin1(SizeLetter(*s.size)) : u"LMS"_s) + u' ' + s.name +
                   (s.problem.isEmpty() ? QString() : u" !"_s);
    return out;
}

TEST(ArtworkNames, GiveTheCgAndSizeOrNothing)
{
    struct Case {
        const char* name;
        std::optional<ArtworkName> named;
    };
    const Case cases[] = {
        {"1500.jpg", ArtworkName{1500, std::nullopt}},
        {"1500_L.png", ArtworkName{1500, PortraitSize::L}},
        {"7_m.PNG", ArtworkName{7, PortraitSize::M}},
        {"0042_S.bmp", ArtworkName{42, PortraitSize::S}},
        {"1500_X.png", std::nullopt},
        {"1500.tar.gz", std::nullopt},
        {"hero.jpg", std::nullopt},
        {"IMG_0042.jpg", std::nullopt},
        {"1234567.jpg", std::nullopt},
        {"1500", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseArtworkName(QString::fromUtf8(c.name)), c.named) << c.name;
}

TEST(ArtworkNames, OrderAsAFileManagerShowsThem)
{
    const QStringList sorted = {u"a.png"_s, u"a2.png"_s, u"A3.png"_s, u"a10.png"_s, u"a010b.png"_s, u"a10b.png"_s, u"b.png"_s, u"b1.png"_s};
    for (qsizetype i = 0; i < sorted.size(); ++i)
        for (qsizetype j = 0; j < sorted.size(); ++j)
            EXPECT_EQ(NameOrderLess(sorted[i], sorted[j]), i < j) << sorted[i].toStdString() << " / " << sorted[j].toStdString();
}

TEST(GatherSources, NumberedPicturesTakeTheirCgsAndTheOthersTheFreePlacesInNameOrder)
{
    QTemporaryDir dir;
    const QStringList files = {u"1500.jpg"_s, u"1501_L.png"_s, u"1501_M.png"_s, u"b.png"_s, u"a10.png"_s, u"a2.png"_s,
                               u"1503.png"_s, u"1503_S.png"_s, u"readme.txt"_s, u".hidden.png"_s, u"._1504.jpg"_s};
    for (const QString& f : files) ASSERT_TRUE(kao::testing::WriteBytes(dir.filePath(f), QByteArray("x")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"more.png"_s));
    ASSERT_TRUE(kao::testing::WriteBytes(dir.filePath(u"more.png/1600.png"_s), QByteArray("x")));

    auto gathered = GatherSources({dir.path()}, 1500);
    ASSERT_TRUE(gathered) << gathered.error().message;
    EXPECT_EQ(Rows(*gathered), (QStringList{u"1500 LMS 1500.jpg"_s, u"1501 L 1501_L.png"_s, u"1501 M 1501_M.png"_s,
                                            u"1502 LMS a2.png"_s, u"1504 LMS a10.png"_s, u"1505 LMS b.png"_s,
                                            u"1503 LMS 1503.png !"_s, u"1503 S 1503_S.png !"_s}));
    EXPECT_NE(gathered->back().problem.indexOf(u"1503.png"_s), -1) << "names both pictures";

    // Files dropped themselves are taken whatever their names, a file in a folder dropped too once.
    auto dropped = GatherSources({dir.filePath(u"readme.txt"_s), dir.filePath(u"more.png"_s), dir.filePath(u"more.png/1600.png"_s)}, 0);
    ASSERT_TRUE(dropped) << dropped.error().message;
    EXPECT_EQ(Rows(*dropped), (QStringList{u"0 LMS readme.txt"_s, u"1600 LMS 1600.png"_s}));
}

TEST(GatherSources, RefusesAFolderOfThousandsOrOfNothingAsAWhole)
{
    QTemporaryDir many;
    for (int i = 0; i <= kMaxBatchPictures; ++i)
        ASSERT_TRUE(kao::testing::WriteBytes(many.filePath(QString::number(i) + u".png"_s), QByteArray()));
    auto refused = GatherSources({many.path()}, 0);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().tag, "batch-too-large");
    EXPECT_NE(refused.error().message.find(std::to_string(kMaxBatchPictures)), std::string::npos) << refused.error().message;

    QTemporaryDir none;
    ASSERT_TRUE(kao::testing::WriteBytes(none.filePath(u"notes.txt"_s), QByteArray("x")));
    auto empty = GatherSources({none.path()}, 0);
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().tag, "batch-empty");
}

// A set of 8 portraits: CG 0 and 1 block-compressed, the others raw.
struct Fixture {
    TempDir dir;
    library::SetPaths set = library::testing::MakeSet(dir, {library::kBlockKind, library::kBlockKind, 0, 0, 0, 0, 0, 0});
    QTemporaryDir pictures;
    config::PathSet paths = [&] {
        config::PathSet p;
        for (int k = 0; k < 3; ++k) p.mainLibrary[k] = QString::fromStdString(set[k]);
        return p;
    }();
    BatchSession session{Edition::Expansion, paths};

    std::vector<uint8_t> bytes(int k) const { return ReadBytes(set[k]); }
    // Starts a batch of the folder and prepares it as the window does.
    void prepare(int firstCg = 4)
    {
        auto started = session.start({pictures.path()}, LibrarySet::Main, firstCg);
        ASSERT_TRUE(started) << started.error().message;
        const int generation = session.generation();
        std::vector<std::pair<int, Result<PreparedRow>>> done;
        std::mutex m;
        PrepareRows(session.sources(), set, {}, DefaultWorkers(), [&](int i, Result<PreparedRow> r) {
            std::lock_guard lock(m);
            done.emplace_back(i, std::move(r));
        });
        for (auto& [i, r] : done) session.setPrepared(generation, i, std::move(r));
    }
    const BatchRow& row(int cg) const
    {
        for (const BatchRow& r : session.rows())
            if (r.source.cg == cg) return r;
        throw std::runtime_error("no row");
    }
    // What the set shows for a CG, as a row shows it.
    QImage shown(int cg) const
    {
        std::array<QImage, 3> portraits;
        for (int k = 0; k < 3; ++k) {
            library::Library file;
            EXPECT_TRUE(file.open(set[k]));
            library::PixelGrid grid;
            EXPECT_TRUE(file.read(cg, grid));
            portraits[k] = picture::ImageFromGrid(grid);
        }
        return PortraitsView(portraits);
    }
};

TEST(BatchRows, AfterTheWriteTheSetShowsWhatTheRowShowedAndKeepsTheOriginals)
{
    Fixture f;
    Save(Artwork({900, 600}, 1), f.pictures.filePath(u"0.jpg"_s));  // a compressed entry
    Save(Artwork({600, 800}, 2), f.pictures.filePath(u"3.png"_s));  // a raw one
    Save(Plain({500, 500}), f.pictures.filePath(u"sky.png"_s));     // no number, no face: CG 4
    Save(Artwork({400, 400}, 3), f.pictures.filePath(u"5_M.png"_s));
    const std::array<std::vector<uint8_t>, 3> before{f.bytes(0), f.bytes(1), f.bytes(2)};
    const QImage untouched = f.shown(1);
    f.prepare();

    ASSERT_EQ(f.session.rows().size(), 4u);
    for (const BatchRow& r : f.session.rows()) ASSERT_EQ(r.state, RowState::Ready) << r.source.name.toStdString() << r.problem.toStdString();
    EXPECT_TRUE(f.row(0).faceFound());
    EXPECT_FALSE(f.row(4).faceFound());
    EXPECT_TRUE(RowNotes(f.row(4)).contains(u"※ "_s + QString::fromUtf16(framing::kNoFaceText)));
    // A compressed entry shows the encoder's loss after the write; a raw one the portraits as cut.
    EXPECT_NE(f.row(0).now->afterView, PortraitsView(f.row(0).pictures->portraits));
    EXPECT_EQ(f.row(3).now->afterView.copy(0, 0, 220, 120), PortraitsView(f.row(3).pictures->portraits).copy(0, 0, 220, 120));
    // A picture of one size leaves the others as the set shows them.
    EXPECT_EQ(f.row(5).now->afterView.copy(0, 0, 120, 120), f.row(5).now->view.copy(0, 0, 120, 120));
    EXPECT_NE(f.row(5).now->afterView, f.row(5).now->view);
    EXPECT_EQ(f.session.writtenCgs(), (std::vector<int>{0, 3, 4, 5}));

    auto written = ApplyBatch(f.set, f.session.writes(), {});
    ASSERT_TRUE(written) << written.error().message;
    EXPECT_EQ(written->written, 4);
    for (int cg : {0, 3, 4, 5}) EXPECT_EQ(f.shown(cg), f.row(cg).now->afterView) << "CG " << cg;
    EXPECT_EQ(f.shown(1), untouched);

    // Read again, every row shows what the set holds: nothing left to write.
    for (int i = 0; i < 4; ++i) {
        const BatchRow& r = f.session.rows()[static_cast<std::size_t>(i)];
        f.session.setNow(f.session.generation(), i, ReadRowNow(f.set, r.source, *r.pictures, {}));
    }
    EXPECT_TRUE(f.session.writes().empty());

    // The originals were kept: putting them back gives the files as they were.
    ASSERT_TRUE(library::RestoreOriginals(f.set, {}, {}));
    for (int k = 0; k < 3; ++k) EXPECT_EQ(f.bytes(k), before[k]) << "size " << k;
}

// Bad pictures are rows that say why, within the picture loader's limits; the good rows go on.
TEST(BatchRows, BadPicturesAreRefusedRowsWithTheirReason)
{
    Fixture f;
    struct Case {
        const char* file;
        QByteArray bytes;
        const char* says;  // a part of the row's reason
    };
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        Artwork({300, 300}, 1).save(&buffer, "PNG");
    }
    const Case cases[] = {
        {"0.jpg", QByteArray("not a picture at all"), "0.jpg"},
        {"1.png", png.left(png.size() / 2), "1.png"},
        {"2.bmp", kao::testing::BmpBytes({.width = 60000, .height = 60000}), "60000×60000"},
        {"3.png", QByteArray(), "3.png"},
    };
    for (const Case& c : cases) ASSERT_TRUE(kao::testing::WriteBytes(f.pictures.filePath(QString::fromUtf8(c.file)), c.bytes));
    Save(Artwork({300, 300}, 2), f.pictures.filePath(u"4.png"_s));
    Save(Artwork({300, 300}, 3), f.pictures.filePath(u"99.png"_s));  // past the set's 8 portraits
    f.prepare();
    for (const Case& c : cases) {
        const BatchRow& r = f.row(QString::fromUtf8(c.file).section(u'.', 0, 0).toInt());
        EXPECT_EQ(r.state, RowState::Refused) << c.file;
        EXPECT_FALSE(r.included) << c.file;
        EXPECT_NE(r.problem.indexOf(QString::fromUtf8(c.says)), -1) << c.file << ": " << r.problem.toStdString();
    }
    EXPECT_EQ(f.row(99).state, RowState::Refused);
    EXPECT_NE(f.row(99).problem.indexOf(u"CG 99"_s), -1) << f.row(99).problem.toStdString();
    EXPECT_EQ(f.row(4).state, RowState::Ready);
    EXPECT_EQ(f.session.writtenCgs(), std::vector<int>{4});
    EXPECT_EQ(f.session.summary().refused, 5);
}

// Another program writes between the preview and the apply: the batch finds it under the lock and
// writes nothing; told to write over it, it does.
TEST(BatchWrite, AnotherProgramsChangeIsFoundUnderTheLockAndNothingIsWritten)
{
    Fixture f;
    Save(Artwork({600, 600}, 1), f.pictures.filePath(u"2.png"_s));
    Save(Artwork({600, 600}, 2), f.pictures.filePath(u"3.png"_s));
    f.prepare();
    ASSERT_TRUE(library::WritePortraits(f.set, 3, library::testing::PatternPortrait(99), {}));
    const std::array<std::vector<uint8_t>, 3> other{f.bytes(0), f.bytes(1), f.bytes(2)};

    std::vector<library::PortraitWrite> writes = f.session.writes();
    std::vector<library::ChangedEntry> changed;
    auto refused = ApplyBatch(f.set, writes, {}, &changed);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().tag, "entry-changed");
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(DescribeChanged(changed), "CG 3（L、M、S）");
    for (int k = 0; k < 3; ++k) EXPECT_EQ(f.bytes(k), other[k]) << "nothing of the batch written";

    ExpectAsFound(writes, changed);
    auto written = ApplyBatch(f.set, writes, {});
    ASSERT_TRUE(written) << written.error().message;
    EXPECT_EQ(f.shown(3), f.row(3).now->afterView);
    EXPECT_EQ(f.shown(2), f.row(2).now->afterView);
}

TEST(BatchWrite, AStopBeforeTheJournalLeavesTheSetAsItWas)
{
    Fixture f;
    Save(Artwork({600, 600}, 1), f.pictures.filePath(u"2.png"_s));
    f.prepare();
    const std::array<std::vector<uint8_t>, 3> before{f.bytes(0), f.bytes(1), f.bytes(2)};
    std::atomic<bool> stop{false};
    ApplyOptions options;
    options.stop = &stop;
    // The stop comes while the write checks its batch, after the lock was taken.
    options.progress = [&](int done, int) { stop = stop || done == 1; };
    auto stopped = ApplyBatch(f.set, f.session.writes(), options);
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().tag, "cancelled");
    for (int k = 0; k < 3; ++k) EXPECT_EQ(f.bytes(k), before[k]);
    EXPECT_TRUE(library::KeptOriginals(f.set).empty()) << "no original kept for a write that never was";
}

// The disk fills while the batch is written (a file-size limit, in a child process): the write
// fails, and after the roll-back the next start does, the set is as it was and no original is
// kept for portraits that were never changed.
TEST(BatchWrite, AFullDiskLeavesTheSetAsItWas)
{
    Fixture f;
    Save(Artwork({600, 600}, 1), f.pictures.filePath(u"2.png"_s));
    Save(Artwork({600, 600}, 2), f.pictures.filePath(u"3.png"_s));
    f.prepare();
    const std::array<std::vector<uint8_t>, 3> before{f.bytes(0), f.bytes(1), f.bytes(2)};
    const std::vector<library::PortraitWrite> writes = f.session.writes();
    ASSERT_EQ(writes.size(), 2u);
    for (const long long limit : {100'000LL, 300'000LL}) {
        const std::optional<int> status = kao::testing::RunWithFileSizeLimit(limit, [&] { return bool(ApplyBatch(f.set, writes, {})); });
        if (!status) GTEST_SKIP() << "this system cannot limit a child's file sizes";
        EXPECT_EQ(*status, 1) << "limit " << limit << ": the write failed";
        ASSERT_TRUE(library::RollBackInterruptedSaves(f.set, {}));
        for (int k = 0; k < 3; ++k) EXPECT_EQ(f.bytes(k), before[k]) << "limit " << limit << ", size " << k;
        EXPECT_TRUE(library::KeptOriginals(f.set).empty()) << "limit " << limit;
    }
    // With room again the same rows are written.
    auto written = ApplyBatch(f.set, writes, {});
    ASSERT_TRUE(written) << written.error().message;
    EXPECT_EQ(f.shown(3), f.row(3).now->afterView);
}

// What a row's state lets through: a row left out is neither written nor packed, one being cut
// again waits, and results made for an earlier batch are dropped.
TEST(BatchSession, RowStatesDecideWhatIsWrittenAndPacked)
{
    Fixture f;
    Save(Artwork({500, 500}, 1), f.pictures.filePath(u"2.png"_s));
    Save(Artwork({500, 500}, 2), f.pictures.filePath(u"3_S.png"_s));
    ASSERT_TRUE(f.session.start({f.pictures.path()}, LibrarySet::Main, 4));
    EXPECT_TRUE(f.session.preparing());
    EXPECT_TRUE(f.session.writtenCgs().empty()) << "nothing before the rows are ready";
    const int stale = f.session.generation();
    f.prepare();
    EXPECT_FALSE(f.session.preparing());
    EXPECT_EQ(f.session.writtenCgs(), (std::vector<int>{2, 3}));
    EXPECT_EQ(f.session.packPictures().size(), 4u) << "three sizes of CG 2, S of CG 3";

    f.session.setIncluded(0, false);
    EXPECT_EQ(f.session.writtenCgs(), std::vector<int>{3});
    EXPECT_EQ(f.session.packPictures().size(), 1u);
    EXPECT_TRUE(f.session.hasUserChanges());
    EXPECT_EQ(f.session.summary().portraits, 1);
    f.session.setIncluded(0, true);
    EXPECT_FALSE(f.session.hasUserChanges());

    // A result of the batch before changes nothing.
    const BatchRow before = f.session.rows()[1];
    (void)f.session.setRecut(stale, 1, MakeError("x", "from an earlier batch"));
    f.session.setNow(stale, 1, MakeError("x", "from an earlier batch"));
    EXPECT_EQ(f.session.rows()[1].pictures->portraits[2], before.pictures->portraits[2]);

    f.session.beginRecut(1);
    EXPECT_TRUE(f.session.preparing());
    EXPECT_EQ(f.session.writtenCgs(), std::vector<int>{2});
    EXPECT_EQ(f.session.setRecut(f.session.generation(), 1, MakeError("unreadable", "gone")).error().tag, "unreadable");
    EXPECT_FALSE(f.session.rows()[1].adjusted) << "a failed cut keeps what the row showed";
    EXPECT_EQ(f.session.writtenCgs(), (std::vector<int>{2, 3}));

    // A preparation stopped half-way refuses the rows it did not reach, and says so.
    ASSERT_TRUE(f.session.start({f.pictures.path()}, LibrarySet::Main, 4));
    const int generation = f.session.generation();
    std::atomic<bool> stop{true};
    PrepareRows(f.session.sources(), f.set, {}, 1, [&](int i, Result<PreparedRow> r) { f.session.setPrepared(generation, i, std::move(r)); },
                {}, &stop);
    for (const BatchRow& r : f.session.rows()) {
        EXPECT_EQ(r.state, RowState::Refused);
        EXPECT_NE(r.problem.indexOf(u"已取消"_s), -1) << r.problem.toStdString();
    }
    EXPECT_TRUE(f.session.writtenCgs().empty());
}

// "存为头像包…": the rows become a pack that applies as new to an untouched set, and the set it
// was made beside is left alone.
TEST(BatchPack, RowsBecomeAPackAndTheSetIsLeftAlone)
{
    Fixture f;
    Save(Artwork({600, 600}, 1), f.pictures.filePath(u"1.png"_s));
    Save(Artwork({300, 300}, 2), f.pictures.filePath(u"6_S.png"_s));
    f.prepare();
    const std::array<std::vector<uint8_t>, 3> before{f.bytes(0), f.bytes(1), f.bytes(2)};
    pack::MakeRequest request;
    request.name = "Batch";
    request.author = "me";
    auto made = pack::MakePackOf(f.set, request, f.session.packPictures(), {});
    ASSERT_TRUE(made) << made.error().message;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(f.bytes(k), before[k]);

    auto opened = pack::ReadPack(made->bytes);
    ASSERT_TRUE(opened) << opened.error().message;
    EXPECT_EQ(opened->manifest.name, "Batch");
    EXPECT_EQ(opened->manifest.cgs(), (std::vector<int>{1, 6}));
    ASSERT_EQ(opened->pictures.size(), 4u);
    for (const pack::PackPicture& p : opened->pictures) {
        const QImage portrait = f.row(p.cg).pictures->portraits[static_cast<int>(p.size)];
        EXPECT_EQ(picture::ImageFromPixels(p.picture.width, p.picture.height, p.picture.pixels), portrait)
            << "CG " << p.cg << " " << SizeLetter(p.size);
    }
    auto plan = pack::PreviewPack(f.set, *opened, {});
    ASSERT_TRUE(plan) << plan.error().message;
    EXPECT_EQ(plan->count(pack::SizeStatus::New), 2) << "made from what the set holds";
}

// "调整…": the picture read again and cut at the frames the user placed; a frame past the edge
// says so.
TEST(BatchRows, AdjustedFramesCutThePictureAgain)
{
    Fixture f;
    const QImage art = Artwork({800, 600}, 1);
    Save(art, f.pictures.filePath(u"2.png"_s));
    f.prepare();
    const BatchRow& r = f.row(2);
    framing::Frames frames = r.pictures->frames;
    frames.frames[0] = QRect(0, 0, 300, 300);
    frames.frames[2] = QRect(700, 500, 200, 200);  // past the corner
    auto cut = RecutPictures(r.source, frames, r.pictures->sourceView);
    ASSERT_TRUE(cut) << cut.error().message;
    const framing::Portraits expected = framing::CutPortraits(art, frames);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(cut->portraits[k], expected.images[k]) << k;
    EXPECT_TRUE(cut->notes.contains(QString::fromUtf16(framing::kOutsideText)));
    EXPECT_EQ(cut->sourceView, r.pictures->sourceView);

    auto now = ReadRowNow(f.set, r.source, *cut, {});
    ASSERT_TRUE(now) << now.error().message;
    const int generation = f.session.generation();
    f.session.beginRecut(0);
    EXPECT_TRUE(f.session.writtenCgs().empty()) << "a row being cut again is not written";
    ASSERT_TRUE(f.session.setRecut(generation, 0, PreparedRow{*cut, *now}));
    EXPECT_TRUE(f.row(2).adjusted);
    EXPECT_EQ(f.row(2).pictures->frames, frames);
    EXPECT_TRUE(f.session.hasUserChanges());
}

}  // namespace
}  // namespace kao::batch
