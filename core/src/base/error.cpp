/*
 * Joins an error's linked causes into one text, outermost first, and ends the process on faults
 * that can't be handled.
 */
#include "base/error.hpp"

#include <cstdio>
#include <cstdlib>

namespace tarvex {

std::string Error::chain() const {
    std::string out = message;
    for (const Error* e = cause.get(); e != nullptr; e = e->cause.get()) {
        out += ": ";
        out += e->message;
    }
    return out;
}

void fatal(const std::string& msg) {
    std::fprintf(stderr, "%s\n", msg.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace tarvex
