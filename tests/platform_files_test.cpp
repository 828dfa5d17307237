#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/link_or_copy.hpp"
#include "base/utf8.hpp"
#include "platform/path_text.hpp"
#include "support/temp_folder.hpp"

using namespace tarvex;
namespace fs = std::filesystem;

namespace {

using TempDir = tarvex::testing::TempFolder;

void write_file(const fs::path& p, const std::string& data) {
    std::ofstream(p, std::ios::binary) << data;
}

using tarvex::testing::read_text;

}  // namespace

TEST(PathText, InvalidSequencesBecomeReplacementCharacters) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"art.mul", "art.mul"},
        {"G\xC3\xBC" "ncelleme", "G\xC3\xBC" "ncelleme"},
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
        {"\xC3", "\xEF\xBF\xBD"},                                   // cut-off sequence
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                   // overlong
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},   // surrogate
        {"\xF0\x9F\x99\x82", "\xF0\x9F\x99\x82"},
    };
    for (const auto& c : cases) EXPECT_EQ(lossy_utf8(c.in), c.out) << c.in;
    EXPECT_EQ(platform::path_text(fs::path("/x/a\xFF")), "/x/a\xEF\xBF\xBD");
}

TEST(LinkOrCopy, LinksOnOneVolumeAndNeverWritesThroughAnExistingTarget) {
    TempDir dir;
    write_file(dir.path / "src", "base");
    auto placed = platform::link_or_copy(dir.path / "src", dir.path / "dst");
    ASSERT_TRUE(placed.has_value()) << placed.error().message;
    EXPECT_EQ(*placed, platform::Placement::link);
    struct stat a{}, b{};
    ASSERT_EQ(::stat((dir.path / "src").c_str(), &a), 0);
    ASSERT_EQ(::stat((dir.path / "dst").c_str(), &b), 0);
    EXPECT_EQ(a.st_ino, b.st_ino);

    // An existing target is refused by both the link and the copy.
    write_file(dir.path / "other", "other");
    auto again = platform::link_or_copy(dir.path / "src", dir.path / "other");
    ASSERT_FALSE(again.has_value());
    EXPECT_FALSE(again.error().message.empty());
    EXPECT_EQ(read_text(dir.path / "other"), "other");
    EXPECT_EQ(read_text(dir.path / "src"), "base");
}

TEST(LinkOrCopy, CopiesWhenTheLinkIsRefused) {
    TempDir dir;
    // /dev/shm is another file system on Linux: the link fails with EXDEV.
    std::string tmpl = "/dev/shm/tarvex-copy-XXXXXX";
    if (::mkdtemp(tmpl.data()) == nullptr) GTEST_SKIP() << "no /dev/shm";
    const fs::path other = tmpl;
    write_file(other / "src", "content");
    struct stat a{}, b{};
    ASSERT_EQ(::stat(other.c_str(), &a), 0);
    ASSERT_EQ(::stat(dir.path.c_str(), &b), 0);
    if (a.st_dev == b.st_dev) GTEST_SKIP() << "/dev/shm is on the temp volume";
    auto placed = platform::link_or_copy(other / "src", dir.path / "dst");
    ASSERT_TRUE(placed.has_value()) << placed.error().message;
    EXPECT_EQ(*placed, platform::Placement::copy);
    std::error_code ec;
    EXPECT_EQ(read_text(dir.path / "dst"), "content");
    fs::remove_all(other, ec);
}
