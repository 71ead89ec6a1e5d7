#pragma once

// Tells the UI about a running ability or upgrade through a game event (GE_CustomUIEvent):
// once when executed, and again when its running state stops while its target is still there,
// so a running effect brackets its life with a begin and an end event.
//
//   <actions\ability\game_event_action> { event_type = "artillery_set",
//       event_param_begin = 1, event_param_end = 2, event_extra_param = 0.5 },
//
// The critical and the ability template share the behaviour.

#include <cstdint>
#include <memory>
#include <string_view>

#include "game/gamemod/simulation/actions/actionstate.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

class GameEventActionInfo : public ActionInfo
{
public:
    // "event_type" (ignoring case, see ParseEventType), "event_param_begin" and
    // "event_param_end" (int, -1: no event), "event_extra_param" (float, 0).
    bool Load(AttributesInterface& attributes) override;
    // The owner has a player; the target is neither empty, gone nor a player.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    // The begin event (when its parameter is 0 or more); a GameEventActionState when the end
    // parameter is 0 or more, else nothing.
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    // "fireup" 0, "leadership" 1, "sniped" 2, "heroic_charge" 3, "artillery_set" 5; 6 else.
    static int32_t ParseEventType(std::string_view name);
    void SendEvent(const Target& owner, const Target& target, int32_t parameter) const;

    int32_t eventType = 6;
    int32_t paramBegin = -1;
    int32_t paramEnd = -1;
    float extraParam = 0.0f;
};

class GameEventCriticalActionInfo final : public GameEventActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\critical\\game_event_action";
};

class GameEventAbilityActionInfo final : public GameEventActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\game_event_action";
};

// Runs while its target is there; stopping sends the end event when the target still is.
class GameEventActionState final : public ActionState
{
public:
    GameEventActionState(const Target& owner, const Target& target,
                         const GameEventActionInfo& info);

    void Stop() override;
    bool Update() override;
    const char* GetName() const override { return "GameEventActionState"; }

private:
    const GameEventActionInfo& m_info;
};
