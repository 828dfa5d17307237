#pragma once
// A temporary folder of one test, removed with everything in it.
#include <filesystem>
#include <string>

namespace tarvex::testing {

struct TempFolder {
    std::filesystem::path path;
    explicit TempFolder(const std::string& prefix = "tarvex-test");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
};

void write_text(const std::filesystem::path& p, const std::string& bytes);
std::string read_text(const std::filesystem::path& p);

}  // namespace tarvex::testing
