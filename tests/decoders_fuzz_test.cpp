// Random mutations of sound documents against the three strict decoders: no
// input may crash them, rejected input gets a positioned message, and what
// they accept must be JSON that reads back the same after a rewrite.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "lib/config.hpp"
#include "base/utf8.hpp"
#include "lib/manifest.hpp"
#include "lib/state.hpp"
#include "platform/env.hpp"
#include "support/fixture_process.hpp"

using namespace tarvex;

namespace {

using tarvex::testing::read_fixture;

// Fragments that reach the decoders' corners.
const std::vector<std::string> kTokens = {"{",
                                          "}",
                                          "[",
                                          "]",
                                          ",",
                                          ":",
                                          "\"",
                                          "\\",
                                          "null",
                                          "true",
                                          "false",
                                          "0",
                                          "-0",
                                          "07",
                                          "1.5",
                                          "1e400",
                                          "1e-400",
                                          "-",
                                          "2593.0",
                                          "256",
                                          "65536",
                                          "4294967296",
                                          "18446744073709551615",
                                          "18446744073709551616",
                                          "-9223372036854775809",
                                          "\\u00e7",
                                          "\\ud800",
                                          "\\udc00",
                                          "\\ud83d\\ude00",
                                          "\\u12",
                                          "\x01",
                                          "\xFF",
                                          "\xC3",
                                          "\xEF\xBB\xBF",
                                          " ",
                                          "\n",
                                          "[[[[[[[[",
                                          "{\"a\":",
                                          "\"schema\":",
                                          "\"shard\":",
                                          "\"patch\":",
                                          "\"fp_cache\":",
                                          "\"files\":",
                                          "\"uo_dir\":",
                                          "\"chunks\":[{\"h\":\"x\",\"n\":1}]",
                                          "\"verdata\":null"};

// Applies one to three random edits to its own copy of the document, so the pool entry it came
// from stays as it was. All randomness comes from rng, which makes the result repeatable for a
// given generator state.
std::string mutate(std::string s, std::mt19937_64& rng) {
    // Gives an index from 0 to n - 1, and 0 for n = 0, where the remainder would be undefined.
    auto pick = [&](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(rng() % n); };
    const int rounds = 1 + static_cast<int>(pick(3));
    for (int k = 0; k < rounds; ++k) {
        // May equal s.size(), which insert, erase and resize all accept as a position: an insert
        // there appends, and an erase there removes nothing.
        const std::size_t at = pick(s.size() + 1);
        switch (pick(6)) {
            case 0:
                if (!s.empty()) s[pick(s.size())] = static_cast<char>(rng());
                break;
            case 1: s.insert(at, kTokens[pick(kTokens.size())]); break;
            case 2: s.erase(at, 1 + pick(16)); break;
            case 3: {
                // Copies up to 64 bytes to another place, never reading past the end. With 10
                // bytes and at = 7, the minimum is 3, so len is 0 to 3.
                const std::size_t len = pick(std::min<std::size_t>(64, s.size() - at) + 1);
                s.insert(pick(s.size() + 1), s.substr(at, len));
                break;
            }
            case 4: s.resize(at); break;
            default:
                // Overwrites a single byte with the first byte of a fragment, which keeps the
                // length and often hits the structure with a brace, quote or digit.
                if (!s.empty()) s[pick(s.size())] = kTokens[pick(kTokens.size())][0];
        }
    }
    return s;
}

bool ends_with_position(const std::string& m) {
    const auto at = m.rfind(" at line ");
    if (at == std::string::npos) return false;
    unsigned line = 0, column = 0;
    char tail = 0;
    return std::sscanf(m.c_str() + at, " at line %u column %u%c", &line, &column, &tail) == 2 && line >= 1;
}

// Accepted text that is valid UTF-8 and has no \u escapes (the reader lets
// skipped values carry lone surrogates and foreign bytes) must be JSON.
void expect_json(const std::string& in) {
    if (!is_valid_utf8(in) || in.find("\\u") != std::string::npos) return;
    EXPECT_TRUE(nlohmann::json::accept(in)) << in;
}

// `check` returns whether the decoder accepted the input; accepted mutants
// join the pool, so later rounds mutate documents that are still sound.
template <class Check>
void run(std::vector<std::string> pool, std::uint64_t seed, Check&& check) {
    // The seed fixes the sequence of mutants; the time limit only decides how far a run gets. The
    // pool must not be empty, since its size is used as a divisor.
    std::mt19937_64 rng(seed);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (int i = 0; i < 200000 && std::chrono::steady_clock::now() < deadline; ++i) {
        const std::string in = mutate(pool[rng() % pool.size()], rng);
        const bool accepted = check(in);
        // Sees failures recorded inside check as well. Stopping at the first one keeps the seed
        // and iteration next to the input that caused it.
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << "seed " << seed << " iteration " << i;
            return;
        }
        if (accepted && in.size() < (1 << 16)) {
            // Grows to 512 documents, then overwrites a random one, which may be one of the
            // starting documents. Together with the size limit of 65536 bytes this bounds the
            // memory, as copied stretches could otherwise make documents longer and longer.
            if (pool.size() < 512)
                pool.push_back(in);
            else
                pool[rng() % pool.size()] = in;
        }
    }
}

}  // namespace

TEST(DecoderFuzz, Manifest) {
    const std::vector<std::string> corpus = {read_fixture("json/manifest.json"),
                                             R"([1,"g","live",["T","h",2593,"7"],["1",{}],[[]],[],null])"};
    // Makes sure the fixture itself decodes, or the mutations would start from a document that is
    // already rejected.
    ASSERT_TRUE(Manifest::from_json(corpus[0]));
    run(corpus, 20261226, [](const std::string& in) {
        auto m = Manifest::from_json(in);
        if (!m) {
            EXPECT_TRUE(ends_with_position(m.error().message)) << m.error().message;
            return false;
        }
        expect_json(in);
        // Decodes the same text a second time and expects an equal manifest, whereas the two tests
        // below go through to_json.
        EXPECT_EQ(Manifest::from_json(in), *m);
        return true;
    });
}

TEST(DecoderFuzz, Config) {
    const std::vector<std::string> corpus = {read_fixture("json/config.json"), Config{}.to_json(), R"(["a",null,"b"])"};
    ASSERT_TRUE(Config::from_json(corpus[0]));
    run(corpus, 1102, [](const std::string& in) {
        auto c = Config::from_json(in);
        if (!c) return false;
        expect_json(in);
        // Compares decoded values, not text, because the rewritten document need not match the
        // input byte for byte.
        EXPECT_EQ(Config::from_json(c->to_json()), *c) << in;
        return true;
    });
}

TEST(DecoderFuzz, State) {
    const std::vector<std::string> corpus = {read_fixture("json/state.json"), read_fixture("json/state_array.json"),
                                             State{}.to_json()};
    // Both fixtures must decode before they are mutated; the third document is what an empty State
    // writes.
    ASSERT_TRUE(State::from_json(corpus[0]));
    ASSERT_TRUE(State::from_json(corpus[1]));
    run(corpus, 1103, [](const std::string& in) {
        auto s = State::from_json(in);
        if (!s) return false;
        expect_json(in);
        EXPECT_EQ(State::from_json(s->to_json()), *s) << in;
        return true;
    });
}
