#pragma once
// A value with a lock of its own, for process-wide state that is more than a flag or a time.
#include <mutex>

namespace larkspur {

template <class T>
struct Locked {
    std::mutex mutex;
    T value{};
};

}  // namespace larkspur
