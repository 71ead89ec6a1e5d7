/*
 * Exercises the lens flare component: creation through its class record, loading from Lua and
 * binary, the blend values that PostLoad takes from the shader's name, and the passing on of
 * Prepare to that shader. SetUp registers the classes, publishes a type memory and installs a name
 * lookup over g_named, and TearDown undoes this. What the helpers make stays referenced in m_held
 * until then, so tests use plain pointers and delete nothing. A shader has to be made with Shader
 * before a table or stream that names it is read.
 */
#include "shared/fx/fxcomponent.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/filesystem/ramstream.h"
#include "engine/velloc/velloc.h"
#include "shared/fx/bytestream.h"
#include "shared/fx/fxlua.h"
#include "shared/fx/fxregistration.h"
#include "shared/fx/fxshader.h"
#include "shared/fx/fxtype.h"

namespace
{
// Holds plain pointers without references; m_held keeps the objects alive. It stands at namespace
// scope because FindNamed is a free function and gets nothing but the name.
std::map<std::string, FXBase*> g_named;

FXNodeObject* FindNamed(const char* name)
{
    // find, unlike operator[], adds no entry for an unknown name, so "fxshader_none" stays unknown
    // in the Lua test.
    const auto found = g_named.find(name);
    return found != g_named.end() ? found->second : nullptr;
}

class FXComponentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterFXClasses();
        FXTypeMemory::Publish(&m_types);
        g_named.clear();
        SetFXNodeLookup(&FindNamed);
    }
    // The order matters: the lookup goes before the map it reads, and the held objects are
    // released while the type memory is still published and the classes are still registered.
    void TearDown() override
    {
        SetFXNodeLookup(nullptr);
        g_named.clear();
        m_held.clear();
        FXTypeMemory::Publish(nullptr);
        UnregisterFXClasses();
    }

    // Creates through the record, as any class looked up by name, so registration must have run.
    // The static_cast holds because the record was looked up by this class's own name.
    FXLensFlareComponent* Component(const char* name = "spot")
    {
        const FXClassInfo* record = FindFXClassRecord(FXLensFlareComponent::kClassName);
        EXPECT_NE(record, nullptr);
        auto* made = static_cast<FXLensFlareComponent*>(
            record->create(Dictionary::Instance().GetKey(name), nullptr));
        m_held.emplace_back(made);
        return made;
    }
    // An unbound shader of that name (the names alone select the blend values).
    FXShader* Shader(const char* name)
    {
        auto* shader = new FXShader(Dictionary::Instance().GetKey(name));
        m_held.emplace_back(shader);
        // A second shader of the same name takes over the map entry, while the first stays alive
        // in m_held.
        g_named[name] = shader;
        return shader;
    }

    // Declared before m_held and therefore destroyed after it, which matches the order in
    // TearDown.
    FXTypeMemory m_types;
    std::vector<FXPtr<FXBase>> m_held;
};

TEST_F(FXComponentTest, MadeByItsRecordWithTheDefaults)
{
    const FXClassInfo* record = FindFXClassRecord(FXLensFlareComponent::kClassName);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->typeId, FXTypeIds::kComponent);
    FXLensFlareComponent* spot = Component();
    ASSERT_NE(spot, nullptr);
    // Written as a number, so a change of the id fails here even if the constant changes with it.
    EXPECT_EQ(spot->GetTypeId(), 5);
    EXPECT_EQ(spot->GetClassInfo(), record);
    EXPECT_STREQ(spot->GetName(), "spot");
    EXPECT_EQ(spot->GetOwner(), 0u);
    EXPECT_TRUE(spot->IsEnabled());
    EXPECT_TRUE(spot->NeedsPrepare());
    EXPECT_TRUE(spot->IsTransformNeutral());
    EXPECT_EQ(spot->GetShader(), nullptr);
    EXPECT_EQ(spot->m_offset, 1.0f);
    EXPECT_EQ(spot->m_scale, 0.1f);
    EXPECT_EQ(spot->m_rotation, 1.0f);
    EXPECT_EQ(spot->m_blendVarsX, 0.0f);
    EXPECT_EQ(spot->m_blendVarsY, 0.0f);
    EXPECT_EQ(spot->CountTypes(), 1);
    spot->SetEnabled(false);
    spot->SetOwner(9);
    EXPECT_FALSE(spot->IsEnabled());
    EXPECT_EQ(spot->GetOwner(), 9u);
}

// The Lua table sets the three values and names the shader; without "Shader", or naming
// something that is not a shader, the spot ends with "fxshader_none" and blend values (0, 0).
TEST_F(FXComponentTest, LuaTableSetsValuesAndShader)
{
    Shader("fxshader_additive");
    // The lookup succeeds for this name but yields a component, so the third case covers a node of
    // the wrong class and not a missing one.
    g_named["not_a_shader"] = Component("not_a_shader");
    struct Case
    {
        const char* shaderLine;
        const char* shader;
        float blendY;
    };
    const Case cases[] = {
        {R"({ name = "Shader", type = "VARTYPE_STRING", value = "fxshader_additive" },)",
         "fxshader_additive", 1.0f},
        {"", "fxshader_none", 0.0f},
        {R"({ name = "Shader", type = "VARTYPE_STRING", value = "not_a_shader" },)",
         "fxshader_none", 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shader);
        // With an empty shaderLine the last entry ends in a comma before the closing brace, which
        // Lua allows.
        const std::string text = std::string(R"(spot = {
            { name = "Offset", type = "VARTYPE_FLOAT", value = -0.5 },
            { name = "Scale", type = "VARTYPE_FLOAT", value = 0.25 },
            { name = "Rotation", type = "VARTYPE_FLOAT", value = 3 },
            )") + c.shaderLine + "}";
        Velloc state;
        ASSERT_TRUE(EnterFXLuaTable(state, text.c_str(), "spot"));
        FXLensFlareComponent* spot = Component();
        spot->LoadFromLua(state.GetState());
        // PostLoad has to follow the load, because it works from the shader that the table named.
        spot->PostLoad();
        EXPECT_EQ(spot->m_offset, -0.5f);
        EXPECT_EQ(spot->m_scale, 0.25f);
        EXPECT_EQ(spot->m_rotation, 3.0f);
        ASSERT_NE(spot->GetShader(), nullptr);
        EXPECT_STREQ(spot->GetShader()->GetName(), c.shader);
        EXPECT_EQ(spot->m_blendVarsX, 0.0f);
        EXPECT_EQ(spot->m_blendVarsY, c.blendY);
    }
}

// Alpha names, and the debug one, give (1, -1), additive names give (0, 1), and the other names
// listed give (0, 0). BuildFlare decides by such a pair whether to fade colour or alpha.
TEST_F(FXComponentTest, BlendValuesByShaderName)
{
    struct Case
    {
        const char* name;
        float x;
        float y;
    };
    const Case cases[] = {
        {"fxshader_alpha", 1.0f, -1.0f},
        {"fxshader_alpha_nofilter", 1.0f, -1.0f},
        {"fxshader_debug", 1.0f, -1.0f},
        {"fxshader_additive", 0.0f, 1.0f},
        {"fxshader_additive_nofilter", 0.0f, 1.0f},
        {"fxshader_depthadditive", 0.0f, 1.0f},
        {"fxshader_none", 0.0f, 0.0f},
        {"fxshader_multiply", 0.0f, 0.0f},
        {"my_own_flare", 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FXLensFlareComponent* spot = Component();
        // 7 is in no expected pair, so a result of (0, 0) proves that PostLoad wrote the zeros.
        spot->m_blendVarsX = 7.0f;
        spot->m_blendVarsY = 7.0f;
        spot->SetShader(Shader(c.name));
        spot->PostLoad();
        EXPECT_EQ(spot->m_blendVarsX, c.x);
        EXPECT_EQ(spot->m_blendVarsY, c.y);
        EXPECT_EQ(spot->CountTypes(), 2);
    }
}

// Without a shader the blend values stay as they were loaded.
TEST_F(FXComponentTest, DefaultShaderKeepsBlendValues)
{
    FXLensFlareComponent* spot = Component();
    spot->m_blendVarsX = 0.5f;
    // A shader set beforehand under the name "fxshader_none" would turn 0.5 into 0; the one that
    // PostLoad itself fills in does not.
    spot->PostLoad();
    ASSERT_NE(spot->GetShader(), nullptr);
    EXPECT_STREQ(spot->GetShader()->GetName(), "fxshader_none");
    EXPECT_EQ(spot->m_blendVarsX, 0.5f);
}

TEST_F(FXComponentTest, PrepareAndReleasePassToTheShader)
{
    FXLensFlareComponent* spot = Component();
    FXShader* shader = Shader("fxshader_alpha");
    spot->SetShader(shader);
    ASSERT_TRUE(shader->NeedsPrepare());
    spot->Prepare();
    EXPECT_FALSE(spot->NeedsPrepare());
    EXPECT_FALSE(shader->NeedsPrepare());
    // Release does not ask for a new Prepare: the flag stays false.
    spot->Release();
    EXPECT_FALSE(spot->NeedsPrepare());

    spot->BuildProperties();
    ASSERT_EQ(spot->GetPropertyCount(), 4u);
    // The position in this list is the expected property index, so reordering the properties fails
    // here. The two blend values are not among the four.
    const char* names[] = {"Offset", "Scale", "Rotation", "Shader"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(spot->FindPropertyIndex(Dictionary::Instance().GetKey(names[i])), i);
    // The three numbers refer to no node, so Shader gives the single entry.
    std::vector<FXProperty*> references;
    spot->CollectReferences(references);
    ASSERT_EQ(references.size(), 1u);
    EXPECT_EQ(references[0]->GetNode(), shader);
}

// The binary form keeps the values; blend values read from the file give way to the shader's.
TEST_F(FXComponentTest, BinaryFormKeepsTheFields)
{
    FXLensFlareComponent* spot = Component("flare_spot");
    spot->m_offset = -1.0f;
    spot->m_scale = 0.3f;
    spot->m_rotation = 2.0f;
    // No shader name gives 5 and 6, so the (1, -1) at the end can come only from PostLoad.
    spot->m_blendVarsX = 5.0f;
    spot->m_blendVarsY = 6.0f;
    spot->SetShader(Shader("fxshader_alpha"));
    fs::RamStream out;
    ASSERT_TRUE(out.Open(1024));
    std::string error;
    ASSERT_TRUE(fx::WriteBinaryEffect(out, spot, &error)) << error;
    // Attached to the buffer of out, which is declared earlier and so outlives it.
    fs::RamStream in;
    ASSERT_TRUE(in.Attach(out.GetBuffer(), out.GetBufferLength()));
    FXPtr<FXBase> read = fx::ReadBinaryEffect(in, "spot");
    auto* copy = dynamic_cast<FXLensFlareComponent*>(read.Get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_offset, -1.0f);
    EXPECT_EQ(copy->m_scale, 0.3f);
    EXPECT_EQ(copy->m_rotation, 2.0f);
    // Checked before PostLoad, so the reader itself must have resolved the name and no default can
    // stand in for it.
    ASSERT_NE(copy->GetShader(), nullptr);
    EXPECT_STREQ(copy->GetShader()->GetName(), "fxshader_alpha");
    copy->PostLoad();
    EXPECT_EQ(copy->m_blendVarsX, 1.0f);
    EXPECT_EQ(copy->m_blendVarsY, -1.0f);
}
}  // namespace
