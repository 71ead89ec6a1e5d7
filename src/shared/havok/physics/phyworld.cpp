/*
 * Holds the kit-neutral half of the physics world: its phantom lists, terrain body, clock and the
 * pointer to the current world. Each Update flushes pending changes, lets the phantoms step,
 * advances the kit through the virtual Step and detaches finished phantoms last.
 * CreatePhysicsWorld does not store the world it makes, so SetTerrainPhysics and
 * DestroyPhysicsWorld do nothing until SetCurrentWorld has been given one. The plain phantom list
 * has no lock; the list of owned phantoms is guarded by one mutex that all worlds share.
 */
#include "shared/havok/physics/phyworld.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "engine/debug/trace.h"
#include "shared/havok/phyentity.h"
#include "shared/havok/physics/animatordata.h"
#include "shared/havok/physics/physicsground.h"
#include "shared/havok/physics/terrainshapes.h"
#include "shared/havok/physics/worldimp.h"

namespace Phy
{
namespace
{
World* g_currentWorld = nullptr;
const Havok::HavokTerrainMaterialInterface* g_currentTerrainMaterial = nullptr;

// Guards every world's owned-phantom list.
std::recursive_mutex& OwnedPhantomMutex()
{
    // Recursive, so the thread that holds it can take it again, as when a phantom released under
    // the lock asks for the owned count.
    static std::recursive_mutex mutex;
    return mutex;
}
}  // namespace

Constraint::~Constraint() = default;
PhantomImp::~PhantomImp() = default;
ITerrainPhysics::~ITerrainPhysics() = default;

Phantom::Phantom(ShapeKind kind, const Math::Vector3f& centre_) : shapeKind(kind), centre(centre_)
{
}

Phantom::~Phantom() = default;

bool Phantom::IsAttached() const
{
    // shapeKind is a plain integer, so a kind other than box or sphere counts as unattached even
    // when a kit side was made for it.
    return (shapeKind == kBox || shapeKind == kSphere) && imp != nullptr;
}

// m_maxPhantoms is read from m_settings, which must therefore stay declared before it in the
// class.
World::World(std::unique_ptr<PhysicsSettings> settings)
    : m_settings(settings != nullptr ? std::move(settings)
                                     : std::make_unique<PhysicsSettings>(CreatePhysicsSettings())),
      m_maxPhantoms(m_settings->specLimits[kPhysicsMidSpec][kNumAllowedPhantoms])
{
}

World::~World()
{
    std::lock_guard<std::recursive_mutex> lock(OwnedPhantomMutex());
    m_ownedPhantoms.clear();
}

void World::Update(float dt)
{
    if (dt < 0.000001f)
    {
        return;
    }
    m_updating = true;
    FlushPendingChanges();
    std::vector<Phantom*> finished;
    // Phantoms that answer false are only noted here: taking them out now would disturb the list
    // being walked, and they stay attached through this step.
    for (Phantom* phantom : m_phantoms)
    {
        if (phantom->WantsStep() && !phantom->Step())
        {
            finished.push_back(phantom);
        }
    }
    // Step gets the clock by reference, so this runs ahead of each step until the clock has left
    // zero.
    if (m_worldTime == 0.0f)
    {
        PrepareFirstStep();
    }
    Step(dt, m_worldTime, m_stepTime);
    for (Phantom* phantom : finished)
    {
        // The phantom may have left the list during the step, so it is looked up again and
        // detached only if it is still there.
        auto it = std::find(m_phantoms.begin(), m_phantoms.end(), phantom);
        if (it != m_phantoms.end())
        {
            *it = m_phantoms.back();
            m_phantoms.pop_back();
            DetachPhantom(phantom);
        }
    }
    m_updating = false;
}

bool World::AddPhantom(Phantom* phantom)
{
    if (phantom == nullptr || m_phantoms.size() >= m_maxPhantoms)
    {
        return false;
    }
    AttachPhantom(phantom);
    if (!phantom->IsAttached())
    {
        // A phantom the kit cannot hold gives its kit side back at once, so nothing is left
        // attached that no list knows of.
        if (phantom->imp != nullptr)
        {
            DetachPhantom(phantom);
        }
        return false;
    }
    m_phantoms.push_back(phantom);
    return true;
}

void World::SetMaxPhantoms(uint32_t n)
{
    // With A, B, C, D and n = 2, A goes and D takes its place, then D goes and C takes its place:
    // C and B remain.
    while (m_phantoms.size() > n)
    {
        Phantom* taken = m_phantoms.front();
        m_phantoms.front() = m_phantoms.back();
        m_phantoms.pop_back();
        DetachPhantom(taken);
    }
    m_maxPhantoms = n;
}

void World::RemoveAllPhantoms()
{
    std::vector<Phantom*> phantoms;
    phantoms.swap(m_phantoms);
    for (Phantom* phantom : phantoms)
    {
        DetachPhantom(phantom);
    }
}

void World::AddOwnedPhantom(const std::shared_ptr<Phantom>& phantom)
{
    if (phantom == nullptr)
    {
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(OwnedPhantomMutex());
    m_ownedPhantoms.push_back(phantom);
    // A refusal is not reported: when the list is full, a new phantom's imp stays null and the
    // sweep below drops it within this same call.
    AddPhantom(phantom.get());
    for (size_t i = 0; i < m_ownedPhantoms.size();)
    {
        // The last entry moves into the gap, so the index stays put and that entry is tested too.
        // Phantoms whose imp has become null since the previous call are let go here as well.
        if (m_ownedPhantoms[i]->imp == nullptr)
        {
            m_ownedPhantoms[i] = std::move(m_ownedPhantoms.back());
            m_ownedPhantoms.pop_back();
        }
        else
        {
            ++i;
        }
    }
}

size_t World::GetOwnedPhantomCount() const
{
    std::lock_guard<std::recursive_mutex> lock(OwnedPhantomMutex());
    return m_ownedPhantoms.size();
}

void World::SetImmediateChanges(bool on)
{
    if (on)
    {
        EnableImmediateChanges();
    }
    else
    {
        DisableImmediateChanges();
    }
}

void World::ReplaceTerrainEntity(Entity* entity)
{
    if (m_terrainEntity != nullptr)
    {
        RemoveEntity(m_terrainEntity.get());
    }
    m_terrainEntity.reset(entity);
}

void World::DispatchContact(const ContactReport& report, Entity* a, Entity* b) const
{
    if (m_contactDispatch)
    {
        m_contactDispatch(report, a, b);
    }
}

World* GetCurrentWorld()
{
    return g_currentWorld;
}

void SetCurrentWorld(World* world)
{
    g_currentWorld = world;
}

const Havok::HavokTerrainMaterialInterface* GetCurrentTerrainMaterial()
{
    return g_currentTerrainMaterial;
}

void SetCurrentTerrainMaterial(const Havok::HavokTerrainMaterialInterface* material)
{
    g_currentTerrainMaterial = material;
}

World* CreatePhysicsWorld(const PhysicsSettingsLoader& load)
{
    auto settings = std::make_unique<PhysicsSettings>(CreatePhysicsSettings());
    const bool loaded = load ? load(*settings) : LoadPhysicsSettings(*settings);
    // A loader that fails midway may have written some values, so all of them go back to the
    // defaults.
    if (!loaded)
    {
        *settings = CreatePhysicsSettings();
        dbTracef("%s", kPhysicsSettingsLoadFailedTrace);
    }
    World* world = Havok::CreateWorld(std::move(settings));
    world->SetCollisionRules(world->GetCollisionLayerRules());
    // Contacts reach the collision callbacks of the bodies' instances.
    InstallInstanceCollisionDispatch(*world);
    return world;
}

void DestroyPhysicsWorld()
{
    World* world = g_currentWorld;
    if (world == nullptr)
    {
        return;
    }
    // Terrain and phantoms leave while the world is still whole: their removal runs through
    // virtual methods of the derived world, which the base destructor can no longer reach.
    world->ReplaceTerrainEntity(nullptr);
    world->RemoveAllPhantoms();
    world->EnableImmediateChanges();
    delete world;
}

void SetTerrainPhysics(const Havok::PhysicsGround* terrain)
{
    World* world = g_currentWorld;
    if (world == nullptr)
    {
        return;
    }
    if (terrain == nullptr)
    {
        InstallTerrainPhysics(*world, FloorTerrainInitImp(-0.5f));
    }
    else if (terrain->GetHeightFieldData().heights != nullptr)
    {
        InstallTerrainPhysics(*world, SimpleHeightFieldInitImp(terrain, g_currentTerrainMaterial));
    }
    else
    {
        InstallTerrainPhysics(*world, TerrainInitImp(terrain, g_currentTerrainMaterial));
    }
}

Entity* InstallTerrainPhysics(World& world, const ITerrainPhysics& terrain)
{
    // The old body leaves first, so that it never shares the world with its replacement.
    world.ReplaceTerrainEntity(nullptr);
    Entity* entity = world.CreateTerrainEntity(terrain);
    entity->SetFlags(entity->GetFlags() | kEntityTerrain);
    world.ReplaceTerrainEntity(entity);
    return entity;
}
}  // namespace Phy
