#pragma once
// What the Google commands share: the HTTP client for Google's addresses, URL and form encoding, and
// reading Google's JSON answers.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/json.h"
#include "net/http_client.h"
#include "support/result.h"

namespace larkspur::google {

// Connect in 10 s, the whole exchange in 60 s: a stalled Google must not hold the command thread forever.
// At most kGoogleAnswerLimit of an answer is read. Plain http only when the endpoints point at a loopback
// stand-in.
net::HttpOptions http_options();
inline constexpr size_t kGoogleAnswerLimit = size_t(64) << 20;

// Unreserved characters (A-Z a-z 0-9 - . _ ~) stay; every other byte becomes %XX, upper-case.
std::string url_escape(std::string_view s);

// application/x-www-form-urlencoded, fields in the order given.
std::string form_encode(const std::vector<std::pair<std::string, std::string>>& fields);

bool is_success(long status);

// The body as JSON; a body that is not JSON is the client's error.
Result<json::Value> decode_body(const net::HttpResponse& response);

// Compact JSON with the members of every object in byte order of their keys.
std::string compact_sorted(const json::Value& v);

// Trimmed of Unicode white space.
std::string trimmed(std::string_view s);
// Nothing but Unicode white space.
bool is_blank(std::string_view s);

// The first n characters (code points, so a cut never splits one).
std::string first_chars(std::string_view s, size_t n);

}  // namespace larkspur::google
