#pragma once
// The services of a test that does not look at the recorder: one for the whole test program, since
// calls handed to other threads may still reach it after their test has ended.
#include "commands/automation/capture.h"
#include "commands/mod.h"
#include "commands/recorder/state.h"
#include "commands/web.h"

namespace larkspur::tests {

inline Services& shared_services() {
    static recorder::Recorder* recorder = new recorder::Recorder();
    static WebLoad* web_load = new WebLoad();
    static capture::CaptureState* capture = new capture::CaptureState();
    static Services* services = new Services{*recorder, *web_load, *capture};
    return *services;
}

}  // namespace larkspur::tests
