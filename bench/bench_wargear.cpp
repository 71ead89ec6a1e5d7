// What a hit costs its target's wargear: WargearExt::OnTakeHit with 0, 2 and 8 worn items
// (each with one take-hit action and one attacker action), beside the same call on an entity
// without wargear, in the same run; the added cost per hit is printed. Goal: under 1 us added
// per hit with 2 items.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../tests/game/gamemod/simulation/simworld.h"
#include "../tests/game/gamemod/simulation/testweapon.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/extensions/wargearext.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "game/gamemod/simulation/queries/wargearrecord.h"

namespace
{
using Clock = std::chrono::steady_clock;

// The cheapest action there is: it only counts.
class CountAction final : public ActionInfo
{
public:
    bool Load(AttributesInterface&) override { return true; }
    std::unique_ptr<Action> Execute(const ConstOwnerPointer&, const Target&,
                                    const ActionExecuteContext&) const override
    {
        ++runs;
        return nullptr;
    }
    mutable uint64_t runs = 0;
};

struct Wearers
{
    Wearers()
    {
        const PropertyBagGroup* rifle = weapons.Make("weapons\\rifle", 1.0f, 4, 40.0f);
        const PropertyBagGroup* wearer = simtest::MakeCombatUnit(
            sim.blueprints, "wearer", 100.0f, {{simtest::TestWeaponBlueprints::Entry(rifle)}},
            nullptr, {"wargear_ext"});
        const PropertyBagGroup* plain = simtest::MakeCombatUnit(
            sim.blueprints, "plain", 100.0f, {{simtest::TestWeaponBlueprints::Entry(rifle)}});
        for (int i = 0; i < 8; ++i)
        {
            const std::string name = "wargear\\charm" + std::to_string(i);
            auto group = std::make_unique<PropertyBagGroup>(name, name, Wargear::kGroupType,
                                                            static_cast<uint32_t>(i + 1));
            auto bag = std::make_unique<Wargear>();
            bag->kind = kWargearAccessory;
            bag->slot = i;
            bag->onTakeHitRangeActions = {&action};
            bag->onTakeHitRangeAttackerActions = {&action};
            group->AddBag(Wargear::kKey, std::move(bag));
            group->SetLoadComplete();
            items.push_back(std::move(group));
        }
        attacker = sim.Spawn(plain, simtest::kEnemy, 0.0f, 5.0f);
        bare = sim.Spawn(plain, simtest::kPlayerA, 1.0f, 0.0f);
        for (size_t worn : {0u, 2u, 8u})
        {
            Entity* entity = sim.Spawn(wearer, simtest::kPlayerA, 2.0f, 0.0f);
            for (size_t i = 0; i < worn; ++i)
            {
                WargearExt::Of(*entity)->EquipWargear(items[i].get());
            }
            wearing.push_back(entity);
        }
    }
    // The hit path's own lookup and call, as ApplyHit makes it.
    void Hit(Entity& target)
    {
        if (WargearRecord* w = WargearRecord::Of(target))
            w->OnTakeHit(false, attacker);
    }

    CountAction action;
    std::vector<std::unique_ptr<PropertyBagGroup>> items;
    simtest::TestWeaponBlueprints weapons;
    simtest::TestWeaponFactory factory;
    simtest::SimWorld sim;
    Entity* attacker = nullptr;
    Entity* bare = nullptr;
    std::vector<Entity*> wearing;  // 0, 2 and 8 items
};

double NanosPerHit(Wearers& world, Entity& target, int hits)
{
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < hits; ++i)
    {
        world.Hit(target);
    }
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / hits;
}

void BM_WargearOnTakeHit(benchmark::State& state)
{
    Wearers world;
    Entity& target =
        state.range(0) < 0 ? *world.bare : *world.wearing[static_cast<size_t>(state.range(1))];
    for (auto _ : state)
    {
        world.Hit(target);
    }
    benchmark::DoNotOptimize(world.action.runs);
}
BENCHMARK(BM_WargearOnTakeHit)->Args({-1, 0})->Args({0, 0})->Args({2, 1})->Args({8, 2});

// The added cost per hit of 0, 2 and 8 items over an entity without wargear, in one run.
void BM_WargearAddedCostPerHit(benchmark::State& state)
{
    Wearers world;
    constexpr int kHits = 20000;
    double added[3] = {0.0, 0.0, 0.0};
    for (auto _ : state)
    {
        const double base = NanosPerHit(world, *world.bare, kHits);
        for (size_t i = 0; i < 3; ++i)
        {
            added[i] = NanosPerHit(world, *world.wearing[i], kHits) - base;
        }
    }
    std::printf(
        "wargear added per hit: 0 items %.1f ns, 2 items %.1f ns, 8 items %.1f ns "
        "(goal: under 1000 ns with 2)\n",
        added[0], added[1], added[2]);
    state.counters["added_ns_2_items"] = added[1];
}
BENCHMARK(BM_WargearAddedCostPerHit)->Iterations(3);
}  // namespace
