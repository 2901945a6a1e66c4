#pragma once
#include <functional>

#include "platform/app.h"

namespace larkspur {

// Starts the detached background threads of start-up; tests record the order instead.
class Spawner {
public:
    virtual ~Spawner() = default;
    // A thread that cannot be started ends the process ("failed to spawn thread").
    virtual void spawn(const char* name, std::function<void()> body) = 0;
};

void setup_app(platform::App& app, Spawner& spawner);

}  // namespace larkspur
