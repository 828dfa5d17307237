#include "platform/random.hpp"

#include <cerrno>
#include <sys/random.h>

#include "platform/system_error.hpp"

namespace tarvex::platform {

Status fill_random(std::span<unsigned char> out) {
    std::size_t got = 0;
    while (got < out.size()) {
        const ssize_t n = ::getrandom(out.data() + got, out.size() - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(last_error());
        }
        got += static_cast<std::size_t>(n);
    }
    return {};
}

}  // namespace tarvex::platform
