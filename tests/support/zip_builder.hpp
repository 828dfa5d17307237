#pragma once
// Writes small zip archives for tests, names taken exactly as given (no
// clean-up by the zip library), with optional Unix modes and link entries.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tarvex::testing {

struct ZipEntry {
    std::string name;
    std::string content;     // for a link: its target
    std::uint32_t mode = 0;  // Unix mode bits with the file type; 0 leaves the library's default
    bool stored = false;     // no compression, so tests can damage the bytes in place
};

void write_zip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries);

}  // namespace tarvex::testing
