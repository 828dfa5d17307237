#include "platform/path_text.hpp"

#include "base/utf8.hpp"

namespace tarvex::platform {

std::string path_text(const std::filesystem::path& p) { return lossy_utf8(p.native()); }

}  // namespace tarvex::platform
