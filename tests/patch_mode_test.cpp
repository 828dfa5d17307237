/*
 * Checks how the launcher chooses between a manifest's full patch list and its verdata patch list,
 * and what a switch between them deletes. The tests build a client folder and a player's folder
 * inside a temporary folder, make a call and compare the names left on disk and the launcher state
 * with a table. select_patch_set is the bare choice by mode name, choose_patch_mode makes it for a
 * launcher while leaving installed files alone, and apply_patch_mode also records the mode and
 * clears out what the old one installed. Links between the two folders show that deletions in the
 * client folder never reach the player's files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

#include "base/hex.hpp"
#include "lib/launcher.hpp"
#include "lib/manifest.hpp"
#include "support/folder_snapshot.hpp"
#include "sync/patch_mode.hpp"
#include "support/temp_folder.hpp"

using namespace tarvex;
namespace fs = std::filesystem;

namespace {

using namespace tarvex::testing;

// Gives bare names of files and folders alike, one level deep. A set makes the comparison
// independent of the order in which the directory hands out its entries.
std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
}

// Entries are told apart by path alone, so they all share one size and one hash.
PatchFile patch(const std::string& path) { return PatchFile{path, 1, std::string(64, '0'), {}}; }

}  // namespace

TEST(SelectPatchSet, NarrowsToTheChosenList) {
    Manifest m;
    m.patch = {patch("art.mul")};
    // The first list holds the fingerprints a player's folder has to match. It is empty here
    // because select_patch_set gets a mode name and no folder to check. The second list is the
    // patch list of verdata mode.
    m.verdata = VerdataSet{{}, {patch("verdata.mul")}};
    const Manifest full = select_patch_set(m, "full");
    EXPECT_EQ(full.patch, m.patch);
    // The result has no verdata set whichever list was taken, so later steps find a single patch
    // list and have nothing left to choose.
    EXPECT_FALSE(full.verdata.has_value());
    const Manifest ver = select_patch_set(m, "verdata");
    EXPECT_EQ(ver.patch, m.verdata->patch);
    EXPECT_FALSE(ver.verdata.has_value());
    EXPECT_EQ(select_patch_set(m, "VERDATA").patch, m.patch);  // exact text only
    // Asking for verdata when the manifest has no such set falls back to the ordinary list, not to
    // an empty one.
    Manifest plain;
    plain.patch = {patch("art.mul")};
    EXPECT_EQ(select_patch_set(plain, "verdata").patch, plain.patch);
}

TEST(RemoveInstalledFiles, TopLevelPlainFilesOnlyAnyCase) {
    // removed is the count the call must return and left the names that must remain. In the first
    // row art.mul takes Art.mul and ArtLegacyMUL.uop with it, and VERDATA.MUL goes although the
    // list does not name it, which makes 3. A name counts when a file is really removed, so three
    // spellings of art.mul still give 1.
    struct Case {
        const char* what;
        std::vector<std::string> present;  // "name/" is a folder
        std::vector<std::string> names;
        std::uint64_t removed;
        std::set<std::string> left;
    } cases[] = {
        {"mul, its uop and verdata",
         {"Art.mul", "ArtLegacyMUL.uop", "VERDATA.MUL", "hues.mul"},
         {"art.mul"},
         3,
         {"hues.mul"}},
        {"nested name removes only verdata",
         {"art.mul", "verdata.mul", "data/"},
         {"data/art.mul"},
         1,
         {"art.mul", "data"}},
        {"same name from both sets counted once", {"art.mul"}, {"art.mul", "art.mul", "ART.MUL"}, 1, {}},
        {"a folder under a patch name stays", {"art.mul/", "verdata.mul/"}, {"art.mul"}, 0, {"art.mul", "verdata.mul"}},
        {"map uop", {"map0.mul", "map0LegacyMUL.uop", "map1.mul"}, {"map0.mul"}, 2, {"map1.mul"}},
    };
    for (const auto& c : cases) {
        TempFolder tmp;
        const fs::path client = tmp.path / "client";
        fs::create_directories(client);
        for (const std::string& p : c.present) {
            if (p.back() == '/')
                fs::create_directories(client / p);
            else
                write_file(client / p, "x");
        }
        EXPECT_EQ(remove_installed_files(platform::open_root(client).value(), c.names), c.removed) << c.what;
        EXPECT_EQ(names_in(client), c.left) << c.what;
    }
    // A folder removed while held loses nothing more.
    TempFolder tmp;
    fs::create_directories(tmp.path / "gone");
    // The handle is taken before the folder disappears, so the call works on an open folder that
    // no longer has a name. It must report 0 instead of failing.
    const auto gone = platform::open_root(tmp.path / "gone").value();
    fs::remove(tmp.path / "gone");
    EXPECT_EQ(remove_installed_files(gone, {"art.mul"}), 0u);
}

TEST(RemoveInstalledFiles, NeverFollowsALinkIntoAnotherFolder) {
    TempFolder tmp;
    const fs::path client = tmp.path / "client";
    write_file(tmp.path / "uo" / "art.mul", "player's file");
    fs::create_directories(client);
    // A hard link is a second name for the same data. Removing the client's name is allowed and
    // leaves the player's name and content in place.
    fs::create_hard_link(tmp.path / "uo" / "art.mul", client / "art.mul");
    // A symbolic link is not a plain file, so it stays although its name is in the list.
    fs::create_symlink(tmp.path / "uo" / "art.mul", client / "artidx.mul");
    remove_installed_files(platform::open_root(client).value(), {"art.mul", "artidx.mul"});
    EXPECT_FALSE(fs::exists(client / "art.mul"));
    EXPECT_TRUE(fs::is_symlink(client / "artidx.mul"));
    // Comparing the content, not just the existence, would also reveal a file emptied through the
    // shared hard link.
    EXPECT_EQ(tarvex::testing::read_text(tmp.path / "uo" / "art.mul"), "player's file");
}

TEST(ApplyPatchMode, ModeChangesAndTheirEffects) {
    const std::string fp_content = "verdata fingerprint";
    // An empty recorded mode behaves like full: staying on the full list keeps it empty and
    // deletes nothing, while going to verdata counts as a change. first_patch shows which of the
    // two lists came out.
    struct Case {
        const char* what;
        std::string recorded;
        bool has_verdata;
        bool requirements_met;
        std::string mode_after;
        bool changed;
        const char* first_patch;
    } cases[] = {
        {"empty stays empty for full", "", false, false, "", false, "art.mul"},
        {"full recorded, no verdata", "full", false, false, "full", false, "art.mul"},
        {"empty to verdata", "", true, true, "verdata", true, "verdata.mul"},
        {"verdata kept", "verdata", true, true, "verdata", false, "verdata.mul"},
        {"verdata to full without a set", "verdata", false, false, "full", true, "art.mul"},
        {"verdata to full when unmet", "verdata", true, false, "full", true, "art.mul"},
        {"empty stays with unmet set", "", true, false, "", false, "art.mul"},
    };
    for (const auto& c : cases) {
        TempFolder tmp;
        const fs::path uo = tmp.path / "uo";
        // Written with a capital letter while the fingerprint below asks for hues.mul, so a match
        // also proves that the lookup ignores case.
        write_file(uo / "Hues.mul", fp_content);
        Launcher launcher;
        launcher.paths.root = tmp.path / "data";
        ASSERT_TRUE(launcher.open_dir());
        launcher.state.patch_mode = c.recorded;
        // One installed record and a base folder give a change of mode something to clear. Both
        // must be empty after a change and untouched otherwise.
        launcher.state.files = {{"art.mul", std::string(64, '0')}};
        launcher.state.base_from = uo.string();
        const fs::path client = launcher.paths.client_dir();
        write_file(client / "art.mul", "a");
        write_file(client / "verdata.mul", "v");
        // Neither patch list names tiledata.mul, which makes it the one file that outlives a
        // change of mode.
        write_file(client / "tiledata.mul", "t");
        Manifest m;
        m.patch = {patch("art.mul")};
        if (c.has_verdata) {
            // The size is right in both cases, so the hash alone separates a met requirement from
            // an unmet one.
            const std::string sha = c.requirements_met ? sha256_hex(fp_content) : std::string(64, 'f');
            m.verdata = VerdataSet{{FileFp{"hues.mul", fp_content.size(), sha}}, {patch("verdata.mul")}};
        }
        const Manifest out = apply_patch_mode(launcher, m, uo);
        ASSERT_EQ(out.patch.size(), 1u) << c.what;
        EXPECT_EQ(out.patch[0].path, c.first_patch) << c.what;
        EXPECT_FALSE(out.verdata.has_value()) << c.what;
        EXPECT_EQ(launcher.state.patch_mode, c.mode_after) << c.what;
        if (c.changed) {
            EXPECT_TRUE(launcher.state.files.empty()) << c.what;
            EXPECT_EQ(launcher.state.base_from, "") << c.what;
            // In the row without a verdata set the manifest does not mention verdata.mul, yet the
            // file has to go together with art.mul.
            EXPECT_EQ(names_in(client), std::set<std::string>{"tiledata.mul"}) << c.what;
        } else {
            EXPECT_EQ(launcher.state.files.size(), 1u) << c.what;
            EXPECT_EQ(launcher.state.base_from, uo.string()) << c.what;
            EXPECT_EQ(names_in(client).size(), 3u) << c.what;
        }
        // Hashing the player's file leaves one cache entry even when the hash then fails to match.
        // Without a verdata set there is nothing to hash and the cache stays empty.
        EXPECT_EQ(launcher.state.fp_cache.size(), c.has_verdata ? 1u : 0u) << c.what;
    }
}

TEST(ChoosePatchMode, ChangesNothingButTheFingerprintCache) {
    TempFolder tmp;
    const std::string fp_content = "verdata fingerprint";
    write_file(tmp.path / "uo" / "hues.mul", fp_content);
    Launcher launcher;
    launcher.paths.root = tmp.path / "data";
    ASSERT_TRUE(launcher.open_dir());
    // The manifest names this file, so a choice that also deleted would be caught by the last
    // check.
    write_file(launcher.paths.client_dir() / "art.mul", "a");
    Manifest m;
    m.patch = {patch("art.mul")};
    m.verdata = VerdataSet{{FileFp{"hues.mul", fp_content.size(), sha256_hex(fp_content)}}, {patch("verdata.mul")}};

    // No folder configured: "full", nothing read.
    EXPECT_EQ(choose_patch_mode(launcher, m).patch[0].path, "art.mul");
    EXPECT_TRUE(launcher.state.fp_cache.empty());

    launcher.config.uo_dir = (tmp.path / "uo").string();
    // Copied before the call, so that the recorded mode and file list can be compared afterwards.
    // The list returned is the verdata one, but the recorded mode must not follow it.
    const State before = launcher.state;
    EXPECT_EQ(choose_patch_mode(launcher, m).patch[0].path, "verdata.mul");
    EXPECT_EQ(launcher.state.patch_mode, before.patch_mode);
    EXPECT_EQ(launcher.state.files, before.files);
    EXPECT_EQ(launcher.state.fp_cache.size(), 1u);
    EXPECT_TRUE(fs::exists(launcher.paths.client_dir() / "art.mul"));
}

// The client folder replaced by a link to the player's installation: the
// clean-ups remove nothing there.
TEST(RemoveInstalledFiles, AClientFolderThatIsALinkLosesNothing) {
    TempFolder tmp;
    const fs::path uo = tmp.path / "uo";
    for (const char* name : {"art.mul", "ArtLegacyMUL.uop", "verdata.mul", "map1.mul", "statics1.mul"})
        write_file(uo / name, "player's file");
    const auto before = tarvex::testing::folder_snapshot(uo);
    Launcher launcher;
    launcher.paths.root = tmp.path / "data";
    ASSERT_TRUE(launcher.open_dir());
    // create_directory_symlink throws when the name is taken, so this step relies on open_dir not
    // having made the client folder yet.
    fs::create_directory_symlink(uo, launcher.paths.client_dir());
    // A change of mode removes the installed files, but not through the link;
    // nor does the update run reach its map-1 step, whose folders are refused.
    launcher.state.patch_mode = "verdata";
    Manifest m;
    // The manifest has no verdata set, so the recorded verdata mode has to fall back to full, and
    // that change is what sets off the removal.
    m.patch = {patch("art.mul")};
    EXPECT_EQ(apply_patch_mode(launcher, m, uo).patch.size(), 1u);
    // The new mode is recorded even though nothing could be removed.
    EXPECT_EQ(launcher.state.patch_mode, "full");
    EXPECT_FALSE(open_own_dirs(launcher.dir).has_value());
    EXPECT_EQ(tarvex::testing::folder_snapshot(uo), before);
}
