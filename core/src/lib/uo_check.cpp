/*
 * Judges a folder from a single listing of its top-level files, then words the result for the
 * player. inspect_uo_dir fills `missing`, which alone decides `ok`, and `warnings`, which never
 * block the folder. uo_summary picks one sentence from those two lists. Contents are not read or
 * hashed here: names and sizes settle everything.
 */
#include "lib/uo_check.hpp"

#include <fmt/format.h>

#include "base/ascii_case.hpp"
#include "lib/manifest.hpp"
#include "lib/uo_files.hpp"
#include "platform/file_info.hpp"

namespace tarvex {

namespace {

std::string join(const std::vector<std::string>& items, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += sep;
        out += items[i];
    }
    return out;
}

// The map's keys are lower-cased, so the name is lowered for the lookup, but the message keeps the
// spelling it was given. An empty file counts as missing.
void check_required(const UoFiles& files, std::string_view name, std::vector<std::string>& missing) {
    auto it = files.find(to_ascii_lower(name));
    if (it == files.end())
        missing.emplace_back(name);
    else if (it->second.size == 0)
        missing.push_back(fmt::format("{} (boş dosya)", name));
}

}  // namespace

UoCheck inspect_uo_dir(const std::filesystem::path& dir, const Base* base) {
    UoCheck check;
    auto info = platform::file_info(dir);
    if (!info || !info->is_dir) {
        check.missing.emplace_back("(klasör yok)");
        return check;
    }

    const UoFiles files = list_uo_files(dir);
    check.file_count = files.size();
    for (const auto& [key, file] : files) check.total_bytes += file.size;

    // A Base with an empty `required` list falls back to the built-in names, yet its fingerprints
    // are still compared below.
    if (base != nullptr && !base->required.empty()) {
        for (const auto& name : base->required) check_required(files, name, check.missing);
    } else {
        for (auto name : REQUIRED_UO_FILES) check_required(files, name, check.missing);
    }

    if (!files.empty()) {
        if (files.contains("art.mul") && !files.contains("artlegacymul.uop"))
            check.warnings.emplace_back(
                "Bu bir UO Mondain's Legacy kurulumu — çalışır, shard içeriği bu tabana göre tutuluyor. "
                "Yine de modern Classic Client önerilir");
        if (files.contains("verdata.mul"))
            check.warnings.emplace_back("verdata.mul var — bu kurulum başka bir shard tarafından yamalanmış olabilir");
        if (base != nullptr) {
            // Only a file that is present with another size warns: 100 bytes where 120 are
            // expected does, an absent file does not. Absence matters only for the required names.
            for (const auto& fp : base->fingerprint) {
                auto it = files.find(to_ascii_lower(fp.path));
                if (it != files.end() && it->second.size != fp.size)
                    check.warnings.push_back(
                        fmt::format("{} beklenenden farklı ({} bayt, beklenen {})", fp.path, it->second.size, fp.size));
            }
        }
    }

    check.ok = check.missing.empty();
    return check;
}

// The order of the tests matters: the size summary needs both no missing files and no warnings, so
// the second test can only mean that warnings exist.
std::string uo_summary(const UoCheck& check) {
    if (check.ok && check.warnings.empty()) {
        // fmt ignores the locale unless asked, so the separator is always a point;
        // ties round to the even digit.
        const double gb = static_cast<double>(check.total_bytes) / 1073741824.0;
        // Counted in units of 2^30 bytes: 1610612736 bytes print as "1.5 GB".
        return fmt::format("UO kurulumu bulundu · {} dosya · {:.1f} GB", check.file_count, gb);
    }
    if (check.ok) return "Klasör kullanılabilir ama dikkat: " + join(check.warnings, " · ");
    // Four missing files are still named one by one; from five on, the folder is taken for
    // something other than a Classic Client.
    if (check.missing.size() > 4)
        return "Bu klasör Ultima Online Classic Client kurulumu değil. Enhanced Client kurmuş olabilirsiniz — "
               "Classic Client gerekiyor.";
    return "Bu klasörde eksik dosyalar var: " + join(check.missing, ", ");
}

}  // namespace tarvex
