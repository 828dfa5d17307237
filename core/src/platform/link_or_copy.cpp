#include "platform/link_or_copy.hpp"

#include <system_error>

namespace tarvex::platform {

Result<Placement> link_or_copy(const std::filesystem::path& source, const std::filesystem::path& target) {
    std::error_code ec;
    std::filesystem::create_hard_link(source, target, ec);
    if (!ec) return Placement::link;
    // copy_options::none refuses an existing target, so nothing that appeared
    // meanwhile (a link into someone else's file) is written through.
    ec.clear();
    std::filesystem::copy_file(source, target, std::filesystem::copy_options::none, ec);
    if (ec) return fail(ec.message());
    return Placement::copy;
}

}  // namespace tarvex::platform
