#pragma once
// The script forms the stand-in osascript performs: exactly the scripts the core itself generates. Each
// form is built by the core's own generator with a marker in every slot, so the recogniser is the
// generator read backwards; a changed generator is a changed recogniser.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace larkspur::standins {

// What a program answers: its exit code, standard output and standard error.
struct Outcome {
    int code = 0;
    std::string out;
    std::string err;
};

Outcome success(std::string out = {});
// Exit 1 with the text as one line on standard error.
Outcome failure(std::string_view text);

// A recognised script: the whole text, and the slots' texts with the literal escaping undone, in slot order.
struct Request {
    std::string_view script;
    std::vector<std::string> slots;
};

struct ScriptForm {
    std::string_view name;
    size_t slots = 0;
    // Builds the script from one text per slot, through the core's generator.
    std::function<std::string(const std::vector<std::string>& slots)> build;
    std::function<Outcome(const Request&)> perform;
};

// The pattern of a form: the literal pieces around its slots.
class Template {
public:
    // Fails (empty) when a slot's marker is missing from the built text, is changed by the generator, or
    // is not the whole content of a string literal.
    static std::optional<Template> of(const ScriptForm& form, std::string* why = nullptr);

    // The slots' texts, unescaped, when the script is exactly this form.
    std::optional<std::vector<std::string>> match(std::string_view script) const;

private:
    std::vector<std::string> pieces_;  // one more than slot_at_
    std::vector<size_t> slot_at_;      // which slot sits after each piece but the last
    size_t slots_ = 0;
};

// Every form the stand-in knows, in the order they are tried.
const std::vector<ScriptForm>& script_forms();

struct Recognised {
    const ScriptForm* form = nullptr;
    std::vector<std::string> slots;
};
std::optional<Recognised> recognise(std::string_view script);

// The answer to any script that is none of the forms, and to any other use of the program.
inline constexpr std::string_view kNotSupportedText =
    "AppleScript is not available on Linux; this script form is not supported";

// The whole program: argv without the program's name.
Outcome run_osascript(const std::vector<std::string>& args);

}  // namespace larkspur::standins
