// The squad order and status actions that change the match around a squad: a reveal of the
// fog of war that ends after its duration, the retreat prohibitions of a player, a formation
// override that makes a standing squad re-form, the HUD texts an upgrade alters, and the move
// types' weights in a unit's path cost.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/worldcommand.h"
#include "engine/corvane/worldcommandreceiver.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/actions/altersquaduiinfoaction.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/jumpaction.h"
#include "game/gamemod/simulation/actions/overridemovetypeactioninfo.h"
#include "game/gamemod/simulation/actions/registereffectactions.h"
#include "game/gamemod/simulation/actions/reinforcementaction.h"
#include "game/gamemod/simulation/actions/replacementsquadaction.h"
#include "game/gamemod/simulation/actions/replacementsquadactionstate.h"
#include "game/gamemod/simulation/actions/replacesquadaction.h"
#include "game/gamemod/simulation/actions/retreatstatusaction.h"
#include "game/gamemod/simulation/actions/revealareaaction.h"
#include "game/gamemod/simulation/actions/scalesimboxactioninfo.h"
#include "game/gamemod/simulation/actions/setformationaction.h"
#include "game/gamemod/simulation/actions/spawntunnelactioninfo.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/movetypeext.h"
#include "game/gamemod/simulation/extensions/squadformationext.h"
#include "game/gamemod/simulation/extensions/squadmovetypeext.h"
#include "game/gamemod/simulation/extensions/squaduiext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/player/hotkeygroups.h"
#include "game/gamemod/simulation/propertybags/costextinfo.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"
#include "game/gamemod/simulation/propertybags/squadjumpextinfo.h"
#include "game/gamemod/simulation/propertybags/squadreinforceextinfo.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/squadstatejump.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/states/statemove.h"
#include "simworld.h"
#include "support/contentcapture.h"
#include "support/probeactions.h"

namespace
{
using simtest::kEnemy;
using simtest::kPlayerA;

// Match rules that keep what the actions asked of the players.
class RecordingRules : public simtest::TestRules
{
public:
    // One call to either of the two reveal methods. A reveal that is taken back has no duration,
    // so its ticks are noted as 0.
    struct Reveal
    {
        bool reveal;
        uint32_t player;
        int32_t ticks;
        uint8_t kind;
    };
    // Says yes for whichever player is asked, so that the actions under test go on to reveal for
    // all of them.
    bool HasFogOfWarView(uint32_t) const override { return true; }
    // Position and radius are dropped here, as the tests look at the player, the ticks and the
    // kind.
    void RevealAreaForTeam(uint32_t player, float, float, float, int32_t ticks,
                           uint8_t kind) const override
    {
        reveals.push_back({true, player, ticks, kind});
    }
    void UnrevealAreaForTeam(uint32_t player, float, float, float, uint8_t kind) const override
    {
        reveals.push_back({false, player, 0, kind});
    }
    // The last field of the entry says whether retreat is allowed after the call: false here, true
    // in EnableRetreat.
    void DisableRetreat(uint32_t player, uint32_t blueprint) const override
    {
        retreat.emplace_back(player, blueprint, false);
    }
    void EnableRetreat(uint32_t player, uint32_t blueprint) const override
    {
        retreat.emplace_back(player, blueprint, true);
    }
    // Only player A can have a reinforce point, and a test sets the member to null to play a map
    // without one.
    Entity* FindAlliedReinforcePoint(uint32_t player, const Math::Vector3f&,
                                     const PropertyBagGroup*) const override
    {
        return player == kPlayerA ? reinforcePoint : nullptr;
    }
    bool CanPlayerAfford(uint32_t, const ResourceAmount& cost) const override
    {
        // The cost is noted before the answer is given, so it can be checked for a refused
        // purchase too.
        asked = cost;
        return affordable;
    }
    // Mutable, because the rules are const to their callers while these methods have to record
    // what was asked.
    mutable std::vector<Reveal> reveals;
    mutable std::vector<std::tuple<uint32_t, uint32_t, bool>> retreat;
    Entity* reinforcePoint = nullptr;
    bool affordable = true;
    mutable ResourceAmount asked;  // the last cost asked about
};

class OrderActions : public ::testing::Test
{
protected:
    OrderActions()
    {
        // Read finds actions by their names in the registry, so the creators must be there before
        // a test parses its first text.
        GameActions::RegisterEffectActionCreators();
        ModMatchRules::SetInstance(&rules);
        // This area is what makes a target at x = 500 lie outside in the jump test.
        sim.world.GetCollisionSystem().SetPlayArea(128.0f, 128.0f);
        walker = sim.blueprints.Make("ebps\\walker", {"moving_ext"});
        sim.blueprints.SetValue(walker, "moving_ext", "speed_max", 5.0f);
        sim.blueprints.SetValue(walker, "moving_ext", "rotation_rate", 3.0f);
        line = sim.SquadBlueprint("sbps\\line");
    }
    // Members are destroyed in reverse order, so rules goes before sim. Handing the instance back
    // to sim's own rules keeps it from pointing at a destroyed object while the world is taken
    // down.
    ~OrderActions() override { ModMatchRules::SetInstance(&sim.rules); }

    // Parses the text as a list with one action and returns that action, which stays owned by the
    // fixture. The result is null when the loader kept nothing, as for an override with an unknown
    // move type.
    ActionInfo* Read(const std::string& text)
    {
        AttributeTree tree;
        AttrReadError error;
        EXPECT_TRUE(AttrText::Parse("attrib 1\nlist = {" + text + "}\n", tree, error))
            << error.message;
        AttributesInterface attributes(tree, "abilities\\orders");
        attributes.EnterTable("list");
        // Each text gets a list of its own that lives as long as the test. The lists sit behind
        // pointers, so an action returned earlier stays valid when the vector grows.
        lists.push_back(std::make_unique<ActionList>());
        LoadActionList(*lists.back(), attributes, ActionInfoRegistry::Global(), true);
        return lists.back()->empty() ? nullptr : lists.back()->front();
    }
    static Target SquadTarget(const Squad& squad)
    {
        Target target;
        target.SetSquad(squad);
        return target;
    }

    simtest::SimWorld sim;
    RecordingRules rules;
    std::vector<std::unique_ptr<ActionList>> lists;
    const PropertyBagGroup* walker = nullptr;
    const PropertyBagGroup* line = nullptr;
};

// With 0.3 seconds, or three ticks, three updates answer true. The fourth answers false and by
// then the reveal has been taken back.
TEST_F(OrderActions, ARevealLastsItsDurationAndIsTakenBackOnce)
{
    struct Case
    {
        const char* name;
        const char* keys;
        int updates;  // updates answering true before the one answering false
        std::vector<std::tuple<bool, uint32_t, int32_t>> reveals;  // (reveal, player, ticks)
    };
    // An action that ends its reveal itself asks for -1 ticks and undoes it later. With
    // fire_and_forget it passes the 3 ticks on to the rules and no undo follows.
    const Case cases[] = {
        {"three ticks", "duration = 0.3", 3, {{true, kPlayerA, -1}, {false, kPlayerA, 0}}},
        {"fire and forget: the fog of war drops it",
         "duration = 0.3, fire_and_forget = true",
         0,
         {{true, kPlayerA, 3}}},
        {"no duration: nothing revealed", "duration = 0", 0, {}},
        {"every player's team",
         "duration = 0.1, all_player = true",
         1,
         {{true, 1000, -1},
          {true, 1001, -1},
          {true, 1002, -1},
          {false, 1000, 0},
          {false, 1001, 0},
          {false, 1002, 0}}},
    };
    Entity* caster = sim.Spawn(walker, kPlayerA, 0.0f, 0.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The rows share one set of rules, so the record is emptied before each of them.
        rules.reveals.clear();
        ActionInfo* reveal =
            Read(std::string(R"(<actions\ability\reveal_area> { radius = 12, )") + c.keys + "}");
        ASSERT_NE(reveal, nullptr);
        Target at;
        at.SetPosition({4.0f, 0.0f, 6.0f});
        std::unique_ptr<Action> running =
            reveal->Execute(ConstOwnerPointer(caster), at, DefaultActionExecuteContext());
        // Even a duration of 0 yields an action object. It merely answers false at its first
        // update.
        ASSERT_NE(running, nullptr);
        int updates = 0;
        // The bound of 100 keeps an action that would not end from hanging the test.
        while (running->Update() && updates < 100)
        {
            ++updates;
        }
        running->Stop();  // the group's end after the action ended: nothing more
        EXPECT_EQ(updates, c.updates);
        // The loop below indexes both lists, so a difference in length has to end the test first.
        ASSERT_EQ(rules.reveals.size(), c.reveals.size());
        for (size_t i = 0; i < c.reveals.size(); ++i)
        {
            EXPECT_EQ(rules.reveals[i].reveal, std::get<0>(c.reveals[i])) << i;
            EXPECT_EQ(rules.reveals[i].player, std::get<1>(c.reveals[i])) << i;
            EXPECT_EQ(rules.reveals[i].ticks, std::get<2>(c.reveals[i])) << i;
            EXPECT_EQ(rules.reveals[i].kind, RevealAreaAction::kRevealKind);
        }
    }
}

TEST_F(OrderActions, ARevealStoppedEarlyIsTakenBackAndNeedsAPlayer)
{
    Entity* caster = sim.Spawn(walker, kPlayerA, 0.0f, 0.0f);
    ActionInfo* reveal = Read(R"(<actions\ability\reveal_area> { duration = 100 })");
    ASSERT_NE(reveal, nullptr);
    Target player;
    player.SetPlayer(*sim.world.GetPlayerFromID(kEnemy));
    // A target that names a player instead of a place is turned down.
    EXPECT_FALSE(reveal->CheckTarget(ConstOwnerPointer(caster), player));
    EXPECT_FALSE(reveal->CheckOwner(ConstOwnerPointer{})) << "no player";
    Target at;
    at.SetPosition({1.0f, 0.0f, 1.0f});
    // The duration of 100 seconds is far from over after two updates, so the reveal is taken back
    // by Stop here and not by running out. The second Stop finds nothing left to undo.
    std::unique_ptr<Action> running =
        reveal->Execute(ConstOwnerPointer(caster), at, DefaultActionExecuteContext());
    ASSERT_TRUE(running->Update());
    ASSERT_TRUE(running->Update());
    running->Stop();
    ASSERT_EQ(rules.reveals.size(), 2u);
    EXPECT_FALSE(rules.reveals[1].reveal);
    running->Stop();
    EXPECT_EQ(rules.reveals.size(), 2u) << "taken back once";
}

TEST_F(OrderActions, RetreatStatusListsTheSquadTypeForTheOwnersPlayer)
{
    // An unknown squad type does not stop this action from loading: it leaves the pointer null,
    // and Execute then does nothing. The move type override further down behaves differently and
    // is refused at load.
    auto* forbid = static_cast<RetreatStatusAction*>(Read(
        R"(<actions\upgrade\retreat_status_action> { retreat_allowed = false, squad_type = "sbps\nowhere" })"));
    ASSERT_NE(forbid, nullptr);
    EXPECT_EQ(forbid->squadType, nullptr) << "an unknown type";
    Entity* caster = sim.Spawn(walker, kPlayerA, 0.0f, 0.0f);
    EXPECT_TRUE(forbid->CheckTarget(ConstOwnerPointer(caster), Target{}));
    forbid->Execute(ConstOwnerPointer(caster), Target{}, DefaultActionExecuteContext());
    EXPECT_TRUE(rules.retreat.empty()) << "without a squad type nothing changes";
    // The type is assigned directly, so the rest of the test does not depend on a blueprint being
    // found by name.
    forbid->squadType = line;
    forbid->Execute(ConstOwnerPointer(caster), Target{}, DefaultActionExecuteContext());
    // Without an owner there is no player to list the squad type for. The record below has no
    // entry for this call.
    forbid->Execute(ConstOwnerPointer{}, Target{}, DefaultActionExecuteContext());
    auto* allow =
        static_cast<RetreatStatusAction*>(Read(R"(<actions\upgrade\retreat_status_action> {})"));
    // The text names no keys, so this checks that the action allows retreat by default.
    EXPECT_TRUE(allow->retreatAllowed);
    allow->squadType = line;
    allow->Execute(ConstOwnerPointer(caster), Target{}, DefaultActionExecuteContext());
    using Entry = std::tuple<uint32_t, uint32_t, bool>;
    EXPECT_EQ(rules.retreat, (std::vector<Entry>{{kPlayerA, line->GetID(), false},
                                                 {kPlayerA, line->GetID(), true}}));
}

TEST_F(OrderActions, AFormationOverrideMakesAStandingSquadReform)
{
    const PropertyBagGroup* wedge = sim.blueprints.Make("formation\\wedge", {}, 2);
    Squad* squad = sim.SpawnSquad(line, walker, kPlayerA, 3, 10.0f, 10.0f);
    auto* set = static_cast<SetFormationAction*>(
        Read(R"(<actions\ability\set_formation> { formation = "formation\nowhere" })"));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->formation, nullptr) << "an unknown formation is none";
    set->formation = wedge;
    Target position;
    position.SetPosition({0.0f, 0.0f, 0.0f});
    EXPECT_FALSE(set->CheckTarget({}, position));
    Target member;
    // A member stands for its squad: the override is then found on the squad's formation
    // extension.
    member.SetEntity(*GetSquadMembers(squad, false)[1]);
    ASSERT_TRUE(set->CheckTarget({}, member)) << "an entity of the squad";
    set->Execute({}, member, DefaultActionExecuteContext());
    SquadFormationExt* formation = SquadFormationExt::OfSquad(squad);
    EXPECT_EQ(formation->GetOverrideFormation(), wedge);
    // The squad was standing with no order, so a move state right after Execute, without a step,
    // shows that the action itself gave one.
    const BaseState* state = squad->GetController()->GetStateProcessor().GetCurrentState();
    ASSERT_NE(state, nullptr) << "ordered to re-form";
    EXPECT_EQ(state->GetStateID(), SSID_Move);

    auto* reset = static_cast<SetFormationAction*>(Read(R"(<actions\ability\set_formation> {})"));
    // An action without a formation is the way back: it removes the override instead of setting
    // one.
    reset->Execute({}, SquadTarget(*squad), DefaultActionExecuteContext());
    EXPECT_FALSE(formation->IsOverridden()) << "back to its own";
}

// Three readings of one extension: before, while forced, and after release. The step is sent to
// the extension alone and not to the whole world, so the last reading is not disturbed by anything
// else moving on.
TEST_F(OrderActions, TheFormationOverrideEntersTheSyncTokenOnlyWhileSet)
{
    const PropertyBagGroup* wedge = sim.blueprints.Make("formation\\wedge", {}, 2);
    Squad* squad = sim.SpawnSquad(line, walker, kPlayerA, 1, 0.0f, 0.0f);
    SquadFormationExt* formation = SquadFormationExt::OfSquad(squad);
    CRCBlock before;
    formation->GetSyncToken(before);
    formation->SetForcedFormation(wedge);
    CRCBlock during;
    formation->GetSyncToken(during);
    formation->ClearForcedFormation();
    // Forcing and releasing ask for a new spread of the members, which the next step makes.
    formation->OnEvent(SimEvent(SimEvent::SE_Execute));
    CRCBlock after;
    formation->GetSyncToken(after);
    EXPECT_NE(before.GetCRCValue(), during.GetCRCValue());
    EXPECT_EQ(before.GetCRCValue(), after.GetCRCValue());
}

// An extension's saved chunk, and the chunk read into another squad's extension.
template <class Ext>
std::vector<uint8_t> SaveExtension(const Ext& extension)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Open(0));
    fs::Chunky out(stream);
    extension.SaveExt(out);
    // The bytes are copied into the returned vector, because the stream's buffer ends with the
    // stream.
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

// The bytes are taken by value: the stream attaches to this very buffer, which must last through
// the load, and the caller's vector stays as it was.
template <class Ext>
bool LoadExtension(Ext& extension, std::vector<uint8_t> bytes)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    fs::Chunky in(stream);
    // A damaged chunk can show itself by an exception from the reader or by a false result, and
    // both count as a refusal. Exceptions of other types are let through and fail the test.
    try
    {
        // The version handed over is the extension's current one. The older chunk in the next test
        // carries its version 3 in the chunk itself.
        return extension.LoadExt(in, extension.GetSaveVersion());
    }
    catch (const fs::Chunky::Exception&)
    {
        return false;
    }
}

TEST_F(OrderActions, TheFormationOverrideSurvivesASaveAndAnUnknownOneIsRefused)
{
    // Loading has to turn a saved id back into a blueprint, so this formation comes from a loaded
    // folder that the manager can look up.
    testsupport::BlueprintFolder folder;
    folder.Write("Formation/wedge.attr", "formation_bag = {}\n");
    ASSERT_TRUE(folder.Load());
    const PropertyBagGroup* wedge =
        PropertyBagGroupManager::Instance()->GetGroup("formation\\wedge");
    ASSERT_NE(wedge, nullptr);
    auto* set = static_cast<SetFormationAction*>(
        Read(R"(<actions\ability\set_formation> { formation = "formation\wedge" })"));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->formation, wedge) << "found by its name";

    Squad* squad = sim.SpawnSquad(line, walker, kPlayerA, 1, 0.0f, 0.0f);
    Squad* other = sim.SpawnSquad(line, walker, kPlayerA, 1, 9.0f, 0.0f);
    SquadFormationExt& saved = *SquadFormationExt::OfSquad(squad);
    // The heading (1, 0) yields a quarter turn, about 1.5708, further down. Angles are thus
    // counted from the second axis, not from the first.
    saved.SetHeading({1.0f, 0.0f});
    saved.SetForcedFormation(wedge);
    saved.SetAssignedFormationSpots(true);
    const std::vector<uint8_t> bytes = SaveExtension(saved);
    SquadFormationExt& loaded = *SquadFormationExt::OfSquad(other);
    ASSERT_TRUE(LoadExtension(loaded, bytes));
    EXPECT_EQ(loaded.GetOverrideFormation(), wedge);
    EXPECT_FLOAT_EQ(loaded.GetFormationAngle(), saved.GetFormationAngle());
    EXPECT_NEAR(saved.GetFormationAngle(), 1.5707964f, 1e-6f) << "the heading's angle";
    EXPECT_TRUE(loaded.GetPreserveFormationSpots()) << "a forced formation keeps its spots";
    EXPECT_TRUE(loaded.IsSpotAssignmentActive());
    EXPECT_EQ(SaveExtension(loaded), bytes) << "save -> load -> save";

    std::vector<uint8_t> unknown = bytes;
    // The override id, then the angle, the recalc mark, two timers, the current formation and
    // the assigned mark.
    const size_t idAt = unknown.size() - 22;
    // From the id to the end there are 4 for the id, 4 for the angle, 1, 2 * 4, 4 and 1, which
    // makes 22 bytes. Changing the first of them gives an id that belongs to no loaded formation.
    unknown[idAt] = 0x7F;
    // The override from the good load is cleared first, so that a refused load which still set one
    // would be noticed.
    loaded.ClearForcedFormation();
    EXPECT_FALSE(LoadExtension(loaded, unknown));
    EXPECT_FALSE(loaded.IsOverridden()) << "nothing changed";
    // The last three bytes are the assigned mark and two bytes of the current formation's id, so
    // the cut goes through the middle of a value.
    EXPECT_FALSE(LoadExtension(loaded, {bytes.begin(), bytes.end() - 3})) << "truncated";

    // A version 3 chunk (no assigned mark) still loads; its angle counts while overridden.
    fs::RamStream stream;
    ASSERT_TRUE(stream.Open(0));
    fs::Chunky old(stream);
    old.WriteDataChunk("SQFM", 3);
    auto& out = old.GetAdapter();
    // Written by hand in the order the load reads: after the heading and a flag come the id, the
    // angle 0.5, the recalc mark, the timers 7 and 0 and the current formation.
    out.WriteFloat(1.0f);
    out.WriteFloat(0.0f);
    out.WriteBool(true);
    out.WriteUInt32(wedge->GetID());
    out.WriteFloat(0.5f);
    out.WriteBool(false);
    out.WriteInt32(7);
    out.WriteInt32(0);
    out.WriteUInt32(0xFFFFFFFF);
    old.PopChunk();
    ASSERT_TRUE(
        LoadExtension(loaded, {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()}));
    EXPECT_EQ(loaded.GetOverrideFormation(), wedge);
    // The chunk's heading (1, 0) alone would give about 1.57, so 0.5 shows that the stored angle
    // was used.
    EXPECT_EQ(loaded.GetFormationAngle(), 0.5f);
    EXPECT_EQ(loaded.GetFormTimer(), 7);
    EXPECT_FALSE(loaded.GetAssignedFormationSpots());
}

TEST_F(OrderActions, AJumpIsOrderedOnceAndLandsShortByTheRunsDirection)
{
    const PropertyBagGroup* jumpers = sim.blueprints.Make(
        "sbps\\jumpers",
        {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext", "squad_jump_ext"}, 1);
    auto bag = std::make_unique<SquadJumpExtInfo>();
    // The squad could jump 20 units while the action allows 15. The range queries below answer
    // with the action's 15.
    bag->jumpInfo.jumpDistanceMax = 20.0f;
    const_cast<PropertyBagGroup*>(jumpers)->AddBag(SquadJumpExtInfo::kKey, std::move(bag));
    Squad* squad = sim.SpawnSquad(jumpers, walker, kPlayerA, 2, 0.0f, 0.0f);
    Squad* walkers = sim.SpawnSquad(line, walker, kPlayerA, 1, 5.0f, 0.0f);
    ActionInfo* jump = Read(R"(<actions\ability\jump_action> { jump_order = "Leader_First",
        jump_info = { jump_distance_max = 15 } })");
    ASSERT_NE(jump, nullptr);
    // The name in the text is turned into the number 1, which the jump state is later seen to
    // carry.
    EXPECT_EQ(static_cast<JumpAction*>(jump)->jumpOrder, 1);
    const ConstOwnerPointer owner(squad);
    EXPECT_TRUE(jump->CheckOwner(owner));
    EXPECT_FALSE(jump->CheckOwner(ConstOwnerPointer(walkers))) << "no jump extension";
    // The squad itself has to be the owner. One of its members is not accepted in its place.
    EXPECT_FALSE(jump->CheckOwner(ConstOwnerPointer(GetSquadMembers(squad, false)[0])));
    Target landing;
    landing.SetPosition({10.0f, 0.0f, 8.0f});
    Target outside;
    outside.SetPosition({500.0f, 0.0f, 8.0f});
    // A direction is no place to land, so it fails as a target. It is used further down as the
    // extra target in the context.
    Target direction;
    direction.SetDirection({0.0f, 0.0f, 2.0f});
    EXPECT_TRUE(jump->CheckTarget(owner, landing));
    EXPECT_FALSE(jump->CheckTarget(owner, outside));
    EXPECT_FALSE(jump->CheckTarget(owner, direction));

    // The range queries: the maximum lowered to jump_distance_max, the minimum raised to 3 for a
    // squad that jumps.
    const struct
    {
        int32_t kind;
        ConstOwnerPointer owner;
        float start;
        float result;
    } queries[] = {
        {AQ_Range, owner, 40.0f, 15.0f},
        {AQ_Range, owner, 10.0f, 10.0f},
        {AQ_MinRange, owner, 1.0f, 3.0f},
        {AQ_MinRange, owner, 5.0f, 5.0f},
        {AQ_MinRange, ConstOwnerPointer(walkers), 1.0f, 1.0f},
    };
    for (const auto& q : queries)
    {
        // Gather changes the result in place: the query comes in with the range found so far and
        // goes out narrowed. For example 40 is lowered to 15, while 10 is already below the limit
        // and stays.
        ActionRangeQuery range;
        range.result = q.start;
        // The answer is true for the squad that cannot jump as well. Its minimum of 1 is simply
        // left unchanged.
        EXPECT_TRUE(jump->Gather(q.owner, q.kind, &range, AGM_All)) << q.kind;
        EXPECT_FLOAT_EQ(range.result, q.result) << q.kind << " " << q.start;
    }

    // The direction travels in the context, apart from the landing place, which is the action's
    // own target.
    const ActionExecuteContext withDirection(nullptr, direction, Target{});
    jump->Execute(owner, landing, withDirection);
    const WorldCommandQueue& queue = squad->GetController()->GetCommandQueue();
    const WorldCommand* first = JumpAction::FindPendingJump(*squad);
    ASSERT_NE(first, nullptr) << "ordered";
    const BaseState* state = squad->GetController()->GetStateProcessor().GetCurrentState();
    ASSERT_NE(state, nullptr);
    // The static casts that follow rely on this id, so a different state has to end the test here.
    ASSERT_EQ(state->GetStateID(), SSID_Jump);
    const Math::Vector3f at = static_cast<const SquadStateJump*>(state)->GetTargetPosition();
    EXPECT_FLOAT_EQ(at.x, 10.0f);
    // The landing place has z = 8 and the direction is 2 long along z, which leaves 8 - 2 = 6. The
    // direction has no x part, so x stays at 10.
    EXPECT_FLOAT_EQ(at.z, 6.0f) << "short by the direction";
    EXPECT_EQ(static_cast<const SquadStateJump*>(state)->GetJumpOrder(), 1);

    // The queue keeps its current command in one record, so the orders are told by content.
    const WorldCommand firstOrder = *first;
    jump->Execute(owner, landing, withDirection);
    ASSERT_NE(queue.GetCurrentCommand(), nullptr);
    EXPECT_TRUE(queue.GetCurrentCommand()->IsSameCommand(firstOrder))
        << "the same jump is not ordered again";
    // The repeated order must also leave the jump under way as the current state, and not start
    // another one.
    EXPECT_EQ(squad->GetController()->GetStateProcessor().GetCurrentState(), state);
    EXPECT_EQ(static_cast<const SquadStateJump*>(state)->GetJumpOrder(), 1);
    // Without the direction the jump aims at z = 8 instead of 6. That makes it a different order,
    // and it replaces the first.
    jump->Execute(owner, landing, DefaultActionExecuteContext());
    ASSERT_NE(queue.GetCurrentCommand(), nullptr);
    EXPECT_FALSE(queue.GetCurrentCommand()->IsSameCommand(firstOrder)) << "another destination is";
}

// Answers with the groups a test laid out and notes the requests instead of carrying them out. A
// group's place in the outer vector is its index.
class RecordingHotkeys : public HotkeyGroups
{
public:
    std::vector<std::vector<uint32_t>> ReadGroups() const override { return groups; }
    void AddHotkeyTask(uint32_t squadID, size_t index) const override
    {
        tasks.emplace_back(squadID, index);
    }
    std::vector<std::vector<uint32_t>> groups;
    mutable std::vector<std::pair<uint32_t, size_t>> tasks;
};

TEST_F(OrderActions, AnUpgradeAltersTheSquadsTextsAndAReinforcedSquadKeepsItsHotkeyGroup)
{
    Squad* squad = sim.SpawnSquad(line, walker, kPlayerA, 1, 0.0f, 0.0f);
    SquadUIExt* ui = SquadUIExt::OfSquad(squad);
    ASSERT_NE(ui, nullptr);
    // An old hotkey name is planted here, as the action's text brings none and must leave it in
    // place.
    ui->GetUIInfo().hotkeyName = "old_hotkey";
    ActionInfo* alter = Read(R"(<actions\upgrade\alter_squad_ui_info_action> {
        ui_game_item_info = { screen_name = "Veterans", icon_name = "veteran_line",
                              help_text = "unused" } })");
    ASSERT_NE(alter, nullptr);
    EXPECT_FALSE(alter->CheckOwner({}));
    Target member;
    member.SetEntity(*GetSquadMembers(squad, false)[0]);
    EXPECT_FALSE(alter->CheckTarget({}, member)) << "a squad target only";
    ASSERT_TRUE(alter->CheckTarget({}, SquadTarget(*squad)));
    alter->Execute({}, SquadTarget(*squad), DefaultActionExecuteContext());
    EXPECT_EQ(ui->GetUIInfo().iconName, "veteran_line");
    EXPECT_FALSE(ui->GetUIInfo().screenName.IsEmpty());
    EXPECT_EQ(ui->GetUIInfo().hotkeyName, "old_hotkey") << "an empty name keeps the old";
    EXPECT_TRUE(ui->GetUIInfo().helpText.IsEmpty()) << "the help text is not used";

    RecordingHotkeys hotkeys;
    // The groups hold entity ids, not squad ids. Group 0 has a stranger, group 1 the squad's first
    // member, and group 2 nobody.
    hotkeys.groups = {{77}, {GetSquadMembers(squad, false)[0]->GetID()}, {}};
    HotkeyGroups::SetInstance(&hotkeys);
    // The newcomer is in no group itself. The squad is recognised by its older member, and the
    // request then names the whole squad for group 1.
    squad->AddEntity(*sim.Spawn(walker, kPlayerA, 1.0f, 0.0f));
    Squad* loose = sim.SpawnSquad(line, walker, kPlayerA, 1, 5.0f, 0.0f);
    // The recorder is a local of this test, so the instance is cleared as soon as the calls of
    // interest are over.
    HotkeyGroups::SetInstance(nullptr);
    EXPECT_EQ(hotkeys.tasks, (std::vector<std::pair<uint32_t, size_t>>{{squad->GetID(), 1}}))
        << "the squad of group 1 again; a squad in no group left alone";
    EXPECT_NE(loose, nullptr);
}
TEST_F(OrderActions, MoveTypeOverridesGoByPriorityAndAnUnknownMoveTypeRefusesTheLoad)
{
    testsupport::RegisterProbeActions();
    // The probe log outlives a single test, so it is emptied before anything is counted.
    testsupport::Probes() = {};
    testsupport::BlueprintFolder folder;
    folder.Write("move_type_bag/sprint.attr",
                 "move_type_bag = { actions_performed_on_set = { "
                 "<actions\\test\\probe> { tag = \"sprint\", lifetime = -1 } } }\n");
    folder.Write("move_type_bag/crawl.attr", "move_type_bag = {}\n");
    ASSERT_TRUE(folder.Load());
    const PropertyBagGroupManager& groups = *PropertyBagGroupManager::Instance();
    const uint32_t sprint = groups.GetGroup("move_type_bag\\sprint")->GetID();
    const uint32_t crawl = groups.GetGroup("move_type_bag\\crawl")->GetID();

    // Collects what the loads complain about. The two refused texts that follow must leave two
    // entries of the same message.
    testsupport::ContentCapture content;
    EXPECT_EQ(
        Read(
            R"(<actions\ability\override_move_type_action> { move_type = "move_type_bag\nowhere" })"),
        nullptr);
    EXPECT_EQ(Read(R"(<actions\ability\override_move_type_action> {})"), nullptr)
        << "the default is not loaded either";
    EXPECT_EQ(content.Count(OverrideMoveTypeActionInfo::kUnknownMoveType), 2u);
    ActionInfo* fast = Read(R"(<actions\ability\override_move_type_action> {
        move_type = "move_type_bag\sprint", priority = 5 })");
    ActionInfo* slow = Read(R"(<actions\ability\override_move_type_action> {
        move_type = "move_type_bag\crawl", priority = 1 })");
    ASSERT_NE(fast, nullptr);
    ASSERT_NE(slow, nullptr);

    Squad* squad = sim.SpawnSquad(line, walker, kPlayerA, 1, 0.0f, 0.0f);
    SquadMoveTypeExt* moveType = SquadMoveTypeExt::OfSquad(squad);
    ASSERT_NE(moveType, nullptr) << "every squad has one";
    // Remembered so that the end of the test can check that the squad returns to it when both
    // overrides are gone.
    const uint32_t own = moveType->GetCurrentMoveType();
    Target member;
    member.SetEntity(*GetSquadMembers(squad, false)[0]);
    EXPECT_FALSE(fast->CheckTarget({}, member)) << "a squad target only";
    // Priority 5 goes in before priority 1. Sprint staying current afterwards shows that the
    // priority decides, and not which override came last.
    std::unique_ptr<Action> fastState =
        fast->Execute({}, SquadTarget(*squad), DefaultActionExecuteContext());
    std::unique_ptr<Action> slowState =
        slow->Execute({}, SquadTarget(*squad), DefaultActionExecuteContext());
    ASSERT_NE(fastState, nullptr);
    ASSERT_NE(slowState, nullptr);
    EXPECT_EQ(moveType->GetCurrentMoveType(), sprint) << "the higher priority";
    EXPECT_EQ(testsupport::Probes().Times("sprint", "execute").size(), 1u)
        << "its on-set actions ran once: the lower override changed nothing";
    // Destroying the action's state is enough to take its override back, without a call to Stop.
    // The crawl override is then the highest one left.
    fastState.reset();
    EXPECT_EQ(moveType->GetCurrentMoveType(), crawl);
    EXPECT_EQ(testsupport::Probes().Times("sprint", "stop").size(), 1u)
        << "the old move type's actions stopped";
    // The move type is the one in force, but its override was made with priority 1 and not 3. Both
    // have to match for a removal.
    moveType->RemoveOverride(3.0f, crawl);
    EXPECT_EQ(moveType->GetCurrentMoveType(), crawl) << "no such override: nothing changes";
    slowState.reset();
    EXPECT_EQ(moveType->GetCurrentMoveType(), own);
    EXPECT_TRUE(moveType->GetOverrides().empty());

    // The squad's own move type and moving mark are saved; an unknown move type is refused.
    WorldCommand command(SCMD_SetMoveType, WorldCommand::PT_Immediate, kPlayerA);
    ASSERT_TRUE(SetCommandFlagData(command, crawl));
    // The command sets the base move type, the one that counts while there is no override.
    EXPECT_TRUE(moveType->PerformCommand(command));
    EXPECT_EQ(moveType->GetBaseMoveType(), crawl);
    moveType->SetMoving(true);
    Squad* other = sim.SpawnSquad(line, walker, kPlayerA, 1, 20.0f, 0.0f);
    SquadMoveTypeExt& loaded = *SquadMoveTypeExt::OfSquad(other);
    const std::vector<uint8_t> bytes = SaveExtension(*moveType);
    ASSERT_TRUE(LoadExtension(loaded, bytes));
    EXPECT_EQ(loaded.GetBaseMoveType(), crawl);
    EXPECT_TRUE(loaded.IsMoving());
    EXPECT_EQ(SaveExtension(loaded), bytes) << "save -> load -> save";
    std::vector<uint8_t> unknown = bytes;
    // The chunk ends with four bytes of move type and one byte for the moving mark, so the move
    // type starts five bytes from the end.
    unknown[unknown.size() - 5] = 0x7E;  // the move type's first byte
    // A third squad that has loaded nothing yet is used, so any value left behind by the refused
    // load would stand out from the defaults.
    Squad* third = sim.SpawnSquad(line, walker, kPlayerA, 1, 30.0f, 0.0f);
    SquadMoveTypeExt& untouched = *SquadMoveTypeExt::OfSquad(third);
    EXPECT_FALSE(LoadExtension(untouched, unknown));
    EXPECT_EQ(untouched.GetBaseMoveType(), SquadMoveTypeExt::kNoMoveType) << "nothing changed";
    EXPECT_FALSE(untouched.IsMoving());
}

// A moving squad whose move type changes runs the new type's on-move actions, also when that
// type has no on-set actions.
TEST_F(OrderActions, AMovingSquadRunsTheOnMoveActionsOfANewMoveTypeWithoutOnSetActions)
{
    testsupport::RegisterProbeActions();
    testsupport::Probes() = {};
    testsupport::BlueprintFolder folder;
    folder.Write("move_type_bag/march.attr",
                 "move_type_bag = { actions_performed_on_move = { "
                 "<actions\\test\\probe> { tag = \"march\", lifetime = -1 } } }\n");
    ASSERT_TRUE(folder.Load());
    const uint32_t march =
        PropertyBagGroupManager::Instance()->GetGroup("move_type_bag\\march")->GetID();
    Squad* squad = sim.SpawnSquad(line, walker, kPlayerA, 1, 0.0f, 0.0f);
    SquadMoveTypeExt& moveType = *SquadMoveTypeExt::OfSquad(squad);
    // The squad has to be moving before the override arrives, since the test is about a change of
    // move type on the way.
    moveType.SetMoving(true);
    moveType.AddOverride(2.0f, march);
    ASSERT_EQ(moveType.GetCurrentMoveType(), march);
    EXPECT_EQ(testsupport::Probes().Times("march", "execute").size(), 1u);
    // Removal names the same priority and move type as the override above. The probe started by
    // the change must then be stopped, exactly once.
    moveType.RemoveOverride(2.0f, march);
    EXPECT_EQ(testsupport::Probes().Times("march", "stop").size(), 1u);
}

TEST_F(OrderActions, AScaledBoxIsGivenBackWhenItsActionStops)
{
    Squad* squad = sim.SpawnSquad(line, walker, kPlayerA, 2, 0.0f, 0.0f, 3.0f);
    const std::vector<Entity*> members = GetSquadMembers(squad, false);
    // This gives the two members different boxes. Here x goes from 1 to 1 * 2 = 2 and z from 1 to
    // 1 * 3 = 3. The other member keeps its default width of 0.5, which becomes 0.5 * 2 = 1.
    members[1]->SetSize({1.0f, 2.0f, 1.0f});
    ActionInfo* scale =
        Read(R"(<actions\ability\scale_simbox_action> { scale_x = 2, scale_z = 3 })");
    ASSERT_NE(scale, nullptr);
    Target position;
    position.SetPosition({0.0f, 0.0f, 0.0f});
    EXPECT_FALSE(scale->CheckTarget({}, position));
    std::unique_ptr<Action> running =
        scale->Execute({}, SquadTarget(*squad), DefaultActionExecuteContext());
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(std::string(running->GetName()), "ScaleSimboxAction");
    EXPECT_FLOAT_EQ(members[1]->GetSize().x, 2.0f);
    EXPECT_FLOAT_EQ(members[1]->GetSize().y, 2.0f) << "scale_y defaults to 1";
    EXPECT_FLOAT_EQ(members[1]->GetSize().z, 3.0f);
    EXPECT_FLOAT_EQ(members[0]->GetSize().x, 1.0f);
    // Each member must get its own old size back. One common size for the squad would be wrong for
    // one of them.
    running->Stop();
    EXPECT_FLOAT_EQ(members[1]->GetSize().x, 1.0f);
    EXPECT_FLOAT_EQ(members[1]->GetSize().z, 1.0f);
    EXPECT_FLOAT_EQ(members[0]->GetSize().z, 0.5f);

    const PropertyBagGroup* wall = sim.blueprints.Make("ebps\\wall", {"impass_ext"});
    Target blocked;
    blocked.SetEntity(*sim.Spawn(wall, kPlayerA, 30.0f, 30.0f));
    EXPECT_FALSE(scale->CheckTarget({}, blocked)) << "impassable ground is not scaled";
}

TEST_F(OrderActions, ATunnelIsTwoLinkedEntrancesBuiltAtOnce)
{
    const PropertyBagGroup* entrance = sim.blueprints.Make("ebps\\tunnel", {"hold_ext"});
    Entity* digger = sim.Spawn(walker, kPlayerA, 4.0f, 6.0f);
    auto* tunnel = static_cast<SpawnTunnelActionInfo*>(
        Read(R"(<actions\ability\spawn_tunnel> { tunnel_entrance_blueprint = "ebps\nowhere" })"));
    ASSERT_NE(tunnel, nullptr);
    Target far;
    far.SetPosition({30.0f, 0.0f, -20.0f});
    EXPECT_FALSE(tunnel->CheckTarget(ConstOwnerPointer(digger), far)) << "no blueprint";
    // The text named an unknown blueprint, which loads as none and makes the target check refuse.
    // With the pointer set, the same target is accepted below.
    tunnel->entranceBlueprint = entrance;
    EXPECT_FALSE(tunnel->CheckTarget(ConstOwnerPointer(sim.world.GetPlayerFromID(kPlayerA)), far))
        << "a player does not dig";
    ASSERT_TRUE(tunnel->CheckTarget(ConstOwnerPointer(digger), far));
    tunnel->Execute(ConstOwnerPointer(digger), far, DefaultActionExecuteContext());
    std::vector<Entity*> made;
    // In id order the entrance at the digger comes first and the one at the target second. The
    // position checks rely on these places in the list.
    for (Entity* entity : sim.world.GetEntitiesInIdOrder())
    {
        if (entity->GetBlueprint() == entrance)
        {
            made.push_back(entity);
        }
    }
    ASSERT_EQ(made.size(), 2u);
    EXPECT_FLOAT_EQ(made[0]->GetPosition().x, 4.0f) << "at the digger";
    EXPECT_FLOAT_EQ(made[1]->GetPosition().z, -20.0f) << "at the target";
    for (int i = 0; i < 2; ++i)
    {
        // No step has run since Execute, so both entrances have to be spawned, owned and linked by
        // the action itself.
        EXPECT_TRUE(made[i]->HasEntityFlag(Entity::EF_Spawned));
        EXPECT_EQ(made[i]->GetOwnerID(), kPlayerA);
        const HoldExt* hold = GetEntityHoldExt(made[i]);
        ASSERT_NE(hold, nullptr);
        // The index 1 - i picks the other entrance, 1 for 0 and 0 for 1, so the link is checked in
        // both directions.
        EXPECT_EQ(hold->GetLinkedHold(), made[1 - i]->GetID());
    }
}

TEST_F(OrderActions, ADestroyedSquadIsReplacedAtTheTargetUntilTheLimitIsPassed)
{
    sim.blueprints.SetSquadLoadout(line, {{2, 2, walker}});
    const PropertyBagGroup* other = sim.SquadBlueprint("sbps\\other");
    Squad* first = sim.SpawnSquad(line, walker, kPlayerA, 2, 0.0f, 0.0f);
    // Two squads that must not be watched: one of the same player with another blueprint, and one
    // with the right blueprint that belongs to the enemy.
    sim.SpawnSquad(other, walker, kPlayerA, 1, 5.0f, 0.0f);
    sim.SpawnSquad(line, walker, kEnemy, 1, 9.0f, 0.0f);
    auto* replacement = static_cast<ReplacementSquadAction*>(Read(
        R"(<actions\ability\replacement_squad_action> { maximum_replacements = 1,
            squad_table = { squad_01 = "sbps\nowhere" } })"));
    ASSERT_NE(replacement, nullptr);
    EXPECT_TRUE(replacement->squadTable.empty()) << "unknown names are skipped";
    // One blueprint in the table means one list of watched squads in the state, as the size check
    // below expects.
    replacement->squadTable = {line};
    Target at;
    at.SetPosition({40.0f, 0.0f, 40.0f});
    std::unique_ptr<Action> running = replacement->Execute(
        ConstOwnerPointer(sim.world.GetPlayerFromID(kPlayerA)), at, DefaultActionExecuteContext());
    auto& state = static_cast<ReplacementSquadActionState&>(*running);
    ASSERT_EQ(state.GetWatched().size(), 1u);
    EXPECT_EQ(state.GetWatched()[0].size(), 1u) << "the player's squads of the blueprint";
    // Nothing has been destroyed yet, so this update must carry on and spawn nobody. Round 0 of
    // the loop confirms that the first squad is still the only one.
    ASSERT_TRUE(state.Update());
    // Finds the player's squads of this blueprint that still have members. Empty ones are passed
    // over, so a squad without anyone in it does not count as alive.
    auto lineSquads = [&]
    {
        std::vector<Squad*> squads;
        for (Squad* squad : sim.world.GetSquadsInIdOrder())
        {
            if (squad->GetBlueprint() == line && squad->GetOwnerID() == kPlayerA &&
                !squad->GetMemberIDs().empty())
            {
                squads.push_back(squad);
            }
        }
        return squads;
    };
    // With maximum_replacements = 1 the updates after the first and second loss answer true. The
    // one after the third loss answers false but still brings its squad, which makes three.
    int spawned = 0;
    bool going = true;
    // Five rounds are more than the three needed, and they end the loop even if the action were to
    // go on.
    for (int round = 0; round < 5 && going; ++round)
    {
        std::vector<Squad*> squads = lineSquads();
        ASSERT_EQ(squads.size(), 1u);
        if (round == 0)
        {
            EXPECT_EQ(squads[0], first);
        }
        sim.world.DeleteSquad(squads[0]->GetID());
        // The loss is noticed and made good in this one call, with no world step in between.
        going = state.Update();
        std::vector<Squad*> after = lineSquads();
        ASSERT_EQ(after.size(), 1u) << "one replacement";
        ++spawned;
        const Entity* member = GetSquadMembers(after[0], false)[0];
        // The members of a squad stand spread around its spot, so the check allows some distance
        // from the target.
        EXPECT_NEAR(member->GetPosition().x, 40.0f, 6.0f) << "at the target";
        EXPECT_NEAR(member->GetPosition().z, 40.0f, 6.0f);
    }
    EXPECT_FALSE(going);
    EXPECT_EQ(spawned, 3) << "the limit + 2, the last ending the action";
}

TEST_F(OrderActions, AReplacedSquadTakesOverTheHotkeyGroupOfItsMembers)
{
    const PropertyBagGroup* veterans = sim.SquadBlueprint("sbps\\veterans");
    // Both squads consist of two walkers, so each old member has a counterpart in the new squad.
    sim.blueprints.SetSquadLoadout(line, {{2, 2, walker}});
    sim.blueprints.SetSquadLoadout(veterans, {{2, 2, walker}});
    Squad* squad = sim.SpawnSquad(line, walker, kPlayerA, 2, 0.0f, 0.0f);
    const std::vector<Entity*> members = GetSquadMembers(squad, false);
    RecordingHotkeys hotkeys;
    // The two members are in groups 0 and 2, the second one together with a stranger. Group 2 is
    // expected, as the later match wins.
    hotkeys.groups = {{members[0]->GetID()}, {}, {members[1]->GetID(), 99}};
    HotkeyGroups::SetInstance(&hotkeys);
    auto* replace =
        static_cast<ReplaceSquadAction*>(Read(R"(<actions\upgrade\replace_squad_action> {})"));
    replace->squadToCreate = veterans;
    Squad* fresh = replace->Replace(*squad);
    // Cleared before the asserts, because a failing one leaves the function and the instance would
    // go on pointing at the destroyed recorder.
    HotkeyGroups::SetInstance(nullptr);
    ASSERT_NE(fresh, nullptr);
    ASSERT_FALSE(hotkeys.tasks.empty());
    EXPECT_EQ(hotkeys.tasks.back(), (std::pair<uint32_t, size_t>{fresh->GetID(), 2}))
        << "the last group holding one of its members";
}
TEST_F(OrderActions, AReinforcementAddsOneMissingMemberThatWalksToItsSquad)
{
    // A squad blueprint of the squad group type: its reinforcement bag is queried by type.
    const PropertyBagGroup* line = sim.blueprints.Make(
        "sbps\\reinforced", {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext"},
        BGT_Squad);
    // From here on the name line means this test's own blueprint and hides the fixture's member of
    // the same name.
    sim.blueprints.SetSquadLoadout(line, {{3, 3, walker}});
    // A member costs 40 requisition; the squad reinforces at half of it.
    auto cost = std::make_unique<CostExtInfo>();
    cost->cost.requisition = 40.0f;
    const_cast<PropertyBagGroup*>(walker)->AddBag(CostExtInfo::kKey, std::move(cost));
    auto reinforceInfo = std::make_unique<SquadReinforceExtInfo>();
    reinforceInfo->costPercentage = 0.5f;
    // The bag has to be stored in the squad's blueprint, as the price share belongs to the squad
    // while the price itself belongs to the member's blueprint.
    const_cast<PropertyBagGroup*>(line)->AddBag(SquadReinforceExtInfo::kKey,
                                                std::move(reinforceInfo));
    Squad* squad = sim.SpawnSquad(line, walker, kPlayerA, 3, 0.0f, 0.0f, 2.0f);
    squad->GetController()->SendEvent(SimEvent(SimEvent::SE_LoadoutRecount));  // as spawned
    const PropertyBagGroup* depotBlueprint = sim.blueprints.Make("ebps\\depot", {});
    rules.reinforcePoint = sim.Spawn(depotBlueprint, kPlayerA, 30.0f, 0.0f);
    auto* reinforce =
        static_cast<ReinforcementAction*>(Read(R"(<actions\ability\reinforcement_action> {})"));
    ASSERT_NE(reinforce, nullptr);
    const ConstOwnerPointer owner(sim.world.GetPlayerFromID(kPlayerA));
    const Target target = SquadTarget(*squad);
    EXPECT_FALSE(reinforce->CheckTarget(owner, target)) << "a full squad";

    // The same index is used twice on purpose: once member 1 is gone, the former third one moves
    // up into its place. Member 0 survives as the one the newcomers walk to.
    sim.world.DeleteEntity(squad->GetMemberIDs()[1]);
    sim.world.DeleteEntity(squad->GetMemberIDs()[1]);
    ASSERT_EQ(squad->GetMemberCount(), 1u);
    ASSERT_EQ(ReinforcementAction::FindMissingMember(*squad), walker) << "two of three missing";
    Target position;
    position.SetPosition({0.0f, 0.0f, 0.0f});
    struct Case
    {
        const char* name;
        Entity* point;
        bool affordable;
        const Target* target;
        bool accepted;
    };
    const Case cases[] = {
        {"no reinforce point", nullptr, true, &target, false},
        {"too dear", rules.reinforcePoint, false, &target, false},
        {"not a squad", rules.reinforcePoint, true, &position, false},
        {"a squad short of two", rules.reinforcePoint, true, &target, true},
    };
    // The rows overwrite the rules' reinforce point, so the depot is remembered here and put back
    // after the loop.
    Entity* depot = rules.reinforcePoint;
    for (const Case& c : cases)
    {
        rules.reinforcePoint = c.point;
        rules.affordable = c.affordable;
        EXPECT_EQ(reinforce->CheckTarget(owner, *c.target), c.accepted) << c.name;
        // Execute is called for the refused rows too. The count of two after the loop shows that
        // it makes the same checks itself and does not rely on CheckTarget having been called.
        reinforce->Execute(owner, *c.target, DefaultActionExecuteContext());
    }
    // The member's 40 requisition times the squad's share of 0.5 is 20.
    EXPECT_EQ(rules.asked, (ResourceAmount{20.0f, 0.0f, 0.0f, 0.0f})) << "the squad's share";
    rules.reinforcePoint = depot;
    ASSERT_EQ(squad->GetMemberCount(), 2u) << "the refused ones add nobody";
    // No step has run since the last reinforcement, so that newcomer is still at the depot. It
    // counts as a member already, and this call therefore fills the third place and not a fourth.
    reinforce->Execute(owner, target, DefaultActionExecuteContext());
    ASSERT_EQ(squad->GetMemberCount(), 3u) << "two in a row each add one";
    EXPECT_FALSE(reinforce->CheckTarget(owner, target)) << "full again";
    const Entity* first = sim.world.GetEntityFromID(squad->GetMemberIDs()[0]);
    for (size_t i = 1; i < 3; ++i)
    {
        const Entity* fresh = sim.world.GetEntityFromID(squad->GetMemberIDs()[i]);
        EXPECT_GT(fresh->GetPosition().x, 20.0f) << "spawned at the depot";
        EXPECT_TRUE(IsEntityInState(fresh, ESID_Move)) << "sent to its squad";
    }
    // The depot is 30 units away. At speed 5 the 120 ticks, or 12 seconds, would cover 60, so the
    // newcomers have time to spare.
    for (int tick = 0; tick < 120; ++tick)
    {
        sim.world.Simulate();
    }
    for (size_t i = 1; i < 3; ++i)
    {
        const Entity* fresh = sim.world.GetEntityFromID(squad->GetMemberIDs()[i]);
        // Being close to the member that never left, on both axes, is what counts as having joined
        // the squad.
        EXPECT_LE(std::fabs(fresh->GetPosition().x - first->GetPosition().x), 3.01f) << i;
        EXPECT_LE(std::fabs(fresh->GetPosition().z - first->GetPosition().z), 3.01f) << i;
    }
}

// A member lying unconscious is struck down in its new form; a former sync-kill victim is not.
TEST_F(OrderActions, AMemberLyingUnconsciousIsReplacedStruckDown)
{
    const PropertyBagGroup* soldier =
        sim.blueprints.Make("ebps\\soldier", {"moving_ext", "health_ext"});
    auto health = std::make_unique<HealthExtInfo>();
    health->hitpoints = 50.0f;
    // The health bag must be in the blueprint before the squad is spawned, as its members are made
    // from it.
    const_cast<PropertyBagGroup&>(*soldier).AddBag(HealthExtInfo::kKey, std::move(health));
    const PropertyBagGroup* veterans = sim.SquadBlueprint("sbps\veterans");
    sim.blueprints.SetSquadLoadout(line, {{2, 2, soldier}});
    sim.blueprints.SetSquadLoadout(veterans, {{2, 2, soldier}});
    Squad* squad = sim.SpawnSquad(line, soldier, kPlayerA, 2, 0.0f, 0.0f, 2.0f);
    auto healthOf = [](const Entity& entity)
    { return dynamic_cast<HealthExt*>(entity.GetController()->QI(EXTID_Health)); };
    HealthExt* syncVictim = healthOf(*GetSquadMembers(squad, false)[0]);
    // Switched on and off again, as after a sync kill that is over. A past one must not count
    // against the member when the squad is replaced.
    syncVictim->SetSyncKillRunning(true);
    syncVictim->SetSyncKillRunning(false);
    HealthExt* downed = healthOf(*GetSquadMembers(squad, false)[1]);
    // Being unconscious has to be enabled before the blow. The assert below confirms that the kill
    // then left this member lying rather than dead.
    downed->SetUnconsciousEnabled(true);
    downed->Kill(0, nullptr, nullptr, true, false);
    ASSERT_TRUE(downed->IsUnconscious());
    auto* replace =
        static_cast<ReplaceSquadAction*>(Read(R"(<actions\upgrade\replace_squad_action> {})"));
    replace->squadToCreate = veterans;
    Squad* fresh = replace->Replace(*squad);
    ASSERT_NE(fresh, nullptr);
    // The new members come in the order of the old ones, so index 0 takes after the sync-kill
    // victim and index 1 after the unconscious one.
    const std::vector<Entity*> members = GetSquadMembers(fresh, false);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_TRUE(members[0]->HasEntityFlag(Entity::EF_Alive)) << "a sync-kill victim lives on";
    EXPECT_FALSE(members[1]->HasEntityFlag(Entity::EF_Alive)) << "struck down in its new form";
}
}  // namespace

namespace
{
// A unit with a speed-changing cover table gets a move-type extension while the tuning turns the
// speed and safety costs on; a move takes its move type's weights into the unit's path cost,
// and the default move type stands for -1.
TEST_F(OrderActions, AMoveTakesItsMoveTypesWeightsIntoTheUnitsPathCost)
{
    testsupport::BlueprintFolder folder;
    folder.Write("move_type_bag/careful.attr",
                 "move_type_bag = { safety_multiplier_for_pathfinding_weights = 0.5, "
                 "speed_multiplier_for_pathfinding_weights = 0.25 }\n");
    folder.Write("move_type_bag/plain.attr", "move_type_bag = {}\n");
    ASSERT_TRUE(folder.Load());
    const uint32_t plain =
        PropertyBagGroupManager::Instance()->GetGroup("move_type_bag\\plain")->GetID();
    const uint32_t careful =
        PropertyBagGroupManager::Instance()->GetGroup("move_type_bag\\careful")->GetID();
    const PropertyBagGroup* scout = sim.blueprints.Make("ebps\\scout", {"moving_ext", "cover_ext"});
    sim.blueprints.SetValue(scout, "moving_ext", "speed_max", 5.0f);
    sim.blueprints.SetValue(scout, "cover_ext", "has_speed_modifiers", 1.0f);
    EXPECT_EQ(MoveTypeExt::Of(*sim.Spawn(scout, kPlayerA, 0.0f, 0.0f)), nullptr)
        << "the tuning leaves the costs off";

    // Switched on before the next spawn, because whether a unit gets the extension is settled when
    // it is created. The unit spawned above stays without one.
    sim.blueprints.SetTuning("pathfinding", "enable_speed_and_safety_cost_function", 1.0f);
    Entity& unit = *sim.Spawn(scout, kPlayerA, 2.0f, 0.0f);
    MoveTypeExt* moveType = MoveTypeExt::Of(unit);
    ASSERT_NE(moveType, nullptr);
    EXPECT_EQ(MoveTypeExt::Of(*sim.Spawn(walker, kPlayerA, 4.0f, 0.0f)), nullptr)
        << "no cover table";
    // Before any move the weight is 0, so the 0.5 found later must have come with the order.
    EXPECT_FLOAT_EQ(moveType->GetPathCost().GetSafetyMultiplier(), 0.0f);
    Target goal;
    goal.SetPosition({2.0f, 0.0f, 20.0f});
    MoveTarget order = InitMoveTarget(goal);
    // The move target keeps the move type as a signed number, because -1 stands for the default.
    // The unsigned id is therefore cast.
    order.moveType = static_cast<int32_t>(careful);
    auto command = std::make_unique<WorldCommand>(CMD_Move, WorldCommand::PT_Immediate, kPlayerA);
    command->AddReceiver(WorldCommandReceiver::RT_Entity, unit.GetID());
    ASSERT_TRUE(PackMoveTarget(*command, order));
    // The command is carried out at once, and the weights are checked without a step.
    sim.world.DoCommand(*command);
    EXPECT_FLOAT_EQ(moveType->GetPathCost().GetSafetyMultiplier(), 0.5f);
    EXPECT_FLOAT_EQ(moveType->GetPathCost().GetSpeedMultiplier(), 0.25f);
    // An unknown move type (and, here, the default: the tuning names none) leaves them.
    moveType->SetMoveTypeWeights(-1);
    // The value is still the 0.5 of the careful type, where resetting would have given 0.
    EXPECT_FLOAT_EQ(moveType->GetPathCost().GetSafetyMultiplier(), 0.5f);
    // The weights are not saved: a move restored from a save sets its own again.
    moveType->SetMoveTypeWeights(static_cast<int32_t>(plain));
    // The plain type names no weights and brings the multiplier down to 0, which gives the restore
    // below something to put right.
    EXPECT_FLOAT_EQ(moveType->GetPathCost().GetSafetyMultiplier(), 0.0f);
    BaseState* move = unit.GetController()->QIState(ESID_Move);
    ASSERT_TRUE(move->IsActive());
    // Called by hand on the move that is still under way. It holds the careful type from its
    // order, so the 0.5 has to come back.
    move->OnRestored();
    EXPECT_FLOAT_EQ(moveType->GetPathCost().GetSafetyMultiplier(), 0.5f);

    // Saved, the weights load into another unit's extension: save, load, save gives the same
    // bytes; a cut chunk or a weight that is no number is refused and changes nothing.
    const std::vector<uint8_t> bytes = SaveExtension(*moveType);
    MoveTypeExt& other = *MoveTypeExt::Of(*sim.Spawn(scout, kPlayerA, 6.0f, 0.0f));
    ASSERT_TRUE(LoadExtension(other, bytes));
    EXPECT_EQ(SaveExtension(other), bytes);
    EXPECT_FLOAT_EQ(other.GetPathCost().GetSpeedMultiplier(), 0.25f);
    MoveTypeExt& fresh = *MoveTypeExt::Of(*sim.Spawn(scout, kPlayerA, 8.0f, 0.0f));
    const std::vector<uint8_t> untouched = SaveExtension(fresh);
    // Five bytes less cuts through the values at the end of the chunk.
    EXPECT_FALSE(LoadExtension(fresh, {bytes.begin(), bytes.end() - 5}));
    std::vector<uint8_t> notANumber = bytes;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The bytes of the float are copied because a weight inside the chunk need not lie at an
    // address aligned for a float.
    std::memcpy(notANumber.data() + notANumber.size() - 8, &nan, sizeof(nan));
    EXPECT_FALSE(LoadExtension(fresh, notANumber));
    // One comparison of the saved bytes covers both refused loads, as neither may leave a trace.
    EXPECT_EQ(SaveExtension(fresh), untouched);
}
}  // namespace
