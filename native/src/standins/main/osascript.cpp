// The Linux build's osascript: the script forms this application generates, performed with Linux
// facilities; anything else is refused.
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "standins/script_forms.h"

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    const auto outcome = larkspur::standins::run_osascript(std::vector<std::string>(argv + 1, argv + argc));
    std::fwrite(outcome.out.data(), 1, outcome.out.size(), stdout);
    std::fwrite(outcome.err.data(), 1, outcome.err.size(), stderr);
    std::fflush(stdout);
    std::fflush(stderr);
    return outcome.code;
}
