/*
 * Tests the choice of the Ultima Online folder through set_uo_dir: it checks the folder and, only
 * if that passes, sets it in the configuration and saves config.json. A folder that fails comes
 * back as a normal result with ok false; an error means that the save failed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "lib/config.hpp"
#include "lib/uo_dir_choice.hpp"
#include "support/temp_folder.hpp"

using namespace tarvex;
namespace fs = std::filesystem;

namespace {

using namespace tarvex::testing;

Launcher launcher_at(const fs::path& root) {
    Launcher l;
    l.paths.root = root;
    // One test gives a folder that cannot be made: its saves then fail.
    (void)l.open_dir();
    l.config.account = "oyuncu";
    return l;
}

}  // namespace

TEST(SetUoDir, AFolderThatPassesIsStoredAndWritten) {
    TempFolder data, uo;
    for (auto name : REQUIRED_UO_FILES) write_file(uo.path / std::string(name), "x");
    Launcher l = launcher_at(data.path);

    auto check = l.set_uo_dir(uo.path);
    ASSERT_TRUE(check.has_value()) << check.error().message;
    EXPECT_TRUE(check->ok);
    EXPECT_EQ(l.config.uo_dir, uo.path.string());
    // Read back from disk, to show that the save holds the account set earlier as well as the new
    // folder.
    const Config saved = load_config(l.dir).value();
    EXPECT_EQ(saved.uo_dir, uo.path.string());
    EXPECT_EQ(saved.account, "oyuncu");
}

TEST(SetUoDir, AFolderThatFailsChangesNothing) {
    TempFolder data, uo;
    write_file(uo.path / "anim.mul", "x");
    // These bytes are not JSON, so any save at all would replace them and show.
    write_file(data.path / "config.json", "earlier bytes");
    Launcher l = launcher_at(data.path);
    l.config.uo_dir = "/old/choice";

    auto check = l.set_uo_dir(uo.path);
    ASSERT_TRUE(check.has_value());
    EXPECT_FALSE(check->ok);
    // One of the nine default names is present, which leaves eight.
    EXPECT_EQ(check->missing.size(), 8u);
    EXPECT_EQ(l.config.uo_dir, "/old/choice");
    EXPECT_EQ(read_text(data.path / "config.json"), "earlier bytes");
}

TEST(SetUoDir, TheManifestsRequiredListDecides) {
    TempFolder data, uo;
    write_file(uo.path / "Custom.mul", "x");
    Manifest m;
    m.base.required = {"custom.mul"};
    Launcher l = launcher_at(data.path);
    auto with = l.set_uo_dir(uo.path, &m);
    ASSERT_TRUE(with.has_value());
    EXPECT_TRUE(with->ok);

    Launcher other = launcher_at(data.path);
    auto without = other.set_uo_dir(uo.path);
    ASSERT_TRUE(without.has_value());
    EXPECT_FALSE(without->ok);
}

TEST(SetUoDir, AFailedWriteIsReturnedAndTheChoiceKeptInMemory) {
    TempFolder data, uo;
    for (auto name : REQUIRED_UO_FILES) write_file(uo.path / std::string(name), "x");
    // A path that leads through a regular file cannot be created, not even by root, so the save
    // has to fail.
    write_file(data.path / "blocker", "a file, not a folder");
    Launcher l = launcher_at(data.path / "blocker" / "root");

    auto check = l.set_uo_dir(uo.path);
    ASSERT_FALSE(check.has_value());
    EXPECT_FALSE(check.error().message.empty());
    // The choice is set before the save and is not taken back when that fails.
    EXPECT_EQ(l.config.uo_dir, uo.path.string());
}
