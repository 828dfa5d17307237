#pragma once
// The player's choice of Ultima Online folder: `Launcher::set_uo_dir` keeps a
// folder only when it passes the inspection.
#include "lib/launcher.hpp"
#include "lib/manifest.hpp"
#include "lib/uo_check.hpp"
