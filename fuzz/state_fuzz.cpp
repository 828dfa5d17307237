// Any bytes: a State or an error, never a crash; what decodes survives a rewrite.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "lib/state.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    auto s = tarvex::State::from_json(in);
    if (s) {
        auto again = tarvex::State::from_json(s->to_json());
        if (!again || !(*again == *s)) std::abort();
    }
    return 0;
}
