#include "launch/shard_icon.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <span>
#include <vector>

#include "platform/ico_image.hpp"

namespace {

std::uint32_t le16(std::span<const std::uint8_t> b, std::size_t at) { return b[at] | (b[at + 1] << 8); }
std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) { return le16(b, at) | (le16(b, at + 2) << 16); }
std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
}

TEST(ShardIcon, PngIs1024SquareRgba) {
    const auto png = tarvex::SHARD_ICON_PNG;
    ASSERT_GT(png.size(), 33u);
    const std::vector<std::uint8_t> sig = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(std::equal(sig.begin(), sig.end(), png.begin()));
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    EXPECT_EQ(be32(png, 16), 1024u);
    EXPECT_EQ(be32(png, 20), 1024u);
    EXPECT_EQ(png[24], 8);  // bits per channel
    EXPECT_EQ(png[25], 6);  // RGBA
    EXPECT_EQ(png[28], 0);  // not interlaced
}

TEST(ShardIcon, IcoHoldsSixBitmapsInOrder) {
    const auto ico = tarvex::SHARD_ICON_ICO;
    ASSERT_EQ(ico.size(), 304886u);
    EXPECT_EQ(le16(ico, 0), 0u);
    EXPECT_EQ(le16(ico, 2), 1u);
    ASSERT_EQ(le16(ico, 4), 6u);
    const std::uint32_t sizes[] = {256, 64, 48, 32, 24, 16};
    std::uint32_t expected_offset = 102;
    for (int i = 0; i < 6; ++i) {
        const std::size_t e = 6 + 16 * i;
        const std::uint32_t s = sizes[i];
        EXPECT_EQ(ico[e], s == 256 ? 0 : s);
        EXPECT_EQ(ico[e + 1], s == 256 ? 0 : s);
        EXPECT_EQ(le16(ico, e + 4), 1u);   // planes
        EXPECT_EQ(le16(ico, e + 6), 32u);  // bits
        const std::uint32_t length = le32(ico, e + 8), offset = le32(ico, e + 12);
        EXPECT_EQ(offset, expected_offset);
        const std::uint32_t mask_row = ((s + 31) / 32) * 4;
        EXPECT_EQ(length, 40 + s * s * 4 + mask_row * s);
        EXPECT_EQ(le32(ico, offset), 40u);
        EXPECT_EQ(le32(ico, offset + 4), s);
        EXPECT_EQ(le32(ico, offset + 8), 2 * s);  // doubled for the mask
        expected_offset += length;
    }
    EXPECT_EQ(expected_offset, ico.size());
}

TEST(IcoImage, DecodesExactSizesAndScalesOthers) {
    for (std::uint32_t s : {256u, 64u, 48u, 32u, 24u, 16u, 20u, 100u, 512u}) {
        auto img = tarvex::platform::decode_ico(tarvex::SHARD_ICON_ICO, s);
        ASSERT_TRUE(img) << s;
        EXPECT_EQ(img->width, s);
        EXPECT_EQ(img->height, s);
        EXPECT_EQ(img->argb.size(), std::size_t{s} * s);
    }
    // Corners are transparent, the middle of the emblem is opaque.
    auto img = tarvex::platform::decode_ico(tarvex::SHARD_ICON_ICO, 64);
    EXPECT_EQ(img->argb[0] >> 24, 0u);
    EXPECT_EQ(img->argb[32 * 64 + 32] >> 24, 0xFFu);
}

TEST(IcoImage, DamagedFilesGiveNothing) {
    std::vector<std::uint8_t> ico(tarvex::SHARD_ICON_ICO.begin(), tarvex::SHARD_ICON_ICO.end());
    EXPECT_FALSE(tarvex::platform::decode_ico(std::span(ico).first(50), 16));
    EXPECT_FALSE(tarvex::platform::decode_ico(std::span(ico).first(ico.size() - 1), 16));
    auto wrong_type = ico;
    wrong_type[2] = 2;  // a cursor file
    EXPECT_FALSE(tarvex::platform::decode_ico(wrong_type, 16));
    EXPECT_FALSE(tarvex::platform::decode_ico({}, 16));
    EXPECT_FALSE(tarvex::platform::decode_ico(ico, 0));
}

}  // namespace
