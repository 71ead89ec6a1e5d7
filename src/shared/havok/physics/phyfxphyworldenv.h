#pragma once

// Effect debris in the physics world. While the integration runs (StartFXPhysicsIntegration to
// StopFXPhysicsIntegration), environments filed as "FXPhyWorldEnv" are PhyFXPhyWorldEnv: each
// mesh particle taken into their care within the debris limit becomes one physics body, made
// from its model's one-body physics blueprint, launched with the particle's transform, velocity
// and a spin, and its motion is copied back into the particle every frame. Particles past the
// limit go to the fallback environment.
//
// The effects side never touches the world: it queues start and release requests on two
// interlocked lists, which the effect manager's per-frame hook "GamePhyFXPhyWorldEnv" drains on
// the world's thread (starts first, then releases). Each request names its debris state by a
// handle checked against the state's serial, so a request whose state has gone is dropped.
// Debris states are deleted only by that drain (or, after the integration stopped, by their
// particle), never while a request may still name them. At the stop the repository gets the
// plain FXPhyWorldEnv record back, so effect files naming it keep loading.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "engine/platform/interlockedlist.h"
#include "shared/fx/fxphyworldenv.h"
#include "shared/havok/physics/animatordata.h"
#include "shared/havok/physics/systemspecmanager.h"

namespace Phy
{
class Entity;
class World;

class PhyFXPhyWorldEnv;

// Names a debris state in the integration's table; serial 0 is never handed out.
struct FXDebrisHandle
{
    uint32_t index = 0;
    uint32_t serial = 0;
};

// One particle's debris: its blueprint path and, once started, the instance of its body.
class FXMeshAnimator : public FXEnvironmentState
{
public:
    static constexpr size_t kMaxPathLength = 255;

    FXMeshAnimator(PhyFXPhyWorldEnv* owner, std::string path);
    ~FXMeshAnimator() override;

    std::string path;
    std::unique_ptr<AnimatorData> animatorData;
    bool ready = false;
    FXDebrisHandle handle;
};

// The spin of a new piece (radians per second about x, y, z): three draws of FXRandom, for z,
// then y, then x. With InitSpinRandom: rate x epsilon x draw; else rate x (1 + epsilon x draw).
Math::Vector3f ComputeFXDebrisSpin(const PhyFXPhyWorldEnv& environment);

class PhyFXPhyWorldEnv : public FXPhyWorldEnv
{
public:
    static constexpr float kDegreesToRadians = 0.017453292f;
    static constexpr float kMaxSpinDegrees = 600.0f;
    static constexpr float kMaxElapsed = 0.5f;

    PhyFXPhyWorldEnv();
    PhyFXPhyWorldEnv(Dictionary::Key name, uint32_t owner);
    static FXBase* Create(Dictionary::Key name, FXBase* owner);
    // The record filed under "FXPhyWorldEnv" while the integration runs.
    static const FXClassInfo& ClassRecord();

    const FXClassInfo* GetClassInfo() const override;
    // The base's (a fallback when none), then the spin rates: InitSpinX/Y/Z, or 600 each with
    // InitSpinRandom, in radians per second.
    void PostLoad() override;

    // A mesh particle (or a combo's first mesh child) within the debris limit gets a debris
    // state; everything else goes to the fallback.
    void BindObject(FXObject* object) override;
    // Own state: queues the start with the spin. Nothing otherwise.
    void PlaceObject(FXObject* object, const Math::Matrix43f& emitterTransform,
                     const Math::Matrix43f& spawnTransform,
                     const Math::Vector3f& velocity) override;
    // Own state: queues its release and clears it. Another's: the fallback's.
    void UnbindObject(FXObject* object) override;
    // True without a state or for dt above 0.5. Another's state: the fallback's answer. Own:
    // false until started; then the body's transform and velocity become the particle's
    // (false), or, without a body, the release is queued (true).
    bool UpdateObject(FXObject* object, float dt, const Math::Matrix43f& emitterTransform,
                      FXEnvironmentState* state) override;
    // Own state and keep false: released as UnbindObject does.
    void DestroyObjectState(FXObject* object, bool keep) override;
    // Both classes' settings and the spin rates to zero.
    void ResetSettings() override;

    Math::Vector3f spinRate{0.0f, 0.0f, 0.0f};
};

// Who hears of a debris body's contacts: the user value its instance carries and the callback
// its contacts reach (with the contact manager's callback, a ColCBContextBase pointer). Empty:
// nobody.
struct FXDebrisContactTarget
{
    intptr_t userValue = 0;
    AnimatorData::CollisionCallback callback;
};
// Asked for each body about to be made, with its blueprint (a valid physics blueprint).
using FXDebrisContactSource = std::function<FXDebrisContactTarget(const Inv::RefBase& blueprint)>;

// The integration's state, one between start and stop.
class FXPhysicsIntegration
{
public:
    static constexpr int32_t kInitialDebrisLimit = 100;

    struct StartRequest : Plat::InterlockedList::Item
    {
        FXDebrisHandle handle;
        Math::Matrix43f transform;
        Math::Vector3f velocity{0.0f, 0.0f, 0.0f};
        Math::Vector3f spin{0.0f, 0.0f, 0.0f};
    };
    struct ReleaseRequest : Plat::InterlockedList::Item
    {
        FXDebrisHandle handle;
    };

    explicit FXPhysicsIntegration(World& world);
    // Queued starts are dropped, queued releases run, and every body still alive is destroyed
    // (its state stays with its particle, which deletes it).
    ~FXPhysicsIntegration();
    FXPhysicsIntegration(const FXPhysicsIntegration&) = delete;
    FXPhysicsIntegration& operator=(const FXPhysicsIntegration&) = delete;

    // Takes a debris place (false at the limit).
    bool Reserve();
    // Files the state in the table and gives it its handle.
    void Register(FXMeshAnimator& state);
    void QueueStart(const FXDebrisHandle& handle, const Math::Matrix43f& transform,
                    const Math::Vector3f& velocity, const Math::Vector3f& spin);
    // Gives the place back and queues the release.
    void QueueRelease(const FXDebrisHandle& handle);
    // The live state of the handle, or null when it has gone (or never was).
    FXMeshAnimator* Resolve(const FXDebrisHandle& handle) const;

    // The drain: every start (a stale one, or one for a state already started, is dropped),
    // then every release.
    void ProcessStarts();
    void ProcessReleases();

    // Where the contacts of bodies made from now on go; none by default, and none again with an
    // empty source.
    void SetDebrisContactSource(FXDebrisContactSource source) { m_contacts = std::move(source); }

    // The debris pieces that have a body now, each named by its state's handle.
    struct DebrisBody
    {
        FXDebrisHandle handle;
        Entity* body = nullptr;
    };
    void CollectDebrisBodies(std::vector<DebrisBody>& out) const;

    World& GetWorld() const { return m_world; }
    int32_t GetDebrisLimit() const { return m_limit.load(); }
    void SetDebrisLimit(int32_t limit) { m_limit.store(limit); }
    int32_t GetDebrisCount() const { return m_count.load(); }
    size_t GetQueuedStarts() const { return m_startCount.load(); }
    size_t GetQueuedReleases() const { return m_releaseCount.load(); }
    // Bodies made and requests dropped as stale, since the start.
    uint32_t GetLaunchedCount() const { return m_launched; }
    uint32_t GetDroppedCount() const { return m_dropped; }

private:
    struct Slot
    {
        FXMeshAnimator* state = nullptr;
        uint32_t serial = 0;
    };
    std::unique_ptr<AnimatorData> CreateDebrisBody(const FXMeshAnimator& state,
                                                   const StartRequest& request);
    void DestroyBodies(FXMeshAnimator& state);
    void Unregister(const FXDebrisHandle& handle);

    World& m_world;
    FXDebrisContactSource m_contacts;
    std::atomic<int32_t> m_limit{kInitialDebrisLimit};
    std::atomic<int32_t> m_count{0};
    Plat::InterlockedList m_starts;
    Plat::InterlockedList m_releases;
    std::atomic<size_t> m_startCount{0};
    std::atomic<size_t> m_releaseCount{0};
    mutable std::mutex m_slotMutex;
    std::vector<Slot> m_slots;
    std::vector<uint32_t> m_freeSlots;
    uint32_t m_launched = 0;
    uint32_t m_dropped = 0;
};

// Files the physics environment's record, makes the integration over the current world,
// registers the hook, sets the limit of the spec level in force (1 until told), installs the
// immediate-changes hooks and attaches the spec observer. False, doing nothing, without a
// repository, without a world or when running.
bool StartFXPhysicsIntegration();
// Detaches the spec observer, undoes the start and puts the plain FXPhyWorldEnv record back.
// Nothing when not started.
void StopFXPhysicsIntegration();
// Null while the integration is not running.
FXPhysicsIntegration* GetFXPhysicsIntegration();
// The per-frame hook's work (starts, then releases); nothing while not running.
void ProcessFXPhysicsStarts();

namespace FXSystemToPhyIntegration
{
// Attached to the system spec manager while the integration runs: the debris limit follows the
// level's "numAllowedPhyFX" in the world's settings (levels above 2 count as 2).
class SpecObserver final : public SystemSpecObserver
{
public:
    void OnSystemSpecChanged(uint32_t level) override;
};
}  // namespace FXSystemToPhyIntegration
}  // namespace Phy
