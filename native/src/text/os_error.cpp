/*
 * Formats an errno value with its C-locale description and its number.
 */
#include "text/os_error.h"

#include <clocale>
#include <cstring>
#include <locale.h>

#include <fmt/format.h>

namespace larkspur::text {

std::string os_error_text(int errnum) {
    // Created once, on the first call; if newlocale fails, the text falls back to strerror, which
    // follows the process locale.
    static locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    const char* description = c_locale ? strerror_l(errnum, c_locale) : strerror(errnum);
    return fmt::format("{} (os error {})", description, errnum);
}

}  // namespace larkspur::text
