// kaotool against what goes wrong around a library set: a second writer while the first is in
// the middle of its save, a set left half-written, pictures that are cut off or are no files, a
// full disk under every command that writes files.

#include <QDir>
#include <QFile>
#include <QImage>

#include <csignal>
#include <filesystem>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "byte_files.h"
#include "temp_dir.h"
#include "library/format.h"
#include "library/le.h"
#include "library/journal.h"
#include "library/library_reader.h"
#include "library/set_access.h"
#include "library_fixture.h"
#include "picture/picture_io.h"
#include "tool_process.h"
#include "writers_fixture.h"

using namespace Qt::StringLiterals;

namespace kao::tool::testing {
namespace {

namespace fs = std::filesystem;
using library::testing::ReadBytes;

std::vector<std::vector<uint8_t>> SetBytes(const library::SetPaths& set)
{
    return {ReadBytes(set[0]), ReadBytes(set[1]), ReadBytes(set[2])};
}

// Stops the writer as soon as its journal is on disk (where this version or an earlier one puts
// it): it then holds a save half done.
bool StopInTheMiddle(ToolProcess& writer, const WritersInstallation& inst)
{
    const std::string journals[] = {library::SetJournalPath(inst.mainSet()), inst.home() + "/kaoedit-save.journal"};
    const auto deadline = std::chrono::steady_clock::now() + kHang;
    while (std::chrono::steady_clock::now() < deadline) {
        for (const std::string& j : journals)
            if (::access(j.c_str(), F_OK) == 0) {
                ::kill(writer.pid(), SIGSTOP);
                return true;
            }
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(writer.pid()), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0)
            return false;  // ended before it wrote a journal
    }
    return false;
}

TEST(Writers, SecondWriterWaitsForAFirstStoppedInItsSaveOrGivesUpChangingNothing)
{
    struct Case {
        const char* name;
        bool otherHome;
        const char* wait;     // the second writer's lock wait
        bool resumeFirst;     // the first goes on while the second waits
    };
    const Case cases[] = {
        {"same program folder: waits, then writes", false, "KAO_LOCK_WAIT_MS=300000", true},
        {"another program folder: waits, then writes", true, "KAO_LOCK_WAIT_MS=300000", true},
        {"same program folder: gives up and changes nothing", false, "KAO_LOCK_WAIT_MS=300", false},
    };
    std::vector<int> first;
    for (int cg = 0; cg < 20; ++cg) first.push_back(cg);
    for (const Case& c : cases) {
        // A busy machine may let the first writer finish before it is seen at work: try again.
        std::unique_ptr<WritersInstallation> fresh;
        std::unique_ptr<ToolProcess> stopped;
        for (int attempt = 0; attempt < 5 && !stopped; ++attempt) {
            fresh = std::make_unique<WritersInstallation>(32);
            auto a = std::make_unique<ToolProcess>(std::vector<std::string>{
                "import-set", "--home", fresh->home(), "--set", "main", fresh->pictures("a", first, 1)});
            if (StopInTheMiddle(*a, *fresh)) stopped = std::move(a);
        }
        ASSERT_TRUE(stopped) << c.name << ": the first writer was never seen in the middle of its save";
        WritersInstallation& inst = *fresh;
        ToolProcess& a = *stopped;
        const std::string picturesB = inst.pictures("b", {30, 31}, 2);
        const std::string homeB = c.otherHome ? inst.otherHome("home2") : inst.home();
        ToolProcess b({"import-set", "--home", homeB, "--set", "main", picturesB}, {{c.wait}});
        ProcessResult rb;
        if (c.resumeFirst) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ::kill(a.pid(), SIGCONT);
            rb = b.wait();
        } else {
            rb = b.wait();
            ::kill(a.pid(), SIGCONT);
        }
        const ProcessResult ra = a.wait();

        ASSERT_EQ(ra.status, 0) << c.name << ra.err;
        EXPECT_NE(ra.out.find("written=20\n"), std::string::npos) << c.name << ra.out;
        for (int cg : first) {
            EXPECT_TRUE(inst.shows(cg, 1)) << c.name << ": the first writer's CG " << cg << " was lost";
            EXPECT_TRUE(inst.sizesWritten(cg)) << c.name << ": CG " << cg;
        }
        if (c.resumeFirst) {
            ASSERT_EQ(rb.status, 0) << c.name << rb.err;
            for (int cg : {30, 31}) {
                EXPECT_TRUE(inst.shows(cg, 2)) << c.name << ": CG " << cg;
                EXPECT_TRUE(inst.sizesWritten(cg)) << c.name << ": the second writer's size update was lost, CG " << cg;
            }
        } else {
            EXPECT_EQ(rb.status, 1) << c.name << rb.out;
            EXPECT_NE(rb.err.find("另一个程序正在读取或写入头像库，请稍后再试"), std::string::npos) << c.name << rb.err;
            EXPECT_EQ(rb.out.find("write CG"), std::string::npos) << c.name;
            for (int cg : {30, 31}) EXPECT_TRUE(inst.shows(cg, WritersInstallation::PristineSeed(cg))) << c.name;
        }
        EXPECT_TRUE(inst.leftovers().empty()) << c.name << ": " << inst.leftovers().front();
    }
}

// The editor's save compares before it swaps: what it read (fingerprints taken under the shared
// lock), then a kaotool write of the same portrait in another process; the save with the old
// fingerprints is refused, names the sizes, and leaves every byte as kaotool wrote it.
TEST(Writers, SaveWithFingerprintsReadBeforeAnotherProcessWroteIsRefused)
{
    WritersInstallation inst(8);
    const library::SetPaths& set = inst.mainSet();
    std::array<std::optional<library::EntryFingerprint>, 3> read;
    {
        auto lock = library::LockForReading({set.begin(), set.end()});
        ASSERT_TRUE(lock);
        for (int s = 0; s < 3; ++s) {
            library::Library lib;
            ASSERT_TRUE(lib.open(set[s]));
            auto f = lib.fingerprint(3, static_cast<PortraitSize>(s));
            ASSERT_TRUE(f) << f.error().message;
            read[s] = *f;
        }
    }
    const auto other = inst.portraitFiles("other", 44);
    const ProcessResult r = RunToolProcess({"write", "--home", inst.home(), "--set", "main", "--cg", "3", other[0], other[1], other[2]});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto afterOther = SetBytes(set);

    library::PortraitWrite save{3, {}, read};
    const auto mine = library::testing::PatternPortrait(45);
    save.pictures[0] = mine[0];
    save.pictures[2] = mine[2];
    std::vector<library::ChangedEntry> changed;
    const Status s = library::WritePortraits(set, save, {}, &changed);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().tag, "entry-changed") << s.error().message;
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].cg, 3);
    EXPECT_EQ(changed[0].sizes, (std::vector<PortraitSize>{PortraitSize::L, PortraitSize::M, PortraitSize::S}));
    EXPECT_EQ(SetBytes(set), afterOther) << "every byte as the other process wrote it";
    EXPECT_TRUE(inst.shows(3, 44));
    EXPECT_TRUE(inst.leftovers().empty());
}

// The CG numbers of the output lines that start with `start` ("refused CG ", "write CG ").
std::vector<int> CgsOfLines(const std::string& out, const std::string& start)
{
    std::vector<int> cgs;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(start, 0) == 0) cgs.push_back(std::stoi(line.substr(start.size())));
    return cgs;
}

void SetEntryPos(const std::string& file, int cg, int64_t pos)
{
    library::File f = std::move(*library::File::OpenReadWrite(file));
    const auto tables = *library::ReadTables(f);
    uint8_t bytes[4];
    library::WriteU32(bytes, static_cast<uint32_t>(pos));
    ASSERT_TRUE(f.writeAt(tables.header.offsetTablePos + int64_t{cg} * library::kOffsetElementSize, bytes, 4));
}

int64_t EntryPosOf(const std::string& file, int cg)
{
    library::File f = std::move(*library::File::OpenRead(file));
    return library::ReadTables(f)->entryPos[static_cast<std::size_t>(cg)];
}

// A dry run runs the write's own checks: on a damaged set it refuses and promises exactly the
// CGs that the write itself refuses and writes.
TEST(Writers, DryRunAndWriteAgreeOnEveryCgOfADamagedSet)
{
    struct Case {
        const char* name;
        std::function<void(const library::SetPaths&)> damage;
        std::vector<int> refused;  // empty: the whole set is refused
        int otherPicture = -1;     // a CG given another picture than the others
    };
    const Case cases[] = {
        {"an S offset past the end of the file",
         [](const library::SetPaths& p) { SetEntryPos(p[2], 5, static_cast<int64_t>(fs::file_size(p[2])) + 100); }, {5}},
        {"a negative M offset", [](const library::SetPaths& p) { SetEntryPos(p[1], 3, -44); }, {3}},
        {"an L offset into another entry's pixels",
         [](const library::SetPaths& p) { SetEntryPos(p[0], 2, EntryPosOf(p[0], 1) + library::kRawPixelsOffset + 1000); }, {1, 2}},
        {"an S offset whose pixels would run past the end",
         [](const library::SetPaths& p) { SetEntryPos(p[2], 7, static_cast<int64_t>(fs::file_size(p[2])) - 100); }, {7}},
        {"two M offsets into one entry, different pictures", [](const library::SetPaths& p) { SetEntryPos(p[1], 6, EntryPosOf(p[1], 4)); },
         {6}, 6},
        {"the S size table moved into an entry",
         [](const library::SetPaths& p) {
             library::File f = std::move(*library::File::OpenReadWrite(p[2]));
             uint8_t bytes[4];
             ASSERT_TRUE(f.readAt(library::kHeaderSizeTablePos, bytes, 4));
             library::WriteU32(bytes, library::ReadU32(bytes) ^ (1u << 14));
             ASSERT_TRUE(f.writeAt(library::kHeaderSizeTablePos, bytes, 4));
         },
         {}},
    };
    for (const Case& c : cases) {
        WritersInstallation inst(8);
        c.damage(inst.mainSet());
        const std::string folder = inst.pictures("new", {0, 1, 2, 3, 4, 5, 6, 7}, 5);
        if (c.otherPicture >= 0) inst.pictures("new", {c.otherPicture}, 9);
        const auto before = SetBytes(inst.mainSet());
        const std::vector<std::string> args{"import-set", "--home", inst.home(), "--set", "main", folder, "--force-valid"};
        std::vector<std::string> dryArgs = args;
        dryArgs.push_back("--dry-run");
        const ProcessResult dry = RunToolProcess(dryArgs);
        EXPECT_EQ(SetBytes(inst.mainSet()), before) << c.name << ": a dry run writes nothing";
        const ProcessResult real = RunToolProcess(args);
        EXPECT_EQ(dry.status, real.status) << c.name << "\n" << dry.out << dry.err << "\n" << real.out << real.err;
        EXPECT_EQ(CgsOfLines(dry.out, "refused CG "), CgsOfLines(real.out, "refused CG ")) << c.name;
        EXPECT_EQ(CgsOfLines(dry.out, "would write CG "), CgsOfLines(real.out, "write CG ")) << c.name;
        if (c.refused.empty()) {
            EXPECT_EQ(real.status, 1) << c.name;
            EXPECT_NE(real.err.find("库文件已损坏"), std::string::npos) << c.name << real.err;
            EXPECT_EQ(SetBytes(inst.mainSet()), before) << c.name;
            continue;
        }
        ASSERT_EQ(real.status, 0) << c.name << real.err;
        EXPECT_EQ(CgsOfLines(real.out, "refused CG "), c.refused) << c.name << real.out;
        for (int cg = 0; cg < 8; ++cg)
            if (std::find(c.refused.begin(), c.refused.end(), cg) == c.refused.end()) {
                EXPECT_TRUE(inst.shows(cg, 5)) << c.name << ": CG " << cg << " was promised";
            }
        EXPECT_TRUE(inst.leftovers().empty()) << c.name;
    }
}

// A save that runs out of room (a file-size limit) says why, writes nothing and keeps no
// original, so that a restore has nothing to put back.
TEST(Writers, SaveWithoutRoomSaysWhyAndKeepsNoOriginal)
{
    const std::pair<const char*, long long> cases[] = {{"no room for the original of L", 100'000},
                                                       {"no room for the journal", 300'000}};
    for (const auto& [name, room] : cases) {
        WritersInstallation inst(4);
        const auto pristine = SetBytes(inst.mainSet());
        const auto files = inst.portraitFiles("p", 9);
        const ProcessResult r =
            RunToolProcess({"write", "--home", inst.home(), "--set", "main", "--cg", "2", files[0], files[1], files[2]}, {{}, room});
        EXPECT_EQ(r.status, 1) << name << r.out;
        EXPECT_NE(r.err.find("文件超出了大小限制"), std::string::npos) << name << ": the cause is named\n" << r.err;
        EXPECT_NE(r.err.find("什么都没有写入"), std::string::npos) << name << r.err;
        EXPECT_EQ(SetBytes(inst.mainSet()), pristine) << name;
        const ProcessResult restore = RunToolProcess({"restore", "--home", inst.home(), "--set", "main", "--cg", "2"});
        EXPECT_EQ(restore.out, "restored=0\nunchanged CG 2 (never changed, nothing to restore)\n") << name << restore.err;
        EXPECT_TRUE(inst.leftovers().empty()) << name;
    }
}

// Puts the set into the state an interrupted save leaves: CG 3's L pixels half overwritten, the
// old bytes in a journal at journalPath.
void HalfWrite(const WritersInstallation& inst, const std::string& journalPath)
{
    auto file = library::File::OpenReadWrite(inst.mainSet()[0]);
    ASSERT_TRUE(file);
    auto tables = library::ReadTables(*file);
    ASSERT_TRUE(tables);
    const int64_t region = tables->entryPos[3] + library::kRawPixelsOffset;
    std::vector<uint8_t> old(static_cast<std::size_t>(library::RawPayloadBytes(256)));
    ASSERT_TRUE(file->readAt(region, old.data(), old.size()));
    ASSERT_TRUE(library::WriteJournal(journalPath, {{inst.mainSet()[0], region, old}}));
    const std::vector<uint8_t> zeros(old.size() / 2, 0);
    ASSERT_TRUE(file->writeAt(region, zeros.data(), zeros.size()));
}

TEST(Writers, ReadersNeverReadAHalfWrittenSet)
{
    struct Case {
        const char* name;
        bool legacyJournal;  // where an earlier version put it: in the program folder
        const char* command;
    };
    const Case cases[] = {
        {"export-set, journal beside the set", false, "export-set"},
        {"export-set, earlier version's journal", true, "export-set"},
        {"dry run, journal beside the set", false, "dry-run"},
        {"dry run, earlier version's journal", true, "dry-run"},
        {"export of one file, journal beside the set", false, "export"},
    };
    for (const Case& c : cases) {
        WritersInstallation inst(8);
        const auto pristine = SetBytes(inst.mainSet());
        const std::string journal = c.legacyJournal ? inst.home() + "/kaoedit-save.journal" : library::SetJournalPath(inst.mainSet());
        HalfWrite(inst, journal);
        const std::string out = inst.root() + "/out";
        ProcessResult r;
        if (std::string(c.command) == "export-set") {
            r = RunToolProcess({"export-set", "--home", inst.home(), "--set", "main", out});
            ASSERT_EQ(r.status, 0) << c.name << r.err;
            EXPECT_EQ(picture::PictureFromImage(QImage(QString::fromStdString(out + "/3_L.png"))).pixels,
                      library::testing::Pattern(240, 240, WritersInstallation::PristineSeed(3)))
                << c.name;
        } else if (std::string(c.command) == "dry-run") {
            const std::string folder = inst.pictures("same", {3}, WritersInstallation::PristineSeed(3));
            r = RunToolProcess({"import-set", "--home", inst.home(), "--set", "main", folder, "--dry-run"});
            ASSERT_EQ(r.status, 0) << c.name << r.err;
            // L shows what it showed before the interrupted save; M was stored at another height.
            EXPECT_NE(r.out.find("would write CG 3: M\n"), std::string::npos) << c.name << r.out;
        } else {
            r = RunToolProcess({"export", inst.mainSet()[0], "3", out + ".png"});
            ASSERT_EQ(r.status, 0) << c.name << r.err;
            EXPECT_EQ(picture::PictureFromImage(QImage(QString::fromStdString(out + ".png"))).pixels,
                      library::testing::Pattern(240, 240, WritersInstallation::PristineSeed(3)))
                << c.name;
        }
        EXPECT_NE(r.err.find("rolled back"), std::string::npos) << c.name << ": not said";
        EXPECT_EQ(SetBytes(inst.mainSet()), pristine) << c.name << ": rolled back byte for byte";
        EXPECT_TRUE(inst.leftovers().empty()) << c.name;
    }
}

TEST(Writers, ReaderThatCannotRollBackRefusesToRead)
{
    WritersInstallation inst(8);
    HalfWrite(inst, library::SetJournalPath(inst.mainSet()));
    const auto halfWritten = SetBytes(inst.mainSet());
    // Another user, with the library files read-only for them.
    for (const auto& e : fs::recursive_directory_iterator(inst.root()))
        fs::permissions(e.path(), e.is_directory() ? fs::perms(0777) : fs::perms(0444));
    fs::permissions(inst.root(), fs::perms(0777));
    for (const std::string& f : inst.mainSet()) fs::permissions(f, fs::perms(0444));
    ProcessOptions otherUser;
    if (const std::string why = RunModeBound(inst.root(), otherUser); !why.empty()) GTEST_SKIP() << why;
    const std::string out = inst.root() + "/out";
    const ProcessResult r = RunToolProcess({"export-set", "--home", inst.home(), "--set", "main", out}, otherUser);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.err.find("set-half-written"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out + "/3_L.png"));
    EXPECT_EQ(SetBytes(inst.mainSet()), halfWritten);
    EXPECT_TRUE(fs::exists(library::SetJournalPath(inst.mainSet()))) << "kept for whoever can roll it back";
}

// Writes a picture file of the L pattern in a format, cut to its first half.
std::string CutPicture(const WritersInstallation& inst, const std::string& name, const char* format)
{
    const std::string path = inst.root() + "/" + name;
    QImage image = picture::ImageFromPixels(240, 240, library::testing::Pattern(240, 240, 5));
    EXPECT_TRUE(image.save(QString::fromStdString(path), format));
    fs::resize_file(path, fs::file_size(path) / 2);
    return path;
}

TEST(Writers, WriteRefusesCutOffPicturesAndThingsThatAreNoFiles)
{
    WritersInstallation inst(8);
    const auto pristine = SetBytes(inst.mainSet());
    const auto good = inst.portraitFiles("good", 9);
    const std::string fifo = inst.root() + "/pipe.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string folder = inst.root() + "/folder.png";
    fs::create_directories(folder);
    // The L pattern's 24-bit rows under a header that says 8 bits, with no palette.
    const std::string indexed = inst.root() + "/indexed.bmp";
    QByteArray rows;
    for (int y = 239; y >= 0; --y)
        for (int x = 0; x < 240; ++x) rows.append(static_cast<char>(x + 5)).append(static_cast<char>(y)).append(static_cast<char>(5));
    ASSERT_TRUE(kao::testing::WriteBytes(QString::fromStdString(indexed), kao::testing::BmpBytes({.width = 240, .height = 240, .bits = 8, .pixels = rows})));
    const std::pair<const char*, std::string> cases[] = {
        {"BMP cut off", CutPicture(inst, "cut.bmp", "BMP")},
        {"8 bits over 24-bit rows, without a palette", indexed},
        {"JPEG cut off", CutPicture(inst, "cut.jpg", "JPG")},
        {"a pipe named like a picture", fifo},
        {"a folder named like a picture", folder},
    };
    for (const auto& [name, file] : cases) {
        const ProcessResult r =
            RunToolProcess({"write", "--home", inst.home(), "--set", "main", "--cg", "2", file, good[1], good[2]});
        EXPECT_FALSE(r.timedOut) << name;
        EXPECT_EQ(r.status, 1) << name << r.out;
        EXPECT_NE(r.err.find(file), std::string::npos) << name << ": the file is named\n" << r.err;
        EXPECT_EQ(SetBytes(inst.mainSet()), pristine) << name;
    }
}

TEST(Writers, ImportSetListsEveryPictureItCannotTakeAndWritesNothing)
{
    WritersInstallation inst(8);
    const std::string folder = inst.pictures("set", {1}, 7);
    const auto cut = CutPicture(inst, "cut.jpg", "JPG");
    fs::copy_file(cut, folder + "/2_L.jpg");
    ASSERT_EQ(::mkfifo((folder + "/3_L.png").c_str(), 0644), 0);
    fs::create_directories(folder + "/4_L.png");
    fs::create_symlink(folder + "/gone.png", folder + "/5_L.png");
    fs::copy_file(folder + "/1_L.png", folder + "/6_L.png");
    fs::copy_file(folder + "/1_L.png", folder + "/6_l.bmp");
    const auto pristine = SetBytes(inst.mainSet());

    const ProcessResult r = RunToolProcess({"import-set", "--home", inst.home(), "--set", "main", folder});
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 1);
    for (const char* listed : {"refused CG 2: 2_L.jpg", "refused CG 3: 3_L.png", "refused CG 4: 4_L.png",
                               "refused CG 5: 5_L.png", "refused CG 6: 6_L.png 和 6_l.bmp"})
        EXPECT_NE(r.out.find(listed), std::string::npos) << listed << "\n" << r.out;
    EXPECT_NE(r.out.find("refused=5\n"), std::string::npos) << r.out;
    EXPECT_EQ(SetBytes(inst.mainSet()), pristine);

    const ProcessResult forced = RunToolProcess({"import-set", "--home", inst.home(), "--set", "main", folder, "--force-valid"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_NE(forced.out.find("write CG 1: L M S\nwritten=1\n"), std::string::npos) << forced.out;
    EXPECT_TRUE(inst.shows(1, 7));
}

// Fits the S and M pictures of the pattern portraits as PNG files, not the L ones.
constexpr long long kRoomForSmallPictures = 500;

TEST(Writers, FullDiskFailsEveryCommandThatWritesFilesAndLeavesNoPartOfOne)
{
    WritersInstallation inst(6);
    const std::string l = inst.mainSet()[0];
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string out;  // a folder or a file
        long long room;   // the largest file that can be written
        bool nothing;     // not even the files that fitted are left
    };
    const std::string o = inst.root() + "/out-";
    const Case cases[] = {
        {"export-set", {"export-set", "--home", inst.home(), "--set", "main", o + "set"}, o + "set", 100, true},
        {"export-set with room for the small pictures", {"export-set", "--home", inst.home(), "--set", "main", o + "set-s"},
         o + "set-s", kRoomForSmallPictures, true},
        {"export-all", {"export-all", l, o + "all"}, o + "all", 100, true},
        {"export", {"export", l, "2", o + "one.png"}, o + "one.png", 100, false},
        {"grid", {"grid", l, "2", o + "grid"}, o + "grid", 100, false},
        {"demo", {"demo", o + "demo"}, o + "demo", 100, true},
    };
    // Whether the program is handed SIGXFSZ ignored or at its default, it reports the failure.
    for (const bool signalIgnored : {false, true})
    for (const Case& c : cases) {
        const std::string label = std::string(c.name) + (signalIgnored ? ", SIGXFSZ ignored" : ", SIGXFSZ at its default");
        fs::remove_all(c.out);
        ProcessOptions options;
        options.fileSizeLimit = c.room;
        options.fileSizeSignalIgnored = signalIgnored;
        const ProcessResult r = RunToolProcess(c.args, options);
        EXPECT_EQ(r.status, 1) << label << "\n" << r.out << r.err;
        EXPECT_EQ(r.out.find("files="), std::string::npos) << label << ": counted as written\n" << r.out;
        EXPECT_NE(r.err.find(o), std::string::npos) << label << ": the path is named\n" << r.err;
        std::vector<fs::path> files;
        if (fs::is_directory(c.out))
            for (const auto& e : fs::recursive_directory_iterator(c.out))
                if (e.is_regular_file()) files.push_back(e.path());
        if (fs::is_regular_file(c.out)) files.push_back(c.out);
        if (c.nothing) {
            EXPECT_TRUE(files.empty()) << label << ": " << files.front();
        }
        for (const fs::path& f : files) {
            EXPECT_EQ(f.string().find(".part"), std::string::npos) << label << ": " << f;
            if (f.extension() == ".png") {
                EXPECT_TRUE(picture::LoadPicture(QString::fromStdString(f.string()))) << label << ": " << f;
            }
            EXPECT_GT(fs::file_size(f), 0u) << label << ": " << f;
            if (f.extension() == ".V13") {
                library::Library lib;
                EXPECT_TRUE(lib.open(f.string())) << label << ": " << f;
            }
        }
    }
}

// A full disk stops the demo at its first file, before it draws thousands of portraits, and at
// any later file too: a failed demo leaves nothing, so that the next one starts afresh and
// completes the installation.
TEST(Writers, DemoOnAFullDiskFailsAtItsFirstFileAndLeavesNothing)
{
    WritersInstallation inst(1);
    struct Case {
        const char* name;
        long long room;
        std::string file;  // the file the error names
        bool existed;      // the folder was there, empty
    };
    const std::string demo = inst.root() + "/demo";
    const Case cases[] = {
        {"the first file", 100, "/names.txt", false},
        {"a library, into a folder made for it", 1 << 20, "/game/grp/KAO_l.V13", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(demo);
        if (c.existed) fs::create_directory(demo);
        const ProcessResult r = RunToolProcess({"demo", demo}, {{}, c.room});
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.err.find(demo + c.file), std::string::npos) << r.err;
        EXPECT_EQ(fs::exists(demo), c.existed) << "the folder as it was found";
        EXPECT_TRUE(!fs::exists(demo) || fs::is_empty(demo)) << "nothing of the demo is left";
    }
    const ProcessResult again = RunToolProcess({"demo", demo});
    EXPECT_EQ(again.status, 0) << "a second demo completes it\n" << again.err;
    EXPECT_TRUE(fs::exists(demo + "/game/grp/EDIT_KAO_s.V13"));
    EXPECT_FALSE(fs::exists(demo + "/.kaotool-demo-unfinished"));
}

// A demo killed midway leaves a mark that it is unfinished: the next one finishes it instead of
// refusing a folder that is not empty.
TEST(Writers, DemoKilledMidwayIsFinishedByTheNext)
{
    WritersInstallation inst(1);
    const std::string demo = inst.root() + "/demo";
    {
        ToolProcess p({"demo", demo});
        const auto began = std::chrono::steady_clock::now();
        while (!fs::exists(demo + "/names.txt") && std::chrono::steady_clock::now() - began < kHang)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(fs::exists(demo + "/names.txt")) << "the demo began";
        ::kill(p.pid(), SIGKILL);
        p.wait();
    }
    ASSERT_FALSE(fs::exists(demo + "/game/grp/EDIT_KAO_s.V13")) << "killed before its last file";
    const ProcessResult again = RunToolProcess({"demo", demo});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(fs::exists(demo + "/game/grp/EDIT_KAO_s.V13"));
    EXPECT_EQ(RunToolProcess({"demo", demo}).status, 1) << "a finished demo is not replaced silently";
}

// Installed (the programs in a bin/ beside share/kaoedit), a command given its own folder, and
// one that only converts text, make no per-user folder: that folder comes with a start that
// uses it.
TEST(Writers, InstalledCommandsGivenTheirFolderMakeNoPerUserFolder)
{
    kao::testing::TempDir root;
    const std::string bin = root.path("usr/bin"), share = root.path("usr/share/kaoedit");
    fs::create_directories(bin);
    fs::create_directories(share);
    const char* data = std::getenv("KAO_DATA_DIR");
    const std::string source = data && *data ? data : KAO_TEST_SOURCE_DIR "/data";
    for (const char* table : {"GB.DAT", "BIG5.DAT"}) fs::copy_file(source + "/" + table, share + "/" + table);
    fs::copy_file(KAOTOOL_EXE, bin + "/kaotool");
    ProcessOptions options;
    options.program = bin + "/kaotool";
    options.env = {"XDG_DATA_HOME=" + root.path("xdg"), "HOME=" + root.path("home"), "KAO_DATA_DIR="};
    const std::string demo = root.path("demo");
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"a demo", {"demo", demo}},
        {"its paths", {"paths", "--home", demo}},
        {"a text converted", {"gb2big5", "头像"}},
    };
    for (const Case& c : cases) {
        const ProcessResult r = RunToolProcess(c.args, options);
        EXPECT_EQ(r.status, 0) << c.name << "\n" << r.err;
        EXPECT_FALSE(fs::exists(root.path("xdg/kaoedit"))) << c.name;
    }
    EXPECT_TRUE(fs::exists(demo + "/BIG5.DAT")) << "the demo took the installed tables";
}

// export-set writes its pictures under temporary names and renames them only once all are
// written and flushed: killed at any moment, it leaves whole pictures under final names only;
// interrupted (Ctrl-C), it finishes its renames or leaves nothing at all.
TEST(Writers, ExportSetStoppedAtAnyMomentLeavesOnlyWholePictures)
{
    WritersInstallation inst(24);
    for (int signal : {SIGKILL, SIGINT})
        for (int delayMs : {60, 120, 160, 200, 240, 320}) {
            const std::string name = std::string(signal == SIGKILL ? "kill" : "interrupt") + " after " + std::to_string(delayMs) + " ms";
            const std::string out = inst.root() + "/out-" + std::to_string(signal) + "-" + std::to_string(delayMs);
            ToolProcess p({"export-set", "--home", inst.home(), "--set", "main", out});
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            ::kill(p.pid(), signal);
            const ProcessResult r = p.wait();
            std::vector<std::string> pictures, temporaries;
            if (fs::exists(out))
                for (const auto& e : fs::directory_iterator(out))
                    (e.path().extension() == ".part" ? temporaries : pictures).push_back(e.path().filename().string());
            if (signal == SIGINT) {
                EXPECT_TRUE(temporaries.empty()) << name;
                // Done, or stopped by us with nothing renamed; a process the signal ended itself
                // was hit before it began or after it had finished, so it left nothing or all.
                if (r.status == 0) {
                    EXPECT_EQ(pictures.size(), 72u) << name << r.err;
                } else if (r.status == 1) {
                    EXPECT_EQ(pictures.size(), 0u) << name << r.err;
                    EXPECT_NE(r.err.find("interrupted"), std::string::npos) << name << r.err;
                } else {
                    EXPECT_TRUE(pictures.empty() || pictures.size() == 72u) << name << ": " << pictures.size() << " pictures";
                }
            }
            for (const std::string& file : pictures) {
                const int cg = std::stoi(file);
                const int s = static_cast<int>(std::string("LMS").find(file[file.find('_') + 1]));
                const auto& d = library::kPortraitDims[s];
                auto picture = picture::LoadPicture(QString::fromStdString(out + "/" + file));
                ASSERT_TRUE(picture) << name << ": " << file << " " << picture.error().message;
                const int height = s == 1 ? WritersInstallation::kStoredMHeight : d.height;
                if (s != 2) {  // S has masked corners
                    EXPECT_EQ(picture::PictureFromImage(*picture).pixels,
                              library::testing::Pattern(d.width, height, WritersInstallation::PristineSeed(cg)))
                        << name << ": " << file;
                }
            }
        }
}

// export-set holds its shared lock only while it reads a batch of portraits, never while it
// compresses them: a writer started early in a long export, with the standard wait, writes and
// ends while the export goes on, and the export's later batches show what it wrote, all three
// sizes of the portrait together.
TEST(Writers, WriterStartedDuringALongExportSetWritesWhileTheExportGoesOn)
{
    kao::testing::TempDir dir;
    const std::string home = dir.path("demo");
    ASSERT_EQ(RunToolProcess({"demo", home}).status, 0);
    constexpr int kLast = 1597;  // the demo's main set: read in its last batch
    std::vector<std::string> files;
    for (int s = 0; s < 3; ++s) {
        const auto& d = library::kPortraitDims[s];
        files.push_back(dir.path(std::string("new_") + "LMS"[s] + ".png"));
        ASSERT_TRUE(picture::ImageFromPixels(d.width, d.height, library::testing::Pattern(d.width, d.height, 7))
                        .save(QString::fromStdString(files.back())));
    }
    const std::string out = dir.path("exported");
    ProcessOptions slow;
    slow.oneProcessor = true;
    ToolProcess exporter({"export-set", "--home", home, "--set", "main", out}, slow);
    // Under way once its first pictures are on disk under temporary names.
    const auto started = [&] {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(out, ec))
            if (e.path().extension() == ".part") return true;
        return false;
    };
    const auto running = [&] {
        siginfo_t info{};
        return ::waitid(P_PID, static_cast<id_t>(exporter.pid()), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!started() && running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(running()) << "the export ended before it was seen at work";

    const ProcessResult written = RunToolProcess(
        {"write", "--home", home, "--set", "main", "--cg", std::to_string(kLast), files[0], files[1], files[2]},
        {{"KAO_LOCK_WAIT_MS=10000"}});
    const bool exportWentOn = running();
    const ProcessResult exported = exporter.wait();
    ASSERT_EQ(written.status, 0) << written.err;
    EXPECT_TRUE(exportWentOn) << "the writer ended only after the export";
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.out, "portraits=1598\nfiles=4794\nunreadable=0\n");
    for (int s = 0; s < 3; ++s) {
        const auto& d = library::kPortraitDims[s];
        auto image = picture::LoadPicture(QString::fromStdString(out + "/" + std::to_string(kLast) + "_" + "LMS"[s] + ".png"));
        ASSERT_TRUE(image) << "LMS"[s];
        auto shown = picture::PictureFromImage(*image).pixels;
        auto written = library::testing::Pattern(d.width, d.height, 7);
        if (s == 2) {  // S's corners are masked: its middle row tells
            const auto row = [&](std::vector<uint8_t>& p) { p = {p.begin() + 30 * 60 * 4, p.begin() + 31 * 60 * 4}; };
            row(shown);
            row(written);
        }
        EXPECT_EQ(shown, written) << "LMS"[s];
    }
}

TEST(Writers, UnchangedExportOfABlockSetWritesNothingAndAChangedPictureIsEncoded)
{
    WritersInstallation inst(6, WritersInstallation::Kind::Block);
    const auto pristine = SetBytes(inst.mainSet());
    const std::string out = inst.root() + "/exported";
    ProcessResult r = RunToolProcess({"export-set", "--home", inst.home(), "--set", "main", out});
    ASSERT_EQ(r.status, 0) << r.err;
    r = RunToolProcess({"import-set", "--home", inst.home(), "--set", "main", out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "written=0\nunchanged=6\nrefused=0\n");
    EXPECT_EQ(SetBytes(inst.mainSet()), pristine) << "an unchanged export changes no byte";

    // One picture changed: that size alone is encoded.
    ASSERT_TRUE(picture::ImageFromPixels(96, 120, library::testing::Pattern(96, 120, 9)).save(QString::fromStdString(out + "/2_M.png")));
    r = RunToolProcess({"import-set", "--home", inst.home(), "--set", "main", out, "--dry-run"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "would write CG 2: M\nencode CG 2: M\nwritten=0\nunchanged=5\nrefused=0\n");
    EXPECT_EQ(SetBytes(inst.mainSet()), pristine);
    r = RunToolProcess({"import-set", "--home", inst.home(), "--set", "main", out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "write CG 2: M\nencode CG 2: M\nwritten=1\nunchanged=5\nrefused=0\n");
    const auto written = SetBytes(inst.mainSet());
    EXPECT_EQ(written[0], pristine[0]);
    EXPECT_NE(written[1], pristine[1]);
    EXPECT_EQ(written[2], pristine[2]);

    // What it shows now, exported and imported again, changes nothing either.
    r = RunToolProcess({"export-set", "--home", inst.home(), "--set", "main", out, "--overwrite"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = RunToolProcess({"import-set", "--home", inst.home(), "--set", "main", out});
    EXPECT_EQ(r.out, "written=0\nunchanged=6\nrefused=0\n") << r.err;
    EXPECT_EQ(SetBytes(inst.mainSet()), written);

    r = RunToolProcess({"restore", "--home", inst.home(), "--set", "main", "--cg", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(SetBytes(inst.mainSet()), pristine) << "the original blocks back, byte for byte";
    EXPECT_TRUE(inst.leftovers().empty());
}

TEST(Writers, SharedEntriesAreNamedAndLinesSayWriteOnlyForWhatWasWritten)
{
    // CG 2 is made to share CG 0's entry (the same position) in all three files.
    WritersInstallation inst(4);
    for (int s = 0; s < 3; ++s) {
        library::File file = std::move(*library::File::OpenReadWrite(inst.mainSet()[s]));
        const auto tables = *library::ReadTables(file);
        uint8_t pos[4];
        library::WriteU32(pos, static_cast<uint32_t>(tables.entryPos[0]));
        ASSERT_TRUE(file.writeAt(tables.header.offsetTablePos + 2 * library::kOffsetElementSize, pos, 4));
    }
    const auto before = SetBytes(inst.mainSet());
    const std::string one = inst.pictures("one", {0}, 3);
    const ProcessResult dry = RunToolProcess({"import-set", "--home", inst.home(), "--set", "main", one, "--dry-run"});
    EXPECT_NE(dry.out.find("would write CG 0: L M S; also changes CG 2 (L M S)\n"), std::string::npos) << dry.out;

    // Different pictures for the two: the plan refuses the second, as the writer would, and no
    // line may say it was written.
    const std::string both = inst.pictures("both", {0}, 3);
    inst.pictures("both", {2}, 4);
    const ProcessResult r = RunToolProcess({"import-set", "--home", inst.home(), "--set", "main", both});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(CgsOfLines(r.out, "write CG "), std::vector<int>{}) << r.out;
    EXPECT_NE(r.out.find("refused CG 2: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("CG 0 和 CG 2"), std::string::npos) << r.out;
    EXPECT_EQ(SetBytes(inst.mainSet()), before);

    const ProcessResult written = RunToolProcess({"import-set", "--home", inst.home(), "--set", "main", one});
    ASSERT_EQ(written.status, 0) << written.err;
    EXPECT_TRUE(inst.shows(0, 3));
    EXPECT_TRUE(inst.shows(2, 3)) << "the CG sharing the entry shows the new picture";
    EXPECT_TRUE(inst.sizesWritten(2)) << "and its size elements are set with it";
    const ProcessResult restored = RunToolProcess({"restore", "--home", inst.home(), "--set", "main", "--cg", "0"});
    EXPECT_EQ(restored.out, "restored=1\nrestored CG 0; also changes CG 2 (L M S)\n") << restored.err;
    EXPECT_EQ(SetBytes(inst.mainSet()), before);
}

}  // namespace
}  // namespace kao::tool::testing
