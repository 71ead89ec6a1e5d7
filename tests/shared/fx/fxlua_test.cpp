/*
 * Tests how property values are read from Lua tables into C++ members: plain values, colours,
 * curves over time and references by name. A test loads a text, which leaves the Lua state inside
 * the property list, and then asks for a property by name and expected type. A read returns true
 * and fills the member, or returns false and leaves it as it was. Reads go back to the property
 * list afterwards, so several can follow one another in any order. References also need a lookup
 * function, which their test installs and takes out again.
 */
#include "shared/fx/fxlua.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/velloc/velloc.h"

namespace
{
// A Lua state holding the property table `props` of the text, entered.
class FXLuaTest : public ::testing::Test
{
protected:
    // Leaves the state one table deep, inside the list. Loading again in the same test needs a
    // PopTable first, as the loop over refused curves does. The same reader is returned on each
    // call, since it follows m_state.
    FXVellocLuaReader& Load(const std::string& text)
    {
        EXPECT_TRUE(EnterFXLuaTable(m_state, ("props = " + text).c_str(), "props"));
        return m_reader;
    }

    // Must stay ahead of m_reader, which is built from it.
    Velloc m_state{"fxlua"};
    FXVellocLuaReader m_reader{m_state};
    // The two numbers do not limit what is read: below, Gravity reads as -2 and Curve takes a
    // value of 5.
    FXFloatMetaProperty m_gravity{"Gravity", "", 0.0f, 10.0f};
    FXFloatMetaProperty m_curve{"Curve", "", 0.0f, 1.0f};
};

// A list of `count` numbers 0, 1, 2, ... as Lua text.
std::string NumberList(size_t count)
{
    // Lua accepts a comma before the closing brace, so the last number needs no special case: a
    // count of 3 gives {0,1,2,}.
    std::string text = "{";
    for (size_t i = 0; i < count; ++i) text += std::to_string(i) + ",";
    return text + "}";
}

// The second entry has the right name but its type is in lower case, so the search must pass over
// it and reach the third, 9.5.
TEST_F(FXLuaTest, NameMatchesWithoutCaseAndTypeExactly)
{
    FXLuaReader& reader = Load(R"({
        { name = "other", type = "VARTYPE_FLOAT", value = 1 },
        { name = "gravity", type = "vartype_float", value = 2 },
        { name = "gravity", type = "VARTYPE_FLOAT", value = 9.5 },
    })");
    float gravity = 0.0f;
    EXPECT_TRUE(LoadValue(reader, m_gravity, gravity));
    EXPECT_EQ(gravity, 9.5f);
    // The reader is back at the property list.
    EXPECT_EQ(reader.GetEntryCount(), 3u);

    FXFloatMetaProperty missing{"Missing", "", 0.0f, 1.0f};
    float untouched = 4.0f;
    EXPECT_FALSE(LoadValue(reader, missing, untouched));
    EXPECT_EQ(untouched, 4.0f);
}

TEST_F(FXLuaTest, PlainValueForms)
{
    FXLuaReader& reader = Load(R"({
        { name = "Gravity", type = "VARTYPE_INT", value = -2.7 },
        { name = "Flag", type = "VARTYPE_BOOL", value = 0.5 },
        { name = "Char", type = "VARTYPE_INT", value = 511 },
        { name = "Text", type = "VARTYPE_STRING", value = "smoke" },
        { name = "Dir", type = "VARTYPE_VECTOR3", value = { 1, 2, 3 } },
        { name = "Tint", type = "VARTYPE_COLOUR", value = { 300, 2, 3, 128.9 } },
        { name = "Huge", type = "VARTYPE_INT", value = 1e30 },
    })");
    // The fraction is cut towards zero: -2.7 becomes -2, not -3.
    int32_t whole = 0;
    EXPECT_TRUE(LoadValue(reader, m_gravity, whole));
    EXPECT_EQ(whole, -2);
    // 0.5 counts as true, so the number is not cut to the integer 0 first.
    bool flag = false;
    // The meta property serves for its name alone here; the type of the member decides how the
    // value is read. That is why a bool meta property can stand beside text and vectors.
    EXPECT_TRUE(LoadValue(reader, FXBoolMetaProperty{"flag", ""}, flag));
    EXPECT_TRUE(flag);
    char byte = 0;
    EXPECT_TRUE(LoadValue(reader, FXBoolMetaProperty{"Char", ""}, byte));
    // 511 is 0x1FF, and its low 8 bits are 0xFF. The cast is needed because char may be signed and
    // would then compare as -1.
    EXPECT_EQ(static_cast<uint8_t>(byte), 0xFFu);
    std::string text;
    EXPECT_TRUE(LoadValue(reader, FXBoolMetaProperty{"Text", ""}, text));
    EXPECT_EQ(text, "smoke");
    Math::Vector3f dir{};
    EXPECT_TRUE(LoadValue(reader, FXBoolMetaProperty{"Dir", ""}, dir));
    EXPECT_EQ(dir, (Math::Vector3f{1, 2, 3}));
    // A plain colour keeps the low 8 bits of each component: 300 -> 44.
    uint32_t tint = 0;
    EXPECT_TRUE(LoadColourValue(reader, FXBoolMetaProperty{"Tint", ""}, tint));
    // Packed as alpha, red, green, blue from the top byte down, though the table lists alpha last:
    // 128.9 is cut to 128, 0x80, and 44 is 0x2C.
    EXPECT_EQ(tint, 0x802C0203u);
    // A number with no integer is refused, the member kept.
    int32_t huge = 5;
    EXPECT_FALSE(LoadValue(reader, FXBoolMetaProperty{"Huge", ""}, huge));
    EXPECT_EQ(huge, 5);
}

TEST_F(FXLuaTest, VaryingFloatScalesTimes)
{
    FXLuaReader& reader = Load(R"({
        { name = "Curve", type = "VARTYPE_VARYING_FLOAT", key_num = 3, mode = 0,
          time_array = { 0, 127.5, 255 }, knot_array = { 1, 2, 3 } },
    })");
    TimeVaryingFloat curve;
    ASSERT_TRUE(ReadTimeVarying(reader, m_curve, curve));
    ASSERT_EQ(curve.GetCount(), 3u);
    // Times of this form run from 0 to 255 and are divided by 255, so 127.5 becomes 0.5. Reading
    // at 0.25 is then halfway between the knots 1 and 2.
    EXPECT_FLOAT_EQ(curve.times[1], 0.5f);
    EXPECT_FLOAT_EQ(curve.times[2], 1.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(0.25f), 1.5f);
}

// One entry that must be refused; what names the case when a check fails. The entry is a
// std::string because some are put together with NumberList.
struct RefusedCase
{
    const char* what;
    std::string entry;  // the fields after name and type
    const char* type;
};

TEST_F(FXLuaTest, RefusedCurvesKeepTheMember)
{
    // The cases mark the limits: at least 2 keys and at most 256, applied to the stated count as
    // well as to the lengths of both arrays. In the flat array a key takes two numbers, so 514
    // entries are 257 keys and {0, 1} is a single one.
    const RefusedCase cases[] = {
        {"one key", "key_num = 1, mode = 0, time_array = {0}, knot_array = {1}",
         "VARTYPE_VARYING_FLOAT"},
        {"float mode 3", "key_num = 2, mode = 3, time_array = {0, 255}, knot_array = {1, 2}",
         "VARTYPE_VARYING_FLOAT"},
        {"no mode", "key_num = 2, time_array = {0, 255}, knot_array = {1, 2}",
         "VARTYPE_VARYING_FLOAT"},
        {"257 keys", "key_num = 257, mode = 0, time_array = {0, 255}, knot_array = {1, 2}",
         "VARTYPE_VARYING_FLOAT"},
        {"257 times",
         "key_num = 2, mode = 0, time_array = " + NumberList(257) + ", knot_array = {1, 2}",
         "VARTYPE_VARYING_FLOAT"},
        {"257 knots",
         "key_num = 2, mode = 0, time_array = {0, 255}, knot_array = " + NumberList(257),
         "VARTYPE_VARYING_FLOAT"},
        {"514 array entries", "value = " + NumberList(514), "VARTYPE_ARRAY_TIMEFLOAT"},
        {"array of one key", "value = {0, 1}", "VARTYPE_ARRAY_TIMEFLOAT"},
        {"a plain type", "value = 1", "VARTYPE_FLOAT"},
    };
    for (const RefusedCase& c : cases)
    {
        FXLuaReader& reader = Load("{ { name = \"Curve\", type = \"" + std::string(c.type) +
                                   "\", " + c.entry + " } }");
        TimeVaryingFloat curve;
        // Given known contents first, so that a curve emptied or partly overwritten before the
        // refusal would show.
        curve.SetDefault(4.0f, 8.0f);
        EXPECT_FALSE(ReadTimeVarying(reader, m_curve, curve)) << c.what;
        EXPECT_EQ(curve.values, (std::vector<float>{4.0f, 8.0f})) << c.what;
        // Leaves this case's list, so that the next Load starts from the same depth.
        m_state.PopTable();
    }
}

TEST_F(FXLuaTest, TwoHundredFiftySixKeysAreRead)
{
    // The largest count accepted; one more is refused in the test above.
    FXLuaReader& reader = Load(
        "{ { name = \"Curve\", type = \"VARTYPE_VARYING_FLOAT\", key_num = "
        "256, mode = 0, time_array = " +
        NumberList(256) + ", knot_array = " + NumberList(256) + " } }");
    TimeVaryingFloat curve;
    ASSERT_TRUE(ReadTimeVarying(reader, m_curve, curve));
    // Times 0 to 255 scaled: the last middle key is at 254/255, so the curve closes at 1.
    EXPECT_EQ(curve.GetCount(), 256u);
    EXPECT_EQ(curve.values.back(), 255.0f);
}

TEST_F(FXLuaTest, ArrayFloatKeepsTimesUnscaled)
{
    FXLuaReader& reader = Load(R"({
        { name = "Curve", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 1, 0.5, 3, 1, 5 } },
    })");
    TimeVaryingFloat curve;
    ASSERT_TRUE(ReadTimeVarying(reader, m_curve, curve));
    // This form lists time and value in turn, with times already from 0 to 1. They must not be
    // divided by 255 as the varying form's are.
    EXPECT_EQ(curve.times, (std::vector<float>{0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(curve.values, (std::vector<float>{1.0f, 3.0f, 5.0f}));
}

TEST_F(FXLuaTest, VectorCurves)
{
    FXLuaReader& reader = Load(R"({
        { name = "A", type = "VARTYPE_VARYING_VECTOR", key_num = 2, mode = 1,
          time_array = { 0, 255 }, knot_array = { 1, 2, 3, 4, 5, 6 } },
        { name = "B", type = "VARTYPE_VARYING_VECTOR", key_num = 2, mode = 0,
          time_array = { 0, 255 }, knot_array = { 1, 2, 3, 4, 5 } },
        { name = "C", type = "VARTYPE_ARRAY_TIMEVECTOR3", value = {
          entry_00 = { 0, 1, 1, 1 }, entry_01 = { 0.5, 2, 2, 2 }, entry_02 = { 1, 3, 3, 3 } } },
    })");
    // The entry has all its numbers, so it is mode 1 that gets it refused for a vector curve.
    TimeVaryingVector a;
    EXPECT_FALSE(ReadTimeVarying(reader, FXBoolMetaProperty{"A", ""}, a));
    EXPECT_EQ(a.GetCount(), 0u);

    // A short knot array leaves the missing component 0.
    TimeVaryingVector b;
    ASSERT_TRUE(ReadTimeVarying(reader, FXBoolMetaProperty{"B", ""}, b));
    ASSERT_EQ(b.GetCount(), 2u);
    EXPECT_EQ(b.values[1], (Math::Vector3f{4, 5, 0}));

    TimeVaryingVector c;
    ASSERT_TRUE(ReadTimeVarying(reader, FXBoolMetaProperty{"C", ""}, c));
    ASSERT_EQ(c.GetCount(), 3u);
    // Each entry is a time followed by x, y and z. 0.75 lies halfway between the keys at 0.5 and
    // 1, hence halfway between 2 and 3.
    EXPECT_EQ(c.Evaluate(0.75f), (Math::Vector3f{2.5f, 2.5f, 2.5f}));
}

TEST_F(FXLuaTest, ColourCurvesSaturateAbove255)
{
    FXLuaReader& reader = Load(R"({
        { name = "A", type = "VARTYPE_VARYING_COLOUR", key_num = 2, mode = 0,
          time_array = { 0, 255 }, knot_array = { 300, 2, 3, 4, -1, 6, 7, 8 } },
        { name = "B", type = "VARTYPE_ARRAY_TIMECOLOUR", value = {
          entry_00 = { 0, 10, 20, 30, 40 }, entry_01 = { 1, 10, 20, 30, 255 } } },
    })");
    TimeVaryingColour a;
    ASSERT_TRUE(ReadTimeVarying(reader, FXBoolMetaProperty{"A", ""}, a));
    ASSERT_EQ(a.GetCount(), 2u);
    // In a curve 300 stops at 255, 0xFF, while the plain colour read above wraps it to 44. The
    // fourth number is alpha and goes to the top byte.
    EXPECT_EQ(a.values[0], 0x04FF0203u);
    EXPECT_EQ(a.values[1], 0x08FF0607u);  // -1 keeps its low 8 bits

    TimeVaryingColour b;
    ASSERT_TRUE(ReadTimeVarying(reader, FXBoolMetaProperty{"B", ""}, b));
    // The first number of an entry is its time, so the colour starts at the second: 10, 20, 30, 40
    // packs to 0x280A141E.
    EXPECT_EQ(b.values, (std::vector<uint32_t>{0x280A141Eu, 0xFF0A141Eu}));
}

TEST_F(FXLuaTest, DataFilesCannotReachTheSystem)
{
    // Three ways to fail: a call into a system library that must not be available, a loop that has
    // to be cut off for the call to return at all, and a text that runs but does not define the
    // table asked for.
    Velloc state{"fxlua-data"};
    EXPECT_FALSE(EnterFXLuaTable(state, "props = { os.exit(1) }", "props"));
    EXPECT_FALSE(EnterFXLuaTable(state, "while true do end", "props"));
    EXPECT_FALSE(EnterFXLuaTable(state, "other = {}", "props"));
}
}  // namespace

namespace
{
// The least an object needs to be found and checked as a reference: a type id and a name. In the
// objects below id 2 is a shader and id 1 an effect type.
class NamedObject : public FXNodeObject
{
public:
    NamedObject(int32_t typeId, const char* name)
        : m_typeId(typeId), m_name(Dictionary::Instance().GetKey(name))
    {
    }
    int32_t GetTypeId() const override { return m_typeId; }
    Dictionary::Key GetNameKey() const override { return m_name; }

private:
    int32_t m_typeId;
    Dictionary::Key m_name;
};

// Offers what the property template uses of a smart pointer: element_type, Get and assignment from
// a plain pointer. It counts no references, since the objects it points to are globals.
struct NamedPtr
{
    using element_type = NamedObject;
    NamedObject* object = nullptr;
    NamedObject* Get() const { return object; }
    NamedPtr& operator=(NamedObject* other)
    {
        object = other;
        return *this;
    }
};

// Built before main runs, so the dictionary has to be usable during static initialisation.
NamedObject g_shader{2, "fxshader_additive"};
NamedObject g_type{1, "smoke"};

FXNodeObject* FindNamed(const char* name)
{
    for (NamedObject* object : {&g_shader, &g_type})
    {
        // The string_view makes this a comparison of characters; == on two char pointers would
        // compare addresses.
        if (std::string_view(Dictionary::Instance().GetString(object->GetNameKey())) == name)
            return object;
    }
    return nullptr;
}

TEST_F(FXLuaTest, ReferencesByName)
{
    // The lookup is global, so the one found here is put back at the end for the tests that
    // follow.
    const FXNodeLookup previous = GetFXNodeLookup();
    SetFXNodeLookup(&FindNamed);
    FXLuaReader& reader = Load(R"({
        { name = "Shader", type = "VARTYPE_STRING", value = "fxshader_additive" },
        { name = "Wrong", type = "VARTYPE_STRING", value = "smoke" },
        { name = "Unknown", type = "VARTYPE_STRING", value = "nothing" },
        { name = "Empty", type = "VARTYPE_STRING", value = "" },
    })");
    struct Case
    {
        const char* property;
        bool loaded;
        NamedObject* want;  // the member after the read, starting from g_shader
    };
    const Case cases[] = {
        {"Shader", true, &g_shader},
        {"Wrong", false, &g_shader},  // an effect type is no shader: the member stays
        {"Unknown", true, nullptr},   // a name nothing is found under clears the reference
        {"Empty", false, &g_shader},  // an empty name loads nothing
        {"Missing", false, &g_shader},
    };
    for (const Case& c : cases)
    {
        FXNodeMetaProperty meta{c.property, ""};
        NamedPtr member;
        // Starting from a set reference tells a cleared member from one that was left alone.
        member = &g_shader;
        // The property holds the address of member, so loading through it changes member itself.
        FXShaderProperty<NamedPtr> property(&meta, nullptr, &member);
        EXPECT_EQ(LoadValue(reader, meta, property), c.loaded) << c.property;
        EXPECT_EQ(member.Get(), c.want) << c.property;
    }
    SetFXNodeLookup(previous);
}

TEST_F(FXLuaTest, GarbageValuesAreRefused)
{
    std::string many = "{";
    // Runs from 0 to 256, which makes 257 entries, one above the limit. Each is a complete key, so
    // the count alone is wrong. Numbers below 10 get a leading zero to match the entry_00 form.
    for (int i = 0; i <= 256; ++i)
        many += "entry_" + std::string(i < 10 ? "0" : "") + std::to_string(i) + " = {0,1,2,3},";
    many += "}";
    FXLuaReader& reader = Load(R"({
        { name = "A", type = "VARTYPE_ARRAY_TIMEVECTOR3", value = 5 },
        { name = "B", type = "VARTYPE_ARRAY_TIMEVECTOR3", value = { entry_00 = { 0, 1 } } },
        { name = "C", type = "VARTYPE_VARYING_VECTOR", key_num = "x", mode = 0 },
        { name = "D", type = "VARTYPE_FLOAT", value = "not a number" },
        { name = "E", type = "VARTYPE_ARRAY_TIMEVECTOR3", value = )" +
                               many + R"( },
        { name = 7, type = "VARTYPE_FLOAT", value = 1 },
    })");
    // In turn: a number where a table belongs, an entry with 2 of its 4 numbers, a key count given
    // as text, and too many entries.
    for (const char* name : {"A", "B", "C", "E"})
    {
        TimeVaryingVector curve;
        EXPECT_FALSE(ReadTimeVarying(reader, FXBoolMetaProperty{name, ""}, curve)) << name;
        EXPECT_EQ(curve.GetCount(), 0u) << name;
    }
    float number = 3.0f;
    EXPECT_FALSE(LoadValue(reader, FXBoolMetaProperty{"D", ""}, number));
    // The last entry's name is the number 7, which Lua could turn into the text "7"; a name that
    // is not a string must not match.
    EXPECT_FALSE(LoadValue(reader, FXBoolMetaProperty{"7", ""}, number));
    EXPECT_EQ(number, 3.0f);
}
}  // namespace
