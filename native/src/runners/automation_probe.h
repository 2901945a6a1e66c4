#pragma once
// Whether Apple Events may be sent, found by sending one.
#include <cstdint>

namespace larkspur {

// A grant is kept for good; until then a real probe runs at most once in 15 s unless forced.
bool probe_automation_permission(bool forced);
bool automation_permission_granted();
// When the last real probe started; 0 before the first.
int64_t automation_probed_at_ms();

// Back to the start-up values: never probed, nothing granted.
void reset_automation_probe_for_tests();

}  // namespace larkspur
