// The stand-in screencapture with the arguments of the recorder's keyframes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/process.h"
#include "standins/desktop_support.h"

namespace larkspur {
namespace {

// Reads four bytes from at as a big-endian unsigned integer, the byte order PNG uses for the IHDR
// width and height; each byte passes through uint8_t first, so a char above 0x7F is not
// sign-extended into the upper bits.
uint32_t be32(const std::string& s, size_t at) {
    return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
           uint32_t(uint8_t(s[at + 3]));
}

TEST(ScreenCaptureStandIn, WritesTheWholeScreenAsPng) {
    testing::StandInsOnPath path;
    auto dir = testing::make_temp_dir("keyframes");
    const auto file = dir / "frame_1.png";
    auto run = platform::run_process({"screencapture", "-x", "-C", file.string()});
    ASSERT_TRUE(run.ok()) << run.error();
    EXPECT_TRUE(run->success()) << run->err;
    std::ifstream in(file, std::ios::binary);
    std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(png.size(), 24u);
    // A PNG opens with its 8-byte signature, then the first chunk's 4-byte length and 4-byte type,
    // so IHDR sits at 12 and its width and height at 16 and 20.
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    // The screen that with-desktop.sh made.
    EXPECT_EQ(be32(png, 16), 1280u);
    EXPECT_EQ(be32(png, 20), 800u);
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The capture is left readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    auto bad = platform::run_process({"screencapture", "-R0,0,10,10", file.string()});
    ASSERT_TRUE(bad.ok());
    EXPECT_EQ(bad->exit_code, 1);
    EXPECT_EQ(bad->err, "screencapture: option -R0,0,10,10 is not supported on Linux\n");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace larkspur
