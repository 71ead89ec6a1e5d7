// A swept explosion survives a save: the headquarters mortar of the sample mod, given a sweep,
// sweeps its blast over three rings of enemy slingers; a run whose explosion manager is saved
// and loaded back in the middle of the sweep hurts every slinger exactly as the uninterrupted
// run does, the record saves again to the same bytes, and damaged records are refused without
// a change.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "checksworld.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/simulation/actions/core/areainfo.h"
#include "game/gamemod/simulation/controllers/entityfactoryimp.h"
#include "game/gamemod/simulation/controllers/squadfactoryimp.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/extensionregistry.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/states/statecreators.h"
#include "game/gamemod/simulation/weapon/areaeffect.h"
#include "game/gamemod/simulation/weapon/explosionarea.h"
#include "game/gamemod/simulation/weapon/weapon.h"

namespace
{
using checkstest::kOrdovar;
using checkstest::kVendrake;

std::vector<uint8_t> SaveRecord(const ExplosionArea& explosions)
{
    fs::RamStream stream;
    stream.Open(256);
    {
        fs::Chunky chunky(stream);
        explosions.Save(chunky);
    }
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
}

// False when the reader refused the record.
bool LoadRecord(ExplosionArea& explosions, const std::vector<uint8_t>& bytes)
{
    fs::RamStream stream;
    stream.Attach(bytes.data(), bytes.size());
    fs::Chunky chunky(stream);
    try
    {
        explosions.Load(chunky);
    }
    catch (const fs::ByteStream::Exception&)
    {
        return false;
    }
    return true;
}

class SweptExplosionSave : public checkstest::ChecksWorld
{
protected:
    void SetUp() override
    {
        RegisterExtensionCreators();
        RegisterStateCreators();
        GameEventSys::SetInstance(&m_events);
        StartWithSampleMod();
    }
    void TearDown() override
    {
        checkstest::ChecksWorld::TearDown();
        GameEventSys::SetInstance(nullptr);
        UnregisterStateCreators();
        UnregisterExtensionCreators();
    }
    void NewWorld()
    {
        MakeWorld();
        m_world->GetCollisionSystem().SetPlayArea(64.0f, 64.0f);
        m_world->SetEntityFactory(&m_entityFactory);
        m_world->SetSquadFactory(&m_squadFactory);
        m_world->GetAlliance().SetPlayerTeam(&Player(kVendrake), 0);
        m_world->GetAlliance().SetPlayerTeam(&Player(kOrdovar), 1);
    }
    Entity* SpawnAt(const char* blueprint, uint32_t owner, float x, float z)
    {
        Entity* entity = m_world->CreateEntity(Group(blueprint), owner, {x, 0.0f, z});
        entity->SetEntityFlag(Entity::EF_Alive);
        m_world->SpawnEntity(*entity, {x, 0.0f, z});
        return entity;
    }
    static float Health(const Entity& entity)
    {
        return ExtensionCast<const HealthExt*>(entity.GetController()->QI(EXTID_Health))
            ->GetHealth();
    }

    struct Run
    {
        std::vector<float> health;  // per slinger after the sweep
        uint32_t checksum = 0;
        std::vector<uint8_t> saved;  // the record in the middle of the sweep
    };
    // The keep's mortar sweeps a blast at (30, 0, 30) over slingers 1, 3 and 5 from it; with
    // `reload`, the manager's record is saved after two ticks and loaded back over it.
    Run Sweep(bool reload)
    {
        NewWorld();
        Entity* keep = SpawnAt("ebps\\vendrake\\ashkeep", kVendrake, 8.0f, 8.0f);
        std::vector<Entity*> slingers;
        for (const float x : {31.0f, 33.0f, 35.0f})
        {
            slingers.push_back(SpawnAt("ebps\\ordovar\\quarry_slinger", kOrdovar, x, 30.0f));
        }
        const CombatExt* combat = CombatExt::Of(*keep);
        EXPECT_NE(combat, nullptr);
        EXPECT_FALSE(combat->GetActiveWeapons().empty());
        const Weapon* mortar = combat->GetActiveWeapons().front();
        // The sample's area table is read whole but, lacking its "<area_effect>" marker, left
        // switched off: the test switches it on, and gives the blast the half-second sweep
        // from the centre outwards that the sample's shell no longer has (it bursts at once).
        auto& bag = const_cast<WeaponBag&>(*mortar->GetWeaponBag());
        bag.hasAreaEffect = true;
        bag.areaEffect.sweepType = SM_InToOut;
        bag.areaEffect.sweepDuration = 5;
        EXPECT_NE(bag.areaEffect.area, nullptr);
        EXPECT_GT(bag.areaEffect.sweepDuration, 2);
        ExplosionArea& explosions = m_world->GetExplosions();
        Target none;
        const uint32_t id = TriggerAreaEffect(&explosions, {30.0f, 0.0f, 30.0f}, nullptr, nullptr,
                                              keep, keep->GetPosition(), {1.0f, 0.0f, 0.0f}, mortar,
                                              *mortar->GetWeaponBag(), none, true, true);
        EXPECT_EQ(id, 1u);
        Run run;
        for (int tick = 0; tick < 8; ++tick)
        {
            if (tick == 2)
            {
                run.saved = SaveRecord(explosions);
                if (reload)
                {
                    EXPECT_TRUE(LoadRecord(explosions, run.saved));
                    EXPECT_EQ(SaveRecord(explosions), run.saved);
                }
            }
            m_world->Simulate();
        }
        EXPECT_TRUE(explosions.GetRunning().empty());
        for (const Entity* slinger : slingers)
        {
            run.health.push_back(Health(*slinger));
        }
        CRCBlock block;
        m_world->GetSyncToken(block);
        run.checksum = block.GetCRCValue();
        return run;
    }

    GameEventSys m_events;
    GameEventSys::SimulationScope m_simulation;
    EntityFactoryImp m_entityFactory;
    SquadFactoryImp m_squadFactory;
};

TEST_F(SweptExplosionSave, ALoadedSweepGoesOnAsTheUninterruptedOne)
{
    const Run uninterrupted = Sweep(false);
    const Run reloaded = Sweep(true);
    ASSERT_EQ(uninterrupted.health.size(), 3u);
    for (const float health : uninterrupted.health)
    {
        EXPECT_LT(health, 80.0f) << "every ring is hit";
    }
    EXPECT_EQ(reloaded.health, uninterrupted.health);
    EXPECT_EQ(reloaded.checksum, uninterrupted.checksum);
    EXPECT_EQ(reloaded.saved, uninterrupted.saved);
}

TEST_F(SweptExplosionSave, DamagedRecordsAreRefusedAndChangeNothing)
{
    const std::vector<uint8_t> saved = Sweep(false).saved;
    ExplosionArea fresh;
    ASSERT_TRUE(LoadRecord(fresh, saved));
    ASSERT_EQ(fresh.GetRunning().size(), 1u);
    EXPECT_EQ(fresh.GetAreaEffectCount(), 1u);
    const std::vector<uint8_t> good = SaveRecord(fresh);
    EXPECT_EQ(good, saved);

    // Every cut, and a byte flipped to all ones anywhere in the record, either loads a sound
    // record or is refused; a refusal leaves the manager as it was.
    for (size_t length = 0; length < saved.size(); ++length)
    {
        const std::vector<uint8_t> cut(saved.begin(), saved.begin() + length);
        EXPECT_FALSE(LoadRecord(fresh, cut)) << length;
        EXPECT_EQ(SaveRecord(fresh), good);
    }
    size_t refused = 0;
    for (size_t at = 0; at < saved.size(); ++at)
    {
        std::vector<uint8_t> damaged = saved;
        damaged[at] = 0xFF;
        ExplosionArea target;
        ASSERT_TRUE(LoadRecord(target, saved));
        if (!LoadRecord(target, damaged))
        {
            ++refused;
            EXPECT_EQ(SaveRecord(target), good) << at;
        }
    }
    EXPECT_GT(refused, 0u);
}
}  // namespace
