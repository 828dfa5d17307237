#include <gtest/gtest.h>

#include "base/hex.hpp"

using namespace tarvex;

TEST(Hex, DigestsAndSha256) {
    const unsigned char bytes[] = {0x00, 0x0F, 0xAB};
    EXPECT_EQ(hex_digest(bytes), "000fab");
    EXPECT_EQ(hex_digest({}), "");
    std::string s = "x";
    push_hex(bytes, s);
    EXPECT_EQ(s, "x000fab");
    EXPECT_EQ(sha256_hex(std::string_view()), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex(std::string_view("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}
