/*
 * Checks where the launcher keeps its data and how a path from a manifest is placed below a
 * folder. The root is steered through environment variables, which belong to the whole process, so
 * each test sets or clears the ones it depends on before asking for the paths. The folder-making
 * tests work in a temporary folder through ensure_dirs and cover a repeated run, a file in the way
 * and links in the way. The last test feeds join_manifest_path a table of awkward relative paths.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "lib/paths.hpp"
#include "support/temp_folder.hpp"

using namespace tarvex;
namespace fs = std::filesystem;

namespace {

using tarvex::testing::TempFolder;

// Null removes the variable, which differs from setting it to an empty text: an empty HOME is
// expected to count as set further down.
void set_env(const char* name, const char* value) {
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

// As a start makes them: the data folder opened (made when missing), then
// its own folders beneath it.
Status ensure_dirs(const Paths& p) {
    // TRY hands an error from opening the data folder straight back to the caller, so the folders
    // beneath it are attempted only once it is open.
    const platform::BeneathRoot data = TRY(p.open_data_dir());
    return ensure_own_dirs(data);
}

}  // namespace

TEST(Paths, ProfileFolderNames) {
    // A home folder has to be known even though LOCALAPPDATA alone decides the root in this test.
    set_env("HOME", "/home/oyuncu");
    set_env("LOCALAPPDATA", "/yerel");
    struct Case {
        const char* profile;  // null: unset
        const char* folder;
    };
    // Letters, digits, hyphen and underscore survive and other characters are dropped: "Test
    // Ürün-2" loses the space and both umlauts and becomes "Testrn-2", and "a_b/../c" becomes
    // "a_bc". Letter case is kept. When nothing is left, as with "!!", or the value is not UTF-8,
    // the folder is plain "Tarvex" without a hyphen.
    for (const auto& c : std::vector<Case>{{nullptr, "Tarvex"},
                                           {"", "Tarvex"},
                                           {"\xFF\xFE", "Tarvex"},
                                           {"!!", "Tarvex"},
                                           {"Test Ürün-2", "Tarvex-Testrn-2"},
                                           {"dev", "Tarvex-dev"},
                                           {"Dev", "Tarvex-Dev"},
                                           {"a_b/../c", "Tarvex-a_bc"}}) {
        set_env("TARVEX_PROFIL", c.profile);
        auto p = Paths::new_();
        ASSERT_TRUE(p) << p.error().message;
        EXPECT_EQ(p->root, fs::path("/yerel") / c.folder) << (c.profile ? c.profile : "(unset)");
    }
    // Cleared so that the last profile of the table does not leak into tests that run later in the
    // same process.
    unsetenv("TARVEX_PROFIL");
}

TEST(Paths, HomeAndLocalFolder) {
    unsetenv("TARVEX_PROFIL");
    set_env("HOME", nullptr);
    set_env("USERPROFILE", "/u");
    set_env("LOCALAPPDATA", nullptr);
    // With HOME and LOCALAPPDATA both unset, the root is built from USERPROFILE followed by
    // AppData and Local.
    auto p = Paths::new_();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->root, fs::path("/u") / "AppData" / "Local" / "Tarvex");
    EXPECT_EQ(p->classicuo_dir(), p->root / "ClassicUO");
    EXPECT_EQ(p->logs_dir(), p->root / "logs");
    EXPECT_EQ(p->client_dir(), p->root / "client");
    EXPECT_EQ(p->config_path(), p->root / "config.json");

    // An empty HOME still counts as set and wins over USERPROFILE.
    set_env("HOME", "");
    p = Paths::for_profile("x");
    ASSERT_TRUE(p);
    // An empty home adds nothing in front, so the root comes out as a relative path.
    EXPECT_EQ(p->root, fs::path("AppData") / "Local" / "Tarvex-x");

    // No home folder fails even when LOCALAPPDATA would do.
    set_env("HOME", nullptr);
    set_env("USERPROFILE", nullptr);
    set_env("LOCALAPPDATA", "/yerel");
    p = Paths::for_profile("");
    ASSERT_FALSE(p);
    EXPECT_EQ(p.error().message, "Ev klasörü bulunamadı");
}

TEST(Paths, EnsureDirs) {
    TempFolder tmp;
    // Neither "a" nor "Tarvex" exists yet, so opening the data folder has to make the parent as
    // well.
    Paths p{tmp.path / "a" / "Tarvex"};
    ASSERT_TRUE(ensure_dirs(p));
    for (const char* d : {"client", "ClassicUO", "cache", "logs"}) EXPECT_TRUE(fs::is_directory(p.root / d)) << d;
    std::ofstream(p.root / "logs" / "keep.txt") << "x";
    // A second run must accept folders that are already there and leave their content alone.
    ASSERT_TRUE(ensure_dirs(p));
    EXPECT_TRUE(fs::exists(p.root / "logs" / "keep.txt"));

    // A file where a folder belongs: the error names that folder; later ones are not tried.
    Paths q{tmp.path / "b"};
    fs::create_directories(q.root);
    std::ofstream(q.root / "ClassicUO") << "x";
    auto s = ensure_dirs(q);
    ASSERT_FALSE(s);
    EXPECT_TRUE(s.error().message.starts_with((q.root / "ClassicUO").string() + " oluşturulamadı: "))
        << s.error().message;
    EXPECT_GT(s.error().message.size(), (q.root / "ClassicUO").string().size() + 17);
    EXPECT_EQ(s.error().cause, nullptr);
    // client present and cache absent pin down the order: client is made before ClassicUO, and
    // cache would come after it.
    EXPECT_TRUE(fs::is_directory(q.root / "client"));
    EXPECT_FALSE(fs::exists(q.root / "cache"));
}

// A link in place of one of the launcher's own folders fails the check by
// name before anything is made, and the folder it points to stays as it was.
TEST(Paths, EnsureDirsRefusesALinkInPlaceOfItsFolders) {
    for (const char* d : {"client", "ClassicUO", "cache", "logs"}) {
        SCOPED_TRACE(d);
        TempFolder tmp;
        const fs::path uo = tmp.path / "Ultima Online";
        fs::create_directories(uo);
        std::ofstream(uo / "art.mul") << "player's art";
        Paths p{tmp.path / "Tarvex"};
        fs::create_directories(p.root);
        fs::create_directory_symlink(uo, p.root / d);
        auto s = ensure_dirs(p);
        ASSERT_FALSE(s);
        EXPECT_EQ(s.error().message, (p.root / d).string() + " bir bağlantı, gerçek bir klasör olmalı");
        // The link itself is the one entry allowed here. With logs as the link, making the folders
        // one after another could already have left a client folder behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(p.root), fs::directory_iterator()), 1);
        // A second entry would mean that something was created through the link, inside the
        // player's folder.
        EXPECT_EQ(std::distance(fs::directory_iterator(uo), fs::directory_iterator()), 1);
        EXPECT_EQ(tarvex::testing::read_text(uo / "art.mul"), "player's art");
    }
    // A link to nowhere counts the same.
    TempFolder tmp;
    Paths p{tmp.path / "Tarvex"};
    fs::create_directories(p.root);
    fs::create_directory_symlink(tmp.path / "missing", p.root / "logs");
    EXPECT_FALSE(ensure_dirs(p));
    // Making the folder by way of the link would have created its missing target.
    EXPECT_FALSE(fs::exists(tmp.path / "missing"));
}

TEST(Paths, JoinManifestPathStaysBelowBase) {
    const fs::path b = "/veri/client";
    struct Case {
        // Two rows hold zero bytes and therefore pass explicit lengths of 9 and 3. A plain literal
        // would end at the first zero.
        std::string rel;
        fs::path want;
    };
    // Backslashes separate parts just as slashes do, and empty, "." and ".." parts are dropped
    // without climbing, so "../x" gives b/x. A part with a colon is dropped whole: "C:x\\y" splits
    // into "C:x" and "y", and only y stays. If no part is left, the result is the base itself.
    for (const auto& c : std::vector<Case>{{"anim.mul", b / "anim.mul"},
                                           {"a//b/./c", b / "a" / "b" / "c"},
                                           {"../x", b / "x"},
                                           {"a\\b", b / "a" / "b"},
                                           {"/x", b / "x"},
                                           {"C:/x", b / "x"},
                                           {"C:x\\y", b / "y"},
                                           {"file.mul:stream", b},
                                           {"", b},
                                           {"../..", b},
                                           {"..\\..\\..\\etc/passwd", b / "etc" / "passwd"},
                                           // the system would read "..\0" as ".." and "a\0x" as "a"
                                           {std::string("..\0/..\0/x", 9), b / "x"},
                                           {std::string("a\0x", 3), b}}) {
        EXPECT_EQ(join_manifest_path(b, c.rel), c.want) << c.rel;
    }
}
