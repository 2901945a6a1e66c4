// The X11 tests run on the desktop's real backends, as the application does.
#include <gtest/gtest.h>

#include "platform/linux/backends.h"

int main(int argc, char** argv) {
    larkspur::platform::linux_desktop::install_backends();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
