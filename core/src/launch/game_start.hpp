#pragma once
// Starting the game: its output in logs/classicuo.log, the shard icon beside
// it, and a thread that gives the game window that icon.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/error.hpp"
#include "platform/beneath.hpp"

namespace tarvex {

inline constexpr const char* CLASSICUO_LOG_FILE = "classicuo.log";
inline constexpr const char* CUO_ICON_FILE = "tarvex-icon.ico";

// The started game. It owns no handle: nothing is left to close, and the game
// is never waited for.
struct GameProcess {
    std::uint32_t pid = 0;
};

// How a Windows program is started on Linux: through the loader named by the
// WINE environment variable, else "wine" on PATH. `path` is empty when that
// program is not found.
struct GameLoader {
    std::string name;
    std::filesystem::path path;
};

// A loader for an executable that begins with "MZ"; none for any other file,
// which is started directly.
std::optional<GameLoader> game_loader(const std::filesystem::path& exe);

// "Oyun istemcisi başlatılamadı ({}): {}" with the executable and the system's text.
Error launch_error(const std::filesystem::path& exe, const std::string& system_error);

// The game gets no arguments and runs in `classicuo_dir`; the log is emptied
// first. Errors of the logs folder or the log file are the system's text. A
// Windows program runs through its loader (which gets the executable as its
// one argument); without one the start fails and names what is missing.
Result<GameProcess> start_classicuo(const std::filesystem::path& exe, const std::filesystem::path& classicuo_dir,
                                    const std::filesystem::path& logs_dir);
// The same with the folders open: the log and the icon are written through
// the handles, and the game starts in the ClassicUO folder itself (an
// executable inside it is named relative to it), so a folder replaced by a
// link meanwhile leads nothing elsewhere.
Result<GameProcess> start_classicuo(const std::filesystem::path& exe, const platform::BeneathRoot& classicuo_dir,
                                    const platform::BeneathRoot& logs_dir);

}  // namespace tarvex
