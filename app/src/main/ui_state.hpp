#pragma once
// The reply of `status`: everything the page shows about the settings, the
// Ultima Online folder and the installed release.
#include <optional>
#include <string>

#include "base/version.hpp"
#include "lib/launcher.hpp"

namespace tarvex {

inline constexpr const char* APP_VERSION = TARVEX_VERSION;
inline constexpr const char* NO_UO_DIR_SUMMARY = "Ultima Online Classic Client klasörü seçilmedi";

struct UiState {
    std::optional<std::string> uo_dir;
    bool uo_ok = false;
    std::string uo_summary;
    std::optional<std::string> account;
    std::string base_url;
    std::string channel;
    std::string profile_dir;
    std::string installed;
    std::string cuo_version;
    bool first_run = true;
    std::string app_version;
    std::string dil;
};

// Inspects the configured folder afresh; never fails.
UiState read_ui_state(const Launcher& launcher);

// Compact JSON, keys in field order, absent values as null.
std::string ui_state_json(const UiState& s);

}  // namespace tarvex
