// Effect shaders bound to the scripts of our shader manifest over the null device.
#include <gtest/gtest.h>

#include <string>

#include "engine/prismel/shader.h"
#include "shared/fx/fxmanager.h"
#include "shared/fx/fxproperties.h"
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
    void SetUp() override
    {
        std::string reason;
        ASSERT_TRUE(testsupport::StartTestDevice(false, 64, 64, reason)) << reason;
    }
    void TearDown() override
    {
        FXManager::Shutdown();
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
        if (c.batching)
        {
            ASSERT_TRUE(FXManager::Startup("fxshadertest:", true, false, nullptr));
        }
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
        FXManager::Shutdown();
    }
}

TEST_F(FXShaderTest, PropertiesFollowTheScriptAndATileOfZeroIsOne)
{
    FXPtr<FXShader> shader = new FXShader(Key("fxshader_additive"));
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
        EXPECT_FALSE(shader->GetProperty(2)->SetValue(value));  // an int property only
        shader->ApplyProperties();
        EXPECT_EQ(shader->GetTileX(), c.expectX);
        EXPECT_EQ(shader->GetTileY(), c.expectY);
    }
    // The empty texture name loads "BADFX", which nothing has: a content problem.
    EXPECT_NE(shader->GetTexture().find("BADFX"), std::string::npos);
    EXPECT_EQ(shader->GetTextureHandle(), -1);
    EXPECT_GE(content.Count("Unable to find texture"), 1u);
}

TEST_F(FXShaderTest, VariablesAreWrittenOnlyUnderTheirNameAndType)
{
    FXPtr<FXShader> shader = new FXShader(Key("fxshader_alpha"));
    ASSERT_TRUE(shader->BindByName());
    testsupport::ContentCapture content;
    const pm::Texture* none = nullptr;
    EXPECT_TRUE(shader->SetVariable(Key("tex0"), none));
    EXPECT_EQ(content.Count(), 0u);
    EXPECT_FALSE(shader->SetVariable(Key("tex0"), 1.0f));  // a texture, not a float
    EXPECT_FALSE(shader->SetVariable(Key("glow"), true));
    EXPECT_EQ(content.Count("uses unknown variable"), 2u);
    EXPECT_EQ(content.Count("\"glow\", bool"), 1u);

    // A release unbinds and asks for a new prepare; the next attach binds again.
    shader->Prepare();
    EXPECT_FALSE(shader->NeedsPrepare());
    shader->Release();
    EXPECT_TRUE(shader->NeedsPrepare());
    EXPECT_EQ(shader->GetRenderShader(), nullptr);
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
        EXPECT_EQ(shader->GetPropertyCount(), 3u);
    }
    FXPtr<FXShader> displacement = FXDisplacementShader::CreateDefault("ripple", 0);
    EXPECT_STREQ(displacement->GetName(), "fxshader_displacement");
    EXPECT_NE(displacement->GetTexture().find("ripple"), std::string::npos);
}
}  // namespace
