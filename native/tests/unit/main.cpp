// Every unit test runs on fakes of the desktop: none reaches a display or grabs a real key. A test that
// needs other answers puts its own fakes in with ScopedBackend.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <deque>
#include <memory>

#include "fakes/fake_desktop.h"
#include "fakes/fake_global_shortcuts.h"
#include "fakes/fake_secret_store.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/threads.h"

int main(int argc, char** argv) {
    using namespace larkspur::platform;
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    install_backend<Input>(std::make_shared<fakes::FakeInput>());
    install_backend<EventTaps>(std::make_shared<fakes::FakeTaps>());
    install_backend<Sleeper>(make_thread_sleeper());
    install_backend<Clock>(make_system_clock());
    install_backend<ThreadStarter>(make_detached_thread_starter());
    install_backend<GlobalShortcuts>(std::make_shared<larkspur::testing::FakeShortcuts>());
    install_backend<Permissions>(
        fakes::make_fake_permissions(std::make_shared<std::deque<bool>>(), std::make_shared<int>(0)));
    install_backend<SecretStore>(std::make_shared<fakes::FakeSecretStore>());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
