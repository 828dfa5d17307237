#pragma once
// Where the installed game client's executable lies.
#include <filesystem>
#include <optional>

namespace tarvex {

inline constexpr const char* CLASSICUO_EXE = "ClassicUO.exe";

// Depth-first, the folder before its sub-folders; links to folders are not
// entered. Never fails: unreadable folders are passed over.
std::optional<std::filesystem::path> find_classicuo_exe(const std::filesystem::path& dir);
// The same in the open folder `dir_fd` (its sub-folders opened without
// following a link); the path found is `shown` joined with the way to it.
std::optional<std::filesystem::path> find_classicuo_exe_at(int dir_fd, const std::filesystem::path& shown);

}  // namespace tarvex
