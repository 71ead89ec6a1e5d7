#pragma once

// The visual layer's physics: the presentation's rigid-body world while the setting "Physics"
// is on, for the length of a match (the game-load step "VisualPhysics" starts it, its unload
// stops it). Start makes it the current physics world, hands it to the two orphan managers,
// watches the setting's level (the world's phantom limit and the managers' budgets) and joins
// the visualisation manager, whose frames step it and then the orphan managers; the terrain
// hook gives it the presentation's copy of the ground; Stop releases every orphan and takes the
// world down. Nothing of it reaches the simulation. Main thread (the presentation's; the load
// step on the loader thread).

#include <cstdint>
#include <string>
#include <string_view>

#include "shared/havok/physics/phyworld.h"

namespace Havok
{
class HavokTerrainMaterialInterface;
class PhysicsGround;
}  // namespace Havok

namespace SimVis
{
inline constexpr const char* kPhysicsSettingName = "Physics";
// Snapshots are written in the program's logs folder, nowhere else.
inline constexpr const char* kSnapshotFolder = "LOG:";
inline constexpr size_t kMaxSnapshotPathLength = 200;

// The setting's value above 0 (unset reads as -1: off).
bool IsPhysicsSettingOn();
// The system-spec level of a setting's value: unset gives 1, at most 2, at least 0.
uint32_t PhysicsSpecLevelOf(int32_t settingValue);

// When the setting is on and no world runs: the world (from `load`, the settings file by
// default) becomes the current physics world with one worker thread, the effect debris joins
// it, and the spec observer is registered and run once. The observer sets the world's phantom
// limit and the orphan pools' sizes from the level's limits, then tells the system spec
// manager's observers the level. False when nothing was made.
bool StartPhysics(const Phy::PhysicsSettingsLoader& load = {});
// The observer goes, the world is destroyed, the current world and terrain material cleared.
// Nothing without a world of this layer.
void StopPhysics();
bool IsPhysicsRunning();
// Counts the worlds this layer started (0 before the first); a body made in one world is known
// by it after that world is gone.
uint64_t GetPhysicsGeneration();
// One rendered frame of `dt` seconds: the world steps, then the orphan managers update. The
// visualisation manager runs it through the layer's observer once a frame while the world
// exists (the observer joins the manager of the moment at the start and at each frame).
void UpdatePhysics(float dt);
// The terrain hook: the ground the world's terrain body reads (the presentation's height
// mirror, never the simulation's heights) and its materials; null ground gives the floor.
// Nothing without a world.
void SetPhysicsTerrain(const Havok::PhysicsGround* ground,
                       const Havok::HavokTerrainMaterialInterface* material);

// A snapshot path is safe when it is a plain file name in the snapshot folder (the logs
// folder): letters, digits, '_', '-' and '.', not "." or "..", at most kMaxSnapshotPathLength
// bytes. Folders, absolute paths, aliases and parent steps are refused.
bool IsSafeSnapshotPath(std::string_view path);
// "phy_visual_world_snapshot": writes the current world to kSnapshotFolder + path. The
// file's size in bytes, or -1 when no world runs, the path is unsafe or the file cannot be
// written (each traced).
int64_t SaveVisualWorldSnapshot(const std::string& path);

// How effects and the animator visuals reach the visual physics.
class VisualPhysicsInterface
{
public:
    virtual ~VisualPhysicsInterface() = default;
    // The world exists and at least one orphan manager is enabled.
    virtual bool IsActive() const = 0;
    // With a world: each orphan manager whose flag differs takes the value; one being disabled
    // releases its orphans first.
    virtual void SetOrphansEnabled(bool enabled) = 0;
    // With a world: a sphere impulse at the centre of the radius and the inner and outer
    // magnitudes joins it (the world keeps it while it acts).
    virtual void ApplySphereImpulse(const Math::Vector3f& centre, int32_t radius,
                                    float innerMagnitude, float outerMagnitude) = 0;
    static VisualPhysicsInterface& Instance();
};

// What the summary says of the world since it started.
struct PhysicsCounts
{
    bool running = false;
    uint64_t frames = 0;          // updates with a world
    uint64_t steps = 0;           // fixed steps taken
    int32_t terrainSamplesX = 0;  // of the last height field handed to the world; 0 for none
    int32_t terrainSamplesZ = 0;
    int64_t snapshotBytes = -1;  // of the last snapshot written; -1 for none
    // The spec level in force and its two orphan pools' sizes ("numAllowedOrphans" and
    // "numAllowedOrphansAlt1" of the level).
    uint32_t specLevel = 1;
    uint32_t orphanPoolSize = 0;
    uint32_t orphanPoolSizeAlt1 = 0;
};
PhysicsCounts GetPhysicsCounts();
// While the world runs: "physics: world stepped S times over F frames, terrain X x Z height
// field, snapshot N bytes"; otherwise "physics: off".
std::string DescribePhysics();
// The same of counts taken earlier (a world that has gone since).
std::string DescribePhysics(const PhysicsCounts& counts);
}  // namespace SimVis
