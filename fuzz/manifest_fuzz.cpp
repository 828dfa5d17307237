// Any bytes: a Manifest or a positioned message, never a crash.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "lib/manifest.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    auto m = tarvex::Manifest::from_json(in);
    if (!m && m.error().message.find(" at line ") == std::string::npos) std::abort();
    return 0;
}
