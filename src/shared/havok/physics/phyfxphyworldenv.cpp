/*
 * Turns mesh particles into one-body physics debris and copies each body's motion back. A particle
 * is bound (place reserved, state registered), placed (start queued), polled on update until its
 * start has run, and then released; bodies are made only in the drain that ProcessFXPhysicsStarts
 * runs. Both sides share g_integration, whose null value means not running, and the slot table,
 * which turns handles into state pointers under a mutex. The start must come before binding for
 * particles to get bodies, and the stop must come while the world still exists.
 */
#include "shared/havok/physics/phyfxphyworldenv.h"

#include <algorithm>
#include <new>
#include <utility>

#include "engine/util/resource/warehouse.h"
#include "shared/fx/fxcombo.h"
#include "shared/fx/fxmanager.h"
#include "shared/fx/fxmesh.h"
#include "shared/fx/fxrandom.h"
#include "shared/fx/fxregistration.h"
#include "shared/havok/havokphyblueprint.h"
#include "shared/havok/phyblueprint.h"
#include "shared/havok/phyentity.h"
#include "shared/havok/physics/phyworld.h"

namespace Phy
{
namespace
{
// Null means not running; the code below tests it before each use, so environments that outlive a
// stop keep working through the fallback.
std::unique_ptr<FXPhysicsIntegration> g_integration;
FXSystemToPhyIntegration::SpecObserver g_specObserver;
// The record the repository held under "FXPhyWorldEnv" before the start.
const FXClassInfo* g_previousRecord = nullptr;

// The mesh type of the object's type: itself, or a combo's first mesh child.
const FXMeshType* FindMeshType(const FXObject& object)
{
    // A null type fails both casts and so ends as null, like a type that is neither a mesh nor a
    // combo.
    FXBase* type = object.m_type.Get();
    if (const auto* mesh = dynamic_cast<const FXMeshType*>(type))
    {
        return mesh;
    }
    const auto* combo = dynamic_cast<const FXComboType*>(type);
    if (combo == nullptr)
    {
        return nullptr;
    }
    for (int32_t i = 0; i < combo->GetSubTypeCount(); ++i)
    {
        if (const auto* mesh = dynamic_cast<const FXMeshType*>(combo->GetSubType(i)))
        {
            return mesh;
        }
    }
    return nullptr;
}

// Tells this environment's debris state from one the fallback put in the same field: the owner
// must match and the type must be FXMeshAnimator. Null sends callers down the fallback path or
// makes them do nothing.
FXMeshAnimator* OwnState(const FXObject* object, const PhyFXPhyWorldEnv* environment)
{
    if (object == nullptr || object->m_environmentState == nullptr ||
        object->m_environmentState->GetOwner() != environment)
    {
        return nullptr;
    }
    return dynamic_cast<FXMeshAnimator*>(object->m_environmentState);
}

void SetImmediateChanges(bool on)
{
    if (g_integration != nullptr)
    {
        g_integration->GetWorld().SetImmediateChanges(on);
    }
}

bool IsImmediateChanges()
{
    return g_integration != nullptr && g_integration->GetWorld().IsImmediateChanges();
}

void DrainHook(void*)
{
    ProcessFXPhysicsStarts();
}

// Both clamps matter: the first keeps the index inside specLimits, the second keeps the signed
// result from going negative. A setting of 0xffffffff would otherwise become -1, and Reserve would
// refuse every piece; here it becomes 2147483647.
int32_t LimitOfLevel(const World& world, uint32_t level)
{
    const PhysicsSettings& settings = world.GetSettings();
    const uint32_t clamped = std::min<uint32_t>(level, kPhysicsHighSpec);
    const uint32_t limit = settings.specLimits[clamped][kNumAllowedPhyFX];
    return static_cast<int32_t>(std::min<uint32_t>(limit, 0x7fffffffu));
}
}  // namespace

// ---- states and spin ----

FXMeshAnimator::FXMeshAnimator(PhyFXPhyWorldEnv* owner, std::string path_)
    : FXEnvironmentState(owner), path(std::move(path_))
{
    if (path.size() > kMaxPathLength)
    {
        path.resize(kMaxPathLength);
    }
}

FXMeshAnimator::~FXMeshAnimator() = default;

Math::Vector3f ComputeFXDebrisSpin(const PhyFXPhyWorldEnv& environment)
{
    // The draws are separate statements because the order z, y, x decides which value of the
    // random sequence each axis gets; calls inside one expression could be reordered or swapped
    // unnoticed.
    Random& random = FXRandom();
    const float z = random.GetUnitInclusive();
    const float y = random.GetUnitInclusive();
    const float x = random.GetUnitInclusive();
    const Math::Vector3f& rate = environment.spinRate;
    // With rate 2, epsilon 0.5 and a draw of 1, the random form gives 2 x 0.5 x 1 = 1, a share of
    // the rate, while the other gives 2 x (1 + 0.5) = 3, a variation around it. A zero epsilon
    // therefore means no spin in the first form and the exact rate in the second.
    if (environment.m_initSpinRandom)
    {
        return {rate.x * environment.m_initSpinEpsilonX * x,
                rate.y * environment.m_initSpinEpsilonY * y,
                rate.z * environment.m_initSpinEpsilonZ * z};
    }
    return {rate.x * (1.0f + environment.m_initSpinEpsilonX * x),
            rate.y * (1.0f + environment.m_initSpinEpsilonY * y),
            rate.z * (1.0f + environment.m_initSpinEpsilonZ * z)};
}

// ---- the environment ----

PhyFXPhyWorldEnv::PhyFXPhyWorldEnv() = default;

PhyFXPhyWorldEnv::PhyFXPhyWorldEnv(Dictionary::Key name, uint32_t owner)
    : FXPhyWorldEnv(name, owner)
{
}

FXBase* PhyFXPhyWorldEnv::Create(Dictionary::Key name, FXBase*)
{
    return new (std::nothrow) PhyFXPhyWorldEnv(name, 0);
}

const FXClassInfo& PhyFXPhyWorldEnv::ClassRecord()
{
    // The one static object gives the record a fixed address, which start and stop compare against
    // to recognise their own registration.
    static FXClassInfo record;
    record.nameKey = Dictionary::Instance().GetKey(kClassName);
    record.typeId = FXTypeIds::kEnvironment;
    record.create = &PhyFXPhyWorldEnv::Create;
    return record;
}

const FXClassInfo* PhyFXPhyWorldEnv::GetClassInfo() const
{
    return &ClassRecord();
}

void PhyFXPhyWorldEnv::PostLoad()
{
    FXPhyWorldEnv::PostLoad();
    // Random spin ignores the InitSpin values: 600 degrees per second on each axis becomes about
    // 10.47 radians after the conversion below, and the epsilons scale it for each piece.
    if (m_initSpinRandom)
    {
        spinRate = {kMaxSpinDegrees, kMaxSpinDegrees, kMaxSpinDegrees};
    }
    else
    {
        spinRate = {m_initSpinX, m_initSpinY, m_initSpinZ};
    }
    spinRate = {spinRate.x * kDegreesToRadians, spinRate.y * kDegreesToRadians,
                spinRate.z * kDegreesToRadians};
}

void PhyFXPhyWorldEnv::BindObject(FXObject* object)
{
    if (object == nullptr)
    {
        return;
    }
    const FXMeshType* mesh = FindMeshType(*object);
    if (g_integration != nullptr && mesh != nullptr)
    {
        const std::string model = mesh->GetModelPath();
        const std::string path = model.empty() ? std::string() : MakePhysicsFileName(model);
        // The path is tested first so that Reserve, which takes a place as a side effect, runs
        // only when a state can follow. A model without a path must not use up the limit.
        if (!path.empty() && g_integration->Reserve())
        {
            auto* state = new (std::nothrow) FXMeshAnimator(this, path);
            if (state != nullptr)
            {
                // Registering comes before the object gets the state, so a state found on a
                // particle already has a handle that PlaceObject can queue.
                g_integration->Register(*state);
                object->m_environmentState = state;
                return;
            }
            // No state to hold the place: give it back at once.
            g_integration->QueueRelease(FXDebrisHandle{});
        }
    }
    // Reached with no integration, no mesh, no path, no free place or no memory; the particle then
    // lives wholly in the fallback.
    FXPhyWorldEnv::BindObject(object);
}

void PhyFXPhyWorldEnv::PlaceObject(FXObject* object, const Math::Matrix43f&,
                                   const Math::Matrix43f& spawnTransform,
                                   const Math::Vector3f& velocity)
{
    FXMeshAnimator* state = OwnState(object, this);
    if (g_integration == nullptr || state == nullptr)
    {
        return;
    }
    // Puts the particle at its spawn point now, because UpdateObject does not move it until the
    // drain has made the body.
    object->SetTransform(spawnTransform);
    g_integration->QueueStart(state->handle, spawnTransform, velocity, ComputeFXDebrisSpin(*this));
}

void PhyFXPhyWorldEnv::UnbindObject(FXObject* object)
{
    if (object == nullptr || object->m_environmentState == nullptr)
    {
        return;
    }
    FXMeshAnimator* state = OwnState(object, this);
    if (state == nullptr)
    {
        FXPhyWorldEnv::UnbindObject(object);
        return;
    }
    // Cleared before the release is queued: from then on the drain may delete the state, and the
    // particle must not still point at it.
    object->m_environmentState = nullptr;
    // The integration's destructor resets the handle to serial 0, so a state from an earlier run
    // is recognised even if a new integration has started since, and is never queued to it.
    if (g_integration != nullptr && state->handle.serial != 0)
    {
        g_integration->QueueRelease(state->handle);
    }
    else
    {
        // Left behind by a stopped integration: its body went with the world.
        delete state;
    }
}

bool PhyFXPhyWorldEnv::UpdateObject(FXObject* object, float dt,
                                    const Math::Matrix43f& emitterTransform,
                                    FXEnvironmentState* state)
{
    if (object == nullptr || object->m_environmentState == nullptr || dt > kMaxElapsed)
    {
        return true;
    }
    FXMeshAnimator* own = OwnState(object, this);
    if (own == nullptr)
    {
        // A particle past the limit: the fallback moves it and says when it is done.
        return FXPhyWorldEnv::UpdateObject(object, dt, emitterTransform, state);
    }
    // The start is still queued, so the particle stays alive and waits where it was placed.
    if (!own->ready)
    {
        return false;
    }
    if (own->animatorData != nullptr && own->animatorData->GetEntityCount() > 0)
    {
        // Following the first entity is enough, since CreateDebrisBody accepts only instances with
        // exactly one.
        Entity* body = own->animatorData->GetEntities().GetItems().front();
        if (body != nullptr)
        {
            Math::Matrix43f transform;
            body->GetTransform(transform);
            object->SetTransform(transform);
            Math::Vector3f velocity;
            body->GetLinearVelocity(velocity);
            object->SetVelocity(velocity);
            return false;
        }
    }
    // Started but without a body: the blueprint was unsuitable, or the integration stopped and
    // took the body away. The particle gives up its state and reports that it is done.
    UnbindObject(object);
    return true;
}

void PhyFXPhyWorldEnv::DestroyObjectState(FXObject* object, bool keep)
{
    if (!keep && OwnState(object, this) != nullptr)
    {
        UnbindObject(object);
    }
}

void PhyFXPhyWorldEnv::ResetSettings()
{
    FXPhyWorldEnv::ResetSettings();
    spinRate = {0.0f, 0.0f, 0.0f};
}

// ---- the integration ----

FXPhysicsIntegration::FXPhysicsIntegration(World& world) : m_world(world) {}

FXPhysicsIntegration::~FXPhysicsIntegration()
{
    // Discarded starts lose nothing: their states are still in the table and are dealt with below.
    while (auto* item = m_starts.pop())
    {
        delete static_cast<StartRequest*>(item);
    }
    m_startCount.store(0);
    // Must run before the lock is taken, because Resolve and Unregister lock the same
    // non-recursive mutex. These states have already left their particles, so nobody else would
    // delete them.
    ProcessReleases();
    // What is left belongs to live particles: their bodies go with the world, their states
    // stay with them (handle cleared, so their particle deletes them).
    std::lock_guard<std::mutex> lock(m_slotMutex);
    for (Slot& slot : m_slots)
    {
        if (slot.state == nullptr)
        {
            continue;
        }
        DestroyBodies(*slot.state);
        // Marking it ready ends the wait in UpdateObject; a piece whose start was discarded would
        // otherwise never finish.
        slot.state->ready = true;
        slot.state->handle = FXDebrisHandle{};
        slot.state = nullptr;
    }
}

// Counts up only while below the limit, without a lock. At 99 of 100, two callers may both read
// 99: one exchange succeeds, the other reloads 100 and returns false. If the limit drops below the
// count, existing pieces stay and new ones are refused until enough are released.
bool FXPhysicsIntegration::Reserve()
{
    int32_t count = m_count.load();
    while (count < m_limit.load())
    {
        if (m_count.compare_exchange_weak(count, count + 1))
        {
            return true;
        }
    }
    return false;
}

void FXPhysicsIntegration::Register(FXMeshAnimator& state)
{
    std::lock_guard<std::mutex> lock(m_slotMutex);
    uint32_t index = 0;
    if (!m_freeSlots.empty())
    {
        index = m_freeSlots.back();
        m_freeSlots.pop_back();
    }
    else
    {
        index = static_cast<uint32_t>(m_slots.size());
        m_slots.push_back({});
    }
    // The reference is taken after push_back, which may move the slots; handles carry an index
    // rather than a pointer for the same reason.
    Slot& slot = m_slots[index];
    // Each reuse gets a new serial: if slot 4 last had serial 7, the next state gets {4, 8} and a
    // leftover {4, 7} no longer resolves. The wrap skips 0, which means no state.
    if (++slot.serial == 0)
    {
        slot.serial = 1;
    }
    slot.state = &state;
    state.handle = {index, slot.serial};
}

void FXPhysicsIntegration::Unregister(const FXDebrisHandle& handle)
{
    std::lock_guard<std::mutex> lock(m_slotMutex);
    // The null test keeps a second call with the same handle from putting the index on the free
    // list twice, which would give two states one slot. The serial stays in the slot for the next
    // Register to raise.
    if (handle.index >= m_slots.size() || m_slots[handle.index].serial != handle.serial ||
        m_slots[handle.index].state == nullptr)
    {
        return;
    }
    m_slots[handle.index].state = nullptr;
    m_freeSlots.push_back(handle.index);
}

FXMeshAnimator* FXPhysicsIntegration::Resolve(const FXDebrisHandle& handle) const
{
    std::lock_guard<std::mutex> lock(m_slotMutex);
    if (handle.serial == 0 || handle.index >= m_slots.size() ||
        m_slots[handle.index].serial != handle.serial)
    {
        return nullptr;
    }
    // Null when the slot was emptied but not yet reused, since the serial still matches then. The
    // pointer is used after the lock is dropped, so the drain must not run on two threads at once.
    return m_slots[handle.index].state;
}

void FXPhysicsIntegration::QueueStart(const FXDebrisHandle& handle,
                                      const Math::Matrix43f& transform,
                                      const Math::Vector3f& velocity, const Math::Vector3f& spin)
{
    auto* request = new (std::nothrow) StartRequest();
    if (request == nullptr)
    {
        return;
    }
    request->handle = handle;
    request->transform = transform;
    request->velocity = velocity;
    request->spin = spin;
    m_starts.push(request);
    m_startCount.fetch_add(1);
}

void FXPhysicsIntegration::QueueRelease(const FXDebrisHandle& handle)
{
    // The place is free at once, not at the drain, so a new piece can reserve it while the old
    // body still waits to be removed.
    m_count.fetch_sub(1);
    // No state was ever registered, as when BindObject runs out of memory, so only the place is
    // given back.
    if (handle.serial == 0)
    {
        return;
    }
    auto* request = new (std::nothrow) ReleaseRequest();
    if (request == nullptr)
    {
        return;
    }
    request->handle = handle;
    m_releases.push(request);
    m_releaseCount.fetch_add(1);
}

void FXPhysicsIntegration::ProcessStarts()
{
    Plat::InterlockedList::Item* item = m_starts.flushInPushOrder();
    while (item != nullptr)
    {
        // Read first, because the unique_ptr deletes the request at the end of this pass.
        Plat::InterlockedList::Item* next = item->next;
        std::unique_ptr<StartRequest> request(static_cast<StartRequest*>(item));
        m_startCount.fetch_sub(1);
        FXMeshAnimator* state = Resolve(request->handle);
        if (state == nullptr || state->ready)
        {
            // Its particle has gone, or it was started already (a second body would be lost).
            ++m_dropped;
        }
        else
        {
            state->animatorData = CreateDebrisBody(*state, *request);
            // Set even when no body was made, so that UpdateObject stops waiting and ends the
            // particle.
            state->ready = true;
        }
        item = next;
    }
    // A piece placed and unbound between two drains gets its body above and loses it here.
    ProcessReleases();
}

void FXPhysicsIntegration::ProcessReleases()
{
    Plat::InterlockedList::Item* item = m_releases.flushInPushOrder();
    while (item != nullptr)
    {
        Plat::InterlockedList::Item* next = item->next;
        std::unique_ptr<ReleaseRequest> request(static_cast<ReleaseRequest*>(item));
        m_releaseCount.fetch_sub(1);
        FXMeshAnimator* state = Resolve(request->handle);
        if (state == nullptr)
        {
            ++m_dropped;
        }
        else
        {
            // Leaves the table first, so that neither Resolve nor CollectDebrisBodies can hand out
            // a state that is being taken apart.
            Unregister(request->handle);
            DestroyBodies(*state);
            delete state;
        }
        item = next;
    }
}

std::unique_ptr<AnimatorData> FXPhysicsIntegration::CreateDebrisBody(const FXMeshAnimator& state,
                                                                     const StartRequest& request)
{
    Inv::Resource* resource = Inv::Warehouse::Instance().GetResource(
        state.path.c_str(), Havok::HavokPhyBluePrintTypeInfo::Instance(),
        Inv::Warehouse::kGetImmediate);
    const Inv::RefBase blueprint(resource);
    auto* data = dynamic_cast<PhyBluePrint*>(blueprint.GetResourceData());
    if (data == nullptr || !data->GetDefaultRig().IsValid() ||
        data->FindRig(data->GetDefaultRig()) == nullptr)
    {
        return nullptr;
    }
    FXDebrisContactTarget contacts;
    if (m_contacts)
    {
        contacts = m_contacts(blueprint);
    }
    auto instance =
        std::make_unique<AnimatorData>(blueprint, contacts.userValue, std::move(contacts.callback));
    m_world.InstantiateRig(data->GetDefaultRig(), blueprint, request.transform, *instance);
    // Only a single free body will do, as the particle copies one transform. Whatever else the rig
    // made is removed from the world before the instance is destroyed on return.
    if (instance->GetEntityCount() != 1 || !instance->GetConstraints().empty() ||
        instance->GetEntities().GetItems().front() == nullptr)
    {
        m_world.RemoveAllInstanceBodies(*instance);
        return nullptr;
    }
    Entity& body = *instance->GetEntities().GetItems().front();
    const float mass = body.GetMass();
    Math::Vector3f current;
    body.GetLinearVelocity(current);
    // Mass times the missing velocity brings the body to the requested one even if the rig gave it
    // some: mass 2, current 1 and wanted 4 make an impulse of 6, which adds 3.
    body.ApplyLinearImpulse({(request.velocity.x - current.x) * mass,
                             (request.velocity.y - current.y) * mass,
                             (request.velocity.z - current.z) * mass});
    body.ApplyAngularImpulse({request.spin.x * mass, 0.0f, 0.0f});
    body.ApplyAngularImpulse({0.0f, request.spin.y * mass, 0.0f});
    body.ApplyAngularImpulse({0.0f, 0.0f, request.spin.z * mass});
    ++m_launched;
    return instance;
}

// Replaces the contents of the list. The body pointers last only until a drain or the stop
// destroys the body, so keep the handle for later use.
void FXPhysicsIntegration::CollectDebrisBodies(std::vector<DebrisBody>& out) const
{
    out.clear();
    std::lock_guard<std::mutex> lock(m_slotMutex);
    for (const Slot& slot : m_slots)
    {
        const FXMeshAnimator* state = slot.state;
        if (state != nullptr && state->ready && state->animatorData != nullptr &&
            state->animatorData->GetEntityCount() > 0 &&
            state->animatorData->GetEntities().GetItems().front() != nullptr)
        {
            out.push_back({state->handle, state->animatorData->GetEntities().GetItems().front()});
        }
    }
}

void FXPhysicsIntegration::DestroyBodies(FXMeshAnimator& state)
{
    if (state.animatorData == nullptr)
    {
        return;
    }
    // The bodies leave the world before the instance that lists them is freed.
    m_world.RemoveAllInstanceBodies(*state.animatorData);
    state.animatorData.reset();
}

// ---- start and stop ----

bool StartFXPhysicsIntegration()
{
    FXRepository* repository = FXRepository::Instance();
    World* world = GetCurrentWorld();
    if (repository == nullptr || world == nullptr || g_integration != nullptr)
    {
        return false;
    }
    const FXClassInfo& record = PhyFXPhyWorldEnv::ClassRecord();
    const FXClassInfo* previous = repository->Find(record.nameKey);
    // If this class's own record is already filed, nothing is remembered, so the stop does not put
    // back the record it has just removed.
    g_previousRecord = previous != &record ? previous : nullptr;
    FXRepository::Register(record);
    g_integration = std::make_unique<FXPhysicsIntegration>(*world);
    if (FXManager* manager = FXManager::Instance())
    {
        manager->RegisterHook(&DrainHook, nullptr);
    }
    const SystemSpecManager* specs = SystemSpecManager::Instance();
    // Replaces the built-in limit of 100 at once, since the observer hears only of later level
    // changes.
    g_integration->SetDebrisLimit(
        LimitOfLevel(*world, specs != nullptr ? specs->GetLevel() : kPhysicsMidSpec));
    SetFXResetHooks(&IsImmediateChanges, &SetImmediateChanges);
    if (SystemSpecManager* manager = SystemSpecManager::Instance())
    {
        manager->AttachObserver(&g_specObserver);
    }
    return true;
}

void StopFXPhysicsIntegration()
{
    if (g_integration == nullptr)
    {
        return;
    }
    if (SystemSpecManager* manager = SystemSpecManager::Instance())
    {
        manager->DetachObserver(&g_specObserver);
    }
    const FXClassInfo& record = PhyFXPhyWorldEnv::ClassRecord();
    FXRepository* repository = FXRepository::Instance();
    // Only its own record is taken out; one that something else has filed under the name since is
    // left in place.
    if (repository != nullptr && repository->Find(record.nameKey) == &record)
    {
        FXRepository::Unregister(record.nameKey);
        // The plain class's record goes back under its own registration's reference.
        if (g_previousRecord != nullptr && FXRepository::Instance() != nullptr)
        {
            FXRepository::Restore(*g_previousRecord);
        }
    }
    g_previousRecord = nullptr;
    SetFXResetHooks(nullptr, nullptr);
    if (FXManager* manager = FXManager::Instance())
    {
        manager->UnregisterHook();
    }
    // Last, once the hook and the observer are detached. The destructor removes bodies through its
    // world reference, so the world must still be alive here.
    g_integration.reset();
}

FXPhysicsIntegration* GetFXPhysicsIntegration()
{
    return g_integration.get();
}

void ProcessFXPhysicsStarts()
{
    if (g_integration != nullptr)
    {
        g_integration->ProcessStarts();
    }
}

void FXSystemToPhyIntegration::SpecObserver::OnSystemSpecChanged(uint32_t level)
{
    if (g_integration != nullptr)
    {
        // A lower level destroys no pieces; it only makes Reserve refuse new ones until the count
        // has fallen.
        g_integration->SetDebrisLimit(LimitOfLevel(g_integration->GetWorld(), level));
    }
}
}  // namespace Phy
