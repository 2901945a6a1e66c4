/*
 * Checks the text helpers: lossy UTF-8 decoding against the strict validity check, Unicode
 * lower-casing, white-space trimming and splitting, ASCII-only comparison, the OS error message
 * format, and that diag::Capture gathers lines written from other threads.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "support/diag.h"
#include "text/os_error.h"
#include "text/unicode.h"
#include "text/utf8.h"

using namespace larkspur;

TEST(TextUtf8, LossyDecodingAndStrictCheck) {
    struct Case {
        std::string bytes;
        std::string lossy;
    } cases[] = {
        {"plain", "plain"},
        {"\xea\xb0\x80\xf0\x9f\x98\x80", "\xea\xb0\x80\xf0\x9f\x98\x80"},
        {"a\xff" "b", "a\xef\xbf\xbd" "b"},
        // A truncated sequence is one replacement; the byte that broke it starts afresh.
        {"\xe2\x82" "A", "\xef\xbf\xbd" "A"},
        {"\xf0\x9f\x98", "\xef\xbf\xbd"},
        // Overlong, surrogate and out-of-range leads break after the first byte.
        {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},
        {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"\xf4\x90\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    // A text is valid exactly when lossy decoding leaves it unchanged, so one table checks both
    // functions. An embedded NUL counts as valid and is kept.
    for (const auto& c : cases) {
        EXPECT_EQ(text::from_utf8_lossy(c.bytes), c.lossy) << c.bytes;
        EXPECT_EQ(text::is_valid_utf8(c.bytes), c.bytes == c.lossy) << c.bytes;
    }
}

TEST(TextUnicode, LowerCaseTrimSplitAndAsciiCompare) {
    EXPECT_EQ(text::to_lower("Safari"), "safari");
    EXPECT_EQ(text::to_lower("\xc4\xb0"), "i\xcc\x87");             // İ -> i + combining dot
    EXPECT_EQ(text::to_lower("\xce\x9f\xce\xa3"), "\xce\xbf\xcf\x82");  // ΟΣ -> ος (final sigma)
    EXPECT_EQ(text::to_lower("\xed\x95\x9c\xea\xb8\x80 ABC"), "\xed\x95\x9c\xea\xb8\x80 abc");

    struct Trim {
        const char* in;
        const char* both;
        const char* start;
        const char* end;
    } trims[] = {
        {"  a b \t", "a b", "a b \t", "  a b"},
        {"\xc2\x85x\xe3\x80\x80", "x", "x\xe3\x80\x80", "\xc2\x85x"},       // U+0085, U+3000
        {"\xe2\x80\x8b" "x", "\xe2\x80\x8b" "x", "\xe2\x80\x8b" "x", "\xe2\x80\x8b" "x"},  // U+200B is not space
        {"\xc2\xa0\xe2\x80\xaf", "", "", ""},                              // U+00A0, U+202F
        {"", "", "", ""},
    };
    // Each row gives the result of trimming both ends, only the start and only the end. A text
    // made only of white space trims to empty every way.
    for (const auto& t : trims) {
        EXPECT_EQ(text::trim(t.in), t.both) << t.in;
        EXPECT_EQ(text::trim_start(t.in), t.start) << t.in;
        EXPECT_EQ(text::trim_end(t.in), t.end) << t.in;
    }
    int spaces = 0;
    // Counts every code point the predicate accepts; pinning the total catches any character added
    // to or dropped from the set.
    for (char32_t cp = 0; cp < 0x110000; ++cp) spaces += text::is_white_space(cp);
    EXPECT_EQ(spaces, 25);

    using V = std::vector<std::string_view>;
    // Splitting drops empty pieces, so runs of white space, leading or trailing white space, and a
    // multi-byte space all produce no empty words.
    EXPECT_EQ(text::split_white_space("  cmd\t shift\xe2\x80\x83k "), (V{"cmd", "shift", "k"}));
    EXPECT_EQ(text::split_white_space(" \n "), V{});

    EXPECT_TRUE(text::equals_ignore_ascii_case("Google Chrome", "google CHROME"));
    EXPECT_FALSE(text::equals_ignore_ascii_case("\xc3\x89", "\xc3\xa9"));  // É vs é: not ASCII
    EXPECT_FALSE(text::equals_ignore_ascii_case("arc", "arc "));
    // Only ASCII letters are lowered; multi-byte characters pass through unchanged.
    EXPECT_EQ(text::to_ascii_lower("ÀBc"), "Àbc");
}

TEST(TextOsError, StandardForm) {
    // Each message is the error's text followed by its errno in parentheses.
    EXPECT_EQ(text::os_error_text(ENOENT), "No such file or directory (os error 2)");
    EXPECT_EQ(text::os_error_text(EEXIST), "File exists (os error 17)");
    EXPECT_EQ(text::os_error_text(ENOTDIR), "Not a directory (os error 20)");
    EXPECT_EQ(text::os_error_text(EISDIR), "Is a directory (os error 21)");
}

TEST(Diag, CapturesLinesFromAnyThread) {
    diag::Capture capture;
    diag::out("first");
    // The thread is joined before the next line, so the order is fixed, and its err line lands in
    // its own list.
    std::thread([] { diag::err("from a thread"); }).join();
    diag::out("second");
    EXPECT_EQ(capture.out(), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(capture.err(), std::vector<std::string>{"from a thread"});
    // clear empties what has been captured so far.
    capture.clear();
    EXPECT_TRUE(capture.out().empty());
}
