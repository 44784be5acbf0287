#include <cstdio>
#include <unistd.h>

#include "shell/run.hpp"

int main() {
    const int code = orvel::shell::run();
    std::fflush(stderr);
    // Command threads may still be running: leave without tearing down what they use.
    _exit(code);
}
