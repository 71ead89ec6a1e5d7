#include "shared/renderanim/subsystemhelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "engine/velloc/velloc.h"
#include "shared/dataconditionaction/commandbpdatabase.h"
#include "shared/dataconditionaction/dcaaction.h"
#include "shared/renderanim/atmosphere.h"
#include "shared/renderanim/splatcompositorinterface.h"
#include "shared/renderanim/splatmarkerupdate.h"

namespace
{
// Markers by name, each with its transform.
class MarkerContext : public dca::Context
{
public:
    // The index returned is the position in m_transforms, counted from 0. Adding a name again
    // points the name at the new transform, while the old index keeps its own.
    int32_t Add(const char* name, const Math::Matrix43f& transform)
    {
        const auto index = static_cast<int32_t>(m_transforms.size());
        m_names[dca::GetKey(name)] = index;
        m_transforms.push_back(transform);
        return index;
    }
    const char* GetName() const override { return "markers"; }
    int32_t FindMarker(const char* name) const override
    {
        const auto found = m_names.find(dca::GetKey(name));
        return found != m_names.end() ? found->second : -1;
    }
    bool GetMarkerTransform(int32_t marker, Math::Matrix43f& out) override
    {
        // An index out of range, -1 included, gives the identity and still reports success, so a
        // placement with unknown markers resolves at the origin here instead of failing.
        out = marker >= 0 && marker < static_cast<int32_t>(m_transforms.size())
                  ? m_transforms[static_cast<size_t>(marker)]
                  : Math::Matrix43f::Identity();
        return true;
    }
    bool IntersectRay(const Math::Rayf&, Math::Vector3f&) const override { return false; }

private:
    std::map<dca::Key, int32_t> m_names;
    std::vector<Math::Matrix43f> m_transforms;
};

// Records every colour it is given.
class RecordingCompositor : public SplatCompositorInterface
{
public:
    // SetInstance hands back the compositor it replaces, and the destructor puts that one back.
    // Nested recorders must therefore end in the reverse order of their creation, as locals do.
    RecordingCompositor() : m_previous(SetInstance(this)) {}
    ~RecordingCompositor() override { SetInstance(m_previous); }
    // A colour is stored and recorded just when the handle still finds its splat; for another
    // handle the call returns false and the list stays as it was.
    bool SetColour(const Handle& splat, const uint32_t& colour) override
    {
        if (uint32_t* stored = m_splats.Get(splat))
        {
            *stored = colour;
            colours.push_back(colour);
            return true;
        }
        return false;
    }
    Handle MakeSplat()
    {
        Handle made;
        // The starting colour 0 goes straight into the handle list and not into colours, so the
        // first recorded entry comes from the code under test.
        m_splats.Allocate(made, 0u);
        return made;
    }

    std::vector<uint32_t> colours;

private:
    SplatCompositorInterface* m_previous;
    ast::HandleList<uint32_t> m_splats;
};

// Fills in the overrides with empty bodies, so that a test can build an update and look at the
// constructor and ApplyFade alone.
class TestSplatUpdate : public SplatMarkerUpdate
{
public:
    using SplatMarkerUpdate::SplatMarkerUpdate;
    bool Update(dca::Context&, float) override { return true; }
    void SetOption(uint8_t) override {}
    void Stop() override {}
};

// Row 0 is the x axis and is stored as given, without normalising, so a test can pass long, tiny
// or zero axes.
Math::Matrix43f WithXAxis(float x, float y, float z)
{
    Math::Matrix43f m;
    m.SetRow(0, {x, y, z});
    return m;
}

// The two marker names are fixed, so a context needs "spot" and "facing" for the lookups to
// succeed. Rotation and delta are degrees written as text.
SplatArguments Arguments(const char* rotation, const char* delta, const char* random)
{
    return {dca::GetKey("spot"), dca::GetKey("facing"), dca::GetKey(rotation), dca::GetKey(delta),
            dca::GetKey(random)};
}
}  // namespace

TEST(SubsystemHelpers, SetBitWritesOneBitOfTheWords)
{
    ast::BitVector vector(64);
    // Bit 37 lies in word 37 / 32 = 1, at position 37 - 32 = 5.
    BitVectorSetBit(37, vector, true);
    EXPECT_EQ(vector.Words()[0], 0u);
    EXPECT_EQ(vector.Words()[1], 1u << 5);
    BitVectorSetBit(37, vector, false);
    EXPECT_EQ(vector.Words()[1], 0u);

    // Within the grown words, beyond the size; and beyond the words, where nothing changes.
    ast::BitVector reserved;
    reserved.Reserve(40);
    BitVectorSetBit(37, reserved, true);
    EXPECT_EQ(reserved.Words()[1], 1u << 5);
    ast::BitVector small(32);
    small.Words()[0] = 0xF0F0F0F0u;
    BitVectorSetBit(37, small, true);
    BitVectorSetBit(32, small, false);
    EXPECT_EQ(small.Words()[0], 0xF0F0F0F0u);
    // The setter must not grow the vector: bits 32 and 37 would both need a second word.
    EXPECT_EQ(small.Capacity(), 32u);
}

TEST(SubsystemHelpers, TransposeRotationInPlaceTwiceGivesTheInput)
{
    Math::Matrix43f m;
    for (int i = 0; i < 12; ++i)
    {
        // The values 1 to 12 all differ, so an element in the wrong place shows. For i = 7 this is
        // row 2, column 1, with value 8.
        m.m[i / 3][i % 3] = static_cast<float>(i + 1);
    }
    const Math::Matrix43f original = m;
    // Source and destination are the same matrix, so each pair has to be swapped without reading
    // an element already overwritten. Element [0][1] goes from 2 to 4, and row 3, the position,
    // must stay 10, 11, 12.
    Matrix43TransposeRotation(m, m);
    EXPECT_EQ(m.m[0][1], original.m[1][0]);
    EXPECT_EQ(m.m[2][0], original.m[0][2]);
    EXPECT_EQ(m.Row(3), original.Row(3));
    Matrix43TransposeRotation(m, m);
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_EQ(m.m[i / 3][i % 3], original.m[i / 3][i % 3]);
    }
}

TEST(SplatPlacement, AnglesComeFromTheRotationOrARandomDraw)
{
    MarkerContext context;
    const int32_t spot = context.Add("spot", Math::Matrix43f::Identity());
    const int32_t facing = context.Add("facing", Math::Matrix43f::Identity());
    Random random(12345);

    const SplatPlacement given = ReadSplatPlacement(Arguments("90", "0", "no"), context, random);
    EXPECT_EQ(given.angle, 1.5707964f);
    EXPECT_EQ(given.positionMarker, spot);
    EXPECT_EQ(given.orientationMarker, facing);
    // The draw happens although the delta is 0. Dropping it would shift every later value taken
    // from the same generator.
    EXPECT_EQ(random.GetIndex(), 1u) << "a given rotation draws once";

    // The delta adds a share between none and all of it.
    for (int i = 0; i < 20; ++i)
    {
        const float angle = ReadSplatPlacement(Arguments("90", "30", "no"), context, random).angle;
        EXPECT_GE(angle, 1.5707964f);
        // 30 degrees are about 0.5236 radians, so the angle stays below about 2.0944; the last
        // term allows for float rounding.
        EXPECT_LE(angle, 1.5707964f + 30.0f * 0.017453292f + 1e-6f);
    }

    // Seeding also sets the draw index back to 0, which is why the count below is 2 despite the 21
    // reads before it.
    random.SetSeed(7);
    const float first = ReadSplatPlacement(Arguments("90", "0", "yes"), context, random).angle;
    EXPECT_EQ(random.GetIndex(), 2u) << "a random rotation draws twice";
    EXPECT_GE(first, 0.0f);
    EXPECT_LE(first, 6.2831855f);
    // The same seed gives the same angle.
    random.SetSeed(7);
    EXPECT_EQ(ReadSplatPlacement(Arguments("90", "0", "yes"), context, random).angle, first);

    // Unknown markers keep the context's not-found index.
    const SplatArguments unknown{dca::GetKey("nowhere"), dca::Key::INVALID, dca::Key::INVALID,
                                 dca::Key::INVALID, dca::Key::INVALID};
    // Invalid keys for rotation, delta and random give exactly 0, so absent arguments cause
    // neither an error nor a random turn.
    const SplatPlacement lost = ReadSplatPlacement(unknown, context, random);
    EXPECT_EQ(lost.positionMarker, -1);
    EXPECT_EQ(lost.orientationMarker, -1);
    EXPECT_EQ(lost.angle, 0.0f);
}

TEST(SplatPlacement, ACommandCallGivesArgumentsFourToEight)
{
    MarkerContext context;
    // "other" is added first so that "spot" gets index 1. Swapped position and orientation
    // arguments would then fail both marker checks.
    context.Add("other", Math::Matrix43f::Identity());
    const int32_t spot = context.Add("spot", Math::Matrix43f::Identity());
    dca::ActionCommand command;
    command.bp = MakePlaceholderCommandBP("splat_orphan", 9);
    // Counting from 0, entries 4 to 8 are position, orientation, rotation, delta and random; the
    // first four are left empty.
    const char* const values[] = {"", "", "", "", "spot", "other", "90", "0", "no"};
    for (const char* value : values)
    {
        command.arguments.push_back({dca::GetKey(value), dca::Key::INVALID});
    }
    dca::CommandCall call;
    call.command = &command;
    call.context = &context;
    Random random(1);
    const SplatPlacement placement = ReadSplatPlacement(call, context, random);
    EXPECT_EQ(placement.positionMarker, spot);
    EXPECT_EQ(placement.orientationMarker, 0);
    EXPECT_EQ(placement.angle, 1.5707964f);
}

TEST(SplatPlacement, ResolveTurnsWithTheOrientationMarkersGroundAxis)
{
    struct Case
    {
        Math::Vector3f axis;
        float expected;  // before the placement angle is added
    };
    // The expected angles equal atan2(-z, x) brought into one positive turn. For (0, 0, 1) that is
    // atan2(-1, 0) = -1.570796, and adding 6.283185 gives 4.712389.
    const Case cases[] = {
        {{1, 0, 0}, 0.0f},
        {{0, 0, 1}, 4.712389f},
        {{0, 0, -1}, 1.5707964f},
        {{-1, 0, 0}, 3.1415927f},
        {{0, 5, 0.001f}, 4.712389f},  // a tiny horizontal part still
                                      // decides
        {{0, 1, 0}, 0.0f},            // no horizontal part: no turn of its own
        {{0, 0, 0}, 0.0f},
    };
    for (const Case& c : cases)
    {
        MarkerContext context;
        Math::Matrix43f at;
        at.SetRow(3, {3.0f, 9.0f, -4.0f});
        SplatPlacement placement;
        // A placement angle other than 0 shows that both parts are summed: the second case ends at
        // 4.712389 + 0.25 = 4.962389.
        placement.angle = 0.25f;
        placement.positionMarker = context.Add("spot", at);
        placement.orientationMarker =
            context.Add("facing", WithXAxis(c.axis.x, c.axis.y, c.axis.z));
        float position[2] = {0, 0};
        float angle = -1.0f;
        EXPECT_TRUE(ResolveSplatPlacement(context, placement, position, angle));
        EXPECT_EQ(position[0], 3.0f);
        // The ground position is x and z; the height 9 is left out.
        EXPECT_EQ(position[1], -4.0f);
        // Normalising an axis without a horizontal part would divide by zero, which the last two
        // cases must not turn into NaN.
        EXPECT_FALSE(std::isnan(angle));
        EXPECT_NEAR(angle, c.expected + 0.25f, 1e-5f)
            << "axis " << c.axis.x << ", " << c.axis.y << ", " << c.axis.z;
    }
}

TEST(SplatMarkerUpdate, ConstructionGivesTheSplatItsFirstColour)
{
    struct Case
    {
        float duration;
        float fadeIn;
        float fadeOut;
        uint32_t colour;
    };
    // The alpha is the top byte. In the third case 1 of 2 seconds of fade-out remains, so 255 *
    // 0.5 = 127.5 is cut to 127, or 0x7F.
    const Case cases[] = {
        {5.0f, 0.0f, 0.0f, 0xFFFFFFFFu},   // no fade: opaque white
        {5.0f, 2.0f, 0.0f, 0x00FFFFFFu},   // fading in: white with alpha 0
        {1.0f, 0.0f, 2.0f, 0x7FFFFFFFu},   // already half faded out
        {5.0f, 0.0f, 2.0f, 0xFFFFFFFFu},   // fade-out not begun
        {0.0f, 0.0f, 1e-7f, 0xFFFFFFFFu},  // fade times at the epsilon do not count
    };
    for (const Case& c : cases)
    {
        // A new recorder for each case starts with an empty list, and it has to be installed
        // before the update is constructed.
        RecordingCompositor compositor;
        const SplatMarkerUpdate::Handle splat = compositor.MakeSplat();
        TestSplatUpdate update(splat, SplatPlacement{}, c.duration, c.fadeIn, c.fadeOut);
        ASSERT_EQ(compositor.colours.size(), 1u);
        EXPECT_EQ(compositor.colours[0], c.colour)
            << c.duration << " " << c.fadeIn << " " << c.fadeOut;
        // The result tells whether a fade is configured, not whether the colour changed: the
        // fourth case returns true although its fade-out has not begun.
        EXPECT_EQ(update.ApplyFade(), c.fadeIn > 0.000001f || c.fadeOut > 0.000001f);
    }
}

TEST(Atmosphere, AmbientLightingStartsWithTheConstantColourWhite)
{
    const AmbientLighting ambient;
    EXPECT_TRUE(ambient.flag);
    EXPECT_TRUE(ambient.lights.empty());
    // Stops the test here on a wrong size, since the checks below index up to 8.
    ASSERT_EQ(ambient.coefficients.size(), 9u);
    EXPECT_EQ(ambient.coefficients[0], (Math::Vector3f{1, 1, 1}));
    for (uint32_t i = 1; i < 9; ++i)
    {
        EXPECT_EQ(ambient.coefficients[i], (Math::Vector3f{0, 0, 0}));
    }
    EXPECT_EQ(ambient.value, 1.0f);
}

TEST(Atmosphere, ScatterPicturesFollowTheGradientAndThePremultipliedFlag)
{
    Atmosphere atmosphere;
    // Both stops have the same colour, so every texel of a picture is expected to match and any
    // index can be checked.
    atmosphere.fogGradient = {{0.0f, 0x80FF4020u}, {1.0f, 0x80FF4020u}};
    BuildLightScatterTextures(atmosphere);
    EXPECT_EQ(atmosphere.GetScatterOn()[0], 0x80FF4020u);
    EXPECT_EQ(atmosphere.GetScatterOff()[0], 0x00FF4020u);

    // Setting the flag alone builds nothing; the pictures change with the next build call. Red 255
    // * 128 / 255 = 128 is 0x80, green 64 becomes 32 and blue 32 becomes 16, while alpha 255 - 128
    // = 127 is 0x7F.
    atmosphere.fogPremultipliedAlpha = true;
    BuildLightScatterTextures(atmosphere);
    // Colour times 128 / 255, alpha 255 - 128.
    EXPECT_EQ(atmosphere.GetScatterOn()[31 * 32 + 31], 0x7F802010u);
    EXPECT_EQ(atmosphere.GetScatterOff()[5], 0x00802010u);
    EXPECT_EQ(atmosphere.GetScatterBuildCount(), 2u);
}

TEST(Atmosphere, ConsoleToggleRunTwiceRestoresTheFlag)
{
    Velloc state("test");
    LuaSimVisRegister(state);
    ASSERT_NE(GetCurrentAtmosphereCell(), nullptr);
    EXPECT_EQ(*GetCurrentAtmosphereCell(), nullptr) << "the cell starts empty";

    // Without a current atmosphere it changes nothing.
    EXPECT_TRUE(state.RunString("atmosphere_toggle_fog_premultiplied_alpha()"));

    // The cell holds a pointer to an owner, which in turn points to the atmosphere, so both must
    // stay alive while the command can run.
    Atmosphere atmosphere;
    AtmosphereOwner owner{&atmosphere};
    *GetCurrentAtmosphereCell() = &owner;
    EXPECT_TRUE(state.RunString("atmosphere_toggle_fog_premultiplied_alpha()"));
    EXPECT_TRUE(atmosphere.fogPremultipliedAlpha);
    EXPECT_TRUE(state.RunString("atmosphere_toggle_fog_premultiplied_alpha()"));
    EXPECT_FALSE(atmosphere.fogPremultipliedAlpha);
    // Each toggle rebuilds the pictures once, so they never lag behind the flag.
    EXPECT_EQ(atmosphere.GetScatterBuildCount(), 2u);

    LuaSimVisUnregister(state);
    EXPECT_EQ(GetCurrentAtmosphereCell(), nullptr);
    // Unregistering removes the command as well as the cell, so the script fails and the build
    // count stays at 2.
    EXPECT_FALSE(state.RunString("atmosphere_toggle_fog_premultiplied_alpha()", false));
    EXPECT_EQ(atmosphere.GetScatterBuildCount(), 2u);
}
