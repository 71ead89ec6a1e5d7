/*
 * Starts, steers and stops terrain actions through one context, using the owner tag on each
 * running instance as the only link between an id and its instances. A start, from outside or from
 * a running action, ends in Start, which stamps the context with tag, transform and sustained
 * flag, asks the database to start the action, then clears the stamps. The calls taking an id
 * later search the running instances for that tag. The free functions at the end own the single
 * instance and must be paired so that nobody keeps its raw pointer past Create or Destroy.
 */
#include "game/simvis/terrainanimatorimp.h"

#include <atomic>
#include <utility>

#include "engine/util/debugrender.h"
#include "game/dirt/heightmirror.h"
#include "shared/dataconditionaction/dcaactiondatabase.h"

namespace
{
// Sole owner; the pointer from Instance dangles after the next Create or Destroy.
std::unique_ptr<TerrainAnimatorImp> g_instance;
// Lives outside the instance, so replacing the animator does not restart the count. Relaxed order
// is enough because no other data is published through it.
std::atomic<uint64_t> g_started{0};

// Owner tags are the ids' bit patterns.
int32_t OwnerTagOf(uint32_t id)
{
    // The cast back to uint32_t restores the id: 0x80000000 is held as -2147483648 and returns
    // unchanged.
    return static_cast<int32_t>(id);
}

// The transform of the executing instance, else the stamped one, else the identity.
Math::Matrix43f CurrentActionTransform(const dca::Context& context)
{
    // An executing instance without a transform of its own falls through to the stamp instead of
    // ending the search.
    if (const dca::ActionInstance* executing = context.GetExecuting();
        executing != nullptr && executing->hasTransform)
    {
        return executing->transform;
    }
    if (const Math::Matrix43f* stamped = context.GetActionTransform())
    {
        return *stamped;
    }
    return Math::Matrix43f::Identity();
}
}  // namespace

// The context

dca::ActionHandle TerrainAnimatorImp::TerrainContext::StartAction(dca::Key action, int32_t flag,
                                                                  float parameter,
                                                                  const Math::Matrix43f* transform)
{
    // Resolved into a local before Start replaces the stamp, since the fallback may read that very
    // stamp. The local outlives the call, so the pointer given to Start stays valid throughout.
    const Math::Matrix43f at = transform != nullptr ? *transform : CurrentActionTransform(*this);
    const uint32_t id = m_animator.Start(0, action, &at, flag != 0, parameter);
    // When nothing started the id is 0, and so is the handle's tag, which StopAction ignores.
    return {OwnerTagOf(id), Dictionary::Key::INVALID};
}

void TerrainAnimatorImp::TerrainContext::StopAction(int32_t id, Dictionary::Key /*attachment*/)
{
    m_animator.StopAction(static_cast<uint32_t>(id));
}

bool TerrainAnimatorImp::TerrainContext::GetMarkerTransform(int32_t /*marker*/,
                                                            Math::Matrix43f& out)
{
    out = CurrentActionTransform(*this);
    return true;
}

bool TerrainAnimatorImp::TerrainContext::IntersectRay(const Math::Rayf& ray,
                                                      Math::Vector3f& hit) const
{
    const Dirt::HeightMirror* ground = m_animator.GetGround();
    if (ground == nullptr)
    {
        return false;
    }
    Math::Vector3f normal;
    Math::Vector3f point;
    int32_t surface = 0;
    // A hit with surface 0 counts as a miss. The result goes to a local first, so the caller's
    // vector is untouched on failure.
    if (!ground->IntersectRay(ray.origin, ray.direction, point, normal, &surface, true, 0.0f) ||
        surface == 0)
    {
        return false;
    }
    hit = point;
    return true;
}

// The animator

TerrainAnimatorImp::TerrainAnimatorImp(std::shared_ptr<const Dirt::HeightMirror> ground)
    : m_ground(std::move(ground)), m_context(std::make_unique<TerrainContext>(*this))
{
    m_targets.SetContext(m_context.get());
}

TerrainAnimatorImp::~TerrainAnimatorImp()
{
    // Actions are killed while the targets are still registered; the list is then detached before
    // the members are destroyed, m_targets ahead of m_context.
    m_context->KillAllActions();
    m_targets.SetContext(nullptr);
}

uint32_t TerrainAnimatorImp::Start(uint32_t id, dca::Key action, const Math::Matrix43f* transform,
                                   bool sustained, float delaySeconds)
{
    // The first id taken is 0x7FFFFFFF + 1 = 0x80000000. A failed start still uses up its id.
    if (id == 0)
    {
        // Defined wrap-around; 0 stays "no action".
        ++m_lastActionID;
        if (m_lastActionID == 0)
        {
            m_lastActionID = 1;
        }
        id = m_lastActionID;
    }
    dca::ActionDatabase* database = dca::ActionDatabase::Instance();
    TerrainContext& context = *m_context;
    // The new instance takes its identity from these stamps, so they must be set before the
    // database call. They are cleared on success and failure alike, so a later start cannot
    // inherit them.
    context.SetOwnerTag(OwnerTagOf(id));
    context.SetAudible(true);
    context.SetSustained(sustained);
    context.SetActionTransform(transform);
    const bool started =
        database != nullptr && database->StartAction(action, context, nullptr, delaySeconds);
    context.SetActionTransform(nullptr);
    context.SetOwnerTag(0);
    context.SetSustained(false);
    context.SetAudible(true);
    if (!started)
    {
        return 0;
    }
    g_started.fetch_add(1, std::memory_order_relaxed);
    return id;
}

void TerrainAnimatorImp::StartAction(uint32_t id, dca::Key action, const Math::Matrix43f& transform,
                                     uint8_t flag, float delaySeconds)
{
    Start(id, action, &transform, flag != 0, delaySeconds);
}

void TerrainAnimatorImp::StopAction(uint32_t id)
{
    // Tag 0 is the context's unstamped value, so id 0 must not reach the tag search.
    if (id != 0)
    {
        m_context->StopActionsByOwner(OwnerTagOf(id));
    }
}

void TerrainAnimatorImp::SetActionTransform(uint32_t id, const Math::Matrix43f& transform)
{
    if (id != 0)
    {
        m_context->SetActionTransformByOwner(transform, OwnerTagOf(id));
    }
}

void TerrainAnimatorImp::SetActionVisible(uint32_t id, bool visible)
{
    for (dca::ActionInstance* instance : m_context->GetRunning())
    {
        // The loop runs on after a match because several instances may share an id.
        if (id != 0 && instance->ownerTag == OwnerTagOf(id))
        {
            for (dca::Context::UpdateBinding* binding : instance->bindings)
            {
                binding->SetOption(visible ? 1 : 0);
            }
        }
    }
}

void TerrainAnimatorImp::SetActionFOWHidden(uint32_t id, bool hidden)
{
    for (dca::ActionInstance* instance : m_context->GetRunning())
    {
        if (id != 0 && instance->ownerTag == OwnerTagOf(id))
        {
            for (dca::Context::UpdateBinding* binding : instance->bindings)
            {
                binding->SetSecondaryOption(hidden ? 1 : 0);
            }
        }
    }
}

void TerrainAnimatorImp::SetParameter(dca::Key parameter, dca::Key value)
{
    m_context->SetVariable(parameter, value);
}

bool TerrainAnimatorImp::IsActionRunning(uint32_t id) const
{
    if (id == 0)
    {
        return false;
    }
    for (const dca::ActionInstance* instance : m_context->GetRunning())
    {
        if (instance->ownerTag == OwnerTagOf(id))
        {
            return true;
        }
    }
    return false;
}

void TerrainAnimatorImp::Update(float dt)
{
    m_context->Update(dt);
    if (m_debug)
    {
        // The names of the placed actions at their points, and the list in the corner.
        std::string lines;
        m_context->DebugDraw(lines);
        // The draw item holds only a pointer into this string, which must therefore outlive the
        // Draw call.
        const std::string text = GetDebugText();
        DebugRender::Text2D list;
        list.x = 8.0f;
        list.y = 8.0f;
        list.text = text.c_str();
        DebugRender::Draw(list, DebugRender::GlobalFrame);
    }
}

std::string TerrainAnimatorImp::GetDebugText() const
{
    std::string text =
        "TerrainAnimator: " + std::to_string(m_context->GetRunningCount()) + " running actions";
    for (const dca::ActionInstance* instance : m_context->GetRunning())
    {
        const char* name =
            instance->action != nullptr ? dca::GetString(instance->action->name) : nullptr;
        text += '\n';
        text += name != nullptr ? name : "";
        // Printed unsigned, so an id from the animator's own range shows as 2147483648 rather than
        // a negative number.
        text += " [" + std::to_string(static_cast<uint32_t>(instance->ownerTag)) + "]";
    }
    return text;
}

// The process-wide one

namespace TerrainAnimator
{
bool Create(std::shared_ptr<const Dirt::HeightMirror> ground)
{
    // The old animator goes first, killing its actions before the new one is built; assignment
    // alone would construct the new one while the old still ran.
    g_instance.reset();
    g_instance = std::make_unique<TerrainAnimatorImp>(std::move(ground));
    return true;
}

void Destroy()
{
    g_instance.reset();
}

TerrainAnimatorImp* Instance()
{
    return g_instance.get();
}

uint64_t GetStartedCount()
{
    return g_started.load(std::memory_order_relaxed);
}
}  // namespace TerrainAnimator
