/*
 * Runs the platform file helpers against real temporary folders and reads the disk back after each
 * call, so a return value alone never settles a result. The link tests check which placement was
 * chosen and that an existing target survives. The writer tests open the folder with open_root,
 * then pass its descriptor with a bare file name, plus the full path as text. The last test forks
 * a second process to make saves overlap.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/beneath.hpp"
#include "platform/file_write.hpp"
#include "platform/link_or_copy.hpp"
#include "base/utf8.hpp"
#include "platform/path_text.hpp"
#include "support/temp_folder.hpp"

using namespace tarvex;
namespace fs = std::filesystem;

namespace {

using namespace tarvex::testing;

}  // namespace

TEST(PathText, InvalidSequencesBecomeReplacementCharacters) {
    struct Case {
        // The literals with \xFF are split because the following b is a hex digit and would be
        // read as part of the escape.
        std::string in, out;
    } cases[] = {
        {"art.mul", "art.mul"},
        {"G\xC3\xBC"
         "ncelleme",
         "G\xC3\xBC"
         "ncelleme"},
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"\xC3", "\xEF\xBF\xBD"},                                  // cut-off sequence
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
        {"\xF0\x9F\x99\x82", "\xF0\x9F\x99\x82"},
    };
    // The number of replacement characters matters, not just their presence. A cut-off \xC3 gives
    // one. In \xED\xA0\x80 the second byte cannot follow \xED, so no prefix is valid and each of
    // the three bytes gives its own.
    for (const auto& c : cases) EXPECT_EQ(lossy_utf8(c.in), c.out) << c.in;
    EXPECT_EQ(platform::path_text(fs::path("/x/a\xFF")), "/x/a\xEF\xBF\xBD");
}

TEST(LinkOrCopy, LinksOnOneVolumeAndNeverWritesThroughAnExistingTarget) {
    TempFolder dir;
    write_file(dir.path / "src", "base");
    auto placed = platform::link_or_copy(dir.path / "src", dir.path / "dst");
    ASSERT_TRUE(placed.has_value()) << placed.error().message;
    EXPECT_EQ(*placed, platform::Placement::link);
    struct stat a {
    }, b{};
    ASSERT_EQ(::stat((dir.path / "src").c_str(), &a), 0);
    ASSERT_EQ(::stat((dir.path / "dst").c_str(), &b), 0);
    // Equal inodes show two names for one file. Comparing contents would not tell a link from a
    // copy.
    EXPECT_EQ(a.st_ino, b.st_ino);

    // An existing target is refused by both the link and the copy.
    write_file(dir.path / "other", "other");
    // The contents differ ("base" and "other"), so an overwrite would show. A link fails on an
    // existing name, and a fallback copy that replaced files would then destroy the target.
    auto again = platform::link_or_copy(dir.path / "src", dir.path / "other");
    ASSERT_FALSE(again.has_value());
    EXPECT_FALSE(again.error().message.empty());
    EXPECT_EQ(read_text(dir.path / "other"), "other");
    EXPECT_EQ(read_text(dir.path / "src"), "base");
}

TEST(LinkOrCopy, CopiesWhenTheLinkIsRefused) {
    TempFolder dir;
    // /dev/shm is another file system on Linux: the link fails with EXDEV.
    TempFolder shm("/dev/shm", "tarvex-copy");
    if (shm.path.empty()) GTEST_SKIP() << "no /dev/shm";
    const fs::path other = shm.path;
    write_file(other / "src", "content");
    struct stat a {
    }, b{};
    ASSERT_EQ(::stat(other.c_str(), &a), 0);
    ASSERT_EQ(::stat(dir.path.c_str(), &b), 0);
    // On a shared device the hard link would succeed and the copy branch would not run, so the
    // test skips instead of failing.
    if (a.st_dev == b.st_dev) GTEST_SKIP() << "/dev/shm is on the temp volume";
    auto placed = platform::link_or_copy(other / "src", dir.path / "dst");
    ASSERT_TRUE(placed.has_value()) << placed.error().message;
    EXPECT_EQ(*placed, platform::Placement::copy);
    EXPECT_EQ(read_text(dir.path / "dst"), "content");
}

// Every writer's "replace a file" and "write a new file": a link at the
// temporary or the new file's name is removed, so its target keeps its bytes.
TEST(FileWrite, ReplacingAndNewFilesNeverWriteThroughALink) {
    TempFolder dir;
    const fs::path outside = dir.path / "players.txt";
    write_file(outside, "keep");

    const auto folder_fd = platform::open_root(dir.path);
    ASSERT_TRUE(folder_fd) << folder_fd.error().message;
    // This is the bare descriptor number; folder_fd must stay in scope for as long as it is used.
    const int at = folder_fd->fd.get();
    const fs::path target = dir.path / "settings.json";
    const fs::path tmp = dir.path / "settings.json.tmp";
    write_file(target, "old");
    // Opening this name for writing in the ordinary way would follow the link and put the new
    // bytes into players.txt.
    fs::create_symlink(outside, tmp);
    ASSERT_TRUE(
        platform::replace_file_at(at, "settings.json", "settings.json.tmp", platform::path_text(tmp), "new bytes"));
    EXPECT_EQ(read_text(target), "new bytes");
    // symlink_status looks at the name itself, so even a dangling link left behind would count as
    // existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(tmp)));
    EXPECT_EQ(read_text(outside), "keep");

    const fs::path icon = dir.path / "icon.ico";
    fs::create_symlink(outside, icon);
    ASSERT_TRUE(platform::write_new_file_at(at, "icon.ico", platform::path_text(icon), "icon"));
    // Reading icon.ico would give "icon" even if the bytes had gone through the link, so the file
    // type and the outside file have to be checked too.
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(icon)));
    EXPECT_EQ(read_text(icon), "icon");
    EXPECT_EQ(read_text(outside), "keep");

    // A folder at the target's name is left as it is and the error says so.
    const fs::path folder = dir.path / "folder";
    fs::create_directories(folder);
    const auto refused = platform::write_new_file_at(at, "folder", platform::path_text(folder), "x");
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().message.find("bir klasör"), std::string::npos) << refused.error().message;
    EXPECT_TRUE(fs::is_directory(folder));
}

// Two launchers on one profile both save config.json through the same
// temporary name; neither may see its save fail or leave a mixed file.
TEST(FileWrite, SavesFromTwoProcessesThroughOneTemporaryNameNeverMix) {
    TempFolder t;
    const fs::path target = t.path / "config.json";
    const fs::path tmp = t.path / "config.json.tmp";
    // Each version is one repeated letter, so a file holding parts of both, or a truncated one,
    // equals neither string.
    const std::string a(256 * 1024, 'a'), b(256 * 1024, 'b');
    constexpr int ROUNDS = 150;
    // Each process opens the folder itself, as each launcher does.
    const auto save = [&](const std::string& bytes) {
        const auto folder = platform::open_root(t.path);
        // A folder that cannot be opened counts as a failed save as well.
        return folder && platform::replace_file_at(folder->fd.get(), "config.json", "config.json.tmp",
                                                   platform::path_text(tmp), bytes);
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // Test failures recorded in the child would stay in its own memory, so its result travels as
    // the exit code. _exit also skips destructors, which keeps the child from cleaning up the
    // TempFolder the parent still uses.
    if (child == 0) {
        int failures = 0;
        for (int i = 0; i < ROUNDS; ++i)
            if (!save(b)) ++failures;
        ::_exit(failures == 0 ? 0 : 1);
    }
    int failures = 0;
    int mixed = 0;
    for (int i = 0; i < ROUNDS; ++i) {
        if (!save(a)) ++failures;
        // The child may have replaced the file since the save above, so a whole b is as valid here
        // as a whole a.
        const std::string now = read_text(target);
        if (now != a && now != b) ++mixed;
    }
    int status = 0;
    // Once the child has ended there is no other writer, so the read below sees the final file.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process saw a save fail";
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(mixed, 0);
    const std::string last = read_text(target);
    EXPECT_TRUE(last == a || last == b);
}
