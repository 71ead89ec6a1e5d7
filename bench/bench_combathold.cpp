// The combat hold's close-enemy scan: a bunker with 24 occupants, two combat slots back to back
// and 200 enemies around it, scanned by CombatHold::ScanCloseEnemies beside a brute-force
// reference in the same run (every entity of the world tested for owner, reach, life,
// visibility, a slot's field of fire and the occupants' weapons' worth against it, then one
// stable sort by distance and id). Prints both times, their ratio and
// whether both found the same enemies.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "../tests/game/gamemod/simulation/simworld.h"
#include "../tests/game/gamemod/simulation/testweapon.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "game/gamemod/simulation/hold/combathold.h"
#include "game/gamemod/simulation/hold/combatslotmanager.h"
#include "game/gamemod/simulation/hold/holdslot.h"
#include "game/gamemod/simulation/hold/holdslotmanager.h"
#include "game/gamemod/simulation/propertybags/markerextinfo.h"
#include "game/gamemod/simulation/propertybags/sightextinfo.h"
#include "game/gamemod/simulation/queries/playervisibility.h"

namespace
{
constexpr int kOccupants = 24;
constexpr int kEnemies = 200;
constexpr int kRounds = 50;

using Clock = std::chrono::steady_clock;

struct Bunker
{
    Bunker()
    {
        sim.world.GetCollisionSystem().SetPlayArea(512.0f, 512.0f);
        const PropertyBagGroup* tower = sim.blueprints.Make("tower", {"sight_ext", "marker_ext"});
        auto sight = std::make_unique<SightExtInfo>();
        sight->sightRadius = 40.0f;
        const_cast<PropertyBagGroup&>(*tower).AddBag(SightExtInfo::kKey, std::move(sight));
        // Two combat slots back to back: between them every enemy is in some field of fire.
        auto markers = std::make_unique<MarkerExtInfo>();
        SlotMarker front;
        front.position = {0.0f, 2.0f, 0.0f};
        front.fieldOfFire = 180;
        SlotMarker back = front;
        back.index = 1;
        back.orientation = {0.0f, 1.0f, 0.0f, 0.0f};
        markers->slotMarkers = {front, back};
        const_cast<PropertyBagGroup&>(*tower).AddBag(MarkerExtInfo::kKey, std::move(markers));
        hold = sim.Spawn(tower, simtest::kPlayerA, 0.0f, 0.0f);
        slots = std::make_unique<HoldSlotManager>(*hold);
        combat = std::make_unique<CombatHold>(*hold, 5, *slots);
        // Riflemen with a type and a rifle, so that the scan finds enemies their weapons hurt.
        const PropertyBagGroup* rifle = weapons.Make("weapons\\rifle", 1.0f, 5, 30.0f);
        const PropertyBagGroup* soldier = simtest::MakeCombatUnit(
            sim.blueprints, "soldier", 100.0f, {{simtest::TestWeaponBlueprints::Entry(rifle)}});
        for (int i = 0; i < kOccupants; ++i)
        {
            combat->AddEntity(*sim.Spawn(soldier, simtest::kPlayerA, 0.0f, 0.0f));
        }
        // Enemies on a grid of 4 apart, half of them within the scan range.
        for (int i = 0; i < kEnemies; ++i)
        {
            const float x = static_cast<float>(i % 20) * 4.0f - 38.0f;
            const int row = i / 20;
            const float z = static_cast<float>(row) * 8.0f - 36.0f;
            sim.Spawn(soldier, simtest::kEnemy, x, z);
        }
        range = combat->GetScanRange();
    }
    double TimeScan(std::vector<uint32_t>& found)
    {
        const auto start = Clock::now();
        combat->ScanCloseEnemies();
        found = combat->GetCloseEnemies();
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
    double TimeReference(std::vector<uint32_t>& found) const
    {
        const auto start = Clock::now();
        const Player* owner = sim.world.GetPlayerFromID(hold->GetOwnerID());
        std::vector<Entity*> candidates;
        for (Entity* entity : sim.world.GetEntitiesInIdOrder())
        {
            const Player* other = sim.world.GetPlayerFromID(entity->GetOwnerID());
            if (other == nullptr || other == owner ||
                sim.world.QueryRelationship(*owner, *other) != WorldBase::REL_Enemy ||
                !entity->IsAliveAndSpawned() ||
                !CollisionSystem::CircleHitsBox({hold->GetPosition2D(), range},
                                                entity->GetBounds()) ||
                !IsEntityVisibleToPlayer(owner, entity, true, false) || !InSomeSlot(*entity) ||
                SumOccupantTargetFactors(combat->GetOccupants(), *entity) <= 0.0f)
            {
                continue;
            }
            candidates.push_back(entity);
        }
        SortByDistanceStable(candidates, hold->GetPosition().x, hold->GetPosition().z);
        found.clear();
        for (const Entity* entity : candidates)
        {
            found.push_back(entity->GetID());
        }
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    bool InSomeSlot(const Entity& entity) const
    {
        for (const auto& slot : slots->GetSlots())
        {
            if (slot->IsCombatSlot() && slot->IsEnabled() && IsInSlotCone(*slot, *hold, entity))
            {
                return true;
            }
        }
        return false;
    }

    simtest::SimWorld sim;
    simtest::TestWeaponFactory factory;
    simtest::TestWeaponBlueprints weapons;
    Entity* hold = nullptr;
    std::unique_ptr<HoldSlotManager> slots;
    std::unique_ptr<CombatHold> combat;
    float range = 0.0f;
};

void BM_CombatHoldScanBesideBruteForce(benchmark::State& state)
{
    double scan = 0.0;
    double reference = 0.0;
    bool same = true;
    size_t found = 0;
    for (auto _ : state)
    {
        Bunker bunker;
        std::vector<uint32_t> a;
        std::vector<uint32_t> b;
        for (int round = 0; round < kRounds; ++round)
        {
            scan += bunker.TimeScan(a);
            reference += bunker.TimeReference(b);
            same = same && a == b;
        }
        found = a.size();
    }
    const double scans = static_cast<double>(state.iterations()) * kRounds;
    const double ratio = reference > 0.0 ? scan / reference : 0.0;
    state.counters["scan_us"] = scan * 1.0e6 / scans;
    state.counters["reference_us"] = reference * 1.0e6 / scans;
    state.counters["ratio"] = ratio;
    std::printf(
        "combat hold: %d occupants, %d enemies (%zu close): scan %.2f us, brute force %.2f us, "
        "ratio %.2f, enemies %s\n",
        kOccupants, kEnemies, found, scan * 1.0e6 / scans, reference * 1.0e6 / scans, ratio,
        same ? "identical" : "DIFFER");
}
BENCHMARK(BM_CombatHoldScanBesideBruteForce)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace
