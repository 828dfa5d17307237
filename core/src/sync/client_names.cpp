/*
 * Name rules that ignore ASCII letter case and decide which client files stay out. The base copy
 * skips the .uop counterpart of each .mul in the manifest's patch list, and every map1 file;
 * remove_map1_files applies the same map1 test to the client folder's direct entries.
 */
#include "sync/client_names.hpp"

#include <array>
#include <system_error>

#include "base/ascii_case.hpp"
#include "base/utf8.hpp"
#include "platform/beneath.hpp"
#include "platform/file_write.hpp"
#include "platform/folder_entries.hpp"
#include "platform/path_text.hpp"

namespace tarvex {

std::optional<std::string> uop_for_mul(std::string_view name) {
    if (name.empty()) return std::nullopt;
    const std::string lower = to_ascii_lower(name);
    if (!lower.ends_with(".mul")) return std::nullopt;
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> fixed{{
        {"art.mul", "artlegacymul.uop"},
        {"artidx.mul", "artlegacymul.uop"},
        {"multi.mul", "multicollection.uop"},
        {"gumpart.mul", "gumpartlegacymul.uop"},
        {"gumpidx.mul", "gumpartlegacymul.uop"},
    }};
    for (const auto& [mul, uop] : fixed)
        if (lower == mul) return std::string(uop);
    // Drops the four characters of `.mul`: `Map0.mul` gives `map0legacymul.uop`. The result must
    // stay lower case, because copy_all looks lower-cased paths up among these names.
    if (lower.starts_with("map")) return lower.substr(0, lower.size() - 4) + "legacymul.uop";
    return std::nullopt;
}

bool is_map1_file(std::string_view name) {
    const std::string lower = to_ascii_lower(name);
    // Only bare names match; a path into a sub-folder is never a map1 file.
    if (lower.empty() || lower.find('/') != std::string::npos) return false;
    static constexpr std::array<std::string_view, 8> prefixes{"map",     "mapdif", "mapdifl", "staidx",
                                                              "statics", "stadif", "stadifi", "stadifl"};
    for (std::string_view prefix : prefixes) {
        if (lower.size() <= prefix.size() || !lower.starts_with(prefix)) continue;
        const std::size_t one = prefix.size();
        if (lower[one] != '1') continue;
        if (one + 1 == lower.size()) return true;
        const char next = lower[one + 1];
        // A further digit makes another number: `map1.mul` and `map1legacymul.uop` match,
        // `map10.mul` does not.
        if (next < '0' || next > '9') return true;
    }
    return false;
}

std::uint64_t remove_map1_files(const platform::BeneathRoot& client) {
    std::uint64_t removed = 0;
    for (const platform::FolderEntry& e : platform::folder_entries(client.fd.get())) {
        // The lossy text serves the test only; removal uses the name as listed.
        if (!e.is_regular || !is_map1_file(lossy_utf8(e.name))) continue;
        // unlink, not remove: a folder that took the file's place stays.
        if (platform::remove_at(client.fd.get(), e.name)) ++removed;
    }
    return removed;
}

}  // namespace tarvex
