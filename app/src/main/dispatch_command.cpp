#include "main/commands.hpp"

namespace tarvex {

bool dispatch_command(CallRecord call) {
    (void)call;
    return false;
}

}  // namespace tarvex
