/*
 * Turns Value trees, single numbers and strings into JSON text, and describes values for the
 * reader's error messages. compact and pretty recurse through arrays and objects and end in
 * append_scalar; StreamWriter uses the same append_float, append_quoted and indent, so both paths
 * give identical bytes for identical content. Pretty output indents two spaces a level and writes
 * empty containers as bare brackets. StreamWriter keeps one item count per open container in
 * counts_ and a flag for a just-written key, so begin_* and end_* calls must pair up and key must
 * come before each object value.
 */
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "json/json.h"
#include "json/stream_writer.h"

namespace larkspur::json {

namespace {

// Shortest round-trip digits, then decimal notation for 1e-5 <= |d| < 1e16 and exponent notation
// (no "+", no padding) outside it; integral decimals keep ".0" so they read back as floating.
void append_float(std::string& out, double d) {
    // NaN and infinities have no JSON form and are written as null.
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    char buf[64];
    // Shortest round-trip digits of |d| in scientific form, e.g. 1234.5 gives "1.2345e+03"; the
    // sign comes from signbit so -0.0 keeps it.
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(d), std::chars_format::scientific);
    std::string_view sci(buf, size_t(res.ptr - buf));
    size_t e = sci.find('e');
    char digit_buf[32];
    int length = 0;
    // Dropping the point leaves the significant digits: "12345", length 5.
    for (char c : sci.substr(0, e))
        if (c != '.') digit_buf[length++] = c;
    std::string_view digits(digit_buf, size_t(length));
    int exp = 0;
    std::string_view exp_text = sci.substr(e + 1);
    // The exponent text is "+03" or "-04"; the plus sign is dropped because from_chars does not
    // take it.
    if (!exp_text.empty() && exp_text.front() == '+') exp_text.remove_prefix(1);
    std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exp);
    int kk = exp + 1;  // 10^(kk-1) <= |d| < 10^kk
    // k is how many zeros follow the digits to reach the units place: 1234.5 has kk 4 and k -1.
    int k = kk - length;
    if (std::signbit(d)) out += '-';
    // Whole numbers: 100 has digits "1", kk 3, k 2 and is written "100.0"; zero comes as "0e+00"
    // and is written "0.0".
    if (k >= 0 && kk <= 16) {
        out += digits;
        out.append(size_t(k), '0');
        out += ".0";
    } else if (kk > 0 && kk <= 16) {
        out += digits.substr(0, size_t(kk));
        out += '.';
        out += digits.substr(size_t(kk));
    } else if (kk > -5 && kk <= 0) {
        out += "0.";
        out.append(size_t(-kk), '0');
        out += digits;
    } else {
        out += digits[0];
        if (length > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += std::to_string(kk - 1);
    }
}

// Whether any of the eight bytes is a control character, '"' or '\\'.
inline bool needs_escape(uint64_t x) {
    constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    // A byte lane's high bit ends up set where the byte is below 0x20 (the ~x leaves out bytes
    // from 0x80 up); the two lines below find a zero lane after xor with a repeated quote or
    // backslash.
    uint64_t control = (x - ones * 0x20) & ~x & highs;
    uint64_t q = x ^ (ones * '"'), b = x ^ (ones * '\\');
    uint64_t quote = (q - ones) & ~q & highs, backslash = (b - ones) & ~b & highs;
    return (control | quote | backslash) != 0;
}

void append_quoted(std::string& out, std::string_view s) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        // eight plain bytes at a time
        while (i + 8 <= s.size()) {
            uint64_t x;
            std::memcpy(&x, s.data() + i, 8);
            // memcpy reads the eight bytes regardless of alignment; a flagged word ends the skip
            // and the per-byte test below finds the byte.
            if (needs_escape(x)) break;
            i += 8;
        }
        if (i >= s.size()) break;
        unsigned char c = s[i];
        // Plain bytes, bytes from 0x80 up included, stay in the pending run from start and are
        // copied in bulk.
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(s.data() + start, i - start);
        start = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xF];
        }
    }
    // Copies the run left after the last escape.
    out.append(s.data() + start, s.size() - start);
    out += '"';
}

void append_scalar(std::string& out, const Value& v) {
    switch (v.type()) {
        case Type::Null: out += "null"; break;
        case Type::Bool: out += v.as_bool() ? "true" : "false"; break;
        case Type::Int: out += std::to_string(v.as_int()); break;
        case Type::UInt: out += std::to_string(v.as_uint()); break;
        case Type::Float: append_float(out, v.as_double()); break;
        case Type::String: append_quoted(out, v.as_string()); break;
        // Arrays and objects are written by the callers.
        default: break;
    }
}

void compact(std::string& out, const Value& v) {
    if (v.is_array()) {
        out += '[';
        bool first = true;
        for (const auto& item : v.as_array()) {
            if (!first) out += ',';
            first = false;
            compact(out, item);
        }
        out += ']';
    } else if (v.is_object()) {
        out += '{';
        bool first = true;
        for (const auto& m : v.as_object()) {
            if (!first) out += ',';
            first = false;
            append_quoted(out, m.first);
            out += ':';
            compact(out, m.second);
        }
        out += '}';
    } else {
        append_scalar(out, v);
    }
}

void indent(std::string& out, int level) {
    // Built once: a newline then 64 spaces; levels up to 32 take a slice of it and deeper ones are
    // built each time. Level 3 appends the newline and six spaces.
    static const std::string lines = '\n' + std::string(64, ' ');
    size_t width = size_t(level) * 2;
    if (width < lines.size()) {
        out.append(lines, 0, width + 1);
        return;
    }
    out += '\n';
    out.append(width, ' ');
}

void pretty(std::string& out, const Value& v, int level) {
    if (v.is_array()) {
        const auto& items = v.as_array();
        // An empty container stays on one line as "[]" or "{}", as StreamWriter::close also writes
        // it.
        if (items.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        bool first = true;
        for (const auto& item : items) {
            if (!first) out += ',';
            first = false;
            // Each item goes on its own line one level deeper; the closing bracket returns to this
            // level.
            indent(out, level + 1);
            pretty(out, item, level + 1);
        }
        indent(out, level);
        out += ']';
    } else if (v.is_object()) {
        const auto& members = v.as_object();
        if (members.empty()) {
            out += "{}";
            return;
        }
        out += '{';
        bool first = true;
        for (const auto& m : members) {
            if (!first) out += ',';
            first = false;
            indent(out, level + 1);
            append_quoted(out, m.first);
            out += ": ";
            pretty(out, m.second, level + 1);
        }
        indent(out, level);
        out += '}';
    } else {
        append_scalar(out, v);
    }
}

// A string as the reader's messages show it: in double quotes, with the escapes of a debug listing.
std::string debug_quoted(std::string_view s) {
    std::string out = "\"";
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = s[i];
        switch (c) {
            case '\0': out += "\\0"; continue;
            case '\t': out += "\\t"; continue;
            case '\r': out += "\\r"; continue;
            case '\n': out += "\\n"; continue;
            case '\\': out += "\\\\"; continue;
            case '"': out += "\\\""; continue;
            default: break;
        }
        if (c < 0x20 || c == 0x7F) {
            out += fmt::format("\\u{{{:x}}}", c);
        } else if (c == 0xC2 && i + 1 < s.size() && (unsigned char)s[i + 1] >= 0x80 &&
                   (unsigned char)s[i + 1] <= 0x9F) {
            out += fmt::format("\\u{{{:x}}}", (unsigned char)s[i + 1]);  // C1 controls
            ++i;
        } else {
            out += char(c);
        }
    }
    out += '"';
    return out;
}

}  // namespace

std::string write_compact(const Value& v) {
    std::string out;
    compact(out, v);
    return out;
}

std::string write_pretty(const Value& v) {
    std::string out;
    pretty(out, v, 0);
    return out;
}

std::string quote(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    append_quoted(out, s);
    return out;
}

std::string format_float(double d) {
    std::string out;
    append_float(out, d);
    return out;
}

std::string describe_unexpected(const Value& v) {
    switch (v.type()) {
        case Type::Null: return "null";
        case Type::Bool: return v.as_bool() ? "boolean `true`" : "boolean `false`";
        case Type::Int: return fmt::format("integer `{}`", v.as_int());
        case Type::UInt: return fmt::format("integer `{}`", v.as_uint());
        case Type::Float: {
            double d = v.as_double();
            // Non-finite values are named here, since format_float would write them as null.
            if (std::isnan(d)) return "floating point `NaN`";
            if (std::isinf(d)) return d > 0 ? "floating point `inf`" : "floating point `-inf`";
            return fmt::format("floating point `{}`", format_float(d));
        }
        case Type::String: return "string " + debug_quoted(v.as_string());
        case Type::Array: return "sequence";
        case Type::Object: return "map";
    }
    // Reached only if the type is outside the enumerators.
    return "null";
}

void StreamWriter::item() {
    // A value right after its key gets no separator or indent, as key() already wrote them.
    if (after_key_) {
        after_key_ = false;
        return;
    }
    // A top-level value has nothing before it.
    if (counts_.empty()) return;
    // The post-increment counts this item; a comma goes before every item but the first.
    if (counts_.back()++ > 0) out_ += ',';
    if (pretty_) indent(out_, int(counts_.size()));
}

void StreamWriter::open(char bracket) {
    item();
    out_ += bracket;
    counts_.push_back(0);
}

void StreamWriter::close(char bracket) {
    // Needs an open container. One with no items closes straight after its bracket; otherwise the
    // bracket goes on a new line at the outer level.
    bool empty = counts_.back() == 0;
    counts_.pop_back();
    if (pretty_ && !empty) indent(out_, int(counts_.size()));
    out_ += bracket;
}

void StreamWriter::key(std::string_view name) {
    item();
    append_quoted(out_, name);
    out_ += pretty_ ? ": " : ":";
    after_key_ = true;
}

void StreamWriter::string(std::string_view s) {
    item();
    append_quoted(out_, s);
}

void StreamWriter::boolean(bool b) {
    item();
    out_ += b ? "true" : "false";
}

void StreamWriter::null() {
    item();
    out_ += "null";
}

void StreamWriter::integer(int64_t i) {
    item();
    char buf[24];
    // 24 bytes hold the longest int64_t text, 20 characters with the sign; the digits match
    // std::to_string in append_scalar.
    auto r = std::to_chars(buf, buf + sizeof buf, i);
    out_.append(buf, size_t(r.ptr - buf));
}

void StreamWriter::number(double d) {
    item();
    append_float(out_, d);
}

}  // namespace larkspur::json
