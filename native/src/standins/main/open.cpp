// The Linux build's open: the forms of macOS's open this application generates; anything else is refused.
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "standins/open.h"

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    const auto outcome = larkspur::standins::run_open(std::vector<std::string>(argv + 1, argv + argc));
    std::fwrite(outcome.out.data(), 1, outcome.out.size(), stdout);
    std::fwrite(outcome.err.data(), 1, outcome.err.size(), stderr);
    std::fflush(stdout);
    std::fflush(stderr);
    return outcome.code;
}
