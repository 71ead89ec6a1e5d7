/*
 * These tests pin down how a squad and a hold entity agree on who is loading, held or leaving, and
 * what follows from that for queries, commands, events, checksums and modifiers. HoldMatch builds
 * a small world and swaps in fakes for the hold, the match rules and the cost modifiers; a test
 * sets their fields, calls the real query or squad extension, then reads back what the fakes
 * recorded. The rules and the modifiers are installed globally, so only one HoldMatch may be alive
 * at a time. Listing the squad in the fake hold must come before the entity form of SetHold, which
 * drops a loading or held state the hold does not confirm.
 */
#include "game/gamemod/simulation/hold/holdqueries.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/fakerecords.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/squadholdableextinfo.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/playervisibility.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/testmodifiers.h"
#include "support/asvector.h"

namespace
{
// A hold whose bookkeeping the test sets, and which records what it was asked to do.
class FakeHold : public HoldExt
{
public:
    explicit FakeHold(EntityController& controller) : HoldExt(controller) {}
    bool IsSquadHeld(const Squad& squad) const override { return held.count(squad.GetID()) > 0; }
    bool IsSquadLoading(const Squad& squad) const override
    {
        return loading.count(squad.GetID()) > 0;
    }
    bool HasHeldSquad() const override { return !held.empty(); }
    bool HasSquadReadyToLeave() const override { return readyToLeave; }
    // Only records the ID and leaves the held and loading sets alone, so a squad that was cleared
    // out still counts as listed until the test removes it.
    void RemoveUnloadingSquad(const Squad& squad) override { forgotten.push_back(squad.GetID()); }
    bool CanLoadSquad(const Squad&, bool ignoreCapacity, bool fullInformation) const override
    {
        // The question is recorded before the answer is worked out, so refused requests show up
        // too. With full set, (false, x) gives accepts && (false || false), a refusal, while
        // (true, x) still gets in.
        asked.push_back({ignoreCapacity, fullInformation});
        return accepts && (ignoreCapacity || !full);
    }
    void LoadSquadImmediately(Squad& squad, bool, bool ignoreCapacity) override
    {
        // Takes the squad without looking at accepts or full. An empty list after a command
        // therefore means the caller asked CanLoadSquad first and respected the answer.
        loaded.push_back({squad.GetID(), ignoreCapacity});
    }

    std::set<uint32_t> held;
    std::set<uint32_t> loading;
    bool readyToLeave = false;
    bool accepts = true;
    bool full = false;
    std::vector<uint32_t> forgotten;
    // Pairs of (ignoreCapacity, fullInformation), oldest first. It is mutable because CanLoadSquad
    // is const.
    mutable std::vector<std::pair<bool, bool>> asked;
    // Pairs of (squad ID, ignoreCapacity), in the order of the calls.
    std::vector<std::pair<uint32_t, bool>> loaded;
};

class Rules : public simtest::TestRules
{
public:
    bool AreCheatCommandsAllowed() const override { return cheats; }
    int32_t GetGameTeamID(uint32_t playerID) const override
    {
        // Everyone but kEnemy shares game team 1, which makes kPlayerA and kAllyOfA candidates for
        // the same shared hold.
        return playerID == simtest::kEnemy ? 2 : 1;
    }
    bool IsSquadInSharedHold(uint32_t playerID, const Squad& squad) const override
    {
        return pools.count({playerID, squad.GetID()}) > 0;
    }
    // Counts what it applies and takes back.
    class Applied : public AppliedModifierSet
    {
    public:
        explicit Applied(Rules& rules, size_t count) : m_rules(rules), m_count(count) {}
        void Clear() override
        {
            // Counts calls to Clear and not modifiers, so taking back a set of two adds one.
            // Destroying a set without Clear adds nothing, which lets the tests see that the
            // extension clears explicitly.
            ++m_rules.cleared;
            m_count = 0;
        }
        size_t GetCount() const override { return m_count; }

    private:
        Rules& m_rules;
        size_t m_count;
    };
    std::unique_ptr<AppliedModifierSet> ApplyModifiers(
        const std::vector<const Modifier*>& modifiers, Entity& target) const override
    {
        // Records the entity that receives the modifiers, here the hold and not the squad, with
        // the size of the list.
        applied.push_back({target.GetID(), modifiers.size()});
        // The override is const, but the returned set has to raise the cleared counter later. The
        // cast is well defined because the fixture's Rules object is not itself const.
        return std::make_unique<Applied>(const_cast<Rules&>(*this), modifiers.size());
    }
    bool cheats = false;
    // Pairs of (player ID, squad ID) that count as being in that player's shared hold.
    std::set<std::pair<uint32_t, uint32_t>> pools;
    mutable std::vector<std::pair<uint32_t, size_t>> applied;
    int cleared = 0;
};

class Modifiers : public BlueprintCostModifiers
{
public:
    // The instance registers itself globally and its destructor leaves null behind, not the
    // previous instance. Two overlapping fixtures would therefore leave the survivor without
    // modifiers.
    Modifiers() { BlueprintCostModifiers::Install(this); }
    ~Modifiers() override { BlueprintCostModifiers::Install(nullptr); }
    bool IsEntityModifierEnabled(const Entity*, uint32_t index, bool allowZero) const override
    {
        // Only the hold modifier is under the test's control; for other indexes the caller's own
        // allowZero comes back as the answer. The squad version below works the same way with the
        // garrison modifier.
        return index == kHoldEnableModifier ? holdEnabled : allowZero;
    }
    bool IsSquadModifierEnabled(const Squad*, uint32_t index, bool allowZero) const override
    {
        return index == kGarrisonEnableSquadModifier ? garrisonEnabled : allowZero;
    }
    bool holdEnabled = true;
    bool garrisonEnabled = true;
};

// A squad of two troopers and an empty bunker with a fake hold, player A's.
struct HoldMatch
{
    HoldMatch()
    {
        // The members are already built when this body runs, so this replaces the rules only after
        // sim is complete.
        ModMatchRules::SetInstance(&rules);
        const PropertyBagGroup* trooper = sim.blueprints.Make("trooper", {"moving_ext"});
        sim.blueprints.SetValue(trooper, "moving_ext", "speed_max", 3.0f);
        squad = sim.SpawnSquad(sim.SquadBlueprint("squad", {"squad_holdable_ext"}), trooper,
                               simtest::kPlayerA, 2, 0.0f, 0.0f);
        bunkerBlueprint = sim.blueprints.Make("bunker", {"hold_ext"});
        bunker = sim.Spawn(bunkerBlueprint, simtest::kPlayerA, 10.0f, 0.0f);
        hold = &simtest::Install<FakeHold>(*bunker->GetController());
    }
    // Runs before the members are destroyed, so the global pointer goes back to the world's own
    // rules while both objects still exist.
    ~HoldMatch() { ModMatchRules::SetInstance(&sim.rules); }
    // Looked up on each call from the current squad, so a test may replace squad and go on using
    // this. The squad must have the extension, as the result is dereferenced unchecked.
    SquadHoldableExt& Holdable() const { return *GetSquadHoldableExtMutable(squad); }
    // The instant-load command for the squad, its load data optionally cut short.
    WorldCommand InstantLoad(const Entity* target, bool overload, size_t cut = 0) const
    {
        WorldCommand command(SCMD_InstantLoad, WorldCommand::PT_Immediate, simtest::kPlayerA);
        LoadData data;
        // With a null target the load data keeps its default target, which gives a well-formed
        // record that names no hold entity.
        if (target != nullptr)
        {
            data.target.SetEntity(*target);
        }
        data.overload = overload;
        // An ASSERT cannot be used here, since it returns without a value and this function
        // returns a command.
        EXPECT_TRUE(PackCustomData(command, data));
        std::vector<uint8_t> bytes = testsupport::AsVector(command.GetCustomData());
        // The subtraction is unsigned, so cut must not exceed the packed length or the new size
        // would wrap to a huge number.
        bytes.resize(bytes.size() - cut);
        command.SetCustomDataRaw(command.GetCustomDataType(), bytes.data(), bytes.size());
        return command;
    }

    // Members are destroyed in reverse order of declaration, so this has to stay above sim: squads
    // in the world still point at these blueprints while it is torn down.
    std::vector<std::unique_ptr<PropertyBagGroup>> ownBlueprints;  // outlive the world
    simtest::SimWorld sim;
    Rules rules;
    Modifiers modifiers;
    Squad* squad = nullptr;
    const PropertyBagGroup* bunkerBlueprint = nullptr;
    Entity* bunker = nullptr;
    FakeHold* hold = nullptr;
};

// HoldMatch is a base of its own, not part of the gtest fixture, so that WhoMayEnterAHold can
// build a new match for each of its cases.
struct HoldTest : ::testing::Test, HoldMatch
{
};

TEST_F(HoldTest, TheSquadExtensionIsMadeForItsBagOnly)
{
    EXPECT_NE(GetSquadHoldableExt(squad), nullptr);
    Squad* plain = sim.SpawnSquad(sim.SquadBlueprint("plain"), sim.blueprints.Make("t", {}),
                                  simtest::kPlayerA, 1, 0.0f, 5.0f);
    EXPECT_EQ(GetSquadHoldableExt(plain), nullptr);
    EXPECT_FALSE(IsSquadInHold(plain));
    EXPECT_FALSE(IsSquadInHold(nullptr));
    // A hold entity gets the hold extension; without hold data it accepts nobody.
    Entity* other = sim.Spawn(bunkerBlueprint, simtest::kPlayerA, 20.0f, 0.0f);
    // No fake is installed on this second bunker, so the extension made from its blueprint
    // answers. It refuses the squad even though the call ignores capacity.
    EXPECT_NE(GetEntityHoldExt(other), nullptr);
    EXPECT_TRUE(IsHoldUsable(other));
    EXPECT_FALSE(CanSquadEnterHold(other, squad, true, true, false));
}

TEST_F(HoldTest, QueriesFollowTheHoldableState)
{
    struct Case
    {
        bool hasHold;
        int32_t state;
        bool listedLoading;
        bool inHold;
        bool loadingIntoItsHold;
    };
    // Loading into its hold needs both the squad's state and the hold's list, which is why the two
    // HS_Loading rows differ. Being in a hold needs the state alone: the fake's held set stays
    // empty here, and the HS_Held row still expects true. An unloading squad already counts as
    // outside.
    const Case cases[] = {
        {false, SquadHoldableExt::HS_None, false, false, false},
        {true, SquadHoldableExt::HS_Loading, true, false, true},
        {true, SquadHoldableExt::HS_Loading, false, false, false},
        {true, SquadHoldableExt::HS_Held, false, true, false},
        {true, SquadHoldableExt::HS_Unloading, false, false, false},
    };
    const Entity* member = sim.world.GetEntityFromID(squad->GetMemberIDs().front());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.state);
        hold->loading.clear();
        if (c.listedLoading)
        {
            hold->loading.insert(squad->GetID());
        }
        // The ID form of SetHold stores what it is given without asking the hold. That allows
        // combinations the entity form would reject, such as loading without being listed.
        Holdable().SetHold(c.hasHold ? bunker->GetID() : 0u, c.state);
        EXPECT_EQ(IsSquadInHold(squad), c.inHold);
        EXPECT_EQ(IsEntitySquadInHold(member), c.inHold);
        EXPECT_EQ(IsSquadHeldBy(squad, bunker), c.inHold);
        EXPECT_EQ(IsEntitySquadHeldBy(member, bunker), c.inHold);
        // Guards against treating "no hold" and "no entity" as a match.
        EXPECT_FALSE(IsSquadHeldBy(squad, nullptr));  // even for a squad in no hold
        EXPECT_FALSE(IsSquadHeldBy(squad, member));   // another entity
        EXPECT_EQ(IsSquadLoadingIntoItsHold(squad), c.loadingIntoItsHold);
        // Held, the squad is not mobile for those who ask with the hold check.
        EXPECT_TRUE(IsSquadMobile(squad));
        EXPECT_EQ(IsSquadMobile(squad, true), !c.inHold);
    }
}

TEST_F(HoldTest, SetHoldTakesOnlyWhatTheHoldLists)
{
    Entity* noHold = sim.Spawn(sim.blueprints.Make("rock", {}), simtest::kPlayerA, 3.0f, 3.0f);
    struct Case
    {
        Entity* entity;
        int32_t state;
        bool listLoading;
        bool listHeld;
        uint32_t expectedHold;
        int32_t expectedState;
    };
    const uint32_t id = bunker->GetID();
    // Each state is checked against its own list: a squad listed as loading is not accepted as
    // held, so that row ends at 0, 0. A rejected call leaves neither the entity nor the state
    // behind.
    const Case cases[] = {
        {noHold, SquadHoldableExt::HS_Held, false, true, 0, 0},  // no HoldExt: nothing
        {bunker, SquadHoldableExt::HS_None, false, false, 0, 0},
        {bunker, SquadHoldableExt::HS_Loading, false, false, 0, 0},
        {bunker, SquadHoldableExt::HS_Loading, true, false, id, 1},
        {bunker, SquadHoldableExt::HS_Held, true, false, 0, 0},
        {bunker, SquadHoldableExt::HS_Held, false, true, id, 2},
        {bunker, SquadHoldableExt::HS_Unloading, false, false, id, 3},  // not tested
        {nullptr, SquadHoldableExt::HS_Held, false, false, 0, 0},       // clears
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << (c.entity != nullptr ? c.entity->GetID() : 0u) << " " << c.state);
        // The u suffix matters: a plain 0 converts equally well to an ID and to a null entity
        // pointer, which would make the call ambiguous.
        Holdable().SetHold(0u, SquadHoldableExt::HS_None);
        if (c.entity == nullptr)
        {
            // Starting from a held state gives the null row something to clear; otherwise it would
            // pass without SetHold doing anything.
            Holdable().SetHold(id, SquadHoldableExt::HS_Held);
        }
        hold->loading = c.listLoading ? std::set<uint32_t>{squad->GetID()} : std::set<uint32_t>{};
        hold->held = c.listHeld ? std::set<uint32_t>{squad->GetID()} : std::set<uint32_t>{};
        Holdable().SetHold(c.entity, c.state);
        EXPECT_EQ(Holdable().GetHoldEntityID(), c.expectedHold);
        EXPECT_EQ(Holdable().GetHoldableState(), c.expectedState);
    }
    // ClearHold lets the hold forget the squad it lists as unloading.
    Holdable().SetHold(bunker, SquadHoldableExt::HS_Unloading);
    Holdable().ClearHold();
    // Exactly one entry also shows that none of the SetHold calls in the loop, including the one
    // with null, made the hold forget the squad.
    EXPECT_EQ(hold->forgotten, std::vector<uint32_t>{squad->GetID()});
    EXPECT_FALSE(Holdable().HasHoldEntity());
}

TEST(HoldQueries, WhoMayEnterAHold)
{
    struct Case
    {
        const char* name;
        // The lambdas capture nothing, so they convert to this plain function pointer and get the
        // match to change as an argument.
        void (*arrange)(HoldMatch& t, Entity& member);
        bool checkSquad;
        bool canEnter;
    };
    // The checkSquad column separates two kinds of condition. A dead, despawned or refusing hold
    // and an unconscious member keep the squad out even when it is false. A missing garrison
    // modifier or being held already matters only when it is true, hence the paired "unchecked"
    // rows.
    const Case cases[] = {
        {"all well", [](HoldMatch&, Entity&) {}, true, true},
        {"hold dead", [](HoldMatch& t, Entity&) { t.bunker->ClearEntityFlag(Entity::EF_Alive); },
         false, false},
        {"hold despawned", [](HoldMatch& t, Entity&) { t.sim.world.DespawnEntity(*t.bunker); },
         false, false},
        {"hold refuses", [](HoldMatch& t, Entity&) { t.hold->accepts = false; }, false, false},
        {"no garrison", [](HoldMatch& t, Entity&) { t.modifiers.garrisonEnabled = false; }, true,
         false},
        {"no garrison, unchecked",
         [](HoldMatch& t, Entity&) { t.modifiers.garrisonEnabled = false; }, false, true},
        {"no garrison but walking in",
         [](HoldMatch& t, Entity&)
         {
             t.modifiers.garrisonEnabled = false;
             // The squad must be listed before the call to SetHold, or the loading state would be
             // dropped and the missing garrison modifier would keep it out. A squad already on its
             // way into its hold is let through.
             t.hold->loading.insert(t.squad->GetID());
             t.Holdable().SetHold(t.bunker, SquadHoldableExt::HS_Loading);
         },
         true, true},
        {"already held", [](HoldMatch& t, Entity&) { t.Holdable().SetHold(t.bunker->GetID(), 2); },
         true, false},
        {"already held, unchecked",
         [](HoldMatch& t, Entity&) { t.Holdable().SetHold(t.bunker->GetID(), 2); }, false, true},
        {"a member unconscious",
         [](HoldMatch&, Entity& m) { simtest::Install<simtest::FakeHealth>(*m.GetController()); },
         false, false},
        {"nobody spawned",
         [](HoldMatch& t, Entity&)
         {
             for (uint32_t id : t.squad->GetMemberIDs())
             {
                 t.sim.world.DespawnEntity(*t.sim.world.GetEntityFromID(id));
             }
         },
         true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new match for each case, because changes such as a despawned bunker would carry over
        // into the next row. It is gone before the match below the loop is built.
        HoldMatch t;
        c.arrange(t, *t.sim.world.GetEntityFromID(t.squad->GetMemberIDs().front()));
        // The last three arguments are whether to check the squad, whether to ignore capacity and
        // whether to check visibility.
        EXPECT_EQ(CanSquadEnterHold(t.bunker, t.squad, c.checkSquad, false, true), c.canEnter);
        if (c.canEnter)
        {
            // The hold is asked with the full information of a visible hold.
            EXPECT_EQ(t.hold->asked.back(), std::make_pair(false, true));
        }
    }
    HoldMatch t;
    // A hold the squad's player does not see is judged without full information.
    class Hidden : public PlayerVisibility
    {
    public:
        bool IsEntityVisibleToPlayer(const Player*, const Entity&, bool, bool) const override
        {
            return false;
        }
    } hidden;
    // The global now points at a local object, so it must be reset before the test returns. The
    // checks in between are EXPECTs, which carry on after a failure, so the reset is still
    // reached.
    PlayerVisibility::SetInstance(&hidden);
    // The hidden hold changes only the second recorded value. The squad may still enter, because
    // the fake's answer does not depend on fullInformation.
    EXPECT_TRUE(CanSquadEnterHold(t.bunker, t.squad, true, true, true));
    EXPECT_EQ(t.hold->asked.back(), std::make_pair(true, false));
    EXPECT_TRUE(CanSquadEnterHold(t.bunker, t.squad, true, false, false));
    EXPECT_EQ(t.hold->asked.back(), std::make_pair(false, true));  // visibility not checked
    PlayerVisibility::SetInstance(nullptr);
    EXPECT_FALSE(CanSquadEnterHold(nullptr, t.squad, false, false, false));
    EXPECT_FALSE(CanSquadEnterHold(t.bunker, nullptr, false, false, false));
}
}  // namespace

namespace
{
TEST_F(HoldTest, InstantLoadOverloadsOnlyWhereCheatsAreAllowed)
{
    SquadHoldableExt& holdable = Holdable();
    struct Case
    {
        bool cheats;
        bool overload;
        bool ignoreCapacity;
    };
    // All four combinations: capacity is ignored only when the command asks for overload and the
    // rules allow cheats. With cheats off the request is not rejected, it becomes a normal load.
    for (const Case& c : {Case{false, false, false}, Case{false, true, false},
                          Case{true, false, false}, Case{true, true, true}})
    {
        rules.cheats = c.cheats;
        hold->loaded.clear();
        EXPECT_TRUE(holdable.PerformCommand(InstantLoad(bunker, c.overload)));
        // An ASSERT, because front() on an empty list would be undefined behaviour.
        ASSERT_EQ(hold->loaded.size(), 1u) << c.cheats << c.overload;
        EXPECT_EQ(hold->loaded.front(), std::make_pair(squad->GetID(), c.ignoreCapacity));
    }
    // A full hold takes the squad only when the capacity may be ignored.
    hold->full = true;
    hold->loaded.clear();
    rules.cheats = false;
    // Overload is requested but cheats are off, so the hold is asked with ignoreCapacity false and
    // refuses. The command still returns true: that means it was handled, not that the squad was
    // loaded.
    EXPECT_TRUE(holdable.PerformCommand(InstantLoad(bunker, true)));
    EXPECT_TRUE(hold->loaded.empty());
}

TEST_F(HoldTest, InstantLoadIgnoresDamagedAndForeignCommands)
{
    SquadHoldableExt& holdable = Holdable();
    // Handled, nothing loaded: a record cut short, one with a byte over, no hold entity.
    for (size_t cut : {size_t{1}, size_t{5}, size_t{13}})
    {
        EXPECT_TRUE(holdable.PerformCommand(InstantLoad(bunker, false, cut))) << cut;
    }
    WorldCommand longer = InstantLoad(bunker, false);
    std::vector<uint8_t> bytes = testsupport::AsVector(longer.GetCustomData());
    // One byte too many is treated like one too few: the length has to match exactly.
    bytes.push_back(0);
    longer.SetCustomDataRaw(20, bytes.data(), bytes.size());
    EXPECT_TRUE(holdable.PerformCommand(longer));
    EXPECT_TRUE(holdable.PerformCommand(InstantLoad(nullptr, false)));
    EXPECT_TRUE(hold->loaded.empty());
    // Not handled: another command, or other data.
    WorldCommand other = InstantLoad(bunker, false);
    // Dropping the extra byte restores the original length, so the data type is the only
    // difference and the reason the command is not handled.
    other.SetCustomDataRaw(21, bytes.data(), bytes.size() - 1);
    EXPECT_FALSE(holdable.PerformCommand(other));
    WorldCommand move(SCMD_Move, WorldCommand::PT_Immediate, simtest::kPlayerA);
    EXPECT_FALSE(holdable.PerformCommand(move));
    EXPECT_TRUE(hold->loaded.empty());
}

TEST_F(HoldTest, ASquadLeftWithoutSpawnedMembersLetsGoOfANormalHoldOnly)
{
    for (bool shared : {false, true})
    {
        SCOPED_TRACE(shared);
        sim.blueprints.SetValue(bunkerBlueprint, "hold_ext", "shared_hold", shared ? 1.0f : 0.0f);
        EXPECT_EQ(IsSharedHold(bunker), shared);
        for (uint32_t id : squad->GetMemberIDs())
        {
            Entity* member = sim.world.GetEntityFromID(id);
            // The first pass leaves both members despawned, so the second has to bring them back.
            // Despawned members keep their place in the squad and can still be found by ID.
            if (!member->HasEntityFlag(Entity::EF_Spawned))
            {
                sim.world.SpawnEntity(*member, member->GetPosition());
            }
        }
        // Set again on each pass, since the pass with the normal hold ends with it released.
        Holdable().SetHold(bunker->GetID(), SquadHoldableExt::HS_Held);
        // One member despawned: the other is still there.
        sim.world.DespawnEntity(*sim.world.GetEntityFromID(squad->GetMemberIDs()[0]));
        Holdable().OnEvent(SimEvent(SimEvent::SE_MemberLeft));
        EXPECT_TRUE(Holdable().HasHoldEntity());
        sim.world.DespawnEntity(*sim.world.GetEntityFromID(squad->GetMemberIDs()[1]));
        // With nobody left in the world, a normal hold must be released once these events have
        // arrived, while a shared hold must survive both.
        for (int32_t code : {SimEvent::SE_LoadoutRecount, SimEvent::SE_SquadEmptiedHeld})
        {
            Holdable().OnEvent(SimEvent(code));
        }
        EXPECT_EQ(Holdable().HasHoldEntity(), shared);
    }
}

TEST_F(HoldTest, HoldsUsableOccupiedAndReadyToUnload)
{
    EXPECT_TRUE(IsHoldUsable(bunker));
    modifiers.holdEnabled = false;
    EXPECT_FALSE(IsHoldUsable(bunker));
    // Restored first, so that the next refusal comes from the trooper having no hold and not from
    // the disabled modifier.
    modifiers.holdEnabled = true;
    EXPECT_FALSE(IsHoldUsable(squad != nullptr ? sim.world.GetEntityFromID(squad->GetMemberIDs()[0])
                                               : nullptr));
    // A transport squad whose vehicle is the hold.
    Squad* transport = sim.SpawnSquad(sim.SquadBlueprint("transport"), bunkerBlueprint,
                                      simtest::kPlayerA, 1, 30.0f, 0.0f);
    Entity* vehicle = sim.world.GetEntityFromID(transport->GetMemberIDs()[0]);
    FakeHold& carried = simtest::Install<FakeHold>(*vehicle->GetController());
    EXPECT_FALSE(IsHoldOccupied(vehicle));
    EXPECT_FALSE(IsAnyMemberHoldOccupied(transport));
    EXPECT_FALSE(HasHoldReadyToUnload(transport));
    // The fake on the vehicle has its own lists, separate from the bunker's, so the squad counts
    // as held here without its own extension knowing.
    carried.held.insert(squad->GetID());
    carried.readyToLeave = true;
    EXPECT_TRUE(IsHoldOccupied(vehicle));
    EXPECT_TRUE(IsAnyMemberHoldOccupied(transport));
    EXPECT_TRUE(HasHoldReadyToUnload(transport));
    // Being ready to unload depends on a living, spawned member, but occupancy does not:
    // readyToLeave is still true and only the first answer changes.
    vehicle->ClearEntityFlag(Entity::EF_Alive);
    EXPECT_FALSE(HasHoldReadyToUnload(transport));  // no member alive and spawned
    EXPECT_TRUE(IsAnyMemberHoldOccupied(transport));
}

TEST_F(HoldTest, TheSharedHoldOwnerIsTheFirstPlayerOfTheTeamKeepingTheSquad)
{
    EXPECT_EQ(FindSharedHoldOwner(nullptr), nullptr);
    EXPECT_EQ(FindSharedHoldOwner(squad), nullptr);
    rules.pools.insert({simtest::kEnemy, squad->GetID()});  // another game team
    EXPECT_EQ(FindSharedHoldOwner(squad), nullptr);
    rules.pools.insert({simtest::kAllyOfA, squad->GetID()});
    ASSERT_NE(FindSharedHoldOwner(squad), nullptr);
    EXPECT_EQ(FindSharedHoldOwner(squad)->GetID(), simtest::kAllyOfA);
    // Player A is added last and still wins over the ally, so the choice follows the order of the
    // players and not the order in which the squad was listed.
    rules.pools.insert({simtest::kPlayerA, squad->GetID()});
    EXPECT_EQ(FindSharedHoldOwner(squad)->GetID(), simtest::kPlayerA);
    // A player who is out of the game is skipped even though the squad is still listed for them,
    // and the search goes on to the ally.
    sim.world.GetPlayerFromID(simtest::kPlayerA)->SetOutOfGame(true);
    EXPECT_EQ(FindSharedHoldOwner(squad)->GetID(), simtest::kAllyOfA);
    EXPECT_NE(Holdable().GetDebugString().find(" In Shared Hold.\n"), std::string::npos);
}

TEST_F(HoldTest, TheChecksumCarriesTheHoldEntityAndTheDebugTextNamesIt)
{
    auto checksum = [this]
    {
        // A new block for each call, so that two values can be compared without earlier data mixed
        // in.
        CRCBlock block;
        Holdable().GetSyncToken(block);
        return block.GetCRCValue();
    };
    const uint32_t none = checksum();
    // The ID form is needed here, because the fake does not list the squad as loading and the
    // entity form would store nothing.
    Holdable().SetHold(bunker->GetID(), SquadHoldableExt::HS_Loading);
    const uint32_t loading = checksum();
    EXPECT_NE(loading, none);
    bunker->SetPosition({12.0f, 0.0f, 0.0f});
    EXPECT_NE(checksum(), loading);  // the hold entity's own entries
    const std::string debug = Holdable().GetDebugString();
    EXPECT_NE(debug.find("SquadHoldableExt: hold(bunker, " + std::to_string(bunker->GetID()) +
                         ")\nSquadHoldableState(1)\n"),
              std::string::npos)
        << debug;
    Holdable().SetHold(nullptr, 0);
    // The bunker stays at its new position, yet the value is back to the first one: without a
    // hold, nothing of the entity enters the checksum.
    EXPECT_EQ(checksum(), none);
    EXPECT_NE(Holdable().GetDebugString().find("hold(<null>, 0)"), std::string::npos);
}
}  // namespace

namespace
{
TEST_F(HoldTest, AHeldSquadAppliesItsModifiersToTheHoldUntilItLeaves)
{
    // A squad blueprint (group type 1) whose modifier_table carries two modifiers.
    const auto armour = simtest::MakeModifier(0, 0, 21, 0, 0.5f);
    const auto sight = simtest::MakeModifier(0, 0, 22, 0, 2.0f);
    sim.SquadBlueprint("garrison", {"squad_holdable_ext"});
    PropertyBagGroup& blueprint = *ownBlueprints.emplace_back(
        std::make_unique<PropertyBagGroup>("garrison", "garrison", 1, 500));
    auto bag = std::make_unique<SquadHoldableExtInfo>();
    // The table holds bare pointers, while armour and sight keep ownership, so they must stay
    // alive for as long as the modifiers are used.
    bag->modifierTable = {armour.get(), sight.get()};
    blueprint.AddBag(SquadHoldableExtInfo::kKey, std::move(bag));
    blueprint.SetLoadComplete();
    // Replaces the fixture's squad, so Holdable() has to be called after this line to reach the
    // new extension.
    squad = sim.world.CreateSquad(&blueprint, simtest::kPlayerA);
    squad->AddEntity(*sim.Spawn(sim.blueprints.Make("t", {}), simtest::kPlayerA, 1.0f, 1.0f));
    SquadHoldableExt& holdable = Holdable();

    hold->loading.insert(squad->GetID());
    holdable.SetHold(bunker, SquadHoldableExt::HS_Loading);
    EXPECT_TRUE(rules.applied.empty());  // walking in applies nothing
    hold->held.insert(squad->GetID());
    holdable.SetHold(bunker, SquadHoldableExt::HS_Held);
    EXPECT_EQ(rules.applied, (std::vector<std::pair<uint32_t, size_t>>{{bunker->GetID(), 2}}));
    EXPECT_EQ(holdable.GetAppliedModifierCount(), 2u);
    // Held again: the earlier applications go first, so nothing is applied twice.
    holdable.SetHold(bunker, SquadHoldableExt::HS_Held);
    // The second HS_Held call clears the first set of two and applies two more. The count stays at
    // 2 instead of rising to 4.
    EXPECT_EQ(rules.cleared, 1);
    EXPECT_EQ(holdable.GetAppliedModifierCount(), 2u);
    // Unloading keeps them; leaving takes them back.
    holdable.SetHold(bunker, SquadHoldableExt::HS_Unloading);
    EXPECT_EQ(holdable.GetAppliedModifierCount(), 2u);
    holdable.ClearHold();
    EXPECT_EQ(rules.cleared, 2);
    EXPECT_EQ(holdable.GetAppliedModifierCount(), 0u);
    // The bookkeeping setter clears them too.
    holdable.SetHold(bunker, SquadHoldableExt::HS_Held);
    // The ID 0 means no hold, so the modifiers go even though the state passed is HS_Held.
    holdable.SetHold(0u, SquadHoldableExt::HS_Held);
    EXPECT_EQ(rules.cleared, 3);
    // One application for each of the three entity calls with HS_Held; loading, unloading and the
    // ID form added none.
    EXPECT_EQ(rules.applied.size(), 3u);
}
}  // namespace
