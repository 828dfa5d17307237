/*
 * Hands the command line to launcher_main and exits with 0 once that returns.
 */
#include "main/launcher_main.hpp"

int main(int argc, char** argv) {
    tarvex::launcher_main(argc, argv);
    return 0;
}
