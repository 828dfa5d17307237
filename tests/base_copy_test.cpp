/*
 * Runs copy_base_files on throwaway folders and checks which files reach the client folder, how
 * they are reported, and that the installation stays untouched. The usual test writes files into
 * `uo`, calls copy_into with a manifest and a recorder, then compares the returned counts, the
 * reports and the files on disk. On one volume a placed file is a hard link and shares its inode
 * with the installation's file, so a write through either name shows in both. That is why snapshot
 * is taken of the installation before and after a run, and why inode is used to tell a link from a
 * copy.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "base/hex.hpp"
#include "platform/system_error.hpp"
#include "sync/base_copy.hpp"
#include "sync/blocking_task.hpp"
#include "support/progress_recorder.hpp"
#include "support/temp_folder.hpp"

using namespace tarvex;
namespace fs = std::filesystem;

namespace {

using namespace tarvex::testing;

// Into the client folder as a run opens it: made when missing, never through
// a link at its name.
Result<BaseCopyStats> copy_into(const fs::path& uo, const fs::path& client, Manifest manifest, ProgressFn progress) {
    // An error here leaves through TRY, so copy_base_files never runs on a client folder that
    // could not be opened.
    const platform::BeneathRoot root = TRY(platform::open_root(client, platform::MissingDirs::create));
    return copy_base_files(uo, root, std::move(manifest), std::move(progress));
}

// Every entry below the folder (links not followed) with a digest of its
// content, its link target or its kind, and its modification time.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> out;
    // Directory links are listed but not entered, which is the iterator's default. The folder
    // itself is no entry: a file added at its top level shows as a new key, not as a changed time.
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
        struct stat st {};
        ::lstat(it->path().c_str(), &st);
        // The time catches a file rewritten with the same bytes, which the digest alone would
        // miss. Making a hard link leaves it unchanged, so a linking copy keeps the snapshot
        // equal.
        std::string value = std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " ";
        // Links are tested first because is_regular_file follows them and the target would be
        // digested instead.
        if (it->is_symlink())
            value += "link " + fs::read_symlink(it->path()).string();
        else if (it->is_regular_file())
            value += sha256_hex(std::string_view(read_text(it->path())));
        else
            value += "dir";
        out[fs::relative(it->path(), dir).string()] = value;
    }
    return out;
}

// Follows symbolic links, so a link and its target give the same number; a test that cares about
// the difference also asks is_symlink.
ino_t inode(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_ino;
}

// Fills the patch list alone. The tests use an entry for its path and size, which decide whether
// an installed file is left alone.
Manifest with_patch(std::vector<PatchFile> patch) {
    Manifest m;
    m.patch = std::move(patch);
    return m;
}

// Reports of a copy that placed or skipped exactly `names`, in this order.
std::vector<Progress> expected_reports(const std::vector<std::string>& names) {
    std::vector<Progress> out;
    // Each report goes out before its file is handled, so `done` counts the files already behind
    // it: two names a and b give a at 0 of 2, b at 1 of 2, then the closing report with an empty
    // label at 2 of 2.
    for (std::size_t i = 0; i < names.size(); ++i) out.push_back({"base", names[i], i, names.size()});
    out.push_back({"base", "", names.size(), names.size()});
    return out;
}

}  // namespace

// Case does not matter, but the rules differ in reach: desktop.ini, Thumbs.db and .DS_Store are
// ignored at any depth, the web page endings only as the last extension, and logs only as a folder
// at the top. So `data/logs/keep.txt` and a plain file named `logs` are kept.
TEST(IgnoredBaseFile, Rules) {
    struct Case {
        const char* rel;
        bool ignored;
    } cases[] = {
        {"desktop.ini", true},         {"Desktop.ini", true},     {"sub/deep/Thumbs.db", true},
        {"a/.DS_Store", true},         {"Logs/client.txt", true}, {"logs/x", true},
        {"index.HTML", true},          {"sub/page.php", true},    {"a.htm", true},
        {"data/logs/keep.txt", false}, {"logs", false},           {"logsx/a", false},
        {"thumbs.db.bak", false},      {"notdesktop.ini", false}, {"a.html.txt", false},
        {"anim.mul", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_ignored_base_file(c.rel), c.ignored) << c.rel;
}

TEST(BaseCopy, EmptyFolderReportsOnceAndPlacesNothing) {
    TempFolder uo, data;
    ProgressRecorder rec;
    auto stats = copy_into(uo.path, data.path / "client", Manifest{}, rec.fn());
    ASSERT_TRUE(stats.has_value()) << stats.error().message;
    EXPECT_EQ(*stats, BaseCopyStats{});
    // The method stays at 255 when no file was linked or copied, as in the rerun further down that
    // skips both files.
    EXPECT_EQ(stats->method, 255);
    EXPECT_EQ(rec.reports, (std::vector<Progress>{{"base", "", 0, 0}}));
}

TEST(BaseCopy, SkipRulesAndSortedReports) {
    TempFolder uo, data;
    const fs::path client = data.path / "client";
    for (const char* name :
         {"anim.mul", "Zeta.mul", "alpha.mul", "Desktop.ini", "sub/.DS_Store", "sub/deep/Thumbs.db", "Logs/client.txt",
          "index.HTML", "data/logs/keep.txt", "map1.mul", "Statics1.mul", "sub/map1.mul", "map0.mul", "map10.mul",
          "ArtLegacyMUL.uop", "art.mul", "hues.mul", "tiledata.mul"})
        write_file(uo.path / name, std::string("uo:") + name);
    // Already installed with the manifest's size: left alone. Another size: replaced.
    write_file(client / "hues.mul", "patched hues");
    // Three bytes match neither the 12345 of the manifest, which spells the name `TileData.mul`,
    // nor the 15 of the base file, so this one is replaced.
    write_file(client / "tiledata.mul", "old");
    // `patched hues` has the 12 bytes listed here, while the base file `uo:hues.mul` has 11.
    // Comparing with the base file alone would overwrite the patched one.
    const Manifest manifest = with_patch({
        {"art.mul", 999, "", {}},  // not installed yet: the installation's file is placed
        {"hues.mul", 12, "", {}},
        {"TileData.mul", 12345, "", {}},
    });

    ProgressRecorder rec;
    auto stats = copy_into(uo.path, client, manifest, rec.fn());
    ASSERT_TRUE(stats.has_value()) << stats.error().message;

    // The order is by byte value of the relative path, so `Z` comes before `a`. `sub/map1.mul` and
    // `map10.mul` are placed although the top-level `map1.mul` is not: that rule takes the whole
    // relative name, not a prefix or the bare file name.
    const std::vector<std::string> placed = {"Zeta.mul",  "alpha.mul",          "anim.mul",
                                             "art.mul",   "data/logs/keep.txt", "map0.mul",
                                             "map10.mul", "sub/map1.mul",       "tiledata.mul"};
    EXPECT_EQ(rec.reports, expected_reports(placed));
    EXPECT_EQ(stats->linked + stats->copied, placed.size());
    // The kept `hues.mul` is not counted as skipped, and it is missing from the reports and their
    // total as well.
    EXPECT_EQ(stats->skipped, 0u);
    for (const auto& name : placed) EXPECT_EQ(read_text(client / name), "uo:" + name) << name;
    for (const char* name : {"Desktop.ini", "sub/.DS_Store", "sub/deep/Thumbs.db", "Logs", "index.HTML", "map1.mul",
                             "Statics1.mul", "ArtLegacyMUL.uop"})
        EXPECT_FALSE(fs::exists(client / name)) << name;
    EXPECT_EQ(read_text(client / "hues.mul"), "patched hues");
}

TEST(BaseCopy, LinksOnOneVolumeAndRerunsSkipWhatIsThere) {
    TempFolder uo, data;
    const fs::path client = data.path / "client";
    write_file(uo.path / "anim.mul", "anim");
    write_file(uo.path / "sub/x.mul", "xx");

    auto first = copy_into(uo.path, client, Manifest{}, nullptr);
    ASSERT_TRUE(first.has_value()) << first.error().message;
    // The values are linked, copied, skipped, bytes placed and method. The 6 is `anim` with 4
    // bytes plus `xx` with 2; method is 1 for hard links and 2 for the copies across volumes
    // below.
    EXPECT_EQ(*first, (BaseCopyStats{2, 0, 0, 6, 1}));
    EXPECT_EQ(inode(client / "anim.mul"), inode(uo.path / "anim.mul"));

    // Same size, other content: still counted as in place, and reported.
    fs::remove(client / "sub/x.mul");
    // The old name was a hard link and had to be removed first: writing into it would have changed
    // the installation's `x.mul` too.
    write_file(client / "sub/x.mul", "yy");
    ProgressRecorder rec;
    auto second = copy_into(uo.path, client, Manifest{}, rec.fn());
    ASSERT_TRUE(second.has_value());
    // Size alone decides here: `yy` is as long as `xx`, so both files are skipped and no bytes are
    // placed.
    EXPECT_EQ(*second, (BaseCopyStats{0, 0, 2, 0, 255}));
    EXPECT_EQ(rec.reports, expected_reports({"anim.mul", "sub/x.mul"}));
    EXPECT_EQ(read_text(client / "sub/x.mul"), "yy");
}

TEST(BaseCopy, CopiesAcrossVolumes) {
    TempFolder uo("/dev/shm", "tarvex-basecopy"), data;
    if (uo.path.empty()) GTEST_SKIP() << "no /dev/shm";
    struct stat a {
    }, b{};
    ::stat(uo.path.c_str(), &a);
    ::stat(data.path.c_str(), &b);
    // Hard links work only within one volume, so on equal device numbers the files would be linked
    // and the copying would go untested.
    if (a.st_dev == b.st_dev) GTEST_SKIP() << "/dev/shm is on the temp volume";
    write_file(uo.path / "anim.mul", "anim");
    write_file(uo.path / "d/light.mul", "light");
    const auto before = snapshot(uo.path);

    auto stats = copy_into(uo.path, data.path / "client", Manifest{}, nullptr);
    ASSERT_TRUE(stats.has_value()) << stats.error().message;
    EXPECT_EQ(*stats, (BaseCopyStats{0, 2, 0, 9, 2}));
    EXPECT_EQ(read_text(data.path / "client/d/light.mul"), "light");
    EXPECT_NE(inode(data.path / "client/anim.mul"), inode(uo.path / "anim.mul"));
    EXPECT_EQ(snapshot(uo.path), before);
}

TEST(BaseCopy, ThePlayersFolderIsNeverWritten) {
    TempFolder uo, data, outside;
    const fs::path client = data.path / "client";
    write_file(uo.path / "anim.mul", "anim");
    write_file(uo.path / "art.mul", "art data");
    write_file(uo.path / "hues.mul", "hues");
    write_file(uo.path / "maps/map1.mul", "deep map");
    write_file(outside.path / "elsewhere.mul", "outside");
    // Links in the installation, to a file or to a folder, are not carried over, so nothing from
    // `outside` may reach the client folder.
    fs::create_symlink(outside.path / "elsewhere.mul", uo.path / "linked.mul");
    fs::create_directory_symlink(outside.path, uo.path / "linked_dir");
    const auto before = snapshot(uo.path);
    const auto outside_before = snapshot(outside.path);

    // A stale client file in place of a base file, and a link planted in the
    // client folder that points back into the installation.
    write_file(client / "hues.mul", "stale, longer than the base file");
    // Opening this name for writing would follow the link and put `anim` into the installation's
    // `art.mul`. The copy has to replace the link itself.
    fs::create_symlink(uo.path / "art.mul", client / "anim.mul");
    ASSERT_TRUE(copy_into(uo.path, client, Manifest{}, nullptr).has_value());
    EXPECT_EQ(snapshot(uo.path), before);
    EXPECT_FALSE(fs::exists(client / "linked.mul"));
    EXPECT_FALSE(fs::exists(client / "linked_dir"));
    EXPECT_FALSE(fs::is_symlink(client / "anim.mul"));
    EXPECT_EQ(read_text(client / "anim.mul"), "anim");

    // The rebuild replaces a linked base file by renaming a new file over it.
    ASSERT_EQ(inode(client / "art.mul"), inode(uo.path / "art.mul"));
    // Both names share one inode at this point, so the new bytes go to a separate file. The rename
    // moves only the client's name to it, and the installation keeps its content.
    write_file(client / "art.mul.part", "patched art");
    fs::rename(client / "art.mul.part", client / "art.mul");
    // A later copy with the patch file installed under another size replaces it again.
    ASSERT_TRUE(copy_into(uo.path, client, with_patch({{"art.mul", 1, "", {}}}), nullptr).has_value());
    // The manifest lists 1 byte and the file on disk had 11, so it did not count as installed and
    // the base file was placed over it.
    EXPECT_EQ(read_text(client / "art.mul"), "art data");
    EXPECT_EQ(snapshot(uo.path), before);
    EXPECT_EQ(snapshot(outside.path), outside_before);
}

TEST(BaseCopy, NamesTheJoinWouldChangeAreLeftOut) {
    TempFolder uo, data;
    const fs::path client = data.path / "client";
    write_file(uo.path / "anim.mul", "anim");
    write_file(uo.path / "a:b.mul", "colon");        // would be the client folder itself
    write_file(uo.path / "sub/c:d", "colon below");  // would be the folder client/sub
    write_file(uo.path / "sub/keep.mul", "keep");
    write_file(uo.path / "x\\y.mul", "backslash");    // would be client/x/y.mul
    write_file(uo.path / "bad\xFF.mul", "not text");  // would be another name
    fs::create_directories(client);

    ProgressRecorder rec;
    auto stats = copy_into(uo.path, client, Manifest{}, rec.fn());
    ASSERT_TRUE(stats.has_value()) << stats.error().message;
    // The names left out are no error, and they are missing from the total too: 2, not 6.
    EXPECT_EQ(rec.reports, expected_reports({"anim.mul", "sub/keep.mul"}));
    EXPECT_TRUE(fs::is_directory(client));
    EXPECT_TRUE(fs::is_directory(client / "sub"));
    EXPECT_FALSE(fs::exists(client / "x"));
    // The two entries are `anim.mul` and `sub`. Counting them also catches a file that arrived
    // under an altered name, which a check by name would miss.
    EXPECT_EQ(std::distance(fs::directory_iterator(client), fs::directory_iterator()), 2);
}

TEST(BaseCopy, AFolderWhereAFileBelongsIsNeverRemoved) {
    TempFolder uo, data;
    const fs::path client = data.path / "client";
    write_file(uo.path / "anim.mul", "anim");
    write_file(uo.path / "light.mul", "light");
    fs::create_directories(client / "anim.mul");  // empty: a plain removal would succeed

    ProgressRecorder rec;
    auto stats = copy_into(uo.path, client, Manifest{}, rec.fn());
    ASSERT_FALSE(stats.has_value());
    EXPECT_EQ(stats.error().message, platform::errno_text(EISDIR));
    EXPECT_TRUE(fs::is_directory(client / "anim.mul"));
    // The report precedes the placement, so the failing file appears at 0 of 2, while `light.mul`
    // and the closing report never come.
    EXPECT_EQ(rec.reports, (std::vector<Progress>{{"base", "anim.mul", 0, 2}}));  // no report after the failure
}

TEST(BaseCopy, AFailedPlacementEndsTheCopyWithTheSystemText) {
    TempFolder uo, data;
    const fs::path client = data.path / "client";
    write_file(uo.path / "a.mul", "a");
    write_file(uo.path / "sub/x.mul", "x");
    write_file(uo.path / "z.mul", "z");
    // With a file in the way, the folder for `sub/x.mul` cannot be made. Sorting puts `a.mul`
    // before it and `z.mul` after it, so one file is placed and one is never reached.
    write_file(client / "sub", "a file where a folder is needed");

    ProgressRecorder rec;
    auto stats = copy_into(uo.path, client, Manifest{}, rec.fn());
    ASSERT_FALSE(stats.has_value());
    EXPECT_FALSE(stats.error().message.empty());
    EXPECT_EQ(stats.error().message.find(client.string()), std::string::npos);
    EXPECT_EQ(rec.labels(), (std::vector<std::string>{"a.mul", "sub/x.mul"}));
    EXPECT_TRUE(fs::exists(client / "a.mul"));  // what was placed stays
    EXPECT_FALSE(fs::exists(client / "z.mul"));
    EXPECT_EQ(read_text(client / "sub"), "a file where a folder is needed");
}

TEST(BaseCopy, TheFolderMayBeALink) {
    TempFolder uo, data;
    write_file(uo.path / "real/anim.mul", "anim");
    fs::create_directory_symlink(uo.path / "real", uo.path / "link");
    // Only the installation folder itself may be a link; links below it are left out, as in
    // ThePlayersFolderIsNeverWritten.
    auto stats = copy_into(uo.path / "link", data.path / "client", Manifest{}, nullptr);
    ASSERT_TRUE(stats.has_value());
    EXPECT_EQ(stats->linked, 1u);
    EXPECT_EQ(read_text(data.path / "client/anim.mul"), "anim");
}

TEST(BaseCopy, RunsOnAWorkerWhileTheCallerWaits) {
    TempFolder uo, data;
    write_file(uo.path / "anim.mul", "anim");
    write_file(uo.path / "b.mul", "b");
    ProgressRecorder rec;
    const fs::path uo_dir = uo.path, client = data.path / "client";
    // The lambda can hold the locals by reference because run_blocking returns only after the
    // worker has finished with them.
    auto stats = run_blocking<BaseCopyStats>([&] { return copy_into(uo_dir, client, Manifest{}, rec.fn()); });
    ASSERT_TRUE(stats.has_value()) << stats.error().message;
    EXPECT_EQ(stats->linked, 2u);
    ASSERT_EQ(rec.reports.size(), 3u);  // all of them in before the call returned
    for (auto id : rec.threads) EXPECT_NE(id, std::this_thread::get_id());

    // A worker that ends abnormally is an error value, not a crash.
    auto broken = run_blocking<int>([]() -> Result<int> { throw std::runtime_error("boom"); });
    ASSERT_FALSE(broken.has_value());
    // The message is the fixed text alone; what was thrown shows in the chain, after it.
    EXPECT_EQ(broken.error().message, BLOCKING_TASK_FAILED);
    EXPECT_EQ(broken.error().chain(), std::string(BLOCKING_TASK_FAILED) + ": boom");
}

// A link in the client folder where a folder is expected (or the client
// folder itself as a link) stops the copy with an error that names it; the
// player's folder it points to keeps every name and byte.
TEST(BaseCopy, ALinkWhereAFolderIsExpectedStopsTheCopyByName) {
    // `client/Data` is met while files are being placed, `client` already when copy_into opens the
    // root. Both must end in the same wording.
    for (const std::string link : {"client/Data", "client"}) {
        SCOPED_TRACE(link);
        TempFolder uo, data;
        const fs::path client = data.path / "client";
        write_file(uo.path / "anim.mul", "anim");
        write_file(uo.path / "Data/sub/thing.bin", "thing");
        write_file(uo.path / "Data/hues.mul", "hues");
        const auto before = snapshot(uo.path);
        fs::create_directories((data.path / link).parent_path());
        // The link leads back to the folder that the files are read from, so following it would
        // make the copy work on the installation's own files.
        fs::create_directory_symlink(link == "client" ? uo.path : uo.path / "Data", data.path / link);

        auto stats = copy_into(uo.path, client, Manifest{}, nullptr);
        ASSERT_FALSE(stats.has_value());
        EXPECT_EQ(stats.error().message, (data.path / link).string() + " bir bağlantı, gerçek bir klasör olmalı");
        EXPECT_EQ(snapshot(uo.path), before);
    }
}
