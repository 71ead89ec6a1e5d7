// The selection facts the HUD reads each frame: which squads are selected and active, and
// whether the local player may order them.

#include "game/gamemodui/bindingupdatecontext.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/propertybags/engineerextinfo.h"
#include "game/gamemod/simulation/propertybags/holdextinfo.h"
#include "game/gamemod/simulation/propertybags/squadholdableextinfo.h"
#include "game/gamemod/simulation/propertybags/structureextinfo.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemodui/uigroups.h"
#include "uitargetfixture.h"

namespace
{
// Sets up a small simulated match next to a hand-built interface mirror, then checks what a
// BindingUpdateContext reports after Update. Tests spawn entities and squads in the simulation and
// add the same ids to the mirror, because the selection groups hold mirrored objects that are
// found by id. A test fills the groups, calls Update and reads the getters. The groups belong to
// the fixture and keep their content from one Update to the next until something clears them.
constexpr uint32_t kLocal = 1003;
constexpr uint32_t kOther = 1004;

class BindingUpdateContextTest : public ::testing::Test
{
protected:
    BindingUpdateContextTest()
    {
        for (const uint32_t id : {kLocal, kOther})
        {
            // The raw pointer is taken before ownership moves into the world, so me and other
            // point at objects that sim.world keeps.
            auto player = std::make_unique<ModPlayer>(id);
            (id == kLocal ? me : other) = player.get();
            sim.world.AddPlayer(std::move(player));
        }
        auto holdable = std::make_unique<SquadHoldableExtInfo>();
        holdable->holdType = 0;
        // The fixture holds its blueprint as pointer to const, so attaching a bag needs the cast.
        // The member initialisers have run by now, so the blueprint already exists.
        const_cast<PropertyBagGroup*>(squadBlueprint)
            ->AddBag(SquadHoldableExtInfo::kKey, std::move(holdable));
    }
    // A squad of two and its mirror.
    Squad* MakeSquad(uint32_t owner, float x)
    {
        Squad* squad = sim.SpawnSquad(squadBlueprint, member, owner, 2, x, 0.0f);
        // The mirrored squad is put together from mirrored members, so each member is added first
        // under its simulation id and its pointer kept for AddSquad.
        std::vector<UIEntity*> members;
        for (const uint32_t id : squad->GetMemberIDs())
        {
            members.push_back(mirror.AddEntity(id, {x, 0.0f, 0.0f}));
        }
        mirror.AddSquad(squad->GetID(), members);
        return squad;
    }
    UIEntity* Mirrored(uint32_t id) const { return mirror.world.GetLookup().FindUIEntity(id); }
    // Replaces both groups, so leaving out sub empties the sub-selection. Each id must already be
    // in the mirror, since the lookup result goes straight into the group. The squads group is not
    // touched.
    void Select(std::initializer_list<uint32_t> ids, std::initializer_list<uint32_t> sub = {})
    {
        selected.Clear();
        subSelected.Clear();
        for (const uint32_t id : ids)
        {
            selected.Add(Mirrored(id));
        }
        for (const uint32_t id : sub)
        {
            subSelected.Add(Mirrored(id));
        }
    }

    simtest::SimWorld sim;
    ModPlayer* me = nullptr;
    ModPlayer* other = nullptr;
    // The blueprints are made through sim, so sim has to stay declared above them: members are
    // initialised in declaration order.
    const PropertyBagGroup* member = sim.blueprints.Make("trooper", {"moving_ext"});
    const PropertyBagGroup* squadBlueprint = sim.blueprints.Make(
        "squad\\line",
        {"squad_holdable_ext", "squad_loadout_ext", "squad_ui_ext", "squad_formation_ext"}, 1);
    uitargettest::Mirror mirror;
    UIEntityGroupTemp selected;
    UIEntityGroupTemp subSelected;
    UISquadGroupTemp squads;
};

TEST_F(BindingUpdateContextTest, TheFlagsFollowWhoMayOrderTheSelection)
{
    Squad* ours = MakeSquad(kLocal, 0.0f);
    Squad* theirs = MakeSquad(kOther, 10.0f);
    Entity* gun = sim.Spawn(member, kLocal, 20.0f, 0.0f);
    mirror.AddEntity(gun->GetID(), {20.0f, 0.0f, 0.0f});
    // Each call makes its own blueprint with its own engineer bag, so the two builders differ in
    // the teamBuilder flag and not in their owner.
    const auto builder = [&](const char* name, bool teamBuilder, uint32_t owner, float x)
    {
        auto* blueprint = const_cast<PropertyBagGroup*>(sim.blueprints.Make(name, {}));
        auto engineer = std::make_unique<EngineerExtInfo>();
        engineer->teamBuilder = teamBuilder;
        blueprint->AddBag(EngineerExtInfo::kKey, std::move(engineer));
        Entity* entity = sim.Spawn(blueprint, owner, x, 0.0f);
        mirror.AddEntity(entity->GetID(), {x, 0.0f, 0.0f});
        return entity->GetID();
    };
    // Puts both players on one team. That alone gives no right to order, as the row with their
    // squad shows; the teamBuilder flag has to come on top.
    sim.rules.teams[kLocal] = 1;
    sim.rules.teams[kOther] = 1;
    const uint32_t teamBuilder = builder("team_builder", true, kOther, 30.0f);
    const uint32_t plainBuilder = builder("plain_builder", false, kOther, 40.0f);
    struct Case
    {
        const char* name;
        uint32_t selectedID;
        bool withPlayer;
        bool allowed;
        bool single;
        // Follows allowed unless a row gives a sixth value, which just the team builder row does:
        // commands false, orders true.
        bool orders = allowed;
    };
    const Case cases[] = {
        {"our squad", ours->GetMemberIDs()[0], true, true, true},
        {"their squad", theirs->GetMemberIDs()[0], true, false, true},
        {"our loose entity", gun->GetID(), true, true, true},
        {"an observer", ours->GetMemberIDs()[0], false, false, true},
        {"a team mate's team builder: orders only", teamBuilder, true, false, true, true},
        {"a team mate's other building", plainBuilder, true, false, true},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // A new context for each row keeps the rows apart. It is also why CanCommandChanged is
        // expected to equal allowed: a first Update reports a change just where command is gained.
        BindingUpdateContext context(&sim.world, &mirror.world, test.withPlayer ? me : nullptr,
                                     nullptr);
        Select({test.selectedID});
        context.Update(selected, squads, subSelected);
        EXPECT_EQ(context.CanCommand(), test.allowed);
        EXPECT_EQ(context.CanOrder(), test.orders);
        EXPECT_EQ(context.CanUseAbilities(), test.allowed);
        EXPECT_EQ(context.IsSingleSelection(), test.single);
        EXPECT_EQ(context.CanCommandChanged(), test.allowed);
    }
    // With nothing selected there is no owner to compare with the player, so the owner id is the
    // invalid one.
    BindingUpdateContext context(&sim.world, &mirror.world, me, nullptr);
    Select({});
    context.Update(selected, squads, subSelected);
    EXPECT_FALSE(context.CanOrder()) << "nothing selected";
    EXPECT_EQ(context.GetSelectionOwnerID(), Player::InvalidID);
}

TEST_F(BindingUpdateContextTest, TheSubSelectionChoosesTheActiveSquads)
{
    Squad* first = MakeSquad(kLocal, 0.0f);
    Squad* second = MakeSquad(kLocal, 10.0f);
    Squad* outside = MakeSquad(kLocal, 20.0f);
    // The third squad is mirrored but stays out of the group, which lets a row sub-select
    // something that is not selected.
    for (Squad* squad : {first, second})
    {
        squads.Add(mirror.world.GetLookup().FindUISquad(squad->GetID()));
    }
    BindingUpdateContext context(&sim.world, &mirror.world, me, nullptr);
    struct Case
    {
        const char* name;
        std::vector<uint32_t> sub;
        std::vector<const Squad*> active;
    };
    // One sub-selected member stands for its whole squad, so second's member 1 makes {second}
    // active. A member of the outside squad matches no selected squad, and the result falls back
    // to both, just as with no sub-selection.
    const Case cases[] = {
        {"one sub-selected squad", {second->GetMemberIDs()[1]}, {second}},
        {"none of the selected", {outside->GetMemberIDs()[0]}, {first, second}},
        {"no sub-selection", {}, {first, second}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        subSelected.Clear();
        for (const uint32_t id : test.sub)
        {
            subSelected.Add(Mirrored(id));
        }
        context.Update(selected, squads, subSelected);
        // The entity selection is empty in this test, so these squads come from the squads group,
        // and the sub-selection must not shrink them.
        EXPECT_EQ(std::vector<const Squad*>(context.GetSelectedSquads().begin(),
                                            context.GetSelectedSquads().end()),
                  (std::vector<const Squad*>{first, second}));
        EXPECT_EQ(std::vector<const Squad*>(context.GetActiveSquads().begin(),
                                            context.GetActiveSquads().end()),
                  test.active);
    }
    EXPECT_TRUE(context.AllSquadsShareBlueprint());
}

TEST_F(BindingUpdateContextTest, AnUnconsciousHeroGivesNoFlags)
{
    Entity* hero = sim.Spawn(sim.blueprints.Make("hero", {"health_ext"}), kLocal, 0.0f, 0.0f);
    mirror.AddEntity(hero->GetID(), {});
    BindingUpdateContext context(&sim.world, &mirror.world, me, nullptr);
    Select({hero->GetID()});
    context.Update(selected, squads, subSelected);
    // Shows that the flags start out true, so the later false values come from the hero's state
    // and not from the setup.
    ASSERT_TRUE(context.CanOrder()) << "ours while conscious";
    HealthExt* health = QueryEntityExt0(hero);
    ASSERT_NE(health, nullptr);
    health->SetUnconsciousEnabled(true);
    health->Kill(0, nullptr, nullptr, true, false);
    ASSERT_TRUE(health->IsUnconscious());
    // The same context is updated again, so flags set by the first Update have to be taken back.
    context.Update(selected, squads, subSelected);
    EXPECT_FALSE(context.CanCommand());
    EXPECT_FALSE(context.CanOrder());
    EXPECT_FALSE(context.CanUseAbilities());
}

TEST_F(BindingUpdateContextTest, AGarrisonedBuildingSelectsOurSquadsInside)
{
    const PropertyBagGroup* bunker = sim.blueprints.Make("bunker", {"hold_ext", "structure_ext"});
    auto info = std::make_unique<HoldExtInfo>();
    // Matches the holdType 0 that the fixture's constructor gives the squad blueprint. The fields
    // are set before AddBag because info is moved away there.
    info->acceptableTypes.push_back(0);
    info->revertOwnership = false;
    info->numSquadSlots = 4;
    const_cast<PropertyBagGroup*>(bunker)->AddBag(HoldExtInfo::kKey, std::move(info));
    const_cast<PropertyBagGroup*>(bunker)->AddBag(StructureExtInfo::kKey,
                                                  std::make_unique<StructureExtInfo>());
    Entity* hold = sim.Spawn(bunker, kLocal, 0.0f, 0.0f);
    mirror.AddEntity(hold->GetID(), {0.0f, 0.0f, 0.0f});
    HoldExt* ext = GetEntityHoldExt(hold);
    ASSERT_NE(ext, nullptr);
    Squad* inside = MakeSquad(kLocal, 5.0f);
    // Loading takes two steps, and the first one's result is asserted before the squad is put
    // inside.
    ASSERT_TRUE(ext->BeginLoading(*inside));
    ext->LoadSquad(*inside, false, false);

    BindingUpdateContext context(&sim.world, &mirror.world, me, nullptr);
    // Just the building is selected and the squads group is empty, so the squad reported below can
    // come only from the building's hold.
    Select({hold->GetID()});
    context.Update(selected, squads, subSelected);
    EXPECT_EQ(context.GetSelectedEntity(), hold);
    ASSERT_EQ(context.GetSelectedSquads().size(), 1u);
    EXPECT_EQ(context.GetSelectedSquads()[0], inside);
    EXPECT_TRUE(context.CanOrder());
}
}  // namespace
