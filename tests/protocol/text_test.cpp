#include "protocol/text.h"

#include <gtest/gtest.h>

namespace {

TEST(Text, Utf8RoundTripAndLatin1Fallback) {
    EXPECT_EQ(toUtf8(L"ATN=Caf\u00e9"), "ATN=Caf\xc3\xa9");
    EXPECT_EQ(toUtf8(L"\U0001F600"), "\xf0\x9f\x98\x80");
    EXPECT_EQ(fromBytes(std::string_view("\xf0\x9f\x98\x80")), L"\U0001F600");
    // A surrogate pair (how 16-bit wchar_t holds it) is one character; a lone one has no form.
    EXPECT_EQ(toUtf8(std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}), "\xf0\x9f\x98\x80");
    EXPECT_EQ(toUtf8(std::wstring{wchar_t(0xDE00), L'A'}), "\xef\xbf\xbd"
                                                           "A");
    EXPECT_EQ(fromBytes(std::string_view("Caf\xc3\xa9")), L"Caf\u00e9");
    // A byte that is not UTF-8 stays itself instead of being dropped or replaced.
    EXPECT_EQ(fromBytes(std::string_view("Caf\xe9!")), L"Caf\u00e9!");
    EXPECT_EQ(fromBytes(std::string_view("\xc3")), L"\u00c3");           // cut sequence
    EXPECT_EQ(fromBytes(std::string_view("\xc0\xaf")), L"\u00c0\u00af"); // overlong form
}

} // namespace
