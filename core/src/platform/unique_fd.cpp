#include "platform/unique_fd.hpp"

#include <unistd.h>

namespace tarvex::platform {

void UniqueFd::reset(int fd) {
    // close() releases the descriptor even when it reports an error, so it is
    // never retried (a retry could close a descriptor another thread just got).
    if (fd_ >= 0 && fd_ != fd) ::close(fd_);
    fd_ = fd;
}

}  // namespace tarvex::platform
