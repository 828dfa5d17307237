#pragma once
// Where the installed game client's executable lies.
#include <filesystem>
#include <optional>

namespace tarvex {

inline constexpr const char* CLASSICUO_EXE = "ClassicUO.exe";

// Depth-first, the folder before its sub-folders; links to folders are not
// entered. Never fails: unreadable folders are passed over.
std::optional<std::filesystem::path> find_classicuo_exe(const std::filesystem::path& dir);

}  // namespace tarvex
