#pragma once
// "play", for the console and the window alike: the update run, then
// ClassicUO's settings, then the game, which gets the shard icon and is never
// waited for. A failed step ends the flow and the later ones do not run.
#include "base/error.hpp"
#include "sync/progress.hpp"

namespace tarvex {

struct Launcher;

// The caller holds the profile lock; `progress` gets the update run's reports.
Status play(Launcher& launcher, const ProgressFn& progress);

}  // namespace tarvex
