#pragma once
// The shell's "updater" component: at start it turns the application
// configuration's self-update settings, its version and its installer kind
// mark into the SelfUpdateComponent that the self-update commands obtain
// their updater from. The page may call none of the shell's own updater
// operations, so the component serves none.
#include "base/error.hpp"
#include "updater/updater.hpp"
#include "shell/app_config.hpp"
#include "shell/shell.hpp"

namespace tarvex::updater {

// Never lets plain http through: the configuration's feed must use TLS.
Result<SelfUpdateComponent> self_update_from_config(const shell::AppConfig& config);

shell::ShellComponent self_update_shell_component();

}  // namespace tarvex::updater
