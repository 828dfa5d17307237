/*
 * Compares the open data folder with the Ultima Online folder and turns every relation other than
 * apart into one error, while a relation that cannot be determined counts as success.
 */
#include "lib/folders_apart.hpp"

#include <fmt/format.h>

#include "platform/folder_relation.hpp"
#include "platform/path_text.hpp"

namespace tarvex {

Status check_folders_apart(const platform::BeneathRoot& data, const std::filesystem::path& uo_dir) {
    const auto relation = platform::folder_relation(data.fd.get(), uo_dir);
    if (!relation || *relation == platform::FolderRelation::apart) return {};
    return fail(
        fmt::format("Ultima Online klasörü ({}) ile başlatıcının veri klasörü ({}) aynı ya da iç içe; "
                    "Ultima Online klasörü veri klasörünün dışında, ayrı bir klasör olmalı",
                    platform::path_text(uo_dir), platform::path_text(data.path)));
}

}  // namespace tarvex
