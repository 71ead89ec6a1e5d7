// Shared holds (tunnel networks): a squad entering one of its owner's shared holds waits
// despawned in the owner's pool, which every shared hold of that owner answers with; it leaves by
// another, comes out at the linked end of a tunnel pair, and the pool comes out at the last of
// the owner's shared holds when that one dies. The pool is saved with the owner.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "../../../engine/corvane/testworld.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/hold/holdslot.h"
#include "game/gamemod/simulation/hold/playersharedholds.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/savebytes.h"
#include "game/gamemod/simulation/states/stateholdunload.h"
#include "holdworld.h"

namespace
{
using holdtest::Marker;

constexpr uint32_t kTunneller = 1003;

// A player keeping the pool of its shared holds, as the game's player does.
class PoolPlayer final : public corvanetest::TestPlayer, public PlayerSharedHolds
{
public:
    using TestPlayer::TestPlayer;
};

std::vector<uint8_t> Write(const std::function<void(fs::Chunky&)>& write)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Open(256));
    {
        fs::Chunky writer(stream);
        write(writer);
    }
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
}

// False when the load refused the bytes.
bool Read(std::vector<uint8_t> bytes, PlayerSharedHolds& pool)
{
    fs::RamStream in;
    EXPECT_TRUE(in.Attach(bytes.data(), bytes.size()));
    fs::Chunky reader(in);
    try
    {
        pool.LoadSharedHolds(reader);
        return true;
    }
    catch (const fs::Chunky::Exception&)
    {
        return false;
    }
}

class SharedHoldTest : public ::testing::Test, public holdtest::HoldWorld
{
protected:
    SharedHoldTest()
    {
        sim.world.AddPlayer(std::make_unique<PoolPlayer>(kTunneller));
        pool = PlayerSharedHolds::Of(sim.world.GetPlayerFromID(kTunneller));
    }
    // A shared hold of the tunneller's with its entrance three behind its centre.
    Entity* Tunnel(float x, const std::function<void(HoldExtInfo&)>& configure = nullptr,
                   uint32_t owner = kTunneller)
    {
        Entity* hold = Bunker(
            {Marker(0, 0.0f, -3.0f, true)}, "tunnel",
            [&](HoldExtInfo& info)
            {
                info.sharedHold = true;
                info.thresholdSize = 2.0f;
                if (configure)
                {
                    configure(info);
                }
            },
            x, 0.0f);
        sim.world.ChangeEntityOwner(*hold, owner);
        return hold;
    }
    Squad* Tunnellers(float x)
    {
        return sim.SpawnSquad(squadBlueprint, soldier, kTunneller, 2, x, 10.0f);
    }
    bool Spawned(Squad* squad, size_t i)
    {
        return Member(squad, i)->HasEntityFlag(Entity::EF_Spawned);
    }
    static HoldExt& Ext(Entity* hold) { return *GetEntityHoldExt(hold); }
    // Game events 19 sent so far (a squad entered or left a hold).
    size_t HoldEvents() const
    {
        size_t count = 0;
        for (const simtest::RecordingEvents::Record& event : sim.events.events)
        {
            count += event.id == GameEventSys::GE_SquadHoldChanged ? 1 : 0;
        }
        return count;
    }

    PlayerSharedHolds* pool = nullptr;
};

TEST_F(SharedHoldTest, APoolFilledAtOneEndIsSavedWithItsOwnerAndEmptiedAtAnother)
{
    ASSERT_NE(pool, nullptr);
    Entity* west = Tunnel(0.0f);
    Entity* east = Tunnel(40.0f);
    Squad* squad = Tunnellers(10.0f);

    // A shared hold of a player that keeps no pool takes nobody.
    Entity* plain = Tunnel(80.0f, nullptr, simtest::kPlayerA);
    EXPECT_FALSE(Ext(plain).CanLoadSquad(*squad, false, true));

    // In at the west end: despawned into the pool, which both ends answer with.
    Ext(west).LoadSquadImmediately(*squad, true, true);
    EXPECT_EQ(pool->GetSharedHoldSquads(), std::vector<uint32_t>{squad->GetID()});
    EXPECT_TRUE(pool->GetSharedHoldLoadingSquads().empty());
    EXPECT_FALSE(Spawned(squad, 0));
    EXPECT_FALSE(Spawned(squad, 1));
    EXPECT_TRUE(HoldOf(east).IsSquadHeld(squad));
    EXPECT_EQ(HoldOf(east).CountSquads(nullptr), 1u);
    EXPECT_EQ(FindSharedHoldOwner(squad), sim.world.GetPlayerFromID(kTunneller));
    EXPECT_EQ(GetSquadHoldableExt(squad)->GetHoldableState(), SquadHoldableExt::HS_None);
    EXPECT_EQ(HoldEvents(), 1u);

    // Saved with the owner and loaded back; a shared hold's own chunk holds none of the pool, so
    // its load does not send the squad in again.
    const std::vector<uint8_t> saved = Write([&](fs::Chunky& c) { pool->SaveSharedHolds(c); });
    pool->ClearSharedHolds();
    EXPECT_FALSE(FindSharedHoldOwner(squad));
    ASSERT_TRUE(Read(saved, *pool));
    EXPECT_EQ(pool->GetSharedHoldSquads(), std::vector<uint32_t>{squad->GetID()});
    const std::vector<uint8_t> hold = simtest::SaveBytes(*west->GetController());
    ASSERT_TRUE(simtest::LoadBytes(*west->GetController(), hold));
    Ext(west).OnEvent(SimEvent(SimEvent::SE_GameLoaded));
    EXPECT_EQ(pool->GetSharedHoldSquads(), std::vector<uint32_t>{squad->GetID()});
    EXPECT_FALSE(Spawned(squad, 0));
    EXPECT_EQ(HoldEvents(), 1u);
    EXPECT_EQ(simtest::SaveBytes(*west->GetController()), hold);

    // Damaged pools are refused and change nothing: an id in both lists, another version.
    const uint32_t id = squad->GetID();
    const auto chunk =
        [id](uint32_t version, std::vector<uint32_t> squads, std::vector<uint32_t> loading)
    {
        return Write(
            [&](fs::Chunky& c)
            {
                c.WriteDataChunk("SHHP", version);
                for (const std::vector<uint32_t>* list : {&squads, &loading})
                {
                    c.GetAdapter().WriteUInt32(static_cast<uint32_t>(list->size()));
                    for (uint32_t each : *list)
                    {
                        c.GetAdapter().WriteUInt32(each);
                    }
                }
                c.PopChunk();
            });
    };
    EXPECT_FALSE(Read(chunk(1, {id}, {id}), *pool));
    EXPECT_FALSE(Read(chunk(1, {id, id}, {}), *pool));
    EXPECT_FALSE(Read(chunk(2, {}, {}), *pool));
    EXPECT_EQ(pool->GetSharedHoldSquads(), std::vector<uint32_t>{id});

    // Out at the east end: back in the world past its entrance (three behind it, the threshold's
    // far half and six more), the pool empty.
    Ext(east).UnloadSquad(*squad);
    EXPECT_TRUE(pool->GetSharedHoldSquads().empty());
    EXPECT_FALSE(FindSharedHoldOwner(squad));
    ASSERT_TRUE(Spawned(squad, 0));
    ASSERT_TRUE(Spawned(squad, 1));
    const Math::Vector3f exit = Ext(east).GetHold().GetSlots().GetSlots().front()->GetPosition();
    Math::Vector2f facing;
    Ext(east).GetHold().GetSlots().GetSlots().front()->GetFacing(facing);
    EXPECT_NEAR(Member(squad, 0)->GetPosition().x, exit.x + facing.x * 7.0f, 0.01f);
    EXPECT_NEAR(Member(squad, 0)->GetPosition().z, exit.z + facing.y * 7.0f, 0.01f);
    EXPECT_EQ(HoldEvents(), 2u);
}

TEST_F(SharedHoldTest, TunnelsLetSquadsOutAtTheOtherEndAndTheLastHoldLetsThePoolOut)
{
    // A linked pair: in at one end, out at the other at once.
    Entity* west = Tunnel(0.0f);
    Entity* east = Tunnel(40.0f);
    Ext(west).SetLinkedHold(east->GetID());
    Squad* through = Tunnellers(10.0f);
    Ext(west).LoadSquadImmediately(*through, true, true);
    EXPECT_TRUE(pool->GetSharedHoldSquads().empty());
    EXPECT_TRUE(Spawned(through, 0));
    EXPECT_GT(Member(through, 0)->GetPosition().x, 30.0f);

    // An automatic tunnel lets its squads out at the owner's first other hold of the blueprint.
    Ext(west).SetLinkedHold(0);
    const auto automatic = [](HoldExtInfo& info) { info.sharedHoldAutomaticallyTunnel = true; };
    Entity* north = Tunnel(100.0f, automatic);
    Entity* south = sim.Spawn(north->GetBlueprint(), kTunneller, 150.0f, 0.0f);
    Squad* hopper = Tunnellers(90.0f);
    Ext(north).LoadSquadImmediately(*hopper, true, true);
    EXPECT_TRUE(pool->GetSharedHoldSquads().empty());
    ASSERT_TRUE(Spawned(hopper, 0));
    EXPECT_GT(Member(hopper, 0)->GetPosition().x, 140.0f);  // at the south end

    // A shared hold dying while the owner keeps another leaves the pool alone; the last one lets
    // it out where it stood.
    Squad* waiting = Tunnellers(20.0f);
    Ext(east).LoadSquadImmediately(*waiting, true, true);
    ASSERT_EQ(pool->GetSharedHoldSquads(), std::vector<uint32_t>{waiting->GetID()});
    const auto kill = [](Entity* hold)
    {
        dynamic_cast<HealthExt*>(hold->GetController()->QI(EXTID_Health))
            ->Kill(0, nullptr, nullptr, true, false);
    };
    kill(north);
    kill(south);
    kill(east);
    EXPECT_EQ(pool->GetSharedHoldSquads(), std::vector<uint32_t>{waiting->GetID()});
    EXPECT_FALSE(Spawned(waiting, 0));
    kill(west);
    EXPECT_TRUE(pool->GetSharedHoldSquads().empty());
    ASSERT_TRUE(Spawned(waiting, 0));
    EXPECT_LT(Member(waiting, 0)->GetPosition().x, 10.0f);
    EXPECT_FALSE(GetSquadHoldableExt(waiting)->HasHoldEntity());
}

// An automatic tunnel lets its squads out at the owner's first other hold of its blueprint in
// the order the owner's entity list has them: a hold passed to the owner later comes after the
// owner's own, whatever its id.
TEST_F(SharedHoldTest, AnAutomaticTunnelLetsOutAtTheOwnersFirstOtherHoldInItsListsOrder)
{
    const auto automatic = [](HoldExtInfo& info) { info.sharedHoldAutomaticallyTunnel = true; };
    Entity* taken = Tunnel(200.0f, automatic, simtest::kPlayerA);
    Entity* north = sim.Spawn(taken->GetBlueprint(), kTunneller, 100.0f, 0.0f);
    Entity* south = sim.Spawn(taken->GetBlueprint(), kTunneller, 150.0f, 0.0f);
    sim.world.ChangeEntityOwner(*taken, kTunneller);
    ASSERT_LT(taken->GetID(), south->GetID());
    EXPECT_EQ(sim.world.GetPlayerFromID(kTunneller)->GetEntities(),
              (std::vector<uint32_t>{north->GetID(), south->GetID(), taken->GetID()}));
    Squad* hopper = Tunnellers(90.0f);
    Ext(north).LoadSquadImmediately(*hopper, true, true);
    EXPECT_TRUE(pool->GetSharedHoldSquads().empty());
    ASSERT_TRUE(Spawned(hopper, 0));
    EXPECT_GT(Member(hopper, 0)->GetPosition().x, 140.0f);
    EXPECT_LT(Member(hopper, 0)->GetPosition().x, 160.0f) << "at the south end";
}
}  // namespace

namespace
{
TEST_F(SharedHoldTest, TheUnloadOfASharedHoldPausesTenTicksWhateverTheSquadsSize)
{
    // Two squads of five in the pool: the first leaves as the unload begins, the second 10 ticks
    // later (a building that is not shared would wait 6 per entity, 30).
    Entity* tunnel = Tunnel(0.0f);
    Squad* first = sim.SpawnSquad(squadBlueprint, soldier, kTunneller, 5, 10.0f, 10.0f);
    Squad* second = sim.SpawnSquad(squadBlueprint, soldier, kTunneller, 5, 20.0f, 10.0f);
    Ext(tunnel).LoadSquadImmediately(*first, true, true);
    Ext(tunnel).LoadSquadImmediately(*second, true, true);
    ASSERT_EQ(pool->GetSharedHoldSquads().size(), 2u);
    Step();
    WorldCommand command(CMD_UnloadSquads, WorldCommand::PT_Immediate, kTunneller);
    command.AddReceiver(WorldCommandReceiver::RT_Entity, tunnel->GetID());
    sim.world.DoCommand(command);
    const auto* unload =
        dynamic_cast<const StateHoldUnload*>(tunnel->GetController()->QIState(ESID_HoldUnload));
    ASSERT_NE(unload, nullptr);
    ASSERT_TRUE(unload->IsActive());
    EXPECT_EQ(pool->GetSharedHoldSquads(), std::vector<uint32_t>{second->GetID()});
    EXPECT_EQ(unload->GetTicksToWait(), 10);
    Step(9);
    EXPECT_EQ(pool->GetSharedHoldSquads().size(), 1u) << "9 ticks after the first";
    Step();
    EXPECT_TRUE(pool->GetSharedHoldSquads().empty()) << "10 ticks after it";
    EXPECT_EQ(unload->GetTicksToWait(), 10);
}
}  // namespace
