// Effect shaders bound to the scripts of our shader manifest over the null device.
#include <gtest/gtest.h>

#include <string>

#include "engine/math/camera.h"
#include "engine/prismel/rendersurface.h"
#include "engine/prismel/shader.h"
#include "engine/prismel/shadermanifest.h"
#include "engine/velloc/velloc.h"
#include "fxtestobject.h"
#include "shared/fx/fxbatchrenderer.h"
#include "shared/fx/fxdisplacement.h"
#include "shared/fx/fxlua.h"
#include "shared/fx/fxmanager.h"
#include "shared/fx/fxproperties.h"
#include "shared/fx/fxregistration.h"
#include "shared/fx/fxshader.h"
#include "support/contentcapture.h"
#include "support/renderdevice.h"
#include "support/tracecapture.h"

namespace
{
Dictionary::Key Key(const char* name)
{
    return Dictionary::Instance().GetKey(name);
}

class FXShaderTest : public ::testing::Test
{
protected:
    // A failed ASSERT here keeps the test body from running, but TearDown is still called, so it
    // has to cope with a half-started fixture.
    void SetUp() override
    {
        std::string reason;
        ASSERT_TRUE(testsupport::StartTestDevice(false, 64, 64, reason)) << reason;
    }
    void TearDown() override
    {
        // Manager first, shader database next, device last: whatever the first two give up is
        // given up while the device still exists. The call also covers a test that left early
        // through an ASSERT with the manager running, and tests that started none.
        FXManager::Shutdown();
        // A test may have put a manifest of its own in place of ours.
        pm::ShaderDatabase::Instance().Unload();
        testsupport::StopTestDevice();
    }
};

TEST_F(FXShaderTest, PackableShadersBindTheBatchedScriptWhileBatching)
{
    struct Case
    {
        const char* name;
        bool batching;
        const char* bound;  // null: not bound
    };
    // While batching, alpha, additive_nofilter and none give way to one shared script. Multiply
    // keeps its own even then, and alpha gets its own back as soon as batching is off.
    const Case cases[] = {
        {"fxshader_alpha", true, "fxshader_batched"},
        {"fxshader_additive_nofilter", true, "fxshader_batched"},
        {"fxshader_none", true, "fxshader_batched"},
        {"fxshader_alpha", false, "fxshader_alpha"},
        {"fxshader_multiply", true, "fxshader_multiply"},
        {"fxshader_alphaui", true, nullptr},  // its own script, which our manifest lacks
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + (c.batching ? " batching" : ""));
        // Only the batching rows start a manager. The fourth row runs with none at all and so has
        // to bind the script of its own name.
        if (c.batching)
        {
            ASSERT_TRUE(FXManager::Startup("fxshadertest:", true, false, nullptr));
        }
        // Opened after Startup, so that the count below is about the creation of this one shader.
        testsupport::TraceCapture trace("FXShader: Shader '");
        FXPtr<FXBase> base = FXShader::Create(Key(c.name), nullptr);
        auto* shader = static_cast<FXShader*>(base.Get());
        if (c.bound == nullptr)
        {
            EXPECT_EQ(shader->GetRenderShader(), nullptr);
            EXPECT_EQ(trace.Count(), 1u);
        }
        else
        {
            ASSERT_NE(shader->GetRenderShader(), nullptr);
            EXPECT_EQ(shader->GetRenderShader()->GetName(), c.bound);
            EXPECT_TRUE(shader->GetVariableBuffer().IsSetUp());
        }
        // Each row ends without a manager, otherwise the row with batching off would inherit the
        // batching of the row before it. The shader is still held at this point and is released
        // after the manager has gone.
        FXManager::Shutdown();
    }
}

TEST_F(FXShaderTest, PropertiesFollowTheScriptAndATileOfZeroIsOne)
{
    FXPtr<FXShader> shader = new FXShader(Key("fxshader_additive"));
    // Binding comes first because the properties are built from the variables of the bound script.
    ASSERT_TRUE(shader->BindByName());
    shader->BuildProperties();
    // The script's texture, then the tile grid it does not declare itself.
    ASSERT_EQ(shader->GetPropertyCount(), 3u);
    EXPECT_EQ(shader->GetProperty(0)->GetMetaProperty()->GetType(), FXMetaType::Texture);
    EXPECT_EQ(shader->FindPropertyIndex(Key("TileX")), 1u);
    EXPECT_EQ(shader->FindPropertyIndex(Key("TileY")), 2u);
    EXPECT_FALSE(shader->HasTileVariables());
    shader->BuildProperties();  // once only
    EXPECT_EQ(shader->GetPropertyCount(), 3u);

    struct Case
    {
        int32_t tileX;
        int32_t tileY;
        float expectX;
        float expectY;
    };
    // Two rows hold one zero each, so the replacement by 1 is seen for X and Y separately: {0, 4}
    // reads back as 1 and 4, {2, 0} as 2 and 1. The third row shows that other values pass
    // unchanged, only turned into floats.
    const Case cases[] = {{0, 4, 1.0f, 4.0f}, {2, 0, 2.0f, 1.0f}, {3, 5, 3.0f, 5.0f}};
    testsupport::ContentCapture content;
    for (const Case& c : cases)
    {
        FXVarValue value;
        value.SetInt(c.tileX);
        ASSERT_TRUE(shader->GetProperty(1)->SetValue(value));
        value.SetInt(c.tileY);
        ASSERT_TRUE(shader->GetProperty(2)->SetValue(value));
        value.SetFloat(1.0f);
        // The refused value must also leave the property as it was: in the first row TileY still
        // gives 4 below, not 1.
        EXPECT_FALSE(shader->GetProperty(2)->SetValue(value));  // an int property only
        // The tile getters and the texture name are read only after this call, which carries the
        // property values over into the shader.
        shader->ApplyProperties();
        EXPECT_EQ(shader->GetTileX(), c.expectX);
        EXPECT_EQ(shader->GetTileY(), c.expectY);
    }
    // The empty texture name loads "BADFX", which nothing has: a content problem.
    EXPECT_NE(shader->GetTexture().find("BADFX"), std::string::npos);
    EXPECT_EQ(shader->GetTextureHandle(), -1);
    // A lower bound only, since ApplyProperties ran once for each of the three rows and the test
    // does not fix how often the failed load is reported.
    EXPECT_GE(content.Count("Unable to find texture"), 1u);
}

TEST_F(FXShaderTest, VariablesAreWrittenOnlyUnderTheirNameAndType)
{
    FXPtr<FXShader> shader = new FXShader(Key("fxshader_alpha"));
    ASSERT_TRUE(shader->BindByName());
    testsupport::ContentCapture content;
    // A typed pointer, because the variable is matched by type as well as by name and a bare
    // nullptr would not say that a texture is meant. Setting no texture is a valid write.
    const pm::Texture* none = nullptr;
    EXPECT_TRUE(shader->SetVariable(Key("tex0"), none));
    EXPECT_EQ(content.Count(), 0u);
    EXPECT_FALSE(shader->SetVariable(Key("tex0"), 1.0f));  // a texture, not a float
    EXPECT_FALSE(shader->SetVariable(Key("glow"), true));
    // A known name with the wrong type and a name the script lacks end in the same message, hence
    // two.
    EXPECT_EQ(content.Count("uses unknown variable"), 2u);
    EXPECT_EQ(content.Count("\"glow\", bool"), 1u);

    // A release unbinds and asks for a new prepare; the next attach binds again.
    shader->Prepare();
    EXPECT_FALSE(shader->NeedsPrepare());
    shader->Release();
    EXPECT_TRUE(shader->NeedsPrepare());
    EXPECT_EQ(shader->GetRenderShader(), nullptr);
    // No BindByName is needed here: the shader finds its script again by the name it kept through
    // the release.
    shader->Attach(nullptr);
    EXPECT_NE(shader->GetRenderShader(), nullptr);
}

TEST_F(FXShaderTest, DefaultShadersAreBoundAndNamedByBlendMode)
{
    struct Case
    {
        int32_t mode;
        const char* name;
    };
    // The last row takes a mode that has no shader of its own here and falls back to the one for
    // kFXBlendNone.
    const Case cases[] = {{kFXBlendNone, "fxshader_none"},
                          {kFXBlendAlpha, "fxshader_alpha"},
                          {kFXBlendAdditive, "fxshader_additive"},
                          {kFXBlendMultiply, "fxshader_multiply"},
                          {9, "fxshader_none"}};
    for (const Case& c : cases)
    {
        FXPtr<FXShader> shader = FXShader::CreateDefault(c.mode, 5);
        EXPECT_STREQ(shader->GetName(), c.name);
        EXPECT_EQ(shader->GetOwner(), 5u);
        ASSERT_NE(shader->GetRenderShader(), nullptr) << c.name;
        // Three properties without a call of BuildProperties: CreateDefault hands out a shader
        // that is already bound and has its texture and tile properties.
        EXPECT_EQ(shader->GetPropertyCount(), 3u);
    }
    FXPtr<FXShader> displacement = FXDisplacementShader::CreateDefault("ripple", 0);
    EXPECT_STREQ(displacement->GetName(), "fxshader_displacement");
    EXPECT_NE(displacement->GetTexture().find("ripple"), std::string::npos);
}

// The texture a variable of the shader's buffer holds (null for none or no such variable).
const pm::Texture* TextureVariable(const FXShader& shader, const char* name)
{
    // The lookup needs name, count and type to agree. It gives the address of the slot, and the
    // slot holds the texture pointer, hence the extra dereference. A missing variable and an empty
    // slot both come back as null, so a caller cannot tell them apart.
    const void* at = shader.GetVariableBuffer().GetVoidPtr(
        RunTimeStruct::Ref(Key(name), 1, RunTimeStruct::GetTypeInfo_pm_Texture()));
    return at != nullptr ? *static_cast<const pm::Texture* const*>(at) : nullptr;
}

// A script that declares "tex0" before two more texture variables: the shader's texture is
// "tex0"'s, from its properties and from a Lua table alike, and the other two load nothing.
TEST_F(FXShaderTest, TheTextureIsTex0WhereverTheScriptDeclaresIt)
{
    // This one-shader manifest takes the place of the shared one until the fixture's TearDown
    // unloads the database.
    pm::ShaderManifest manifest;
    pm::ShaderManifest::Entry entry;
    entry.name = "fxtest_textures";
    entry.script = entry.name;
    entry.techniques.push_back({"default", "fxshader.vert", "fxshader.frag", pm::TechniqueState{}});
    // With "tex0" in front, a shader that simply kept the last texture it met would end up with
    // the one of "noiseTex".
    entry.variables = {{"tex0", 9, 1}, {"srcTex", 9, 1}, {"noiseTex", 9, 1}};
    manifest.shaders.push_back(entry);
    pm::ShaderDatabase::Instance().Assign(manifest, "DATA:Shaders");

    FXPtr<FXShader> shader = new FXShader(Key("fxtest_textures"));
    ASSERT_TRUE(shader->BindByName());
    shader->BuildProperties();
    struct Value
    {
        const char* variable;
        const char* texture;
    };
    // Each variable gets a file name of its own, so the name the shader reports tells which
    // variable it came from.
    for (const Value v :
         {Value{"tex0", "own.dds"}, Value{"srcTex", "source.dds"}, Value{"noiseTex", "noise.dds"}})
    {
        const size_t index = shader->FindPropertyIndex(Key(v.variable));
        ASSERT_NE(index, FXBase::kNoProperty) << v.variable;
        FXVarValue value;
        value.SetString(v.texture);
        ASSERT_TRUE(shader->GetProperty(index)->SetValue(value));
    }
    {
        // The capture lives in its own scope, so the Lua half below starts counting from zero
        // again.
        testsupport::ContentCapture content;
        shader->ApplyProperties();
        EXPECT_NE(shader->GetTexture().find("own.dds"), std::string::npos) << shader->GetTexture();
        // Only "tex0" was looked for (and, with no manager, not found).
        EXPECT_EQ(content.Count("Unable to find texture"), 1u);
        EXPECT_EQ(content.Count("noise.dds"), 0u);
    }

    const char* text = R"(shader = {
        { name = "tex0", type = "VARTYPE_STRING", value = "lua_own.dds" },
        { name = "srcTex", type = "VARTYPE_STRING", value = "lua_source.dds" },
        { name = "noiseTex", type = "VARTYPE_STRING", value = "lua_noise.dds" },
    })";
    Velloc state("shader test");
    ASSERT_TRUE(EnterFXLuaTable(state, text, "shader"));
    testsupport::ContentCapture content;
    // ApplyProperties is not called after this: loading from the table has to apply the values by
    // itself, and again look for one texture only.
    shader->LoadFromLua(state.GetState());
    EXPECT_NE(shader->GetTexture().find("lua_own.dds"), std::string::npos) << shader->GetTexture();
    EXPECT_EQ(content.Count("Unable to find texture"), 1u);
}

// Our displacement script lists "tex0" first: the default displacement shader takes its
// texture from it alone, and the pass still hands the shader the frame copy as "srcTex" and
// its noise as "noiseTex".
TEST_F(FXShaderTest, TheDisplacementPassSetsItsOwnTextures)
{
    RegisterFXClasses();
    FXTypeMemory types;
    FXTypeMemory::Publish(&types);
    {
        // The inner scope makes the held type, the manager, the renderer and the object pool go
        // before the type memory is withdrawn and the classes are unregistered.
        FXPublishedPool objects{4};
        FXBatchRenderer renderer;
        ASSERT_TRUE(renderer.IsEnabled());
        FXBatchRenderer::SetInstance(&renderer);
        FXDisplacementManager manager;
        FXDisplacementManager::SetInstance(&manager);
        manager.SetNoDisplacement(false);

        testsupport::ContentCapture content;
        FXPtr<FXType> held =
            FXType::Create<FXDisplacementType>(types, Dictionary::Instance().GetKey("haze"));
        auto* type = static_cast<FXDisplacementType*>(held.Get());
        type->m_duration = 2.0f;
        // No shader was given to the type, so the one it has after this call is the default one.
        type->PostLoad();
        FXDisplacementShader* shader = type->GetShader();
        ASSERT_NE(shader, nullptr);
        ASSERT_NE(shader->GetRenderShader(), nullptr);
        EXPECT_EQ(content.Count("Unable to find texture"), 1u);  // its own texture only

        auto* object = static_cast<FXDisplacementObj*>(type->CreateObject(nullptr, kFXLodHigh));
        ASSERT_NE(object, nullptr);
        Math::Matrix43f transform;
        transform.SetRow(3, {0.0f, 0.0f, 10.0f});
        object->SetTransform(transform);
        object->Reset();
        // Half a second into a duration of two, so the object is still running when it is
        // rendered.
        object->Update(0.5f, false);
        FXRenderContext context;
        // Rendering only puts the object in the manager's queue. The shader's textures are set
        // when the manager displays the queue, which is why they are checked after Display.
        object->Render(context);
        ASSERT_EQ(manager.GetQueue().size(), 1u);
        renderer.BeginFrame();
        manager.Display(Math::Camera());
        EXPECT_NE(TextureVariable(*shader, "noiseTex"), nullptr);
        ASSERT_NE(manager.GetCopy(), nullptr);
        EXPECT_EQ(TextureVariable(*shader, "srcTex"), manager.GetCopy()->GetTexture());
        // The object goes while its type, its pool and the manager are still there. The two
        // instance pointers are then cleared before the locals they point to are destroyed.
        delete object;
        FXDisplacementManager::SetInstance(nullptr);
        FXBatchRenderer::SetInstance(nullptr);
    }
    FXTypeMemory::Publish(nullptr);
    UnregisterFXClasses();
}
}  // namespace
