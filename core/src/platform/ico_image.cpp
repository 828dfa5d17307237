#include "platform/ico_image.hpp"

#include <cstdio>

#include "platform/file_read.hpp"

namespace tarvex::platform {
namespace {

std::uint32_t le16(std::span<const std::uint8_t> b, std::size_t at) { return b[at] | (std::uint32_t{b[at + 1]} << 8); }
std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) { return le16(b, at) | (le16(b, at + 2) << 16); }

struct Entry {
    std::uint32_t size = 0;
    std::uint32_t length = 0;
    std::uint32_t offset = 0;
};

std::optional<IconImage> decode_bitmap(std::span<const std::uint8_t> file, const Entry& e) {
    if (std::uint64_t{e.offset} + e.length > file.size() || e.length < 40) return std::nullopt;
    const auto bmp = file.subspan(e.offset, e.length);
    const std::uint32_t header = le32(bmp, 0);
    const auto width = static_cast<std::int32_t>(le32(bmp, 4));
    const auto height2 = static_cast<std::int32_t>(le32(bmp, 8));
    const std::uint32_t bits = le16(bmp, 14);
    const std::uint32_t compression = le32(bmp, 16);
    if (header < 40 || bits != 32 || compression != 0) return std::nullopt;
    if (width <= 0 || width > 1024 || height2 != 2 * width) return std::nullopt;
    const auto w = static_cast<std::uint32_t>(width);
    const std::uint64_t pixels = std::uint64_t{w} * w * 4;
    if (header + pixels > bmp.size()) return std::nullopt;

    IconImage img{w, w, std::vector<std::uint32_t>(std::size_t{w} * w)};
    for (std::uint32_t row = 0; row < w; ++row) {
        const std::size_t src = header + std::size_t{w - 1 - row} * w * 4;  // stored bottom-up
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::size_t p = src + std::size_t{x} * 4;
            img.argb[std::size_t{row} * w + x] = (std::uint32_t{bmp[p + 3]} << 24) | (std::uint32_t{bmp[p + 2]} << 16) |
                                                 (std::uint32_t{bmp[p + 1]} << 8) | bmp[p];
        }
    }
    return img;
}

IconImage scaled(const IconImage& src, std::uint32_t size) {
    IconImage out{size, size, std::vector<std::uint32_t>(std::size_t{size} * size)};
    for (std::uint32_t y = 0; y < size; ++y) {
        const std::uint32_t sy = y * src.height / size;
        for (std::uint32_t x = 0; x < size; ++x) {
            out.argb[std::size_t{y} * size + x] = src.argb[std::size_t{sy} * src.width + x * src.width / size];
        }
    }
    return out;
}

}  // namespace

std::optional<IconImage> decode_ico(std::span<const std::uint8_t> file, std::uint32_t size) {
    if (size == 0 || file.size() < 6 || le16(file, 0) != 0 || le16(file, 2) != 1) return std::nullopt;
    const std::uint32_t count = le16(file, 4);
    if (file.size() < 6 + std::size_t{count} * 16) return std::nullopt;

    std::optional<Entry> best;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = 6 + std::size_t{i} * 16;
        Entry e{file[at] == 0 ? 256u : file[at], le32(file, at + 8), le32(file, at + 12)};
        if (!best) {
            best = e;
            continue;
        }
        // Prefer the exact size, then the smallest larger one, then the largest.
        const bool e_big = e.size >= size, b_big = best->size >= size;
        if (e_big != b_big ? e_big : (e_big ? e.size < best->size : e.size > best->size)) best = e;
    }
    if (!best) return std::nullopt;
    auto img = decode_bitmap(file, *best);
    if (!img) return std::nullopt;
    if (img->width != size) return scaled(*img, size);
    return img;
}

namespace {

std::optional<IconImage> read_ico(Result<UniqueFd> fd, std::uint32_t size) {
    if (!fd) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    std::uint8_t buf[65536];
    for (std::uint64_t at = 0;;) {
        const auto got = read_at(fd->get(), buf, sizeof buf, at);
        if (!got) return std::nullopt;
        if (*got == 0) break;
        bytes.insert(bytes.end(), buf, buf + *got);
        at += *got;
    }
    return decode_ico(bytes, size);
}

}  // namespace

std::optional<IconImage> load_ico(const std::filesystem::path& path, std::uint32_t size) {
    return read_ico(open_for_reading(path), size);
}

std::optional<IconImage> load_ico_at(int dir_fd, const std::string& name, std::uint32_t size) {
    return read_ico(open_regular_at(dir_fd, name, LastLink::refuse, name), size);
}

}  // namespace tarvex::platform
