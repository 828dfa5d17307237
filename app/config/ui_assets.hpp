#pragma once
// The front end compiled into the program: every file of ui/, keyed "/name".
#include <span>

#include "shell/embedded_assets.hpp"

namespace tarvex {

// Generated at build time, in key order.
std::span<const shell::EmbeddedAsset> ui_files();

// The files with the shell's script hashes and an empty inline-script list
// for each HTML page (the pages have no inline scripts).
shell::EmbeddedAssets ui_assets();

}  // namespace tarvex
