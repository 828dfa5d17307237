#include "shell/brotli.hpp"

#include <brotli/decode.h>
#include <brotli/encode.h>

#include <memory>

namespace tarvex::shell {

Result<std::string> brotli_decompress(std::span<const std::uint8_t> stream) {
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> dec(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!dec) return fail("brotli: bellek yetmedi");
    std::string out;
    const std::uint8_t* in = stream.data();
    std::size_t in_left = stream.size();
    char buf[64 * 1024];
    while (true) {
        std::uint8_t* next_out = reinterpret_cast<std::uint8_t*>(buf);
        std::size_t out_left = sizeof buf;
        auto r = BrotliDecoderDecompressStream(dec.get(), &in_left, &in, &out_left, &next_out, nullptr);
        out.append(buf, sizeof buf - out_left);
        if (r == BROTLI_DECODER_RESULT_SUCCESS) {
            if (in_left != 0) return fail("brotli: akışın sonunda fazla bayt");
            return out;
        }
        if (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
        if (r == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) return fail("brotli: akış eksik");
        return fail(std::string("brotli: ") + BrotliDecoderErrorString(BrotliDecoderGetErrorCode(dec.get())));
    }
}

std::string brotli_compress(std::string_view data) {
    std::string out(BrotliEncoderMaxCompressedSize(data.size()) + 16, '\0');
    std::size_t size = out.size();
    BrotliEncoderCompress(11, 22, BROTLI_MODE_GENERIC, data.size(), reinterpret_cast<const std::uint8_t*>(data.data()),
                          &size, reinterpret_cast<std::uint8_t*>(out.data()));
    out.resize(size);
    return out;
}

}  // namespace tarvex::shell
