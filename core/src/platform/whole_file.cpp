#include "platform/whole_file.hpp"

#include "platform/file_read.hpp"
#include "platform/unique_fd.hpp"

namespace tarvex::platform {

namespace {

Result<std::string> read_all(int fd) {
    std::string out;
    char buf[65536];
    TRY(read_to_end(fd, buf, [&](std::string_view block) -> Status {
        out.append(block);
        return {};
    }));
    return out;
}

}  // namespace

Result<std::string> read_whole_file_at(int dir_fd, const std::string& name, LastLink last) {
    const UniqueFd fd = TRY(open_regular_at(dir_fd, name, last, name));
    return read_all(fd.get());
}

}  // namespace tarvex::platform
