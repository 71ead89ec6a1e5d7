/*
 * Tests a light effect from its Lua table to the record it keeps in the scene's light manager. The
 * fixture turns a table into a type, and a type into an object that is placed and reset. A test
 * then advances the object and reads colour and position from its record. Classes, type memory and
 * light manager are globals set up before a test body runs, and the lights a test makes are
 * deleted by that test before they are taken down.
 */
#include "shared/fx/fxlight.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/velloc/velloc.h"
#include "fxtestobject.h"
#include "shared/fx/fxlua.h"
#include "shared/fx/fxregistration.h"
#include "shared/renderanim/scenelighting.h"

namespace
{
class FXLightTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterFXClasses();
        FXTypeMemory::Publish(&m_types);
        LightManager::Create();
    }
    // The types are released while the light manager, the type memory and the registrations still
    // exist; the fixture's own destructor would release them too late.
    void TearDown() override
    {
        m_held.clear();
        LightManager::Destroy();
        FXTypeMemory::Publish(nullptr);
        UnregisterFXClasses();
    }

    // The text must define a table called "effect". The Lua state ends with this call, so the type
    // can keep nothing that points into it. PostLoad comes last because it works on the loaded
    // fields.
    FXLightType* Type(const char* lua)
    {
        auto* type = FXType::Create<FXLightType>(m_types, Dictionary::Instance().GetKey("light"));
        m_held.emplace_back(type);
        Velloc state("light test");
        EXPECT_TRUE(EnterFXLuaTable(state, lua, "effect"));
        type->LoadFromLua(state.GetState());
        type->PostLoad();
        return type;
    }
    // The object is placed before Reset, so it starts from its final position. The caller owns the
    // result and deletes it. The check is an EXPECT because ASSERT needs a function returning
    // void.
    FXLightObj* Make(FXLightType* type, const Math::Vector3f& at = {0.0f, 0.0f, 0.0f})
    {
        auto* object = static_cast<FXLightObj*>(type->CreateObject(nullptr, kFXLodHigh));
        EXPECT_NE(object, nullptr);
        Math::Matrix43f transform;
        transform.SetRow(3, at);
        object->SetTransform(transform);
        object->Reset();
        return object;
    }
    // Returns a copy, so a colour taken before an update can be compared with the one after it.
    // The light must have a record.
    static Math::Vector4f Colour(const FXLightObj& light) { return light.GetLight()->colour; }

    // The first member and so the last destroyed: the pool outlives the type memory and the held
    // types.
    FXPublishedPool m_objects{50};
    FXTypeMemory m_types;
    std::vector<FXPtr<FXType>> m_held;
};

constexpr const char* kDurationOnly = R"(effect = {
    class = "FXLightType",
    { name = "Duration", type = "VARTYPE_FLOAT", value = 2 },
})";

// Only "Duration": a white light of radius 1 and intensity 1 at the object's position, which
// goes out (its record removed) when the object is deleted.
TEST_F(FXLightTest, DurationOnlyGivesAWhiteLightOfRadiusOne)
{
    FXLightType* type = Type(kDurationOnly);
    EXPECT_FLOAT_EQ(type->GetDuration(), 2.0f);
    EXPECT_EQ(type->GetRenderPassMask(), 5u);
    // Counting from here avoids assuming that a new manager holds no lights.
    const size_t before = LightManager::Instance()->GetLightCount();
    FXLightObj* light = Make(type, {3.0f, 4.0f, 5.0f});
    ASSERT_NE(light->GetLight(), nullptr);
    EXPECT_EQ(LightManager::Instance()->GetLightCount(), before + 1);
    EXPECT_EQ(light->GetLight()->GetName(), Dictionary::Instance().GetKey(FXLightType::kLightName));
    light->Update(0.5f, false);
    EXPECT_FLOAT_EQ(light->GetCurrentRadius(), 1.0f);
    EXPECT_EQ(light->GetLight()->GetPosition(), (Math::Vector3f{3.0f, 4.0f, 5.0f}));
    EXPECT_EQ(Colour(*light), (Math::Vector4f{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_TRUE(light->ComputeBounds());
    // The box is as wide as the radius, 1, and not as the diameter.
    EXPECT_FLOAT_EQ(light->m_boundsMax.x - light->m_boundsMin.x, 1.0f);
    delete light;
    EXPECT_EQ(LightManager::Instance()->GetLightCount(), before);
}

// At age Duration the light is finished and keeps the colour of the update before.
TEST_F(FXLightTest, FinishesAtDurationKeepingTheLastColour)
{
    FXLightType* type = Type(R"(effect = {
        { name = "Duration", type = "VARTYPE_FLOAT", value = 1 },
        { name = "Colour", type = "VARTYPE_ARRAY_TIMECOLOUR",
          value = { entry_00 = { 0, 255, 0, 0, 255 }, entry_01 = { 1, 0, 0, 255, 255 } } },
        { name = "Offset", type = "VARTYPE_ARRAY_TIMEVECTOR3",
          value = { entry_00 = { 0, 0, 2, 0 }, entry_01 = { 1, 0, 2, 0 } } },
    })");
    FXLightObj* light = Make(type, {1.0f, 0.0f, 0.0f});
    // Halfway from red to blue gives about 0.5 of both; the tolerance allows for colours packed in
    // 8 bits. The position is the object's (1, 0, 0) plus the constant offset (0, 2, 0).
    light->Update(0.5f, false);
    const Math::Vector4f half = Colour(*light);
    EXPECT_NEAR(half.x, 0.5f, 0.01f);
    EXPECT_NEAR(half.z, 0.5f, 0.01f);
    EXPECT_EQ(light->GetLight()->GetPosition(), (Math::Vector3f{1.0f, 2.0f, 0.0f}));
    // 0.5 + 0.5 is exact in binary, so the age meets the duration exactly. Had the curve been read
    // once more the colour would be blue, so comparing with half shows that the record was left
    // alone.
    light->Update(0.5f, false);
    EXPECT_TRUE(light->m_finished);
    EXPECT_EQ(Colour(*light), half);
    delete light;
}

// The record colour: the packed bytes over 255 times the intensity, alpha last.
TEST_F(FXLightTest, RecordColourScalesTheBytesByTheIntensity)
{
    // The top byte is alpha: 0x80 is 128, and 128 / 255 * 2 = 1.0039216. Results above 1 are not
    // clamped.
    const Math::Vector4f c = FXLightObj::RecordColour(0x80FF0000u, 2.0f);
    EXPECT_FLOAT_EQ(c.x, 2.0f);
    EXPECT_FLOAT_EQ(c.y, 0.0f);
    EXPECT_FLOAT_EQ(c.z, 0.0f);
    EXPECT_NEAR(c.w, 1.0039216f, 1e-6f);
}

// A hidden light writes black (alpha kept at the intensity) on every update; shown again it
// gets its curve colour back at once.
TEST_F(FXLightTest, HiddenLightWritesBlack)
{
    FXLightType* type = Type(R"(effect = {
        { name = "Intensity_Multiplier", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 3, 1, 3 } },
    })");
    FXLightObj* light = Make(type);
    // The record changes at once, without an update. The intensity curve is 3 throughout, which is
    // why alpha stays at 3.
    light->SetVisible(false);
    EXPECT_EQ(Colour(*light), (Math::Vector4f{0.0f, 0.0f, 0.0f, 3.0f}));
    // An update reads the curves again and must not bring the colour back while the light is
    // hidden.
    light->Update(0.5f, false);
    EXPECT_EQ(Colour(*light), (Math::Vector4f{0.0f, 0.0f, 0.0f, 3.0f}));
    light->SetVisible(true);
    EXPECT_EQ(Colour(*light), (Math::Vector4f{3.0f, 3.0f, 3.0f, 3.0f}));
    delete light;
}

// Looping: the age wraps; a stop request finishes the light at its next update.
TEST_F(FXLightTest, LoopingLightWrapsAndStops)
{
    FXLightType* type = Type(R"(effect = {
        { name = "Duration", type = "VARTYPE_FLOAT", value = 1 },
        { name = "Loop", type = "VARTYPE_BOOL", value = 1 },
    })");
    FXLightObj* light = Make(type);
    light->Update(0.75f, false);
    // 0.75 + 0.5 = 1.25, which wraps to 0.25.
    light->Update(0.5f, false);
    EXPECT_NEAR(light->GetAge(), 0.25f, 1e-5f);
    EXPECT_FALSE(light->m_finished);
    light->MarkStopped();
    // This step takes the age to about 0.26, far from the end, so it is the stop request that
    // finishes the light.
    light->Update(0.01f, false);
    EXPECT_TRUE(light->m_finished);
    delete light;
}

// A light of radius 0 keeps an object radius of 0.01; without scene lighting it has no record.
TEST_F(FXLightTest, ZeroRadiusAndNoSceneLighting)
{
    FXLightType* type = Type(R"(effect = {
        { name = "Radius", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 0, 1, 0 } },
    })");
    FXLightObj* light = Make(type);
    light->ComputeBounds();
    EXPECT_FLOAT_EQ(light->m_radius, 0.01f);
    delete light;
    // The first light is deleted before this, while the manager can still remove its record.
    // TearDown calls Destroy again, so Destroy has to accept that there is no manager.
    LightManager::Destroy();
    FXLightObj* unlit = Make(type);
    EXPECT_EQ(unlit->GetLight(), nullptr);
    // Updating and deleting have to work without a record; running through is the check.
    unlit->Update(0.1f, false);
    delete unlit;
}
}  // namespace
