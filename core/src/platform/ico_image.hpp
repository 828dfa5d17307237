#pragma once
// Reading one picture out of a Windows icon file, for window systems that take
// icons as pixels.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarvex::platform {

struct IconImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> argb;  // rows top to bottom, 0xAARRGGBB
};

// The image of the requested square size: the exact one when the file has it,
// otherwise the smallest larger one (or the largest) scaled to that size.
// Only uncompressed 32-bit entries are read; anything else gives none.
std::optional<IconImage> decode_ico(std::span<const std::uint8_t> file, std::uint32_t size);
std::optional<IconImage> load_ico(const std::filesystem::path& path, std::uint32_t size);
// The same for `name` in the open folder `dir_fd`; a link there is not followed.
std::optional<IconImage> load_ico_at(int dir_fd, const std::string& name, std::uint32_t size);

}  // namespace tarvex::platform
