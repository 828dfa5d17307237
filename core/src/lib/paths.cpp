#include "lib/paths.hpp"

#include <fmt/format.h>
#include <system_error>
#include <utility>

#include "platform/env.hpp"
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

Status Paths::check_own_dirs() const {
    // A link there would lead every write into another folder (the player's
    // installation, for one).
    for (const fs::path& dir : {client_dir(), classicuo_dir(), root / "cache", logs_dir()}) {
        std::error_code ec;
        if (fs::is_symlink(fs::symlink_status(dir, ec)))
            return fail(fmt::format("{} bir bağlantı, gerçek bir klasör olmalı", platform::path_text(dir)));
    }
    return {};
}

Status Paths::ensure_dirs() const {
    // Checked before anything is made, so a refused start writes nothing.
    TRY(check_own_dirs());
    for (const fs::path& dir : {root, root / "client", root / "ClassicUO", root / "cache", root / "logs"}) {
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (!ec && !fs::is_directory(dir, ec)) ec = std::make_error_code(std::errc::not_a_directory);
        if (ec)
            return fail(fmt::format("{} oluşturulamadı: {}", platform::path_text(dir), platform::error_code_text(ec)));
    }
    return {};
}

Result<OwnDirs> Paths::open_own_dirs() const {
    OwnDirs dirs;
    const std::pair<platform::BeneathRoot*, fs::path> order[] = {{&dirs.client, client_dir()},
                                                                 {&dirs.classicuo, classicuo_dir()},
                                                                 {&dirs.cache, root / "cache"},
                                                                 {&dirs.logs, logs_dir()}};
    for (const auto& [handle, dir] : order) *handle = TRY(platform::open_root(dir, platform::MissingDirs::create));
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
