#pragma once
// Every entry below a folder, so a test can show that a folder it must not
// touch (the player's Ultima Online folder) is byte for byte what it was.
#include <filesystem>
#include <map>
#include <string>

namespace tarvex::testing {

// Relative path -> SHA-256 of a file's bytes, "link <target>", "dir" or "fifo".
// Links are listed, never followed.
std::map<std::string, std::string> folder_snapshot(const std::filesystem::path& root);

}  // namespace tarvex::testing
