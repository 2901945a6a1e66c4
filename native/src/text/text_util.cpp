/*
 * Converts UTF-8 text to scalar values, and slices of those scalars to UTF-16.
 */
#include "text/text_util.h"

#include "text/utf8.h"

namespace larkspur::text_util {

std::vector<char32_t> scalars(const std::string& s) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) out.push_back(text::next_code_point(s, i));
    return out;
}

std::u16string utf16(const std::vector<char32_t>& sc, size_t from, size_t to) {
    std::u16string out;
    // The caller keeps from <= to <= sc.size(); sc is indexed unchecked.
    for (size_t i = from; i < to; ++i) {
        char32_t c = sc[i];
        // Above the BMP the scalar becomes a surrogate pair: U+1F600 gives 0xF600 after the
        // subtraction, a high unit of 0xD800 + 0x3D = 0xD83D and a low unit of 0xDC00 + 0x200 =
        // 0xDE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

}  // namespace larkspur::text_util
