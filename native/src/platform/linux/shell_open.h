#pragma once
// The shell-open facility: web and mail links opened in the user's own programs.
#include <string>
#include <string_view>

#include "support/result.h"

namespace larkspur::platform::linux_shell {

// Only http, https, mailto and tel addresses may be opened (scheme compared case-insensitively).
Status check_open_url(std::string_view url);

// Runs `xdg-open URL` (found on PATH) and waits for it. A program that cannot start is reported as such.
Status open_url(const std::string& url);

}  // namespace larkspur::platform::linux_shell
