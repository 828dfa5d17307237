#include "platform/own_process.hpp"

#include <fcntl.h>

#include <system_error>

#include "platform/system_error.hpp"
#include "platform/whole_file.hpp"

namespace tarvex::platform {

std::vector<std::string> own_arguments() {
    // An absolute name: the folder handle is not used.
    const std::string all = read_whole_file_at(AT_FDCWD, "/proc/self/cmdline").value_or(std::string());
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
