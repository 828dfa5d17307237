#pragma once
// The launcher context's effective update settings (Launcher::uo_dir,
// Launcher::channel, Launcher::base_url, declared with Launcher): plain reads
// of Config with their defaults, no disk or network.
#include "lib/launcher.hpp"
