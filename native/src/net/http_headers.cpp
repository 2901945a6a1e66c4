/*
 * Looks up a header value by name, ignoring ASCII case; the first match in list order wins.
 */
#include "net/http_headers.h"

#include "text/unicode.h"

namespace larkspur::net {

std::optional<std::string> find_header(const HttpHeaders& headers, std::string_view name) {
    for (const auto& [k, v] : headers)
        if (text::equals_ignore_ascii_case(k, name)) return v;
    return std::nullopt;
}

}  // namespace larkspur::net
