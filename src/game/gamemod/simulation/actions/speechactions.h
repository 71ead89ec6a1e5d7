#pragma once

// Actions that make units speak: they play nothing themselves but send a game event with their
// speech codes, which the battle speech picks up. A warning goes to everyone near its target
// (no player); an expression or a vehicle line is the target squad's. The trigger-kicker action
// sends a kicker message to the owner's player in the same way.
//
//   <actions\speech\speech_warning_action> { warning_radius = 30,
//       speech_codes = { codes = { "gre" } } },
//   <actions\upgrade\trigger_kicker_action> { kicker_message = { message = "Ambush!" } },

#include <cstdint>
#include <memory>
#include <string>

#include "engine/localizer/locstring.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/propertybags/kickermessage.h"
#include "game/gamemod/simulation/propertybags/speechcodelist.h"

// Game event kinds of these actions.
constexpr int32_t kGameEventSpeechExpression = 66;
constexpr int32_t kGameEventSpeechVehicle = 67;
constexpr int32_t kGameEventSpeechWarning = 68;
constexpr int32_t kGameEventKickerMessage = 111;
constexpr int32_t kGameEventPlaySpeech = 119;

// The speech codes are valid while the send lasts.
struct SpeechGameEvent : GameEventSys::Event
{
    SpeechGameEvent(int32_t code, const Player* owner, const Target& speechTarget,
                    const SpeechCodeList& speechCodes, float radius)
        : Event(code, owner), target(speechTarget), codes(speechCodes), warningRadius(radius)
    {
    }
    Target target;
    const SpeechCodeList& codes;
    float warningRadius;
};

// Also sent when a unit goes out of control, with its "kicker" values.
struct KickerGameEvent : GameEventSys::Event
{
    KickerGameEvent(const Player* owner, const Target& kickerTarget, const KickerMessage& kicker)
        : Event(kGameEventKickerMessage, owner), target(kickerTarget), message(kicker)
    {
    }
    Target target;
    const KickerMessage& message;
};

// A line for the in-game UI's speech queue (PlaySpeechAction): the portrait icon and the
// localised text's string key; valid while the send lasts.
struct PlaySpeechGameEvent : GameEventSys::Event
{
    PlaySpeechGameEvent(const Player* owner, const std::string& iconName, const LocString& line)
        : Event(kGameEventPlaySpeech, owner), icon(iconName), speech(line)
    {
    }
    const std::string& icon;
    const LocString& speech;
};

class SpeechAction : public ActionInfo
{
public:
    // "speech_codes": a node with a "codes" list, codes of at most three characters. Always true;
    // without the node the list holds no code and every target is refused.
    bool Load(AttributesInterface& attributes) override;
    // The list holds a code.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    SpeechCodeList codes;

protected:
    virtual int32_t GetEventKind() const = 0;
    virtual float GetRadius() const { return 0.0f; }
    // The player the event is for: the target's owner.
    virtual const Player* GetEventPlayer(const Target& target) const;
};

class SpeechWarningAction final : public SpeechAction
{
public:
    static constexpr const char* kTemplatePath = "actions\\speech\\speech_warning_action";

    // "warning_radius" (float, 0) and the codes.
    bool Load(AttributesInterface& attributes) override;

    float warningRadius = 0.0f;

private:
    int32_t GetEventKind() const override { return kGameEventSpeechWarning; }
    float GetRadius() const override { return warningRadius; }
    const Player* GetEventPlayer(const Target&) const override { return nullptr; }
};

// An expression or vehicle line needs a target with a squad.
class SpeechExpressionAction final : public SpeechAction
{
public:
    static constexpr const char* kTemplatePath = "actions\\speech\\speech_expression_action";
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;

private:
    int32_t GetEventKind() const override { return kGameEventSpeechExpression; }
};

class SpeechVehicleAction final : public SpeechAction
{
public:
    static constexpr const char* kTemplatePath = "actions\\speech\\speech_vehicle_action";
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;

private:
    int32_t GetEventKind() const override { return kGameEventSpeechVehicle; }
};

// Shows a spoken line of the owner's in the in-game UI: the UI's speech queue takes a request
// with the icon and the line's string key. Presentation only: the step just sends the event.
//
//   <actions\ability\play_speech_action> { icon = "vendrake_warden", speech = "$12041" },
class PlaySpeechAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\play_speech_action";
    static constexpr size_t kMaxIconLength = 255;

    // "icon" (text, at most 255 characters, default empty) and "speech" (localised text).
    bool Load(AttributesInterface& attributes) override;
    // The speech text is not empty.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    // A line with a string key goes to the owner's player; others are not shown.
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    std::string icon;
    LocString speech;
};

class TriggerKickerAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\upgrade\\trigger_kicker_action";

    // "kicker_message" (LoadKickerMessage).
    bool Load(AttributesInterface& attributes) override;
    // The kicker event for the owner's player with the action's target.
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    KickerMessage kicker;
};
