// A garrison on the sample blueprints, saved while it fights: two Vendrake lines of three
// riflemen walk into the field bunker (four windows, a back entrance), the combat slot manager
// seats four of them at the windows and two wait inside, and an Ordovar line comes up in front.
// A window is shut for a while and a rifleman waiting inside asks for one. The game saved
// mid-fight through the world save and read into a new world saves the same bytes again and
// goes on with the uninterrupted run's checksums, the same riflemen at the same windows. A
// damaged hold or occupant chunk refuses the load.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "../gamemod/simulation/savebytes.h"
#include "engine/corvane/command/singletargetdata.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/worldcommand.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/crcblock.h"
#include "game/gameengine/worldsave.h"
#include "game/gamemod/mod/checksworld.h"
#include "game/gamemod/mod/raceblueprintloader.h"
#include "game/gamemod/simulation/controllers/entityfactoryimp.h"
#include "game/gamemod/simulation/controllers/squadfactoryimp.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/extensions/extensionregistry.h"
#include "game/gamemod/simulation/extensions/holdableext.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/hold/combathold.h"
#include "game/gamemod/simulation/hold/combatslotmanager.h"
#include "game/gamemod/simulation/hold/hold.h"
#include "game/gamemod/simulation/hold/holdslot.h"
#include "game/gamemod/simulation/hold/holdslotmanager.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/states/statecreators.h"
#include "worldchunktest.h"

namespace
{
using checkstest::kOrdovar;
using checkstest::kVendrake;
using worldchunktest::Bytes;

constexpr char kBunker[] = "ebps\\vendrake\\ember_bunker";
constexpr char kLine[] = "sbps\\vendrake\\ember_line";
constexpr char kRifleman[] = "ebps\\vendrake\\ember_rifleman";
constexpr char kEnemyLine[] = "sbps\\ordovar\\quarry_line";
constexpr char kSlinger[] = "ebps\\ordovar\\quarry_slinger";

// Who sits where: (slot id, entity id) for every occupied window, in slot order, and the
// occupants' placed ticks and ratings.
struct Seats
{
    std::vector<std::pair<int32_t, uint32_t>> windows;
    std::vector<int32_t> placed;
    std::vector<float> priorities;
    size_t unplaced = 0;
    size_t closeEnemies = 0;
    size_t requests = 0;
    std::vector<int32_t> shut;  // each window's disable timer
    bool operator==(const Seats&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seats& s)
{
    out << "windows";
    for (const auto& [slot, id] : s.windows)
    {
        out << " " << slot << ":" << id;
    }
    out << " placed";
    for (int32_t tick : s.placed)
    {
        out << " " << tick;
    }
    out << " ratings";
    for (float rating : s.priorities)
    {
        out << " " << rating;
    }
    out << " shut";
    for (int32_t ticks : s.shut)
    {
        out << " " << ticks;
    }
    return out << " unplaced " << s.unplaced << " close enemies " << s.closeEnemies << " requests "
               << s.requests;
}

// The bytes with the 32-bit value at `offset` into the payload of the first data chunk `id`
// (from the payload's end when `offset` is negative) replaced.
Bytes Damaged(Bytes bytes, const char* id, std::ptrdiff_t offset, uint32_t value)
{
    const std::string text(bytes.begin(), bytes.end());
    const size_t at = text.find(std::string("DATA") + id);
    EXPECT_NE(at, std::string::npos) << id;
    if (at == std::string::npos)
    {
        return bytes;
    }
    const size_t payload = at + 24 + worldchunktest::GetUInt32(bytes, at + 20);
    const size_t end = payload + worldchunktest::GetUInt32(bytes, at + 16);
    worldchunktest::PutUInt32(
        bytes,
        static_cast<size_t>(static_cast<std::ptrdiff_t>(offset < 0 ? end : payload) + offset),
        value);
    return bytes;
}

class GarrisonMatch : public ::testing::Test, public checkstest::SampleModWorld
{
protected:
    static constexpr int kTicks = 340;
    static constexpr uint32_t kEnemyTick = 150;
    // A window is shut for a while and a rifleman waiting inside asks for a window to fire at
    // the enemy from, as a cast from the bunker does.
    static constexpr uint32_t kRequestTick = 200;
    static constexpr int32_t kShutTicks = 60;
    static constexpr uint32_t kSaveTick = 230;

    void SetUp() override
    {
        RegisterExtensionCreators();
        RegisterStateCreators();
        GameEventSys::SetInstance(&m_events);
        StartWithSampleMod();
        if (m_setup.GetRaceBlueprint(0) == nullptr)
        {
            RaceBlueprintLoader::LoadRaces(m_setup, *PropertyBagGroupManager::Instance());
        }
        Player(kVendrake).SetRace(0, true);
        Player(kOrdovar).SetRace(1, true);
        Furnish();
        m_world->Initialise();
        Teams();
    }
    void TearDown() override
    {
        Unload();
        GameEventSys::SetInstance(nullptr);
        UnregisterStateCreators();
        UnregisterExtensionCreators();
    }
    void Teams()
    {
        m_world->GetAlliance().SetPlayerTeam(&Player(kVendrake), 0);
        m_world->GetAlliance().SetPlayerTeam(&Player(kOrdovar), 1);
    }
    void Furnish()
    {
        m_world->GetCollisionSystem().SetPlayArea(64.0f, 64.0f);
        m_world->SetEntityFactory(&m_entityFactory);
        m_world->SetSquadFactory(&m_squadFactory);
    }
    Entity* SpawnAt(const char* blueprint, uint32_t owner, float x, float z)
    {
        Entity* entity = m_world->CreateEntity(Group(blueprint), owner, {x, 0.0f, z});
        entity->SetEntityFlag(Entity::EF_Alive);
        m_world->SpawnEntity(*entity, {x, 0.0f, z});
        return entity;
    }
    Squad* Line(const char* squad, const char* member, uint32_t owner, int count, float x, float z)
    {
        Squad* made = m_world->CreateSquad(Group(squad), owner);
        for (int i = 0; i < count; ++i)
        {
            made->AddEntity(*SpawnAt(member, owner, x + 1.5f * static_cast<float>(i), z));
        }
        return made;
    }
    // The bunker and both lines, ordered in.
    void Begin()
    {
        m_world->UnLockRandom();
        m_bunker = SpawnAt(kBunker, kVendrake, 0.0f, 0.0f)->GetID();
        for (float x : {-8.0f, 6.0f})
        {
            Squad* line = Line(kLine, kRifleman, kVendrake, 3, x, -6.0f);
            std::unique_ptr<WorldCommand> command =
                WorldDoCommandSquad(SCMD_Load, false, &Player(kVendrake), *line);
            Target target;
            target.SetEntity(*Bunker());
            ASSERT_TRUE(SingleTargetData(target).Write(*command));
            m_world->DoCommand(*command);
        }
        m_world->LockRandom();
    }
    Entity* Bunker() const { return m_world->GetEntityFromID(m_bunker); }
    HoldExt& Hold() const { return *GetEntityHoldExt(Bunker()); }

    uint32_t Step()
    {
        m_world->UnLockRandom();
        if (m_world->GetTick() == kEnemyTick)
        {
            m_enemy = Line(kEnemyLine, kSlinger, kOrdovar, 2, -1.0f, 22.0f)->GetID();
        }
        if (m_world->GetTick() == kRequestTick)
        {
            Request();
        }
        m_world->Simulate();
        m_world->LockRandom();
        CRCBlock block;
        m_world->GetSyncToken(block);
        return block.GetCRCValue();
    }
    Seats SeatsNow() const
    {
        Seats seats;
        const CombatHold& combat = Hold().GetHold().GetCombatHold();
        for (const std::shared_ptr<HoldSlot>& slot : Hold().GetHold().GetSlots().GetSlots())
        {
            for (uint32_t id : slot->GetOccupants())
            {
                seats.windows.emplace_back(slot->GetSlotID(), id);
            }
        }
        for (uint32_t id : combat.GetOccupants())
        {
            const HoldableExt* holdable = GetHoldableExt(m_world->GetEntityFromID(id));
            seats.placed.push_back(holdable != nullptr ? holdable->GetPlacedTick() : -1);
            seats.priorities.push_back(holdable != nullptr ? holdable->GetPriority() : -1.0f);
        }
        for (const std::shared_ptr<HoldSlot>& slot : Hold().GetHold().GetSlots().GetSlots())
        {
            seats.shut.push_back(slot->IsEnabled() ? 0 : slot->GetDisableTimer());
        }
        seats.requests = combat.GetSlotManager().GetPlacementRequests().size();
        seats.unplaced = combat.GetSlotManager().GetUnplaced().size();
        seats.closeEnemies = combat.GetCloseEnemies().size();
        return seats;
    }

    void Request()
    {
        Hold().GetHold().GetSlots().FindSlot(2)->DisableFor(kShutTicks);
        CombatHold::CombatSlotManager& manager = Hold().GetHold().GetCombatHold().GetSlotManager();
        ASSERT_FALSE(manager.GetUnplaced().empty());
        Entity* waiting = m_world->GetEntityFromID(manager.GetUnplaced().front());
        Target enemy;
        enemy.SetSquad(*m_world->GetSquadFromID(m_enemy));
        manager.AddPlacementRequest(enemy, *waiting);
        GetHoldableExt(waiting)->SetPlacementState(HoldableExt::PS_Requested);
    }

    Bytes Save() const
    {
        return worldchunktest::Write([&](fs::Chunky& chunky)
                                     { WorldSave::WriteWorldSave(chunky, *m_world, 2); });
    }
    // The saved game read into a new world, the old one gone first.
    void Load(const Bytes& saved)
    {
        m_world.reset();
        m_world = std::make_unique<ModWorld>();
        m_world->SetTerrain(m_terrain.get());
        Furnish();
        worldchunktest::Read(
            saved, [&](fs::Chunky& chunky) { WorldSave::ReadWorldSave(chunky, true, *m_world); });
        Teams();
    }

    GameEventSys m_events;
    GameEventSys::SimulationScope m_simulation;
    EntityFactoryImp m_entityFactory;
    SquadFactoryImp m_squadFactory;
    uint32_t m_bunker = 0;
    uint32_t m_enemy = 0;
};

TEST_F(GarrisonMatch, AGameSavedWhileRiflemenSitAtTheWindowsGoesOnWithTheSameChecksums)
{
    Begin();
    std::vector<uint32_t> run;
    Bytes saved;
    Seats atSave;
    for (int tick = 0; tick < kTicks; ++tick)
    {
        run.push_back(Step());
        if (m_world->GetTick() == kSaveTick)
        {
            saved = Save();
            atSave = SeatsNow();
        }
    }
    ASSERT_FALSE(saved.empty());
    // Saved mid-fight: riflemen at the three open windows, one shut for a while yet, the others
    // waiting inside, one of them with its request for a window, the enemy found.
    EXPECT_EQ(atSave.windows.size(), 3u);
    EXPECT_EQ(atSave.unplaced, 3u);
    EXPECT_EQ(atSave.requests, 1u);
    EXPECT_GT(atSave.shut[2], 0);
    EXPECT_GT(atSave.closeEnemies, 0u);
    const uint32_t bunker = m_bunker;
    const uint32_t enemy = m_enemy;

    TearDown();
    SetUp();
    Load(saved);
    m_bunker = bunker;
    m_enemy = enemy;
    EXPECT_EQ(Save(), saved);
    EXPECT_EQ(SeatsNow(), atSave) << "the same riflemen at the same windows";
    for (size_t i = kSaveTick; i < run.size(); ++i)
    {
        ASSERT_EQ(Step(), run[i]) << "tick " << m_world->GetTick();
    }
}

// A damaged seat is refused: the controller's load fails and leaves the hold or the occupant as
// it stood.
TEST_F(GarrisonMatch, DamagedSeatsAreRefusedAndChangeNothing)
{
    Begin();
    while (m_world->GetTick() < kRequestTick - 10)
    {
        Step();
    }
    const std::vector<uint32_t>& seated = Hold().GetHold().GetSlots().GetSlots()[1]->GetOccupants();
    ASSERT_EQ(seated.size(), 1u);
    Entity* rifleman = m_world->GetEntityFromID(seated.front());
    struct Case
    {
        const char* what;
        ControllerBase* controller;
        const char* chunk;
        std::ptrdiff_t offset;
        uint32_t value;
    };
    const Case cases[] = {
        {"a placement state past 2", rifleman->GetController(), "HBLX", 26, 3},
        {"a slot id below -1 for a slot", rifleman->GetController(), "HBLX", 4, 0xFFFFFFFEu},
        {"a rating that is not a number", Bunker()->GetController(), "HDET", -8, 0x7FC00000u},
        {"more requests than the chunk holds", Bunker()->GetController(), "HDET", -4, 0x7FFFFFFFu},
    };
    for (const Case& c : cases)
    {
        const Bytes standing = simtest::SaveBytes(*c.controller);
        ASSERT_TRUE(simtest::LoadBytes(*c.controller, standing)) << c.what;
        EXPECT_FALSE(
            simtest::LoadBytes(*c.controller, Damaged(standing, c.chunk, c.offset, c.value)))
            << c.what;
        EXPECT_EQ(simtest::SaveBytes(*c.controller), standing) << c.what;
    }
}
}  // namespace
