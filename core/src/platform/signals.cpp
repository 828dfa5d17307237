#include "platform/signals.hpp"

#include <csignal>

namespace tarvex::platform {

void ignore_broken_pipes() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace tarvex::platform
