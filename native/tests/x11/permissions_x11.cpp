#include <gtest/gtest.h>

#include "fakes/tool_fakes.h"
#include "platform/backend.h"
#include "platform/permissions.h"

namespace {
std::shared_ptr<larkspur::platform::Permissions> permissions() {
    return larkspur::platform::Backend<larkspur::platform::Permissions>::get();
}
}  // namespace

TEST(X11Permissions, TrustAndCaptureOnARunningServer) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    EXPECT_TRUE(permissions()->accessibility_trusted(false));
    EXPECT_TRUE(permissions()->accessibility_trusted(true));
    EXPECT_TRUE(permissions()->screen_capture_allowed());
    EXPECT_TRUE(permissions()->request_screen_capture());
}

TEST(X11Permissions, NothingWithoutADisplay) {
    larkspur::testing::ScopedEnv env;
    env.set("DISPLAY", ":9999");
    EXPECT_FALSE(permissions()->accessibility_trusted(true));
    EXPECT_FALSE(permissions()->screen_capture_allowed());
    EXPECT_FALSE(permissions()->request_screen_capture());
}
