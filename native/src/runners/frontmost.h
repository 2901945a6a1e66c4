#pragma once
// The frontmost application's name, asked of System Events and kept for a moment.
#include <optional>
#include <string>

namespace larkspur {

// The frontmost application, cached for 349 ms after the query that found it.
std::optional<std::string> frontmost_app_name();
// The name the cache holds (kept past its 349 ms until a query finds another).
std::optional<std::string> cached_frontmost_app();

// Back to the start-up value: nothing cached.
void reset_frontmost_app_cache_for_tests();

}  // namespace larkspur
