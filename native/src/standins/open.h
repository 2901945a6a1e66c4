#pragma once
// The stand-in open: the forms of macOS's open this application generates, with Linux facilities.
//   open -a APP                  the application to the front, started from its desktop entry if need be
//   open -n -a APP (or -na APP)  a new instance from its desktop entry
//   open -na 'Google Chrome' --args ARG...   Chrome, else Chromium, with those arguments
//   open PATH | URL ...          through xdg-open, run by name
// Any other option is refused; privacy-settings addresses are refused without starting anything.
#include <string>
#include <vector>

#include "standins/script_forms.h"

namespace larkspur::standins {

// argv without the program's name.
Outcome run_open(const std::vector<std::string>& args);

}  // namespace larkspur::standins
