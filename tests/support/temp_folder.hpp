#pragma once
// A temporary folder of one test, removed with everything in it, and the
// file reading and writing tests do inside it.
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex::testing {

struct TempFolder {
    std::filesystem::path path;
    explicit TempFolder(const std::string& prefix = "tarvex-test");
    // Under `parent` (another file system, say): `path` stays empty when the
    // folder cannot be made there, so that the test can skip.
    TempFolder(const std::filesystem::path& parent, const std::string& prefix);
    ~TempFolder();  // also removes folders a test took the permissions of
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
};

// Replaces `p` with `bytes`, its folders made first.
void write_file(const std::filesystem::path& p, std::string_view bytes);
void write_file(const std::filesystem::path& p, std::span<const unsigned char> bytes);
std::string read_text(const std::filesystem::path& p);
std::vector<unsigned char> read_bytes(const std::filesystem::path& p);

}  // namespace tarvex::testing
