// Any bytes: a Config or an error, never a crash; what decodes survives a rewrite.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "lib/config.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    auto c = tarvex::Config::from_json(in);
    if (c) {
        auto again = tarvex::Config::from_json(c->to_json());
        if (!again || !(*again == *c)) std::abort();
    }
    return 0;
}
