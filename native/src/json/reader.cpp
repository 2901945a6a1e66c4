// Strict reader. Error positions follow one rule: the 1-based line and byte column of the last character
// read or looked at when the fault was found (column 0 when nothing of the line was read yet).
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>
#include <limits>

#include <fmt/format.h>

#include "json/chars.h"
#include "json/decode.h"
#include "json/json.h"
#include "text/utf8.h"

namespace larkspur::json {

// The column is printed as stored; see the file's position rule for its meaning.
std::string Error::with_position() const {
    if (!position) return message;
    return fmt::format("{} at line {} column {}", message, position->line, position->column);
}

namespace {

// Wraps an Error so it can be thrown out of the recursive descent; parse and read_list_text catch
// it and answer the Error.
struct Fault {
    Error error;
};

using chars::hex_value;
using chars::is_digit;

// Recursive-descent reader over one text: i_ is the read index, line_ and line_start_ track the
// current line for cheap positions, and depth_ counts open containers. A fault is thrown, never
// returned, and one Parser reads one text.
class Parser {
public:
    // Only the pointer and length are kept, so the text must outlive the parser.
    explicit Parser(std::string_view text) : p_(text.data()), n_(text.size()) {}

    Value document() {
        Value v = value();
        skip_ws();
        // Positioned at the first byte after the value and its trailing white space.
        if (i_ < n_) throw peek_fault("trailing characters");
        return v;
    }

    // A top-level array whose elements are handed over one by one as they are read, so that only one
    // element's document is held at a time and the first fault in reading order is the one reported.
    Fail list_document(const std::function<Fail(const Value&)>& element) {
        // The caller's `element` sees each element as soon as it is read, and its failure ends the
        // reading there, so later syntax faults are never seen.
        skip_ws();
        if (i_ >= n_) throw peek_fault("EOF while parsing a value");
        // A top-level object is refused at its '{' before any of it is read; the empty object only
        // supplies the "map" description and the position.
        if (p_[i_] == '{') {
            Value map = Value::object();
            map.begin = at(i_);
            return invalid_type(map, "a sequence");
        }
        // Other values are read whole first so the message can show them, as in "invalid type:
        // integer `5`, expected a sequence"; a syntax fault inside such a value is thrown first.
        if (p_[i_] != '[') return invalid_type(value(), "a sequence");
        // The outer array counts toward the depth limit just as it would through value().
        ++depth_;
        ++i_;
        for (bool first = true; next_element(first);) {
            Value v = value();
            if (Fail f = element(v)) return f;
        }
        // next_element stopped on the ']' without consuming it.
        ++i_;
        --depth_;
        skip_ws();
        if (i_ < n_) throw peek_fault("trailing characters");
        return std::nullopt;
    }

private:
    const char* p_;
    size_t n_;
    size_t i_ = 0;
    uint32_t line_ = 1;
    size_t line_start_ = 0;  // index of the first byte of the current line
    int depth_ = 0;

    // Position after the first k bytes have been read.
    Position position_of(size_t k) const {
        uint32_t line = 1;
        size_t start = 0;
        for (size_t j = 0; j < k; ++j)
            if (p_[j] == '\n') ++line, start = j + 1;
        return Position{line, uint32_t(k - start)};
    }
    // fault places the error at the last byte consumed; peek_fault also counts the byte at i_,
    // which was looked at, capped at the end of the text.
    Fault fault(const char* message) const { return Fault{Error{message, position_of(i_)}}; }
    Fault peek_fault(const char* message) const {
        return Fault{Error{message, position_of(std::min(n_, i_ + 1))}};
    }
    // The byte at index k, known to be on the current line.
    Position at(size_t k) const { return Position{line_, uint32_t(k - line_start_ + 1)}; }

    // Only '\n' starts a new line; a lone '\r' is plain white space, and the line fields stay in
    // step so at() remains valid.
    void skip_ws() {
        while (i_ < n_) {
            char c = p_[i_];
            if (c == ' ' || c == '\t' || c == '\r') {
                ++i_;
            } else if (c == '\n') {
                ++i_;
                ++line_;
                line_start_ = i_;
            } else {
                break;
            }
        }
    }

    // Dispatches on the first byte after white space; begin is taken before anything of the value
    // is consumed.
    Value value() {
        skip_ws();
        if (i_ >= n_) throw peek_fault("EOF while parsing a value");
        Position begin = at(i_);
        Value v;
        switch (p_[i_]) {
            case 'n':
                ++i_;
                ident("ull");
                break;
            case 't':
                ++i_;
                ident("rue");
                v = Value(true);
                break;
            case 'f':
                ++i_;
                ident("alse");
                v = Value(false);
                break;
            case '-':
            case '0': case '1': case '2': case '3': case '4':
            case '5': case '6': case '7': case '8': case '9':
                v = number();
                break;
            case '"':
                ++i_;
                v = Value(string());
                break;
            case '[':
                // The depth is raised before descending: the 129th nested bracket fails, while 128
                // are read.
                if (++depth_ > kMaxDepth) throw peek_fault("recursion limit exceeded");
                ++i_;
                v = array();
                --depth_;
                break;
            case '{':
                if (++depth_ > kMaxDepth) throw peek_fault("recursion limit exceeded");
                ++i_;
                v = object();
                --depth_;
                break;
            default:
                throw peek_fault("expected value");
        }
        v.begin = begin;
        // After the value is consumed, i_ - line_start_ is the 1-based column of its last byte, on
        // the line where it closed.
        v.end = Position{line_, uint32_t(i_ - line_start_)};
        return v;
    }

    // Each byte is consumed before comparing, so "nulx" faults at the 'x' and "nul" at the end of
    // the text.
    void ident(const char* rest) {
        for (const char* r = rest; *r; ++r) {
            if (i_ >= n_) throw fault("EOF while parsing a value");
            if (p_[i_++] != *r) throw fault("expected ident");
        }
    }

    // Elements and members gather on one stack per kind and move into a container of the exact size
    // once it closes, so that containers never grow element by element.
    std::vector<Value> items_;
    std::vector<Member> members_;

    // Inside an array: steps over the separator before the next element and answers true, or stops on
    // the closing bracket and answers false.
    bool next_element(bool& first) {
        skip_ws();
        if (i_ >= n_) throw peek_fault("EOF while parsing a list");
        char c = p_[i_];
        if (c == ']') return false;
        if (c == ',' && !first) {
            ++i_;
            skip_ws();
            if (i_ >= n_) throw peek_fault("EOF while parsing a value");
            // "[1,]" fails at the ']'.
            if (p_[i_] == ']') throw peek_fault("trailing comma");
        } else if (first) {
            first = false;
        } else {
            throw peek_fault("expected `,` or `]`");
        }
        return true;
    }

    Value array() {
        size_t base = items_.size();
        for (bool first = true; next_element(first);) {
            Value v = value();
            items_.push_back(std::move(v));
        }
        ++i_;  // ']'
        // Moves this array's elements from its base to the top of the stack into an array of
        // exactly that size.
        Array items(std::make_move_iterator(items_.begin() + std::ptrdiff_t(base)), std::make_move_iterator(items_.end()));
        items_.resize(base);
        return Value(std::move(items));
    }

    // Duplicate keys are kept in order here; read_record is what refuses them.
    Value object() {
        size_t base = members_.size();
        bool first = true;
        for (;;) {
            skip_ws();
            if (i_ >= n_) throw peek_fault("EOF while parsing an object");
            char c = p_[i_];
            if (c == '}') break;
            if (c == ',' && !first) {
                ++i_;
                skip_ws();
                if (i_ >= n_) throw peek_fault("EOF while parsing a value");
                c = p_[i_];
            } else if (first) {
                first = false;
            } else {
                throw peek_fault("expected `,` or `}`");
            }
            if (c == '}') throw peek_fault("trailing comma");
            if (c != '"') throw peek_fault("key must be a string");
            ++i_;
            std::string key = string();
            // i_ - 1 is the closing quote; raw newlines cannot occur inside a string, so the key
            // is on the current line and at() applies.
            Position key_end = at(i_ - 1);
            skip_ws();
            if (i_ >= n_) throw peek_fault("EOF while parsing an object");
            if (p_[i_] != ':') throw peek_fault("expected `:`");
            ++i_;
            Value v = value();
            members_.emplace_back(std::move(key), std::move(v));
            members_.back().key_end = key_end;
        }
        ++i_;  // '}'
        Object members(std::make_move_iterator(members_.begin() + std::ptrdiff_t(base)),
                       std::make_move_iterator(members_.end()));
        members_.resize(base);
        return Value(std::move(members));
    }

    // After the opening quote; leaves i_ after the closing quote.
    std::string string() {
        std::string out;
        size_t start = i_;
        // The UTF-8 check runs over the whole result, and only when some raw byte of 0x80 or above
        // was seen.
        unsigned char high = 0;  // any byte of 0x80 and above, which calls for the UTF-8 check
        for (;;) {
            while (i_ < n_) {
                unsigned char c = p_[i_];
                if (c == '"' || c == '\\' || c < 0x20) break;
                high |= c;
                ++i_;
            }
            if (i_ >= n_) throw fault("EOF while parsing a string");
            char c = p_[i_];
            if (c == '"') {
                out.append(p_ + start, i_ - start);
                ++i_;
                if ((high & 0x80) && !text::is_valid_utf8(out)) throw fault("invalid unicode code point");
                return out;
            }
            if (c == '\\') {
                out.append(p_ + start, i_ - start);
                ++i_;
                escape(out);
                start = i_;
                continue;
            }
            ++i_;
            // The control byte is consumed first so the position names it.
            throw fault("control character (\\u0000-\\u001F) found while parsing a string");
        }
    }

    // When fewer than four bytes remain, i_ jumps to the end so the fault is placed at the end of
    // the text.
    uint32_t hex4() {
        if (i_ + 4 > n_) {
            i_ = n_;
            throw fault("EOF while parsing a string");
        }
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            int h = hex_value(p_[i_++]);
            // The bad digit was consumed first, so the fault is placed at it.
            if (h < 0) throw fault("invalid escape");
            v = (v << 4) | uint32_t(h);
        }
        return v;
    }

    void escape(std::string& out) {
        if (i_ >= n_) throw fault("EOF while parsing a string");
        char c = p_[i_++];
        switch (c) {
            case '"': out += '"'; return;
            case '\\': out += '\\'; return;
            case '/': out += '/'; return;
            case 'b': out += '\b'; return;
            case 'f': out += '\f'; return;
            case 'n': out += '\n'; return;
            case 'r': out += '\r'; return;
            case 't': out += '\t'; return;
            case 'u': break;
            default: throw fault("invalid escape");
        }
        uint32_t n1 = hex4();
        // A trailing surrogate with no leading one before it is refused.
        if (n1 >= 0xDC00 && n1 <= 0xDFFF) throw fault("lone leading surrogate in hex escape");
        if (n1 < 0xD800 || n1 > 0xDBFF) {
            text::append_utf8(out, n1);
            return;
        }
        for (char want : {'\\', 'u'}) {
            if (i_ >= n_) throw fault("EOF while parsing a string");
            if (p_[i_++] != want) throw fault("unexpected end of hex escape");
        }
        uint32_t n2 = hex4();
        if (n2 < 0xDC00 || n2 > 0xDFFF) throw fault("lone leading surrogate in hex escape");
        // Joins the pair into one code point: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600.
        text::append_utf8(out, 0x10000 + ((n1 - 0xD800) << 10) + (n2 - 0xDC00));
    }

    Value number() {
        size_t start = i_;
        bool negative = p_[i_] == '-';
        if (negative) ++i_;
        if (i_ >= n_) throw fault("EOF while parsing a value");
        char c = p_[i_++];
        uint64_t sig = 0;
        bool fits = true;  // the integer part fits in 64 bits
        // A zero may not be followed by digits: "0" and "0.5" read, "01" fails.
        if (c == '0') {
            if (i_ < n_ && is_digit(p_[i_])) throw peek_fault("invalid number");
        } else if (c >= '1' && c <= '9') {
            sig = uint64_t(c - '0');
            while (i_ < n_ && is_digit(p_[i_])) {
                uint64_t d = uint64_t(p_[i_] - '0');
                // sig * 10 + d fits exactly when sig <= (max - d) / 10; once it does not fit,
                // digits are still consumed and the literal reads as Float, as 2^64 does.
                if (fits && sig > (std::numeric_limits<uint64_t>::max() - d) / 10) fits = false;
                if (fits) sig = sig * 10 + d;
                ++i_;
            }
        } else {
            throw fault("invalid number");
        }
        bool is_float = !fits;
        if (i_ < n_ && p_[i_] == '.') {
            is_float = true;
            ++i_;
            size_t digits = 0;
            while (i_ < n_ && is_digit(p_[i_])) ++i_, ++digits;
            // "1." fails as "invalid number" when anything follows and as "EOF while parsing a
            // value" at the end of the text.
            if (digits == 0) {
                if (i_ < n_) throw peek_fault("invalid number");
                throw peek_fault("EOF while parsing a value");
            }
        }
        if (i_ < n_ && (p_[i_] == 'e' || p_[i_] == 'E')) {
            is_float = true;
            ++i_;
            // The sign is optional, and at least one digit must follow.
            if (i_ < n_ && (p_[i_] == '+' || p_[i_] == '-')) ++i_;
            if (i_ >= n_) throw fault("EOF while parsing a value");
            if (!is_digit(p_[i_++])) throw fault("invalid number");
            while (i_ < n_ && is_digit(p_[i_])) ++i_;
        }
        if (!is_float) {
            if (!negative) {
                // Non-negative integers up to the int64 maximum read as Int, larger ones as UInt.
                if (sig <= uint64_t(std::numeric_limits<int64_t>::max())) return Value(int64_t(sig));
                return Value(sig);
            }
            // "-0" reads as the float -0.0, so the sign is kept.
            if (sig == 0) return Value(-0.0);
            // Magnitudes up to 2^63 read as Int, down to the int64 minimum; larger negative
            // integers read as a float.
            if (sig <= uint64_t(1) << 63) return Value(int64_t(uint64_t(0) - sig));
            return Value(-double(sig));
        }
        return Value(to_double(start, i_));
    }

    // The literal was already checked against the grammar; its magnitude is converted and the sign
    // applied afterwards.
    double to_double(size_t from, size_t to) const {
        const char* b = p_ + from;
        const char* e = p_ + to;
        bool negative = *b == '-';
        double d = 0;
        auto [ptr, ec] = std::from_chars(negative ? b + 1 : b, e, d);
        // An out-of-range result does not say in which direction, so overflows decides: "1e400"
        // fails and "1e-400" reads as 0.
        if (ec == std::errc::result_out_of_range) {
            // Too large fails; too small reads as zero.
            if (overflows(negative ? b + 1 : b, e)) throw fault("number out of range");
            d = 0;
        } else if (ec != std::errc() || ptr != e || !std::isfinite(d)) {
            throw fault("number out of range");
        }
        return negative ? -d : d;
    }

    // Whether a literal that does not fit a double is too large (rather than too small).
    static bool overflows(const char* b, const char* e) {
        long long int_digits = 0;
        long long leading_fraction_zeros = 0;
        bool nonzero = false, in_fraction = false;
        const char* p = b;
        for (; p < e && *p != 'e' && *p != 'E'; ++p) {
            if (*p == '.') {
                in_fraction = true;
                continue;
            }
            if (!nonzero && *p == '0') {
                if (in_fraction) ++leading_fraction_zeros;
                continue;
            }
            if (!nonzero) nonzero = true;
            if (!in_fraction) ++int_digits;
        }
        // A literal of zeros only is never too large.
        if (!nonzero) return false;
        long long exp = 0;
        if (p < e) {
            ++p;
            bool neg = false;
            if (*p == '+' || *p == '-') neg = *p++ == '-';
            for (; p < e; ++p) {
                // Accumulation stops near 1e8, which keeps the exponent from overflowing while
                // leaving its sign and direction right.
                if (exp < 100000000) exp = exp * 10 + (*p - '0');
            }
            if (neg) exp = -exp;
        }
        long long magnitude = (int_digits > 0 ? int_digits : -leading_fraction_zeros) + exp;
        return magnitude > 0;
    }
};

}  // namespace

// A syntax Fault is caught and answered as an error; an element's own failure comes back through
// list_document unchanged.
Fail read_list_text(std::string_view text, const std::function<Fail(const Value&)>& element) {
    try {
        return Parser(text).list_document(element);
    } catch (Fault& f) {
        return std::move(f.error);
    }
}

// A new Parser per call, so nothing carries over from one text to the next.
std::variant<Value, Error> parse(std::string_view text) {
    try {
        return Parser(text).document();
    } catch (Fault& f) {
        return std::move(f.error);
    }
}

}  // namespace larkspur::json
