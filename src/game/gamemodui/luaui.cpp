/*
 * Gives scripts their user interface library: Register sets the constants in a Lua state and binds
 * the functions, and Unregister takes the state off the count. Functions that touch panels, cues,
 * tabs or pings check their arguments and queue a task, which looks up its target when it runs and
 * does nothing if that is gone. Win warnings go straight to a store shared by the installed
 * states, tickers go out as game events, and kickers go into the kicker queue. The mutex guards
 * the installation count, the warnings pointer, the ping counter and the generation.
 */
#include "game/gamemodui/luaui.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <string_view>
#include <utility>

#include "engine/base/utf.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/localizer/locstring.h"
#include "engine/platform/input.h"
#include "engine/velloc/lualibman.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/scripting/modparmtraits.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "game/gamemodui/bindings/bindingeventcues.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindings/bindingsquadtabs.h"
#include "game/gamemodui/eventcues/uieventcuemanager.h"
#include "game/gamemodui/gameeventkickers.h"
#include "game/gamemodui/luauicallbacks.h"
#include "game/gamemodui/luauihiddenpositions.h"
#include "game/gamemodui/luauihints.h"
#include "game/gamemodui/luauihud.h"
#include "game/gamemodui/luauiobjectives.h"
#include "game/gamemodui/luauiselection.h"
#include "game/gamemodui/luauispeech.h"
#include "game/gamemodui/modui.h"
#include "game/gamemodui/panels/minimappanel.h"
#include "game/gamemodui/panels/squadtabspanel.h"
#include "game/gamemodui/uigameeventhandler.h"
#include "game/gamemodui/uikeys.h"
#include "game/gamemodui/uiwarnings.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sfmoviemanager.h"
#include "shared/velloc/binding/locstringparmtraits.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
struct Constant
{
    const char* name;
    int value;
};

// In the order the library sets them (the hint point types come last).
constexpr Constant kConstants[] = {
    {"DEBUG_SELECTOR", 0},
    {"DEBUG_COMBATZONES", 1},
    {"CHECK_OFFCAMERA", 0},
    {"CHECK_IN_FOW", 1},
    {"CHECK_BOTH", 2},
    {"PITEM_Upgrade", 0},
    {"PITEM_PlayerUpgrade", 4},
    {"PITEM_Spawn", 1},
    {"PITEM_SquadUpgrade", 2},
    {"PITEM_SquadReinforce", 3},
    {"GE_ConstructionComplete", 4},
    {"GE_BuildSquadComplete", 22},
    {"GE_UpgradeComplete", 1},
    {"GE_InfoPointActivated", 109},
    {"GE_StrategicPointChanged", 26},
    {"GE_PlayerSitRep", 80},
    {"GE_NonGlobalCamoDetected", 30},
    {"GE_PlayerDonation", 75},
    {"GE_PlayerDropped", 101},
    {"GE_PlayerKilled", 70},
    {"GE_PlayerCheat", 72},
    {"GE_PlayerHostMigrated", 102},
    {"GE_PlayerSkipNIS", 103},
    {"GE_TeammateAnswerToConcede", 104},
    {"GE_AITakeOver", 105},
    {"GE_CustomUIEvent", 108},
    {"OT_Primary", 0},
    {"OT_Secondary", 1},
    {"OS_Off", 0},
    {"OS_Incomplete", 1},
    {"OS_Complete", 2},
    {"OS_Failed", 3},
    {"FN_OnShow", 0},
    {"FN_OnSelect", 1},
    {"FN_OnActivate", 2},
    {"FN_OnCounterDisplay", 3},
    {"CP_Selected", 0},
    {"CP_StartedPlacing", 1},
    {"CP_FinishedPlacing", 2},
    {"PT_Attack", 0},
    {"PT_Defend", 0},
    {"PT_PointOfInterest", 0},
    {"PT_Generic", 0},
    {"PT_PrimaryObjective", 1},
    {"PT_SecondaryObjective", 6},
};

// The blip types 0 to 45; the highlights' names after the first twelve, weak then strong.
constexpr std::array<const char*, 12> kBlipTypes = {
    "BT_GeneralPing",      "BT_CombatPing",     "BT_PowerPing",        "BT_SelectionPing",
    "BT_BuildingBoomPing", "BT_AbilityPing",    "BT_ObjectivePrimary", "BT_ObjectiveSecondary",
    "BT_AttackHerePing",   "BT_DefendHerePing", "BT_CaptureHerePing",  "BT_UI_Minimap",
};
// The position in this list decides the number a script sees, and SetConstants walks it twice, so
// a name added or moved shifts both the weak and the strong values after it.
constexpr std::array<const char*, 17> kHighlights = {
    "CommandBtn",      "SquadIcon",     "SquadControl",  "UpgradeBtn",  "Objective",
    "EventCue",        "TacmapBtn",     "AbilityBtn",    "ProdQueue",   "SelectAllShield",
    "ResourceReadout", "PopCapReadout", "SelectionArea", "CommandArea", "UnitPortraitArea",
    "TacMapExitBtn",   "ContinueBtn",
};

constexpr Constant kRelations[] = {
    {"TC_Self", 0},
    {"TC_Ally", 1},
    {"TC_Enemy", 2},
    {"TC_Neutral", 3},
};
constexpr Constant kHintPointTypes[] = {
    {"UIHPT_Ability", 0},
    {"UIHPT_Upgrade", 1},
    {"UIHPT_Build", 2},
    {"UIAHPT_Unload", 0},
};

// Building a string_view from a null pointer is undefined, so a null name becomes an empty view
// here. The warning functions and Cut rely on this for their script arguments.
std::string_view NameOf(const char* name)
{
    return name != nullptr ? std::string_view(name) : std::string_view();
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Wide strings

bool LuaBinding::ParmTraits<ScriptWideString>::Pop(ScriptWideString& out, lua_State* state,
                                                   int index)
{
    // Two forms are accepted: a plain Lua string in UTF-8, or a table whose metatable has the
    // field "metatype" equal to "wstring" and which holds the UTF-8 text at index 1. Anything else
    // returns false with `out` untouched.
    if (lua_type(state, index) == LUA_TSTRING)
    {
        size_t length = 0;
        const char* text = lua_tolstring(state, index, &length);
        out.text = base::Utf8ToUtf16(std::string_view(text, length));
        return true;
    }
    // lua_getmetatable pushes nothing when there is no metatable, so this early return has nothing
    // to pop.
    if (lua_type(state, index) != LUA_TTABLE || lua_getmetatable(state, index) == 0)
    {
        return false;
    }
    lua_getfield(state, -1, "metatype");
    size_t typeLength = 0;
    const char* type =
        lua_type(state, -1) == LUA_TSTRING ? lua_tolstring(state, -1, &typeLength) : nullptr;
    // The comparison is made before the pop, because the characters belong to the Lua string and
    // are only sure to stay while it is on the stack. The pop then removes both the field and the
    // metatable.
    const bool wide = type != nullptr && std::string_view(type, typeLength) == "wstring";
    lua_pop(state, 2);
    if (!wide)
    {
        return false;
    }
    // The stack is back at its starting height here, so `index` names the table again even if it
    // is negative. A wide-string table without a string at index 1 is still accepted and gives
    // empty text.
    lua_rawgeti(state, index, 1);
    out.text.clear();
    if (lua_type(state, -1) == LUA_TSTRING)
    {
        size_t length = 0;
        const char* text = lua_tolstring(state, -1, &length);
        out.text = base::Utf8ToUtf16(std::string_view(text, length));
    }
    lua_pop(state, 1);
    return true;
}

void LuaBinding::ParmTraits<ScriptWideString>::Push(const ScriptWideString& value, lua_State* state)
{
    // The value goes back to the script as a plain UTF-8 string, not as a "wstring" table; Pop
    // accepts either. The explicit length keeps zero characters inside the text.
    const std::string text = base::Utf16ToUtf8(value.text);
    lua_pushlstring(state, text.data(), text.size());
}

// ---------------------------------------------------------------------------------------------
// The library

LuaUI::LuaUI()
{
    // The library enters itself under its name on construction, and the destructor takes out the
    // same pair. Since Instance makes the object on first use, the library is not listed until
    // something has called it.
    LuaLibMan::AddLibrary(kName, this);
}

LuaUI::~LuaUI()
{
    LuaLibMan::RemLibrary(kName, this);
}

LuaUI& LuaUI::Instance()
{
    static LuaUI library;
    return library;
}

// Returns a copy of the shared pointer, taken under the lock. A caller can go on using the store
// after the lock is released, even if the last Unregister resets the member meanwhile. The result
// is null while no state is installed, so each caller checks it.
std::shared_ptr<UIWarnings> LuaUI::GetWarnings()
{
    LuaUI& library = Instance();
    std::lock_guard lock(library.m_mutex);
    return library.m_warnings;
}

void LuaUI::SetConstants(Velloc& state)
{
    for (const Constant& constant : kConstants)
    {
        state.SetNumber(constant.name, constant.value);
    }
    // One counter runs through all three groups, so the values follow from the list lengths. The
    // 12 plain types take 0 to 11, the 17 weak highlights 12 to 28 and the 17 strong ones 29 to
    // 45. BT_UI_Weak_CommandBtn is therefore 12 and BT_UI_Strong_CommandBtn is 29.
    int type = 0;
    for (const char* name : kBlipTypes)
    {
        state.SetNumber(name, type++);
    }
    for (const char* strength : {"BT_UI_Weak_", "BT_UI_Strong_"})
    {
        for (const char* highlight : kHighlights)
        {
            state.SetNumber((std::string(strength) + highlight).c_str(), type++);
        }
    }
    for (const Constant& constant : kRelations)
    {
        state.SetNumber(constant.name, constant.value);
    }
}

bool LuaUI::Register(Velloc& state)
{
    {
        // The first installed state starts a new store of warnings, sets the ping ids back and
        // raises the generation; later states share what is there. If A and then B register, B
        // finds the count at 1 and sees A's warnings. The new generation lets ping tasks tell the
        // reused ids from those of the installation before.
        std::lock_guard lock(m_mutex);
        if (m_installed++ == 0 || m_warnings == nullptr)
        {
            m_warnings = std::make_shared<UIWarnings>();
            m_lastPingId = 0;
            ++m_generation;
        }
    }
    SetConstants(state);
    using LuaBinding::Bind;
    // Each binding ties a script name to a member function of this object, so the library must
    // outlive the states it is registered in. Scripts call by these names: changing one breaks the
    // scripts that use it.
    StoreLuaBindingObj(state, Bind(state, "WinWarning_Add", this, &LuaUI::WinWarningAdd));
    StoreLuaBindingObj(state, Bind(state, "WinWarning_Remove", this, &LuaUI::WinWarningRemove));
    StoreLuaBindingObj(state, Bind(state, "WinWarning_Exists", this, &LuaUI::WinWarningExists));
    StoreLuaBindingObj(state, Bind(state, "WinWarning_SetText", this, &LuaUI::WinWarningSetText));
    StoreLuaBindingObj(state, Bind(state, "WinWarning_SetTextAndNumber", this,
                                   &LuaUI::WinWarningSetTextAndNumber));
    StoreLuaBindingObj(state, Bind(state, "WinWarning_PublishLoseReminder", this,
                                   &LuaUI::WinWarningPublishLoseReminder));
    StoreLuaBindingObj(state, Bind(state, "WinWarning_SetTickerUpdated", this,
                                   &LuaUI::WinWarningSetTickerUpdated));
    StoreLuaBindingObj(state, Bind(state, "WinWarning_UpdateTickerWinningAndLosing", this,
                                   &LuaUI::WinWarningUpdateTickerWinningAndLosing));
    StoreLuaBindingObj(state, Bind(state, "WinWarning_UpdateTeamTicker", this,
                                   &LuaUI::WinWarningUpdateTeamTicker));
    StoreLuaBindingObj(state, Bind(state, "WinWarning_FastFinishUpdate", this,
                                   &LuaUI::WinWarningFastFinishUpdate));
    StoreLuaBindingObj(state, Bind(state, "UIWarning_Show", this, &LuaUI::UIWarningShow));
    StoreLuaBindingObj(state, Bind(state, "UI_CreateEventCueTutorialWithImages", this,
                                   &LuaUI::CreateEventCueTutorialWithImages));
    StoreLuaBindingObj(
        state, Bind(state, "UI_CreateEventCueTutorial", this, &LuaUI::CreateEventCueTutorial));
    StoreLuaBindingObj(state, Bind(state, "UI_CreateEventCueWithPosition", this,
                                   &LuaUI::CreateEventCueWithPosition));
    StoreLuaBindingObj(state, Bind(state, "UI_CreateEventCueNonClickable", this,
                                   &LuaUI::CreateEventCueNonClickable));
    StoreLuaBindingObj(state, Bind(state, "UI_ClearEventCues", this, &LuaUI::ClearEventCues));
    StoreLuaBindingObj(state,
                       Bind(state, "UI_EnableEventCueType", this, &LuaUI::EnableEventCueType));
    StoreLuaBindingObj(state, Bind(state, "UI_CreatePing", this, &LuaUI::CreatePing));
    StoreLuaBindingObj(state, Bind(state, "UI_RemovePing", this, &LuaUI::RemovePing));
    StoreLuaBindingObj(state, Bind(state, "UI_SetPingPosition", this, &LuaUI::SetPingPosition));
    StoreLuaBindingObj(state, Bind(state, "Game_HasLocalPlayer", this, &LuaUI::GameHasLocalPlayer));
    StoreLuaBindingObj(state, Bind(state, "Game_GetLocalPlayer", this, &LuaUI::GameGetLocalPlayer));
    StoreLuaBindingObj(state, Bind(state, "UI_IsKeyDown", this, &LuaUI::IsKeyDown));
    StoreLuaBindingObj(
        state, Bind(state, "UI_CreateSquadKickerMessage", this, &LuaUI::CreateSquadKickerMessage));
    StoreLuaBindingObj(state, Bind(state, "UI_CreateEntityKickerMessage", this,
                                   &LuaUI::CreateEntityKickerMessage));
    StoreLuaBindingObj(state, Bind(state, "UI_CreateSquadKickerMessageEx", this,
                                   &LuaUI::CreateSquadKickerMessageEx));
    StoreLuaBindingObj(state, Bind(state, "UI_CreateEntityKickerMessageEx", this,
                                   &LuaUI::CreateEntityKickerMessageEx));
    StoreLuaBindingObj(state,
                       Bind(state, "UI_ShowLevelUpKickers", this, &LuaUI::ShowLevelUpKickers));
    StoreLuaBindingObj(state, Bind(state, "UI_AddSquadTab", this, &LuaUI::AddSquadTab));
    StoreLuaBindingObj(state, Bind(state, "UI_RemoveSquadTab", this, &LuaUI::RemoveSquadTab));
    StoreLuaBindingObj(state, Bind(state, "UI_AddMinionTab", this, &LuaUI::AddMinionTab));
    // The panel switches share one signature, so a table of names and member pointers binds them
    // in a loop. Two chat names lead to the same function.
    const struct
    {
        const char* name;
        void (LuaUI::*show)(bool);
    } panels[] = {
        {"UI_ShowSelectionPanel", &LuaUI::ShowSelectionPanel},
        {"UI_ShowIntelEventsPanel", &LuaUI::ShowIntelEventsPanel},
        {"UI_ShowMenuButtonPanel", &LuaUI::ShowMenuButtonPanel},
        {"UI_ShowVeskPanel", &LuaUI::ShowVeskPanel},
        {"UI_ShowMiniMapPanel", &LuaUI::ShowMiniMapPanel},
        {"UI_ShowObjectivesPanel", &LuaUI::ShowObjectivesPanel},
        {"UI_ShowSquadTabs", &LuaUI::ShowSquadTabs},
        {"UI_ShowDecorators", &LuaUI::ShowDecorators},
        {"UI_ShowInGameChatPanel", &LuaUI::ShowInGameChatPanel},
        {"UI_ShowInGameChatPanelMP", &LuaUI::ShowInGameChatPanel},
        {"UI_ShowPauseMenu", &LuaUI::ShowPauseMenu},
    };
    for (const auto& panel : panels)
    {
        StoreLuaBindingObj(state, Bind(state, panel.name, this, panel.show));
    }
    // The function families kept in files of their own, one line each.
    RegisterLuaUIHints(*this, state);
    RegisterLuaUIHud(*this, state);
    RegisterLuaUIObjectives(*this, state);
    RegisterLuaUICallbacks(*this, state);
    RegisterLuaUISelection(*this, state);
    RegisterLuaUIHiddenPositions(*this, state);
    RegisterLuaUISpeech(*this, state);
    // The hint point types are set after the functions.
    for (const Constant& constant : kHintPointTypes)
    {
        state.SetNumber(constant.name, constant.value);
    }
    return true;
}

bool LuaUI::Unregister(Velloc& state)
{
    {
        std::lock_guard lock(m_mutex);
        // Only the last state to leave drops the warnings: with two installed, the first
        // Unregister takes the count from 2 to 1 and keeps them, and the second reaches 0 and lets
        // them go. The test for a positive count keeps a surplus call from taking it below zero,
        // which would upset the first-installation test in Register.
        if (m_installed > 0 && --m_installed == 0)
        {
            m_warnings.reset();
        }
    }
    return LuaLibrary::Unregister(state);
}

// ---------------------------------------------------------------------------------------------
// Win warnings

void LuaUI::WinWarningAdd(const char* name, ModPlayer* /*player*/, const char* /*second*/,
                          ScriptWideString /*wide*/, LocString text)
{
    const std::shared_ptr<UIWarnings> warnings = GetWarnings();
    if (warnings == nullptr)
    {
        return;
    }
    // Names are the keys by which the other warning functions find an entry, so a name in use is
    // reported as a script error and not replaced. Without a store the call has already returned,
    // with no error.
    if (warnings->Exists(NameOf(name)))
    {
        ThrowLuaBindingException("Win warning with name %s already exists. Names must be unique.",
                                 name);
    }
    UIWarnings::Warning warning;
    warning.name = std::string(NameOf(name));
    warning.text = std::move(text);
    warnings->Add(warning);
}

void LuaUI::WinWarningRemove(const char* name)
{
    if (const std::shared_ptr<UIWarnings> warnings = GetWarnings())
    {
        warnings->Remove(NameOf(name));
    }
}

bool LuaUI::WinWarningExists(const char* name)
{
    const std::shared_ptr<UIWarnings> warnings = GetWarnings();
    // Answers false both for an unknown name and when no warnings store exists, so a script cannot
    // tell the two apart.
    return warnings != nullptr && warnings->Exists(NameOf(name));
}

void LuaUI::WinWarningSetText(const char* name, LocString text)
{
    if (const std::shared_ptr<UIWarnings> warnings = GetWarnings())
    {
        warnings->SetText(NameOf(name), text);
    }
}

void LuaUI::WinWarningSetTextAndNumber(const char* name, LocString text, int number)
{
    if (const std::shared_ptr<UIWarnings> warnings = GetWarnings())
    {
        warnings->SetTextAndNumber(NameOf(name), text, number);
    }
}

void LuaUI::UIWarningShow(LocString text)
{
    if (const std::shared_ptr<UIWarnings> warnings = GetWarnings())
    {
        warnings->ShowGeneral(text);
    }
}

// ---------------------------------------------------------------------------------------------
// Tickers

namespace
{
// The event is dropped without notice when there is no event system. The callers are script
// functions that return nothing, so the script does not learn of it.
void Post(const GameEventSys::Event& event)
{
    if (GameEventSys* events = GameEventSys::Instance())
    {
        events->SendEvent(event);
    }
}
}  // namespace

void LuaUI::WinWarningPublishLoseReminder(ModPlayer* player, long value)
{
    Target target;
    // A null player is allowed: the target then stays as constructed, and the event still goes
    // out. The same target fills both target arguments of the event.
    if (player != nullptr)
    {
        target.SetPlayer(*player);
    }
    Post(CustomUIGameEvent(player, kLoseReminderKind, static_cast<int32_t>(value), target, target,
                           0.0f));
}

void LuaUI::WinWarningSetTickerUpdated(unsigned team, long value, long previous)
{
    // The ticker events share one layout: team, value, second team, second value, seconds. This
    // one has a single team, so the second team is 0 and the previous value travels in the second
    // value's place; whoever handles the event must read it by its type.
    Post(TickerGameEvent(GameEventSys::GE_TickerUpdated, team, static_cast<int32_t>(value), 0,
                         static_cast<int32_t>(previous), 0.0f));
}

void LuaUI::WinWarningUpdateTickerWinningAndLosing(unsigned winner, long winning, unsigned loser,
                                                   long losing)
{
    // Here both pairs are in use, the winner with its value first and the loser with its value
    // second, so swapping the pairs would swap the standing.
    Post(TickerGameEvent(GameEventSys::GE_TickerStanding, winner, static_cast<int32_t>(winning),
                         loser, static_cast<int32_t>(losing), 0.0f));
}

void LuaUI::WinWarningUpdateTeamTicker(unsigned team, long value)
{
    Post(TickerGameEvent(GameEventSys::GE_TeamTicker, team, static_cast<int32_t>(value), 0, 0,
                         0.0f));
}

void LuaUI::WinWarningFastFinishUpdate(float seconds)
{
    // Only the seconds carry meaning in this event; the teams and values are filled with 0.
    Post(TickerGameEvent(GameEventSys::GE_TickerFastFinish, 0, 0, 0, 0, seconds));
}

// ---------------------------------------------------------------------------------------------
// Panels

bool LuaUI::AddTask(std::unique_ptr<TaskInterface::Task> task)
{
    // Takes ownership of the task. Without a game or a task interface the task is destroyed unrun
    // when the function returns, and the answer is false; otherwise a positive result from the
    // interface counts as accepted. The script functions here ignore the answer, so their calls
    // have no effect when no game is there.
    ModGameInterface* game = ModGameInterface::Instance();
    TaskInterface* tasks = game != nullptr ? game->GetTaskInterface() : nullptr;
    return tasks != nullptr && tasks->AddTask(std::move(task)) > 0;
}

namespace
{
// The panel slots and the layers their movies are queued in.
constexpr int32_t kSelectionSlot = 0;
constexpr int32_t kIntelEventsSlot = 1;
constexpr int32_t kMenuButtonSlot = 2;
constexpr int32_t kPauseMenuSlot = 3;
constexpr int32_t kVeskSlot = 4;
constexpr int32_t kMiniMapSlot = 5;
constexpr int32_t kObjectivesSlot = 21;
constexpr int32_t kSquadTabsSlot = 27;
constexpr int32_t kChatSlot = 31;
constexpr int32_t kHUDLayer = 1;
constexpr int32_t kDialogLayer = 6;
constexpr int32_t kDecoratorLayer = 0;

// Shows or hides the panel of a slot, found in its layer when the task runs; nothing when the
// panel is not there. The decorators' whole layer when `slot` is kWholeLayer.
class ShowPanelTask : public TaskInterface::Task
{
public:
    static constexpr int32_t kWholeLayer = -1;

    ShowPanelTask(int32_t slot, int32_t layer, bool show)
        : m_slot(slot), m_layer(layer), m_show(show)
    {
    }
    int GetChannel() const override { return TaskInterface::TC_Presentation; }
    void Execute() override
    {
        SFMovieManager* movies = SFMovieManager::Instance();
        if (movies == nullptr)
        {
            return;
        }
        // The whole-layer case has to be split off first, since -1 is a marker and not a slot with
        // a movie id. It switches the layer itself, without looking for any single movie.
        if (m_slot == kWholeLayer)
        {
            movies->SetLayerVisible(m_layer, m_show);
            return;
        }
        LuaUI::SetPanelVisible(m_slot, m_layer, m_show);
    }

private:
    int32_t m_slot;
    int32_t m_layer;
    bool m_show;
};

// The one way by which the show functions below queue their change. The task carries only numbers
// and a flag, so it holds no movie that could go away before it runs.
void QueueShowPanel(int32_t slot, int32_t layer, bool show)
{
    LuaUI::AddTask(std::make_unique<ShowPanelTask>(slot, layer, show));
}
}  // namespace

bool LuaUI::SetPanelVisible(int32_t slot, int32_t layer, bool show)
{
    SFMovieManager* movies = SFMovieManager::Instance();
    const int32_t id = GetPanelMovieID(slot);
    // A movie id of 0 means the slot has no movie, and the search is skipped. The movie must also
    // be in the given layer: a panel queued in another layer is not found, and the result is
    // false. Nothing is remembered for later, so hiding a panel before its movie exists has no
    // effect on it once it opens.
    SFMovie* movie = movies != nullptr && id != 0 ? movies->FindMovieInLayer(id, layer) : nullptr;
    if (movie == nullptr)
    {
        return false;
    }
    movie->SetVisible(show);
    return true;
}

void LuaUI::ShowSelectionPanel(bool show)
{
    QueueShowPanel(kSelectionSlot, kHUDLayer, show);
}

void LuaUI::ShowIntelEventsPanel(bool show)
{
    QueueShowPanel(kIntelEventsSlot, kDialogLayer, show);
}

void LuaUI::ShowMenuButtonPanel(bool show)
{
    QueueShowPanel(kMenuButtonSlot, kHUDLayer, show);
}

void LuaUI::ShowVeskPanel(bool show)
{
    QueueShowPanel(kVeskSlot, kHUDLayer, show);
}

void LuaUI::ShowMiniMapPanel(bool show)
{
    QueueShowPanel(kMiniMapSlot, kHUDLayer, show);
}

void LuaUI::ShowObjectivesPanel(bool show)
{
    QueueShowPanel(kObjectivesSlot, kHUDLayer, show);
}

void LuaUI::ShowSquadTabs(bool show)
{
    QueueShowPanel(kSquadTabsSlot, kHUDLayer, show);
}

void LuaUI::ShowDecorators(bool show)
{
    // Decorators have no slot of their own here, so the marker hides or shows everything in layer
    // 0.
    QueueShowPanel(ShowPanelTask::kWholeLayer, kDecoratorLayer, show);
}

void LuaUI::ShowInGameChatPanel(bool show)
{
    QueueShowPanel(kChatSlot, kHUDLayer, show);
}

void LuaUI::ShowPauseMenu(bool show)
{
    // The movies belong to the main thread: the pause menu too goes by task.
    QueueShowPanel(kPauseMenuSlot, kDialogLayer, show);
}

// ---------------------------------------------------------------------------------------------
// Event cues

namespace
{
constexpr size_t kMaxCueName = 127;    // icons and pictures
constexpr size_t kMaxCueSpeech = 255;  // the speech's name

std::string Cut(const char* text, size_t most)
{
    // A null pointer gives an empty string. The limit counts bytes, and a string of exactly `most`
    // bytes is kept whole: with a limit of 127, a name of 130 bytes loses its last 3.
    std::string cut(NameOf(text));
    if (cut.size() > most)
    {
        cut.resize(most);
    }
    return cut;
}

// The manager belongs to the event handler, which belongs to the user interface, and either may be
// absent. The pointer is looked up again for each task and not kept, since it is only good as long
// as the handler is.
UIEventCueManager* FindCueManager()
{
    ModUI* ui = ModUI::Instance();
    UIGameEventHandler* handler = ui != nullptr ? ui->GetEventHandler() : nullptr;
    return handler != nullptr ? &handler->GetEventCueManager() : nullptr;
}

// A cue for the list, with or without a place; the allies-only check is made when it runs,
// between steps.
class AddCueTask : public TaskInterface::Task
{
public:
    // The position, the entity and the allies-only flag count only when `positional` is true;
    // callers without a place pass zeros and false.
    AddCueTask(EventCueRequest request, bool positional, const Math::Vector3f& position,
               uint32_t entity, bool alliesOnly)
        : m_request(std::move(request)),
          m_positional(positional),
          m_position(position),
          m_entity(entity),
          m_alliesOnly(alliesOnly)
    {
    }
    int GetChannel() const override { return TaskInterface::TC_SimulationFrame; }
    void Execute() override
    {
        auto* list = FindHUDBinding<BindingEventCues>(BindingHostField::EventCues);
        if (list == nullptr)
        {
            return;
        }
        if (!m_positional)
        {
            list->AddCue(m_request);
            return;
        }
        // The test is made at the time the task runs, so it goes by the relationship at that
        // moment and not by the one when the script made the call. A cue that fails it is dropped,
        // not kept for later.
        if (m_alliesOnly && !IsAllyEntity())
        {
            return;
        }
        list->AddPositionalCue(m_request, m_position, m_entity, false);
    }

private:
    bool IsAllyEntity() const
    {
        const ModWorld* world = ModWorld::Instance();
        const ModGameInterface* game = ModGameInterface::Instance();
        const Player* local = game != nullptr ? game->GetLocalPlayer() : nullptr;
        const Entity* entity = world != nullptr ? world->GetEntityFromID(m_entity) : nullptr;
        // The entity was kept as an id, so one that has left the world by now resolves to null and
        // gives false. The null tests must stay in front: a non-null entity also proves that
        // `world` is not null before the alliance is read. The relationship must be exactly
        // R_ALLY; neutral or undefined is not enough.
        return entity != nullptr && local != nullptr &&
               world->GetAlliance().GetRelationshipByID(local->GetID(), entity->GetOwnerID()) ==
                   ModAlliance::R_ALLY;
    }

    EventCueRequest m_request;
    bool m_positional;
    Math::Vector3f m_position;
    uint32_t m_entity;
    bool m_alliesOnly;
};

// The event-cue manager's clear, or its switch of one game event type.
class CueManagerTask : public TaskInterface::Task
{
public:
    // A negative type, the default, stands for clearing all cues, so one class serves both calls.
    // Type 0 is a real event type and goes to the switch.
    explicit CueManagerTask(int type = -1, bool enabled = false) : m_type(type), m_enabled(enabled)
    {
    }
    int GetChannel() const override { return TaskInterface::TC_SimulationFrame; }
    void Execute() override
    {
        UIEventCueManager* cues = FindCueManager();
        if (cues == nullptr)
        {
            return;
        }
        if (m_type < 0)
        {
            cues->Clear();
            return;
        }
        cues->SetEventTypeEnabled(m_type, m_enabled);
    }

private:
    int m_type;
    bool m_enabled;
};

// Fills in what the cue functions have in common, the cut icon name and the alert text. The rest
// of the request keeps its default values, so a cue is a tutorial only where the caller sets the
// flag.
EventCueRequest MakeRequest(const char* icon, const LocString& text)
{
    EventCueRequest request;
    request.info.icon = Cut(icon, kMaxCueName);
    request.info.alertText = text;
    return request;
}
}  // namespace

void LuaUI::CreateEventCueTutorialWithImages(const char* icon, LocString text,
                                             LocString description, const char* left,
                                             const char* centre, const char* right,
                                             const char* speech)
{
    EventCueRequest request = MakeRequest(icon, text);
    request.info.helpTextDescription = std::move(description);
    request.tutorial = true;
    // The places in the array are fixed as left, centre, right. A picture the script leaves null
    // becomes an empty name in its own place, and the others do not move up.
    request.pictures[0] = Cut(left, kMaxCueName);
    request.pictures[1] = Cut(centre, kMaxCueName);
    request.pictures[2] = Cut(right, kMaxCueName);
    request.speech = Cut(speech, kMaxCueSpeech);
    AddTask(std::make_unique<AddCueTask>(std::move(request), false, Math::Vector3f{}, 0, false));
}

void LuaUI::CreateEventCueTutorial(const char* icon, LocString text, LocString description)
{
    EventCueRequest request = MakeRequest(icon, text);
    request.info.helpTextDescription = std::move(description);
    request.tutorial = true;
    AddTask(std::make_unique<AddCueTask>(std::move(request), false, Math::Vector3f{}, 0, false));
}

void LuaUI::CreateEventCueWithPosition(const char* icon, LocString text, Math::Vector3f position,
                                       unsigned entity, bool alliesOnly)
{
    // Of the functions that create cues, this is the only one that passes a place and the only one
    // that can limit the cue to allies. The entity goes by id, unchecked here; without the
    // allies-only flag the id is handed on as it is.
    AddTask(
        std::make_unique<AddCueTask>(MakeRequest(icon, text), true, position, entity, alliesOnly));
}

void LuaUI::CreateEventCueNonClickable(const char* icon, LocString text)
{
    AddTask(
        std::make_unique<AddCueTask>(MakeRequest(icon, text), false, Math::Vector3f{}, 0, false));
}

void LuaUI::ClearEventCues()
{
    // The default arguments give the type -1, which the task takes as the order to clear.
    AddTask(std::make_unique<CueManagerTask>());
}

void LuaUI::EnableEventCueType(int type, bool enabled)
{
    // The lower bound matters beyond plain validation: a negative type passed on to CueManagerTask
    // would clear all cues in place of switching one type. kMaxEventCueType itself is still
    // accepted.
    if (type < 0 || type > kMaxEventCueType)
    {
        ThrowLuaBindingException("UI_EnableEventCueType: Invalid game event type.");
    }
    AddTask(std::make_unique<CueManagerTask>(type, enabled));
}

// ---------------------------------------------------------------------------------------------
// Squad tabs

namespace
{
// A change of the squad tabs' lists, by squad ids; nothing without the tabs' panel.
class SquadTabTask : public TaskInterface::Task
{
public:
    enum class Kind
    {
        Add,
        Remove,
        AddMinion,
    };
    // Squads are held by id and not by pointer, because a squad may be gone by the time the task
    // runs. The owner is read only for AddMinion and the value not for Remove; callers pass 0 for
    // what is unused.
    SquadTabTask(Kind kind, uint32_t squad, uint32_t owner, int32_t value)
        : m_kind(kind), m_squad(squad), m_owner(owner), m_value(value)
    {
    }
    int GetChannel() const override { return TaskInterface::TC_Presentation; }
    void Execute() override
    {
        auto* tabs = FindHUDBinding<BindingSquadTabs>(BindingHostField::SquadTabs);
        // Both the list and the panel's movie must be there. A change that comes while either is
        // missing is lost, as nothing queues it again.
        if (tabs == nullptr || GetPanelMovieID(SquadTabsPanel::kPanelSlot) == 0)
        {
            return;
        }
        switch (m_kind)
        {
            case Kind::Add:
                tabs->AddSquadTab(m_squad, m_value);
                break;
            case Kind::Remove:
                tabs->RemoveSquadTab(m_squad);
                break;
            case Kind::AddMinion:
                // The order of arguments turns round here: the list wants the owner first and then
                // the minion, while the task holds the minion as its squad.
                tabs->AddMinionTab(m_owner, m_squad, m_value);
                break;
        }
    }

private:
    Kind m_kind;
    uint32_t m_squad;
    uint32_t m_owner;
    int32_t m_value;
};
}  // namespace

void LuaUI::AddSquadTab(Squad* squad, int value)
{
    // The extra information is asked for only when the blueprint is a squad's. A squad without
    // such information gets its tab; only information that says allowSquadTab is false refuses it.
    // The squad is read here, in the script call, so that the task needs nothing but the id.
    const PropertyBagGroup* blueprint = squad != nullptr ? squad->GetBlueprint() : nullptr;
    const SquadUIExtInfo* info = blueprint != nullptr && blueprint->GetType() == BGT_Squad
                                     ? GetSquadUIExtInfo(squad)
                                     : nullptr;
    if (squad == nullptr || (info != nullptr && !info->allowSquadTab))
    {
        return;
    }
    AddTask(std::make_unique<SquadTabTask>(SquadTabTask::Kind::Add, squad->GetID(), 0, value));
}

void LuaUI::RemoveSquadTab(Squad* squad)
{
    if (squad != nullptr)
    {
        AddTask(std::make_unique<SquadTabTask>(SquadTabTask::Kind::Remove, squad->GetID(), 0, 0));
    }
}

void LuaUI::AddMinionTab(Squad* minion, Squad* owner, int value)
{
    // Both squads must exist, as their ids are read at once. The allowSquadTab flag that
    // AddSquadTab respects is not asked for a minion.
    if (minion != nullptr && owner != nullptr)
    {
        AddTask(std::make_unique<SquadTabTask>(SquadTabTask::Kind::AddMinion, minion->GetID(),
                                               owner->GetID(), value));
    }
}

// ---------------------------------------------------------------------------------------------
// Pings

namespace
{
// The minimap's ping of each script ping id (main thread, the tasks only), for the scenario
// state of one installation: a task of a newer one starts the map afresh.
struct PanelPingMap
{
    int generation = 0;
    std::map<int, int32_t> pings;
};
std::map<int, int32_t>& PanelPings(int generation)
{
    static PanelPingMap map;
    // Script ping ids start again from 1 with each new generation. Without this reset, id 1 of a
    // new installation could find the entry that id 1 of the last one left, and move or remove the
    // wrong minimap ping.
    if (map.generation != generation)
    {
        map.generation = generation;
        map.pings.clear();
    }
    return map.pings;
}

class PingTask : public TaskInterface::Task
{
public:
    enum class Kind
    {
        Create,
        Remove,
        Move,
    };
    PingTask(Kind kind, int generation, int id, int type, const Math::Vector3f& position)
        : m_kind(kind), m_generation(generation), m_id(id), m_type(type), m_position(position)
    {
    }
    int GetChannel() const override { return TaskInterface::TC_Presentation; }
    void Execute() override
    {
        ModUI* ui = ModUI::Instance();
        MiniMapPanel* panel = ui != nullptr ? ui->GetMiniMapPanel() : nullptr;
        std::map<int, int32_t>& pings = PanelPings(m_generation);
        if (m_kind == Kind::Create)
        {
            // The panel numbers its pings itself, so the map ties the script's id to the panel's.
            // Without a panel no entry is made, and later moves or removals of that id find
            // nothing and end quietly.
            if (panel != nullptr)
            {
                pings[m_id] = panel->AddPing(m_position, m_type);
            }
            return;
        }
        const auto found = pings.find(m_id);
        if (found == pings.end())
        {
            return;
        }
        if (panel != nullptr && m_kind == Kind::Move)
        {
            panel->SetPingPosition(found->second, m_position);
            return;
        }
        // A removal comes here, and so does a move whose panel is gone. Either way the entry is
        // erased, and the panel is told only if it still exists. A script may therefore remove the
        // same id twice: the second task finds no entry.
        if (panel != nullptr)
        {
            panel->RemovePing(found->second);
        }
        pings.erase(found);
    }

private:
    Kind m_kind;
    int m_generation;
    int m_id;
    int m_type;
    Math::Vector3f m_position;
};
}  // namespace

int LuaUI::CreatePing(int type, float x, float z)
{
    // A refused type returns -1 before the counter is touched, so it uses up no id. Ids given out
    // are positive, which keeps the two apart.
    if (type < 0)
    {
        return -1;
    }
    int id = 0;
    int generation = 0;
    {
        // The id and the generation are read under one lock so that they belong to the same
        // installation; read apart, a Register in between could pair an old id with the new
        // generation. The first ping after a new installation gets 1. The lock ends before the
        // task is queued.
        std::lock_guard lock(m_mutex);
        id = ++m_lastPingId;
        generation = m_generation;
    }
    AddTask(std::make_unique<PingTask>(PingTask::Kind::Create, generation, id, type,
                                       Math::Vector3f{x, 0.0f, z}));
    // The id is returned at once, before the minimap has a ping for it. It is returned even if the
    // task was not accepted, and then later calls with it have no effect.
    return id;
}

void LuaUI::RemovePing(int id)
{
    // The id is not checked here: an unknown one is left for the task to ignore. The generation is
    // the current one, so an id kept by a script from an earlier installation is looked up among
    // the pings of the present one.
    AddTask(
        std::make_unique<PingTask>(PingTask::Kind::Remove, Generation(), id, 0, Math::Vector3f{}));
}

void LuaUI::SetPingPosition(int id, float x, float z)
{
    AddTask(std::make_unique<PingTask>(PingTask::Kind::Move, Generation(), id, 0,
                                       Math::Vector3f{x, 0.0f, z}));
}

int LuaUI::Generation() const
{
    std::lock_guard lock(m_mutex);
    return m_generation;
}

// ---------------------------------------------------------------------------------------------
// Kickers

namespace
{
// Null without a user interface, which SquadKicker and EntityKicker take as nothing to do.
KickerQueue* FindKickers()
{
    ModUI* ui = ModUI::Instance();
    return ui != nullptr ? ui->GetKickerQueue() : nullptr;
}

// A value that is no number gives 0 (a cast of it would be undefined).
uint8_t ColourByte(float value)
{
    // Negative values become 0 and values above 255 become 255; the fraction is cut off, not
    // rounded. So 300 gives 255, 254.9 gives 254 and -3 gives 0. The comparison is written as
    // greater than zero because it is false for a NaN, which then takes the 0 branch.
    return value > 0.0f ? static_cast<uint8_t>(std::min(value, 255.0f)) : uint8_t{0};
}

void SquadKicker(const Squad* squad, const LocString& text, uint32_t colour)
{
    KickerQueue* kickers = FindKickers();
    // A squad without members gets no text. Unlike the panel and cue functions, this puts the text
    // into the queue within the script's call, with no task between.
    if (kickers != nullptr && squad != nullptr && squad->GetMemberCount() > 0)
    {
        // The queue takes the colour as a signed number. An alpha of 128 or more sets the top bit,
        // so such a colour arrives as a negative value with the same bits.
        kickers->QueueSquadText(squad->GetID(), text, static_cast<int32_t>(colour),
                                GetUIKeys().defaultKicker);
    }
}

void EntityKicker(const Entity* entity, const LocString& text, uint32_t colour)
{
    KickerQueue* kickers = FindKickers();
    // The state is tested when the message is queued, not when it is shown, so an entity that dies
    // in between has already passed.
    if (kickers != nullptr && entity != nullptr && entity->IsAliveAndSpawned())
    {
        kickers->QueueEntityText(entity->GetID(), text, static_cast<int32_t>(colour),
                                 GetUIKeys().defaultKicker, 0, -1);
    }
}

// The game-event handler's level-up kicker switch.
class LevelUpKickersTask : public TaskInterface::Task
{
public:
    explicit LevelUpKickersTask(bool show) : m_show(show) {}
    int GetChannel() const override { return TaskInterface::TC_Presentation; }
    void Execute() override
    {
        ModUI* ui = ModUI::Instance();
        // The switch is set on the event handler alive when the task runs. Without one the wish is
        // lost, and a handler made later starts with its own setting.
        if (UIGameEventHandler* handler = ui != nullptr ? ui->GetEventHandler() : nullptr)
        {
            handler->SetShowLevelUpKickers(m_show);
        }
    }

private:
    bool m_show;
};
}  // namespace

uint32_t LuaUI::MakeKickerColour(float red, float green, float blue, float alpha)
{
    // Packs the bytes as alpha, red, green, blue from the top down, though the arguments come with
    // alpha last. The parts run from 0 to 255, not 0 to 1: red 255, green 128, blue 0, alpha 255
    // give 0xFFFF8000, while a red of 1.0 gives only 1. Each byte is widened before its shift so
    // that the alpha does not go into the sign bit of an int.
    return (uint32_t{ColourByte(alpha)} << 24) | (uint32_t{ColourByte(red)} << 16) |
           (uint32_t{ColourByte(green)} << 8) | uint32_t{ColourByte(blue)};
}

void LuaUI::CreateSquadKickerMessage(ModPlayer* /*player*/, Squad* squad, LocString text)
{
    SquadKicker(squad, text, kDefaultKickerColour);
}

void LuaUI::CreateEntityKickerMessage(ModPlayer* /*player*/, Entity* entity, LocString text)
{
    EntityKicker(entity, text, kDefaultKickerColour);
}

// The player and the last number are accepted but not used. They stay in the signature because the
// binding takes the script's arguments from it, so dropping one would change how scripts must call
// the function.
void LuaUI::CreateSquadKickerMessageEx(ModPlayer* /*player*/, Squad* squad, LocString text,
                                       float red, float green, float blue, float alpha,
                                       float /*unused*/)
{
    SquadKicker(squad, text, MakeKickerColour(red, green, blue, alpha));
}

void LuaUI::CreateEntityKickerMessageEx(ModPlayer* /*player*/, Entity* entity, LocString text,
                                        float red, float green, float blue, float alpha,
                                        float /*unused*/)
{
    EntityKicker(entity, text, MakeKickerColour(red, green, blue, alpha));
}

void LuaUI::ShowLevelUpKickers(bool show)
{
    // Goes by task, unlike the kicker texts above, because it changes a setting of the event
    // handler and adds nothing to the queue.
    AddTask(std::make_unique<LevelUpKickersTask>(show));
}

// ---------------------------------------------------------------------------------------------
// Local answers

bool LuaUI::GameHasLocalPlayer()
{
    // Asks the same question as GameGetLocalPlayer, so the two agree as long as the user interface
    // does not change between the calls.
    return GameGetLocalPlayer() != nullptr;
}

Player* LuaUI::GameGetLocalPlayer()
{
    ModUI* ui = ModUI::Instance();
    // The answer comes from the user interface, not from the game interface that the cue task
    // asks. Without a user interface there is no local player, and scripts get null.
    return ui != nullptr ? ui->GetLocalPlayer() : nullptr;
}

bool LuaUI::IsKeyDown(const char* key)
{
    // Only the first byte of the string counts as the key's code, so "Space" asks about the same
    // key as "S". A null or empty string gives code 0. The cast to unsigned char keeps bytes above
    // 127 from becoming negative codes where char is signed.
    const auto code = static_cast<unsigned char>(key != nullptr ? key[0] : '\0');
    return Plat::Input::IsKeyPressed(static_cast<Plat::InputKey>(code));
}
