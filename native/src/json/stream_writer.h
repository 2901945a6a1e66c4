#pragma once
// Writes JSON text as it goes, with no document in between: the same text, byte for byte, as
// write_compact or write_pretty of the value the same calls would build.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace larkspur::json {

class StreamWriter {
public:
    explicit StreamWriter(bool pretty, std::string& out) : pretty_(pretty), out_(out) {}

    void begin_array() { open('['); }
    void end_array() { close(']'); }
    void begin_object() { open('{'); }
    void end_object() { close('}'); }
    void key(std::string_view name);  // inside an object, before its value

    void string(std::string_view s);
    void boolean(bool b);
    void null();
    void integer(int64_t i);
    void number(double d);

private:
    void open(char bracket);
    void close(char bracket);
    void item();  // before a value: separator and indent, unless it follows its key

    bool pretty_;
    std::string& out_;
    std::vector<size_t> counts_;  // items so far in each open container
    bool after_key_ = false;
};

}  // namespace larkspur::json
