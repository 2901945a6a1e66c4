#pragma once
// How the application commands read a bundle's path.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace larkspur::apps {

// The last component of a path as written, ignoring trailing "/" and "." components; none for "/", "."
// and a path ending in "..".
std::optional<std::string> file_name_of(std::string_view path);
// Stem and extension split at the last dot; a leading dot belongs to the stem.
size_t extension_dot(std::string_view name);
std::string stem_of(std::string_view name);
// The extension is exactly "app" (a bundle named Foo.APP is not one).
bool has_app_extension(std::string_view name);

}  // namespace larkspur::apps
