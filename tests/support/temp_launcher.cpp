/*
 * Builds a launcher on a temporary data folder and moves it into shared state, which the test and
 * the shell then both hold.
 */
#include "support/temp_launcher.hpp"

#include <utility>

namespace tarvex::testing {

void TempLauncherTest::start_launcher(const std::function<void(Launcher&)>& prepare) {
    Launcher launcher;
    launcher.paths.root = tmp.path / "data";
    ASSERT_TRUE(launcher.open_dir().has_value());
    ASSERT_TRUE(ensure_own_dirs(launcher.dir).has_value());
    if (prepare) prepare(launcher);
    // An ASSERT that fails in `prepare` leaves only that callback; this check keeps the launcher
    // from the shell.
    if (HasFatalFailure()) return;
    state = std::make_shared<AppState>(std::move(launcher));
    shell.app->manage(state);
}

}  // namespace tarvex::testing
