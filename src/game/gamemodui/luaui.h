#pragma once

// The Lua library "modui": what scenario scripts call to drive the in-game interface. It sets
// the library's numeric constants (debug selectors, hidden-position checks, production item
// kinds, game event types, objective types, states and callbacks, construction-menu phases,
// ping and blip types, team relations, hint point types) and binds its functions; the win
// warnings' functions act at once on the set of warnings:
//
//   WinWarning_Add(name, player, text2, wide, text)   a duplicate name is a script error
//   WinWarning_Remove(name), WinWarning_Exists(name) -> bool
//   WinWarning_SetText(name, text), WinWarning_SetTextAndNumber(name, text, number)
//   UIWarning_Show(text)                                a general warning of 3 seconds
//
// and the victory-point tickers' functions post game events for the HUD and the announcer:
//
//   WinWarning_PublishLoseReminder(player, value)       event 108, custom kind 4
//   WinWarning_SetTickerUpdated(team, value, previous)  event 95
//   WinWarning_UpdateTickerWinningAndLosing(winner, value, loser, value)  event 97
//   WinWarning_UpdateTeamTicker(team, value)            event 98
//   WinWarning_FastFinishUpdate(seconds)                event 96
//
// The event cues' functions are tasks run before the next step (with the game events the
// simulation queues):
//
//   UI_CreateEventCueTutorialWithImages(icon, text, description, left, centre, right, speech)
//   UI_CreateEventCueTutorial(icon, text, description)
//   UI_CreateEventCueWithPosition(icon, text, position, entity, alliesOnly)
//   UI_CreateEventCueNonClickable(icon, text)
//   UI_ClearEventCues(), UI_EnableEventCueType(type 0..122, enabled)
//
// Minimap pings, by tasks for the HUD's minimap; the id a script gets is the library's own count
// (from 1 in each scenario state), the same on every machine and in a headless playback:
//
//   UI_CreatePing(type, x, z) -> id (-1 for a negative type), UI_RemovePing(id),
//   UI_SetPingPosition(id, x, z)
//
// Floating texts over units go straight to the interface's kicker requests (any thread):
//
//   UI_CreateSquadKickerMessage(player, squad, text), UI_CreateEntityKickerMessage(player,
//   entity, text), and their ...Ex forms with red, green, blue and alpha (0 to 255) and one
//   number more; UI_ShowLevelUpKickers(show) is a task
//
// Local answers (they differ between machines; a script must not let them change the match):
//
//   Game_HasLocalPlayer() -> bool, Game_GetLocalPlayer() -> player or nil,
//   UI_IsKeyDown(key) -> bool (the key whose code is the string's first character)
//
// The squad tabs' lists change by tasks as well:
//
//   UI_AddSquadTab(squad, value), UI_RemoveSquadTab(squad), UI_AddMinionTab(minion, owner, value)
//
// The HUD's panels are shown and hidden by tasks that the presentation runs after the frame's
// step, in the order the script called them (a panel absent then is left alone):
//
//   UI_ShowSelectionPanel(show), UI_ShowIntelEventsPanel(show), UI_ShowMenuButtonPanel(show),
//   UI_ShowVeskPanel(show), UI_ShowMiniMapPanel(show), UI_ShowObjectivesPanel(show),
//   UI_ShowSquadTabs(show), UI_ShowDecorators(show), UI_ShowInGameChatPanel(show),
//   UI_ShowInGameChatPanelMP(show), UI_ShowPauseMenu(show)
//
// The warnings a script writes and reads back belong to the scenario's state, not to the
// interface: they exist from the moment the library is installed, on every machine and in a
// headless playback alike, so a script's branch on them never depends on whether this machine
// draws a HUD. The in-game interface shows and ages that set (ModUI::GetWarnings).
//
// One library object for the process, made by Instance and added to the library registry.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "engine/math/vector.h"
#include "engine/velloc/luabinding.h"
#include "engine/velloc/lualibrary.h"
#include "shared/assist/taskinterface.h"

class LocString;
class Entity;
class ModPlayer;
class Player;
class Squad;
class UIWarnings;

// A wide-string argument: a Lua string (UTF-8), or a table whose metatable's "metatype" is
// "wstring", read through its element 1 (not a string: the empty text).
struct ScriptWideString
{
    std::u16string text;
};

template <>
struct LuaBinding::ParmTraits<ScriptWideString>
{
    static bool Pop(ScriptWideString& out, lua_State* state, int index);
    static void Push(const ScriptWideString& value, lua_State* state);
    static const char* GetTypeName() { return "std::wstring"; }
};

class LuaUI : public LuaLibrary
{
public:
    static constexpr const char* kName = "modui";
    // The highest game event type a cue can be switched for.
    static constexpr int kMaxEventCueType = 122;
    // The scripts' kicker colour when they give none: opaque yellow.
    static constexpr uint32_t kDefaultKickerColour = 0xFFFFFF00u;
    // The colour word of four numbers, each clamped to 0 to 255 and cut to a byte.
    static uint32_t MakeKickerColour(float red, float green, float blue, float alpha);
    // The custom UI event kind of a lose reminder.
    static constexpr int32_t kLoseReminderKind = 4;

    static LuaUI& Instance();
    ~LuaUI() override;

    bool Register(Velloc& state) override;
    bool Unregister(Velloc& state) override;

    // The set of the scenario's warnings while a state has the library installed; null
    // otherwise. Any thread.
    static std::shared_ptr<UIWarnings> GetWarnings();
    // Hands a task to the match's task queue; false (the task dropped) outside a match.
    static bool AddTask(std::unique_ptr<TaskInterface::Task> task);
    // Shows or hides the panel registered in a panel slot, looked up in the layer it was queued
    // in; false when it is not there. Main thread (from a task).
    static bool SetPanelVisible(int32_t slot, int32_t layer, bool show);

private:
    LuaUI();

    static void SetConstants(Velloc& state);

    // The win warnings' functions.
    void WinWarningAdd(const char* name, ModPlayer* player, const char* second,
                       ScriptWideString wide, LocString text);
    void WinWarningRemove(const char* name);
    bool WinWarningExists(const char* name);
    void WinWarningSetText(const char* name, LocString text);
    void WinWarningSetTextAndNumber(const char* name, LocString text, int number);
    void UIWarningShow(LocString text);
    // The tickers' game events (posted from the scenario's step).
    void WinWarningPublishLoseReminder(ModPlayer* player, long value);
    void WinWarningSetTickerUpdated(unsigned team, long value, long previous);
    void WinWarningUpdateTickerWinningAndLosing(unsigned winner, long winning, unsigned loser,
                                                long losing);
    void WinWarningUpdateTeamTicker(unsigned team, long value);
    void WinWarningFastFinishUpdate(float seconds);
    // The event cues' functions.
    void CreateEventCueTutorialWithImages(const char* icon, LocString text, LocString description,
                                          const char* left, const char* centre, const char* right,
                                          const char* speech);
    void CreateEventCueTutorial(const char* icon, LocString text, LocString description);
    void CreateEventCueWithPosition(const char* icon, LocString text, Math::Vector3f position,
                                    unsigned entity, bool alliesOnly);
    void CreateEventCueNonClickable(const char* icon, LocString text);
    void ClearEventCues();
    void EnableEventCueType(int type, bool enabled);
    // The pings' functions.
    int CreatePing(int type, float x, float z);
    void RemovePing(int id);
    void SetPingPosition(int id, float x, float z);
    int Generation() const;
    // The local answers.
    bool GameHasLocalPlayer();
    Player* GameGetLocalPlayer();
    bool IsKeyDown(const char* key);
    // The kickers' functions.
    void CreateSquadKickerMessage(ModPlayer* player, Squad* squad, LocString text);
    void CreateEntityKickerMessage(ModPlayer* player, Entity* entity, LocString text);
    void CreateSquadKickerMessageEx(ModPlayer* player, Squad* squad, LocString text, float red,
                                    float green, float blue, float alpha, float unused);
    void CreateEntityKickerMessageEx(ModPlayer* player, Entity* entity, LocString text, float red,
                                     float green, float blue, float alpha, float unused);
    void ShowLevelUpKickers(bool show);
    // The squad tabs' functions.
    void AddSquadTab(Squad* squad, int value);
    void RemoveSquadTab(Squad* squad);
    void AddMinionTab(Squad* minion, Squad* owner, int value);
    // The panels' functions.
    void ShowSelectionPanel(bool show);
    void ShowIntelEventsPanel(bool show);
    void ShowMenuButtonPanel(bool show);
    void ShowVeskPanel(bool show);
    void ShowMiniMapPanel(bool show);
    void ShowObjectivesPanel(bool show);
    void ShowSquadTabs(bool show);
    void ShowDecorators(bool show);
    void ShowInGameChatPanel(bool show);
    void ShowPauseMenu(bool show);

    // Both under the mutex: installed from the scenario's thread, read by the interface.
    mutable std::mutex m_mutex;
    std::shared_ptr<UIWarnings> m_warnings;
    int m_lastPingId = 0;  // the scripts' ping ids
    int m_generation = 0;  // counts the installations that made a fresh set
    int m_installed = 0;   // the states that have the library
};
