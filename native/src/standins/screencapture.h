#pragma once
// The stand-in screencapture: `screencapture -x -C PATH` writes the whole screen to PATH as PNG.
#include <string>
#include <vector>

#include "standins/script_forms.h"

namespace larkspur::standins {

// argv without the program's name.
Outcome run_screencapture(const std::vector<std::string>& args);

}  // namespace larkspur::standins
