#include "lib/paths.hpp"

#include <fmt/format.h>
#include <system_error>
#include <utility>

#include "platform/env.hpp"
#include "platform/file_info.hpp"
#include "platform/path_text.hpp"
#include "platform/system_error.hpp"

namespace tarvex {

namespace fs = std::filesystem;

Result<Paths> Paths::new_() {
    const auto profile = platform::env_text("TARVEX_PROFIL");
    return for_profile(profile.value_or(""));
}

Result<Paths> Paths::for_profile(std::string_view profile) {
    // The home folder is looked up first even when LOCALAPPDATA makes it unneeded.
    auto home = platform::env_raw("HOME");
    if (!home) home = platform::env_raw("USERPROFILE");
    if (!home) return fail("Ev klasörü bulunamadı");

    std::string name = "Tarvex";
    std::string kept;
    for (char c : profile) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')
            kept.push_back(c);
    }
    if (!kept.empty()) name += "-" + kept;

    const auto local = platform::env_raw("LOCALAPPDATA");
    const fs::path base = local ? fs::path(*local) : fs::path(*home) / "AppData" / "Local";
    return Paths{base / name};
}

namespace {

constexpr const char* kOwnDirs[] = {"client", "ClassicUO", "cache", "logs"};

Error not_made(const fs::path& dir, const Error& why) {
    return Error(fmt::format("{} oluşturulamadı: {}", platform::path_text(dir), why.message));
}

}  // namespace

Result<platform::BeneathRoot> Paths::open_data_dir() const {
    std::error_code ec;
    fs::create_directories(root, ec);
    // A link at the name that leads nowhere, or to a file, is reported by the open.
    if (ec && ec != std::errc::file_exists && ec != std::errc::not_a_directory)
        return fail(fmt::format("{} oluşturulamadı: {}", platform::path_text(root), platform::error_code_text(ec)));
    auto opened = platform::open_folder(root);
    if (!opened) return fail(not_made(root, opened.error()));
    return platform::BeneathRoot{std::move(*opened), root};
}

Status check_own_dirs(const platform::BeneathRoot& data) {
    // A link there would lead every write into another folder (the player's
    // installation, for one).
    for (const char* name : kOwnDirs) {
        const auto info = platform::entry_info_at(data.fd.get(), name);
        if (info && info->is_link)
            return fail(
                fmt::format("{} bir bağlantı, gerçek bir klasör olmalı", platform::path_text(data.path / name)));
    }
    return {};
}

Status ensure_own_dirs(const platform::BeneathRoot& data) {
    // Checked before anything is made, so a refused start writes nothing.
    TRY(check_own_dirs(data));
    for (const char* name : kOwnDirs)
        if (auto made = platform::open_dir_beneath(data, name, platform::MissingDirs::create); !made)
            return fail(not_made(data.path / name, made.error()));
    return {};
}

Result<OwnDirs> open_own_dirs(const platform::BeneathRoot& data) {
    OwnDirs dirs;
    platform::BeneathRoot* order[] = {&dirs.client, &dirs.classicuo, &dirs.cache, &dirs.logs};
    for (std::size_t i = 0; i < std::size(kOwnDirs); ++i)
        *order[i] = TRY(platform::open_root_beneath(data, kOwnDirs[i], platform::MissingDirs::create));
    return dirs;
}

fs::path join_manifest_path(const fs::path& base, std::string_view rel) {
    fs::path out = base;
    std::size_t start = 0;
    while (start <= rel.size()) {
        const auto end = rel.find_first_of("/\\", start);
        const auto part = rel.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // A NUL ends the name where the system reads it ("..\0" would be ".."),
        // so such a component is as unusable as one with a drive prefix.
        constexpr std::string_view unusable(":\0", 2);
        if (!part.empty() && part != "." && part != ".." && part.find_first_of(unusable) == std::string_view::npos)
            out /= fs::path(std::string(part));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return out;
}

}  // namespace tarvex
