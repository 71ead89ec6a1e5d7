// The vehicle look: 500 vehicle updates per frame on ash_fields' mirror with the Runge-Kutta
// hull, beside one explicit Euler step of the same hull states in the same run (goal: within
// 4x of Euler's time); and the drift of a hull left at rest for 10 s (goal: within 1 mm).

#include <benchmark/benchmark.h>

#include <cmath>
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
#include "game/dirt/terrain.h"
#include "game/dirt/terrainsavechunk.h"
#include "game/simvis/vehiclephysics.h"
#include "ratioreporter.h"
#include "terrainshot/groundscene.h"

namespace
{
constexpr int kVehicles = 500;
constexpr float kFrame = 1.0f / 30.0f;

std::unique_ptr<Dirt::Terrain> LoadAshFields()
{
    std::string error;
    return terrainshot::LoadScenarioTerrain(
        std::string(AFL2_SAMPLE_DATA) + "/Maps/FreeForAll/ash_fields.scenario", error);
}

const Dirt::HeightMirror* AshFieldsMirror()
{
    static const std::unique_ptr<Dirt::HeightMirror> mirror = []
    {
        const std::unique_ptr<Dirt::Terrain> terrain = LoadAshFields();
        return terrain ? std::make_unique<Dirt::HeightMirror>(*terrain) : nullptr;
    }();
    return mirror.get();
}

// 500 vehicles spread over the plain south of the ridge, each driving slowly forward.
struct Fleet
{
    Fleet()
    {
        SimVis::VehiclePhysicsSettings settings;
        settings.width = 2.0f;
        settings.length = 3.0f;
        for (int i = 0; i < kVehicles; ++i)
        {
            vehicles.push_back(
                std::make_unique<SimVis::VehiclePhysics>(settings, AshFieldsMirror()));
            vehicles.back()->PlaceAtRest();
            Math::Matrix43f entity;
            entity.SetRow(3, {static_cast<float>(i % 25) * 6.0f - 75.0f, 0.0f,
                              static_cast<float>(i / 25) * 5.0f - 110.0f});
            entities.push_back(entity);
        }
    }
    void Frame()
    {
        for (int i = 0; i < kVehicles; ++i)
        {
            Math::Matrix43f& entity = entities[static_cast<size_t>(i)];
            entity.m[3][2] += 0.05f;
            if (entity.m[3][2] > 40.0f)
            {
                entity.m[3][2] = -110.0f;
            }
            vehicles[static_cast<size_t>(i)]->Update(kFrame, entity);
        }
    }
    std::vector<std::unique_ptr<SimVis::VehiclePhysics>> vehicles;
    std::vector<Math::Matrix43f> entities;
};

void BM_VehicleUpdatesRungeKutta(benchmark::State& state)
{
    Fleet fleet;
    for (auto _ : state)
    {
        fleet.Frame();
        benchmark::DoNotOptimize(fleet.vehicles.front()->GetOutputTransform());
    }
    state.SetItemsProcessed(state.iterations() * kVehicles);
}
BENCHMARK(BM_VehicleUpdatesRungeKutta);

// The reference: one explicit Euler step of each hull, y + h · f(y), with the same forces.
void BM_ExplicitEulerSteps(benchmark::State& state)
{
    Fleet fleet;
    fleet.Frame();  // the ray caster's frames
    SimVis::StateVector y;
    SimVis::StateVector dy;
    for (auto _ : state)
    {
        for (const auto& vehicle : fleet.vehicles)
        {
            y.Clear();
            SimVis::RigidBody::WriteState(y, vehicle->GetHull());
            vehicle->Evaluate(0.0f, y, dy);
            for (size_t i = 0; i < y.Size(); ++i)
            {
                y[i] += SimVis::kIntegrationStep * dy[i];
            }
            SimVis::RigidBody::ReadState(vehicle->GetHull(), y.Data());
        }
        benchmark::DoNotOptimize(fleet.vehicles.front()->GetHull().position);
    }
    state.SetItemsProcessed(state.iterations() * kVehicles);
}
BENCHMARK(BM_ExplicitEulerSteps);

// How far a hull placed at rest on flat ground moves in 10 s of frames, in millimetres: the
// largest offset of the rendered transform from where its first update put it.
double RestDriftMillimetres()
{
    SimVis::VehiclePhysicsSettings settings;
    settings.width = 2.0f;
    settings.length = 3.0f;
    SimVis::VehiclePhysics vehicle(settings, AshFieldsMirror());
    vehicle.PlaceAtRest();
    Math::Matrix43f entity;
    entity.SetRow(3, {30.0f, 0.0f, -20.0f});
    vehicle.Update(kFrame, entity);
    const Math::Vector3f settled = vehicle.GetOutputTransform().Row(3);
    float largest = 0.0f;
    for (int frame = 0; frame < 300; ++frame)
    {
        vehicle.Update(kFrame, entity);
        largest = std::fmax(largest, Math::Length(vehicle.GetOutputTransform().Row(3) - settled));
    }
    return static_cast<double>(largest) * 1000.0;
}
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (AshFieldsMirror() == nullptr)
    {
        std::printf("vehicles: ash_fields could not be loaded\n");
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("vehicles, 500 per frame", "the Runge-Kutta hull's updates",
                        "BM_VehicleUpdatesRungeKutta", "one explicit Euler step of each hull",
                        "BM_ExplicitEulerSteps", 4.0);
    std::printf("vehicles: drift from rest after 10 s: %.4f mm (goal: within 1 mm)\n",
                RestDriftMillimetres());
    benchmark::Shutdown();
    return 0;
}
