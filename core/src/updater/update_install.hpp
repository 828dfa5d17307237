#pragma once
// Installing a verified release on Linux and starting the program again.
//
// There is no installer program here: the release is the new executable. The
// download wrote it beside the running one under a temporary name; it is
// flushed, given the running one's permission bits and renamed over it, so the
// program on disk is always either the old or the new one, never a partial
// file. The running process keeps its own image until it ends.

#include "shell/shell_app.hpp"
#include "updater/release_feed.hpp"
#include "updater/staged_release.hpp"
#include "updater/updater.hpp"

namespace tarvex::updater {

// Only ever given a download whose signature has been verified. On failure the
// temporary file is removed and the old program stays.
Status install_release(const Updater& updater, const Release& release, StagedRelease&& staged);

// Starts the installed program and ends this one through the shell with exit
// code 0. A program that cannot be started is reported and this one runs on;
// the new version is in place for the next start.
Status restart_app(const Updater& updater, shell::ShellApp& app);

}  // namespace tarvex::updater
