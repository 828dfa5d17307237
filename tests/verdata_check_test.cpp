/*
 * Checks verdata_requirements_met against small files in temporary folders, with a cache that the
 * caller owns. The cache maps a file's full path to its size, modification second and digest, and
 * is both input and result: the tests read from it whether a file was hashed, and seed it to see
 * whether an entry is used. Where the time matters, set_mtime runs after write_file, because
 * writing stamps the file anew.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/hex.hpp"
#include "lib/verdata_check.hpp"
#include "support/temp_folder.hpp"

using namespace tarvex;
namespace fs = std::filesystem;

namespace {

using namespace tarvex::testing;

// Sets access and modification time alike. ASSERT_EQ leaves just this helper, so the calling test
// goes on after a failure.
void set_mtime(const fs::path& p, std::int64_t sec, long nsec = 0) {
    struct timespec times[2] = {{static_cast<time_t>(sec), nsec}, {static_cast<time_t>(sec), nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

std::string upper(std::string s) {
    // toupper is defined for unsigned char values and EOF, so a negative char must be cast first.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

using Cache = std::map<std::string, FpCacheEntry>;

}  // namespace

TEST(VerdataCheck, EmptyListIsFalseWithoutTouchingTheDisk) {
    Cache cache;
    // An empty list counts as not met rather than as trivially met.
    EXPECT_FALSE(verdata_requirements_met("/nonexistent/folder", {}, cache));
    EXPECT_TRUE(cache.empty());
}

TEST(VerdataCheck, MatchesByNameSizeAndDigestAndCachesTheDigest) {
    TempFolder dir;
    write_file(dir.path / "VerData.MUL", "verdata content");
    write_file(dir.path / "art.mul", "art");
    // Rounding would give 1'700'000'001; the entry checked below must hold 1'700'000'000.
    set_mtime(dir.path / "VerData.MUL", 1'700'000'000, 999'999'999);  // fraction dropped
    const std::string vd = sha256_hex(std::string_view("verdata content"));
    const std::string art = sha256_hex(std::string_view("art"));

    Cache cache;
    // The manifest's digest may come in capitals.
    EXPECT_TRUE(verdata_requirements_met(dir.path, {{"verdata.mul", 15, upper(vd)}, {"ART.MUL", 3, art}}, cache));
    ASSERT_EQ(cache.size(), 2u);
    // The key has the name as spelled on disk, not as asked for, and the digest is the computed
    // one, not the capitals from the list.
    const auto& entry = cache.at((dir.path / "VerData.MUL").string());
    EXPECT_EQ(entry, (FpCacheEntry{15, 1'700'000'000, vd}));
}

TEST(VerdataCheck, FailingCases) {
    TempFolder dir;
    write_file(dir.path / "verdata.mul", "12345");
    const std::string digest = sha256_hex(std::string_view("12345"));
    fs::create_directory(dir.path / "sub");
    write_file(dir.path / "sub" / "x.mul", "12345");
    // The target has the right size and content, so the link case can fail just for being a link.
    fs::create_symlink(dir.path / "verdata.mul", dir.path / "link.mul");
    struct Case {
        const char* what;
        std::vector<FileFp> fps;
        std::size_t cached;  // entries hashed before the answer
    } cases[] = {
        {"absent", {{"missing.mul", 5, digest}}, 0},
        {"size differs: not read", {{"verdata.mul", 6, digest}}, 0},
        {"digest differs: still cached", {{"verdata.mul", 5, std::string(64, '0')}}, 1},
        {"digest of another length", {{"verdata.mul", 5, digest + "0"}}, 1},
        {"only top-level names", {{"sub/x.mul", 5, digest}}, 0},
        {"a link is no file", {{"link.mul", 5, digest}}, 0},
        {"the first failure ends the check", {{"missing.mul", 5, digest}, {"verdata.mul", 5, digest}}, 0},
    };
    for (const auto& c : cases) {
        // A fresh cache for each case, so its size counts what this case hashed.
        Cache cache;
        EXPECT_FALSE(verdata_requirements_met(dir.path, c.fps, cache)) << c.what;
        EXPECT_EQ(cache.size(), c.cached) << c.what;
    }
}

TEST(VerdataCheck, CacheHitSkipsReadingUntilTheFileChanges) {
    TempFolder dir;
    const fs::path file = dir.path / "verdata.mul";
    write_file(file, "original");
    set_mtime(file, 1'600'000'000, 100);
    // Both contents used here are 8 bytes long, so the size cannot give the change away and the
    // time decides.
    const std::vector<FileFp> fps = {{"verdata.mul", 8, sha256_hex(std::string_view("original"))}};
    Cache cache;
    ASSERT_TRUE(verdata_requirements_met(dir.path, fps, cache));

    // Same size, same whole second: the cached digest is trusted, so the new
    // content is not seen.
    write_file(file, "changed!");
    // Puts the old second back after the write; 100 and 900'000'000 nanoseconds fall in the same
    // second.
    set_mtime(file, 1'600'000'000, 900'000'000);
    EXPECT_TRUE(verdata_requirements_met(dir.path, fps, cache));

    // Touched: hashed again and the entry replaced.
    set_mtime(file, 1'600'000'001);
    // The new digest no longer matches the list, yet it is stored, so a failed check still
    // refreshes the cache.
    EXPECT_FALSE(verdata_requirements_met(dir.path, fps, cache));
    EXPECT_EQ(cache.at(file.string()), (FpCacheEntry{8, 1'600'000'001, sha256_hex(std::string_view("changed!"))}));
}

TEST(VerdataCheck, CachedDigestInCapitalsAndTimesBefore1970) {
    TempFolder dir;
    const fs::path file = dir.path / "verdata.mul";
    write_file(file, "abc");
    // The seeded entry below has time 0, so it can match this file just because a negative time is
    // taken as 0.
    set_mtime(file, -5000);
    const std::string digest = sha256_hex(std::string_view("abc"));
    // A stale-looking entry that is still valid for size and mtime 0 is used as is.
    Cache cache = {{file.string(), FpCacheEntry{3, 0, upper(digest)}}};
    // The cached capitals must match the small letters asked for. Hashing again would have
    // replaced them, so the unchanged entry shows that the cache was used.
    EXPECT_TRUE(verdata_requirements_met(dir.path, {{"verdata.mul", 3, digest}}, cache));
    EXPECT_EQ(cache.at(file.string()).sha256, upper(digest));  // not rewritten
}
