// The data folder and the player's Ultima Online folder never overlap: the
// check judges the folders themselves, links resolved, and a folder choice
// that overlaps is refused and stores nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "lib/config.hpp"
#include "lib/folders_apart.hpp"
#include "lib/launcher.hpp"
#include "lib/uo_check.hpp"
#include "support/temp_folder.hpp"

using namespace tarvex;
using namespace tarvex::testing;
namespace fs = std::filesystem;

namespace {

std::string overlap_message(const fs::path& uo, const fs::path& data) {
    return "Ultima Online klasörü (" + uo.string() + ") ile başlatıcının veri klasörü (" + data.string() +
           ") aynı ya da iç içe; Ultima Online klasörü veri klasörünün dışında, ayrı bir klasör olmalı";
}

void make_uo_dir(const fs::path& dir) {
    for (auto name : REQUIRED_UO_FILES) write_file(dir / std::string(name), "data");
}

}  // namespace

TEST(FoldersApart, JudgedByTheFoldersThemselvesWithLinksResolved) {
    TempFolder tmp;
    // The data folder is reached through a link, as on another disk.
    const fs::path real = tmp.path / "disk" / "Tarvex";
    fs::create_directories(real / "client" / "Data");
    const fs::path data = tmp.path / "Tarvex";
    fs::create_directory_symlink(real, data);
    fs::create_directories(tmp.path / "uo");
    fs::create_directory_symlink(real / "client", tmp.path / "to-client");
    fs::create_directory_symlink(tmp.path / "uo", tmp.path / "to-uo");
    const Paths paths{data};
    const auto dir = paths.open_data_dir();
    ASSERT_TRUE(dir.has_value()) << dir.error().message;

    struct Case {
        fs::path uo;
        bool overlaps;
    };
    const Case cases[] = {
        {data, true},                           // the data folder by its name
        {real, true},                           // ... and by where it is
        {real / "client", true},                // the launcher's own copy
        {data / "client" / "Data", true},       // deeper, through the link
        {tmp.path / "to-client", true},         // a link into the data folder
        {data / "client" / ".." / "..", true},  // the folder that holds the link's target
        {tmp.path / "disk", true},              // the folder that holds the data folder
        {tmp.path, true},                       // and one further up
        {fs::path("/"), true},                  // the root holds every folder
        {tmp.path / "uo", false},               // a folder beside it
        {tmp.path / "to-uo", false},            // a link to one
        {tmp.path / "missing", false},          // no folder at all: the check of the folder says so
        {real / "client" / "art.mul", false},   // no folder either
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uo.string());
        const Status apart = check_folders_apart(*dir, c.uo);
        if (c.overlaps) {
            ASSERT_FALSE(apart.has_value());
            EXPECT_EQ(apart.error().message, overlap_message(c.uo, data));
        } else {
            EXPECT_TRUE(apart.has_value()) << apart.error().message;
        }
    }
}

// The choice of a folder that overlaps the data folder is refused with the
// message: config.json and the settings in memory stay as they were. A
// folder elsewhere is taken as before.
TEST(FoldersApart, AnOverlappingChoiceIsRefusedAndStoresNothing) {
    TempFolder tmp;
    Launcher launcher;
    launcher.paths.root = tmp.path / "data";
    ASSERT_TRUE(launcher.open_dir());
    ASSERT_TRUE(ensure_own_dirs(launcher.dir));
    ASSERT_TRUE(save_config(launcher.config, launcher.dir));
    const std::string config_before = read_text(launcher.paths.config_path());
    // Each would pass the installation check.
    make_uo_dir(launcher.paths.root);
    make_uo_dir(launcher.paths.client_dir());
    make_uo_dir(tmp.path);
    for (const fs::path& chosen : {launcher.paths.root, launcher.paths.client_dir(), tmp.path}) {
        SCOPED_TRACE(chosen.string());
        auto check = launcher.set_uo_dir(chosen);
        ASSERT_FALSE(check.has_value());
        EXPECT_EQ(check.error().message, overlap_message(chosen, launcher.paths.root));
        EXPECT_FALSE(launcher.config.uo_dir.has_value());
        EXPECT_EQ(read_text(launcher.paths.config_path()), config_before);
    }
    make_uo_dir(tmp.path / "uo");
    auto check = launcher.set_uo_dir(tmp.path / "uo");
    ASSERT_TRUE(check.has_value()) << check.error().message;
    EXPECT_TRUE(check->ok);
    EXPECT_EQ(load_config(launcher.dir).value().uo_dir, (tmp.path / "uo").string());
}
