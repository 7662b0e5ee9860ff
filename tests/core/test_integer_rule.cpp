/*
 * Checks ParseIniInteger(text, default) over a table. Decimal text with leading blanks and an
 * optional sign, or hex after 0x, $ or x in either case, gives its 32-bit value. Anything else
 * gives the default, including out-of-range decimals, trailing blanks, a leading tab and signed
 * hex.
 */
#include <Globals.h>

#include <gtest/gtest.h>

namespace {

struct IntegerCase
{
    const char* text;
    // 99 is never an accepted result in the table, so getting it identifies a rejection.
    std::int32_t expected; // with default 99
};

class IntegerRule : public ::testing::TestWithParam<IntegerCase>
{
};

TEST_P(IntegerRule, ReadsWholeIntegersAndRejectsTheRest)
{
    EXPECT_EQ(ParseIniInteger(GetParam().text, 99), GetParam().expected)
        << "text: \"" << GetParam().text << "\"";
}

// Hex keeps up to 32 bits and reads them as signed, so $FFFFFFFF gives -1 and $80000000 gives
// INT32_MIN. Leading zeros do not count toward the limit, as $00000000010 gives 16.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntegerRule,
    ::testing::Values(
        // decimal, signs, leading blanks
        IntegerCase{"0", 0}, IntegerCase{"12", 12}, IntegerCase{"007", 7}, IntegerCase{" 12", 12},
        IntegerCase{"   -5", -5}, IntegerCase{"+17", 17}, IntegerCase{"2147483647", 2147483647},
        IntegerCase{"-2147483648", INT32_MIN}, IntegerCase{"2147483648", 99},
        IntegerCase{"-2147483649", 99}, IntegerCase{"99999999999999999999999", 99},
        // hexadecimal with every prefix, either case
        IntegerCase{"0x10", 16}, IntegerCase{"0X1f", 31}, IntegerCase{"$18", 24},
        IntegerCase{"x1A", 26}, IntegerCase{"XfF", 255}, IntegerCase{"$FFFFFFFF", -1},
        IntegerCase{"$80000000", INT32_MIN}, IntegerCase{"$7FFFFFFF", 2147483647},
        IntegerCase{"$00000000010", 16}, IntegerCase{"$100000000", 99},
        // rejections: empty, bare sign or prefix, sign before prefix, junk
        IntegerCase{"", 99}, IntegerCase{"   ", 99}, IntegerCase{"-", 99}, IntegerCase{"+", 99},
        IntegerCase{"$", 99}, IntegerCase{"0x", 99}, IntegerCase{"x", 99}, IntegerCase{"-$10", 99},
        IntegerCase{"+0x10", 99}, IntegerCase{"12abc", 99}, IntegerCase{"12 ", 99},
        IntegerCase{"1 2", 99}, IntegerCase{"ja", 99}, IntegerCase{"1.5", 99},
        IntegerCase{"$1G", 99}, IntegerCase{"--1", 99}, IntegerCase{"\t12", 99},
        IntegerCase{"0x-1", 99}));

} // namespace
