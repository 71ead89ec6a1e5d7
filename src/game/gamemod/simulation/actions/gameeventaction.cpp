/*
 * Turns an ability or upgrade action into one or two UI game events. Load fills the settings, and
 * Execute sends the begin event at once. It hands back a running state only if an end event is
 * configured, and that state's Stop sends the end event through the same SendEvent. A negative
 * parameter switches its event off.
 */
#include "game/gamemod/simulation/actions/gameeventaction.h"

#include <array>
#include <limits>
#include <string>
#include <utility>

#include "engine/base/stringhelpers.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modgameevents.h"

namespace
{
constexpr size_t kMaxTextLength = 255;
// Must stay equal to the header's initial value of eventType, so an action that was never loaded
// and one with an unknown name report the same type.
constexpr int32_t kUnknownEventType = 6;

bool IsLive(const Target& target)
{
    return target.IsSet() && target.GetKind() != Target::TK_Player;
}
}  // namespace

int32_t GameEventActionInfo::ParseEventType(std::string_view name)
{
    // The numbers are not consecutive: no name maps to 4.
    constexpr std::array<std::pair<const char*, int32_t>, 5> kTypes = {{
        {"fireup", 0},
        {"leadership", 1},
        {"sniped", 2},
        {"heroic_charge", 3},
        {"artillery_set", 5},
    }};
    // A string_view need not end in a null character, but the comparison takes C strings, hence
    // the copy.
    const std::string text(name);
    for (const auto& [typeName, type] : kTypes)
    {
        if (ast::StringEqualNoCase(text.c_str(), typeName))
        {
            return type;
        }
    }
    return kUnknownEventType;
}

// Succeeds whatever the table holds; a missing or unknown "event_type" loads as 6.
bool GameEventActionInfo::Load(AttributesInterface& attributes)
{
    std::string type;
    prop::GetStringWithDefault(attributes, "event_type", "", kMaxTextLength, type);
    eventType = ParseEventType(type);
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    prop::GetIntWithDefault(attributes, "event_param_begin", -1, kMax, -1, paramBegin);
    prop::GetIntWithDefault(attributes, "event_param_end", -1, kMax, -1, paramEnd);
    prop::GetFloatWithDefault(attributes, "event_extra_param", -1e9f, 1e9f, 0.0f, extraParam);
    return true;
}

bool GameEventActionInfo::CheckTarget(const ConstOwnerPointer& owner, const Target& target) const
{
    return owner.GetOwningPlayer() != nullptr && IsLive(target);
}

void GameEventActionInfo::SendEvent(const Target& owner, const Target& target,
                                    int32_t parameter) const
{
    GameEventSys* events = GameEventSys::Instance();
    if (events == nullptr)
    {
        return;
    }
    events->SendEvent(CustomUIGameEvent(TargetAsOwner(owner).GetOwningPlayer(), eventType,
                                        parameter, owner, target, extraParam));
}

// With begin 1 and end 2, event 1 goes out now and the returned state sends 2 when stopped. With
// end -1 the result is null even though the begin event was sent, so null does not mean failure.
std::unique_ptr<Action> GameEventActionInfo::Execute(const ConstOwnerPointer& owner,
                                                     const Target& target,
                                                     const ActionExecuteContext&) const
{
    if (!CheckTarget(owner, target))
    {
        return nullptr;
    }
    const Target ownerTarget = OwnerAsTarget(owner);
    if (paramBegin >= 0)
    {
        SendEvent(ownerTarget, target, paramBegin);
    }
    if (paramEnd < 0)
    {
        return nullptr;
    }
    // The state keeps a reference to this info, not a copy, so the info must outlive it.
    return std::make_unique<GameEventActionState>(ownerTarget, target, *this);
}

GameEventActionState::GameEventActionState(const Target& owner, const Target& target,
                                           const GameEventActionInfo& info)
    : ActionState(owner, target), m_info(info)
{
}

bool GameEventActionState::Update()
{
    return IsLive(GetTarget());
}

void GameEventActionState::Stop()
{
    // The target may have gone since Execute, so a begin event is not guaranteed a matching end
    // event.
    if (m_info.paramEnd >= 0 && IsLive(GetTarget()))
    {
        m_info.SendEvent(GetOwner(), GetTarget(), m_info.paramEnd);
    }
}
