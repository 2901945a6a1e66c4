// Prints what get_app_identity answers for this process, on stderr: the identity test runs a copy of it
// under an awkward name.
#include <cstdio>

#include "commands/system/actions.h"
#include "fake_app.h"

int main() {
    larkspur::fakes::FakeApp app;
    auto identity = larkspur::get_app_identity(app);
    if (!identity.ok()) {
        std::fprintf(stderr, "%s\n", identity.error().c_str());
        return 1;
    }
    std::fputs(identity->text.c_str(), stderr);
    return 0;
}
