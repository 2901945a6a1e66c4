#pragma once
// The shell-open facility: web and mail links opened in the user's own programs.
#include <string>

#include "support/result.h"

namespace larkspur::platform::linux_shell {

// Runs `xdg-open URL` (found on PATH) through the process helper and waits for it; the address has been
// checked (bridge::check_open_url). A program that cannot start is reported as such.
Status open_url(const std::string& url);

}  // namespace larkspur::platform::linux_shell
