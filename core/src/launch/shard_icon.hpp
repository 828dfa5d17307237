#pragma once
// The shard's emblem, built into the program from app/config/icons
// (made by tools/icon/make_icons.py).
#include <cstdint>
#include <span>

namespace tarvex {

// 1024x1024 RGBA PNG: ClassicUO's shard logo, "tarvex-icon.png".
extern const std::span<const std::uint8_t> SHARD_ICON_PNG;
// Six-size icon (256, 64, 48, 32, 24, 16) for the game window, "tarvex-icon.ico".
extern const std::span<const std::uint8_t> SHARD_ICON_ICO;

}  // namespace tarvex
