#pragma once
// A pull reader for the fast paths of the record readers: it reads straight into the caller's records and
// accepts exactly what parse() accepts, but says nothing about a fault. Any answer of false (a syntax
// fault, a value of the wrong kind, too deep a nesting) means: hand the text to parse() and the record
// decoders, which report it with its message and position.
#include <cstdint>
#include <string>
#include <string_view>

namespace larkspur::json {

class Scanner {
public:
    explicit Scanner(std::string_view text) : p_(text.data()), n_(text.size()) {}

    enum class Step { Item, End, Fail };

    // Containers. begin_* takes the opening bracket (false when the next value is something else);
    // element and member step over the separator before the next item, or take the closing bracket and
    // answer End. member reads the key into `key` and takes the colon after it.
    bool begin_array();
    bool begin_object();
    Step element(bool& first);
    Step member(bool& first, std::string& key);

    // Scalars.
    bool string(std::string& out);
    bool boolean(bool& out);
    bool null();                       // takes a `null`; false when the next value is anything else
    bool number(double& out);          // any number, as the reader's value gives it with as_double()
    bool integer(int64_t& out);        // an integer literal that the reader keeps as a signed integer
    bool skip();                       // any one value

    // Nothing but white space is left.
    bool at_end();

private:
    void ws();
    bool literal(std::string_view rest);
    bool scan_number(bool& is_integer, bool& negative, uint64_t& magnitude, bool& fits, size_t& start);
    bool skip_string();

    const char* p_;
    size_t n_;
    size_t i_ = 0;
    int depth_ = 0;
    std::string scratch_;
};

}  // namespace larkspur::json
