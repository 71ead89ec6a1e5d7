#pragma once

// The one presentation hand-off of the simulation. Simulation code issues its animator requests
// (variables, key variables, events, state changes) here; each request is queued on a lock-free
// list. Between simulation steps the game session hands the queued requests over, and at its
// frame boundary it executes what was handed over into the installed sink, on the main thread,
// in issue order. Nothing is ever read back, so what the presentation does with a request
// cannot reach the simulation's state or checksums.
//
// Issuing is safe from the simulation step's thread while the main thread hands over and
// executes. A queue that nobody drains (a world stepped without a session) keeps at most
// kMaxPending requests and counts the rest as dropped.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/interlockedlist.h"
#include "engine/util/dcakey.h"
#include "game/gamemod/simulation/animator/actoranimator.h"
#include "game/gamemod/simulation/animator/requestanimator.h"

// One handed-over request, as a sink may keep it.
struct AnimatorRequest
{
    enum Kind : int32_t
    {
        AR_Variable = 0,           // name, value
        AR_TextVariable = 1,       // name, text
        AR_Event = 2,              // name
        AR_State = 3,              // machine, state, value (the blend in seconds)
        AR_ActorVariable = 4,      // name, otherEntityID
        AR_TransformVariable = 5,  // name, transform
        AR_Action = 6,             // action, transform, value (the delay in seconds), flag
        AR_HandledAction = 7,      // handle, action (ally), enemyAction, ownerID, flag (persist),
                                   // value (the delay in seconds)
        AR_StopHandled = 8,        // handle
        AR_ActionParameter = 9,    // action (the parameter), state (its value)
        AR_Hidden = 10,            // flag (1 hidden, 0 shown)
        AR_ViewerText = 11,        // name, ownerID, text (ally), enemyText, neutralText
        AR_ViewerVariable = 12,    // name, ownerID, value (ally), otherValue
        AR_TeamColour = 13,        // name (the chapter's name)
        // name (the wargear), text (the squad blueprint), ownerID, flag (1 on, 0 off)
        AR_WargearAttachments = 14,
    };

    Kind kind = AR_Event;
    uint32_t entityID = 0;
    std::string name;
    std::string text;
    float value = 0.0f;
    dca::Key machine = dca::Key::INVALID;
    dca::Key state = dca::Key::INVALID;
    dca::Key action = dca::Key::INVALID;
    uint32_t otherEntityID = 0;
    Math::Matrix43f transform;
    int32_t flag = 0;
    uint32_t handle = 0;
    dca::Key enemyAction = dca::Key::INVALID;
    uint32_t ownerID = 0;
    std::string enemyText;
    std::string neutralText;
    float otherValue = 0.0f;

    static AnimatorRequest Variable(uint32_t entityID, std::string_view name, float value);
    static AnimatorRequest TextVariable(uint32_t entityID, std::string_view name,
                                        std::string_view text);
    static AnimatorRequest Event(uint32_t entityID, std::string_view name);
    static AnimatorRequest State(uint32_t entityID, dca::Key machine, dca::Key state,
                                 float blendSeconds);
    static AnimatorRequest ActorVariable(uint32_t entityID, std::string_view name,
                                         uint32_t actorEntityID);
    static AnimatorRequest TransformVariable(uint32_t entityID, std::string_view name,
                                             const Math::Matrix43f& transform);
    static AnimatorRequest Action(uint32_t entityID, dca::Key action,
                                  const Math::Matrix43f& transform, float delaySeconds,
                                  int32_t flag);
    static AnimatorRequest HandledAction(uint32_t entityID, uint32_t handle, dca::Key allyAction,
                                         dca::Key enemyAction, uint32_t ownerID, int32_t persist,
                                         float delaySeconds);
    static AnimatorRequest StopHandled(uint32_t entityID, uint32_t handle);
    static AnimatorRequest ActionParameter(uint32_t entityID, dca::Key parameter, dca::Key value);
    static AnimatorRequest Hidden(uint32_t entityID, bool hidden);
    static AnimatorRequest ViewerTextVariable(uint32_t entityID, std::string_view name,
                                              uint32_t ownerID, std::string_view allyText,
                                              std::string_view enemyText,
                                              std::string_view neutralText);
    static AnimatorRequest ViewerVariable(uint32_t entityID, std::string_view name,
                                          uint32_t ownerID, float allyValue, float otherValue);
    static AnimatorRequest TeamColour(uint32_t entityID, std::string_view chapterName);
    static AnimatorRequest WargearAttachments(uint32_t entityID, uint32_t ownerID,
                                              std::string_view wargear,
                                              std::string_view squadBlueprint, bool attach);

    // Hands the request to the sink.
    void DeliverTo(ActorAnimator& sink) const;
    // "<entity> <kind> <name>..." for traces and tests, e.g. "7 state rifle:fire@0",
    // "7 actor attacker=3", "7 transform aim@1,0,2", "7 action fx@0.5/0 at 1,0,2",
    // "7 start #2 glow|glow_enemy owner 1000 persist 1@0", "7 stop #2", "7 parameter
    // stance=low", "7 hidden 1", "7 viewer text flag=ally|enemy|neutral owner 1000",
    // "7 viewer flag=1|2 owner 1000", "7 team colour ordovar_iron_guard", "7 wargear
    // wargear\wargear\pack on for sbps\band owner 1000".
    std::string Describe() const;
};

class AnimatorDispatch final : public RequestAnimator
{
public:
    static constexpr uint32_t kMaxPending = 1u << 16;

    AnimatorDispatch();
    AnimatorDispatch(const AnimatorDispatch&) = delete;
    AnimatorDispatch& operator=(const AnimatorDispatch&) = delete;
    ~AnimatorDispatch() override;

    // Issuing is the animator calls of RequestAnimator (any thread, normally the simulation
    // step's).

    // Draining (one consumer at a time: the main thread)
    // Closes what was issued so far for execution; called when no step runs, so that a
    // step's requests are handed over together.
    void HandOver();
    // Delivers everything handed over, oldest first, and frees it; requests issued while it
    // runs wait for the next hand-over. Returns the number delivered.
    uint32_t Execute(ActorAnimator& sink);
    // HandOver, then Execute.
    uint32_t Flush(ActorAnimator& sink);
    // Drops everything queued or handed over (the start and end of a match).
    void Clear();

    // Issued and not yet executed, handed over or not.
    uint32_t GetPendingCount() const { return m_pending.load(std::memory_order_relaxed); }
    uint64_t GetDroppedCount() const { return m_dropped.load(std::memory_order_relaxed); }

    static AnimatorDispatch& Instance();

private:
    struct Node;

    void Take(AnimatorRequest&& request) override;

    Plat::InterlockedList m_queue;
    // Handed over, oldest first: the consumer's own chain.
    Plat::InterlockedList::Item* m_handedFirst = nullptr;
    Plat::InterlockedList::Item* m_handedLast = nullptr;
    std::atomic<uint32_t> m_pending{0};
    std::atomic<uint64_t> m_dropped{0};
    // Executed nodes kept for the next requests (at most kMaxSpareNodes), so that issuing
    // allocates no node once the queue has warmed up.
    static constexpr size_t kMaxSpareNodes = 4096;
    std::mutex m_spareMutex;
    std::vector<Node*> m_spareNodes;
};
