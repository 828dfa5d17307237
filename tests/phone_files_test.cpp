/*
 * Checks which files of a folder are offered to a phone, in what order the walk reports them, how
 * a walk ends on an error and how the list is written as JSON. The tests fill a temporary folder
 * with files, links and special entries, open it as a root and compare the paths and sizes that
 * list_phone_files returns. The error test needs a folder that cannot be read, so under root it
 * moves into a child process with fewer rights. phone_list_json is checked by itself against exact
 * text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "phone/phone_files.hpp"
#include "platform/beneath.hpp"
#include "support/temp_folder.hpp"

using namespace tarvex;
namespace fs = std::filesystem;

namespace {

using namespace tarvex::testing;

// The walk follows the directory's own order, so paths and sizes are sorted before they are
// compared with a fixed list.
std::vector<std::pair<std::string, std::uint64_t>> sorted(const std::vector<PhoneFile>& files) {
    std::vector<std::pair<std::string, std::uint64_t>> out;
    for (const auto& f : files) out.emplace_back(f.path, f.size);
    std::sort(out.begin(), out.end());
    return out;
}

// The folder itself is expected to open, so an error in the Result comes from the walk.
Result<std::vector<PhoneFile>> list_in(const fs::path& folder) {
    return list_phone_files(platform::open_root(folder).value());
}

}  // namespace

TEST(PhoneFiles, ListsOnlyServableRegularFiles) {
    TempFolder dir{"tarvex-phone-files"};
    const fs::path& r = dir.path;
    write_file(r / "readme", std::string(6, 'x'));
    // Only the last extension counts and it has to match whole: data.exe.bak ends in bak and
    // notes.ex is not an exe, so both are listed.
    write_file(r / "data.exe.bak", std::string(3, 'x'));
    write_file(r / "notes.ex", std::string(2, 'x'));
    write_file(r / "art.MUL", std::string(0, 'x'));
    // These are left out by extension whatever their letter case, and the last one for its leading
    // dot.
    for (const char* n : {"Game.EXE", "setup.msi", "run.Bat", "link.url", "y.dll", "a.cmd", "b.LNK", ".dotfile"})
        write_file(r / n, std::string(1, 'x'));
    // inner.mul would be listed anywhere else. A hidden folder takes everything inside it out of
    // the list.
    write_file(r / ".cache" / "inner.mul", std::string(4, 'x'));
    write_file(r / "sub" / ".hidden", std::string(4, 'x'));
    write_file(r / "sub" / "ok.mul", std::string(5, 'x'));
    write_file(r / "x.dll" / "inside.mul", std::string(7, 'x'));  // folders are not judged by extension
    write_file(r / "a" / "b" / "c.mul", std::string(8, 'x'));
    fs::create_directories(r / "empty-folder");
    // Both links point inside the folder and are still left out, so c.mul appears once, under its
    // own path a/b/c.mul.
    fs::create_symlink(r / "readme", r / "link-to-file");
    fs::create_directory_symlink(r / "a", r / "link-to-folder");
    // Opening a FIFO for reading normally blocks until a writer appears, so offering one to a
    // phone could hang whoever serves it.
    ASSERT_EQ(::mkfifo((r / "pipe").c_str(), 0600), 0);
    // A listening socket file as a phone-side app or daemon might leave behind.
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    const std::string sock_path = (r / "sock").string();
    // sun_path is a small fixed array. Strictly less leaves room for the closing zero byte, which
    // is already there because sa starts out zeroed.
    ASSERT_LT(sock_path.size(), sizeof sa.sun_path);
    std::copy(sock_path.begin(), sock_path.end(), sa.sun_path);
    // bind is the call that creates the socket file in the folder.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    // Names a phone could not be served by: not text, or changed by the manifest path join.
    write_file(r / "bad\xFF.mul", std::string(1, 'x'));
    // The bad byte sits in the folder's name here. The file's own name is fine, but its whole path
    // is still not text.
    write_file(r / "bad\xFE" / "in.mul", std::string(1, 'x'));
    write_file(r / "back\\slash.mul", std::string(1, 'x'));
    write_file(r / "col:on.mul", std::string(1, 'x'));

    auto files = list_in(r);
    ::close(sock);
    ASSERT_TRUE(files.has_value()) << files.error().message;
    const std::vector<std::pair<std::string, std::uint64_t>> want{
        {"a/b/c.mul", 8}, {"art.MUL", 0},    {"data.exe.bak", 3},     {"notes.ex", 2},
        {"readme", 6},    {"sub/ok.mul", 5}, {"x.dll/inside.mul", 7},
    };
    EXPECT_EQ(sorted(*files), want);
}

TEST(PhoneFiles, WalksDepthFirstKeepingEachFolderTogether) {
    TempFolder dir{"tarvex-phone-files"};
    write_file(dir.path / "a" / "1", std::string(1, 'x'));
    write_file(dir.path / "a" / "b" / "2", std::string(1, 'x'));
    write_file(dir.path / "a" / "b" / "3", std::string(1, 'x'));
    write_file(dir.path / "c", std::string(1, 'x'));
    auto files = list_in(dir.path);
    ASSERT_TRUE(files.has_value());
    ASSERT_EQ(files->size(), 4u);
    // Whatever the file system's order, a/b's files come one after the other.
    std::vector<std::string> paths;
    for (const auto& f : *files) paths.push_back(f.path);
    const auto first = std::find(paths.begin(), paths.end(), "a/b/2") - paths.begin();
    const auto second = std::find(paths.begin(), paths.end(), "a/b/3") - paths.begin();
    // The distance is taken without its sign because the directory may hand out 3 before 2.
    EXPECT_EQ(std::abs(first - second), 1);
}

TEST(PhoneFiles, WalkErrorsEndTheListing) {
    TempFolder dir{"tarvex-phone-files"};
    // A folder removed while held lists nothing.
    fs::create_directories(dir.path / "gone");
    // Opened before the removal: the handle stays valid while the folder behind it has lost its
    // name.
    const auto gone = platform::open_root(dir.path / "gone").value();
    fs::remove(dir.path / "gone");
    auto listed = list_phone_files(gone);
    ASSERT_TRUE(listed.has_value()) << listed.error().message;
    EXPECT_TRUE(listed->empty());

    write_file(dir.path / "locked" / "x.mul", std::string(1, 'x'));
    // A readable neighbour, so that an error from locked has to end the whole listing and not
    // merely leave that folder out.
    write_file(dir.path / "open" / "y.mul", std::string(1, 'x'));
    fs::permissions(dir.path / "locked", fs::perms::none);
    const std::string want = "IO error for operation on " + (dir.path / "locked").string() + ": Permission denied";
    // Permission bits do not hold root back, so the direct check makes sense only for an ordinary
    // user.
    if (::geteuid() != 0) {
        auto locked = list_in(dir.path);
        ASSERT_FALSE(locked.has_value());
        EXPECT_EQ(locked.error().message, want);
        return;
    }
    // Root reads every folder: list as an unprivileged user in a child.
    fs::permissions(dir.path, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child has to finish with _exit. Returning would run the rest of the test program a
    // second time, along with the destructor of the TempFolder the parent still uses.
    if (pid == 0) {
        // The group goes first, because setgid is no longer permitted once setuid has given up
        // root. Exit code 3 means the change of user failed, 1 that the listing gave the wrong
        // result.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        auto locked = list_in(dir.path);
        ::_exit(!locked.has_value() && locked.error().message == want ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // WEXITSTATUS has a meaning only after a normal exit, so a child ended by a signal must fail
    // here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << want;
}

TEST(PhoneFiles, ListDocumentIsCompactJsonInKeyOrder) {
    EXPECT_EQ(phone_list_json({}), R"({"version":1,"total":0,"files":[]})");
    PhoneList list;
    list.total = 12;
    list.files = {{"maps/map0.mul", 10}, {"q\"b\\s\x01\n\xC4\x9F.mul", 2}};
    EXPECT_EQ(phone_list_json(list),
              "{\"version\":1,\"total\":12,\"files\":[{\"path\":\"maps/map0.mul\",\"size\":10},"
              "{\"path\":\"q\\\"b\\\\s\\u0001\\n\xC4\x9F.mul\",\"size\":2}]}");
}
