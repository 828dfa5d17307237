#include "main/console.hpp"

#include <cstdio>
#include <mutex>

namespace tarvex {
namespace {

std::mutex g_console_mutex;

void write_whole(std::FILE* stream, std::string_view text) {
    std::lock_guard lock(g_console_mutex);
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);  // line by line, whatever the stream is
    std::clearerr(stream);
}

}  // namespace

void console_out(std::string_view line) { write_whole(stdout, line); }
void console_err(std::string_view line) { write_whole(stderr, line); }

}  // namespace tarvex
