// The Linux build's screencapture: the whole screen as PNG.
#include <cstdio>
#include <string>
#include <vector>

#include "standins/screencapture.h"

int main(int argc, char** argv) {
    const auto outcome = larkspur::standins::run_screencapture(std::vector<std::string>(argv + 1, argv + argc));
    std::fwrite(outcome.out.data(), 1, outcome.out.size(), stdout);
    std::fwrite(outcome.err.data(), 1, outcome.err.size(), stderr);
    return outcome.code;
}
