/*
 * Connects the action system to one visual: starting and stopping actions, transforms, markers and
 * ray tests are forwarded to the visual, with fallbacks when it is null. Marker frames are also
 * combined with the transform of the instance being executed. Behaviour containers enter and leave
 * a list, and a "triggerevent" command is offered to the entered ones before the base context gets
 * it. A small fixed set of value channels, created on first use, lets callers share numbers
 * through ids.
 */
#include "game/simvis/animatordcacontext.h"

#include <strings.h>
#include <algorithm>

#include "engine/math/transform.h"
#include "game/simvis/animatorvisual.h"
#include "shared/dataconditionaction/commandbpdatabase.h"
#include "shared/dataconditionaction/dcaaction.h"
#include "shared/dataconditionaction/dcabehaviourbpcontainer.h"

namespace
{
constexpr float kTinyElement = 0.000001f;
// Compared with the determinant of a marker's 3x3 part: a uniform scale of 0.02 gives 0.000008 and
// falls below it, while 0.03 gives 0.000027 and passes.
constexpr float kDegenerateDeterminant = 0.00001f;

// The executing instance's own transform applied in the frame of `frame`.
void CombineWithExecuting(const dca::ActionInstance* executing, Math::Matrix43f& frame)
{
    if (executing != nullptr && executing->hasTransform)
    {
        frame = Math::Matrix43Multiply(frame, executing->transform);
    }
}

// Whether a condition of the container waits for the event.
bool HandlesEvent(const dca::BehaviourContainer& container, dca::Key event)
{
    for (const dca::ConditionCollectionBP::Entry& entry : container.GetBP().GetConditions())
    {
        for (const dca::SubCondition& sub : entry.condition)
        {
            if (sub.type == dca::SubConditionType::Event && sub.name == event)
            {
                return true;
            }
        }
    }
    return false;
}
}  // namespace

AnimatorDCAContext::AnimatorDCAContext(AnimatorVisual* visual) : m_visual(visual) {}

AnimatorDCAContext::~AnimatorDCAContext()
{
    // The instances may call back into the visual's parts: they end while those still exist.
    KillAllActions();
}

dca::ActionHandle AnimatorDCAContext::StartAction(dca::Key action, int32_t flag, float parameter,
                                                  const Math::Matrix43f* transform)
{
    if (m_visual == nullptr)
    {
        return {};
    }
    // The visual takes the parameter before the flag, the reverse of this method's order. Any
    // nonzero flag counts as true, so 2 and 1 act alike.
    return m_visual->StartAction(action, parameter, flag != 0, 0, Dictionary::Key::INVALID,
                                 transform);
}

void AnimatorDCAContext::StopAction(int32_t id, Dictionary::Key attachment)
{
    if (m_visual != nullptr)
    {
        m_visual->StopAction(id, attachment);
    }
}

const Math::Matrix43f& AnimatorDCAContext::GetTransform() const
{
    if (m_visual == nullptr)
    {
        return dca::Context::GetTransform();
    }
    // The result is a reference, so the visual's transform is copied into a member that outlives
    // the call. A later call overwrites it; a caller that needs the old value must take a copy.
    m_transform = m_visual->GetTransform();
    return m_transform;
}

bool AnimatorDCAContext::IsVisible() const
{
    return m_visual != nullptr && m_visual->IsVisible();
}

const char* AnimatorDCAContext::GetName() const
{
    return m_visual != nullptr ? m_visual->GetName() : "NULL AnimatorVisual";
}

int32_t AnimatorDCAContext::FindMarker(const char* name) const
{
    return m_visual != nullptr ? m_visual->FindMarker(name) : -1;
}

bool AnimatorDCAContext::GetMarkerTransform(int32_t marker, Math::Matrix43f& out)
{
    const dca::ActionInstance* executing = GetExecuting();
    // Marker -1 means the visual itself, so the frame is the visual's transform combined with the
    // executing instance's. It needs an executing instance; without one the call fails with
    // identity in `out`.
    if (marker == -1)
    {
        if (executing == nullptr || m_visual == nullptr)
        {
            out = Math::Matrix43f::Identity();
            return false;
        }
        out = m_visual->GetTransform();
        CombineWithExecuting(executing, out);
        return true;
    }
    // On failure `out` is reset to identity, so it holds a usable frame even when the caller
    // ignores the result.
    if (m_visual == nullptr || !m_visual->GetMarkerTransform(marker, out))
    {
        out = Math::Matrix43f::Identity();
        return false;
    }
    CombineWithExecuting(executing, out);
    for (auto& row : out.m)
    {
        for (float& element : row)
        {
            // Removes rounding noise from all rows, translation included: 0.0000004 becomes 0,
            // while 0.00001 stays. This runs first, so the determinant below is taken from the
            // cleaned values.
            if (element < kTinyElement && element > -kTinyElement)
            {
                element = 0.0f;
            }
        }
    }
    // A marker scaled to almost nothing has no usable axes. Its 3x3 part becomes identity while
    // the position is kept, and the call still succeeds.
    if (Math::Matrix33Determinant(out.Get33()) < kDegenerateDeterminant)
    {
        out.Set33(Math::Matrix33f::Identity());
    }
    return true;
}

bool AnimatorDCAContext::IntersectRay(const Math::Rayf& ray, Math::Vector3f& hit) const
{
    return m_visual != nullptr && m_visual->IntersectRayDetailed(ray, hit, true);
}

void AnimatorDCAContext::ExecuteCommand(const char* name, const dca::ActionCommand& command,
                                        float lateness, dca::Context& caller, dca::Data* data)
{
    // Only "triggerevent", in any letter case, is diverted, and only while some container is
    // entered. Everything else goes directly to the base context.
    if (name != nullptr && strcasecmp(name, "triggerevent") == 0 && !m_entered.empty())
    {
        const CommandBPDatabase* database = CommandBPDatabase::Instance();
        dca::CommandFunction* function =
            database != nullptr ? database->FindFunction("triggerevent") : nullptr;
        // The event key is the first argument, but it is read only when there are at least two;
        // with fewer the key is INVALID.
        const dca::Key event =
            command.arguments.size() >= 2 ? command.arguments[0].value : dca::Key::INVALID;
        bool handled = false;
        // A handler may enter or leave containers: walk a copy.
        const std::vector<dca::BehaviourContainer*> entered = m_entered;
        for (dca::BehaviourContainer* container : entered)
        {
            if (!HandlesEvent(*container, event))
            {
                continue;
            }
            if (function != nullptr)
            {
                dca::CommandCall call;
                call.command = &command;
                call.context = this;
                // The function runs once per matching container, each time with that container's
                // own data instead of the caller's `data`.
                function->Execute(call, lateness, *this, container->GetData());
            }
            // Set even when no function was found: a container waiting for the event is enough to
            // keep the command from the base context.
            handled = true;
        }
        if (handled)
        {
            return;
        }
    }
    dca::Context::ExecuteCommand(name, command, lateness, caller, data);
}

void AnimatorDCAContext::EnterContainer(dca::BehaviourContainer& container)
{
    // A container is held once however often it enters, so one command runs once for it and a
    // single LeaveContainer removes it. The list holds plain pointers: a container must leave
    // before it is destroyed.
    if (std::find(m_entered.begin(), m_entered.end(), &container) == m_entered.end())
    {
        m_entered.push_back(&container);
    }
}

void AnimatorDCAContext::LeaveContainer(dca::BehaviourContainer& container)
{
    m_entered.erase(std::remove(m_entered.begin(), m_entered.end(), &container), m_entered.end());
}

bool AnimatorDCAContext::IsEntered(const dca::BehaviourContainer& container) const
{
    return std::find(m_entered.begin(), m_entered.end(), &container) != m_entered.end();
}

bool AnimatorDCAContext::HasQueuedWork() const
{
    // Running instances advance (their timed commands, bindings, recorded stops) only in the
    // visual's stage 4.
    return GetRunningCount() != 0;
}

int32_t AnimatorDCAContext::OpenChannel()
{
    if (m_channels == nullptr)
    {
        m_channels = std::make_unique<Channels>();
    }
    for (int32_t i = 0; i < kChannelCount; ++i)
    {
        // Id 0 marks a free slot. Ids come from a counter and not from the slot, so an old id does
        // not match a slot that was closed and opened again.
        if (m_channels->ids[i] == 0)
        {
            m_channels->ids[i] = m_channels->nextId++;
            m_channels->lastId = m_channels->ids[i];
            // A reused slot still holds the previous user's numbers, so they are cleared before
            // the id is handed out.
            for (float& value : m_channels->values[i])
            {
                value = 0.0f;
            }
            return m_channels->ids[i];
        }
    }
    // All slots are taken: 0 is no valid channel, and the other channel methods treat it as not
    // found.
    return 0;
}

int32_t AnimatorDCAContext::FindChannel(int32_t id) const
{
    // 0 must be refused here, otherwise it would match the first free slot.
    if (m_channels == nullptr || id == 0)
    {
        return -1;
    }
    for (int32_t i = 0; i < kChannelCount; ++i)
    {
        if (m_channels->ids[i] == id)
        {
            return i;
        }
    }
    return -1;
}

void AnimatorDCAContext::SetChannelValue(int32_t id, int32_t valueIndex, float value)
{
    const int32_t channel = FindChannel(id);
    // Each channel has three values, indices 0 to 2. A closed channel or an index outside that
    // range is ignored, and reading one gives 0.
    if (channel >= 0 && valueIndex >= 0 && valueIndex < 3)
    {
        m_channels->values[channel][valueIndex] = value;
    }
}

float AnimatorDCAContext::GetChannelValue(int32_t id, int32_t valueIndex) const
{
    const int32_t channel = FindChannel(id);
    if (channel < 0 || valueIndex < 0 || valueIndex >= 3)
    {
        return 0.0f;
    }
    return m_channels->values[channel][valueIndex];
}

void AnimatorDCAContext::CloseChannel(int32_t id)
{
    const int32_t channel = FindChannel(id);
    if (channel >= 0)
    {
        m_channels->ids[channel] = 0;
    }
}

bool AnimatorDCAContext::LastOpened(int32_t& id) const
{
    // The last id is remembered even after its channel closes, so it is looked up again: after
    // open and close, `id` still receives the old number but the result is false.
    id = m_channels != nullptr ? m_channels->lastId : 0;
    return id != 0 && FindChannel(id) >= 0;
}
