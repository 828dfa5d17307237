#pragma once
// The launcher's data folder and the player's Ultima Online folder never
// overlap: a run that wrote into a data folder that is (or holds, or lies in)
// the player's folder would write the player's installation.
#include <filesystem>

#include "base/error.hpp"
#include "platform/beneath.hpp"

namespace tarvex {

// Fails with a message naming both folders when `uo_dir` (every link on its
// way followed) is the data folder `data`, lies inside it or holds it. A
// folder that cannot be opened overlaps nothing; the installation check
// reports it.
Status check_folders_apart(const platform::BeneathRoot& data, const std::filesystem::path& uo_dir);

}  // namespace tarvex
