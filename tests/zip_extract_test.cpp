/*
 * Checks how zip entry names are split into path parts and how an archive is unpacked into a
 * destination folder. The name rules are tested as a plain table without touching the disk. The
 * other tests build small archives in a temporary folder, run them through extract, and then
 * compare the folder tree, file contents, permissions or error message. Two of them patch the
 * bytes of a finished archive to get a state they need. Folders beside the destination serve as
 * witnesses: anything that shows up in them has escaped.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "support/zip_builder.hpp"
#include "platform/beneath.hpp"
#include "platform/file_read.hpp"
#include "sync/zip_extract.hpp"
#include "support/temp_folder.hpp"

using namespace tarvex;
using namespace tarvex::testing;
namespace fs = std::filesystem;

namespace {

// Every path below `root`, relative, links not followed.
std::set<std::string> tree(const fs::path& root) {
    // A sorted set makes the comparison independent of the order in which the directory is read.
    // Folders are listed as well as files, so an unexpected empty folder also shows.
    std::set<std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        out.insert(it->path().lexically_relative(root).string());
    return out;
}

// The destination and the archive opened as the install opens them, then unpacked.
Status extract(const fs::path& archive, const fs::path& dest) {
    // The destination is opened first and created if missing; TRY returns the error of either open
    // at once. The descriptor is only lent to extract_zip, and opened closes it on return.
    const platform::BeneathRoot root = TRY(platform::open_root(dest, platform::MissingDirs::create));
    const platform::UniqueFd opened = TRY(platform::open_for_reading(archive));
    return extract_zip(opened.get(), root);
}

// Unix modes for an entry. kFile carries the file type alone, so a test adds the permissions, as
// in kFile | 0755.
constexpr std::uint32_t kFile = S_IFREG;
constexpr std::uint32_t kLink = S_IFLNK | 0777;

}  // namespace

// Both slashes separate parts, "." is dropped and ".." removes the part before it. In "a/../../x"
// the first ".." removes a and the second finds nothing left, so the name is refused. A colon
// refuses the name wherever it stands. The NUL case passes its length, 3, because the literal
// alone would end after the a.
TEST(ZipEntryComponents, NameRules) {
    using V = std::vector<std::string>;
    struct Case {
        std::string name;
        std::optional<V> parts;
    } cases[] = {
        {"ClassicUO.exe", V{"ClassicUO.exe"}},
        {"Data/Client/x.dll", V{"Data", "Client", "x.dll"}},
        {"a\\b.txt", V{"a", "b.txt"}},
        {"./a/./b", V{"a", "b"}},
        {"a/../b", V{"b"}},
        {"dir/", V{"dir"}},
        {"../x", std::nullopt},
        {"a/../../x", std::nullopt},
        {"a\\..\\..\\x", std::nullopt},
        {"/abs", std::nullopt},
        {"\\abs", std::nullopt},
        {"C:/x", std::nullopt},
        {"C:x", std::nullopt},
        {"a/b:stream", std::nullopt},
        {std::string("a\0b", 3), std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(zip_entry_components(c.name), c.parts) << c.name;
}

TEST(ExtractZip, WritesNothingOutsideTheDestination) {
    TempFolder tmp;
    const fs::path dest = tmp.path / "root" / "ClassicUO";
    const fs::path outside = tmp.path / "root";
    fs::create_directories(dest);
    fs::create_directories(tmp.path / "elsewhere");
    const fs::path archive = tmp.path / "evil.zip";
    // Names that climb out, are absolute or hold a colon are skipped, and the extraction still
    // succeeds. "sub/..\\..\\y" mixes separators: sub is removed, then the climb goes above the
    // destination. The link entry must not become a link, or the entry after it would be written
    // into elsewhere.
    write_zip(archive, {
                           {"../x", "climb"},
                           {"/abs", "root"},
                           {"C:/x", "drive"},
                           {"a\\..\\..\\x", "backslash climb"},
                           {"sub/..\\..\\y", "mixed climb"},
                           {"ads:stream", "stream"},
                           {"lnk", (tmp.path / "elsewhere").string(), kLink},
                           {"lnk/through.txt", "via link entry"},
                           {"ok/inside.txt", "fine"},
                           {"ok/../also.txt", "fine too"},
                       });
    ASSERT_TRUE(extract(archive, dest).has_value());

    EXPECT_TRUE(fs::is_empty(tmp.path / "elsewhere"));
    // The tree is taken from the parent of the destination, so a file that climbed just one level,
    // such as root/x, would appear here. "ok/../also.txt" stays inside and ends up directly in
    // ClassicUO.
    EXPECT_EQ(tree(outside),
              (std::set<std::string>{"ClassicUO", "ClassicUO/ok", "ClassicUO/ok/inside.txt", "ClassicUO/also.txt",
                                     "ClassicUO/lnk", "ClassicUO/lnk/through.txt"}));
    EXPECT_FALSE(fs::is_symlink(dest / "lnk"));
    EXPECT_EQ(read_text(dest / "ok" / "inside.txt"), "fine");
    EXPECT_EQ(read_text(dest / "also.txt"), "fine too");
    EXPECT_FALSE(fs::exists("/abs"));
}

// A link that an earlier install (or someone else) left in the folder, on an
// entry's way or at its name, fails the install by name instead of leaving a
// release with a file missing; the folder it points to stays as it was, and
// so does a file that an existing name is a hard link to.
TEST(ExtractZip, AnExistingLinkFailsTheInstallByName) {
    // link is the path planted before the extraction, and entry is the archive name that runs
    // through it or lands on it. The expected message is the full path of the link followed by
    // message_end, which asks for a real folder or a real file depending on the case.
    struct Case {
        const char* what;
        std::string entry, link;
        bool dir_link;
        std::string message_end;
    } cases[] = {
        {"folder link", "pre/through.txt", "pre", true, " bir bağlantı, gerçek bir klasör olmalı"},
        {"deeper folder link", "Data/pre/through.txt", "Data/pre", true, " bir bağlantı, gerçek bir klasör olmalı"},
        {"file link", "prefile", "prefile", false, " bir bağlantı, gerçek bir dosya olmalı"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder tmp;
        const fs::path dest = tmp.path / "ClassicUO";
        const fs::path elsewhere = tmp.path / "elsewhere";
        fs::create_directories(elsewhere);
        // Makes only the folders above the link: ClassicUO itself for "pre", and ClassicUO/Data
        // for "Data/pre".
        fs::create_directories((dest / c.link).parent_path());
        std::ofstream(elsewhere / "target.txt") << "someone else's";
        if (c.dir_link)
            fs::create_directory_symlink(elsewhere, dest / c.link);
        else
            fs::create_symlink(elsewhere / "target.txt", dest / c.link);
        const fs::path archive = tmp.path / "cuo.zip";
        // The blocked entry stands between two harmless ones, so the failure comes in the middle
        // of an archive that is otherwise fine.
        write_zip(archive, {{"first.txt", "first"}, {c.entry, "through"}, {"ClassicUO.exe", "MZ"}});
        auto got = extract(archive, dest);
        ASSERT_FALSE(got.has_value());
        EXPECT_EQ(got.error().message, (dest / c.link).string() + c.message_end);
        // Had the folder link been followed, through.txt would be listed here beside target.txt.
        EXPECT_EQ(tree(elsewhere), std::set<std::string>{"target.txt"});
        EXPECT_EQ(read_text(elsewhere / "target.txt"), "someone else's");
        EXPECT_FALSE(fs::exists(dest / "ClassicUO.exe"));  // the release is not taken as installed
    }

    // A hard link at an entry's name is replaced by a new file.
    TempFolder tmp;
    const fs::path dest = tmp.path / "ClassicUO";
    fs::create_directories(dest);
    std::ofstream(tmp.path / "player.mul") << "player's";
    // Both names now share one file, so writing into data.bin in place would change player.mul
    // too. Only a new file under the name leaves the other untouched.
    fs::create_hard_link(tmp.path / "player.mul", dest / "data.bin");
    const fs::path archive = tmp.path / "cuo.zip";
    write_zip(archive, {{"data.bin", "new"}});
    ASSERT_TRUE(extract(archive, dest).has_value());
    EXPECT_EQ(read_text(dest / "data.bin"), "new");
    EXPECT_EQ(read_text(tmp.path / "player.mul"), "player's");
}

// The destination itself may not be a link either.
TEST(ExtractZip, ADestinationThatIsALinkIsRefused) {
    TempFolder tmp;
    fs::create_directories(tmp.path / "elsewhere");
    // The link points to an existing folder, so following it would work without an error; the
    // refusal must come from its being a link.
    fs::create_directory_symlink(tmp.path / "elsewhere", tmp.path / "ClassicUO");
    const fs::path archive = tmp.path / "cuo.zip";
    write_zip(archive, {{"ClassicUO.exe", "MZ"}});
    auto got = extract(archive, tmp.path / "ClassicUO");
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().message, (tmp.path / "ClassicUO").string() + " bir bağlantı, gerçek bir klasör olmalı");
    EXPECT_TRUE(fs::is_empty(tmp.path / "elsewhere"));
}

TEST(ExtractZip, SkipsANameWithANulCharacter) {
    TempFolder tmp;
    const fs::path archive = tmp.path / "nul.zip";
    write_zip(archive, {{"aQQQb", "hidden"}, {"ok.txt", "fine"}});
    // Put the NUL into both the local and the central header's name.
    std::string bytes = read_text(archive);
    // Replacing one character keeps the name at five bytes, so the lengths and offsets stored in
    // the archive stay right. The search can restart at the same position because the patched name
    // no longer matches.
    for (std::size_t at = bytes.find("aQQQb"); at != std::string::npos; at = bytes.find("aQQQb", at))
        bytes[at + 1] = '\0';
    { std::ofstream(archive, std::ios::binary | std::ios::trunc) << bytes; }
    const fs::path dest = tmp.path / "out";
    ASSERT_TRUE(extract(archive, dest).has_value());
    // The entry is dropped whole; a name cut at the NUL would have left a file called "a".
    EXPECT_EQ(tree(dest), std::set<std::string>{"ok.txt"});
}

TEST(ExtractZip, FoldersModesAndOverwrite) {
    TempFolder tmp;
    const fs::path dest = tmp.path / "ClassicUO";
    fs::create_directories(dest);
    {
        std::ofstream(dest / "settings.json") << "{\"keep\":1}";
        // The old content is longer than the new, so an overwrite that did not truncate would
        // leave a tail after "new".
        std::ofstream(dest / "old.dll") << "old old old old";
    }
    const fs::path archive = tmp.path / "cuo.zip";
    // A name ending in a slash makes a folder, with its parents. settings.json is not in the
    // archive and has to survive.
    write_zip(archive, {
                           {"empty/deep/", ""},
                           {"ClassicUO.exe", "MZ", kFile | 0644},
                           {"tool.sh", "#!/bin/sh", kFile | 0755},
                           {"data.bin", "data", kFile | 0400},
                           {"shared.dll", "shared", kFile | 0777},
                           {"old.dll", "new"},
                       });
    ASSERT_TRUE(extract(archive, dest).has_value());
    EXPECT_TRUE(fs::is_directory(dest / "empty" / "deep"));
    EXPECT_EQ(read_text(dest / "settings.json"), "{\"keep\":1}");
    EXPECT_EQ(read_text(dest / "old.dll"), "new");
    auto perms = [&](const char* name) { return fs::status(dest / name).permissions(); };
    // The archive gives this file 0644, yet it must come out executable for the owner; data.bin,
    // at 0400, must not.
    EXPECT_NE(perms("ClassicUO.exe") & fs::perms::owner_exec, fs::perms::none);
    EXPECT_NE(perms("tool.sh") & fs::perms::owner_exec, fs::perms::none);
    EXPECT_EQ(perms("data.bin") & fs::perms::owner_exec, fs::perms::none);
    // Stored as 0777, but write access for group and others is removed.
    EXPECT_EQ(perms("shared.dll") & (fs::perms::group_write | fs::perms::others_write), fs::perms::none);
    // A second install over the first rewrites even files the archive made read-only.
    ASSERT_TRUE(extract(archive, dest).has_value());
    // data.bin was stored as 0400, and an ordinary user cannot open such a file for writing, so
    // the second run has to get past the file left by the first.
    EXPECT_EQ(read_text(dest / "data.bin"), "data");
}

TEST(ExtractZip, DamagedArchivesFail) {
    TempFolder tmp;
    const fs::path dest = tmp.path / "out";
    EXPECT_FALSE(extract(tmp.path / "missing.zip", dest).has_value());
    { std::ofstream(tmp.path / "junk.zip") << "this is not a zip archive at all"; }
    auto junk = extract(tmp.path / "junk.zip", dest);
    ASSERT_FALSE(junk.has_value());
    EXPECT_FALSE(junk.error().message.empty());

    // A stored entry whose bytes were changed fails its CRC check. The
    // executable, listed first, is held back to the end, so a broken install
    // never looks like a finished one.
    const fs::path archive = tmp.path / "crc.zip";
    // The last field has the content stored uncompressed, so the run of a's can be found and
    // changed in the raw bytes. The search for "aaaa" cannot hit the name "a.txt".
    write_zip(archive, {{"bin/ClassicUO.exe", "MZ"}, {"a.txt", std::string(4096, 'a'), 0, true}});
    std::string bytes = read_text(archive);
    const auto at = bytes.find("aaaa");
    ASSERT_NE(at, std::string::npos) << "expected stored content";
    // Offset 100 lies well inside the 4096 bytes of content, and no length changes, so only the
    // checksum is wrong.
    bytes[at + 100] = 'b';
    { std::ofstream(archive, std::ios::binary | std::ios::trunc) << bytes; }
    EXPECT_FALSE(extract(archive, dest).has_value());
    EXPECT_FALSE(fs::exists(dest / "bin" / "ClassicUO.exe"));
}
