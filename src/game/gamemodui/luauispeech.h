#pragma once

// The "modui" functions that make scripted scenes speak, skip their events, play an animatic
// and tune the combat music. The lines go to the talking head as tasks of the presentation
// (queue 0); the functions marked "waits" also give the scenario's event queue a subtitle wait
// object for the line, so that the running scripted event goes on only once it was spoken:
//
//   NIS_PlaySpeech(locID, seconds)                                    waits
//   Subtitle_PlaySpeech(actor, locID, voiceOnly, hold, blockInput, sticky, text2, nameID,
//                       queue)                                        waits
//   Subtitle_PlaySquadSpeech(squad, actor, locID, voiceOnly, hold, blockInput, sticky, text2,
//                            nameID)                                  waits, positioned voice
//   Subtitle_PlaySquadSpeechRadiolized(the same nine)                 waits, voice not placed
//   Subtitle_PlaySpeechAt(locID, x, y, sticky, text2)                 waits
//   Subtitle_EndCurrentSpeech(), Subtitle_UnstickCurrentSpeech()
//
// A queue flag of false stops the current line and drops every queued one before the new line
// is queued; the others queue behind. A blocking line leaves the world view's modes.
//
//   Game_SkipEvent(), Game_SkipAllEvents(deleteQueued)   the event skip acts at once, the talking
//                                                        head stops at the next presentation task
//   UI_EnableEventSkip(enabled)                          Escape may skip scripted events
//   UI_PlayAnimatic(name)                                the full-screen display plays the clip;
//                                                        the match's steps are held until it ends
//   Sound_SetMusicCombatDebug(), Sound_SetMusicCombatFactor(v), Sound_SetMusicFilterFactor(v),
//   Sound_SetMusicCombatMinDistance(v), Sound_SetMusicCombatMaxDistance(v),
//   Sound_SetAndLockMusicCombatValue(v), Sound_UnlockMusicCombatValue()
//   Sound_DisableSpeechEvent(event), Sound_PreCacheSinglePlayerSpeech(folder)
//   Misc_SetSpeechDebugEnabled(display, on), Misc_GetSpeechDebugEnabled(display) -> bool
//                                                        display 0: the file selector's debug
//                                                        display (switched by a task, answered
//                                                        at once as last asked), 1: the combat
//                                                        zones' display (at once)
//
// The talking head, the music intensity and the scenario's event queue belong to others; the
// functions reach them through the interfaces below, which their owners install (none
// installed: the call's work is dropped; the event queue is then the scenario's own event
// system, VeskEventSystem, when a world lives). The hold on the match's steps goes through the step
// hook; it is given back on every way an animatic ends: its end, a skip, the interface's
// destruction (ReleaseScriptAnimaticHold), and a later clip that fails to open (the display
// has closed the one before); a clip that fails to open never takes it.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class LuaUI;
class SubtitleWaitObj;
class Velloc;

// One scripted line as the talking head gets it. Texts are kept to 255 characters.
struct ScriptSpeechLine
{
    static constexpr size_t kTextSize = 256;
    static constexpr uint32_t kNoSpeaker = 0xFFFFFFFFu;

    uint32_t speaker = kNoSpeaker;  // the entity whose voice it is
    std::array<char, kTextSize> actor{};
    std::array<char, kTextSize> secondText{};
    float duration = 0.0f;
    uint32_t placement = 0;  // 1: shown at `x`, `y`
    float x = 0.0f;
    float y = 0.0f;
    uint32_t locID = 0;
    bool showText = true;
    bool sticky = false;
    bool hold = false;
    bool blockInput = false;
    bool holdCopy = false;      // the first of the two bytes the talking head does not read
    bool fromSubtitle = false;  // the second
    bool positional = false;
    uint32_t actorNameID = 0;
    uint32_t serial = 0;

    // A line with the defaults and the next serial number (thread-safe).
    static ScriptSpeechLine Make();
    static void CopyText(std::array<char, kTextSize>& out, const char* text);
};

// The talking head's part the script functions drive (main thread).
class ScriptSpeechSink
{
public:
    virtual ~ScriptSpeechSink() = default;
    // Queues the line behind the current one.
    virtual void PlayLine(const ScriptSpeechLine& line) = 0;
    virtual void StopAll() = 0;
    // The current line stops and leaves the queue.
    virtual void StopCurrent() = 0;
    // The line at the head of the queue is no longer sticky (nothing with an empty queue).
    virtual void UnstickCurrent() = 0;
};

// The combat music's intensity state of the in-game interface and the combat zones' debug
// display (main thread, except the zones' flag, which their owner guards).
class ScriptMusicSink
{
public:
    virtual ~ScriptMusicSink() = default;
    virtual bool IsDebug() const = 0;
    virtual void SetDebug(bool on) = 0;
    virtual void SetCombatFactor(float value) = 0;
    virtual void SetFilterFactor(float value) = 0;
    virtual void SetMinDistance(float value) = 0;
    virtual void SetMaxDistance(float value) = 0;
    // The immediate intensity stays at `value` until Unlock.
    virtual void SetAndLock(float value) = 0;
    virtual void Unlock() = 0;
    virtual bool IsCombatZonesDebug() const = 0;
    virtual void SetCombatZonesDebug(bool on) = 0;
};

// The scenario's scripted-event queue (the script's thread).
class ScriptEventQueue
{
public:
    virtual ~ScriptEventQueue() = default;
    virtual void SkipEvent() = 0;
    virtual void SkipAllEvents() = 0;
    virtual void DeleteQueuedEvents() = 0;
    // The running event waits until the object is done.
    virtual void AddWaitObject(std::unique_ptr<SubtitleWaitObj> wait) = 0;
};

// What the animatic reaches outside the interface (each may be empty).
struct ScriptAnimaticHooks
{
    // The game session's run flag: false holds its steps.
    std::function<void(bool allowed)> setStepAllowed;
    // The clip's name recorded as seen in the player's profile.
    std::function<void(const char* name)> markVideoSeen;
    // Whether a co-operative campaign network is active (such a show cannot be skipped).
    std::function<bool()> isCoopNetwork;
};

// Null takes an interface back. Any thread; the pointers must outlive their installation.
void SetScriptSpeechSink(ScriptSpeechSink* sink);
void SetScriptMusicSink(ScriptMusicSink* sink);
void SetScriptEventQueue(ScriptEventQueue* queue);
void SetScriptAnimaticHooks(ScriptAnimaticHooks hooks);
// The installed interfaces; null without one.
ScriptSpeechSink* GetScriptSpeechSink();
ScriptMusicSink* GetScriptMusicSink();

// The animatic's end (its end of movie or a skip): the display hidden, the "ANIMATIC" volume
// back to 1 over 1 s and the steps allowed again. Main thread.
void OnScriptAnimaticFinished(int32_t reason);
// Ends an animatic that still holds the steps (the show stopped and hidden, the steps given
// back); nothing otherwise. Main thread.
void ReleaseScriptAnimaticHold();
bool IsScriptAnimaticHolding();
// UI_EnableEventSkip's flag: Escape may skip scripted events (true at start and whenever a
// state installs the library).
bool IsScriptEventSkipEnabled();

// The audio library's name of a speech file the pre-cache found: the path below "sound:" with
// '/' separators and without its extension; empty for a path outside "sound:" or without a
// folder and a file name.
std::string SpeechSoundName(std::string_view path);

void RegisterLuaUISpeech(LuaUI& library, Velloc& state);
