#pragma once
// The operating system's error text in its standard display form.
#include <string>

namespace larkspur::text {

// "<description> (os error N)", e.g. "No such file or directory (os error 2)". The description is the
// C library's English text whatever the process locale.
std::string os_error_text(int errnum);

}  // namespace larkspur::text
