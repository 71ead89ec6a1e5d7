/*
 * Carries an effect through its life as a visual: construction binds it to its environment, and
 * once the wrapper has an id, Initialise tells the visualisation manager how to treat it. Time
 * comes in through Update or AdvanceInSteps, both ending in Advance, which steps the environment,
 * then the effect, and asks the manager to destroy the wrapper once the effect is done. Stop can
 * reach the same end, and m_destroyQueued keeps the two from asking twice. Memory comes from one
 * process-wide pool behind operator new and delete.
 */
#include "game/viz/fxvizobject.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <new>
#include <vector>

#include "engine/debug/trace.h"
#include "engine/math/frustumtests.h"
#include "engine/math/intersection3.h"
#include "engine/memory/mempool.h"
#include "engine/platform/recursivemutex.h"
#include "game/viz/vizmanager.h"
#include "game/viz/vizview.h"
#include "shared/fx/fxenvironment.h"
#include "shared/fx/fxmanager.h"
#include "shared/fx/fxobjectmanager.h"
#include "shared/fx/fxrendercontext.h"
#include "shared/fx/fxtype.h"

namespace
{
// Fixed blocks of one wrapper, taken from the default memory pool a chunk at a time and kept
// on a free list; the chunks go back when the program ends.
class WrapperPool
{
public:
    // Rounded up to a multiple of the strictest standard alignment, so that blocks laid end to end
    // all start aligned. With an alignment of 16, a 100-byte object would take (100 + 15) / 16 *
    // 16 = 112 bytes.
    static constexpr size_t kBlockBytes = (sizeof(FXVizObject) + alignof(std::max_align_t) - 1) /
                                          alignof(std::max_align_t) * alignof(std::max_align_t);

    // Frees whole chunks; no destructor runs for a wrapper still living in one.
    ~WrapperPool()
    {
        for (void* chunk : m_chunks) MemPoolFree(MemPoolDefault(), chunk);
    }

    // Null when the free list is empty and no further chunk can be had; operator new turns that
    // into std::bad_alloc.
    void* Allocate()
    {
        std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
        if (m_free.empty() && !Grow())
            return nullptr;
        void* block = m_free.back();
        m_free.pop_back();
        return block;
    }
    void Release(void* block)
    {
        std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
        m_free.push_back(block);
    }
    size_t GetBlockCount()
    {
        std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
        return m_chunks.size() * FXVizObject::kPoolChunkBlocks;
    }

private:
    // Runs with the mutex already held by Allocate.
    bool Grow()
    {
        auto* chunk = static_cast<unsigned char*>(
            MemPoolAlloc(MemPoolDefault(), kBlockBytes * FXVizObject::kPoolChunkBlocks));
        if (chunk == nullptr)
            return false;
        m_chunks.push_back(chunk);
        // Room for the whole chunk is reserved first, so the pushes below do not reallocate. They
        // run from the last block to the first because Allocate takes from the back.
        m_free.reserve(m_free.size() + FXVizObject::kPoolChunkBlocks);
        // Handed out from the chunk's start.
        for (size_t i = FXVizObject::kPoolChunkBlocks; i-- > 0;)
            m_free.push_back(chunk + i * kBlockBytes);
        return true;
    }

    Plat::RecursiveMutex m_mutex;
    std::vector<void*> m_chunks;
    std::vector<void*> m_free;
};

// Built on first use, so a wrapper made during static initialisation still finds a pool.
WrapperPool& Pool()
{
    static WrapperPool pool;
    return pool;
}

// Plain counts that order no other memory, hence the relaxed access throughout.
std::atomic<int32_t> g_liveWrappers{0};
std::atomic<uint64_t> g_madeWrappers{0};

// A time an effect can be stepped by: not negative, not infinite, not a NaN (either would
// poison every later step of the effect).
bool IsUsableTime(float t)
{
    return t >= 0.0f && std::isfinite(t);
}

// Null for no effect, no type, or a type that is not an FXType.
const FXType* TypeOf(const FXObject* effect)
{
    return effect != nullptr ? dynamic_cast<const FXType*>(effect->m_type.Get()) : nullptr;
}

// The effect manager's object manager of the moment, or null.
FXObjectManagerInterface* InstalledObjectManager()
{
    const FXManager* effects = FXManager::Instance();
    return effects != nullptr ? effects->GetObjectManager() : nullptr;
}

// The effect's owner, when it listens, hears whether the effect is in view.
void TellOwner(FXObject* effect, bool inView)
{
    FXObjectOwner::Listener* listener =
        effect != nullptr && effect->m_owner != nullptr ? effect->m_owner->GetListener() : nullptr;
    if (listener != nullptr)
        listener->OnEffectInView(*effect, inView);
}
}  // namespace

void* FXVizObject::operator new(size_t size)
{
    if (size > WrapperPool::kBlockBytes)
        throw std::bad_alloc();
    void* block = Pool().Allocate();
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void FXVizObject::operator delete(void* block)
{
    if (block != nullptr)
        Pool().Release(block);
}

int32_t FXVizObject::GetLiveCount()
{
    return g_liveWrappers.load(std::memory_order_relaxed);
}

uint64_t FXVizObject::GetMadeCount()
{
    return g_madeWrappers.load(std::memory_order_relaxed);
}

size_t FXVizObject::GetPoolBlockCount()
{
    return Pool().GetBlockCount();
}

FXVizObject::FXVizObject(FXObject* effect, FXEnvironment* environment, bool noReflection)
    : Viz::Object(-1, false),
      m_effect(effect),
      m_environment(environment),
      m_noReflection(noReflection)
{
    SetPersistent(false);
    g_liveWrappers.fetch_add(1, std::memory_order_relaxed);
    g_madeWrappers.fetch_add(1, std::memory_order_relaxed);
    // Without an environment the effect is driven by its own update alone.
    if (m_environment && m_effect != nullptr)
        m_environment->BindObject(m_effect);
}

// Whatever is handed the effect pointer runs before the delete. The environment reference is
// dropped last, so it still holds the environment while the effect is being deleted.
FXVizObject::~FXVizObject()
{
    if (m_environment && m_effect != nullptr)
        m_environment->UnbindObject(m_effect);
    // The effect leaves view for good.
    if (FXObjectManagerInterface* objects = InstalledObjectManager();
        objects != nullptr && m_effect != nullptr)
        objects->OnObjectLeftView(m_effect);
    g_liveWrappers.fetch_sub(1, std::memory_order_relaxed);
    delete m_effect;
    m_environment = nullptr;
}

int32_t FXVizObject::PassOfViewClass(int32_t viewClass)
{
    switch (viewClass)
    {
        case Viz::kWorldView:
        case 3:
            return kFXRenderPassMain;
        case Viz::kShadowView:
            return kFXRenderPassSecond;
        case Viz::kWaterReflectionView:
            return kFXRenderPassThird;
        default:
            return 0;
    }
}

// The main and third passes together give 1 + 4 + 8 = 13; with noReflection the water bit is left
// out and the result is 9.
uint32_t FXVizObject::ViewMaskOf(uint32_t renderPasses, bool noReflection)
{
    uint32_t mask = kAlwaysViewBit;
    if ((renderPasses & kFXRenderPassMain) != 0)
        mask |= 1u << Viz::kWorldView;
    if ((renderPasses & kFXRenderPassSecond) != 0)
        mask |= 1u << Viz::kShadowView;
    if ((renderPasses & kFXRenderPassThird) != 0 && !noReflection)
        mask |= 1u << Viz::kWaterReflectionView;
    return mask;
}

// Must follow registration, since the settings are addressed by id. An effect without a known type
// has no passes and so gets just the always bit.
void FXVizObject::Initialise()
{
    Viz::Manager* manager = Viz::Manager::Instance();
    if (manager == nullptr)
        return;
    const int32_t id = GetId();
    manager->SetSizeFactor(id, 1.0f);
    const FXType* type = TypeOf(m_effect);
    const uint32_t passes = type != nullptr ? type->GetRenderPassMask() : 0u;
    manager->SetViewMaskBits(id, ViewMaskOf(passes, m_noReflection), true);
    manager->SetLatentUpdates(id, true);
    manager->SetReportViewChanges(id, true);
    RefreshBoundsAndVisibility();
}

void FXVizObject::SetActive(bool /*atLoadEnd*/) {}

// A finished effect that still has a child is not done, so children can play out after their
// parent has ended.
bool FXVizObject::IsDone() const
{
    return m_effect == nullptr || (m_effect->m_finished && m_effect->m_firstChild == nullptr);
}

bool FXVizObject::Advance(float t, bool continuation)
{
    if (!IsUsableTime(t) || m_effect == nullptr)
        return !m_destroyQueued;
    // True means the environment has finished with the effect: it is stopped and unbound and the
    // reference is dropped, so later advances skip this branch. The effect still gets its own
    // update for the same t below.
    if (m_environment &&
        m_environment->UpdateObject(m_effect, t, Math::Matrix43f::Identity(), nullptr))
    {
        m_effect->MarkStopped();
        m_environment->UnbindObject(m_effect);
        m_environment = nullptr;
    }
    m_effect->Update(t, continuation);
    if (!IsDone())
        return true;
    // The flag is set before the manager is asked, so a later advance of the finished effect just
    // returns false.
    if (!m_destroyQueued)
    {
        m_destroyQueued = true;
        if (Viz::Manager* manager = Viz::Manager::Instance())
            manager->DestroyObject(this);
    }
    return false;
}

void FXVizObject::AdvanceInSteps(float t)
{
    if (!IsUsableTime(t))
        return;
    // For t = 10 the step is 2: four steps in the loop and a last one of 2. For t = 2.5 the step
    // is 1, giving 1, 1 and 0.5. Exactly 5 still uses one-second steps.
    const float step = t > kLongAdvance ? t * 0.2f : 1.0f;
    bool continuation = false;
    while (t > step)
    {
        // The effect has ended, so the remaining time is dropped and the bounds are left as they
        // are.
        if (!Advance(step, continuation))
            return;
        // The first sub-step counts as a fresh update, the later ones as its continuation.
        continuation = true;
        t -= step;
    }
    if (Advance(t, continuation))
        RefreshBoundsAndVisibility();
}

// Unlike Advance, this marks the effect stopped whatever the environment answers. An environment
// that has not finished stays bound and keeps stepping the effect in later advances.
void FXVizObject::Stop()
{
    if (m_effect == nullptr)
        return;
    if (m_environment &&
        m_environment->UpdateObject(m_effect, 0.0f, Math::Matrix43f::Identity(), nullptr))
    {
        m_environment->UnbindObject(m_effect);
        m_environment = nullptr;
    }
    m_effect->MarkStopped();
    if (IsDone())
    {
        if (!m_destroyQueued)
        {
            m_destroyQueued = true;
            if (Viz::Manager* manager = Viz::Manager::Instance())
                manager->DestroyObject(this);
        }
        return;
    }
    RefreshBoundsAndVisibility();
}

void FXVizObject::RefreshBounds()
{
    if (m_effect == nullptr)
        return;
    Math::AABBf box;
    if (m_effect->ComputeBounds())
    {
        box = {m_effect->m_boundsMin, m_effect->m_boundsMax};
    }
    else
    {
        // Row 3 is the position. An effect at (10, 2, 5) without a box of its own gets the cube
        // from (9.5, 1.5, 4.5) to (10.5, 2.5, 5.5), so it can still be culled and hit.
        const Math::Vector3f at = m_effect->m_transform.Row(3);
        box = {{at.x - 0.5f, at.y - 0.5f, at.z - 0.5f}, {at.x + 0.5f, at.y + 0.5f, at.z + 0.5f}};
    }
    // The wrapper's own copy serves the intersection tests below and the manager's copy is set
    // from the same box; both must change together.
    SetBounds(box);
    if (Viz::Manager* manager = Viz::Manager::Instance())
        manager->SetObjectBounds(GetId(), box);
}

void FXVizObject::RefreshBoundsAndVisibility()
{
    RefreshBounds();
    if (Viz::Manager* manager = Viz::Manager::Instance())
        manager->SetObjectVisible(this, m_effect != nullptr && m_effect->m_visible);
}

void FXVizObject::Update(float elapsed, bool /*latent*/)
{
    if (!IsUsableTime(elapsed) || m_destroyQueued)
        return;
    // No time means a refresh only: neither the environment nor the effect is stepped.
    // FXVizObjectManager::RefreshObject relies on this.
    if (elapsed == 0.0f)
    {
        RefreshBoundsAndVisibility();
        return;
    }
    if (Advance(elapsed, false))
        RefreshBoundsAndVisibility();
}

void FXVizObject::Render(Viz::View* view, Viz::RenderContext* /*context*/,
                         Dictionary::Key /*technique*/)
{
    if (view == nullptr || m_effect == nullptr)
        return;
    const int32_t viewClass = view->GetViewClass();
    if (viewClass == Viz::kWaterReflectionView && m_noReflection)
        return;
    // An unknown class is traced but still drawn, with pass bit 0.
    if (viewClass < 0 || viewClass > 3)
        dbTracef("FXVizObject::Render: Unknown viz view classification.\n");
    FXRenderContext context;
    // The camera and frustum are borrowed from the view, so the context must not outlive this
    // call.
    context.camera = &view->GetCamera();
    context.frustum = &view->GetFrustum();
    context.scale = 1.0f;
    context.passBit = PassOfViewClass(viewClass);
    context.position = m_effect->m_transform.Row(3);
    m_effect->Render(context);
}

bool FXVizObject::IsVisibleIn(const Math::Frustum& frustum) const
{
    return Math::FrustumIntersectsBox(frustum, GetBounds());
}

bool FXVizObject::IntersectsSphere(const Math::Spheref& sphere) const
{
    // Both sides are squared, which saves a square root. Touching counts: a radius of 2 reaches a
    // box exactly 2 away, since 4 <= 4.
    return Math::PointAABBDistanceSq(sphere.centre, GetBounds()) <= sphere.radius * sphere.radius;
}

// Tests the box, not the effect's shape, even when a precise hit is asked for. The distance runs
// from the ray's origin to the entry point and is left untouched on a miss.
bool FXVizObject::IntersectRay(const Math::Rayf& ray, float& distance, bool /*precise*/) const
{
    Math::Vector3f entry;
    Math::Vector3f exit;
    if (!Math::RayClipAABB(ray, GetBounds(), entry, exit))
        return false;
    distance = Math::Length(entry - ray.origin);
    return true;
}

void FXVizObject::Show()
{
    TellOwner(m_effect, true);
    if (FXObjectManagerInterface* objects = InstalledObjectManager();
        objects != nullptr && m_effect != nullptr)
        objects->OnObjectEnteredView(m_effect);
}

void FXVizObject::Hide()
{
    TellOwner(m_effect, false);
    if (FXObjectManagerInterface* objects = InstalledObjectManager();
        objects != nullptr && m_effect != nullptr)
        objects->OnObjectLeftView(m_effect);
}

const char* FXVizObject::GetName() const
{
    const FXType* type = TypeOf(m_effect);
    return type != nullptr ? type->GetName() : "";
}

int32_t FXVizObject::GetRenderClass(int32_t /*viewClass*/) const
{
    return 9;
}

void FXVizObject::SetTransform(const Math::Matrix43f& transform)
{
    if (m_effect == nullptr)
        return;
    // Only the bounds follow a move; visibility stays as last set.
    m_effect->SetTransform(transform);
    RefreshBounds();
}

Math::Matrix43f FXVizObject::GetTransform() const
{
    return m_effect != nullptr ? m_effect->m_transform : Math::Matrix43f::Identity();
}

void FXVizObject::SetId(int32_t id)
{
    Viz::Object::SetId(id);
    // The effect carries the same id as its wrapper, because FXVizObjectManager::FindWrapper looks
    // up the record by m_index.
    if (m_effect != nullptr)
        m_effect->m_index = id;
}

// From the origin looking along (0, 0, 1), an effect at (3, 0, 10) has depth 10; one behind the
// position comes out negative. Without an effect the world origin stands in.
void FXVizObject::ComputeSortDepth(const Math::Vector3f& position, const Math::Vector3f& direction)
{
    const Math::Vector3f at =
        m_effect != nullptr ? m_effect->m_transform.Row(3) : Math::Vector3f{0.0f, 0.0f, 0.0f};
    SetSortDepth(Math::Dot(direction, at - position));
}
