// The presentation's physics world: one fixed step with 100 and 500 debris boxes on ash_fields'
// height field, beside the same boxes on the kit's static plane (goal: within 2x of the plane);
// and the contact reports per contact, beside a plain copy of the manifold points; and the
// contact manager per report (impacts and scrapes over eight slots, updated every 64 reports).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/dirt/heightmirror.h"
#include "game/dirt/heightmirrorphysics.h"
#include "game/dirt/terrain.h"
#include "game/dirt/terrainsavechunk.h"
#include "ratioreporter.h"
#include "shared/havok/havokblueprintnodes.h"
#include "shared/havok/physics/contactmanager.h"
#include "shared/havok/physics/terrainshapes.h"
#include "shared/havok/physics/worldimp.h"
#include "terrainshot/groundscene.h"

namespace
{
// Four of the benchmarks drop debris boxes into a DebrisWorld, let them settle and then time one
// operation on that world: a step, the contact reports or a copy of the manifold points. The fifth
// needs no world and feeds made-up reports to a contact manager through a stub owner. The terrain
// is read from the sample data and shared as a height mirror by all the worlds. The program's own
// main hands a RatioReporter to the library and, once all benchmarks have run, looks their times
// up by name to print the comparisons.
std::unique_ptr<Dirt::Terrain> LoadAshFields()
{
    std::string error;
    return terrainshot::LoadScenarioTerrain(
        std::string(AFL2_SAMPLE_DATA) + "/Maps/FreeForAll/ash_fields.scenario", error);
}

const Dirt::HeightMirror& AshFieldsMirror()
{
    // Built on the first call and kept for the whole process, so the scenario is loaded once
    // although the library may call each benchmark function several times. The full terrain lives
    // only until the mirror has been built from it.
    static const std::unique_ptr<Dirt::HeightMirror> mirror = []
    {
        const std::unique_ptr<Dirt::Terrain> terrain = LoadAshFields();
        return terrain != nullptr ? std::make_unique<Dirt::HeightMirror>(*terrain) : nullptr;
    }();
    return *mirror;
}

// A world of `count` debris boxes dropped on a grid over the open field, after a second of
// falling and landing; on the plane or on ash_fields' height field.
struct DebrisWorld
{
    std::unique_ptr<Havok::WorldImp> world;
    std::unique_ptr<Dirt::HeightMirrorPhysicsTerrain> view;
    std::shared_ptr<Phy::RigidBodyNode> node;
    std::vector<Phy::Entity*> boxes;

    DebrisWorld(int count, bool onHeightField)
    {
        world = std::make_unique<Havok::WorldImp>(
            std::make_unique<Phy::PhysicsSettings>(Phy::CreatePhysicsSettings()));
        const Dirt::HeightMirror& mirror = AshFieldsMirror();
        if (onHeightField)
        {
            view = std::make_unique<Dirt::HeightMirrorPhysicsTerrain>(mirror);
            Phy::InstallTerrainPhysics(*world, Phy::SimpleHeightFieldInitImp(view.get(), nullptr));
        }
        else
        {
            Phy::InstallTerrainPhysics(*world, Phy::PlaneTerrainInitImp(0.0f));
        }
        auto data = std::make_shared<Havok::HkRigidBodyData>();
        data->body.halfExtents = {0.3f, 0.2f, 0.4f};
        data->body.mass = 5.0f;
        node =
            std::make_shared<Havok::HavokRigidBodyNode>(&Havok::NodeSerializer::Instance(), data);
        const std::vector<Phy::EntityEntry> entry{{node.get()}};
        for (int i = 0; i < count; ++i)
        {
            // Boxes stand 2 m apart in rows of 40, so box 99 is at x = -40 + 2 * 19 = -2, z = -20
            // + 2 * 2 = -16. They measure 0.6 x 0.4 x 0.8 m and so start clear of one another.
            const float x = -40.0f + 2.0f * static_cast<float>(i % 40);
            const float z = -20.0f + 2.0f * static_cast<float>(i / 40);
            // The drop height is measured from the ground under the box's own position, so boxes
            // on the slopes and on the plane start equally high above it.
            const float ground = onHeightField ? mirror.GetHeight(x, z) : 0.0f;
            Math::Matrix43f at;
            at.SetRow(3, {x, ground + 1.0f, z});
            world->CreateEntities(entry, at, true, boxes);
        }
        // The boxes come to rest here, outside any timing, so the benchmarks see boxes in contact
        // with the ground rather than falling.
        for (int i = 0; i < 20; ++i)
        {
            world->Update(0.05f);
        }
    }
    // The destructor's body runs before the members are destroyed, so the boxes leave while the
    // world, the terrain view and the blueprint node still exist.
    ~DebrisWorld() { world->DestroyEntities(boxes); }

    // Every box awake again, so that the step works on all of them.
    void Wake() { world->ApplyVelocityChange({0.0f, 0.0f, 0.0f}, boxes); }
};

void OneStep(benchmark::State& state, bool onHeightField)
{
    DebrisWorld debris(static_cast<int>(state.range(0)), onHeightField);
    float time = 0.0f;
    float stepTime = 0.0f;
    for (auto _ : state)
    {
        // Boxes at rest can fall asleep, and a step over sleeping boxes would cost far less, so
        // they are woken before each step. The wake itself is kept out of the time.
        state.PauseTiming();
        debris.Wake();
        state.ResumeTiming();
        debris.world->Step(Havok::WorldImp::kFixedStep, time, stepTime);
    }
    // Items are boxes, not steps, so the rate can be compared between 100 and 500.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_FixedStepOnHeightField(benchmark::State& state)
{
    OneStep(state, true);
}
BENCHMARK(BM_FixedStepOnHeightField)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_FixedStepOnStaticPlane(benchmark::State& state)
{
    OneStep(state, false);
}
BENCHMARK(BM_FixedStepOnStaticPlane)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_ContactReports(benchmark::State& state)
{
    DebrisWorld debris(500, true);
    int64_t reports = 0;
    // The callback does almost nothing, so the time is that of finding and delivering the reports.
    // Those with a point id of 0 are delivered but not counted as items.
    debris.world->SetContactDispatch(
        [&reports](const Phy::ContactReport& report, Phy::Entity*, Phy::Entity*)
        { reports += report.pointId != 0 ? 1 : 0; });
    for (auto _ : state)
    {
        // The world is not stepped in this loop, so every pass works on the boxes as the
        // constructor left them.
        debris.world->ReportContacts();
    }
    benchmark::DoNotOptimize(reports);
    state.SetItemsProcessed(reports);
}
BENCHMARK(BM_ContactReports);

void BM_CopyManifoldPoints(benchmark::State& state)
{
    DebrisWorld debris(500, true);
    // Kept outside the loop so that its storage can be reused from one copy to the next.
    std::vector<Math::Vector3f> points;
    int64_t copied = 0;
    for (auto _ : state)
    {
        copied += static_cast<int64_t>(debris.world->CopyManifoldPoints(points));
        benchmark::DoNotOptimize(points.data());
    }
    state.SetItemsProcessed(copied);
}
BENCHMARK(BM_CopyManifoldPoints);

// Reports in one iteration; main divides the iteration's time by the same number to get the cost
// of one.
constexpr size_t kManagerReports = 64;

// An owner whose context keeps sixteen parameter slots and starts nothing.
class BenchContactOwner final : public Phy::ContactOwner
{
public:
    const char* GetName() const override { return "bench"; }
    Math::Vector3f GetWorldPosition() const override { return {}; }
    int32_t GetMaterialId() const override { return 0; }
    // The same counter is handed to the manager and set in every report, so all three refer to one
    // address.
    const int32_t* GetBoundSlotCounter() const override { return &counter; }
    bool HasMaterialManager() const override { return true; }
    const char* GetMaterialName(int32_t id) const override { return id == 0 ? "steel" : nullptr; }
    uint8_t GetTerrainMaterialAt(float, float) const override { return 0; }
    const char* GetTerrainMaterialName(uint8_t) const override { return "mud"; }
    void RegisterMaterialEventSet(const char*, bool) override {}
    bool HasContext() const override { return true; }
    void SetVariable(dca::Key, dca::Key) override {}
    Phy::ContactEventHandle TriggerEvent(dca::Key, int32_t, float, const Math::Matrix43f&) override
    {
        // Each call returns a new number with an invalid key. The count also gives the benchmark a
        // result to keep alive.
        return {++actions, Dictionary::Key::INVALID};
    }
    void StopEvent(const Phy::ContactEventHandle&) override {}
    // Takes the first free slot, 0 marking a free one, and returns 0 when all sixteen are held.
    // Ids count up and are not reused: if id 1 is released, the next call puts 2 in its slot, so
    // the old id is no longer found.
    int32_t AllocateTriggerParams() override
    {
        for (int32_t& id : ids)
        {
            if (id == 0)
            {
                id = ++nextId;
                return id;
            }
        }
        return 0;
    }
    bool FindTriggerParams(int32_t id) const override
    {
        for (const int32_t held : ids)
        {
            // Free slots hold 0, so without the first test an id of 0 would be found in any of
            // them.
            if (id != 0 && held == id)
            {
                return true;
            }
        }
        return false;
    }
    void SetTriggerParam(int32_t, int32_t, float) override {}
    void ReleaseTriggerParams(int32_t id) override
    {
        for (int32_t& held : ids)
        {
            // An id that is not held, or 0, leaves the slots as they were.
            held = held == id ? 0 : held;
        }
    }

    int32_t counter = 8;
    int32_t ids[16] = {};
    int32_t nextId = 0;
    int32_t actions = 0;
};

void BM_ContactManagerPerReport(benchmark::State& state)
{
    // Declared before the manager, so it is destroyed after it; the manager is given pointers into
    // it.
    BenchContactOwner owner;
    Phy::ContactManager manager(&owner, &owner.counter);
    std::vector<Phy::ContactReport> reports(kManagerReports);
    for (size_t i = 0; i < reports.size(); ++i)
    {
        Phy::ContactReport& report = reports[i];
        // Slots repeat every 8 reports and points every 3, so a slot meets changing point ids:
        // slot 0 gets point 0 from report 0 and point 2 from report 8.
        report.slotIndex = static_cast<int32_t>(i % 8);
        report.slotCounter = &owner.counter;
        report.pointId = static_cast<uint16_t>(i % 3);
        report.mass = 20.0f;
        report.normalVelocity = 1.0f;
        // A quarter of the reports, 16 of 64, are hard hits with no sliding; the rest press
        // lightly and slide at 6. As 4 divides 8, the hard ones always fall on slots 0 and 4, and
        // the other six slots only see sliding.
        const bool hard = i % 4 == 0;
        report.impulse = hard ? 400.0f : 10.0f;
        report.tangentVelocity = {hard ? 0.0f : 6.0f, 0.0f, 0.0f};
    }
    int64_t handled = 0;
    for (auto _ : state)
    {
        for (const Phy::ContactReport& report : reports)
        {
            manager.OnCollision(report, nullptr);
        }
        // One update follows each batch, so its cost is spread over the 64 reports in the printed
        // figure.
        manager.Update(1.0f / 30.0f);
        handled += static_cast<int64_t>(reports.size());
    }
    benchmark::DoNotOptimize(owner.actions);
    state.SetItemsProcessed(handled);
}
BENCHMARK(BM_ContactManagerPerReport);
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names must match the registered functions, with the argument after the slash, or the
    // times cannot be found.
    reporter.PrintRatio("physics, 100 debris boxes", "one fixed step on the height field",
                        "BM_FixedStepOnHeightField/100", "the same on a plane",
                        "BM_FixedStepOnStaticPlane/100", 2.0);
    reporter.PrintRatio("physics, 500 debris boxes", "one fixed step on the height field",
                        "BM_FixedStepOnHeightField/500", "the same on a plane",
                        "BM_FixedStepOnStaticPlane/500", 2.0);
    reporter.PrintRatio("physics, contacts of 500 boxes", "reporting them", "BM_ContactReports",
                        "a plain copy of their manifold points", "BM_CopyManifoldPoints");
    // The line is printed only for a positive time. An iteration of 3,200 ns would print as 50.0
    // ns per report.
    const double managerTime = reporter.Time("BM_ContactManagerPerReport");
    if (managerTime > 0.0)
    {
        std::printf("physics, contact manager: %.1f ns per report\n",
                    managerTime / static_cast<double>(kManagerReports));
    }
    benchmark::Shutdown();
    return 0;
}
