/*
 * Tests how a folder is judged as an Ultima Online installation. Most tests build a folder in a
 * TempFolder with make_file or make_default_install, run inspect_uo_dir on it and compare the
 * missing names, warnings and counts; uo_summary then turns such a result into the sentence for
 * the player. The summary is also tested alone, on results built by ok_check and missing_check,
 * and the last test covers the file listing and the look-up by name.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <locale>
#include <string>
#include <unistd.h>
#include <vector>

#include "lib/manifest.hpp"
#include "lib/uo_check.hpp"
#include "lib/uo_files.hpp"
#include "support/temp_folder.hpp"

using namespace tarvex;
namespace fs = std::filesystem;

namespace {

using tarvex::testing::TempFolder;

// Sparse, so gigabyte folders cost no disk.
void make_file(const fs::path& p, std::uint64_t size) {
    // resize_file needs an existing file, so one byte is written first. Growing it leaves a hole,
    // and a size of 0 cuts it back to an empty file.
    tarvex::testing::write_file(p, "x");
    fs::resize_file(p, size);
}

// Creates the nine default names with at least one byte each, since an empty required file counts
// as missing.
void make_default_install(const fs::path& dir, std::uint64_t each = 1) {
    for (auto name : REQUIRED_UO_FILES) make_file(dir / std::string(name), each);
}

const std::string kArtWarning =
    "Bu bir UO Mondain's Legacy kurulumu — çalışır, shard içeriği bu tabana göre tutuluyor. "
    "Yine de modern Classic Client önerilir";
const std::string kVerdataWarning = "verdata.mul var — bu kurulum başka bir shard tarafından yamalanmış olabilir";

UoCheck ok_check(std::uint64_t files, std::uint64_t bytes) {
    UoCheck c;
    c.file_count = files;
    c.total_bytes = bytes;
    c.ok = true;
    return c;
}

// Leaves ok and the counts at their defaults, as inspect_uo_dir does for a path that is not a
// folder.
UoCheck missing_check(std::vector<std::string> missing) {
    UoCheck c;
    c.missing = std::move(missing);
    return c;
}

}  // namespace

// A result that is ok gives the counts, or its warnings in their place when it has some. One that
// is not ok lists up to four missing names; with five the folder is taken for something else and
// the names are left out.
TEST(UoSummary, EveryForm) {
    UoCheck warned = ok_check(3, 10);
    warned.warnings = {"a", "b"};
    // A GB is 2^30 bytes here, shown with one decimal. The step from 0.0 to 0.1 lies at 0.05 x
    // 2^30 = 53,687,091.2 bytes, hence the two sizes one byte apart. Exact ties go to the even
    // digit: 0.25 gives 0.2 and 0.75 gives 0.8.
    struct Case {
        UoCheck check;
        std::string text;
    } cases[] = {
        {ok_check(13, 1'610'612'736), "UO kurulumu bulundu · 13 dosya · 1.5 GB"},
        {ok_check(9, 53'687'091), "UO kurulumu bulundu · 9 dosya · 0.0 GB"},
        {ok_check(9, 53'687'092), "UO kurulumu bulundu · 9 dosya · 0.1 GB"},
        {ok_check(9, 268'435'456), "UO kurulumu bulundu · 9 dosya · 0.2 GB"},  // exactly 0.25: even digit
        {ok_check(9, 805'306'368), "UO kurulumu bulundu · 9 dosya · 0.8 GB"},  // exactly 0.75
        {ok_check(0, 0), "UO kurulumu bulundu · 0 dosya · 0.0 GB"},
        {ok_check(120, 12'884'901'888), "UO kurulumu bulundu · 120 dosya · 12.0 GB"},
        {warned, "Klasör kullanılabilir ama dikkat: a · b"},
        {missing_check({"a", "b", "c", "d", "e"}),
         "Bu klasör Ultima Online Classic Client kurulumu değil. Enhanced Client kurmuş olabilirsiniz — "
         "Classic Client gerekiyor."},
        {missing_check({"anim.mul", "anim.idx", "light.mul", "unifont.mul (boş dosya)"}),
         "Bu klasörde eksik dosyalar var: anim.mul, anim.idx, light.mul, unifont.mul (boş dosya)"},
        {missing_check({"(klasör yok)"}), "Bu klasörde eksik dosyalar var: (klasör yok)"},
    };
    for (const auto& c : cases) EXPECT_EQ(uo_summary(c.check), c.text);
}

namespace {
// Under this locale a stream would write 1200 as "1.200" and 1.5 as "1,5", so either number shows
// whether the summary follows the global locale.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};
}  // namespace

TEST(UoSummary, PointSeparatorWhateverTheLocale) {
    // The locale object owns the facet and deletes it. The old global locale is put back before
    // the check, so that a failure does not leave it set for later tests.
    const std::locale before = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    const std::string text = uo_summary(ok_check(1200, 1'610'612'736));
    std::locale::global(before);
    EXPECT_EQ(text, "UO kurulumu bulundu · 1200 dosya · 1.5 GB");
}

TEST(InspectUoDir, CompleteInstallCountsEveryTopLevelFile) {
    TempFolder dir;
    // The division drops a remainder: 13 files of 123,893,287 bytes make 1,610,612,731, five bytes
    // short of 1.5 GB, which still rounds to 1.5. Nine default files and the four extra ones give
    // the 13.
    make_default_install(dir.path, 1'610'612'736 / 13);
    for (auto extra : {"a.mul", "b.mul", "c.mul", "d.mul"}) make_file(dir.path / extra, 1'610'612'736 / 13);
    make_file(dir.path / "sub" / "deep.mul", 99);  // below the top level: not counted

    UoCheck check = inspect_uo_dir(dir.path);
    EXPECT_TRUE(check.ok);
    EXPECT_TRUE(check.missing.empty());
    EXPECT_TRUE(check.warnings.empty());
    EXPECT_EQ(check.file_count, 13u);
    EXPECT_EQ(check.total_bytes, 1'610'612'736u / 13 * 13);
    EXPECT_EQ(uo_summary(check), "UO kurulumu bulundu · 13 dosya · 1.5 GB");
}

// An absent file and an empty one both fail the check, the empty one with a note after its name.
// The result follows the order of the required list, whatever order the case names them in.
TEST(InspectUoDir, MissingAndEmptyRequiredFiles) {
    struct Case {
        const char* what;
        std::vector<std::string> remove;  // default names not created
        std::vector<std::string> empty;   // default names created with size 0
        std::vector<std::string> missing;
    } cases[] = {
        {"complete", {}, {}, {}},
        {"empty anim.mul", {}, {"anim.mul"}, {"anim.mul (boş dosya)"}},
        {"four missing, list order kept",
         {"unifont.mul", "anim.idx", "light.mul", "anim.mul"},
         {},
         {"anim.mul", "anim.idx", "light.mul", "unifont.mul"}},
        {"missing and empty mixed", {"cliloc.enu"}, {"texidx.mul"}, {"cliloc.enu", "texidx.mul (boş dosya)"}},
    };
    for (const auto& c : cases) {
        TempFolder dir;
        for (auto name : REQUIRED_UO_FILES) {
            std::string n(name);
            if (std::find(c.remove.begin(), c.remove.end(), n) != c.remove.end()) continue;
            bool empty = std::find(c.empty.begin(), c.empty.end(), n) != c.empty.end();
            make_file(dir.path / n, empty ? 0 : 5);
        }
        UoCheck check = inspect_uo_dir(dir.path);
        EXPECT_EQ(check.missing, c.missing) << c.what;
        EXPECT_EQ(check.ok, c.missing.empty()) << c.what;
    }
}

// Required names are lower case while installations spell them in many ways, so A to Z match a to
// z.
TEST(InspectUoDir, NamesMatchWithoutRegardToAsciiCaseOnly) {
    TempFolder dir;
    make_default_install(dir.path);
    fs::rename(dir.path / "anim.mul", dir.path / "ANIM.MUL");
    fs::rename(dir.path / "cliloc.enu", dir.path / "CliLoc.ENU");
    EXPECT_TRUE(inspect_uo_dir(dir.path).ok);

    // Letters outside ASCII are compared exactly.
    Base base;
    base.required = {"çizim.mul"};
    make_file(dir.path / "ÇİZİM.MUL", 4);
    // Ç and İ are not folded to ç and i, so this file does not count as the required one.
    EXPECT_EQ(inspect_uo_dir(dir.path, &base).missing, std::vector<std::string>{"çizim.mul"});
    make_file(dir.path / "çIZIM.MUL", 4);
    EXPECT_TRUE(inspect_uo_dir(dir.path, &base).ok);
}

// Only regular files count, and links are not followed, not even to a real file. Three of the nine
// names are replaced, so six files of one byte remain; following the link would add its 100 bytes
// to the total.
TEST(InspectUoDir, FoldersAndSymbolicLinksAreNotFiles) {
    TempFolder dir, elsewhere;
    make_default_install(dir.path);
    make_file(elsewhere.path / "anim.mul", 100);
    fs::remove(dir.path / "anim.mul");
    fs::remove(dir.path / "anim.idx");
    fs::remove(dir.path / "light.mul");
    fs::create_directory(dir.path / "anim.mul");                             // a folder
    fs::create_symlink(elsewhere.path / "anim.mul", dir.path / "anim.idx");  // a link to a file
    fs::create_symlink(elsewhere.path / "gone", dir.path / "light.mul");     // a dangling link

    UoCheck check = inspect_uo_dir(dir.path);
    EXPECT_EQ(check.missing, (std::vector<std::string>{"anim.mul", "anim.idx", "light.mul"}));
    EXPECT_EQ(check.file_count, 6u);
    EXPECT_EQ(check.total_bytes, 6u);
}

TEST(InspectUoDir, NotAFolder) {
    TempFolder dir;
    make_file(dir.path / "file", 3);
    // The whole result is compared: one placeholder instead of nine missing names, and no counts
    // or warnings.
    const UoCheck none = missing_check({"(klasör yok)"});
    EXPECT_EQ(inspect_uo_dir(dir.path / "absent"), none);
    EXPECT_EQ(inspect_uo_dir(dir.path / "file"), none);
    EXPECT_EQ(inspect_uo_dir(""), none);

    // A link to a folder is followed.
    make_default_install(dir.path / "real");
    fs::create_directory_symlink(dir.path / "real", dir.path / "link");
    EXPECT_TRUE(inspect_uo_dir(dir.path / "link").ok);
}

TEST(InspectUoDir, Warnings) {
    struct Case {
        const char* what;
        std::vector<std::string> extra;
        std::vector<std::string> warnings;
    } cases[] = {
        {"legacy art and verdata, in this order", {"verdata.mul", "art.mul"}, {kArtWarning, kVerdataWarning}},
        {"art with its UOP in another case", {"ART.mul", "ArtLegacyMUL.UOP"}, {}},
        {"verdata in capitals", {"VerData.MUL"}, {kVerdataWarning}},
        {"neither", {"artlegacymul.uop"}, {}},
    };
    for (const auto& c : cases) {
        TempFolder dir;
        make_default_install(dir.path);
        for (const auto& e : c.extra) make_file(dir.path / e, 7);
        UoCheck check = inspect_uo_dir(dir.path);
        EXPECT_TRUE(check.ok) << c.what;
        EXPECT_EQ(check.warnings, c.warnings) << c.what;
    }

    TempFolder dir;
    make_default_install(dir.path);
    make_file(dir.path / "art.mul", 7);
    make_file(dir.path / "verdata.mul", 7);
    EXPECT_EQ(uo_summary(inspect_uo_dir(dir.path)),
              "Klasör kullanılabilir ama dikkat: " + kArtWarning + " · " + kVerdataWarning);
}

// A manifest's base replaces the default names and adds expected sizes. A file of another size
// gives a warning and not a missing entry; here ok is false only because hues.mul lies in a
// sub-folder, where it is not looked for.
TEST(InspectUoDir, BaseRequiredListAndFingerprints) {
    TempFolder dir;
    make_file(dir.path / "Map0.mul", 100);
    make_file(dir.path / "tiledata.mul", 50);
    make_file(dir.path / "sub" / "hues.mul", 9);

    Base base;
    base.required = {"map0.mul", "TileData.mul", "hues.mul"};
    base.fingerprint = {
        {"MAP0.MUL", 100, "x"},     // right size
        {"tiledata.mul", 49, "x"},  // wrong size
        {"absent.mul", 1, "x"},     // absent: no warning
        {"sub/hues.mul", 1, "x"},   // a separator never matches
    };
    UoCheck check = inspect_uo_dir(dir.path, &base);
    EXPECT_EQ(check.missing, std::vector<std::string>{"hues.mul"});
    EXPECT_FALSE(check.ok);
    EXPECT_EQ(check.warnings, std::vector<std::string>{"tiledata.mul beklenenden farklı (50 bayt, beklenen 49)"});

    // An empty required list falls back to the default names.
    base.required.clear();
    // Neither Map0.mul nor tiledata.mul is among the default names, so every one of those is
    // missing.
    EXPECT_EQ(inspect_uo_dir(dir.path, &base).missing.size(), REQUIRED_UO_FILES.size());
}

TEST(InspectUoDir, EmptyFolderHasNoWarningsEvenWithFingerprints) {
    TempFolder dir;
    Base base;
    base.fingerprint = {{"art.mul", 1, "x"}};
    UoCheck check = inspect_uo_dir(dir.path, &base);
    // Nine missing names are above the limit of four, so the summary below says that this is
    // another kind of folder.
    EXPECT_EQ(check.missing.size(), 9u);
    EXPECT_TRUE(check.warnings.empty());
    EXPECT_EQ(check.file_count, 0u);
    EXPECT_EQ(uo_summary(check),
              "Bu klasör Ultima Online Classic Client kurulumu değil. Enhanced Client kurmuş olabilirsiniz — "
              "Classic Client gerekiyor.");
}

// The listing is keyed by the lower-case name, while the path keeps the spelling on disk, which is
// needed to open the file on a case-sensitive file system.
TEST(UoFiles, ListingAndLookUp) {
    TempFolder dir;
    make_file(dir.path / "Anim.MUL", 3);
    make_file(dir.path / "a\xFF.mul", 2);  // not valid text: still listed, under U+FFFD
    fs::create_directory(dir.path / "folder");
    UoFiles files = list_uo_files(dir.path);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files.at("anim.mul").path, dir.path / "Anim.MUL");
    EXPECT_EQ(files.at("anim.mul").size, 3u);
    // EF BF BD is U+FFFD in UTF-8, put where the byte FF stood.
    EXPECT_TRUE(files.contains("a\xEF\xBF\xBD.mul"));

    EXPECT_EQ(find_uo_file(dir.path, "ANIM.mul"), dir.path / "Anim.MUL");
    EXPECT_EQ(find_uo_file(dir.path, "folder"), std::nullopt);
    // A folder that does not exist gives no match and an empty listing, not an exception.
    EXPECT_EQ(find_uo_file(dir.path / "absent", "anim.mul"), std::nullopt);
    EXPECT_TRUE(list_uo_files(dir.path / "absent").empty());
}
