// The combat slot manager under fire: a bunker with 12 combat slots and 3 squads of 4 riflemen
// inside (carbines, rated against 4 armour types), 30 enemies in front of it. Each round the
// manager's update places the occupants against the enemies, keeping the ratings it sorted when
// the occupants came in. Beside it in the same run, the same update preceded by a naive
// re-rating: every occupant rated against every armour type and the ratings sorted anew, as a
// manager without kept ratings would do every tick. Prints both times per update and the ratio
// of the naive one to ours.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "game/gamemod/simulation/hold/combatslotmanager.h"
#include "game/gamemod/simulation/holdworld.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/testweapon.h"
#include "support/tempfolder.h"

namespace
{
constexpr int kSquads = 3;
constexpr int kMembers = 4;
constexpr int kEnemies = 30;
constexpr int kRounds = 400;
constexpr int kArmourTypes = 4;

using Clock = std::chrono::steady_clock;
using CSM = CombatHold::CombatSlotManager;

struct Families
{
    Families()
    {
        folder.Write(
            "attributes.attr",
            "attrib 1\ntype_armour = { \"infantry\", \"heavy\", \"vehicle\", \"bunker\" }\n");
        fs::FilePath::AddAlias("SlotBench", "folder", folder.Path(), 0);
        FamilyManager::Create("SlotBench:");
    }
    ~Families()
    {
        FamilyManager::Destroy();
        fs::FilePath::RemoveAlias("SlotBench");
    }
    testsupport::TempFolder folder;
};

struct UnderFire : holdtest::HoldWorld
{
    UnderFire()
    {
        const PropertyBagGroup* carbine = weapons.Make("wbps\\carbine", 10.0f, 5, 40.0f);
        const PropertyBagGroup* rifleman = simtest::MakeCombatUnit(
            sim.blueprints, "rifleman", 100.0f, {{simtest::TestWeaponBlueprints::Entry(carbine)}},
            nullptr, {"moving_ext"});
        const PropertyBagGroup* enemy =
            simtest::MakeCombatUnit(sim.blueprints, "enemy", 100.0f, {});
        std::vector<SlotMarker> markers = {holdtest::Marker(0, 0.0f, -3.0f, true)};
        for (uint32_t i = 1; i <= CSM::kInlineSlots; ++i)
        {
            markers.push_back(holdtest::Marker(i, static_cast<float>(i) - 6.5f, 3.0f));
        }
        bunker = Bunker(markers, "bunker", [](HoldExtInfo& info) { info.numSlots = 24; });
        for (int s = 0; s < kSquads; ++s)
        {
            Squad* squad = sim.SpawnSquad(squadBlueprint, rifleman, simtest::kPlayerA, kMembers,
                                          static_cast<float>(s) * 4.0f, 10.0f);
            GetEntityHoldExt(bunker)->LoadSquadImmediately(*squad, false, false);
        }
        for (int i = 0; i < kEnemies; ++i)
        {
            const float x = static_cast<float>(i % 10) * 3.0f - 13.5f;
            const float z = 15.0f + static_cast<float>(i / 10) * 5.0f;
            enemies.push_back(sim.Spawn(enemy, simtest::kEnemy, x, z)->GetID());
        }
        Step(20);  // seated
    }
    double TimeUpdate()
    {
        const auto start = Clock::now();
        Manager(bunker).Update(nullptr, enemies);
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
    double TimeNaive()
    {
        const auto start = Clock::now();
        std::vector<CSM::RatingEntry> ratings;
        for (uint32_t id : HoldOf(bunker).GetCombatHold().GetOccupants())
        {
            const Entity* occupant = sim.world.GetEntityFromID(id);
            for (int32_t type = 0; occupant != nullptr && type < kArmourTypes; ++type)
            {
                ratings.push_back({id, type, CSM::RateEntity(*occupant, type)});
            }
        }
        std::stable_sort(ratings.begin(), ratings.end(),
                         [](const CSM::RatingEntry& a, const CSM::RatingEntry& b)
                         { return a.rating < b.rating; });
        benchmark::DoNotOptimize(ratings.data());
        Manager(bunker).Update(nullptr, enemies);
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    simtest::TestWeaponFactory factory;
    simtest::TestWeaponBlueprints weapons;
    Entity* bunker = nullptr;
    std::vector<uint32_t> enemies;
};

void BM_CombatSlotManagerBesideNaiveReRating(benchmark::State& state)
{
    double update = 0.0;
    double naive = 0.0;
    size_t occupants = 0;
    size_t seated = 0;
    for (auto _ : state)
    {
        Families families;
        UnderFire world;
        // The two take turns at going first after each step of the world (one world only: the
        // simulation's entities are found through the one global world).
        for (int round = 0; round < kRounds; ++round)
        {
            if (round % 2 == 0)
            {
                update += world.TimeUpdate();
                naive += world.TimeNaive();
            }
            else
            {
                naive += world.TimeNaive();
                update += world.TimeUpdate();
            }
            world.Step();
        }
        occupants = world.HoldOf(world.bunker).GetCombatHold().GetOccupants().size();
        seated = world.Manager(world.bunker).GetOccupiedSlots().size();
    }
    const double updates = static_cast<double>(state.iterations()) * kRounds;
    const double ratio = update > 0.0 ? naive / update : 0.0;
    state.counters["update_us"] = update * 1.0e6 / updates;
    state.counters["naive_us"] = naive * 1.0e6 / updates;
    state.counters["ratio"] = ratio;
    std::printf(
        "combat slots: %zu slots, %zu occupants (%zu seated), %d enemies, %d armour types: "
        "update %.2f us, with naive re-rating %.2f us, ratio %.2f\n",
        CSM::kInlineSlots, occupants, seated, kEnemies, kArmourTypes, update * 1.0e6 / updates,
        naive * 1.0e6 / updates, ratio);
}
BENCHMARK(BM_CombatSlotManagerBesideNaiveReRating)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace
