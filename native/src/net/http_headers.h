#pragma once
// Header lists as they travel: in order, names as written, duplicates kept.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace larkspur::net {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// The first header of that name, compared without ASCII case.
std::optional<std::string> find_header(const HttpHeaders& headers, std::string_view name);

}  // namespace larkspur::net
