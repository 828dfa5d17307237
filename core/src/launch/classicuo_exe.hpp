#pragma once
// Where ClassicUO.exe sits inside the ClassicUO folder (release archives put it
// at the top or one or two folders down).
#include <filesystem>
#include <optional>

namespace tarvex {

inline constexpr const char* CLASSICUO_EXE = "ClassicUO.exe";

// Depth first, the folder before its sub-folders, in listing order; linked
// folders are not entered. Unreadable folders and entries are passed over.
std::optional<std::filesystem::path> find_classicuo_exe(const std::filesystem::path& dir);

}  // namespace tarvex
