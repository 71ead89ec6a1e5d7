/*
 * Gives scripts their info points, hint points, button hints, threat arrows and resource kickers,
 * and holds the two locked tables behind hint clicks and kicker switches. Info and hint points are
 * added within the script's call, which hands back an id. Button hints and threat arrows are
 * checked in the call and then queued as presentation tasks that carry plain ids, so blueprints
 * and HUD bindings are looked up when the task runs. A click comes back through
 * HintPointCallbacks, which finds the name stored for the hint and passes it to the installed
 * hook.
 */
#include "game/gamemodui/luauihints.h"

#include <memory>
#include <optional>
#include <utility>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/localizer/locstring.h"
#include "engine/velloc/luax.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/mod/groupmanagerbase.h"
#include "game/gamemod/mod/markermanager.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "game/gamemod/scripting/modparmtraits.h"
#include "game/gamemodui/bindings/bindingcommanderwargear.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindings/bindingthreatarrows.h"
#include "game/gamemodui/hintpointmanager.h"
#include "game/gamemodui/infopointregistry.h"
#include "game/gamemodui/luaui.h"
#include "game/gamemodui/luauicallbacks.h"
#include "game/gamemodui/modui.h"
#include "shared/velloc/binding/locstringparmtraits.h"
#include "shared/velloc/binding/luabind.h"

// ---------------------------------------------------------------------------------------------
// Hint point callbacks

HintPointCallbacks& HintPointCallbacks::Instance()
{
    // Built on first use, which the language makes thread-safe, and shared by the script functions
    // and the click handling.
    static HintPointCallbacks callbacks;
    return callbacks;
}

void HintPointCallbacks::Set(uint32_t hintId, std::string callback)
{
    std::lock_guard lock(m_mutex);
    // A second call for the same id replaces the name it had.
    m_names[hintId] = std::move(callback);
}

void HintPointCallbacks::Remove(uint32_t hintId)
{
    std::lock_guard lock(m_mutex);
    m_names.erase(hintId);
}

// The names go but the click hook stays installed, so hints added afterwards work without setting
// it again.
void HintPointCallbacks::Clear()
{
    std::lock_guard lock(m_mutex);
    m_names.clear();
}

// Returns a copy, since the entry may be erased as soon as the lock is released. An unknown id and
// an id stored with an empty name look the same to the caller: both give an empty string.
std::string HintPointCallbacks::Find(uint32_t hintId) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_names.find(hintId);
    return found != m_names.end() ? found->second : std::string();
}

// An empty hook switches clicks off, as OnHintPointClicked then returns false. A click that has
// already left the lock holds its own copy and still runs the old hook.
void HintPointCallbacks::SetClickHook(ClickHook hook)
{
    std::lock_guard lock(m_mutex);
    m_hook = std::move(hook);
}

// True means that the hook was called; what the hook made of the name is not reported.
bool HintPointCallbacks::OnHintPointClicked(uint32_t hintId) const
{
    // The manager is asked before m_mutex is taken, so its lookup never runs under this lock. A
    // name left behind for a vanished hint is thereby ignored.
    if (HintPointManager::Instance().FindHintPoint(hintId) == nullptr)
    {
        return false;  // removed, or gone with the interface
    }
    std::string name;
    ClickHook hook;
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_names.find(hintId);
        if (found == m_names.end() || found->second.empty() || !m_hook)
        {
            return false;
        }
        // Both are copied so that they stay valid after the lock ends, even if another thread
        // erases the name or replaces the hook in the meantime.
        name = found->second;
        hook = m_hook;
    }
    // Outside the lock: the hook may ask for names again.
    hook(name, static_cast<int>(hintId));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Resource kickers

ResourceKickerSwitches& ResourceKickerSwitches::Instance()
{
    static ResourceKickerSwitches switches;
    return switches;
}

bool ResourceKickerSwitches::IsEnabled(int32_t type) const
{
    // An unknown type reads as disabled. The test also keeps a value such as -1 from indexing
    // m_enabled.
    if (type < 0 || type >= kResourceTypes)
    {
        return false;
    }
    std::lock_guard lock(m_mutex);
    return m_enabled[type];
}

void ResourceKickerSwitches::SetEnabled(int32_t type, bool enabled)
{
    // An unknown type is ignored silently here; EnableResourceTypeKicker tests the same range
    // beforehand to give the script an error.
    if (type < 0 || type >= kResourceTypes)
    {
        return;
    }
    std::lock_guard lock(m_mutex);
    m_enabled[type] = enabled;
}

// The switches live as long as the process, so what one match turned off would carry over into the
// next without this call.
void ResourceKickerSwitches::Reset()
{
    std::lock_guard lock(m_mutex);
    for (bool& enabled : m_enabled)
    {
        enabled = true;
    }
}

namespace
{
// ---------------------------------------------------------------------------------------------
// Callbacks

// The global name of the script's function, allowed for the callback order; an anonymous one is
// a script error.
std::string CallbackName(const Velloc::RefFunction& callback)
{
    // Throws for a nameless function, so a caller that starts with this has created nothing when
    // the script error is raised.
    return RequireCallbackName(callback);
}

// ---------------------------------------------------------------------------------------------
// Info points

unsigned AddInfoPoint(ModPlayer* player, uint32_t targetId, int32_t kind, float range, bool visible,
                      Velloc::RefFunction callback)
{
    // The returned name is dropped: the call is here for its check and for allowing the name.
    // Unlike the hint points, the registry receives the function reference itself, so this must
    // run before the move below gives the callback away.
    CallbackName(callback);
    return static_cast<unsigned>(InfoPointRegistry::Instance().Add(player, targetId, kind, range,
                                                                   std::move(callback), visible));
}

unsigned InfoPointAddToSGroup(ModPlayer* player, SGroupRef group, float range, bool visible,
                              Velloc::RefFunction callback)
{
    // A null group is passed on as id 0 and not refused here. The kind tells the registry what
    // sort of object the id belongs to.
    return AddInfoPoint(player, group.group != nullptr ? group.group->GetID() : 0,
                        InfoPointRecord::Kind_SquadGroup, range, visible, std::move(callback));
}

unsigned InfoPointAddToEGroup(ModPlayer* player, EGroupRef group, float range, bool visible,
                              Velloc::RefFunction callback)
{
    return AddInfoPoint(player, group.group != nullptr ? group.group->GetID() : 0,
                        InfoPointRecord::Kind_EntityGroup, range, visible, std::move(callback));
}

unsigned InfoPointAddToMarker(ModPlayer* player, const MarkerObj* marker, float range, bool visible,
                              Velloc::RefFunction callback)
{
    // A null marker becomes id 0, just as a null group does.
    return AddInfoPoint(player, marker != nullptr ? marker->id : 0, InfoPointRecord::Kind_Marker,
                        range, visible, std::move(callback));
}

void InfoPointSetVisible(int id, bool visible)
{
    InfoPointRegistry::Instance().SetVisible(id, visible);
}

void InfoPointRemove(int id)
{
    InfoPointRegistry::Instance().Remove(id);
}

void InfoPointRemoveAll()
{
    InfoPointRegistry::Instance().Clear();
}

// ---------------------------------------------------------------------------------------------
// Hint points

// A new hint point without a script reference (the name is kept beside it).
unsigned AddHintPoint(HintPointType type, uint32_t targetId, bool show, std::string callback,
                      const LocString& text, int32_t objectiveId,
                      const std::optional<Math::Vector3f>& position, const Math::Vector3f& offset)
{
    // The manager gets an empty reference where a callback could go, so a click has to pass
    // through HintPointCallbacks.
    const uint32_t id = HintPointManager::Instance().AddHintPoint(
        type, targetId, Velloc::RefBase(), show, text, objectiveId, position, offset);
    // The id exists only once the manager has made the point, so the name comes second. A click
    // falling between the two steps finds no name and is reported as not handled.
    HintPointCallbacks::Instance().Set(id, std::move(callback));
    return id;
}

unsigned HintPointAddToSGroup(SGroupRef group, bool show, Velloc::RefFunction callback,
                              LocString text, Math::Vector3f offset)
{
    // Resolved before anything is added, so an unnamed function leaves no hint point behind.
    std::string name = CallbackName(callback);
    // A null group still produces a hint point, with target id 0, whereas a null squad or entity
    // in the functions below produces none. Group hints carry objective 0 and no position.
    return AddHintPoint(HintPointType::SGroup, group.group != nullptr ? group.group->GetID() : 0,
                        show, std::move(name), text, 0, std::nullopt, offset);
}

unsigned HintPointAddToEGroup(EGroupRef group, bool show, Velloc::RefFunction callback,
                              LocString text, Math::Vector3f offset)
{
    std::string name = CallbackName(callback);
    return AddHintPoint(HintPointType::EGroup, group.group != nullptr ? group.group->GetID() : 0,
                        show, std::move(name), text, 0, std::nullopt, offset);
}

unsigned HintPointAddToPosition(Math::Vector3f position, bool show, Velloc::RefFunction callback,
                                LocString text, Math::Vector3f offset, int objectiveId)
{
    std::string name = CallbackName(callback);
    // This is the one kind that passes a position; its target id is 0 because the point is tied to
    // no object.
    return AddHintPoint(HintPointType::Position, 0, show, std::move(name), text, objectiveId,
                        position, offset);
}

unsigned HintPointAddToSquad(Squad* squad, bool show, Velloc::RefFunction callback, LocString text,
                             Math::Vector3f offset, int objectiveId)
{
    // The callback is judged before the squad, so an unnamed function is an error even when the
    // squad is null, and a named one is allowed although no hint follows.
    std::string name = CallbackName(callback);
    if (squad == nullptr)
    {
        // Neither the manager nor the name table has been touched at this point.
        return 0;
    }
    return AddHintPoint(HintPointType::Squad, squad->GetID(), show, std::move(name), text,
                        objectiveId, std::nullopt, offset);
}

unsigned HintPointAddToEntity(Entity* entity, bool show, Velloc::RefFunction callback,
                              LocString text, Math::Vector3f offset, int objectiveId)
{
    // Same order as for a squad: the callback is checked first, then a null entity ends the call
    // with 0.
    std::string name = CallbackName(callback);
    if (entity == nullptr)
    {
        return 0;
    }
    return AddHintPoint(HintPointType::Entity, entity->GetID(), show, std::move(name), text,
                        objectiveId, std::nullopt, offset);
}

void HintPointSetVisible(int id, bool visible)
{
    // Script ids arrive signed while the manager's are unsigned, so -1 is passed on as 4294967295.
    HintPointManager::Instance().SetHintPointVisible(static_cast<uint32_t>(id), visible);
}

void HintPointRemove(int id)
{
    // Undoes both halves of AddHintPoint. The point goes first, so a click in between already
    // fails the manager's lookup; the name has to follow, or it would stay in the table for an id
    // that is gone.
    HintPointManager::Instance().RemoveHintPoint(static_cast<uint32_t>(id));
    HintPointCallbacks::Instance().Remove(static_cast<uint32_t>(id));
}

void HintPointRemoveAll()
{
    // The same order as for a single hint: first the points, then their names.
    HintPointManager::Instance().RemoveAllHintPoints();
    HintPointCallbacks::Instance().Clear();
}

// ---------------------------------------------------------------------------------------------
// Button hints

constexpr unsigned kInvalidGroupId = 0xFFFFFFFFu;

// The kind of blueprint a button hint's id counts in, by hint type.
constexpr int32_t kHintBlueprintTypes[HintPointManager::kBlueprintHintTypes] = {
    BGT_Ability,
    BGT_Upgrade,
    BGT_Squad,
};

// Used twice for each button hint, by CheckHint during the script's call and again by
// ButtonHintTask when it runs. Null covers a missing manager and a type outside the table as well
// as a group that was not found.
const PropertyBagGroup* FindHintBlueprint(int32_t type, unsigned groupId)
{
    const PropertyBagGroupManager* blueprints = PropertyBagGroupManager::Instance();
    // The range test has to come before the type indexes kHintBlueprintTypes below.
    if (blueprints == nullptr || type < 0 || type >= HintPointManager::kBlueprintHintTypes)
    {
        return nullptr;
    }
    return blueprints->GetGroup(kHintBlueprintTypes[type], groupId);
}

// The script's checks of a button hint, before anything is queued.
void CheckHint(int type, unsigned groupId)
{
    // Tested apart from the id so that the script learns which argument was wrong;
    // FindHintBlueprint would answer null for either.
    if (type < 0 || type >= HintPointManager::kBlueprintHintTypes)
    {
        ThrowLuaBindingException("Invalid UIHintPointType.");
    }
    // The invalid id is refused before any lookup. Without a blueprint manager every id ends in
    // this error too, since the lookup then gives null.
    if (groupId == kInvalidGroupId || FindHintBlueprint(type, groupId) == nullptr)
    {
        ThrowLuaBindingException("Invalid PBG ID.");
    }
}

// A change of the hint tables, by hint type and blueprint id.
class ButtonHintTask : public TaskInterface::Task
{
public:
    // Display uses the type, the id and the seconds, Remove only the type and the id, Anonymous
    // only the seconds.
    enum class Kind
    {
        Display,
        Remove,
        Anonymous,
    };
    ButtonHintTask(Kind kind, int32_t type, unsigned groupId, float seconds)
        : m_kind(kind), m_type(type), m_groupId(groupId), m_seconds(seconds)
    {
    }
    int GetChannel() const override { return TaskInterface::TC_Presentation; }
    void Execute() override
    {
        HintPointManager& hints = HintPointManager::Instance();
        // Handled ahead of the blueprint lookup because such a hint has no blueprint: its task
        // carries group id 0, which must not be taken for a real one.
        if (m_kind == Kind::Anonymous)
        {
            hints.SetAnonymousHintTimer(m_seconds);
            return;
        }
        // Looked up again because the task keeps an id and not a pointer. If the blueprint has
        // gone since CheckHint, nothing is changed.
        const PropertyBagGroup* blueprint = FindHintBlueprint(m_type, m_groupId);
        if (blueprint == nullptr)
        {
            return;
        }
        if (m_kind == Kind::Remove)
        {
            hints.RemoveBlueprintHint(m_type, blueprint);
            return;
        }
        // The build-tech binding is marked by the manager; the wargear list reads the hints too.
        hints.SetBlueprintHint(m_type, blueprint, m_seconds);
        // The refresh is requested after the hint is stored, so the list reads the new value.
        // Without the wargear binding the hint is set all the same.
        if (auto* wargear =
                FindHUDBinding<BindingCommanderWargear>(BindingHostField::CommanderWargear))
        {
            wargear->SetNeedsRefresh();
        }
    }

private:
    Kind m_kind;
    int32_t m_type;
    unsigned m_groupId;
    float m_seconds;
};

void DisplayHint(int type, unsigned groupId, float seconds)
{
    // The check throws within the script's call, before anything is queued; once the task runs,
    // that call is over and could no longer receive an error.
    CheckHint(type, groupId);
    LuaUI::AddTask(
        std::make_unique<ButtonHintTask>(ButtonHintTask::Kind::Display, type, groupId, seconds));
}

void RemoveHint(int type, unsigned groupId)
{
    CheckHint(type, groupId);
    // The 0.0f merely fills the parameter, as Execute does not read the seconds of a removal.
    LuaUI::AddTask(
        std::make_unique<ButtonHintTask>(ButtonHintTask::Kind::Remove, type, groupId, 0.0f));
}

void DisplayAnonymousHint(int type, float seconds)
{
    // 0 is the one anonymous type accepted. Execute does not look at it again, and only the
    // seconds reach the manager.
    if (type != 0)
    {
        ThrowLuaBindingException("Invalid UIAnonymousHintPointType.");
    }
    LuaUI::AddTask(
        std::make_unique<ButtonHintTask>(ButtonHintTask::Kind::Anonymous, type, 0, seconds));
}

// ---------------------------------------------------------------------------------------------
// Threat arrows

// The threat arrow's new wish, by the target's id; nothing without the HUD's binding.
class ThreatArrowTask : public TaskInterface::Task
{
public:
    // Selects the call made on the binding and with it the fields that count: Entity ignores
    // m_show, and Hide ignores the id and all three flags.
    enum class Kind
    {
        Squad,
        Entity,
        Hide,
    };
    ThreatArrowTask(Kind kind, uint32_t id, bool show, bool inward, bool blue)
        : m_kind(kind), m_id(id), m_show(show), m_inward(inward), m_blue(blue)
    {
    }
    int GetChannel() const override { return TaskInterface::TC_Presentation; }
    void Execute() override
    {
        // Fetched on each run and never kept, so a HUD rebuilt between queueing and running is not
        // reached through an old pointer.
        auto* arrows = FindHUDBinding<BindingThreatArrows>(BindingHostField::ThreatArrows);
        if (arrows == nullptr)
        {
            return;
        }
        switch (m_kind)
        {
            case Kind::Squad:
                // A false m_show comes this way too: a squad's arrow is switched off through its
                // own id, while HideArrow below takes no id.
                arrows->SetSquadArrow(m_id, m_show, m_inward, m_blue);
                break;
            case Kind::Entity:
                arrows->SetEntityArrow(m_id, m_inward, m_blue);
                break;
            case Kind::Hide:
                arrows->HideArrow();
                break;
        }
    }

private:
    Kind m_kind;
    uint32_t m_id;
    bool m_show;
    bool m_inward;
    bool m_blue;
};

// The three squad functions differ only in the flags they fix for inward and blue: (false, false),
// (true, false) and (false, true). An arrow that is both inward and blue can be asked for only
// through the entity function.
void QueueSquadArrow(Squad* squad, bool show, bool inward, bool blue)
{
    // A null squad queues nothing, even when show is false, so the arrows stay as they are.
    if (squad == nullptr)
    {
        return;
    }
    // The id is read now, while the script's squad pointer is valid, and the task never holds the
    // pointer itself.
    LuaUI::AddTask(std::make_unique<ThreatArrowTask>(ThreatArrowTask::Kind::Squad, squad->GetID(),
                                                     show, inward, blue));
}

void ShowThreatArrow(bool show, Squad* squad)
{
    QueueSquadArrow(squad, show, false, false);
}

void ShowThreatArrowIn(bool show, Squad* squad)
{
    QueueSquadArrow(squad, show, true, false);
}

void ShowBlueThreatArrow(bool show, Squad* squad)
{
    QueueSquadArrow(squad, show, false, true);
}

void ShowEntityThreatArrow(Entity* entity, bool inward, bool blue)
{
    if (entity == nullptr)
    {
        return;
    }
    // The entity function has no show argument; the true fills a field that Execute does not read
    // for this kind.
    LuaUI::AddTask(std::make_unique<ThreatArrowTask>(ThreatArrowTask::Kind::Entity, entity->GetID(),
                                                     true, inward, blue));
}

void HideEntityThreatArrow()
{
    // Hiding goes through the same channel as showing and does not act at once. The 0 and the
    // flags are placeholders.
    LuaUI::AddTask(
        std::make_unique<ThreatArrowTask>(ThreatArrowTask::Kind::Hide, 0, false, false, false));
}

// ---------------------------------------------------------------------------------------------
// Resource kickers

void EnableResourceTypeKicker(int type, bool enabled)
{
    // Valid types run from 0 to kResourceTypes - 1. Testing here turns what SetEnabled would
    // ignore into a script error.
    if (type < 0 || type >= ResourceKickerSwitches::kResourceTypes)
    {
        ThrowLuaBindingException("UI_EnableResourceTypeKicker: Invalid resourceType");
    }
    // No task is involved: the switch changes within the script's call, and IsEnabled sees it from
    // then on.
    ResourceKickerSwitches::Instance().SetEnabled(type, enabled);
}
}  // namespace

void RegisterLuaUIHints(LuaUI& library, Velloc& state)
{
    using LuaBinding::Bind;
    // The strings are the names scripts call, so changing one breaks scripts, while renaming the
    // C++ function behind it does not. Arguments and their order follow from each function's
    // signature, and the traits headers included above supply the conversions for types such as
    // groups, markers and LocString. The order of these lines does not matter, as no binding
    // depends on another.
    library.StoreLuaBindingObj(state, Bind(state, "InfoPoint_AddToSGroup", &InfoPointAddToSGroup));
    library.StoreLuaBindingObj(state, Bind(state, "InfoPoint_AddToEGroup", &InfoPointAddToEGroup));
    library.StoreLuaBindingObj(state, Bind(state, "InfoPoint_AddToMarker", &InfoPointAddToMarker));
    library.StoreLuaBindingObj(state,
                               Bind(state, "InfoPoint_SetVisibleInternal", &InfoPointSetVisible));
    library.StoreLuaBindingObj(state, Bind(state, "InfoPoint_RemoveInternal", &InfoPointRemove));
    library.StoreLuaBindingObj(state, Bind(state, "InfoPoint_RemoveAll", &InfoPointRemoveAll));
    library.StoreLuaBindingObj(state, Bind(state, "HintPoint_AddToSGroup", &HintPointAddToSGroup));
    library.StoreLuaBindingObj(state, Bind(state, "HintPoint_AddToEGroup", &HintPointAddToEGroup));
    library.StoreLuaBindingObj(state,
                               Bind(state, "HintPoint_AddToPosition", &HintPointAddToPosition));
    library.StoreLuaBindingObj(state, Bind(state, "HintPoint_AddToSquad", &HintPointAddToSquad));
    library.StoreLuaBindingObj(state, Bind(state, "HintPoint_AddToEntity", &HintPointAddToEntity));
    library.StoreLuaBindingObj(state,
                               Bind(state, "HintPoint_SetVisibleInternal", &HintPointSetVisible));
    library.StoreLuaBindingObj(state, Bind(state, "HintPoint_RemoveInternal", &HintPointRemove));
    library.StoreLuaBindingObj(state, Bind(state, "HintPoint_RemoveAll", &HintPointRemoveAll));
    library.StoreLuaBindingObj(state, Bind(state, "UI_ShowThreatArrow", &ShowThreatArrow));
    library.StoreLuaBindingObj(state, Bind(state, "UI_ShowThreatArrowIn", &ShowThreatArrowIn));
    library.StoreLuaBindingObj(state, Bind(state, "UI_ShowBlueThreatArrow", &ShowBlueThreatArrow));
    library.StoreLuaBindingObj(state,
                               Bind(state, "UI_ShowEntityThreatArrow", &ShowEntityThreatArrow));
    library.StoreLuaBindingObj(state,
                               Bind(state, "UI_HideEntityThreatArrow", &HideEntityThreatArrow));
    library.StoreLuaBindingObj(
        state, Bind(state, "UI_EnableResourceTypeKicker", &EnableResourceTypeKicker));
    library.StoreLuaBindingObj(state, Bind(state, "UI_DisplayHint", &DisplayHint));
    library.StoreLuaBindingObj(state, Bind(state, "UI_RemoveHint", &RemoveHint));
    library.StoreLuaBindingObj(state,
                               Bind(state, "UI_DisplayAnonymousHint", &DisplayAnonymousHint));
}
