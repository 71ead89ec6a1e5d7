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
}  // namespace

AnimatorRequest AnimatorRequest::Variable(uint32_t entityID, std::string_view name, float value)
{
    AnimatorRequest request;
    request.kind = AR_Variable;
    request.entityID = entityID;
    request.name = name;
    request.value = value;
    return request;
}

AnimatorRequest AnimatorRequest::TextVariable(uint32_t entityID, std::string_view name,
                                              std::string_view text)
{
    AnimatorRequest request;
    request.kind = AR_TextVariable;
    request.entityID = entityID;
    request.name = name;
    request.text = text;
    return request;
}

AnimatorRequest AnimatorRequest::Event(uint32_t entityID, std::string_view name)
{
    AnimatorRequest request;
    request.kind = AR_Event;
    request.entityID = entityID;
    request.name = name;
    return request;
}

AnimatorRequest AnimatorRequest::State(uint32_t entityID, dca::Key machine, dca::Key state,
                                       float blendSeconds)
{
    AnimatorRequest request;
    request.kind = AR_State;
    request.entityID = entityID;
    request.machine = machine;
    request.state = state;
    request.value = blendSeconds;
    return request;
}

AnimatorRequest AnimatorRequest::ActorVariable(uint32_t entityID, std::string_view name,
                                               uint32_t actorEntityID)
{
    AnimatorRequest request;
    request.kind = AR_ActorVariable;
    request.entityID = entityID;
    request.name = name;
    request.otherEntityID = actorEntityID;
    return request;
}

AnimatorRequest AnimatorRequest::TransformVariable(uint32_t entityID, std::string_view name,
                                                   const Math::Matrix43f& transform)
{
    AnimatorRequest request;
    request.kind = AR_TransformVariable;
    request.entityID = entityID;
    request.name = name;
    request.transform = transform;
    return request;
}

AnimatorRequest AnimatorRequest::Action(uint32_t entityID, dca::Key action,
                                        const Math::Matrix43f& transform, float delaySeconds,
                                        int32_t flag)
{
    AnimatorRequest request;
    request.kind = AR_Action;
    request.entityID = entityID;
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
    AnimatorRequest request;
    request.kind = AR_HandledAction;
    request.entityID = entityID;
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
    AnimatorRequest request;
    request.kind = AR_StopHandled;
    request.entityID = entityID;
    request.handle = handle;
    return request;
}

AnimatorRequest AnimatorRequest::ActionParameter(uint32_t entityID, dca::Key parameter,
                                                 dca::Key value)
{
    AnimatorRequest request;
    request.kind = AR_ActionParameter;
    request.entityID = entityID;
    request.action = parameter;
    request.state = value;
    return request;
}

AnimatorRequest AnimatorRequest::Hidden(uint32_t entityID, bool hidden)
{
    AnimatorRequest request;
    request.kind = AR_Hidden;
    request.entityID = entityID;
    request.flag = hidden ? 1 : 0;
    return request;
}

AnimatorRequest AnimatorRequest::ViewerTextVariable(uint32_t entityID, std::string_view name,
                                                    uint32_t ownerID, std::string_view allyText,
                                                    std::string_view enemyText,
                                                    std::string_view neutralText)
{
    AnimatorRequest request;
    request.kind = AR_ViewerText;
    request.entityID = entityID;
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
    AnimatorRequest request;
    request.kind = AR_ViewerVariable;
    request.entityID = entityID;
    request.name = name;
    request.ownerID = ownerID;
    request.value = allyValue;
    request.otherValue = otherValue;
    return request;
}

AnimatorRequest AnimatorRequest::TeamColour(uint32_t entityID, std::string_view chapterName)
{
    AnimatorRequest request;
    request.kind = AR_TeamColour;
    request.entityID = entityID;
    request.name = chapterName;
    return request;
}

AnimatorRequest AnimatorRequest::WargearAttachments(uint32_t entityID, uint32_t ownerID,
                                                    std::string_view wargear,
                                                    std::string_view squadBlueprint, bool attach)
{
    AnimatorRequest request;
    request.kind = AR_WargearAttachments;
    request.entityID = entityID;
    request.ownerID = ownerID;
    request.name = wargear;
    request.text = squadBlueprint;
    request.flag = attach ? 1 : 0;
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
    node->request = request;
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
        std::lock_guard lock(m_spareMutex);
        if (m_spareNodes.size() < kMaxSpareNodes)
        {
            m_spareNodes.push_back(node.release());
        }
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
    ActorAnimator dropping;
    Flush(dropping);
}

AnimatorDispatch& AnimatorDispatch::Instance()
{
    static AnimatorDispatch s_dispatch;
    return s_dispatch;
}
