/*
 * Gathers the settings, the folder check and the installed release into one struct, then writes
 * that as JSON. The struct owns its strings, so a caller can release the launcher lock between the
 * two steps, as status_command does.
 */
#include "main/ui_state.hpp"

#include "base/json_writer.hpp"
#include "lib/uo_check.hpp"
#include "platform/path_text.hpp"

namespace tarvex {

UiState read_ui_state(const Launcher& launcher) {
    UiState s;
    if (auto dir = launcher.uo_dir()) {
        const UoCheck check = inspect_uo_dir(*dir);
        s.uo_ok = check.ok;
        s.uo_summary = uo_summary(check);
    } else {
        // Having no folder is a normal state, not an error: the page gets a fixed text in place of
        // a check's summary.
        s.uo_ok = false;
        s.uo_summary = NO_UO_DIR_SUMMARY;
    }
    const Config& c = launcher.config;
    s.uo_dir = c.uo_dir;
    s.account = c.account;
    s.base_url = launcher.base_url();
    s.channel = launcher.channel();
    s.profile_dir = platform::path_text(launcher.paths.root);
    s.installed = launcher.state.manifest_generated;
    s.cuo_version = launcher.state.cuo_version;
    // Looks only at the config: a configured folder that fails the check gives first_run false
    // together with uo_ok false.
    s.first_run = !c.uo_dir.has_value();
    s.app_version = APP_VERSION;
    // The default is for the reply alone; an unset value stays unset in the config.
    s.dil = c.dil.value_or("tr");
    return s;
}

std::string ui_state_json(const UiState& s) {
    json::Writer w(json::Writer::Layout::Compact);
    w.begin_object();
    w.key("uo_dir");
    w.optional_string(s.uo_dir);
    w.key("uo_ok");
    w.boolean(s.uo_ok);
    w.key("uo_summary");
    w.string(s.uo_summary);
    w.key("account");
    w.optional_string(s.account);
    w.key("base_url");
    w.string(s.base_url);
    w.key("channel");
    w.string(s.channel);
    w.key("profile_dir");
    w.string(s.profile_dir);
    w.key("installed");
    w.string(s.installed);
    w.key("cuo_version");
    w.string(s.cuo_version);
    w.key("first_run");
    w.boolean(s.first_run);
    w.key("app_version");
    w.string(s.app_version);
    w.key("dil");
    w.string(s.dil);
    w.end_object();
    return std::move(w).take();
}

}  // namespace tarvex
