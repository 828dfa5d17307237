#pragma once
// The set-up of the window command tests: a launcher whose data folder lies
// in a temporary folder of its own, its state handed to a window-less shell.
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "lib/launcher.hpp"
#include "main/app_state.hpp"
#include "support/command_shell.hpp"
#include "support/temp_folder.hpp"

namespace tarvex::testing {

class TempLauncherTest : public ::testing::Test {
protected:
    explicit TempLauncherTest(const std::string& prefix) : tmp(prefix) {}

    TempFolder tmp;
    CommandShell shell;
    std::shared_ptr<AppState> state;

    // Makes the data folder <tmp>/data, lets `prepare` set the launcher up
    // and hands it to the shell.
    void start_launcher(const std::function<void(Launcher&)>& prepare = {});
};

}  // namespace tarvex::testing
