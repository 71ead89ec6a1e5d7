// The common construction check as a computer player runs it: the sample Vendrake drill yard
// checked for 1,000 candidate spots against one snapshot of the player, beside a naive check
// that reads the structure's construction, cost and population bags afresh from its attribute
// tree on every call. Both run in the same process over the same spots and must give the same
// reasons; the run prints the ratio of their times (goal: the check at least 5x faster) and
// the heap allocations per call of each (goal for the check: none).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "countingallocator.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/filesystem/filepath.h"
#include "engine/util/attrib/attrbinary.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attributetree.h"
#include "game/dirt/flatterrain.h"
#include "game/dirt/terrain.h"
#include "game/gamemod/mod/constructionchecks.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccessimpl.h"
#include "game/gamemod/simulation/propertybags/costextinfo.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/populationextinfo.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"

#ifndef AFL2_SAMPLE_DATA
#define AFL2_SAMPLE_DATA "data/GameAssets/Data"  // the build gives the source tree's
#endif

namespace
{
// Loads the sample mod once into a Sample on main's stack and reaches it from the benchmarks
// through a global pointer. Before any benchmark runs, both checks go over the same spots and must
// agree in verdict, reasons and their order; a difference ends the program with an error. The same
// function then times 20 rounds of each check and reads the heap counter around them. Only after
// that does google-benchmark run the two checks separately.
constexpr size_t kSpots = 1000;
constexpr const char* kStructure = "ebps\\vendrake\\drill_yard";

// The sample mod loaded and a world of one Vendrake player.
struct Sample
{
    // Returns false at the first step that fails. The order matters: the path aliases come before
    // the family manager and the database that are given "BagSample:", and the access and setup
    // instances are in place before the world and its player are made.
    bool Start()
    {
        const std::filesystem::path attrib =
            std::filesystem::path(AFL2_SAMPLE_DATA) / "Simulation" / "Attrib";
        if (!GameBlueprints::RegisterGameBagKinds())
        {
            return false;
        }
        fs::FilePath::AddAlias("DATA", "sample", AFL2_SAMPLE_DATA, 0);
        fs::FilePath::AddAlias("BagSample", "folder", attrib.string(), 0);
        if (!ModifierManager::Create() || !FamilyManager::Create("BagSample:"))
        {
            return false;
        }
        PropertyBagGroupManager& manager = PropertyBagGroupManager::Create();
        GameBlueprints::SetUpDatabase(manager, "BagSample:");
        if (!manager.LoadAll())
        {
            return false;
        }
        structure = manager.GetGroup(kStructure);
        if (structure == nullptr)
        {
            return false;
        }
        std::vector<uint8_t> bytes;
        std::string error;
        AttrReadError readError;
        // Reads the structure's source a second time, into a tree kept for the whole run. The
        // naive check therefore pays for loading bags from the tree on each call, not for reading
        // and parsing the file.
        if (!PropertyBagGroupManager::ReadSourceFile(structure->GetSourcePath(), bytes, error) ||
            !AttrBinary::ReadForm(AttrBinary::LooksBinary(bytes), bytes, tree, readError))
        {
            return false;
        }
        BlueprintAccess::SetInstance(&access);
        ModSetup::SetInstance(&setup);
        world = std::make_unique<ModWorld>();
        // The world gets a bare pointer; the terrain stays owned by this struct and must outlive
        // the world.
        world->SetTerrain(terrain.get());
        if (!world->AddPlayer(std::make_unique<ModPlayer>(Player::Base_PlayerID)))
        {
            return false;
        }
        // The world owns the player now, so it is looked up again by id. The cast holds because
        // the player just added under that id is a ModPlayer.
        player = static_cast<ModPlayer*>(world->GetPlayerFromID(Player::Base_PlayerID));
        player->SetRace(0, false);
        // MakeSpots counts personnel from 0 to 20 against this cap, so the fullest spots have no
        // room left.
        player->SetForcedPopulationCap({20, 20});
        return true;
    }
    // Also runs after a Start that stopped early, so each call here has to cope with setup that
    // never happened. The world goes first, while the instances, blueprints and terrain it was
    // built on still exist; the rest follows roughly in reverse order of creation.
    ~Sample()
    {
        world.reset();
        ModSetup::SetInstance(nullptr);
        BlueprintAccess::SetInstance(nullptr);
        PropertyBagGroupManager::Destroy();
        FamilyManager::Destroy();
        ModifierManager::Destroy();
        GameBlueprints::UnregisterGameBagKinds();
    }

    BlueprintAccessImpl access;
    ModSetup setup;
    const std::unique_ptr<Dirt::Terrain> terrain = Dirt::BuildFlatTerrain(64, 64);
    std::unique_ptr<ModWorld> world;
    // Owned by the world and dangling once the world is reset.
    ModPlayer* player = nullptr;
    const PropertyBagGroup* structure = nullptr;
    AttributeTree tree;
};

// Benchmark functions take only the state, so they reach the sample through this pointer. main
// sets it after Start succeeds, before anything reads it.
Sample* g_sample = nullptr;

// One snapshot per candidate spot: a computer player that plans spends as it goes.
std::vector<ConstructionSnapshot> MakeSpots()
{
    std::vector<ConstructionSnapshot> spots(kSpots);
    for (size_t i = 0; i < kSpots; ++i)
    {
        // The first resource falls from 600 to 101 and starts again at spot 500, while population
        // runs through 0 to 20. The two cycles first meet again after 10,500 spots, so no two of
        // the 1,000 are alike: spot 520 has 580 of the first resource and a population of 16.
        const float spent = static_cast<float>(i % 500);
        spots[i].resources = {600.0f - spent, 300.0f, 0.0f, 0.0f};
        spots[i].population = {static_cast<int32_t>(i % 21), 0};
    }
    return spots;
}

// The same steps as ValidateStructureConstruction, reading the structure's bags from its
// attribute tree on every call.
bool NaiveValidate(const ModPlayer& player, const PropertyBagGroup& structure,
                   const AttributeTree& tree, uint32_t count, const ConstructionSnapshot& snapshot,
                   ConstructionReasons& reasons)
{
    // The caller reuses one list for all calls, so the reasons of the previous spot must go first.
    reasons.clear();
    auto read = [&tree, &structure](PropertyBag& bag, const char* key)
    {
        // A new reader for each bag, so each table is entered from the top of the tree and not
        // from inside the last one. If the table is missing, the bag is left as constructed and
        // the caller decides what that means.
        AttributesInterface attributes(tree, structure.GetFilename());
        if (!attributes.EnterTable(key))
        {
            return false;
        }
        bag.Load(attributes, structure);
        return true;
    };
    // Each bag is a new heap object on every call, which is part of the cost being measured.
    auto construction = std::make_unique<ConstructionExtInfo>();
    if (!read(*construction, "construction_ext"))
    {
        reasons.push_back(CR_NoConstruction);
        return false;
    }
    // Values 0 and 2 refuse at once with a single reason; other values go on. From here on reasons
    // add up, so one spot can be short of both resources and population.
    const int32_t availability = player.GetBlueprintAvailability(&structure);
    if (availability == 0 || availability == 2)
    {
        reasons.push_back(availability == 0 ? CR_Locked : CR_Unavailable);
        return false;
    }
    auto cost = std::make_unique<CostExtInfo>();
    ResourceAmount total;
    // A structure without a cost table keeps the default total; a missing population table
    // likewise leaves the need at its default.
    if (read(*cost, "cost_ext"))
    {
        total = cost->GetCostForPlayer(structure, &player);
    }
    for (size_t kind = 0; kind < ResourceAmount::kKinds; ++kind)
    {
        total[kind] *= static_cast<float>(count);
    }
    // Gives the index of the first kind that falls short, or kKinds if none does. Later shortfalls
    // are not reported.
    const size_t shortKind = ResourceAmount::FirstShortfall(total, snapshot.resources);
    if (shortKind < ResourceAmount::kKinds)
    {
        reasons.push_back(CR_CannotPay);
        // The reason codes for the kinds must follow each other in the order of the kinds: a
        // shortfall of kind 0 gives CR_ResourceShort itself, kind 2 gives CR_ResourceShort + 2.
        reasons.push_back(CR_ResourceShort + static_cast<int32_t>(shortKind));
    }
    auto population = std::make_unique<PopulationExtInfo>();
    PopulationPair need;
    if (read(*population, "population_ext"))
    {
        need = {population->personnelPop * static_cast<int32_t>(count),
                population->vehiclePop * static_cast<int32_t>(count)};
    }
    // The result is the index of a shortfall, so 0 is already a refusal and only a negative value
    // means there is room.
    if (FindPopulationShortfall(&player, snapshot.population, need) >= 0)
    {
        reasons.push_back(CR_PopulationCap);
    }
    const PropertyBagGroup* squad = construction->onConstructionSquad;
    // The limit applies only when construction yields a squad and that squad has an availability
    // bag; otherwise the remaining count is not asked for.
    if (squad != nullptr && QuerySquadAvailabilityExtInfo(*squad) != nullptr &&
        player.GetSquadAvailability().GetRemaining(squad) <= 0)
    {
        reasons.push_back(CR_SquadUnavailable);
    }
    return reasons.empty();
}

// Takes the check as a template parameter, so the loop calls the lambda directly without a wrapper
// that would add to both times. Passing each result to DoNotOptimize keeps the calls from being
// dropped.
template <class Check>
double SecondsFor(const std::vector<ConstructionSnapshot>& spots, int rounds, Check check)
{
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < rounds; ++round)
    {
        for (const ConstructionSnapshot& spot : spots)
        {
            benchmark::DoNotOptimize(check(spot));
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ValidateStructureConstruction(benchmark::State& state)
{
    const std::vector<ConstructionSnapshot> spots = MakeSpots();
    // Lives outside the loop so that storage it has grown can be used again by later calls.
    ConstructionReasons reasons;
    for (auto _ : state)
    {
        for (const ConstructionSnapshot& spot : spots)
        {
            benchmark::DoNotOptimize(ValidateStructureConstruction(
                g_sample->player, g_sample->structure, 1, &spot, reasons));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kSpots));
}
BENCHMARK(BM_ValidateStructureConstruction);

void BM_NaiveValidate(benchmark::State& state)
{
    const std::vector<ConstructionSnapshot> spots = MakeSpots();
    ConstructionReasons reasons;
    for (auto _ : state)
    {
        for (const ConstructionSnapshot& spot : spots)
        {
            benchmark::DoNotOptimize(NaiveValidate(*g_sample->player, *g_sample->structure,
                                                   g_sample->tree, 1, spot, reasons));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kSpots));
}
BENCHMARK(BM_NaiveValidate);

// Both checks over the same spots: the same reasons, then the ratio and the allocations.
bool CompareAndReport()
{
    const std::vector<ConstructionSnapshot> spots = MakeSpots();
    ConstructionReasons fast;
    ConstructionReasons naive;
    size_t refused = 0;
    for (const ConstructionSnapshot& spot : spots)
    {
        const bool ok =
            ValidateStructureConstruction(g_sample->player, g_sample->structure, 1, &spot, fast);
        const bool naiveOk =
            NaiveValidate(*g_sample->player, *g_sample->structure, g_sample->tree, 1, spot, naive);
        // Compares element by element, so the same reasons in another order count as a
        // disagreement.
        if (ok != naiveOk || std::vector<int32_t>(fast.begin(), fast.end()) !=
                                 std::vector<int32_t>(naive.begin(), naive.end()))
        {
            std::fprintf(stderr, "construction: the naive check disagrees\n");
            return false;
        }
        refused += ok ? 0 : 1;
    }

    auto fastCheck = [&fast](const ConstructionSnapshot& spot) {
        return ValidateStructureConstruction(g_sample->player, g_sample->structure, 1, &spot, fast);
    };
    auto naiveCheck = [&naive](const ConstructionSnapshot& spot) {
        return NaiveValidate(*g_sample->player, *g_sample->structure, g_sample->tree, 1, spot,
                             naive);
    };
    // Read only after the comparison pass, so allocations made there, such as growing the two
    // reason lists or copying them to compare, are not charged to either check.
    const uint64_t before = g_heapAllocations.load();
    const double fastSeconds = SecondsFor(spots, 20, fastCheck);
    const uint64_t fastAllocations = g_heapAllocations.load() - before;
    const double naiveSeconds = SecondsFor(spots, 20, naiveCheck);
    // Takes off the fast share, as the counter keeps running. With 100 before, 100 after the check
    // and 40,100 after the naive one, the check made 0 and the naive one 40,000, or 2.00 per call.
    const uint64_t naiveAllocations = g_heapAllocations.load() - before - fastAllocations;
    // 20 rounds of 1,000 spots are 20,000 calls; the 20 must match the rounds passed to SecondsFor
    // above.
    const double calls = static_cast<double>(20 * kSpots);
    // Seconds over calls times 1e9 gives nanoseconds per call. The last figure is naive time over
    // check time, so 5.0 means the check takes a fifth as long. A missed goal is only printed and
    // does not fail the run.
    std::printf(
        "construction: %zu spots, %zu refused; check %.1f ns, naive %.1f ns per call: "
        "%.1fx faster (goal 5x)\n",
        kSpots, refused, fastSeconds / calls * 1e9, naiveSeconds / calls * 1e9,
        naiveSeconds / fastSeconds);
    std::printf("construction: heap allocations per call: check %.2f (goal 0), naive %.2f\n",
                static_cast<double>(fastAllocations) / calls,
                static_cast<double>(naiveAllocations) / calls);
    return true;
}
}  // namespace

int main(int argc, char** argv)
{
    Sample sample;
    if (!sample.Start())
    {
        std::fprintf(stderr, "construction: the sample mod did not load\n");
        return 1;
    }
    g_sample = &sample;
    // Runs ahead of the library, so its lines are printed whatever benchmark filter is given, and
    // checks that disagree are never benchmarked.
    if (!CompareAndReport())
    {
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_sample = nullptr;
    return 0;
}
