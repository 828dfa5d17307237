#pragma once
// The top-level files of an Ultima Online folder, looked up by name without
// regard to ASCII case.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tarvex {

struct UoFile {
    std::filesystem::path path;  // the folder joined with the name as listed
    std::uint64_t size = 0;
};

// Keyed by the name with ASCII letters lower-cased.
using UoFiles = std::unordered_map<std::string, UoFile>;

// Plain files only: folders, symbolic links and unreadable entries are left
// out. A folder that cannot be listed gives an empty map.
UoFiles list_uo_files(const std::filesystem::path& dir);

// Lists the folder anew at every call.
std::optional<std::filesystem::path> find_uo_file(const std::filesystem::path& dir, std::string_view name);

}  // namespace tarvex
