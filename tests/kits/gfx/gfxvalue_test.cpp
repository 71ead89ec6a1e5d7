/*
 * Checks how a GFxValue is converted, printed and kept. Three tables drive the free functions, one
 * row per input: a strict read as number or boolean, the two text forms, and the parse from text
 * back to a number. The last test covers GFxStoredValue, which takes over a GFxValue by copy, and
 * its equality.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "kits/gfx/gfxvalue.h"

namespace
{
const double kInf = std::numeric_limits<double>::infinity();

GFxValue Undefined()
{
    return GFxValue{};
}

// Sets the type by hand and leaves the rest as default construction made it, so a reader has to
// decide by the type alone.
GFxValue NullValue()
{
    GFxValue value;
    value.type = GFxValue::Null;
    return value;
}

TEST(GFxValueTest, OnlyFiniteNumbersAndTheBooleanTrueAreAnswers)
{
    struct Case
    {
        const char* what;
        GFxValue value;
        bool number;
        bool isTrue;
    };
    const Case cases[] = {
        {"number", GFxValue::MakeNumber(2.5), true, false},
        {"zero", GFxValue::MakeNumber(0.0), true, false},
        {"NaN", GFxValue::MakeNumber(std::nan("")), false, false},
        {"infinity", GFxValue::MakeNumber(kInf), false, false},
        {"minus infinity", GFxValue::MakeNumber(-kInf), false, false},
        {"text of a number", GFxValue::MakeString("3"), false, false},
        {"wide text", GFxValue::MakeStringW(u"true"), false, false},
        {"true", GFxValue::MakeBool(true), false, true},
        {"false", GFxValue::MakeBool(false), false, false},
        {"number 1", GFxValue::MakeNumber(1.0), true, false},
        {"undefined", Undefined(), false, false},
        {"null", NullValue(), false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The start value shows whether a refused conversion wrote to its output. For infinity the
        // call must return false and leave -7 in place, while 2.5 must replace it.
        double number = -7.0;
        EXPECT_EQ(GFxToFiniteNumber(c.value, &number), c.number);
        EXPECT_EQ(number, c.number ? c.value.number : -7.0);
        EXPECT_EQ(GFxIsTrue(c.value), c.isTrue);
    }
}

TEST(GFxValueTest, TextsAreWhatAMovieShows)
{
    struct Case
    {
        GFxValue value;
        const char* text;
        const char* described;
    };
    // The first text is the bare content, the second a description that keeps the types apart:
    // narrow text gains quotes, wide text also a u prefix, and numbers stay bare. Minus zero loses
    // its sign, and a null string pointer reads as empty text.
    const Case cases[] = {
        {GFxValue::MakeNumber(3.0), "3", "3"},
        {GFxValue::MakeNumber(-0.25), "-0.25", "-0.25"},
        {GFxValue::MakeNumber(0.1), "0.1", "0.1"},
        {GFxValue::MakeNumber(-0.0), "0", "0"},
        {GFxValue::MakeNumber(1e21), "1e+21", "1e+21"},
        {GFxValue::MakeNumber(std::nan("")), "NaN", "NaN"},
        {GFxValue::MakeNumber(-kInf), "-Infinity", "-Infinity"},
        {GFxValue::MakeBool(false), "false", "false"},
        {GFxValue::MakeString("/a/b"), "/a/b", "\"/a/b\""},
        {GFxValue::MakeStringW(u"caf\u00e9"), "caf\xC3\xA9", "u\"caf\xC3\xA9\""},
        {GFxValue::MakeString(nullptr), "", "\"\""},
        {Undefined(), "undefined", "undefined"},
        {NullValue(), "null", "null"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GFxValueToUtf8(c.value), c.text);
        EXPECT_EQ(GFxDescribeValue(c.value), c.described);
        std::ostringstream printed;
        // Streaming goes through a stored copy, so this also shows that the copy keeps enough to
        // describe itself like the source value.
        printed << GFxStoredValue(c.value);
        EXPECT_EQ(printed.str(), c.described);
    }
    EXPECT_EQ(GFxValueToUtf16(GFxValue::MakeNumber(12)), u"12");
    EXPECT_EQ(GFxValueToUtf16(GFxValue::MakeString("caf\xC3\xA9")), u"caf\u00e9");
}

TEST(GFxValueTest, TextsSpellNumbersOnlyWhole)
{
    struct Case
    {
        const char* text;
        double number;  // NaN for none
    };
    // Blanks around a number are accepted, but the rest must be used up: " 7 " gives 7, while "3x"
    // gives no number. "1e999" is well formed yet too large for a double, so it counts as none
    // too.
    const Case cases[] = {
        {"12", 12.0}, {"-0.5", -0.5}, {" 7 ", 7.0}, {"1e3", 1000.0}, {"0.25\n", 0.25},
        {"", NAN},    {"  ", NAN},    {"x", NAN},   {"3x", NAN},     {"1,5", NAN},
        {"+2", NAN},  {"1e999", NAN}, {"nan", NAN}, {"--1", NAN},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const double number = GFxTextToNumber(c.text);
        // NaN is unequal even to itself, so rows without a number need their own check instead of
        // EXPECT_EQ.
        if (std::isnan(c.number))
        {
            EXPECT_TRUE(std::isnan(number)) << number;
        }
        else
        {
            EXPECT_EQ(number, c.number);
        }
    }
}

TEST(GFxStoredValueTest, CopiesByTypeAndUnknownTypesBecomeUndefined)
{
    std::string text = "/slot";
    const GFxStoredValue stored(GFxValue::MakeString(text.c_str()));
    // Overwriting the source after the copy makes the next two checks fail if the stored value
    // still pointed into it.
    text.assign("gone");
    EXPECT_EQ(stored.GetString(), "/slot");
    EXPECT_STREQ(stored.View().string, "/slot");

    GFxValue strange;
    strange.type = static_cast<GFxValue::Type>(9);
    EXPECT_EQ(GFxStoredValue(strange).GetType(), GFxValue::Undefined);
    // Equality of numbers follows double, so an entry holding NaN can't be found by comparing it
    // with another NaN.
    EXPECT_FALSE(GFxStoredValue::Number(std::nan("")) == GFxStoredValue::Number(std::nan("")));
    EXPECT_TRUE(GFxStoredValue() == GFxStoredValue(Undefined()));
    EXPECT_FALSE(GFxStoredValue() == GFxStoredValue::Null());
}
}  // namespace
