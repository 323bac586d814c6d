/*
 * Checks the conversion of text to a 32-bit integer, with an empty optional for a refusal. Leading
 * spaces are skipped, but a tab or a trailing space refuses the text. A sign may come before
 * decimal digits or a hex prefix, not after it.
 */
#include "core/integer.h"

#include <gtest/gtest.h>

#include <string>

namespace w7p {
namespace {

struct Case {
    std::string text;
    std::optional<std::int32_t> value;
};

TEST(TextToInteger, ConvertsOrRefuses) {
    // Hex fills all 32 bits, so $FFFFFFFF is -1 and its negative is 1, while $100000000 needs a
    // 33rd bit and is refused. Leading zeros do not count towards the size. A zero byte ends the
    // number, so 12 is read before one and nothing is.
    const Case cases[] = {
        {"245", 245},          {" 245", 245},        {"   7", 7},         {"245 ", std::nullopt},
        {"\t245", std::nullopt}, {"$F5", 245},       {"0xF5", 245},      {"0XF5", 245},
        {"xF5", 245},          {"Xf5", 245},         {"-1", -1},         {"+7", 7},
        {"-0", 0},             {"0", 0},             {"+0", 0},          {"007", 7},
        {"$FFFFFFFF", -1},     {"-$FFFFFFFF", 1},    {"-$80000000", INT32_MIN}, {"$7FFFFFFF", INT32_MAX},
        {"$000000000000F", 15}, {"$100000000", std::nullopt}, {"2147483647", INT32_MAX},
        {"2147483648", std::nullopt}, {"-2147483648", INT32_MIN}, {"-2147483649", std::nullopt},
        {"0000000000002147483647", INT32_MAX}, {"99999999999999999999999", std::nullopt},
        {"1.5", std::nullopt}, {"1e3", std::nullopt}, {"", std::nullopt}, {"   ", std::nullopt},
        {"-", std::nullopt},   {"+", std::nullopt},   {"$", std::nullopt}, {"0x", std::nullopt},
        {"x", std::nullopt},   {"--1", std::nullopt}, {"+-1", std::nullopt}, {"- 1", std::nullopt},
        {"$G", std::nullopt},  {"12a", std::nullopt}, {"0x-1", std::nullopt}, {"$-1", std::nullopt},
        {std::string("12\0" "abc", 6), 12}, {std::string("\0" "12", 3), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextToInteger(c.text), c.value) << "text \"" << c.text << "\"";
    }
}

}  // namespace
}  // namespace w7p
