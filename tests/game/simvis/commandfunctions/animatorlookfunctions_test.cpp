// The look commands: highlight only with all six colour channels (packed B, G, R, A; "on"
// enables), camouflage and translucency techniques, scale and orphan on death, the material
// parameter animations by type, a wrong animation type, and the object scar's action name.
#include "game/simvis/commandfunctions/animatorlookfunctions.h"

#include <gtest/gtest.h>

#include "game/simvis/commandfunctions/commandcalls.h"
#include "support/tracecapture.h"

namespace
{
using cmdtest::MarkedVisual;
using cmdtest::RunCommand;

// Each case starts from a highlight that is already on with two recognisable colours, so a refused
// command shows up as those values surviving, and one that applied only half of its arguments
// would show as well.
TEST(AnimatorLookFunctions, HighlightNeedsAllSixColourChannels)
{
    struct Case
    {
        const char* what;
        std::vector<const char*> arguments;
        bool changed;
        // These defaults let a refused case stop after changed. The loop does not read them when
        // changed is false.
        bool on = false;
        uint32_t diffuse = 0;
        uint32_t specular = 0;
    };
    // The three diffuse numbers come before the three specular ones, each in the order R, G, B. R
    // lands in bits 16 to 23, G in bits 8 to 15, B in the low byte, and alpha is FF: 255, 128, 1
    // gives 0xFFFF8001. A number above 255 keeps its low byte and is not clamped, so 300 (0x12C)
    // ends as 2C in 0xFF00102C.
    const Case cases[] = {
        {"on", {"on", "255", "128", "1", "0", "16", "300"}, true, true, 0xFFFF8001u, 0xFF00102Cu},
        {"\"true\" is not \"on\"",
         {"true", "1", "2", "3", "4", "5", "6"},
         true,
         false,
         0xFF010203u,
         0xFF040506u},
        {"off", {"off", "0", "0", "0", "0", "0", "0"}, true, false, 0xFF000000u, 0xFF000000u},
        {"no diffuse B", {"on", "1", "2", nullptr, "4", "5", "6"}, false},
        {"no specular R", {"on", "1", "2", "3", nullptr, "5", "6"}, false},
        {"only enable", {"on"}, false},
        {"nothing", {}, false},
    };
    for (const Case& c : cases)
    {
        MarkedVisual visual;
        visual.SetHighlight(true, 0x12345678u, 0x9ABCDEF0u);
        RunCommand("animator_highlight", c.arguments, visual.GetDCAContext());
        const AnimatorVisual::Highlight& highlight = visual.GetHighlight();
        if (!c.changed)
        {
            EXPECT_TRUE(highlight.on) << c.what;
            EXPECT_EQ(0x12345678u, highlight.diffuse) << c.what;
            EXPECT_EQ(0x9ABCDEF0u, highlight.specular) << c.what;
            continue;
        }
        EXPECT_EQ(c.on, highlight.on) << c.what;
        EXPECT_EQ(c.diffuse, highlight.diffuse) << c.what;
        EXPECT_EQ(c.specular, highlight.specular) << c.what;
    }
}

// One visual goes through the whole sequence, so the order counts: camouflage has to be switched
// off again before the translucency step, or the override seen there could be a leftover.
TEST(AnimatorLookFunctions, TechniquesScaleAndOrphan)
{
    Dictionary& dictionary = Dictionary::Instance();
    MarkedVisual visual;
    RunCommand("animator_camouflage", {"true"}, visual.GetDCAContext());
    EXPECT_TRUE(visual.IsTechniqueOverrideInUse());
    EXPECT_EQ(dictionary.GetKey("afl2_terrain_tile_object"), visual.GetTechniqueOverride());
    RunCommand("animator_camouflage", {"false"}, visual.GetDCAContext());
    EXPECT_FALSE(visual.IsTechniqueOverrideInUse());
    RunCommand("set_translucent", {}, visual.GetDCAContext());
    EXPECT_TRUE(visual.IsTechniqueOverrideInUse());
    EXPECT_EQ(dictionary.GetKey("afl2_unit_alpha"), visual.GetTechniqueOverride());
    EXPECT_EQ(8, visual.GetRenderClass(0));
    RunCommand("animator_scale", {"2.5"}, visual.GetDCAContext());
    EXPECT_FLOAT_EQ(2.5f, visual.GetScale());
    // The flag is checked while still clear, so that the later check proves the command set it.
    EXPECT_EQ(0u, visual.GetFlags() & AnimatorVisual::kOrphanOnDeath);
    RunCommand("animator_set_orphan_on_death", {}, visual.GetDCAContext());
    EXPECT_NE(0u, visual.GetFlags() & AnimatorVisual::kOrphanOnDeath);
    RunCommand("animator_bind_material_param_to_bone", {"skin", "glow", "turret", "y", "0.5"},
               visual.GetDCAContext());
    // Stops the test here if no binding was made, because the next lines index the first one.
    ASSERT_EQ(1u, visual.GetMaterialBoneBindings().size());
    EXPECT_EQ("turret", visual.GetMaterialBoneBindings()[0].bone);
    EXPECT_FLOAT_EQ(0.5f, visual.GetMaterialBoneBindings()[0].multiplier);
}

// Drives the updater directly in steps of 0.25 s and reads back what it wrote to the visual after
// each step.
TEST(AnimatorLookFunctions, MaterialParameterOverTimeByType)
{
    using Updater = SimVis::AnimatedTypeUpdater;
    struct Case
    {
        Updater::Type type;
        float duration;
        std::vector<float> values;  // after each update of 0.25 s
    };
    // With a duration of 1, the cycle shows its peak of 2 for two updates but 0 for just one. The
    // restart climbs by 0.5 to 2 at the full duration and then shows 0, not 0.5. The downward type
    // reaches 0 after four updates and stays there.
    const Case cases[] = {
        // Multiplier 2: up to 2 at half the duration, then down again.
        {Updater::kCycle, 1.0f, {1.0f, 2.0f, 2.0f, 1.0f, 0.0f, 1.0f}},
        {Updater::kRestart, 1.0f, {0.5f, 1.0f, 1.5f, 2.0f, 0.0f}},
        {Updater::kLinearDown, 1.0f, {1.5f, 1.0f, 0.5f, 0.0f, 0.0f}},
        {Updater::kCycle, 0.0005f, {2.0f, 2.0f}},  // too short: constant
    };
    Dictionary& dictionary = Dictionary::Instance();
    const Dictionary::Key skin = dictionary.GetKey("skin");
    const Dictionary::Key glow = dictionary.GetKey("glow");
    for (const Case& c : cases)
    {
        MarkedVisual visual;
        // The updater takes glow before skin, while the lookup below takes skin first. Both are
        // plain dictionary keys, so swapping them would still compile.
        Updater updater(c.type, c.duration, 2.0f, glow, skin);
        for (size_t i = 0; i < c.values.size(); ++i)
        {
            EXPECT_TRUE(updater.Update(visual.GetDCAContext(), 0.25f));
            // No case expects -1, so a lookup that left the value alone could not pass by chance.
            float value = -1.0f;
            ASSERT_TRUE(visual.FindMaterialParameter(skin, glow, value));
            EXPECT_FLOAT_EQ(c.values[i], value) << c.type << " step " << i;
        }
        // Disabled by the option byte: the value stays.
        updater.SetOption(0);
        float before = 0.0f;
        visual.FindMaterialParameter(skin, glow, before);
        // A disabled updater still returns true. The last two rows already repeat their value
        // while enabled, so it is the first two that give this check its force.
        EXPECT_TRUE(updater.Update(visual.GetDCAContext(), 0.25f));
        float after = 0.0f;
        visual.FindMaterialParameter(skin, glow, after);
        EXPECT_EQ(before, after);
    }
}

TEST(AnimatorLookFunctions, MaterialParameterCommandReportsWhatItCannotDo)
{
    struct Case
    {
        const char* type;
        const char* message;
    };
    // The type is judged before the binding. An unknown word gets the message about the type,
    // while "CYCLE" gets past that check in capitals and fails at the binding instead.
    const Case cases[] = {
        {"wobble", "AnimatedType for animator_bind_material_param_to_time is set incorrect!"},
        {"CYCLE", "Unable to bind animator_bind_material_param_to_time!"},
        {"linear_down", "Unable to bind animator_bind_material_param_to_time!"},
    };
    for (const Case& c : cases)
    {
        testsupport::TraceCapture trace("CONTENT -- ");
        MarkedVisual visual;
        RunCommand("animator_bind_material_param_to_time", {"skin", "glow", "1", c.type, "1"},
                   visual.GetDCAContext());
        // The count must be exactly one, so a message repeated within a single call fails too.
        EXPECT_EQ(1u, trace.Count(c.message)) << c.type;
        float value = 0.0f;
        EXPECT_FALSE(visual.FindMaterialParameter(Dictionary::Instance().GetKey("skin"),
                                                  Dictionary::Instance().GetKey("glow"), value))
            << c.type;
    }
}

// The munition name is inserted as given. An empty one leaves two backslashes in a row and is not
// replaced by a default word.
TEST(AnimatorLookFunctions, ObjectScarActionName)
{
    EXPECT_EQ("munition_type\\mortar_shell\\hitfx\\object_scar",
              SimVis::ObjectScarActionName("mortar_shell"));
    EXPECT_EQ("munition_type\\\\hitfx\\object_scar", SimVis::ObjectScarActionName(""));
}
}  // namespace
