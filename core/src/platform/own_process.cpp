#include "platform/own_process.hpp"

#include <system_error>

#include "platform/file_read.hpp"
#include "platform/system_error.hpp"

namespace tarvex::platform {

std::vector<std::string> own_arguments() {
    std::string all;
    if (const auto in = open_for_reading("/proc/self/cmdline")) {
        char buf[4096];
        const auto read = read_to_end(in->get(), buf, [&all](std::string_view block) -> Status {
            all.append(block);
            return {};
        });
        if (!read) return {};
    }
    std::vector<std::string> args;
    std::size_t start = 0;
    while (start < all.size()) {
        const auto end = all.find('\0', start);
        args.push_back(all.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return args;
}

Result<std::filesystem::path> own_executable() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return fail(from_error_code(ec));
    return exe;
}

}  // namespace tarvex::platform
