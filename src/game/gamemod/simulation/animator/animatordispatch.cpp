#include "game/gamemod/simulation/animator/animatordispatch.h"

#include <charconv>
#include <memory>
#include <utility>

struct AnimatorDispatch::Node : Plat::InterlockedList::Item
{
    // Room for the names of the requests the game issues, so a spare node takes any of them
    // without growing.
    static constexpr size_t kNameRoom = 47;
    Node() { request.name.reserve(kNameRoom); }
    AnimatorRequest request;
};

namespace
{
std::string FloatText(float value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

std::string PositionText(const Math::Matrix43f& transform)
{
    return FloatText(transform.m[3][0]) + "," + FloatText(transform.m[3][1]) + "," +
           FloatText(transform.m[3][2]);
}

const char* KeyText(dca::Key key)
{
    const char* text = key != dca::Key::INVALID ? dca::GetString(key) : nullptr;
    return text != nullptr ? text : "<none>";
}

// A request of that kind for the entity, its other fields at their defaults.
AnimatorRequest Blank(AnimatorRequest::Kind kind, uint32_t entityID)
{
    AnimatorRequest request;
    request.kind = kind;
    request.entityID = entityID;
    return request;
}
}  // namespace

AnimatorRequest AnimatorRequest::Variable(uint32_t entityID, std::string_view name, float value)
{
    AnimatorRequest request = Blank(AR_Variable, entityID);
    request.name = name;
    request.value = value;
    return request;
}

AnimatorRequest AnimatorRequest::TextVariable(uint32_t entityID, std::string_view name,
                                              std::string_view text)
{
    AnimatorRequest request = Blank(AR_TextVariable, entityID);
    request.name = name;
    request.text = text;
    return request;
}

AnimatorRequest AnimatorRequest::Event(uint32_t entityID, std::string_view name)
{
    AnimatorRequest request = Blank(AR_Event, entityID);
    request.name = name;
    return request;
}

AnimatorRequest AnimatorRequest::State(uint32_t entityID, dca::Key machine, dca::Key state,
                                       float blendSeconds)
{
    AnimatorRequest request = Blank(AR_State, entityID);
    request.machine = machine;
    request.state = state;
    request.value = blendSeconds;
    return request;
}

AnimatorRequest AnimatorRequest::ActorVariable(uint32_t entityID, std::string_view name,
                                               uint32_t actorEntityID)
{
    AnimatorRequest request = Blank(AR_ActorVariable, entityID);
    request.name = name;
    request.otherEntityID = actorEntityID;
    return request;
}

AnimatorRequest AnimatorRequest::TransformVariable(uint32_t entityID, std::string_view name,
                                                   const Math::Matrix43f& transform)
{
    AnimatorRequest request = Blank(AR_TransformVariable, entityID);
    request.name = name;
    request.transform = transform;
    return request;
}

AnimatorRequest AnimatorRequest::Action(uint32_t entityID, dca::Key action,
                                        const Math::Matrix43f& transform, float delaySeconds,
                                        int32_t flag)
{
    AnimatorRequest request = Blank(AR_Action, entityID);
    request.action = action;
    request.transform = transform;
    request.value = delaySeconds;
    request.flag = flag;
    return request;
}

AnimatorRequest AnimatorRequest::HandledAction(uint32_t entityID, uint32_t handle,
                                               dca::Key allyAction, dca::Key enemyAction,
                                               uint32_t ownerID, int32_t persist,
                                               float delaySeconds)
{
    AnimatorRequest request = Blank(AR_HandledAction, entityID);
    request.handle = handle;
    request.action = allyAction;
    request.enemyAction = enemyAction;
    request.ownerID = ownerID;
    request.flag = persist;
    request.value = delaySeconds;
    return request;
}

AnimatorRequest AnimatorRequest::StopHandled(uint32_t entityID, uint32_t handle)
{
    AnimatorRequest request = Blank(AR_StopHandled, entityID);
    request.handle = handle;
    return request;
}

AnimatorRequest AnimatorRequest::ActionParameter(uint32_t entityID, dca::Key parameter,
                                                 dca::Key value)
{
    AnimatorRequest request = Blank(AR_ActionParameter, entityID);
    request.action = parameter;
    request.state = value;
    return request;
}

AnimatorRequest AnimatorRequest::Hidden(uint32_t entityID, bool hidden)
{
    AnimatorRequest request = Blank(AR_Hidden, entityID);
    request.flag = hidden ? 1 : 0;
    return request;
}

AnimatorRequest AnimatorRequest::ViewerTextVariable(uint32_t entityID, std::string_view name,
                                                    uint32_t ownerID, std::string_view allyText,
                                                    std::string_view enemyText,
                                                    std::string_view neutralText)
{
    AnimatorRequest request = Blank(AR_ViewerText, entityID);
    request.name = name;
    request.ownerID = ownerID;
    request.text = allyText;
    request.enemyText = enemyText;
    request.neutralText = neutralText;
    return request;
}

AnimatorRequest AnimatorRequest::ViewerVariable(uint32_t entityID, std::string_view name,
                                                uint32_t ownerID, float allyValue, float otherValue)
{
    AnimatorRequest request = Blank(AR_ViewerVariable, entityID);
    request.name = name;
    request.ownerID = ownerID;
    request.value = allyValue;
    request.otherValue = otherValue;
    return request;
}

AnimatorRequest AnimatorRequest::TeamColour(uint32_t entityID, std::string_view chapterName)
{
    AnimatorRequest request = Blank(AR_TeamColour, entityID);
    request.name = chapterName;
    return request;
}

AnimatorRequest AnimatorRequest::WargearAttachments(uint32_t entityID, uint32_t ownerID,
                                                    std::string_view wargear,
                                                    std::string_view squadBlueprint, bool attach)
{
    AnimatorRequest request = Blank(AR_WargearAttachments, entityID);
    request.ownerID = ownerID;
    request.name = wargear;
    request.text = squadBlueprint;
    request.flag = attach ? 1 : 0;
    return request;
}

AnimatorRequest AnimatorRequest::NamedAction(uint32_t entityID, std::string_view action,
                                             int32_t persist, float delaySeconds, int32_t third,
                                             int32_t fourth)
{
    AnimatorRequest request = Blank(AR_NamedAction, entityID);
    request.name = action;
    request.flag = persist;
    request.value = delaySeconds;
    request.third = third;
    request.fourth = fourth;
    return request;
}

AnimatorRequest AnimatorRequest::Call(std::function<void()> call)
{
    AnimatorRequest request = Blank(AR_Call, 0);
    request.call = std::move(call);
    return request;
}

void AnimatorRequest::DeliverTo(ActorAnimator& sink) const
{
    switch (kind)
    {
        case AR_Variable:
            sink.SetVariable(entityID, name, value);
            break;
        case AR_TextVariable:
            sink.SetTextVariable(entityID, name, text);
            break;
        case AR_Event:
            sink.FireEvent(entityID, name);
            break;
        case AR_State:
            sink.SetState(entityID, machine, state, value);
            break;
        case AR_ActorVariable:
            sink.SetActorVariable(entityID, name, otherEntityID);
            break;
        case AR_TransformVariable:
            sink.SetTransformVariable(entityID, name, transform);
            break;
        case AR_Action:
            sink.StartActionAt(entityID, action, transform, value, flag);
            break;
        case AR_HandledAction:
            sink.StartHandledAction(entityID, handle, action, enemyAction, ownerID, flag, value);
            break;
        case AR_StopHandled:
            sink.StopHandledAction(entityID, handle);
            break;
        case AR_ActionParameter:
            sink.SetActionParameter(entityID, action, state);
            break;
        case AR_Hidden:
            sink.SetHidden(entityID, flag != 0);
            break;
        case AR_ViewerText:
            sink.SetViewerTextVariable(entityID, name, ownerID, text, enemyText, neutralText);
            break;
        case AR_ViewerVariable:
            sink.SetViewerVariable(entityID, name, ownerID, value, otherValue);
            break;
        case AR_TeamColour:
            sink.SetTeamColour(entityID, name);
            break;
        case AR_WargearAttachments:
            sink.SetWargearAttachments(entityID, ownerID, name, text, flag != 0);
            break;
        case AR_NamedAction:
            sink.StartAction(entityID, name, flag, value, third, fourth);
            break;
        case AR_Call:
            if (call)
            {
                call();
            }
            break;
    }
}

std::string AnimatorRequest::Describe() const
{
    std::string out = std::to_string(entityID);
    switch (kind)
    {
        case AR_Variable:
            return out + " variable " + name + "=" + FloatText(value);
        case AR_TextVariable:
            return out + " text " + name + "=" + text;
        case AR_Event:
            return out + " event " + name;
        case AR_State:
            return out + " state " + KeyText(machine) + ":" + KeyText(state) + "@" +
                   FloatText(value);
        case AR_ActorVariable:
            return out + " actor " + name + "=" + std::to_string(otherEntityID);
        case AR_TransformVariable:
            return out + " transform " + name + "@" + PositionText(transform);
        case AR_Action:
            return out + " action " + KeyText(action) + "@" + FloatText(value) + "/" +
                   std::to_string(flag) + " at " + PositionText(transform);
        case AR_HandledAction:
            return out + " start #" + std::to_string(handle) + " " + KeyText(action) +
                   (enemyAction != action ? std::string("|") + KeyText(enemyAction) : "") +
                   " owner " + std::to_string(ownerID) + " persist " + std::to_string(flag) + "@" +
                   FloatText(value);
        case AR_StopHandled:
            return out + " stop #" + std::to_string(handle);
        case AR_ActionParameter:
            return out + " parameter " + KeyText(action) + "=" + KeyText(state);
        case AR_Hidden:
            return out + " hidden " + std::to_string(flag);
        case AR_ViewerText:
            return out + " viewer text " + name + "=" + text + "|" + enemyText + "|" + neutralText +
                   " owner " + std::to_string(ownerID);
        case AR_ViewerVariable:
            return out + " viewer " + name + "=" + FloatText(value) + "|" + FloatText(otherValue) +
                   " owner " + std::to_string(ownerID);
        case AR_TeamColour:
            return out + " team colour " + name;
        case AR_WargearAttachments:
            return out + " wargear " + name + (flag != 0 ? " on" : " off") + " for " +
                   (text.empty() ? std::string("no squad") : text) + " owner " +
                   std::to_string(ownerID);
        case AR_NamedAction:
            return out + " named action " + name + "/" + std::to_string(flag) + "@" +
                   FloatText(value) + " " + std::to_string(third) + "," + std::to_string(fourth);
        case AR_Call:
            return out + " call";
    }
    return out;
}

AnimatorDispatch::AnimatorDispatch()
{
    m_spareNodes.reserve(kMaxSpareNodes);
}

AnimatorDispatch::~AnimatorDispatch()
{
    Clear();
    for (Node* node : m_spareNodes)
    {
        delete node;
    }
}

void AnimatorDispatch::Take(AnimatorRequest&& request)
{
    // A reservation first, so that racing issuers never pass the bound together.
    if (m_pending.fetch_add(1, std::memory_order_relaxed) >= kMaxPending)
    {
        m_pending.fetch_sub(1, std::memory_order_relaxed);
        m_dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    Node* node = nullptr;
    {
        std::lock_guard lock(m_spareMutex);
        if (!m_spareNodes.empty())
        {
            node = m_spareNodes.back();
            m_spareNodes.pop_back();
        }
    }
    if (node == nullptr)
    {
        node = new Node();
    }
    // Copied into the node's request: its texts keep their storage where it is large enough,
    // and the caller's request keeps its own, so neither side gives up storage that the next
    // request then allocates again.
    std::function<void()> call = std::move(request.call);
    request.call = nullptr;
    node->request = request;
    node->request.call = std::move(call);
    node->next = nullptr;
    m_queue.push(node);
}

void AnimatorDispatch::HandOver()
{
    Plat::InterlockedList::Item* chain = m_queue.flushInPushOrder();
    if (chain == nullptr)
    {
        return;
    }
    if (m_handedLast != nullptr)
    {
        m_handedLast->next = chain;
    }
    else
    {
        m_handedFirst = chain;
    }
    while (chain->next != nullptr)
    {
        chain = chain->next;
    }
    m_handedLast = chain;
}

void AnimatorDispatch::IssueCall(std::function<void()> call)
{
    if (call)
    {
        Take(AnimatorRequest::Call(std::move(call)));
    }
}

void AnimatorDispatch::Recycle(Node* node)
{
    node->request.call = nullptr;
    {
        std::lock_guard lock(m_spareMutex);
        if (m_spareNodes.size() < kMaxSpareNodes)
        {
            m_spareNodes.push_back(node);
            return;
        }
    }
    delete node;
}

uint32_t AnimatorDispatch::Execute(ActorAnimator& sink)
{
    Plat::InterlockedList::Item* item = m_handedFirst;
    m_handedFirst = m_handedLast = nullptr;
    uint32_t delivered = 0;
    while (item != nullptr)
    {
        std::unique_ptr<Node> node(static_cast<Node*>(item));
        item = item->next;
        m_pending.fetch_sub(1, std::memory_order_relaxed);
        node->request.DeliverTo(sink);
        ++delivered;
        Recycle(node.release());
    }
    return delivered;
}

uint32_t AnimatorDispatch::Flush(ActorAnimator& sink)
{
    HandOver();
    return Execute(sink);
}

void AnimatorDispatch::Clear()
{
    DropHandedOver(false);
}

void AnimatorDispatch::DropCalls()
{
    DropHandedOver(true);
}

void AnimatorDispatch::DropHandedOver(bool callsOnly)
{
    HandOver();
    Plat::InterlockedList::Item* item = m_handedFirst;
    m_handedFirst = m_handedLast = nullptr;
    while (item != nullptr)
    {
        Node* node = static_cast<Node*>(item);
        item = item->next;
        if (!callsOnly || node->request.kind == AnimatorRequest::AR_Call)
        {
            m_pending.fetch_sub(1, std::memory_order_relaxed);
            Recycle(node);
            continue;
        }
        // Kept: relinked behind the requests kept before it.
        node->next = nullptr;
        if (m_handedLast != nullptr)
        {
            m_handedLast->next = node;
        }
        else
        {
            m_handedFirst = node;
        }
        m_handedLast = node;
    }
}

AnimatorDispatch& AnimatorDispatch::Instance()
{
    static AnimatorDispatch s_dispatch;
    return s_dispatch;
}
