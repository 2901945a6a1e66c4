/*
 * Reads back a double-quoted literal in which only backslashes and quotes are escaped by a
 * backslash. read_escaped_literal walks from just after the opening quote and records where the
 * closing quote is; literal_after first finds the opening text.
 */
#include "standins/literals.h"

namespace larkspur::standins {

std::optional<Literal> read_escaped_literal(std::string_view script, size_t from) {
    Literal out;
    for (size_t i = from; i < script.size(); ++i) {
        const char c = script[i];
        if (c == '"') {
            out.end = i;
            return out;
        }
        if (c == '\\') {
            // a\"b followed by a quote gives a"b, while \n refuses the whole literal.
            if (i + 1 >= script.size() || (script[i + 1] != '\\' && script[i + 1] != '"')) return std::nullopt;
            out.text += script[++i];
            continue;
        }
        out.text += c;
    }
    return std::nullopt;
}

std::optional<std::string> literal_after(std::string_view script, std::string_view opening) {
    const size_t at = script.find(opening);
    if (at == std::string_view::npos) return std::nullopt;
    auto literal = read_escaped_literal(script, at + opening.size());
    if (!literal) return std::nullopt;
    return std::move(literal->text);
}

}  // namespace larkspur::standins
