#pragma once
// Answer forms of the commands.
#include <string>

namespace larkspur {

// A JSON text that goes to the page unchanged: a serialised record or list, or a text a body wrote itself.
struct JsonText {
    std::string text;
};

}  // namespace larkspur
