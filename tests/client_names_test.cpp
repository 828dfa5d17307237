#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "support/temp_folder.hpp"
#include "sync/client_names.hpp"

using namespace tarvex;
namespace fs = std::filesystem;

TEST(ClientNames, UopForMul) {
    struct Case {
        const char* name;
        std::optional<std::string> uop;
    } cases[] = {
        {"art.mul", "artlegacymul.uop"},         {"ARTIDX.MUL", "artlegacymul.uop"},
        {"multi.mul", "multicollection.uop"},    {"gumpart.mul", "gumpartlegacymul.uop"},
        {"GumpIdx.mul", "gumpartlegacymul.uop"}, {"Map0.MUL", "map0legacymul.uop"},
        {"mapdif1.mul", "mapdif1legacymul.uop"}, {"map.mul", "maplegacymul.uop"},
        {"data/art.mul", std::nullopt},          {"art.idx", std::nullopt},
        {"statics0.mul", std::nullopt},          {"", std::nullopt},
        {"verdata.mul", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(uop_for_mul(c.name), c.uop) << c.name;
}

TEST(ClientNames, IsMap1File) {
    const char* yes[] = {"map1.mul",    "MAP1.MUL",     "map1legacymul.uop", "mapdif1.mul", "mapdifl1.mul",
                         "staidx1.mul", "statics1.mul", "stadifi1.mul",      "stadif1.mul", "stadifl1.mul",
                         "map1"};
    const char* no[] = {"map0.mul", "map10.mul", "map11",         "maps1.mul", "sub/map1.mul",
                        "",         "map",       "statics10.mul", "xmap1.mul", "art.mul"};
    for (const char* n : yes) EXPECT_TRUE(is_map1_file(n)) << n;
    for (const char* n : no) EXPECT_FALSE(is_map1_file(n)) << n;
    EXPECT_TRUE(is_map1_file("map1\xC3\xA9"));  // a non-ASCII byte is no digit
}

TEST(ClientNames, RemoveMap1FilesTakesOnlyTopLevelFiles) {
    tarvex::testing::TempFolder tmp{"tarvex-names"};
    const fs::path dir = tmp.path / "client";
    fs::create_directories(dir);
    for (const char* n : {"map1.mul", "Statics1.mul", "map0.mul"}) std::ofstream(dir / n) << "x";
    fs::create_directories(dir / "map1");  // a folder of a map-1 name stays
    fs::create_directories(dir / "sub");
    std::ofstream(dir / "sub" / "map1.mul") << "x";
    std::ofstream(dir.parent_path() / (dir.filename().string() + "-target")) << "keep";
    fs::create_symlink(dir.parent_path() / (dir.filename().string() + "-target"), dir / "staidx1.mul");
    EXPECT_EQ(remove_map1_files(platform::open_root(dir).value()), 2u);
    EXPECT_FALSE(fs::exists(dir / "map1.mul"));
    EXPECT_FALSE(fs::exists(dir / "Statics1.mul"));
    EXPECT_TRUE(fs::exists(dir / "map0.mul"));
    EXPECT_TRUE(fs::is_directory(dir / "map1"));
    EXPECT_TRUE(fs::exists(dir / "sub" / "map1.mul"));
    EXPECT_TRUE(fs::is_symlink(dir / "staidx1.mul"));
    // A folder removed while held loses nothing more.
    fs::create_directories(dir / "gone");
    const auto gone = platform::open_root(dir / "gone").value();
    fs::remove(dir / "gone");
    EXPECT_EQ(remove_map1_files(gone), 0u);
    fs::remove_all(dir);
    fs::remove(dir.parent_path() / (dir.filename().string() + "-target"));
}
