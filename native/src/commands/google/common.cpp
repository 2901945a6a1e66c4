/*
 * Implements the helpers shared by the Google commands: the HTTP options for Google requests, two
 * percent-encoders, JSON decoding of answers, key-sorted compact JSON, and trimming and cutting by
 * code point. url_escape and form_component both emit %XX through append_escaped but keep
 * different byte sets: url_escape keeps '~', while form_component keeps '*' and turns a space into
 * '+'. compact_sorted rebuilds the value with sorted object members before writing it, so the same
 * answer always gives the same text.
 */
#include "commands/google/common.h"

#include <algorithm>
#include <chrono>
#include <variant>

#include "config/google_endpoints.h"
#include "text/unicode.h"
#include "text/utf8.h"

namespace larkspur::google {

namespace {

// Indexed by one nibble (0 to 15), which always yields an upper-case hex digit.
constexpr char kHex[] = "0123456789ABCDEF";

bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// The high nibble comes first: for '/' (0x2F), c >> 4 is 2 and c & 15 is 15, giving "%2F".
void append_escaped(std::string& out, unsigned char c) {
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 15];
}

// Form encoding for one key or value: "a b~" becomes "a+b%7E", whereas url_escape would give
// "a%20b~".
std::string form_component(std::string_view s) {
    std::string out;
    for (unsigned char c : s) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '*')
            out += char(c);
        else if (c == ' ')
            out += '+';
        else
            append_escaped(out, c);
    }
    return out;
}

// Recursive: array order is kept and only object members are reordered. stable_sort leaves members
// with equal keys in their original order.
json::Value sorted(const json::Value& v) {
    if (v.is_array()) {
        json::Value out = json::Value::array();
        for (const auto& e : v.as_array()) out.push(sorted(e));
        return out;
    }
    if (v.is_object()) {
        json::Object members;
        for (const auto& m : v.as_object()) members.emplace_back(m.first, sorted(m.second));
        std::stable_sort(members.begin(), members.end(),
                         [](const json::Member& a, const json::Member& b) { return a.first < b.first; });
        return json::Value(std::move(members));
    }
    return v;
}

}  // namespace

net::HttpOptions http_options() {
    net::HttpOptions o;
    o.connect_timeout = std::chrono::seconds(10);
    o.total_timeout = std::chrono::seconds(60);
    // Comes from the endpoints configuration, so plain http is allowed only when that
    // configuration says so.
    o.allow_loopback_http = config::google_endpoints().loopback_http;
    // No sheet, listing or token answer comes near this; a longer one is refused, not held.
    o.max_body_bytes = kGoogleAnswerLimit;
    return o;
}

std::string url_escape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (unsigned char c : s) {
        if (unreserved(c)) out += char(c);
        else append_escaped(out, c);
    }
    return out;
}

std::string form_encode(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string out;
    for (const auto& [k, v] : fields) {
        if (!out.empty()) out += '&';
        out += form_component(k) + '=' + form_component(v);
    }
    return out;
}

bool is_success(long status) { return status >= 200 && status <= 299; }

// Decodes whatever the status is; callers check is_success afterwards, so a non-JSON body fails
// here even on an error status.
Result<json::Value> decode_body(const net::HttpResponse& response) {
    auto parsed = json::parse(response.body);
    if (auto* e = std::get_if<json::Error>(&parsed)) return err("error decoding response body: " + e->with_position());
    return std::get<json::Value>(std::move(parsed));
}

std::string compact_sorted(const json::Value& v) { return json::write_compact(sorted(v)); }

std::string trimmed(std::string_view s) { return std::string(text::trim(s)); }

bool is_blank(std::string_view s) { return text::trim(s).empty(); }

// i is a byte offset that advances one code point per step, stopping after n of them or at the
// end. For "한글ab" with n = 1, i ends at 3, the UTF-8 length of "한", so the result is "한".
std::string first_chars(std::string_view s, size_t n) {
    size_t i = 0;
    for (size_t k = 0; k < n && i < s.size(); ++k) (void)text::next_code_point(s, i);
    return std::string(s.substr(0, i));
}

}  // namespace larkspur::google
