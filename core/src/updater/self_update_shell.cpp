/*
 * Connects the updater to the application shell: the app's configuration is translated into an
 * updater component, which is handed to the app during initialisation.
 */
#include "updater/self_update_shell.hpp"

#include <fmt/format.h>
#include <memory>

namespace tarvex::updater {

Result<SelfUpdateComponent> self_update_from_config(const shell::AppConfig& config) {
    SelfUpdateComponent c;
    c.config.endpoints = config.updater.endpoints;
    c.config.pubkey = config.updater.pubkey;
    // An absent mode keeps the component's default; an unknown one is an error, not a silent
    // fallback.
    if (config.updater.install_mode) {
        const auto mode = parse_install_mode(*config.updater.install_mode);
        if (!mode) return fail(fmt::format("the updater's install mode `{}` is unknown", *config.updater.install_mode));
        c.config.install_mode = *mode;
    }
    c.version = config.version_text;
    if (!config.bundle_kind.empty()) c.installer_kind = config.bundle_kind;
    return c;
}

shell::ShellComponent self_update_shell_component() {
    shell::ShellComponent c;
    c.name = "updater";
    // If the configuration is rejected, TRY returns the error before anything is handed to the
    // app.
    c.init = [](const shell::AppHandle& app, const shell::AppContext& context) -> Status {
        auto component = TRY(self_update_from_config(context.config));
        app->manage(std::make_shared<SelfUpdateComponent>(std::move(component)));
        return {};
    };
    return c;
}

}  // namespace tarvex::updater
