// Attention in a small match: squads scan only on their interval tick (spread by squad id),
// report a unit they keep seeing once until the spotting timer has passed or a weightier one
// appears, keep their books but stay silent while fighting, and the scan's choices follow a
// fixed order (distance, then id). Two runs give the same checksums.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/corvane/entity/entitycontroller.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/attentiongenext.h"
#include "game/gamemod/simulation/extensions/attentionscan.h"
#include "game/gamemod/simulation/extensions/squadattentionext.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/propertybags/sightextinfo.h"
#include "game/gamemod/simulation/queries/playervisibility.h"
#include "simworld.h"

namespace
{
using simtest::kAllyOfA;
using simtest::kEnemy;
using simtest::kPlayerA;

// Ticks between two scans of one squad. It has to agree with the 3.0 seconds that AttentionWorld
// writes into the attention tuning: at ten ticks a second that makes 30, so change the two
// together.
constexpr int32_t kInterval = 30;  // 3 seconds

// The players see every entity but the world's hidden ones.
class WorldVisibility : public PlayerVisibility
{
public:
    // Construction installs the object as the one global visibility answer and destruction clears
    // it again, so two of these must not be alive at the same time.
    explicit WorldVisibility(const simtest::AlliedWorld& world) : m_world(world)
    {
        SetInstance(this);
    }
    ~WorldVisibility() override { SetInstance(nullptr); }
    WorldVisibility(const WorldVisibility&) = delete;
    WorldVisibility& operator=(const WorldVisibility&) = delete;
    // The player and the flags are ignored: an entity is hidden from everybody or from nobody, by
    // whether its entity id (not its squad id) is in the world's hidden set.
    bool IsEntityVisibleToPlayer(const Player*, const Entity& entity, bool, bool) const override
    {
        return m_world.hidden.count(entity.GetID()) == 0;
    }

private:
    const simtest::AlliedWorld& m_world;
};

// A world with the attention tuning set, a scout blueprint that sees 30 units far and a squad
// blueprint whose combat behaviour bag lets a test put the squad into a fight.
class AttentionWorld
{
public:
    AttentionWorld()
    {
        sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        sim.blueprints.SetTuning("attention", "time_between_attention_updates", 3.0f);
        scout = Unit("ebps\\scout", 30.0f);
        line = sim.SquadBlueprint("sbps\\patrol", {"squad_combat_behaviour_ext"});
    }
    const PropertyBagGroup* Unit(const char* name, float sight)
    {
        // Make returns a const blueprint, hence the cast below: the typed sight bag with the
        // radius is added afterwards. The tests do this before they spawn anything from the
        // blueprint.
        const PropertyBagGroup* blueprint =
            sim.blueprints.Make(name, {"sight_ext", "attention_gen_ext"});
        auto info = std::make_unique<SightExtInfo>();
        info->sightRadius = sight;
        const_cast<PropertyBagGroup&>(*blueprint).AddBag(SightExtInfo::kKey, std::move(info));
        return blueprint;
    }
    // Reports of the squad, in the order sent.
    std::vector<uint32_t> Reports(const Squad* squad) const
    {
        std::vector<uint32_t> spotted;
        for (const auto& event : sim.events.events)
        {
            // Both sides scan and write to the same event log, so the squad id is needed to tell
            // the watchers' reports from those of the squad they look at.
            if (event.id == GameEventSys::GE_SquadSpottedTarget && event.squadID == squad->GetID())
            {
                spotted.push_back(event.entityID);
            }
        }
        return spotted;
    }
    // Runs one tick and returns the checksum of the state after it. The determinism test collects
    // these values; the other tests call it only to move time on.
    uint32_t Step()
    {
        sim.world.Simulate();
        CRCBlock block;
        sim.world.GetSyncToken(block);
        return block.GetCRCValue();
    }

    simtest::SimWorld sim;
    // Declared after sim because it keeps a reference to sim.world: members are built in this
    // order and destroyed in reverse, so the global visibility is cleared before the world goes
    // away.
    WorldVisibility visibility{sim.world};
    const PropertyBagGroup* scout = nullptr;
    const PropertyBagGroup* line = nullptr;
};

TEST(Attention, ASquadScansOnItsIntervalTickAndReportsAUnitItKeepsSeeingOnce)
{
    AttentionWorld w;
    Squad* watchers = w.sim.SpawnSquad(w.line, w.scout, kPlayerA, 2, 0.0f, 0.0f);
    Squad* walkers = w.sim.SpawnSquad(w.line, w.scout, kEnemy, 1, 12.0f, 0.0f);
    const SquadAttentionExt* attention = SquadAttentionExt::Of(*watchers);
    ASSERT_NE(attention, nullptr);
    std::vector<uint32_t> scanTicks;
    int32_t scans = 0;
    for (int i = 0; i < 200; ++i)
    {
        // Read before the step, so that the stored number is the tick the scan ran in. A squad
        // with id 7, for example, scans in ticks 23, 53 and 83, where tick plus id divides by 30.
        const uint32_t tick = w.sim.world.GetTick();
        w.Step();
        if (attention->GetScanCount() != scans)
        {
            scans = attention->GetScanCount();
            scanTicks.push_back(tick);
        }
    }
    // 200 steps cover six whole intervals (180 ticks), so six scans are certain whatever the
    // squad's id is. It also keeps the loop below from passing on an empty list.
    ASSERT_GE(scanTicks.size(), 6u);
    for (const uint32_t tick : scanTicks)
    {
        EXPECT_EQ((tick + watchers->GetID()) % kInterval, 0u) << tick;
    }
    const uint32_t walker = walkers->GetMemberIDs()[0];
    // Six or more scans saw the walker at distance 12, yet a single report may exist.
    EXPECT_EQ(w.Reports(watchers), std::vector<uint32_t>{walker}) << "no repeat";
    EXPECT_EQ(attention->GetLastSpottedUnitWeight(), 1);
    EXPECT_EQ((attention->GetLastSpottedUnitTick() + watchers->GetID()) % kInterval, 0u);
    EXPECT_GT(SquadAttentionExt::Of(*walkers)->GetSpottedTimer(), 0) << "seen: counting down";

    // A weightier unit is reported at once, though the spotting timer has not passed.
    const PropertyBagGroup* champion = w.Unit("ebps\\champion", 30.0f);
    w.sim.blueprints.SetValue(champion, "attention_gen_ext", "attention_weight_override", 5.0f);
    // As far away as the walker, only on the other side, so distance cannot be the reason for the
    // new report; the weight of 5 against 1 is.
    Squad* heavy = w.sim.SpawnSquad(w.line, champion, kEnemy, 1, -12.0f, 0.0f);
    // Any 30 ticks in a row hold exactly one scan tick of the watchers, so one scan has to be
    // enough for the heavier unit.
    for (int i = 0; i < kInterval; ++i)
    {
        w.Step();
    }
    EXPECT_EQ(w.Reports(watchers), (std::vector<uint32_t>{walker, heavy->GetMemberIDs()[0]}));
    EXPECT_EQ(attention->GetLastSpottedUnitWeight(), 5);
}

TEST(Attention, AFightingSquadKeepsItsBooksButSendsNothing)
{
    AttentionWorld w;
    Squad* watchers = w.sim.SpawnSquad(w.line, w.scout, kPlayerA, 1, 0.0f, 0.0f);
    w.sim.SpawnSquad(w.line, w.scout, kEnemy, 1, 12.0f, 0.0f);
    auto* behaviour = GetSquadCombatBehaviourExt(watchers);
    ASSERT_NE(behaviour, nullptr);
    for (int i = 0; i < 2 * kInterval; ++i)
    {
        // Stamped again before each step, so the squad counts as attacked in whichever ticks its
        // two scans of this loop fall.
        behaviour->StampBeAttacked();
        w.Step();
    }
    EXPECT_TRUE(w.Reports(watchers).empty());
    // An empty report list would also result if no scan had run or nothing had been seen. The
    // recorded tick rules that out.
    EXPECT_GT(SquadAttentionExt::Of(*watchers)->GetLastSpottedUnitTick(), 0)
        << "the report was recorded";
}

TEST(Attention, TheScanPicksByWeightThenDistanceThenIdAndRestartsCountdowns)
{
    AttentionWorld w;
    const PropertyBagGroup* beacon = w.sim.blueprints.Make("ebps\\beacon", {"attention_gen_ext"});
    // Weight 0 makes this unit too light to be picked, though it will stand closest of all.
    const PropertyBagGroup* faint = w.Unit("ebps\\faint", 30.0f);
    w.sim.blueprints.SetValue(faint, "attention_gen_ext", "attention_weight_override", 0.0f);
    w.sim.blueprints.SetValue(beacon, "attention_gen_ext", "spotted_countdown_timer_override",
                              2.0f);
    // Ids ascend while the distance falls: far, middle, near.
    w.sim.SpawnSquad(w.line, w.scout, kEnemy, 1, 9.0f, 0.0f);
    Squad* near = w.sim.SpawnSquad(w.line, w.scout, kAllyOfA, 1, 3.0f, 0.0f);
    Squad* own = w.sim.SpawnSquad(w.line, w.scout, kPlayerA, 1, 1.0f, 0.0f);
    // At distance 2 the object is nearer than the ally's unit at 3, but the first scans ask for
    // units only and so must pass it over.
    Entity* object = w.sim.Spawn(beacon, kEnemy, 0.0f, 2.0f);
    Squad* weak = w.sim.SpawnSquad(w.line, faint, kEnemy, 1, 0.5f, 0.0f);
    const AttentionTuning tuning = AttentionTuning::Read();
    const Player* player = w.sim.world.GetPlayerFromID(kPlayerA);
    const Math::Vector3f centre{0.0f, 0.0f, 0.0f};
    EXPECT_EQ(FindSpottedEntity(centre, 0.0f, player, kAttentionUnits, tuning).entity, nullptr)
        << "radius 0";
    // The ally's unit is considered; the own squad is not; weight 0 is below the minimum.
    SpottedEntity found = FindSpottedEntity(centre, 20.0f, player, kAttentionUnits, tuning);
    ASSERT_NE(found.entity, nullptr);
    // At weight 1 the candidates stand at 9 and 3, so 3 wins. Picking by id first would have given
    // the one at 9, which was spawned earlier.
    EXPECT_EQ(found.entity->GetID(), near->GetMemberIDs()[0]);
    // A scan leaves the countdown of the player's own squad alone, while it restarts that of a
    // unit it sees but does not pick.
    EXPECT_EQ(SquadAttentionExt::Of(*own)->GetSpottedTimer(), 0);
    EXPECT_GT(SquadAttentionExt::Of(*weak)->GetSpottedTimer(), 0) << "seen, though not picked";
    // Everything seen is recent now: the next scan finds nothing but the object.
    found = FindSpottedEntity(centre, 20.0f, player, kAttentionUnits | kAttentionObjects, tuning);
    ASSERT_NE(found.entity, nullptr);
    EXPECT_EQ(found.entity, object);
    const AttentionGenExt* generator = AttentionGenExt::Of(*object);
    // The blueprint's override of 2.0 seconds is 20 ticks, still complete because the world has
    // not been stepped since the scan.
    EXPECT_EQ(generator->GetSpottedTimer(), 20);
    EXPECT_TRUE(object->GetController()->IsExtensionExecuteEnabled(EXTID_AttentionGen));
    // One run more than the countdown of 20, to show that it stops at 0. The controller is driven
    // by hand instead of stepping the world, so no squad's scan can restart the countdown midway.
    for (int i = 0; i < 21; ++i)
    {
        object->GetController()->ExecuteExtensions();
    }
    EXPECT_EQ(generator->GetSpottedTimer(), 0);
    EXPECT_FALSE(object->GetController()->IsExtensionExecuteEnabled(EXTID_AttentionGen))
        << "stepped only while counting";
}

TEST(Attention, AUnitThePlayerCannotSeeIsNeitherPickedNorMarked)
{
    AttentionWorld w;
    // The hidden unit is the nearer one, 2 against 6, so it would be picked if visibility were not
    // asked.
    Squad* hidden = w.sim.SpawnSquad(w.line, w.scout, kEnemy, 1, 2.0f, 0.0f);
    Squad* seen = w.sim.SpawnSquad(w.line, w.scout, kEnemy, 1, 6.0f, 0.0f);
    w.sim.world.hidden.insert(hidden->GetMemberIDs()[0]);
    const SpottedEntity found =
        FindSpottedEntity({0.0f, 0.0f, 0.0f}, 20.0f, w.sim.world.GetPlayerFromID(kPlayerA),
                          kAttentionUnits, AttentionTuning::Read());
    ASSERT_NE(found.entity, nullptr);
    EXPECT_EQ(found.entity->GetID(), seen->GetMemberIDs()[0]);
    EXPECT_EQ(SquadAttentionExt::Of(*hidden)->GetSpottedTimer(), 0);
}

TEST(Attention, TwoRunsGiveTheSameChecksums)
{
    auto run = []()
    {
        // Each run owns its world, which is gone before the next run starts; the global visibility
        // object allows no overlap.
        AttentionWorld w;
        w.sim.SpawnSquad(w.line, w.scout, kPlayerA, 2, 0.0f, 0.0f);
        w.sim.SpawnSquad(w.line, w.scout, kEnemy, 2, 10.0f, 5.0f);
        w.sim.SpawnSquad(w.line, w.scout, kEnemy, 1, -10.0f, 5.0f);
        std::vector<uint32_t> stream;
        stream.reserve(121);
        for (int i = 0; i < 120; ++i)
        {
            stream.push_back(w.Step());
        }
        // The number of reports goes last, after the 120 checksums, so runs that differ in their
        // reports fail even where the checksums agree.
        stream.push_back(
            static_cast<uint32_t>(w.sim.events.Count(GameEventSys::GE_SquadSpottedTarget)));
        return stream;
    };
    const std::vector<uint32_t> first = run();
    // Two runs in which nobody spots anything would be equal as well, so at least one report is
    // required.
    EXPECT_GT(first.back(), 0u);
    EXPECT_EQ(first, run());
}
}  // namespace

namespace
{
// The extension's chunk written and read into another squad's extension.
template <class Ext>
bool CopyState(const Ext& from, Ext& to)
{
    // Lives outside the inner block because the written buffer belongs to the first stream, which
    // ends with that block. EXPECT is used in here since ASSERT cannot stand in a function that
    // returns a value.
    std::vector<uint8_t> bytes;
    {
        fs::RamStream stream;
        EXPECT_TRUE(stream.Open(0));
        fs::Chunky out(stream);
        from.SaveExt(out);
        bytes.assign(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
    }
    fs::RamStream stream;
    EXPECT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    fs::Chunky in(stream);
    return to.LoadExt(in, from.GetSaveVersion());
}

TEST(Attention, TheBooksSurviveASaveSoAResumedMatchReportsAlike)
{
    AttentionWorld w;
    Squad* watchers = w.sim.SpawnSquad(w.line, w.scout, kPlayerA, 1, 0.0f, 0.0f);
    w.sim.SpawnSquad(w.line, w.scout, kEnemy, 1, 12.0f, 0.0f);
    for (int i = 0; i < 2 * kInterval; ++i)
    {
        w.Step();
    }
    const SquadAttentionExt& saved = *SquadAttentionExt::Of(*watchers);
    // With the tick still at 0, the comparisons below could pass on an extension that loaded
    // nothing.
    ASSERT_GT(saved.GetLastSpottedUnitTick(), 0);
    // The world is not stepped after this spawn, so the copy never scans and its values can only
    // come from the load.
    Squad* copy = w.sim.SpawnSquad(w.line, w.scout, kPlayerA, 1, 50.0f, 50.0f);
    SquadAttentionExt& loaded = *SquadAttentionExt::Of(*copy);
    ASSERT_TRUE(CopyState(saved, loaded));
    EXPECT_EQ(loaded.GetLastSpottedUnitTick(), saved.GetLastSpottedUnitTick());
    EXPECT_EQ(loaded.GetLastSpottedUnitWeight(), saved.GetLastSpottedUnitWeight());
    EXPECT_EQ(loaded.GetSpottedTimer(), saved.GetSpottedTimer());
    fs::RamStream nothing;
    ASSERT_TRUE(nothing.Open(0));
    fs::Chunky empty(nothing);
    EXPECT_FALSE(loaded.LoadExt(empty, 7)) << "an unknown version is refused";

    const PropertyBagGroup* beacon = w.sim.blueprints.Make("ebps\\beacon", {"attention_gen_ext"});
    Entity* a = w.sim.Spawn(beacon, kEnemy, 80.0f, 80.0f);
    Entity* b = w.sim.Spawn(beacon, kEnemy, 90.0f, 80.0f);
    AttentionGenExt::Of(*a)->Restart(12);
    ASSERT_TRUE(CopyState(*AttentionGenExt::Of(*a), *AttentionGenExt::Of(*b)));
    EXPECT_EQ(AttentionGenExt::Of(*b)->GetSpottedTimer(), 12);
    // Restart was called on a only, so the load itself has to switch execution on for b; otherwise
    // the restored 12 would never count down.
    EXPECT_TRUE(b->GetController()->IsExtensionExecuteEnabled(EXTID_AttentionGen))
        << "counting again after the load";
}
}  // namespace

namespace
{
TEST(Attention, AnEntityThatSpotsOnItsOwnReportsEachUnitOnce)
{
    AttentionWorld w;
    const PropertyBagGroup* lookout = w.sim.blueprints.Make("ebps\\lookout", {"sight_ext"});
    auto sight = std::make_unique<SightExtInfo>();
    sight->sightRadius = 25.0f;
    // The flag has to be in the bag before the spawn, as it decides whether the entity gets the
    // attention extension. The scout blueprint leaves it unset and gets none.
    sight->entityLevelSpotting = true;
    const_cast<PropertyBagGroup&>(*lookout).AddBag(SightExtInfo::kKey, std::move(sight));
    Entity* tower = w.sim.Spawn(lookout, kPlayerA, 0.0f, 0.0f);
    ASSERT_NE(tower->GetController()->QI(EXTID_Attention), nullptr);
    EXPECT_EQ(w.sim.Spawn(w.scout, kPlayerA, 5.0f, 5.0f)->GetController()->QI(EXTID_Attention),
              nullptr)
        << "only with entity-level spotting";
    Squad* walkers = w.sim.SpawnSquad(w.line, w.scout, kEnemy, 1, 10.0f, 0.0f);
    // Three intervals, so a repeated report would have time to show up.
    for (int i = 0; i < 3 * kInterval; ++i)
    {
        w.Step();
    }
    std::vector<uint32_t> spotted;
    for (const auto& event : w.sim.events.events)
    {
        // The fields differ from the squad event: here entityID is the one who spots and value is
        // the unit seen, while a squad report carries the seen unit in entityID.
        if (event.id == GameEventSys::GE_EntitySpottedTarget && event.entityID == tower->GetID())
        {
            spotted.push_back(event.value);
        }
    }
    EXPECT_EQ(spotted, std::vector<uint32_t>{walkers->GetMemberIDs()[0]});
}
}  // namespace
