#include "main/window.hpp"

#include <cstdio>
#include <cstdlib>

namespace tarvex {

void run_window(const std::vector<std::string>&) {
    std::fputs("launcher başlatılamadı: pencere bu sürümde yok, --cli play|status|repair|update kullanın\n", stderr);
    std::fflush(stderr);
    std::_Exit(101);
}

}  // namespace tarvex
