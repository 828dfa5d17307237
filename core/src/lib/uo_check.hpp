#pragma once
// Whether a folder is an Ultima Online Classic Client installation, and the
// one-line Turkish summary the player sees.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex {

struct Base;

struct UoCheck {
    std::vector<std::string> missing;  // absent or empty required files, in list order
    std::vector<std::string> warnings;
    std::uint64_t file_count = 0;  // distinct top-level names
    std::uint64_t total_bytes = 0;
    bool ok = false;  // exactly when `missing` is empty
    bool operator==(const UoCheck&) const = default;
};

// Required when no Base with a non-empty `required` list is given.
inline constexpr std::array<std::string_view, 9> REQUIRED_UO_FILES = {
    "anim.mul",   "anim.idx",  "animdata.mul", "cliloc.enu",  "texmaps.mul",
    "texidx.mul", "light.mul", "lightidx.mul", "unifont.mul",
};

// Never fails: a path that is not a folder gives "(klasör yok)".
UoCheck inspect_uo_dir(const std::filesystem::path& dir, const Base* base = nullptr);

std::string uo_summary(const UoCheck& check);

}  // namespace tarvex
