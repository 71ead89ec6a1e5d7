// Material-driven triggers: the names they compose and the order they fall back in (the tries
// recorded by a context that knows some action names), the mass classes of debris contacts,
// names longer than any fixed buffer, the parameters against the command blueprint file and the
// registration of the group.
#include "game/simvis/commandfunctions/materialtriggerfunctions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "game/simvis/animatordcacontext.h"
#include "game/simvis/commandfunctions/commandcalls.h"
#include "shared/dataconditionaction/commandbpdatabase.h"
#include "shared/dataconditionaction/dcaaction.h"
#include "shared/dataconditionaction/dcadata.h"
#include "shared/havok/physicssettings.h"

namespace
{
// Starts only the actions it knows; every try is recorded with whether it had a transform.
class KnownActionsContext final : public dca::Context
{
public:
    explicit KnownActionsContext(std::set<std::string> known) : m_known(std::move(known)) {}
    // Records the try before deciding, so refused names are kept too. A known action returns a
    // handle with id 1; an unknown one returns a default handle, and that is what sends the
    // trigger on to its next name.
    dca::ActionHandle StartAction(dca::Key action, int32_t /*flag*/, float /*parameter*/,
                                  const Math::Matrix43f* transform) override
    {
        tries.emplace_back(dca::GetString(action));
        withTransform.push_back(transform != nullptr);
        if (transform != nullptr)
        {
            // The matrix is copied because the pointer belongs to the caller and need not outlive
            // the call.
            lastTransform = *transform;
        }
        return m_known.count(tries.back()) != 0 ? dca::ActionHandle{1, Dictionary::Key::INVALID}
                                                : dca::ActionHandle{};
    }
    const char* GetName() const override { return "known"; }
    // "root_bone" is marker 1 when a root is set.
    int32_t FindMarker(const char* name) const override
    {
        return hasRoot && std::string(name) == "root_bone" ? 1 : -1;
    }
    // Answers for the root marker alone and leaves out untouched when it returns false.
    bool GetMarkerTransform(int32_t marker, Math::Matrix43f& out) override
    {
        if (marker != 1 || !hasRoot)
        {
            return false;
        }
        out = root;
        return true;
    }
    bool IntersectRay(const Math::Rayf&, Math::Vector3f&) const override { return false; }

    // tries and withTransform grow together, so the same index in both describes the same call.
    std::vector<std::string> tries;
    std::vector<bool> withTransform;
    // Holds a meaningful value only after a try that came with a transform; check withTransform or
    // the number of tries first.
    Math::Matrix43f lastTransform;
    // Set this together with root. While it is false the marker is neither found nor readable,
    // whatever root contains.
    bool hasRoot = false;
    Math::Matrix43f root;

private:
    std::set<std::string> m_known;
};

// A data instance whose "current_terrain_material" is `material` (none for null).
dca::Data GroundData(const char* material)
{
    dca::DataBP bp;
    if (material != nullptr)
    {
        bp.AddStateValue(dca::GetKey("current_terrain_material"), dca::GetKey(material));
    }
    return dca::Data(bp);
}

TEST(MaterialTriggerFunctions, FallBackInOrderUntilANameExists)
{
    // The order goes from the most to the least specific, and the material outranks the unit: the
    // unit is given up first on the real ground, and only then is the ground replaced by
    // "default", again with the unit tried first.
    const std::vector<std::string> footfalls = {
        "Terrain\\mud\\footfall\\rifleman", "Terrain\\mud\\footfall\\default",
        "Terrain\\default\\footfall\\rifleman", "Terrain\\default\\footfall\\default"};
    struct Case
    {
        const char* command;
        // A null entry becomes an invalid key, which stands for an argument that was not given.
        std::vector<const char*> arguments;
        const char* ground;  // the data's terrain material; null: the state is absent
        std::set<std::string> known;
        // The exact sequence expected. An extra try after a success fails the case just as a
        // missing one does.
        std::vector<std::string> tries;
    };
    // Weapon hits have two steps, not four: the hit material falls back to "default" but the
    // munition is never replaced. The melee swing gets its words from the context and not from
    // arguments, so with nothing set both are "unspecified".
    const Case cases[] = {
        {"trigger_footfall", {"rifleman"}, "mud", {footfalls[0]}, {footfalls[0]}},
        {"trigger_footfall", {"rifleman"}, "mud", {footfalls[1]}, {footfalls[0], footfalls[1]}},
        {"trigger_footfall",
         {"rifleman"},
         "mud",
         {footfalls[2]},
         {footfalls[0], footfalls[1], footfalls[2]}},
        // None exists: all four tried, the last whatever it gives.
        {"trigger_footfall", {"rifleman"}, "mud", {}, footfalls},
        // No state: the ground is "unspecified"; no unit type neither.
        {"trigger_footfall",
         {nullptr},
         nullptr,
         {},
         {"Terrain\\unspecified\\footfall\\unspecified", "Terrain\\unspecified\\footfall\\default",
          "Terrain\\default\\footfall\\unspecified", "Terrain\\default\\footfall\\default"}},
        {"trigger_bodyfall",
         {"rifleman"},
         "sand",
         {},
         {"Terrain\\sand\\bodyfall\\rifleman", "Terrain\\sand\\bodyfall\\default",
          "Terrain\\default\\bodyfall\\rifleman", "Terrain\\default\\bodyfall\\default"}},
        // A body fall takes an absent state as the empty text.
        {"trigger_bodyfall",
         {"rifleman"},
         nullptr,
         {"Terrain\\default\\bodyfall\\rifleman"},
         {"Terrain\\\\bodyfall\\rifleman", "Terrain\\\\bodyfall\\default",
          "Terrain\\default\\bodyfall\\rifleman"}},
        {"trigger_melee_swing",
         {},
         nullptr,
         {},
         {"munition_type\\unspecified\\swingfx\\unspecified",
          "munition_type\\unspecified\\swingfx\\default",
          "munition_type\\default\\swingfx\\unspecified",
          "munition_type\\default\\swingfx\\default"}},
        {"trigger_weapon_hit",
         {"bullet", "metal"},
         nullptr,
         {"munition_type\\bullet\\hitfx\\default"},
         {"munition_type\\bullet\\hitfx\\metal", "munition_type\\bullet\\hitfx\\default"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.command);
        // A new context for each case, so the recorded tries start empty.
        KnownActionsContext context(c.known);
        dca::Data data = GroundData(c.ground);
        const std::unique_ptr<dca::CommandFunction> function =
            SimVis::MakeMaterialTriggerFunction(c.command);
        ASSERT_NE(function, nullptr);
        const dca::ActionCommand command = cmdtest::Command(c.arguments);
        function->Execute({&command, &context, nullptr}, 0.5f, context, &data);
        EXPECT_EQ(c.tries, context.tries);
        // Weapon hits go with their effect transform, body falls only in the last try.
        for (size_t i = 0; i < context.tries.size(); ++i)
        {
            // Index 3 is the default ground with the default unit. The body fall case that
            // succeeds at its third name therefore expects no transform in any of its tries.
            const bool expected = std::string(c.command) == "trigger_weapon_hit" ||
                                  (std::string(c.command) == "trigger_bodyfall" && i == 3);
            EXPECT_EQ(expected, context.withTransform[i]) << i;
        }
    }
}

// The hit goes in the action's frame, moved by the root bone's offset within it.
TEST(MaterialTriggerFunctions, WeaponHitFollowsTheRootBone)
{
    // The first name is known, so there is exactly one try and lastTransform belongs to it.
    KnownActionsContext context({"munition_type\\shell\\hitfx\\metal"});
    const Math::Matrix43f frame = cmdtest::At(1.0f, 0.0f, 0.0f);
    context.SetActionTransform(&frame);
    context.hasRoot = true;
    // The root is given in the same space as the frame. Its offset within the frame is (1, 0, 2) -
    // (1, 0, 0) = (0, 0, 2), and placing that in the frame gives (1, 0, 2). Simply adding the two
    // positions would give x = 2, which the check below rules out.
    context.root = cmdtest::At(1.0f, 0.0f, 2.0f);
    const std::unique_ptr<dca::CommandFunction> hit =
        SimVis::MakeMaterialTriggerFunction("trigger_weapon_hit");
    const dca::ActionCommand command = cmdtest::Command({"shell", "metal"});
    // There is no data instance here: a weapon hit takes its words from the arguments and must
    // cope with null.
    hit->Execute({&command, &context, nullptr}, 0.0f, context, nullptr);
    ASSERT_EQ(1u, context.tries.size());
    const Math::Vector3f at = context.lastTransform.Row(3);
    EXPECT_FLOAT_EQ(1.0f, at.x);
    EXPECT_FLOAT_EQ(0.0f, at.y);
    EXPECT_FLOAT_EQ(2.0f, at.z);
    // frame is declared after context and so is destroyed first. Clearing the pointer keeps the
    // context from holding the address of a dead matrix.
    context.SetActionTransform(nullptr);
}

// Footfalls are counted, and so are those that had to fall back.
TEST(MaterialTriggerFunctions, FootfallsAndTheirFallbacksAreCounted)
{
    // The counts are shared by the whole program, so they are cleared before the test to drop what
    // earlier ones added, and again at the end to leave nothing behind.
    SimVis::ResetMaterialTriggerCounts();
    KnownActionsContext context({"Terrain\\mud\\footfall\\rifleman"});
    const std::unique_ptr<dca::CommandFunction> footfall =
        SimVis::MakeMaterialTriggerFunction("trigger_footfall");
    // One function serves three steps. Both steps on mud succeed at the first name; the one on
    // sand fails at all four.
    for (const char* ground : {"mud", "sand", "mud"})
    {
        dca::Data data = GroundData(ground);
        const dca::ActionCommand command = cmdtest::Command({"rifleman"});
        footfall->Execute({&command, &context, nullptr}, 0.0f, context, &data);
    }
    EXPECT_EQ(3u, SimVis::GetMaterialTriggerCounts().footfalls);
    // Counted once per footfall and not once per name tried: the sand step alone made three
    // further tries but adds 1.
    EXPECT_EQ(1u, SimVis::GetMaterialTriggerCounts().footfallFallbacks);
    SimVis::ResetMaterialTriggerCounts();
}

TEST(MaterialTriggerFunctions, SwingReadsTheContextsVariables)
{
    KnownActionsContext context({});
    // The variables must be in the context before Execute, which composes the names from them
    // during the call.
    context.SetVariable(dca::GetKey("munition_type"), dca::GetKey("sword"));
    context.SetVariable(dca::GetKey("swing_size"), dca::GetKey("big"));
    const std::unique_ptr<dca::CommandFunction> swing =
        SimVis::MakeMaterialTriggerFunction("trigger_melee_swing");
    const dca::ActionCommand command = cmdtest::Command({});
    swing->Execute({&command, &context, nullptr}, 0.0f, context, nullptr);
    // Guards the index below. The context knows no action, so further fallbacks follow, but they
    // are not of interest here.
    ASSERT_FALSE(context.tries.empty());
    EXPECT_EQ("munition_type\\sword\\swingfx\\big", context.tries[0]);
}

TEST(MaterialTriggerFunctions, DebrisMassClassesAndTheirFallbacks)
{
    // The limits come from the real settings and not from numbers written here, so the cases move
    // along when the settings change.
    const Phy::PhysicsSettings settings = Phy::CreatePhysicsSettings();
    const float small = static_cast<float>(settings.maxMassSmall);
    const float medium = static_cast<float>(settings.maxMassMedium);
    struct Case
    {
        float mass;
        const char* size;
    };
    // Both limits are inclusive: a mass equal to the small limit is still "sml", and one equal to
    // the medium limit is still "med". Zero counts as small, while a negative mass has no size
    // class and gives "default". The fourth case needs the two limits to be at least 1 apart.
    const Case cases[] = {{-0.5f, "default"},    {0.0f, "sml"},   {small, "sml"},
                          {small + 1.0f, "med"}, {medium, "med"}, {medium + 0.5f, "lrg"}};
    for (const Case& c : cases)
    {
        EXPECT_STREQ(c.size, SimVis::DebrisSizeClass(settings, c.mass)) << c.mass;
    }

    // The flag picks the variant: false gives the collision type and "debrisfall" names, true the
    // scrape type and "debrisscrape" names.
    SimVis::TriggerHavokFunction collision(false);
    SimVis::TriggerHavokFunction scrape(true);
    EXPECT_STREQ("trigger_havokcollision_action", collision.GetTypeName());
    EXPECT_STREQ("trigger_havokscrape_action", scrape.GetTypeName());
    {
        KnownActionsContext context({});
        // The first key is the ground and the second the debris material. Size and debris material
        // fall back together, so there is no try with "sml_debris_default" or
        // "default_debris_wood".
        collision.StartDebris(context, settings, small, dca::GetKey("rock"), dca::GetKey("wood"));
        const std::vector<std::string> expected = {
            "Terrain\\rock\\debrisfall\\sml_debris_wood",
            "Terrain\\rock\\debrisfall\\default_debris_default",
            "Terrain\\default\\debrisfall\\sml_debris_wood",
            "Terrain\\default\\debrisfall\\default_debris_default"};
        EXPECT_EQ(expected, context.tries);
    }
    {
        // A negative mass is "default" in every try; absent materials are "unspecified".
        KnownActionsContext context({});
        // The size is already "default" in the first try, yet the sequence still has four names,
        // because the debris material differs between the first and second of each pair.
        scrape.StartDebris(context, settings, -1.0f, dca::Key::INVALID, dca::Key::INVALID);
        const std::vector<std::string> expected = {
            "Terrain\\unspecified\\debrisscrape\\default_debris_unspecified",
            "Terrain\\unspecified\\debrisscrape\\default_debris_default",
            "Terrain\\default\\debrisscrape\\default_debris_unspecified",
            "Terrain\\default\\debrisscrape\\default_debris_default"};
        EXPECT_EQ(expected, context.tries);
    }
}

// Debris triggers read the animator's last opened contact channel; without one, or on another
// context, they start nothing.
TEST(MaterialTriggerFunctions, DebrisNeedsAnOpenContactChannel)
{
    // The function is built once and run on both kinds of context, so it must look at the context
    // it is given in each call.
    SimVis::TriggerHavokFunction collision(false);
    const dca::ActionCommand command = cmdtest::Command({"1", "2", "rock", "wood"});
    // This context is not an animator's and has no contact channels, so the trigger must give up
    // before its first try.
    KnownActionsContext plain({});
    collision.Execute({&command, &plain, nullptr}, 0.0f, plain, nullptr);
    EXPECT_TRUE(plain.tries.empty());

    // The animator context is made without a visual. No channel has been opened at this point, so
    // the first call has no contact to read.
    AnimatorDCAContext animator(nullptr);
    collision.Execute({&command, &animator, nullptr}, 0.0f, animator, nullptr);
    const int32_t channel = animator.OpenChannel();
    animator.SetChannelValue(channel, 2, 5.0f);
    // The channel is opened, given a value and closed again, so the call at the end meets an
    // animator that once had a contact but no longer has one.
    animator.CloseChannel(channel);
    int32_t last = 0;
    // Closing the only open channel leaves no last opened one, although the channel had been given
    // a value.
    EXPECT_FALSE(animator.LastOpened(last));
    // Nothing breaks either way (the context has no visual to start on).
    collision.Execute({&command, &animator, nullptr}, 0.0f, animator, nullptr);
}

// A composed name is as long as its parts: nothing is cut at any buffer size.
TEST(MaterialTriggerFunctions, LongNamesAreComposedWhole)
{
    // 300 characters for the material alone, so the composed name is longer still once the other
    // parts are added.
    const std::string material(300, 'm');
    KnownActionsContext context({});
    dca::Data data = GroundData(material.c_str());
    const std::unique_ptr<dca::CommandFunction> footfall =
        SimVis::MakeMaterialTriggerFunction("trigger_footfall");
    const dca::ActionCommand command = cmdtest::Command({"rifleman"});
    footfall->Execute({&command, &context, nullptr}, 0.0f, context, &data);
    // No action is known, so all four names are tried. The first contains both the long material
    // and the unit, which makes it the one to compare.
    ASSERT_EQ(4u, context.tries.size());
    EXPECT_EQ("Terrain\\" + material + "\\footfall\\rifleman", context.tries[0]);
}

// Composed names are kept for the parts seen before; more parts than are kept still give
// their own names, and the first ones again after that.
TEST(MaterialTriggerFunctions, ManyGroundsKeepTheirOwnNames)
{
    // The same function is used for the whole run, so any names it keeps are carried from one
    // ground to the next.
    const std::unique_ptr<dca::CommandFunction> footfall =
        SimVis::MakeMaterialTriggerFunction("trigger_footfall");
    const dca::ActionCommand command = cmdtest::Command({"rifleman"});
    for (int32_t i = 0; i < 5000; ++i)
    {
        // 4500 different grounds come first; from i = 4500 the numbers start again, so grounds 0
        // to 499 are met a second time (i = 4999 gives ground499).
        const std::string ground = "ground" + std::to_string(i % 4500);
        // The context knows just the one right name. A name kept for another ground would be
        // refused and lead to more tries, so a single try already shows that the name is correct.
        KnownActionsContext context({"Terrain\\" + ground + "\\footfall\\rifleman"});
        dca::Data data = GroundData(ground.c_str());
        footfall->Execute({&command, &context, nullptr}, 0.0f, context, &data);
        // An assertion, so the first mismatch ends the loop instead of reporting thousands of
        // them.
        ASSERT_EQ(1u, context.tries.size()) << i;
        EXPECT_EQ("Terrain\\" + ground + "\\footfall\\rifleman", context.tries[0]);
    }
}

TEST(MaterialTriggerFunctions, MatchTheCommandBlueprintsAndRegister)
{
    // The blueprint file is read from the source tree, so the test needs this variable and stops
    // at once without it.
    const char* source = std::getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    // Must come before Create. Registering needs the database, and without one it has to return
    // false and not fail harder.
    EXPECT_FALSE(SimVis::RegisterFootfallCommandFunction());  // no database yet
    ASSERT_TRUE(fs::FilePath::AddAlias("TRIGTEST", "material triggers",
                                       std::string(source) + "/data/GameAssets/Data", 0));
    ASSERT_TRUE(CommandBPDatabase::Create("TRIGTEST:"));
    // This reference stays valid only until Release near the end, so every lookup has to come
    // before that.
    const CommandBPDatabase& database = *CommandBPDatabase::Instance();
    for (const char* name : SimVis::kMaterialTriggerCommandNames)
    {
        SCOPED_TRACE(name);
        const std::unique_ptr<dca::CommandFunction> function =
            SimVis::MakeMaterialTriggerFunction(name);
        ASSERT_NE(function, nullptr);
        const auto bp = database.FindCommandBP(name);
        ASSERT_NE(bp, nullptr);
        // Equal counts are asserted first because the loop below indexes the blueprint's list by
        // the function's own count.
        ASSERT_EQ(static_cast<size_t>(function->GetParameterCount()), bp->parameters.size());
        for (int32_t i = 0; i < function->GetParameterCount(); ++i)
        {
            // Arguments are passed by position, so the names must agree index by index; the same
            // set of names in another order would be wrong.
            EXPECT_EQ(function->GetParameterName(i), bp->parameters[static_cast<size_t>(i)].name);
        }
        // An index just past the end or below zero gives null, so a caller may probe without
        // knowing the count.
        EXPECT_EQ(function->GetParameterName(function->GetParameterCount()), nullptr);
        EXPECT_EQ(function->GetParameterName(-1), nullptr);
        EXPECT_FALSE(function->ModifiesContext());
    }
    // The object scar command is not part of this group, and the factory answers a name it does
    // not make with null.
    EXPECT_EQ(SimVis::MakeMaterialTriggerFunction("trigger_object_scar"), nullptr);
    ASSERT_TRUE(SimVis::RegisterMaterialTriggerCommandFunctions());
    // Comparing with the length of the name list catches a command that was added to the list but
    // not registered.
    EXPECT_EQ(std::size(SimVis::kMaterialTriggerCommandNames),
              SimVis::GetMaterialTriggerCommandFunctionCount());
    for (const char* name : SimVis::kMaterialTriggerCommandNames)
    {
        EXPECT_NE(database.FindFunction(name), nullptr) << name;
    }
    // Done while the database still exists, so that the lookups below can confirm that no function
    // of the group is left in it.
    SimVis::UnregisterMaterialTriggerCommandFunctions();
    EXPECT_EQ(0u, SimVis::GetMaterialTriggerCommandFunctionCount());
    for (const char* name : SimVis::kMaterialTriggerCommandNames)
    {
        EXPECT_EQ(database.FindFunction(name), nullptr) << name;
    }
    // Taken down in the reverse order of the setup, first the database and then the alias it was
    // created through. Leaving the database alive would also break the check above that
    // registration fails without one, if the test ran again in the same process.
    CommandBPDatabase::Release();
    fs::FilePath::RemoveAlias("TRIGTEST", "material triggers");
}
}  // namespace
