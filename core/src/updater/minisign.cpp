/*
 * Checks that an update was signed by the holder of the configured key. Key and signature both
 * arrive as base64 around a small text file, which is unwrapped, split into lines and then decoded
 * line by line. The key has to be decoded first, since verification takes its id and its 32 key
 * bytes. Two Ed25519 checks must then pass: one over the content or its digest, one over the
 * signature joined with the trusted comment. Malformed input is reported as an error before any
 * cryptography runs.
 */
#include "updater/minisign.hpp"

#include <algorithm>
#include <cstring>
#include <fmt/format.h>
#include <memory>
#include <openssl/evp.h>
#include <optional>
#include <vector>

#include "base/base64.hpp"

namespace tarvex::updater {

namespace {

constexpr std::string_view UNTRUSTED = "untrusted comment: ";
constexpr std::string_view TRUSTED = "trusted comment: ";

// The lines of a small text file; a final line feed ends the last line, and a
// carriage return before a line feed is dropped (files written on Windows).
std::vector<std::string_view> split_lines(std::string_view text) {
    // The views point into `text`, so its owner must outlive them. "a\r\nb\n" gives "a" and "b";
    // empty text gives no lines, while a blank line in the middle still counts, which matters to
    // callers that demand an exact number of lines.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return lines;
}

// Removes only the outer base64 layer. The result owns its bytes, and callers keep it in a named
// variable because the split lines refer to it.
std::optional<std::string> decode_file(std::string_view outer) {
    auto bytes = base64_decode(outer);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

struct PkeyDeleter {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct MdCtxDeleter {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// `sig` must point to 64 readable bytes. A failed allocation, a rejected key and a wrong signature
// all give false.
bool ed25519_verify(const MinisignKey& key, const unsigned char* sig, const unsigned char* msg, std::size_t len) {
    std::unique_ptr<EVP_PKEY, PkeyDeleter> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.public_key.data(), key.public_key.size()));
    std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
    if (!pkey || !ctx) return false;
    // Ed25519 does its own hashing, so OpenSSL wants a null digest here and the whole message in
    // one call.
    if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
    // An empty span may carry a null pointer; this gives OpenSSL a valid address, with length 0.
    static const unsigned char nothing = 0;
    return EVP_DigestVerify(ctx.get(), sig, 64, len ? msg : &nothing, len) == 1;
}

std::optional<std::array<unsigned char, 64>> blake2b512(std::span<const unsigned char> content) {
    std::array<unsigned char, 64> out{};
    unsigned int n = 0;
    static const unsigned char nothing = 0;
    if (EVP_Digest(content.empty() ? &nothing : content.data(), content.size(), out.data(), &n, EVP_blake2b512(),
                   nullptr) != 1 ||
        n != out.size())
        return std::nullopt;
    return out;
}

}  // namespace

std::string minisign_key_id_text(const std::array<unsigned char, 8>& id) {
    std::string out;
    // Runs from the last byte to the first: 01 02 03 04 05 06 07 08 prints as 0807060504030201.
    for (std::size_t i = id.size(); i-- > 0;) out += fmt::format("{:02X}", id[i]);
    return out;
}

Result<MinisignKey> decode_minisign_key(std::string_view text) {
    auto bad = [](std::string_view why) {
        return fail(fmt::format("the updater's public key is not a valid minisign public key: {}", why));
    };
    const auto file = decode_file(text);
    if (!file) return bad("not base64");
    const auto lines = split_lines(*file);
    if (lines.size() != 2) return bad("expected a comment line and a key line");
    if (!lines[0].starts_with(UNTRUSTED)) return bad("the first line is not an untrusted comment");
    const auto raw = base64_decode(lines[1]);
    if (!raw) return bad("the key line is not base64");
    if (raw->size() != 42) return bad("the key line does not hold 42 bytes");
    if ((*raw)[0] != 'E' || (*raw)[1] != 'd') return bad("the key's algorithm is not Ed25519");
    MinisignKey key;
    // The 42 bytes split as 2 for the algorithm, 8 for the id (2 to 9) and 32 for the key (10 to
    // 41).
    std::copy_n(raw->begin() + 2, 8, key.key_id.begin());
    std::copy_n(raw->begin() + 10, 32, key.public_key.begin());
    return key;
}

Status verify_minisign(const MinisignKey& key, std::string_view signature, std::span<const unsigned char> content) {
    auto bad = [](std::string_view why) {
        return fail(fmt::format("the update's signature could not be decoded: {}", why));
    };
    const auto file = decode_file(signature);
    if (!file) return bad("not base64");
    const auto lines = split_lines(*file);
    if (lines.size() != 4) return bad("expected four lines");
    if (!lines[0].starts_with(UNTRUSTED)) return bad("the first line is not an untrusted comment");
    if (!lines[2].starts_with(TRUSTED)) return bad("the third line is not a trusted comment");
    const auto sig = base64_decode(lines[1]);
    if (!sig || sig->size() != 74) return bad("the signature line does not hold 74 bytes of base64");
    const auto global = base64_decode(lines[3]);
    if (!global || global->size() != 64) return bad("the trusted comment's signature does not hold 64 bytes of base64");

    const std::string_view alg(reinterpret_cast<const char*>(sig->data()), 2);
    if (alg != "Ed" && alg != "ED") return fail(fmt::format("unsupported signature algorithm `{}`", alg));
    std::array<unsigned char, 8> id{};
    std::copy_n(sig->begin() + 2, 8, id.begin());
    // Compared before verifying, so that an update signed with another key is reported with both
    // ids instead of as a plain mismatch.
    if (id != key.key_id)
        return fail(fmt::format("the update was signed with key {}, but the configured public key is {}",
                                minisign_key_id_text(id), minisign_key_id_text(key.key_id)));
    // Skips algorithm and id, 2 + 8 bytes; the remaining 64 of the 74 are the signature.
    const unsigned char* sig_bytes = sig->data() + 10;

    bool ok = false;
    if (alg == "ED") {
        const auto digest = blake2b512(content);
        // Without a digest `ok` stays false, so a hashing failure counts as a mismatch.
        ok = digest && ed25519_verify(key, sig_bytes, digest->data(), digest->size());
    } else {
        ok = ed25519_verify(key, sig_bytes, content.data(), content.size());
    }
    if (!ok) return fail("the update's signature does not match its content");

    // The trusted comment is signed together with the signature itself.
    const std::string_view comment = lines[2].substr(TRUSTED.size());
    // Signature first, then the text after the prefix: a 20-byte comment makes an 84-byte message.
    std::vector<unsigned char> signed_comment(sig_bytes, sig_bytes + 64);
    signed_comment.insert(signed_comment.end(), comment.begin(), comment.end());
    if (!ed25519_verify(key, global->data(), signed_comment.data(), signed_comment.size()))
        return fail("the update's trusted comment does not match its signature");
    return {};
}

}  // namespace tarvex::updater
