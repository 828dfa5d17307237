/*
 * Turns the two embedded JSON texts into typed values and joins them with the front end, icon and
 * scripts in one AppContext. build_app_context parses the configuration, then the capability, then
 * resolves the capability into the access list, and the first step that fails ends the build with
 * its error. Both parsers catch the JSON library's exceptions themselves, so bad data reaches the
 * caller as a Result. The package block is read from a second parse of the configuration text, as
 * parse_app_config does not look at it.
 */
#include "config/build_app_context.hpp"

#include <nlohmann/json.hpp>

#include "config/app_config_data.hpp"
#include "launch/shard_icon.hpp"
#include "platform/ico_image.hpp"
#include "shell/shell_scripts.hpp"

namespace tarvex {

namespace {

using json = nlohmann::json;

// A view, not a copy: it is valid only while the bytes behind it live, which holds for the
// compiled-in arrays.
std::string_view as_text(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A missing key leaves `out` as it was, so the defaults of the shell's structs apply; a key that
// is present with an unfitting type throws.
template <class T>
void take(const json& j, const char* key, T& out) {
    if (j.contains(key)) out = j.at(key).get<T>();
}

// The JSON library's own faults still throw; the caller turns them into an error.
Result<shell::WindowConfig> window_from(const json& j) {
    shell::WindowConfig w;
    take(j, "label", w.label);
    take(j, "url", w.url);
    take(j, "title", w.title);
    take(j, "width", w.width);
    take(j, "height", w.height);
    take(j, "center", w.center);
    take(j, "resizable", w.resizable);
    take(j, "decorations", w.decorations);
    take(j, "visible", w.visible);
    take(j, "focus", w.focus);
    take(j, "minimizable", w.minimizable);
    take(j, "maximizable", w.maximizable);
    take(j, "closable", w.closable);
    take(j, "zoomHotkeys", w.zoom_hotkeys);
    if (j.contains("backgroundColor")) {
        auto c = j.at("backgroundColor").get<std::vector<int>>();
        if (c.size() != 4) return fail("backgroundColor: dört bileşen olmalı");
        // Checked while still int, before the casts below: 256 would otherwise wrap to 0 and -1 to
        // 255.
        for (int v : c)
            if (v < 0 || v > 255) return fail("backgroundColor: 0-255 dışında");
        w.background = shell::Rgba{static_cast<std::uint8_t>(c[0]), static_cast<std::uint8_t>(c[1]),
                                   static_cast<std::uint8_t>(c[2]), static_cast<std::uint8_t>(c[3])};
    }
    return w;
}

// An icon that cannot be decoded gives an empty WindowIcon, not an error, so it does not stop the
// start-up.
shell::WindowIcon window_icon() {
    shell::WindowIcon icon;
    auto img = platform::decode_ico(SHARD_ICON_ICO, 32);
    if (!img) return icon;
    icon.width = static_cast<int>(img->width);
    icon.height = static_cast<int>(img->height);
    icon.rgba.reserve(img->argb.size() * 4);
    // Each pixel is one 0xAARRGGBB number and goes out as the bytes R, G, B, A: 0x80112233 becomes
    // 11 22 33 80.
    for (std::uint32_t p : img->argb) {
        icon.rgba.push_back(static_cast<std::uint8_t>(p >> 16));
        icon.rgba.push_back(static_cast<std::uint8_t>(p >> 8));
        icon.rgba.push_back(static_cast<std::uint8_t>(p));
        icon.rgba.push_back(static_cast<std::uint8_t>(p >> 24));
    }
    return icon;
}

}  // namespace

// Keys read with at() are required, and their absence throws into the catch below; those read with
// take() are optional.
Result<shell::AppConfig> parse_app_config(std::string_view text) {
    try {
        const json j = json::parse(text);
        shell::AppConfig c;
        c.product_name = j.at("productName").get<std::string>();
        c.version_text = j.at("version").get<std::string>();
        auto v = SemVer::parse(c.version_text, SemVerRule::pre_release_leading_zeros);
        if (!v) return fail("sürüm okunamadı: " + c.version_text);
        c.version = *v;
        c.identifier = j.at("identifier").get<std::string>();
        for (const auto& w : j.at("windows")) {
            auto window = window_from(w);
            // One bad window fails the whole configuration; its own error is kept as the cause.
            if (!window) return fail("uygulama yapılandırması okunamadı", std::move(window.error()));
            c.windows.push_back(std::move(*window));
        }
        // The "security" object must be there, though its "csp" may be missing.
        take(j.at("security"), "csp", c.security.csp);
        take(j, "frontendDist", c.frontend_dist);
        take(j, "withGlobalScriptInterface", c.global_script_interface);
        if (j.contains("bundle")) {
            take(j.at("bundle"), "kind", c.bundle_kind);
            take(j.at("bundle"), "icons", c.bundle_icons);
        }
        if (j.contains("updater")) {
            const auto& u = j.at("updater");
            take(u, "endpoints", c.updater.endpoints);
            take(u, "pubkey", c.updater.pubkey);
            if (u.contains("installMode")) c.updater.install_mode = u.at("installMode").get<std::string>();
        }
        return c;
    } catch (const std::exception& e) {
        return fail("uygulama yapılandırması okunamadı", Error(e.what()));
    }
}

Result<shell::Capability> parse_capability(std::string_view text) {
    try {
        const json j = json::parse(text);
        shell::Capability cap;
        cap.identifier = j.at("identifier").get<std::string>();
        cap.windows = j.at("windows").get<std::vector<std::string>>();
        // A missing "origin" counts as "local"; any other text is refused, so a capability cannot
        // be widened to remote pages.
        const auto origin = j.value("origin", std::string("local"));
        if (origin != "local") return fail("izin yalnızca yerel köken için olabilir: " + origin);
        cap.permissions = j.at("permissions").get<std::vector<std::string>>();
        return cap;
    } catch (const std::exception& e) {
        return fail("izin dosyası okunamadı", Error(e.what()));
    }
}

Result<shell::AppContext> build_app_context(shell::EmbeddedAssets assets) {
    // Parsed without exceptions: broken text gives a discarded value here, and parse_app_config on
    // the next line reports the error before `raw` is used.
    const json raw = json::parse(as_text(APP_CONFIG_JSON), nullptr, false);
    auto config = TRY(parse_app_config(as_text(APP_CONFIG_JSON)));
    auto cap = TRY(parse_capability(as_text(MAIN_CAPABILITY_JSON)));
    auto acl = TRY(shell::resolve_capabilities({cap}));

    shell::AppContext ctx;
    ctx.config = std::move(config);
    // These reads are outside the parsers' own try blocks, so their exceptions must be caught
    // here.
    try {
        const auto& p = raw.at("package");
        ctx.package.name = p.at("name").get<std::string>();
        ctx.package.description = p.at("description").get<std::string>();
        ctx.package.authors = p.at("authors").get<std::string>();
    } catch (const std::exception& e) {
        return fail("paket bilgisi okunamadı", Error(e.what()));
    }
    // Read from ctx.config, because `config` has been moved from by now.
    ctx.package.version = ctx.config.version;
    ctx.assets = std::move(assets);
    ctx.icon = window_icon();
    ctx.scripts = shell::shell_scripts();
    ctx.acl = std::move(acl);
    return ctx;
}

}  // namespace tarvex
