/*
 * Exercises descriptor ownership, fresh temporary files and path lookup confined to a root folder.
 * The plain tests plant something at a target name, call the code and then look at the disk. The
 * fixture tests build a root, client, beside an outside folder, uo, select a resolver before the
 * root is opened, and go from that root to a directory, file or entry handle. Teardown compares uo
 * with what setup put there, so a stray write outside the root fails a test whose own checks
 * passed.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/beneath.hpp"
#include "platform/fresh_file.hpp"
#include "platform/unique_fd.hpp"
#include "support/temp_folder.hpp"

using namespace tarvex;
namespace fs = std::filesystem;
using namespace tarvex::testing;

namespace {

// F_GETFD fails on a closed number, but success says only that the number is in use, not which
// file it stands for.
bool fd_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

// A short write counts as a failure because the byte count is compared. ASSERT_EQ returns from
// this helper alone, so the calling test carries on to its next line.
void write_fd(const platform::UniqueFd& fd, const std::string& bytes) {
    ASSERT_EQ(::write(fd.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

}  // namespace

TEST(UniqueFd, ClosesOnceAndHandsOverOnMove) {
    int raw = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(raw, 0);
    {
        platform::UniqueFd a(raw);
        platform::UniqueFd b(std::move(a));
        EXPECT_FALSE(a.valid());
        EXPECT_EQ(b.get(), raw);
        platform::UniqueFd c;
        // Ownership has now passed a to b to c, covering both move construction and move
        // assignment. When the block ends three destructors run, and just the one holding raw may
        // close it.
        c = std::move(b);
        EXPECT_TRUE(fd_open(raw));
    }
    // This has to come before the next open: the kernel hands out the lowest free number, so a new
    // descriptor could reuse raw and make it look open.
    EXPECT_FALSE(fd_open(raw));
    platform::UniqueFd d(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    // After release the object no longer closes the descriptor, so the test has to close it by
    // hand.
    const int kept = d.release();
    EXPECT_TRUE(fd_open(kept));
    ::close(kept);
}

// Whatever stands at a temporary file's name is replaced by a new file; a
// link is removed, never written through.
TEST(TempFile, ReplacesAnyEntryAtItsNameAndNeverWritesThroughALink) {
    // The trace prints the numeric value, so a failure marked 3 is the hardlink case. With
    // dangling, an open that follows the link and creates would make uo/missing; with hardlink,
    // truncating in place would empty anim.mul.
    enum class Planted { nothing, file, symlink, hardlink, dangling, dir_link };
    for (Planted planted :
         {Planted::nothing, Planted::file, Planted::symlink, Planted::hardlink, Planted::dangling, Planted::dir_link}) {
        SCOPED_TRACE(static_cast<int>(planted));
        TempFolder dir;
        fs::create_directories(dir.path / "uo");
        write_file(dir.path / "uo" / "anim.mul", "player's bytes");
        const fs::path tmp = dir.path / "config.json.tmp";
        switch (planted) {
            case Planted::nothing: break;
            case Planted::file: write_file(tmp, "leftover"); break;
            case Planted::symlink: fs::create_symlink(dir.path / "uo" / "anim.mul", tmp); break;
            case Planted::hardlink: fs::create_hard_link(dir.path / "uo" / "anim.mul", tmp); break;
            case Planted::dangling: fs::create_symlink(dir.path / "uo" / "missing", tmp); break;
            case Planted::dir_link: fs::create_directory_symlink(dir.path / "uo", tmp); break;
        }
        auto fd = platform::create_fresh_file(tmp);
        // The text after << is evaluated only when the assertion fails, so error() is not read on
        // a successful result.
        ASSERT_TRUE(fd.has_value()) << fd.error().message;
        write_fd(*fd, "{}");
        EXPECT_EQ(read_text(dir.path / "uo" / "anim.mul"), "player's bytes");
        EXPECT_FALSE(fs::exists(dir.path / "uo" / "missing"));
        // symlink_status looks at the entry itself; a check that followed links would also accept
        // a link to anim.mul.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(tmp)));
        // In the hardlink case the count was 2 before the call, so 1 shows that the name now has a
        // file of its own.
        EXPECT_EQ(fs::hard_link_count(tmp), 1u);
        EXPECT_EQ(read_text(tmp), "{}");
        EXPECT_EQ(read_text(dir.path / "uo" / "anim.mul"), "player's bytes");
    }
}

TEST(TempFile, AFolderAtTheNameIsAnErrorThatNamesIt) {
    TempFolder dir;
    // The inner folder makes the obstacle non-empty, and its survival below shows that nothing was
    // deleted recursively.
    fs::create_directories(dir.path / "state.json.tmp" / "inner");
    auto fd = platform::create_fresh_file(dir.path / "state.json.tmp", 0600);
    ASSERT_FALSE(fd.has_value());
    EXPECT_NE(fd.error().message.find((dir.path / "state.json.tmp").string()), std::string::npos) << fd.error().message;
    EXPECT_TRUE(fs::is_directory(dir.path / "state.json.tmp" / "inner"));

    // A missing parent is an error too, and it must not be created along the way.
    auto missing = platform::create_fresh_file(dir.path / "no" / "such.tmp");
    ASSERT_FALSE(missing.has_value());
    EXPECT_FALSE(fs::exists(dir.path / "no"));
}

TEST(TempFile, ModeIsApplied) {
    TempFolder dir;
    auto fd = platform::create_fresh_file(dir.path / "tarvex.new", 0700);
    ASSERT_TRUE(fd.has_value()) << fd.error().message;
    struct stat st {};
    ASSERT_EQ(::fstat(fd->get(), &st), 0);
    EXPECT_EQ(
        st.st_mode & 0777, 0700u & ~[] {
            // The mask can be read only by setting it, so it is put back at once. With a mask of
            // 0022 the expected mode stays 0700; with 0177 it would be 0600.
            mode_t m = ::umask(0);
            ::umask(m);
            return m;
        }());
}

// Every case runs on both resolvers: openat2 and the step-by-step walk.
class Beneath : public ::testing::TestWithParam<platform::BeneathResolver> {
protected:
    // The resolver is chosen before any test calls root(), so the opening of the root and the
    // lookups run under the same setting.
    void SetUp() override {
        platform::set_beneath_resolver(GetParam());
        fs::create_directories(dir.path / "uo");
        fs::create_directories(dir.path / "client" / "data" / "sub");
        write_file(dir.path / "uo" / "hues.mul", "player's hues");
        write_file(dir.path / "client" / "data" / "sub" / "art.mul", "art");
    }
    void TearDown() override {
        // The setting outlives the fixture object, so it is reset for whatever test runs next.
        platform::set_beneath_resolver(platform::BeneathResolver::automatic);
        EXPECT_EQ(read_text(dir.path / "uo" / "hues.mul"), "player's hues");
        std::size_t n = 0;
        // Counting entries catches a file created in uo, which comparing the contents of hues.mul
        // would miss.
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path / "uo")) ++n;
        EXPECT_EQ(n, 1u) << "the outside folder gained or lost an entry";
    }
    platform::BeneathRoot root() {
        auto r = platform::open_root(dir.path / "client");
        EXPECT_TRUE(r.has_value()) << r.error().message;
        return std::move(*r);
    }
    // GoogleTest builds a new fixture object for each test, so folders and links planted by one do
    // not reach another.
    TempFolder dir;
};

TEST_P(Beneath, OpensFoldersAndFilesBelowTheRoot) {
    const platform::BeneathRoot r = root();
    auto d = platform::open_dir_beneath(r, "data/./sub");
    ASSERT_TRUE(d.has_value()) << d.error().message;
    auto f = platform::open_file_beneath(r, "data/sub/art.mul", O_RDONLY);
    ASSERT_TRUE(f.has_value()) << f.error().message;
    // The buffer is zeroed and larger than the three bytes in the file, so it stays terminated
    // when turned into a string.
    char buf[8] = {};
    EXPECT_EQ(::read(f->get(), buf, sizeof buf), 3);
    EXPECT_EQ(std::string(buf), "art");
    auto self = platform::open_dir_beneath(r, "");
    EXPECT_TRUE(self.has_value());

    auto missing = platform::open_file_beneath(r, "data/none/x.mul", O_RDONLY);
    ASSERT_FALSE(missing.has_value());
    // Here a regular file stands in the middle of the path. The exact text is compared under both
    // parameters, so the two resolvers must report this failure identically.
    auto file_as_dir = platform::open_dir_beneath(r, "data/sub/art.mul/x");
    ASSERT_FALSE(file_as_dir.has_value());
    EXPECT_EQ(file_as_dir.error().message, "Not a directory");
}

TEST_P(Beneath, ALinkInAnyComponentIsAnErrorThatNamesIt) {
    const fs::path client = dir.path / "client";
    fs::create_directory_symlink(dir.path / "uo", client / "linked");
    fs::create_directory_symlink(dir.path / "uo", client / "data" / "sub" / "deep");
    fs::create_symlink(dir.path / "uo" / "hues.mul", client / "data" / "hues.mul");
    const platform::BeneathRoot r = root();
    // The links sit at the first, a middle and the last component. named is the path up to and
    // including the link, so data/sub/deep/hues.mul must be reported as data/sub/deep. kind is the
    // Turkish word expected in the message: klasör for folder, dosya for file.
    struct Case {
        std::string rel, named, kind;
    } cases[] = {
        {"linked/hues.mul", "linked", "klasör"},
        {"data/sub/deep/hues.mul", "data/sub/deep", "klasör"},
        {"data/hues.mul", "data/hues.mul", "dosya"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rel);
        // Following a link with O_TRUNC would empty the outside hues.mul, which teardown would
        // notice.
        for (int flags : {O_RDONLY, O_WRONLY | O_TRUNC, O_WRONLY | O_CREAT}) {
            auto f = platform::open_file_beneath(r, c.rel, flags);
            ASSERT_FALSE(f.has_value());
            const std::string& m = f.error().message;
            // The phrase must come right after the path, so a message naming a longer path such as
            // data/sub/deep/hues.mul does not match.
            EXPECT_NE(m.find((client / c.named).string() + " bir bağlantı"), std::string::npos) << m;
            EXPECT_NE(m.find("bağlantı"), std::string::npos) << m;
            EXPECT_NE(m.find(c.kind), std::string::npos) << m;
        }
    }
    // Creating missing folders must not turn a link into an accepted step, nor make new folders
    // behind it.
    auto d = platform::open_dir_beneath(r, "linked", platform::MissingDirs::create);
    ASSERT_FALSE(d.has_value());
    auto e = platform::entry_beneath(r, "linked/new/x.mul", platform::MissingDirs::create);
    ASSERT_FALSE(e.has_value());
    EXPECT_NE(e.error().message.find("linked"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir.path / "uo" / "new"));
}

TEST_P(Beneath, TheRootItselfMustBeARealFolder) {
    fs::create_directory_symlink(dir.path / "uo", dir.path / "linked-client");
    auto r = platform::open_root(dir.path / "linked-client");
    ASSERT_FALSE(r.has_value());
    EXPECT_NE(r.error().message.find("linked-client bir bağlantı"), std::string::npos) << r.error().message;
    auto created = platform::open_root(dir.path / "linked-client", platform::MissingDirs::create);
    ASSERT_FALSE(created.has_value());
    // Neither level exists yet, so the create option has to make both.
    auto fresh = platform::open_root(dir.path / "new" / "ClassicUO", platform::MissingDirs::create);
    ASSERT_TRUE(fresh.has_value()) << fresh.error().message;
    EXPECT_TRUE(fs::is_directory(dir.path / "new" / "ClassicUO"));
}

TEST_P(Beneath, RefusesPathsThatLeaveTheRoot) {
    const platform::BeneathRoot r = root();
    // The first two paths lead to a file that exists, so their refusal cannot be put down to a
    // missing target. The second steps into data, back to client, then out to the folder above.
    for (const char* rel : {"../uo/hues.mul", "data/../../uo/hues.mul", "/etc/passwd"}) {
        SCOPED_TRACE(rel);
        EXPECT_FALSE(platform::open_file_beneath(r, rel, O_RDONLY).has_value());
        EXPECT_FALSE(platform::entry_beneath(r, rel, platform::MissingDirs::create).has_value());
    }
    EXPECT_FALSE(platform::entry_beneath(r, "").has_value());
}

TEST_P(Beneath, EntryGivesTheParentForAtCalls) {
    const platform::BeneathRoot r = root();
    // The folders new and deeper are created, while file.mul itself need not exist; the handle
    // holds its parent and its final name.
    auto e = platform::entry_beneath(r, "data/new/deeper/file.mul", platform::MissingDirs::create);
    ASSERT_TRUE(e.has_value()) << e.error().message;
    EXPECT_EQ(e->name, "file.mul");
    EXPECT_EQ(e->shown, (dir.path / "client" / "data/new/deeper/file.mul").string());
    auto tmp = platform::create_fresh_file_at(e->dir.get(), "file.mul.part", e->shown + ".part");
    ASSERT_TRUE(tmp.has_value()) << tmp.error().message;
    write_fd(*tmp, "new");
    // Both names are resolved against the same open folder, so the rename does not walk the path
    // again.
    ASSERT_EQ(::renameat(e->dir.get(), "file.mul.part", e->dir.get(), e->name.c_str()), 0);
    EXPECT_EQ(read_text(dir.path / "client" / "data/new/deeper/file.mul"), "new");
    ASSERT_EQ(::unlinkat(e->dir.get(), e->name.c_str(), 0), 0);
    EXPECT_FALSE(fs::exists(dir.path / "client" / "data/new/deeper/file.mul"));

    // Without `create`, a missing folder on the way is an error.
    EXPECT_FALSE(platform::entry_beneath(r, "data/other/file.mul").has_value());
    EXPECT_FALSE(fs::exists(dir.path / "client" / "data/other"));
}

INSTANTIATE_TEST_SUITE_P(Resolvers, Beneath,
                         ::testing::Values(platform::BeneathResolver::automatic, platform::BeneathResolver::walk),
                         [](const auto& info) {
                             // These labels end the test names and must be unique. Another
                             // resolver value added to the list would also fall into the openat2
                             // branch and clash, so it needs its own label.
                             return info.param == platform::BeneathResolver::walk ? std::string("walk")
                                                                                  : std::string("openat2");
                         });
