#include "shell/allow_list.hpp"

#include <algorithm>
#include <set>
#include <utility>

namespace tarvex::shell {

namespace {

struct Facility {
    std::string name;
    std::vector<std::string> defaults;  // the facility's default set
    std::vector<std::string> others;    // known, only granted one by one
};

// The shell's own permission data.
const std::vector<Facility>& facilities() {
    // One facility a row, its names packed.
    // clang-format off
    static const std::vector<Facility> all{
        {"app",
         {"name", "version", "shell_version", "identifier", "bundle_type", "register_listener", "remove_listener",
          "supports_multiple_windows"},
         {"show", "hide", "set_theme", "set_data_store", "remove_data_store", "fetch_data_store_identifiers"}},
        {"event", {"listen", "unlisten", "emit", "emit_to"}, {}},
        {"image", {"new", "from_bytes", "from_path", "rgba", "size"}, {}},
        {"menu",
         {"new", "create_default", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup",
          "set_as_app_menu", "set_as_window_menu", "set_as_system_window_menu", "set_as_system_help_menu", "text",
          "set_text", "is_enabled", "set_enabled", "is_checked", "set_checked", "set_accelerator", "set_icon"},
         {}},
        {"path",
         {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is_absolute"}, {}},
        {"resources", {"close"}, {}},
        {"tray",
         {"new", "get_by_id", "remove_by_id", "set_icon", "set_template_icon", "set_icon_with_template", "set_menu",
          "set_menu_on_left_click", "set_temp_dir", "set_title", "set_tooltip", "set_visible"},
         {}},
        {"webview",
         {"list", "position", "size", "internal_toggle_devtools"},
         {"create", "set_size", "set_position", "set_focus", "set_zoom", "print", "reparent", "clear_browsing_data",
          "close", "show", "hide", "set_background_color"}},
        {"window",
         {"list", "scale_factor", "inner_position", "outer_position", "inner_size", "outer_size", "is_fullscreen",
          "is_minimized", "is_maximized", "is_focused", "is_decorated", "is_resizable", "is_maximizable",
          "is_minimizable", "is_closable", "is_visible", "is_enabled", "is_always_on_top", "title",
          "current_monitor", "primary_monitor", "monitor_from_point", "available_monitors", "cursor_position",
          "theme", "activity_name", "scene_identifier", "internal_toggle_maximize"},
         {"close", "minimize", "start_dragging", "create", "destroy", "show", "hide", "maximize", "unmaximize",
          "toggle_maximize", "unminimize", "set_title", "set_size", "set_position", "set_decorations",
          "set_resizable", "set_min_size", "set_max_size", "set_icon", "set_fullscreen", "set_always_on_top",
          "set_focus", "center", "start_resize_dragging", "request_user_attention"}},
        {"dialog", {}, {"open", "save", "message", "ask", "confirm"}},
        {"updater", {}, {"check", "download", "install", "download_and_install"}},
    };
    // clang-format on
    return all;
}

const Facility* find_facility(std::string_view name) {
    for (const auto& f : facilities())
        if (f.name == name) return &f;
    return nullptr;
}

// The facilities that "core:default" bundles.
constexpr std::string_view CORE[] = {"app", "event", "image", "menu", "path", "resources", "tray", "webview", "window"};

}  // namespace

bool is_shell_operation(std::string_view name) {
    const auto bar = name.find('|');
    if (bar == std::string_view::npos) return false;
    // An operation that the facility does not have is no shell operation:
    // it goes to the dispatcher, which does not know it either.
    const auto& known = facility_operations(name.substr(0, bar));
    return std::ranges::find(known, name.substr(bar + 1)) != known.end();
}

const std::vector<std::string>& facility_operations(std::string_view facility) {
    static const std::vector<std::string> none;
    static const auto table = [] {
        std::map<std::string, std::vector<std::string>, std::less<>> t;
        for (const auto& f : facilities()) {
            auto& v = t[f.name];
            v = f.defaults;
            v.insert(v.end(), f.others.begin(), f.others.end());
        }
        return t;
    }();
    auto it = table.find(facility);
    return it == table.end() ? none : it->second;
}

Result<AllowList> resolve_capabilities(const std::vector<Capability>& caps) {
    AllowList acl;
    for (const auto& cap : caps) {
        std::set<std::string> ops;
        for (const auto& perm : cap.permissions) {
            if (perm == "core:default") {
                for (auto fac : CORE)
                    for (const auto& op : find_facility(fac)->defaults) ops.insert(std::string(fac) + "|" + op);
                continue;
            }
            if (perm.ends_with(":default")) {
                auto fac = std::string_view(perm).substr(0, perm.size() - 8);
                const auto* f = find_facility(fac);
                if (!f) return fail("bilinmeyen izin: " + perm);
                for (const auto& op : f->defaults) ops.insert(f->name + "|" + op);
                continue;
            }
            auto bar = perm.find('|');
            const auto& known = facility_operations(bar == std::string::npos ? "" : perm.substr(0, bar));
            if (bar == std::string::npos || std::ranges::find(known, perm.substr(bar + 1)) == known.end())
                return fail("bilinmeyen izin: " + perm);
            ops.insert(perm);
        }
        for (const auto& op : ops)
            for (const auto& w : cap.windows) acl.entries[op].push_back({w, cap.local_origin});
    }
    return acl;
}

bool is_allowed(const AllowList& acl, std::string_view operation, std::string_view window, bool local_origin) {
    auto it = acl.entries.find(operation);
    if (it == acl.entries.end()) return false;
    return std::ranges::any_of(it->second, [&](const Grant& g) {
        // Only grants to the local origin exist; remote pages get nothing.
        return g.window == window && g.local_origin && local_origin;
    });
}

std::string acl_refusal(std::string_view operation) {
    return "Command " + std::string(operation) + " not allowed by ACL";
}

}  // namespace tarvex::shell
