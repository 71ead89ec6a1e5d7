/*
 * Checks how effect properties move values between a tagged FXVarValue and the member they point
 * at, and when they refuse. A node property turns a string or key into a name, asks the installed
 * lookup for the object and stores it only if its type id fits. A plain mapped property stores the
 * value straight into its member when the value's type matches. The node tests share one name
 * table, filled in SetUp and emptied in TearDown, and read some refusals from captured trace
 * lines. The remaining tests cover FXVarValue itself and the meta properties that describe a
 * field.
 */
#include "shared/fx/fxproperties.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/debug/tracehandlers.h"

namespace
{

// A small reflected object standing in for the effect objects: a category and a name.
class TestObject : public FXNodeObject
{
public:
    // Taking the name's key from the dictionary lets a property turn the key back into the same
    // text, which the key tests rely on.
    TestObject(int32_t typeId, const char* name)
        : m_typeId(typeId), m_name(Dictionary::Instance().GetKey(name))
    {
    }
    int32_t GetTypeId() const override { return m_typeId; }
    Dictionary::Key GetNameKey() const override { return m_name; }

private:
    int32_t m_typeId;
    Dictionary::Key m_name;
};

// The least of a counted reference: Get and assignment from a pointer.
struct TestPtr
{
    using element_type = TestObject;
    // Borrowed, not owned. The tests read it directly to see what a property stored or left alone.
    TestObject* object = nullptr;
    TestObject* Get() const { return object; }
    TestPtr& operator=(TestObject* other)
    {
        object = other;
        return *this;
    }
};

// Objects the node lookup finds by name.
std::map<std::string, TestObject*>& Known()
{
    // Built on first use and shared by the tests of this program, so entries outlast a test unless
    // TearDown clears them.
    static std::map<std::string, TestObject*> known;
    return known;
}

// An unknown name gives null, which a node property takes as a request to clear its reference, not
// as an error. The name itself must not be null, because find builds a std::string from it.
FXNodeObject* FindKnown(const char* name)
{
    const auto found = Known().find(name);
    return found != Known().end() ? found->second : nullptr;
}

// Records trace lines for as long as it lives. It must exist before the call whose message is
// checked, as earlier lines are not seen.
class TraceCapture
{
public:
    // The handler captures this, so the object must stay where it was built until the destructor
    // removes the handler by its id.
    TraceCapture()
        : m_id(dbTrace::AddHandler([this](const char* line) { m_lines.emplace_back(line); }))
    {
    }
    ~TraceCapture() { dbTrace::RemoveHandler(m_id); }
    // Matches a part of a line, so text around the message does not matter.
    bool Contains(const std::string& text) const
    {
        for (const std::string& line : m_lines)
        {
            if (line.find(text) != std::string::npos)
            {
                return true;
            }
        }
        return false;
    }

private:
    int m_id;
    std::vector<std::string> m_lines;
};

// Holds one object of each of three kinds, by type id: 2 is a shader, 1 a type and 4 an
// environment. The property under test takes only the first.
class FXNodePropertyTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Known()["fxshader_alpha"] = &m_shader;
        Known()["smoke_puff"] = &m_type;
        Known()["Default"] = &m_environment;
        // The lookup is shared by the whole program, so TearDown has to take it out again or later
        // tests would still resolve names through FindKnown.
        SetFXNodeLookup(&FindKnown);
    }
    void TearDown() override
    {
        SetFXNodeLookup(nullptr);
        // The entries point at members of this fixture, which is destroyed after TearDown, so they
        // must not stay in the shared map.
        Known().clear();
    }

    TestObject m_shader{2, "fxshader_alpha"};
    TestObject m_type{1, "smoke_puff"};
    TestObject m_environment{4, "Default"};
    FXNodeMetaProperty m_meta{"Shader", "Name of shader"};
    TestPtr m_member;
    // Declared after m_meta and m_member because it holds their addresses: both are built before
    // it and destroyed after it.
    FXShaderProperty<TestPtr> m_property{&m_meta, nullptr, &m_member};
};

FXVarValue StringValue(const char* text)
{
    FXVarValue value;
    value.SetString(text);
    return value;
}

// The shader is stored first, so that a wrong store would show as another object and a wrong clear
// as null.
TEST_F(FXNodePropertyTest, ObjectOfTheWrongKindKeepsTheReference)
{
    ASSERT_TRUE(m_property.SetValue(StringValue("fxshader_alpha")));
    ASSERT_EQ(m_member.object, &m_shader);

    TraceCapture trace;
    EXPECT_FALSE(m_property.SetValue(StringValue("smoke_puff")));
    EXPECT_EQ(m_member.object, &m_shader);
    EXPECT_TRUE(trace.Contains("ShaderProperty::SetValue: 'smoke_puff' is not a valid shader."));

    // No result is read from SetNode; the refusal shows in the unchanged member and in the trace
    // line.
    m_property.SetNode(&m_environment);
    EXPECT_EQ(m_member.object, &m_shader);
    EXPECT_TRUE(trace.Contains("ShaderProperty::SetNode: 'Default' is not a valid shader."));
}

// The steps build on each other: the shader set by key must survive the unknown key, and is then
// cleared by the unknown name.
TEST_F(FXNodePropertyTest, NamesAndKeys)
{
    // A key value of a known name reaches the object.
    FXVarValue key;
    key.SetKey(m_shader.GetNameKey().GetValue());
    EXPECT_TRUE(m_property.SetValue(key));
    EXPECT_EQ(m_property.GetNode(), &m_shader);

    FXVarValue out;
    m_property.GetValue(out);
    EXPECT_EQ(out.GetType(), VarType::Key);
    EXPECT_EQ(out.GetKey(), m_shader.GetNameKey().GetValue());

    // A key the dictionary never gave names nothing and is refused.
    FXVarValue unknown;
    unknown.SetKey(0x7FFFFFF0u);
    EXPECT_FALSE(m_property.SetValue(unknown));
    EXPECT_EQ(m_member.object, &m_shader);

    // A name nothing is found under clears the reference and is accepted.
    EXPECT_TRUE(m_property.SetValue(StringValue("no_such_shader")));
    EXPECT_EQ(m_member.object, nullptr);

    // An empty reference reads as an empty string, not a key.
    m_property.GetValue(out);
    // The value still held a key from the read above, so the String type shows that GetValue
    // replaced it.
    EXPECT_EQ(out.GetType(), VarType::String);
    EXPECT_STREQ(out.GetString(), "");
    EXPECT_EQ(m_property.GetNodeKind(), FXNodeKind::Shader);
}

TEST_F(FXNodePropertyTest, AcceptedCategories)
{
    // Only the component property is built with a class key. It has to match this one, while the
    // other key stands for a class it must turn down.
    const Dictionary::Key flare = Dictionary::Instance().GetKey("FXLensFlareComponent");
    const Dictionary::Key other = Dictionary::Instance().GetKey("FXShader");
    FXNodeMetaProperty meta{"Fx1", ""};
    TestPtr typeMember, environmentMember, componentMember;
    FXTypeProperty<TestPtr> type{&meta, nullptr, &typeMember};
    FXEnvironmentProperty<TestPtr> environment{&meta, nullptr, &environmentMember};
    FXComponentProperty<TestPtr> component{&meta, flare, nullptr, &componentMember};
    FXMappedProperty<float> plain{&meta, nullptr};

    struct Case
    {
        const FXProperty& property;
        int32_t typeId;
        Dictionary::Key classKey;
        bool accepted;
    };
    // The component rows show that both parts must fit: id 5 with the flare key passes, id 5 with
    // the other key fails on the class, and id 1 with the flare key fails on the id. The type,
    // shader and environment rows pass with an unrelated key, so there the id decides.
    const Case cases[] = {
        {m_property, 2, other, true}, {m_property, 1, other, false}, {type, 1, other, true},
        {type, 5, other, false},      {environment, 4, other, true}, {environment, 3, other, false},
        {component, 5, flare, true},  {component, 5, other, false},  {component, 1, flare, false},
        {plain, 0, other, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.property.AcceptsNode(c.typeId, c.classKey), c.accepted)
            << "type id " << c.typeId;
    }
}

// Node calls on a plain property are harmless but traced: SetNode leaves a message, and GetNode
// returns null and leaves its own.
TEST(FXPropertyTest, PlainPropertiesHoldNoNode)
{
    FXFloatMetaProperty meta{"Duration", "Effect duration in seconds", 0.01f, 100.0f};
    float member = 0.0f;
    FXMappedProperty<float> property{&meta, &member};
    TraceCapture trace;
    TestObject object{1, "smoke_puff"};
    property.SetNode(&object);
    EXPECT_EQ(property.GetNode(), nullptr);
    EXPECT_TRUE(trace.Contains("SetNode is not allowed on not node properties."));
    EXPECT_TRUE(trace.Contains("GetNode is not allowed on not node properties."));
}

TEST(FXMappedPropertyTest, CharReadsSignExtended)
{
    FXMetaProperty* meta = nullptr;
    // All eight bits set: read as a signed byte this is -1, while an unsigned reading would give
    // 255.
    char member = static_cast<char>(0xFF);
    FXMappedProperty<char> property{meta, &member};
    FXVarValue out;
    property.GetValue(out);
    EXPECT_EQ(out.GetType(), VarType::Int);
    EXPECT_EQ(out.GetInt(), -1);

    // Only the low byte is stored.
    FXVarValue in;
    in.SetInt(0x1234);
    EXPECT_TRUE(property.SetValue(in));
    EXPECT_EQ(member, static_cast<char>(0x34));
}

// There is no conversion between types: the int 1 is not stored as 1.0f, nor the float 1.0f as
// true. An empty value is refused too, and each refusal leaves the member as it was.
TEST(FXMappedPropertyTest, ValuesOfAnotherTypeAreRefused)
{
    float f = 2.5f;
    bool b = true;
    int32_t i = 7;
    std::string s = "kept";
    FXMappedProperty<float> fp{nullptr, &f};
    FXMappedProperty<bool> bp{nullptr, &b};
    FXMappedProperty<int32_t> ip{nullptr, &i};
    FXMappedProperty<std::string> sp{nullptr, &s};

    FXVarValue asInt, asFloat, asString, empty;
    asInt.SetInt(1);
    asFloat.SetFloat(1.0f);
    asString.SetString("x");
    EXPECT_FALSE(fp.SetValue(asInt));
    EXPECT_FALSE(bp.SetValue(asFloat));
    EXPECT_FALSE(ip.SetValue(asString));
    EXPECT_FALSE(sp.SetValue(empty));
    EXPECT_EQ(f, 2.5f);
    EXPECT_TRUE(b);
    EXPECT_EQ(i, 7);
    EXPECT_EQ(s, "kept");

    EXPECT_TRUE(sp.SetValue(asString));
    EXPECT_EQ(s, "x");
    FXVarValue out;
    sp.GetValue(out);
    EXPECT_EQ(out.GetType(), VarType::String);
    EXPECT_STREQ(out.GetString(), "x");
}

// The range 0.01 to 100 belongs to the description only; 500 is stored unchanged, neither clamped
// nor refused.
TEST(FXMappedPropertyTest, FloatRangeDoesNotLimitAValue)
{
    FXFloatMetaProperty meta{"Duration", "Effect duration in seconds", 0.01f, 100.0f};
    float duration = 5.0f;
    FXMappedProperty<float> property{&meta, &duration};
    FXVarValue value;
    value.SetFloat(500.0f);
    EXPECT_TRUE(property.SetValue(value));
    EXPECT_EQ(duration, 500.0f);
}

TEST(FXVarValueTest, BoolIsTheFirstFourBytesAsAFloat)
{
    FXVarValue value;
    value.SetBool(true);
    EXPECT_EQ(value.GetType(), VarType::Bool);
    EXPECT_TRUE(value.GetBool());
    value.SetBool(false);
    EXPECT_FALSE(value.GetBool());
    // Negative zero has its sign bit set but compares equal to zero, so the test must be a float
    // comparison and not a check for zero bits.
    value.SetFloat(-0.0f);
    EXPECT_FALSE(value.GetBool());
    // Any non-zero fraction counts as true; cutting it to an integer first would give 0 and so
    // false.
    value.SetFloat(0.5f);
    EXPECT_TRUE(value.GetBool());

    bool member = false;
    FXMappedProperty<bool> property{nullptr, &member};
    FXVarValue in;
    in.SetBool(true);
    EXPECT_TRUE(property.SetValue(in));
    EXPECT_TRUE(member);
}

// Setting a value replaces both type and content, so the old string is gone after SetInt. AsName
// gives the text of a string or of a known key, and null for an int, an empty value or key 0.
TEST(FXVarValueTest, AssignmentResetsAndNames)
{
    FXVarValue value;
    EXPECT_EQ(value.GetType(), VarType::Empty);
    EXPECT_EQ(value.AsName(), nullptr);
    value.SetString("Gravity");
    EXPECT_STREQ(value.AsName(), "Gravity");
    value.SetInt(3);
    EXPECT_EQ(value.GetType(), VarType::Int);
    EXPECT_STREQ(value.GetString(), "");
    EXPECT_EQ(value.AsName(), nullptr);

    value.SetKey(Dictionary::Instance().GetKey("Wind").GetValue());
    EXPECT_STREQ(value.AsName(), "Wind");
    value.SetKey(0);
    EXPECT_EQ(value.AsName(), nullptr);

    value.Reset();
    EXPECT_EQ(value.GetType(), VarType::Empty);
    EXPECT_EQ(value.GetInt(), 0);
}

TEST(FXVarValueTest, TypeNames)
{
    EXPECT_STREQ(GetVarTypeName(VarType::Float), "VARTYPE_FLOAT");
    EXPECT_STREQ(GetVarTypeName(VarType::Key), "VARTYPE_KEY");
    EXPECT_STREQ(GetVarTypeName(VarType::VaryingColour), "VARTYPE_VARYING_COLOUR");
    EXPECT_EQ(GetVarTypeName(VarType::Empty), nullptr);
    // A value outside the enumeration gives null, like Empty, so callers must be ready for a null
    // name.
    EXPECT_EQ(GetVarTypeName(static_cast<VarType>(-1)), nullptr);
}

TEST(FXMetaPropertyTest, TypesNamesAndEnums)
{
    FXColourMetaProperty colour{"Colour", ""};
    // Takes a name only and supplies its own help text.
    FXDeprecatedMetaProperty deprecated{"Blending"};
    FXTextureMetaProperty texture{"Texture", ""};
    FXVectorMetaProperty offset{"Offset", "", -20.0f, 20.0f};
    FXEnumMetaProperty mode{"UAddressMode", "", {"Clamp", "Wrap"}};

    EXPECT_EQ(colour.GetType(), FXMetaType::Colour);
    EXPECT_TRUE(colour.GetNameKey().IsValid());
    EXPECT_STREQ(colour.GetName(), "Colour");
    EXPECT_STREQ(colour.GetHelp(), "");
    EXPECT_EQ(deprecated.GetType(), FXMetaType::Deprecated);
    EXPECT_STREQ(deprecated.GetHelp(), "Deprecated.");
    EXPECT_EQ(texture.GetType(), FXMetaType::Texture);
    EXPECT_EQ(offset.GetMinimum(), -20.0f);
    EXPECT_EQ(mode.GetType(), FXMetaType::Enum);

    // The comparison ignores case but needs the whole name: "wrap" finds index 1, while the
    // shortened "Clam" and an empty string give -1.
    EXPECT_EQ(FindEnumName(mode.GetValueNames(), "wrap"), 1);
    EXPECT_EQ(FindEnumName(mode.GetValueNames(), "CLAMP"), 0);
    EXPECT_EQ(FindEnumName(mode.GetValueNames(), "Clam"), -1);
    EXPECT_EQ(FindEnumName(mode.GetValueNames(), ""), -1);
}

}  // namespace
