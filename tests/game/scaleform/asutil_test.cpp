/*
 * Checks that copying a GFxValueCopyVector is a deep copy. One vector is filled with each kind of
 * value, its source buffers are overwritten, it is copied and then destroyed, and only after that
 * are the copy's values read. That order matters, because a pointer shared with the buffers or
 * with the original would otherwise go unnoticed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/scaleform/asutil.h"

namespace
{
using ASUtil::GFxValue;
using ASUtil::GFxValueCopyVector;

// A copy keeps every value in order, with texts of its own that outlive the original and the
// caller's buffers.
TEST(GFxValueCopyVector, ACopyKeepsItsValuesAndOwnsItsTexts)
{
    // Held by pointer so that the original can be destroyed in the middle of the test while the
    // copy lives on.
    auto original = std::make_unique<GFxValueCopyVector>();
    {
        std::string narrow = "clip/path";
        std::u16string wide = u"caption";
        original->PushBool(true);
        original->PushNumber(-2.5);
        original->PushString(narrow);
        original->PushStringW(wide);
        // The cast selects the narrow overload for a null pointer. The value keeps its String type
        // and reads back as an empty text.
        original->PushString(static_cast<const char*>(nullptr));
        original->PushStringW(static_cast<const char16_t*>(nullptr));
        narrow.assign("overwritten");
        wide.assign(u"overwritten");
    }
    GFxValueCopyVector copy(*original);
    const GFxValue* originalValues = original->Data();
    ASSERT_EQ(copy.Size(), 6u);
    // Different addresses show that the texts themselves were duplicated. This has to be compared
    // while the original still exists.
    EXPECT_NE(copy[2].string, originalValues[2].string);
    EXPECT_NE(copy[3].stringW, originalValues[3].stringW);
    original.reset();

    struct Case
    {
        GFxValue::Type type;
        bool boolean;
        double number;
        std::string narrow;
        std::u16string wide;
    };
    const Case cases[] = {
        {GFxValue::Boolean, true, 0.0, "", u""},
        {GFxValue::Number, false, -2.5, "", u""},
        {GFxValue::String, false, 0.0, "clip/path", u""},
        {GFxValue::StringW, false, 0.0, "", u"caption"},
        {GFxValue::String, false, 0.0, "", u""},
        {GFxValue::StringW, false, 0.0, "", u""},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        const GFxValue& value = copy[i];
        // Stops at a wrong type, since the type decides which member of the value may be read
        // below.
        ASSERT_EQ(value.type, c.type) << i;
        if (c.type == GFxValue::Boolean)
        {
            EXPECT_EQ(value.boolean, c.boolean) << i;
        }
        if (c.type == GFxValue::Number)
        {
            EXPECT_EQ(value.number, c.number) << i;
        }
        if (c.type == GFxValue::String)
        {
            EXPECT_EQ(std::string(value.string), c.narrow) << i;
        }
        if (c.type == GFxValue::StringW)
        {
            EXPECT_EQ(std::u16string(value.stringW), c.wide) << i;
        }
    }
}
}  // namespace
