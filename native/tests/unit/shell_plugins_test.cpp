// The shell's plug-ins that need no window: shell-open addresses.
#include <gtest/gtest.h>

#include "platform/linux/shell_open.h"

using namespace larkspur::platform::linux_shell;

// Only http and https with something after "//", mailto and tel with a target pass, and the scheme
// is matched case-insensitively. Files, paths, other schemes, bare schemes, "http:/x", an embedded
// newline and the empty string are refused.
TEST(ShellOpen, OnlyWebMailAndPhoneAddresses) {
    for (const char* ok : {"https://example.org/x?y=1", "http://localhost:3000/", "HTTPS://EXAMPLE.ORG",
                           "mailto:someone@example.org", "tel:+441234"})
        EXPECT_TRUE(check_open_url(ok).ok()) << ok;
    for (const char* no : {"file:///etc/passwd", "/usr/bin/xterm", "javascript:alert(1)", "x-apple.systempreferences:x",
                           "https:", "http:/x", "mailto:", "ftp://example.org", "https://example.org/\nx", ""})
        EXPECT_FALSE(check_open_url(no).ok()) << no;
}
