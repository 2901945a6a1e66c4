// Until the desktop's own check lands, trust is reported as granted.
#include "platform/permissions.h"

namespace larkspur::platform {
namespace {
class Granted : public Permissions {
public:
    bool accessibility_trusted(bool) override { return true; }
    bool screen_capture_allowed() override { return true; }
    bool request_screen_capture() override { return true; }
};
std::unique_ptr<Permissions>& slot() {
    static std::unique_ptr<Permissions> p = std::make_unique<Granted>();
    return p;
}
}  // namespace
Permissions& permissions() { return *slot(); }
void set_permissions(std::unique_ptr<Permissions> p) { slot() = std::move(p); }
}  // namespace larkspur::platform
