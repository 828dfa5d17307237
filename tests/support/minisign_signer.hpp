#pragma once
// A minisign key pair made at test time (OpenSSL Ed25519), written in
// minisign's public-key and signature formats. Nothing of it is ever stored.
#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include <openssl/evp.h>

namespace tarvex::testing {

// The four lines of a signature file, so that tests can spoil one of them.
struct MinisigFile {
    std::string untrusted_comment = "untrusted comment: signature from test key";
    std::string signature_line;   // base64(alg | key id | signature)
    std::string trusted_comment;  // without the "trusted comment: " prefix
    std::string global_line;      // base64(signature over signature | trusted comment)

    std::string text() const;
    std::string encoded() const;  // base64 of text(), the feed's form
};

struct TestSigner {
    std::array<unsigned char, 8> key_id{};
    std::shared_ptr<EVP_PKEY> key;

    // base64 of the public-key file, the configuration's form.
    std::string public_key() const;
    // "ED" signs the BLAKE2b-512 digest, "Ed" the content itself.
    MinisigFile sign_file(std::span<const unsigned char> content, std::string_view alg = "ED",
                          std::string trusted_comment = "timestamp:1766700000\tfile:tarvex-launcher") const;
    std::string sign(std::span<const unsigned char> content, std::string_view alg = "ED") const {
        return sign_file(content, alg).encoded();
    }
};

TestSigner make_test_signer();

}  // namespace tarvex::testing
