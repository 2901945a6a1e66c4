/*
 * Reads JSON text forward through one cursor i_ over p_[0, n_) without building a document. Each
 * public call skips leading white space and then takes one token or value, answering true or
 * false, or a Step. begin_* raise depth_ and an End from element or member lowers it, so a caller
 * loops element or member until End. number and integer share the grammar walk in scan_number, and
 * skip walks any one value by recursing through these same calls, with the depth cap bounding that
 * recursion.
 */
#include "json/scanner.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "json/chars.h"
#include "json/json.h"
#include "text/utf8.h"

namespace larkspur::json {

namespace {

using chars::hex_value;
using chars::is_digit;

}  // namespace

// Only the four JSON white-space bytes are skipped; anything else, a form feed included, stops
// here and is left to the token test.
void Scanner::ws() {
    while (i_ < n_) {
        char c = p_[i_];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
        ++i_;
    }
}

bool Scanner::at_end() {
    ws();
    return i_ == n_;
}

bool Scanner::literal(std::string_view rest) {
    // The length test comes first so the compare stays inside the text; i_ never passes n_, so the
    // subtraction cannot wrap.
    if (n_ - i_ < rest.size() || std::string_view(p_ + i_, rest.size()) != rest) return false;
    i_ += rest.size();
    return true;
}

bool Scanner::begin_array() {
    ws();
    // At the nesting cap the bracket is refused without being taken, so the caller falls back to
    // parse(), which reports it.
    if (i_ >= n_ || p_[i_] != '[' || depth_ >= kMaxDepth) return false;
    ++i_;
    ++depth_;
    return true;
}

bool Scanner::begin_object() {
    ws();
    if (i_ >= n_ || p_[i_] != '{' || depth_ >= kMaxDepth) return false;
    ++i_;
    ++depth_;
    return true;
}

Scanner::Step Scanner::element(bool& first) {
    ws();
    if (i_ >= n_) return Step::Fail;
    // A closing bracket ends the array even in first place, so "[]" answers End at once; it also
    // undoes the depth_ step of begin_array.
    if (p_[i_] == ']') {
        ++i_;
        --depth_;
        return Step::End;
    }
    if (!first) {
        if (p_[i_] != ',') return Step::Fail;
        ++i_;
        ws();
        // A comma must be followed by another value, so "[1,]" fails here instead of answering
        // End.
        if (i_ >= n_ || p_[i_] == ']') return Step::Fail;
    }
    first = false;
    return Step::Item;
}

Scanner::Step Scanner::member(bool& first, std::string& key) {
    ws();
    if (i_ >= n_) return Step::Fail;
    if (p_[i_] == '}') {
        ++i_;
        --depth_;
        return Step::End;
    }
    if (!first) {
        if (p_[i_] != ',') return Step::Fail;
        ++i_;
    }
    first = false;
    // No test for '}' after a comma is needed here: string needs an opening quote, so a trailing
    // comma before '}' fails in it.
    if (!string(key)) return Step::Fail;
    ws();
    if (i_ >= n_ || p_[i_] != ':') return Step::Fail;
    ++i_;
    return Step::Item;
}

bool Scanner::string(std::string& out) {
    ws();
    if (i_ >= n_ || p_[i_] != '"') return false;
    ++i_;
    out.clear();
    size_t start = i_;
    // ORs every raw byte taken; if the top bit stays clear the text was plain ASCII and UTF-8
    // validation is skipped at the closing quote.
    unsigned char high = 0;
    for (;;) {
        while (i_ < n_) {
            unsigned char c = p_[i_];
            // Plain bytes are only counted here and appended in one run when a quote or backslash
            // is reached.
            if (c == '"' || c == '\\' || c < 0x20) break;
            high |= c;
            ++i_;
        }
        if (i_ >= n_) return false;
        char c = p_[i_];
        if (c == '"') {
            out.append(p_ + start, i_ - start);
            ++i_;
            // Validation covers the whole decoded string, the bytes of decoded escapes included.
            return !(high & 0x80) || text::is_valid_utf8(out);
        }
        if (c != '\\') return false;  // a control character
        out.append(p_ + start, i_ - start);
        ++i_;
        if (i_ >= n_) return false;
        switch (p_[i_++]) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                auto hex4 = [&](uint32_t& v) {
                    if (n_ - i_ < 4) return false;
                    v = 0;
                    for (int k = 0; k < 4; ++k) {
                        int h = hex_value(p_[i_++]);
                        if (h < 0) return false;
                        v = (v << 4) | uint32_t(h);
                    }
                    return true;
                };
                uint32_t n1;
                // A lone low surrogate is refused.
                if (!hex4(n1) || (n1 >= 0xDC00 && n1 <= 0xDFFF)) return false;
                if (n1 >= 0xD800 && n1 <= 0xDBFF) {
                    uint32_t n2;
                    if (n_ - i_ < 2 || p_[i_] != '\\' || p_[i_ + 1] != 'u') return false;
                    i_ += 2;
                    if (!hex4(n2) || n2 < 0xDC00 || n2 > 0xDFFF) return false;
                    n1 = 0x10000 + ((n1 - 0xD800) << 10) + (n2 - 0xDC00);
                }
                text::append_utf8(out, n1);
                break;
            }
            default: return false;
        }
        // The next plain run starts after the escape.
        start = i_;
    }
}

// The string is checked in full and dropped; scratch_ keeps its buffer across calls.
bool Scanner::skip_string() { return string(scratch_); }

bool Scanner::boolean(bool& out) {
    ws();
    if (i_ < n_ && p_[i_] == 't' && literal("true")) return out = true, true;
    if (i_ < n_ && p_[i_] == 'f' && literal("false")) return out = false, true;
    return false;
}

bool Scanner::null() {
    ws();
    return i_ < n_ && p_[i_] == 'n' && literal("null");
}

// The literal's grammar; for an integer literal also its magnitude and whether that fits 64 bits.
bool Scanner::scan_number(bool& is_integer, bool& negative, uint64_t& magnitude, bool& fits, size_t& start) {
    ws();
    // start includes the minus sign, so number() can find the literal's text from it.
    start = i_;
    negative = i_ < n_ && p_[i_] == '-';
    if (negative) ++i_;
    if (i_ >= n_) return false;
    magnitude = 0;
    fits = true;
    if (p_[i_] == '0') {
        ++i_;
        // A leading zero followed by a digit, as in "01", is not JSON.
        if (i_ < n_ && is_digit(p_[i_])) return false;
    } else if (p_[i_] >= '1' && p_[i_] <= '9') {
        while (i_ < n_ && is_digit(p_[i_])) {
            uint64_t d = uint64_t(p_[i_] - '0');
            // Stops before magnitude * 10 + d passes the 64-bit maximum: at 1844674407370955161 a
            // digit 5 still fits and 6 does not. Later digits are still consumed so the grammar
            // check goes on.
            if (fits && magnitude > (std::numeric_limits<uint64_t>::max() - d) / 10) fits = false;
            if (fits) magnitude = magnitude * 10 + d;
            ++i_;
        }
    } else {
        return false;
    }
    // An integer literal too long for 64 bits counts as not integral, so number() reads it through
    // from_chars.
    is_integer = fits;
    if (i_ < n_ && p_[i_] == '.') {
        is_integer = false;
        ++i_;
        size_t digits = 0;
        while (i_ < n_ && is_digit(p_[i_])) ++i_, ++digits;
        // At least one digit after the point: "1." fails.
        if (digits == 0) return false;
    }
    if (i_ < n_ && (p_[i_] == 'e' || p_[i_] == 'E')) {
        is_integer = false;
        ++i_;
        if (i_ < n_ && (p_[i_] == '+' || p_[i_] == '-')) ++i_;
        // An exponent needs a digit after its optional sign: "1e" and "1e+" fail.
        if (i_ >= n_ || !is_digit(p_[i_])) return false;
        while (i_ < n_ && is_digit(p_[i_])) ++i_;
    }
    return true;
}

bool Scanner::number(double& out) {
    bool is_integer, negative, fits;
    uint64_t magnitude;
    size_t start;
    if (!scan_number(is_integer, negative, magnitude, fits, start)) return false;
    if (is_integer) {
        // As the reader keeps it: a signed or unsigned integer, -0 as floating.
        if (!negative) out = magnitude <= uint64_t(std::numeric_limits<int64_t>::max()) ? double(int64_t(magnitude))
                                                                                    : double(magnitude);
        else if (magnitude == 0) out = -0.0;
        else if (magnitude <= uint64_t(1) << 63) out = double(int64_t(uint64_t(0) - magnitude));
        else out = -double(magnitude);
        return true;
    }
    // The minus sign is left out of the span and applied afterwards.
    const char* b = p_ + start + (negative ? 1 : 0);
    const char* e = p_ + i_;
    double d = 0;
    auto [ptr, ec] = std::from_chars(b, e, d);
    // ptr != e makes from_chars consume exactly the span scan_number accepted; values out of range
    // such as 1e400 fail here.
    if (ec != std::errc() || ptr != e || !std::isfinite(d)) return false;  // the reader decides the rest
    out = negative ? -d : d;
    return true;
}

bool Scanner::integer(int64_t& out) {
    bool is_integer, negative, fits;
    uint64_t magnitude;
    size_t start;
    if (!scan_number(is_integer, negative, magnitude, fits, start) || !is_integer) return false;
    if (!negative) {
        if (magnitude > uint64_t(std::numeric_limits<int64_t>::max())) return false;
        out = int64_t(magnitude);
        return true;
    }
    // "-0" is refused, since it is kept as floating; a magnitude of exactly 2^63 passes.
    if (magnitude == 0 || magnitude > uint64_t(1) << 63) return false;
    // Negation in unsigned arithmetic then conversion: 2^63 gives the int64_t minimum, 5 gives -5.
    out = int64_t(uint64_t(0) - magnitude);
    return true;
}

// Recurses once per nested container; the depth cap in begin_* stops the recursion on deep input.
bool Scanner::skip() {
    ws();
    if (i_ >= n_) return false;
    switch (p_[i_]) {
        case 'n': return literal("null");
        case 't': return literal("true");
        case 'f': return literal("false");
        case '"': return skip_string();
        case '[': {
            if (!begin_array()) return false;
            for (bool first = true;;) {
                Step s = element(first);
                if (s == Step::End) return true;
                if (s == Step::Fail || !skip()) return false;
            }
        }
        case '{': {
            if (!begin_object()) return false;
            // One key buffer serves every member of this object.
            std::string key;
            for (bool first = true;;) {
                Step s = member(first, key);
                if (s == Step::End) return true;
                if (s == Step::Fail || !skip()) return false;
            }
        }
        // Anything else is tried as a number, which fails on a byte that cannot start one.
        default: {
            double d;
            return number(d);
        }
    }
}

}  // namespace larkspur::json
