#include "game/simvis/visualphysics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

#include "engine/debug/trace.h"
#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/filepath.h"
#include "engine/util/systemconfig.h"
#include "game/simvis/animatorattachment.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/orphanmanager.h"
#include "game/viz/vizmanager.h"
#include "game/viz/vizobserver.h"
#include "shared/havok/physics/forceimpulse.h"
#include "shared/havok/physics/phyfxphyworldenv.h"
#include "shared/havok/physics/physicsground.h"
#include "shared/havok/physics/worldimp.h"

namespace
{
const Dictionary::Key& PhysicsKey()
{
    static const Dictionary::Key key = Dictionary::Instance().GetKey(SimVis::kPhysicsSettingName);
    return key;
}

// A budget of the settings' table (unsigned) as the orphan managers keep it.
int32_t BudgetOf(uint32_t value)
{
    return static_cast<int32_t>(std::min<uint32_t>(value, std::numeric_limits<int32_t>::max()));
}

void ApplySpecLevel(int32_t settingValue);

// Follows the setting: each new value is applied as a spec level.
class SpecObserver final : public SystemConfig::Callback
{
public:
    void OnSettingChanged(Dictionary::Key, int32_t, int32_t newValue) override
    {
        ApplySpecLevel(newValue);
    }
};

// A visual the visualisation manager removes leaves its orphan manager first (the rig one,
// then the general one), so that no record outlives its visual.
class VisualPhysicsUpdate final : public Viz::Observer
{
public:
    void NotifyObject(Viz::Object* object) override
    {
        if (object == nullptr || !object->IsAnimatorVisual())
        {
            return;
        }
        auto* visual = static_cast<AnimatorVisual*>(object);
        if (!Phy::OrphanManager::Rig().LetGo(visual))
        {
            Phy::OrphanManager::General().LetGo(visual);
        }
    }
};

// The layer's world (also the current one while it runs) and what the summary says of it.
struct VisualPhysics
{
    Phy::World* world = nullptr;
    SpecObserver observer;
    VisualPhysicsUpdate orphanWatch;
    Viz::Manager* watched = nullptr;  // the manager the watch is registered with
    int observerId = -1;
    SimVis::PhysicsCounts counts;
};
VisualPhysics g_physics;
uint64_t g_physicsGeneration = 0;

// The watch joins the visualisation manager of the moment (one may be made after the world;
// a manager adds an observer once however often it is asked).
void WatchVisuals()
{
    g_physics.watched = Viz::Manager::Instance();
    if (g_physics.watched != nullptr)
    {
        g_physics.watched->AddObserver(&g_physics.orphanWatch);
    }
}

// The level's limits: the world's phantom limit and the two orphan pools' sizes (the general
// and the rig orphan managers' budgets) come from the level's "numAllowedOrphans" and
// "numAllowedOrphansAlt1"; then the level's other observers
// (the effect debris) are told.
void ApplySpecLevel(int32_t settingValue)
{
    Phy::World* world = Phy::GetCurrentWorld();
    if (world == nullptr)
    {
        return;
    }
    const uint32_t level = SimVis::PhysicsSpecLevelOf(settingValue);
    const Phy::PhysicsSettings::SpecLimits& limits = world->GetSettings().specLimits[level];
    world->SetMaxPhantoms(limits[Phy::kNumAllowedOrphans]);
    Phy::OrphanManager::General().SetBudget(BudgetOf(limits[Phy::kNumAllowedOrphans]));
    Phy::OrphanManager::Rig().SetBudget(BudgetOf(limits[Phy::kNumAllowedOrphansAlt1]));
    if (world == g_physics.world)
    {
        g_physics.counts.specLevel = level;
        g_physics.counts.orphanPoolSize = limits[Phy::kNumAllowedOrphans];
        g_physics.counts.orphanPoolSizeAlt1 = limits[Phy::kNumAllowedOrphansAlt1];
    }
    Phy::NotifySystemSpecObservers(level);
}

class VisualPhysicsInterfaceImp final : public SimVis::VisualPhysicsInterface
{
public:
    bool IsActive() const override
    {
        return g_physics.world != nullptr &&
               (Phy::OrphanManager::General().IsEnabled() || Phy::OrphanManager::Rig().IsEnabled());
    }
    void SetOrphansEnabled(bool enabled) override
    {
        if (g_physics.world == nullptr)
        {
            return;
        }
        for (Phy::OrphanManager* manager :
             {&Phy::OrphanManager::General(), &Phy::OrphanManager::Rig()})
        {
            if (manager->IsEnabled() == enabled)
            {
                continue;
            }
            if (!enabled)
            {
                manager->ReleaseAll();
            }
            manager->SetEnabled(enabled);
        }
    }
    void ApplySphereImpulse(const Math::Vector3f& centre, int32_t radius, float innerMagnitude,
                            float outerMagnitude) override
    {
        if (g_physics.world == nullptr)
        {
            return;
        }
        g_physics.world->AddOwnedPhantom(std::make_shared<Phy::SphereImpulse>(
            centre, static_cast<float>(radius), innerMagnitude, outerMagnitude));
    }
};

bool IsSafePathCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}
}  // namespace

namespace SimVis
{
bool IsPhysicsSettingOn()
{
    return SystemConfig::IsInitialized() && SystemConfig::Instance().GetSetting(PhysicsKey()) > 0;
}

uint32_t PhysicsSpecLevelOf(int32_t settingValue)
{
    if (settingValue == SystemConfig::kUnset)
    {
        return 1;
    }
    return static_cast<uint32_t>(std::clamp(settingValue, 0, 2));
}

bool StartPhysics(const Phy::PhysicsSettingsLoader& load)
{
    if (!IsPhysicsSettingOn() || g_physics.world != nullptr || Phy::GetCurrentWorld() != nullptr)
    {
        return false;
    }
    Phy::World* world = Phy::CreatePhysicsWorld(load);
    if (world == nullptr)
    {
        return false;
    }
    g_physics.world = world;
    ++g_physicsGeneration;
    g_physics.counts = PhysicsCounts{};
    g_physics.counts.running = true;
    Phy::SetCurrentWorld(world);
    world->SetWorkerThreadCount(1);
    // Effect debris joins the world first, so the spec level reaches its limit too.
    Phy::StartFXPhysicsIntegration();
    // The orphan managers take the world with its default budget until the level says more.
    const uint32_t defaultBudget =
        world->GetSettings().specLimits[Phy::kPhysicsMidSpec][Phy::kNumAllowedOrphans];
    for (Phy::OrphanManager* manager : {&Phy::OrphanManager::General(), &Phy::OrphanManager::Rig()})
    {
        manager->SetWorld(world, BudgetOf(defaultBudget));
        manager->SetEnabled(true);
    }
    WatchVisuals();
    SystemConfig& config = SystemConfig::Instance();
    g_physics.observerId = config.RegisterCallback(&g_physics.observer, {PhysicsKey()});
    ApplySpecLevel(config.GetSetting(PhysicsKey()));
    // Visuals made before the world (a loaded map's props) get their bodies now.
    if (Viz::Manager* viz = Viz::Manager::Instance())
    {
        std::vector<Viz::Object*> live;
        viz->GetLiveObjects(live);
        for (Viz::Object* object : live)
        {
            if (object != nullptr && object->IsAnimatorVisual())
            {
                static_cast<AnimatorVisual*>(object)->StartAttachmentPhysics();
            }
        }
    }
    dbTracef("GAME PHYSICS -- The visual physics world started");
    return true;
}

void StopPhysics()
{
    if (g_physics.world == nullptr)
    {
        return;
    }
    if (g_physics.observerId > 0 && SystemConfig::IsInitialized())
    {
        SystemConfig::Instance().UnregisterCallback(g_physics.observerId);
    }
    g_physics.observerId = -1;
    for (Phy::OrphanManager* manager : {&Phy::OrphanManager::General(), &Phy::OrphanManager::Rig()})
    {
        manager->ReleaseAll();
        manager->SetWorld(nullptr, manager->GetBudget());
    }
    // A manager shut down since has no observers left to take the watch from.
    if (g_physics.watched != nullptr && g_physics.watched == Viz::Manager::Instance())
    {
        g_physics.watched->RemoveObserver(&g_physics.orphanWatch);
    }
    g_physics.watched = nullptr;
    // The visuals that stay take their bodies out while the world still holds them.
    ReleaseAllAttachmentPhysics();
    // Another current world is not this layer's to take down.
    if (Phy::GetCurrentWorld() == g_physics.world)
    {
        Phy::StopFXPhysicsIntegration();
        Phy::DestroyPhysicsWorld();
        Phy::SetCurrentWorld(nullptr);
        Phy::SetCurrentTerrainMaterial(nullptr);
    }
    g_physics.world = nullptr;
    g_physics.counts.running = false;
}

uint64_t GetPhysicsGeneration()
{
    return g_physicsGeneration;
}

bool IsPhysicsRunning()
{
    return g_physics.world != nullptr;
}

void UpdatePhysics(float dt)
{
    Phy::World* world = Phy::GetCurrentWorld();
    if (world == nullptr || world != g_physics.world)
    {
        return;
    }
    // Debris the effects asked for since the last frame joins (and leaves) before the step.
    Phy::ProcessFXPhysicsStarts();
    world->Update(dt);
    WatchVisuals();
    Phy::OrphanManager::General().Update(dt);
    Phy::OrphanManager::Rig().Update(dt);
    ++g_physics.counts.frames;
    g_physics.counts.steps =
        static_cast<uint64_t>(std::lround(world->GetStepTime() / Havok::WorldImp::kFixedStep));
}

void SetPhysicsTerrain(const Havok::PhysicsGround* ground,
                       const Havok::HavokTerrainMaterialInterface* material)
{
    if (Phy::GetCurrentWorld() == nullptr)
    {
        return;
    }
    Phy::SetCurrentTerrainMaterial(ground != nullptr ? material : nullptr);
    Phy::SetTerrainPhysics(ground);
    const Havok::PhysicsHeightGrid grid =
        ground != nullptr ? ground->GetHeightFieldData() : Havok::PhysicsHeightGrid{};
    g_physics.counts.terrainSamplesX = grid.heights != nullptr ? grid.samplesX : 0;
    g_physics.counts.terrainSamplesZ = grid.heights != nullptr ? grid.samplesZ : 0;
}

bool IsSafeSnapshotPath(std::string_view path)
{
    return !path.empty() && path.size() <= kMaxSnapshotPathLength && path != "." && path != ".." &&
           std::all_of(path.begin(), path.end(), IsSafePathCharacter);
}

int64_t SaveVisualWorldSnapshot(const std::string& path)
{
    Phy::World* world = Phy::GetCurrentWorld();
    if (world == nullptr)
    {
        dbTracef("GAME PHYSICS -- No physics world to write a snapshot of");
        return -1;
    }
    if (!IsSafeSnapshotPath(path))
    {
        dbTracef("GAME PHYSICS -- Refused the snapshot path '%s': not a plain file name",
                 path.c_str());
        return -1;
    }
    std::string hostPath = std::string(kSnapshotFolder) + path;
    if (!fs::FilePath::ConvertFromAlias(hostPath, fs::ByteStream::ModeWrite) ||
        !world->SaveSnapshot(hostPath.c_str()))
    {
        dbTracef("GAME PHYSICS -- Unable to write the snapshot '%s%s'", kSnapshotFolder,
                 path.c_str());
        return -1;
    }
    std::FILE* file = std::fopen(hostPath.c_str(), "rb");
    int64_t size = -1;
    if (file != nullptr && std::fseek(file, 0, SEEK_END) == 0)
    {
        size = std::ftell(file);
    }
    if (file != nullptr)
    {
        std::fclose(file);
    }
    if (world == g_physics.world)
    {
        g_physics.counts.snapshotBytes = size;
    }
    return size;
}

VisualPhysicsInterface& VisualPhysicsInterface::Instance()
{
    static VisualPhysicsInterfaceImp instance;
    return instance;
}

PhysicsCounts GetPhysicsCounts()
{
    return g_physics.counts;
}

std::string DescribePhysics()
{
    const PhysicsCounts& c = g_physics.counts;
    if (!c.running)
    {
        return "physics: off";
    }
    std::string text = "physics: world stepped " + std::to_string(c.steps) + " times over " +
                       std::to_string(c.frames) + " frames, ";
    text += c.terrainSamplesX > 0 ? "terrain " + std::to_string(c.terrainSamplesX) + " x " +
                                        std::to_string(c.terrainSamplesZ) + " height field"
                                  : std::string("no terrain height field");
    text += c.snapshotBytes >= 0 ? ", snapshot " + std::to_string(c.snapshotBytes) + " bytes"
                                 : std::string(", no snapshot");
    return text;
}
}  // namespace SimVis
