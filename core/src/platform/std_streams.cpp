#include "platform/std_streams.hpp"

#include <fcntl.h>

namespace tarvex::platform {

void hold_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        // Opened without close-on-exec on purpose: children inherit it as the stream.
        if (::fcntl(fd, F_GETFD) == -1) ::open("/dev/null", O_RDWR);
    }
}

}  // namespace tarvex::platform
