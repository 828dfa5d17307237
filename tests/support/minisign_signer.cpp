/*
 * Creates throwaway Ed25519 keys and writes public keys and signatures in minisign's text format,
 * so that tests can sign content of their own. A signer comes from make_test_signer, and sign_file
 * then makes two signatures with its key, one for the content and one that ties the trusted
 * comment to it. Failures in OpenSSL are reported as test failures and do not throw.
 */
#include "support/minisign_signer.hpp"

#include <gtest/gtest.h>
#include <openssl/rand.h>
#include <vector>

#include "base/base64.hpp"
#include "updater/minisign.hpp"

namespace tarvex::testing {

namespace {

std::vector<unsigned char> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

std::array<unsigned char, 64> ed_sign(EVP_PKEY* key, std::span<const unsigned char> msg) {
    std::array<unsigned char, 64> sig{};
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    std::size_t len = sig.size();
    // Gives an empty message a valid address, as data() of an empty span may be null.
    static const unsigned char nothing = 0;
    // No digest is named, because Ed25519 takes the whole message in one call and hashes it
    // itself.
    const bool ok = ctx && EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key) == 1 &&
                    EVP_DigestSign(ctx, sig.data(), &len, msg.empty() ? &nothing : msg.data(), msg.size()) == 1;
    EVP_MD_CTX_free(ctx);
    EXPECT_TRUE(ok && len == 64) << "Ed25519 signing failed";
    return sig;
}

}  // namespace

std::string MinisigFile::text() const {
    return untrusted_comment + "\n" + signature_line + "\ntrusted comment: " + trusted_comment + "\n" + global_line +
           "\n";
}

std::string MinisigFile::encoded() const { return base64_encode(bytes_of(text())); }

TestSigner make_test_signer() {
    TestSigner s;
    EVP_PKEY* raw = nullptr;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    const bool ok = ctx && EVP_PKEY_keygen_init(ctx) == 1 && EVP_PKEY_keygen(ctx, &raw) == 1;
    EVP_PKEY_CTX_free(ctx);
    EXPECT_TRUE(ok) << "Ed25519 key generation failed";
    s.key.reset(raw, EVP_PKEY_free);
    EXPECT_EQ(RAND_bytes(s.key_id.data(), static_cast<int>(s.key_id.size())), 1);
    return s;
}

std::string TestSigner::public_key() const {
    std::vector<unsigned char> raw = {'E', 'd'};
    raw.insert(raw.end(), key_id.begin(), key_id.end());
    std::array<unsigned char, 32> pk{};
    std::size_t len = pk.size();
    EXPECT_EQ(EVP_PKEY_get_raw_public_key(key.get(), pk.data(), &len), 1);
    raw.insert(raw.end(), pk.begin(), pk.end());
    const std::string file = "untrusted comment: minisign public key: " + updater::minisign_key_id_text(key_id) + "\n" +
                             base64_encode(raw) + "\n";
    // Base64 is applied twice: once to the key bytes on the second line, and here to the whole
    // two-line file.
    return base64_encode(bytes_of(file));
}

MinisigFile TestSigner::sign_file(std::span<const unsigned char> content, std::string_view alg,
                                  std::string trusted_comment) const {
    std::vector<unsigned char> message(content.begin(), content.end());
    // "ED" signs the 64-byte BLAKE2b digest of the content; with another tag, such as "Ed", the
    // content itself is signed.
    if (alg == "ED") {
        std::array<unsigned char, 64> digest{};
        unsigned int n = 0;
        EXPECT_EQ(EVP_Digest(content.data(), content.size(), digest.data(), &n, EVP_blake2b512(), nullptr), 1);
        message.assign(digest.begin(), digest.end());
    }
    const auto sig = ed_sign(key.get(), message);
    // The line holds the algorithm tag, the key id and the signature, in that order, before
    // encoding.
    std::vector<unsigned char> line(alg.begin(), alg.end());
    line.insert(line.end(), key_id.begin(), key_id.end());
    line.insert(line.end(), sig.begin(), sig.end());

    // Covers the raw signature followed by the comment, so a change to either one makes the global
    // signature invalid.
    std::vector<unsigned char> global_msg(sig.begin(), sig.end());
    global_msg.insert(global_msg.end(), trusted_comment.begin(), trusted_comment.end());
    const auto global = ed_sign(key.get(), global_msg);

    MinisigFile f;
    f.signature_line = base64_encode(line);
    // The comment may be moved only now, after its bytes went into the signed message.
    f.trusted_comment = std::move(trusted_comment);
    f.global_line = base64_encode(global);
    return f;
}

}  // namespace tarvex::testing
