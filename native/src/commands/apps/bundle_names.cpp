// How the application commands read a bundle's path: its file name, stem and extension.
#include "commands/apps/bundle_names.h"

namespace larkspur::apps {

std::optional<std::string> file_name_of(std::string_view path) {
    std::optional<std::string_view> last;
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string_view::npos) j = path.size();
        std::string_view c = path.substr(i, j - i);
        if (!c.empty() && c != ".") last = c;
        i = j + 1;
    }
    if (!last || *last == "..") return std::nullopt;
    return std::string(*last);
}

// Stem and extension split at the last dot; a leading dot belongs to the stem.
size_t extension_dot(std::string_view name) {
    if (name == "..") return std::string_view::npos;
    size_t dot = name.rfind('.');
    return dot == 0 ? std::string_view::npos : dot;
}
std::string stem_of(std::string_view name) {
    size_t dot = extension_dot(name);
    return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}
bool has_app_extension(std::string_view name) {
    size_t dot = extension_dot(name);
    return dot != std::string_view::npos && name.substr(dot + 1) == "app";
}

}  // namespace larkspur::apps
