/*
 * Implements the speech, subtitle, event-skip, animatic and music functions for scripts, and holds
 * the interfaces they act on. A speech call fills a ScriptSpeechLine and hands it to QueueLine,
 * which wraps it in a presentation task; a line that waits goes on to the event queue inside a
 * wait object. Sinks, queue and hooks sit behind one mutex and are fetched at the moment of use.
 * An animatic stops the simulation steps from RunAnimatic until OnScriptAnimaticFinished or
 * ReleaseScriptAnimaticHold, and that hold belongs to the main thread.
 */
#include "game/gamemodui/luauispeech.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <mutex>
#include <string_view>
#include <utility>

#include "engine/corvane/squad/squad.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "engine/murmel/murmel.h"
#include "engine/murmel/singleton.h"
#include "engine/murmel/volumemanager.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/veskeventsystem.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "game/gamemodui/luaui.h"
#include "game/gamemodui/modui.h"
#include "game/gamemodui/panels/fullscreendisplaypanel.h"
#include "game/gamemodui/speechfileselector.h"
#include "game/gamemodui/speechmanager.h"
#include "game/gamemodui/speechtuning.h"
#include "game/gamemodui/subtitlewaitobj.h"
#include "game/gamemodui/worldviewsm.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"
#include "shared/velloc/binding/luaargs.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
constexpr const char* kAnimaticGroup = "ANIMATIC";
constexpr const char* kVolumeOwner = "LUA";
// The numbers scripts pass as the display argument of the speech debug functions, so changing them
// changes what existing scripts mean.
constexpr int kDebugSelector = 0;
constexpr int kDebugCombatZones = 1;

// The installed interfaces, under one lock (installed from any thread, used from the
// presentation's tasks and the script's thread).
std::mutex g_mutex;
// Not owned. The lock covers the pointers only, as the getters return them after unlocking;
// whoever installs an object has to keep it alive while tasks may still use it.
ScriptSpeechSink* g_speech = nullptr;
ScriptMusicSink* g_music = nullptr;
ScriptEventQueue* g_events = nullptr;
// Each hook may be empty and is tested before it is called.
ScriptAnimaticHooks g_animatic;

std::atomic<uint32_t> g_serial{0};
std::atomic<bool> g_eventSkip{true};
// The file selector's display as the scripts last asked for it; the selector itself is switched
// by a presentation task, as the speech manager uses it on the main thread.
std::atomic<bool> g_selectorDebug{false};
// Main thread: whether an animatic holds the steps.
bool g_holding = false;

// The lock is released before the caller uses the sink. Sink methods thus run unlocked and may
// call the setters without deadlocking on g_mutex.
ScriptSpeechSink* Speech()
{
    std::lock_guard lock(g_mutex);
    return g_speech;
}

ScriptMusicSink* Music()
{
    std::lock_guard lock(g_mutex);
    return g_music;
}

// Without an installed queue the scenario's own event system takes the waits and the skips.
class WorldEventQueue final : public ScriptEventQueue
{
public:
    // The world's event system is looked up for each call, so this one static object serves one
    // match after another and does nothing between them.
    void SkipEvent() override
    {
        if (VeskEventSystem* events = WorldEvents())
        {
            events->SkipEvent();
        }
    }
    void SkipAllEvents() override
    {
        if (VeskEventSystem* events = WorldEvents())
        {
            events->SkipAllEvents();
        }
    }
    void DeleteQueuedEvents() override
    {
        if (VeskEventSystem* events = WorldEvents())
        {
            events->DeleteQueuedEvents();
        }
    }
    void AddWaitObject(std::unique_ptr<SubtitleWaitObj> wait) override
    {
        if (VeskEventSystem* events = WorldEvents())
        {
            // Without a world the wait object is destroyed when this function returns, together
            // with what it owns, and the line is not spoken.
            events->AddWaitObject(std::move(wait));
        }
    }

private:
    static VeskEventSystem* WorldEvents()
    {
        ModWorld* world = ModWorld::Instance();
        return world != nullptr ? &world->GetEventSystem() : nullptr;
    }
};

WorldEventQueue g_worldEvents;

// Never null: with nothing installed the answer is the static adapter onto the world's event
// system.
ScriptEventQueue* Events()
{
    std::lock_guard lock(g_mutex);
    return g_events != nullptr ? g_events : &g_worldEvents;
}

// Returned as a copy, so the hooks are called outside the lock and a replacement meanwhile does
// not disturb a call in progress.
ScriptAnimaticHooks AnimaticHooks()
{
    std::lock_guard lock(g_mutex);
    return g_animatic;
}

// Presentation work (queue 0); the function holds only copies.
class SpeechTask : public TaskInterface::Task
{
public:
    explicit SpeechTask(std::function<void()> work) : m_work(std::move(work)) {}
    int GetChannel() const override { return TaskInterface::TC_Presentation; }
    void Execute() override { m_work(); }

private:
    std::function<void()> m_work;
};

void Queue(std::function<void()> work)
{
    LuaUI::AddTask(std::make_unique<SpeechTask>(std::move(work)));
}

// The sink is looked up when the task runs. A value set while none is installed takes effect if
// one has arrived by then and is dropped otherwise.
void WithMusic(std::function<void(ScriptMusicSink&)> work)
{
    Queue(
        [work = std::move(work)]
        {
            if (ScriptMusicSink* music = Music())
            {
                work(*music);
            }
        });
}

// A blocking line leaves the world view's modes as blocked world input does.
void LeaveWorldModes()
{
    ModUI* ui = ModUI::Instance();
    if (WorldViewSM* view = ui != nullptr ? ui->GetWorldView() : nullptr)
    {
        view->CancelModes(WorldViewSM::kInputAll);
    }
}

// Queues the task that speaks the line; with `waits` the running scripted event waits on it.
void QueueLine(const ScriptSpeechLine& line, bool queue, bool waits)
{
    // The line is captured whole by value, its texts included, since the script's call is over
    // when the task runs.
    auto task = std::make_unique<SpeechTask>(
        [line, queue]
        {
            if (ScriptSpeechSink* speech = Speech())
            {
                // An unqueued line silences the others first. The stop has to come before
                // PlayLine, or it would cut off the new line too.
                if (!queue)
                {
                    speech->StopAll();
                }
                speech->PlayLine(line);
            }
            // Depends on the line alone, so the modes are left even when no sink is installed to
            // speak it.
            if (line.blockInput)
            {
                LeaveWorldModes();
            }
        });
    if (!waits)
    {
        LuaUI::AddTask(std::move(task));
        return;
    }
    // From here on the wait object owns the task, and this function does not add it to LuaUI as
    // well; doing both would need a second task and speak the line twice.
    std::unique_ptr<SubtitleWaitObj> wait = SubtitleWaitObj::QueueLine(line.locID, std::move(task));
    ScriptEventQueue* events = Events();
    if (wait != nullptr && events != nullptr)
    {
        events->AddWaitObject(std::move(wait));
    }
}

// ---------------------------------------------------------------------------------------------
// Speech

void NISPlaySpeech(unsigned locID, float seconds)
{
    // Fields not set here keep the defaults from Make. This is the one line function that gives a
    // duration.
    ScriptSpeechLine line = ScriptSpeechLine::Make();
    line.locID = locID;
    line.duration = seconds;
    QueueLine(line, true, true);
}

// The arguments the subtitle functions share.
ScriptSpeechLine SubtitleLine(const char* actor, unsigned locID, bool voiceOnly, bool hold,
                              bool blockInput, bool sticky, const char* secondText, unsigned nameID)
{
    ScriptSpeechLine line = ScriptSpeechLine::Make();
    // The actor and the second text are copied into the line's own arrays, because the script's
    // strings cannot be relied on after the call.
    ScriptSpeechLine::CopyText(line.actor, actor);
    line.locID = locID;
    // The script says what to leave out and the line says what to show, hence the negation.
    line.showText = !voiceOnly;
    line.hold = hold;
    // Both fields take the same argument; keep them equal when changing either.
    line.holdCopy = hold;
    line.blockInput = blockInput;
    line.sticky = sticky;
    ScriptSpeechLine::CopyText(line.secondText, secondText);
    line.actorNameID = nameID;
    return line;
}

void SubtitlePlaySpeech(const char* actor, unsigned locID, bool voiceOnly, bool hold,
                        bool blockInput, bool sticky, const char* secondText, unsigned nameID,
                        bool queue)
{
    ScriptSpeechLine line =
        SubtitleLine(actor, locID, voiceOnly, hold, blockInput, sticky, secondText, nameID);
    // Set by this function alone; the squad and placed variants leave the field at its default. It
    // is also the only variant that lets the script choose between queueing and cutting off other
    // speech.
    line.fromSubtitle = true;
    QueueLine(line, queue, true);
}

// Shared by the two squad functions, which differ only in positional: true for the plain one,
// false for the radiolized one.
void PlaySquadLine(const Squad* squad, const char* actor, unsigned locID, bool voiceOnly, bool hold,
                   bool blockInput, bool sticky, const char* secondText, unsigned nameID,
                   bool positional)
{
    ScriptSpeechLine line =
        SubtitleLine(actor, locID, voiceOnly, hold, blockInput, sticky, secondText, nameID);
    // A squad without members speaks without a speaker.
    if (squad != nullptr && !squad->GetMemberIDs().empty())
    {
        // The first member speaks for the squad. Its id is stored rather than a pointer, as the
        // entity may be gone when the task runs.
        line.speaker = squad->GetMemberIDs().front();
    }
    line.positional = positional;
    QueueLine(line, true, true);
}

void SubtitlePlaySquadSpeech(Squad* squad, const char* actor, unsigned locID, bool voiceOnly,
                             bool hold, bool blockInput, bool sticky, const char* secondText,
                             unsigned nameID)
{
    PlaySquadLine(squad, actor, locID, voiceOnly, hold, blockInput, sticky, secondText, nameID,
                  true);
}

void SubtitlePlaySquadSpeechRadiolized(Squad* squad, const char* actor, unsigned locID,
                                       bool voiceOnly, bool hold, bool blockInput, bool sticky,
                                       const char* secondText, unsigned nameID)
{
    PlaySquadLine(squad, actor, locID, voiceOnly, hold, blockInput, sticky, secondText, nameID,
                  false);
}

void SubtitlePlaySpeechAt(unsigned locID, float x, float y, bool sticky, const char* secondText)
{
    ScriptSpeechLine line = ScriptSpeechLine::Make();
    line.locID = locID;
    // Set together with x and y, and by no other function here. This variant names no actor and no
    // speaker.
    line.placement = 1;
    line.x = x;
    line.y = y;
    line.sticky = sticky;
    ScriptSpeechLine::CopyText(line.secondText, secondText);
    QueueLine(line, true, true);
}

void SubtitleEndCurrentSpeech()
{
    Queue(
        []
        {
            if (ScriptSpeechSink* speech = Speech())
            {
                speech->StopCurrent();
            }
        });
}

void SubtitleUnstickCurrentSpeech()
{
    Queue(
        []
        {
            if (ScriptSpeechSink* speech = Speech())
            {
                speech->UnstickCurrent();
            }
        });
}

// ---------------------------------------------------------------------------------------------
// Event skipping

void QueueStopAllSpeech()
{
    Queue(
        []
        {
            if (ScriptSpeechSink* speech = Speech())
            {
                speech->StopAll();
            }
        });
}

// The speech is stopped by a task while the event is skipped within the call, so the event can
// move on a little before the voices fall silent.
void GameSkipEvent()
{
    QueueStopAllSpeech();
    if (ScriptEventQueue* events = Events())
    {
        events->SkipEvent();
    }
}

void GameSkipAllEvents(bool deleteQueued)
{
    // Fetched once, so that the deletion and the skip reach the same queue even if another one is
    // installed in between.
    ScriptEventQueue* events = Events();
    if (deleteQueued && events != nullptr)
    {
        // Deleting comes before skipping, so that the skip finds no queued event left to take up.
        events->DeleteQueuedEvents();
    }
    QueueStopAllSpeech();
    if (events != nullptr)
    {
        events->SkipAllEvents();
    }
}

void UIEnableEventSkip(bool enabled)
{
    // Stored by a task and not in the call, so the switch keeps its place among other presentation
    // work. A read straight after the call may still give the old value.
    Queue([enabled] { g_eventSkip.store(enabled); });
}

// ---------------------------------------------------------------------------------------------
// Animatic

FullScreenDisplayPanel* FindFullScreenDisplay()
{
    SFMovieManager* movies = SFMovieManager::Instance();
    const int32_t id = GetPanelMovieID(FullScreenDisplayPanel::kPanelSlot);
    // An id of 0 means that the slot has no movie. The cast also gives null when the movie found
    // is of another class, so callers see one null for every failure.
    return movies != nullptr && id != 0
               ? dynamic_cast<FullScreenDisplayPanel*>(movies->FindMovie(id))
               : nullptr;
}

// Muting and restoring use the same owner and group, so a later call replaces the level set by an
// earlier one. Level 0 silences the group and 1 restores it.
void SetAnimaticVolume(float level, float fade)
{
    if (murmel::Singleton<murmel::VolumeManager>::valid())
    {
        murmel::Singleton<murmel::VolumeManager>::instance().set(kVolumeOwner, kAnimaticGroup,
                                                                 level, fade, false);
    }
}

// Without an installed hook the request is dropped and the steps go on as before.
void SetStepAllowed(bool allowed)
{
    if (ScriptAnimaticHooks hooks = AnimaticHooks(); hooks.setStepAllowed)
    {
        hooks.setStepAllowed(allowed);
    }
}

void RunAnimatic(const std::string& name)
{
    // Lowered before the clip is tried, which is why the failure branch below has to raise it
    // again.
    SetAnimaticVolume(0.0f, 0.5f);
    FullScreenDisplayPanel* display = FindFullScreenDisplay();
    if (display == nullptr || !display->LoadMovie(name.c_str()))
    {
        dbTracef("UI_PlayAnimatic: the clip \"%s\" did not open", name.c_str());
        // Nothing plays: the animatic's sound comes back at once. The display closed the
        // clip it played before trying this one, so an animatic still holding the steps
        // has ended too.
        SetAnimaticVolume(1.0f, 0.0f);
        // Takes effect only if an earlier animatic was still holding. If clip A holds the steps
        // and clip B then fails to open, this hides the display and lets the steps run again;
        // without an earlier hold it returns at once.
        ReleaseScriptAnimaticHold();
        return;
    }
    const ScriptAnimaticHooks hooks = AnimaticHooks();
    if (hooks.markVideoSeen)
    {
        // Recorded once the clip has opened, not when it ends, so a clip that is skipped counts as
        // seen too.
        hooks.markVideoSeen(name.c_str());
    }
    if (ModUI* ui = ModUI::Instance())
    {
        // The end of the clip is what lifts the hold. With an interface the report goes to its own
        // handler, otherwise straight to the function below.
        display->SetFinishedCallback({ui, &ModUI::OnAnimaticFinished});
    }
    else
    {
        display->SetFinishedCallback(&OnScriptAnimaticFinished);
    }
    // Modal: the show hides the cursor and takes Escape.
    display->SetModal(true);
    // A missing hook counts as no network co-op, and the clip can then be skipped.
    display->SetSkippable(!(hooks.isCoopNetwork && hooks.isCoopNetwork()));
    display->Play(false);
    display->SetVisible(true);
    // The flag and the step permission change together, here and in the two functions that end the
    // hold. With the flag left unset, ReleaseScriptAnimaticHold would return early and the steps
    // would stay stopped.
    g_holding = true;
    SetStepAllowed(false);
}

void UIPlayAnimatic(const char* name)
{
    if (name == nullptr || name[0] == '\0')
    {
        return;
    }
    // The name is copied into the closure, as the script's string may not last until the task
    // runs.
    Queue([name = std::string(name)] { RunAnimatic(name); });
}

// ---------------------------------------------------------------------------------------------
// Music intensity and speech

void SoundSetMusicCombatDebug()
{
    // The current state is read inside the task and not when queueing, so two toggles in a row
    // cancel each other out.
    WithMusic([](ScriptMusicSink& music) { music.SetDebug(!music.IsDebug()); });
}

void SoundSetMusicCombatFactor(float value)
{
    WithMusic([value](ScriptMusicSink& music) { music.SetCombatFactor(value); });
}

void SoundSetMusicFilterFactor(float value)
{
    WithMusic([value](ScriptMusicSink& music) { music.SetFilterFactor(value); });
}

void SoundSetMusicCombatMinDistance(float value)
{
    WithMusic([value](ScriptMusicSink& music) { music.SetMinDistance(value); });
}

void SoundSetMusicCombatMaxDistance(float value)
{
    WithMusic([value](ScriptMusicSink& music) { music.SetMaxDistance(value); });
}

void SoundSetAndLockMusicCombatValue(float value)
{
    // Holds the combat value at the given number until SoundUnlockMusicCombatValue gives it free.
    WithMusic([value](ScriptMusicSink& music) { music.SetAndLock(value); });
}

void SoundUnlockMusicCombatValue()
{
    WithMusic([](ScriptMusicSink& music) { music.Unlock(); });
}

// The speech manager belongs to the interface and is separate from the installed speech sink; it
// serves the event switch, the file selector and the tuning.
SpeechManager* FindSpeechManager()
{
    ModUI* ui = ModUI::Instance();
    return ui != nullptr ? ui->GetSpeechManager() : nullptr;
}

void SoundDisableSpeechEvent(int event)
{
    Queue(
        [event]
        {
            if (SpeechManager* speech = FindSpeechManager())
            {
                speech->DisableSpeechEvent(event);
            }
        });
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    // The sizes have to be compared first, as this form of std::equal reads as many characters
    // from b as a has. The casts are needed because tolower is undefined for negative values,
    // which a plain char can hold.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y)
                      {
                          return std::tolower(static_cast<unsigned char>(x)) ==
                                 std::tolower(static_cast<unsigned char>(y));
                      });
}

// One folder name below the speech folder: not empty, no "..", no separator, no alias.
bool IsPlainFolderName(std::string_view name)
{
    // Two dots are refused anywhere, so a..b fails as well as a bare parent folder. A name such as
    // m01 passes, m01/a does not.
    return !name.empty() && name.find("..") == std::string_view::npos &&
           name.find_first_of("/\\:") == std::string_view::npos;
}

// The speech folder of the tuning: relative, no "..", no alias (separators inside are its own).
bool IsRelativeFolder(std::string_view path)
{
    // The test for empty has to stay first, as front() is undefined on an empty view.
    return !path.empty() && path.find("..") == std::string_view::npos &&
           path.find(':') == std::string_view::npos && path.front() != '/' && path.front() != '\\';
}

}  // namespace

ScriptSpeechSink* GetScriptSpeechSink()
{
    return Speech();
}

ScriptMusicSink* GetScriptMusicSink()
{
    return Music();
}

// Turns a full path into the name the sound system takes: the alias and the extension go, and
// separators become forward slashes. From sound:speech\m01\line1.bsc comes speech/m01/line1.
// Anything that does not fit gives an empty string.
std::string SpeechSoundName(std::string_view path)
{
    constexpr std::string_view kAlias = "sound:";
    // The length test refuses a path that is the alias alone and keeps substr within the text. The
    // alias is matched in any letter case.
    if (path.size() <= kAlias.size() || !EqualsNoCase(path.substr(0, kAlias.size()), kAlias))
    {
        return {};
    }
    std::string name(path.substr(kAlias.size()));
    std::replace(name.begin(), name.end(), '\\', '/');
    const size_t split = name.rfind('/');
    // Refuses a name without a separator, one that begins with its last separator and one that
    // ends with it.
    if (split == std::string::npos || split == 0 || split + 1 >= name.size())
    {
        return {};  // no folder or no file name
    }
    const size_t dot = name.rfind('.');
    // The dot must lie behind the first character of the file name. In a.b/line the last dot
    // belongs to the folder and nothing is cut; a file called .bsc keeps its name instead of
    // becoming empty.
    if (dot != std::string::npos && dot > split + 1)
    {
        name.resize(dot);
    }
    return name;
}

namespace
{
std::string SpeechFolder()
{
    // The running interface's tuning comes first and the shared tuning is the fallback. With
    // neither, the empty result makes PreCacheSpeech do nothing.
    if (SpeechManager* speech = FindSpeechManager())
    {
        return speech->GetTuning().GetValues().speechPath;
    }
    const SpeechTuning* tuning = SpeechTuning::Instance();
    return tuning != nullptr ? tuning->GetValues().speechPath : std::string();
}

void PreCacheSpeech(const std::string& folder)
{
    const std::string speechFolder = SpeechFolder();
    if (speechFolder.empty())
    {
        return;
    }
    // The folder from the tuning may contain separators, so it gets a looser test than the
    // script's argument, and a refusal is only traced, since no script call is left to report to.
    if (!IsRelativeFolder(speechFolder))
    {
        dbTracef("Sound_PreCacheSinglePlayerSpeech: the speech folder \"%s\" is refused",
                 speechFolder.c_str());
        return;
    }
    const std::string pattern = "sound:" + speechFolder + "/" + folder + "/*.bsc";
    const fs::FilePath::FileSet files = fs::FilePath::FindFiles(pattern, false);
    for (const std::string& path : files.GetFullPaths())
    {
        const std::string name = SpeechSoundName(path);
        if (!name.empty())
        {
            murmel::precache(name.c_str());
        }
    }
}

void SoundPreCacheSinglePlayerSpeech(const char* folder)
{
    if (folder == nullptr || folder[0] == '\0')
    {
        return;
    }
    // Checked within the call and not in the task, so the error is raised in the script that
    // passed the name.
    if (!IsPlainFolderName(folder))
    {
        ThrowLuaBindingException(
            "Invalid parameter %d (type expected=%s, received=%s) in function %s", 1, "const char*",
            "string", "Sound_PreCacheSinglePlayerSpeech");
    }
    Queue([folder = std::string(folder)] { PreCacheSpeech(folder); });
}

void MiscSetSpeechDebugEnabled(int display, bool enabled)
{
    if (display == kDebugSelector)
    {
        // Stored at once, so that MiscGetSpeechDebugEnabled gives the new answer before the task
        // has switched the selector.
        g_selectorDebug.store(enabled);
        Queue(
            [enabled]
            {
                SpeechManager* speech = FindSpeechManager();
                if (speech == nullptr)
                {
                    return;
                }
                SpeechFileSelector& selector = speech->GetFileSelector();
                // Existing debug info means that the display is on. Switching only on a difference
                // keeps a repeated request from setting it up twice.
                if (enabled != (selector.GetDebugInfo() != nullptr))
                {
                    SetSpeechSelectorDisplay(selector, enabled);
                }
            });
    }
    else if (display == kDebugCombatZones)
    {
        // The combat-zone display goes to the sink within the call. Other display numbers are
        // ignored.
        if (ScriptMusicSink* music = Music())
        {
            music->SetCombatZonesDebug(enabled);
        }
    }
}

bool MiscGetSpeechDebugEnabled(int display)
{
    if (display == kDebugSelector)
    {
        // The state last asked for, which can be ahead of the selector itself; the combat zones
        // below are asked from the sink directly.
        return g_selectorDebug.load();
    }
    if (display == kDebugCombatZones)
    {
        ScriptMusicSink* music = Music();
        return music != nullptr && music->IsCombatZonesDebug();
    }
    return false;
}
}  // namespace

ScriptSpeechLine ScriptSpeechLine::Make()
{
    ScriptSpeechLine line;
    // fetch_add returns the old count, so the first line gets 1. Being atomic, it hands different
    // numbers to lines made on different threads.
    line.serial = g_serial.fetch_add(1) + 1;
    return line;
}

void ScriptSpeechLine::CopyText(std::array<char, kTextSize>& out, const char* text)
{
    out.fill('\0');
    if (text != nullptr)
    {
        // At most kTextSize - 1 characters are copied into an array already filled with zeros, so
        // the last one stays a terminator and a longer text is cut. A null text leaves the array
        // empty.
        std::strncpy(out.data(), text, kTextSize - 1);
    }
}

void SetScriptSpeechSink(ScriptSpeechSink* sink)
{
    std::lock_guard lock(g_mutex);
    g_speech = sink;
}

void SetScriptMusicSink(ScriptMusicSink* sink)
{
    std::lock_guard lock(g_mutex);
    g_music = sink;
}

// Null gives the waits and skips back to the world's own event system.
void SetScriptEventQueue(ScriptEventQueue* queue)
{
    std::lock_guard lock(g_mutex);
    g_events = queue;
}

void SetScriptAnimaticHooks(ScriptAnimaticHooks hooks)
{
    std::lock_guard lock(g_mutex);
    // The whole set is replaced, so a hook left empty in the new set is gone even if the old set
    // had it.
    g_animatic = std::move(hooks);
}

// The regular end of a clip: the sound fades back in, and unlike ReleaseScriptAnimaticHold it
// allows the steps without asking whether a hold was on.
void OnScriptAnimaticFinished(int32_t /*reason*/)
{
    if (ModUI* ui = ModUI::Instance())
    {
        ui->HideFullScreenDisplay();
    }
    SetAnimaticVolume(1.0f, 1.0f);
    g_holding = false;
    SetStepAllowed(true);
}

// The early end: it stops and hides the display itself and brings the sound back without a fade. A
// call without a hold changes nothing, so callers need not check first.
void ReleaseScriptAnimaticHold()
{
    if (!g_holding)
    {
        return;
    }
    // Cleared before Stop, so whatever stopping the display may trigger already finds the hold
    // over.
    g_holding = false;
    if (FullScreenDisplayPanel* display = FindFullScreenDisplay())
    {
        display->Stop();
        display->SetVisible(false);
    }
    SetAnimaticVolume(1.0f, 0.0f);
    SetStepAllowed(true);
}

bool IsScriptAnimaticHolding()
{
    return g_holding;
}

bool IsScriptEventSkipEnabled()
{
    return g_eventSkip.load();
}

void RegisterLuaUISpeech(LuaUI& library, Velloc& state)
{
    // Each registration starts the scripts with event skipping on and the selector display
    // recorded as off. The installed sinks, queue and hooks are left as they are.
    g_eventSkip.store(true);
    g_selectorDebug.store(false);
    using LuaBinding::Bind;
    // Each binding object is moved into the library, which takes it over for this Lua state.
    const auto add = [&](LuaBinding::Obj binding)
    { library.StoreLuaBindingObj(state, std::move(binding)); };
    add(Bind(state, "NIS_PlaySpeech", &NISPlaySpeech));
    add(Bind(state, "Subtitle_PlaySpeech", &SubtitlePlaySpeech));
    add(Bind(state, "Subtitle_PlaySquadSpeech", &SubtitlePlaySquadSpeech));
    add(Bind(state, "Subtitle_PlaySquadSpeechRadiolized", &SubtitlePlaySquadSpeechRadiolized));
    add(Bind(state, "Subtitle_PlaySpeechAt", &SubtitlePlaySpeechAt));
    add(Bind(state, "Subtitle_EndCurrentSpeech", &SubtitleEndCurrentSpeech));
    add(Bind(state, "Subtitle_UnstickCurrentSpeech", &SubtitleUnstickCurrentSpeech));
    add(Bind(state, "Game_SkipEvent", &GameSkipEvent));
    add(Bind(state, "Game_SkipAllEvents", &GameSkipAllEvents));
    add(Bind(state, "UI_EnableEventSkip", &UIEnableEventSkip));
    add(Bind(state, "UI_PlayAnimatic", &UIPlayAnimatic));
    add(Bind(state, "Sound_SetMusicCombatDebug", &SoundSetMusicCombatDebug));
    add(Bind(state, "Sound_SetMusicCombatFactor", &SoundSetMusicCombatFactor));
    add(Bind(state, "Sound_SetMusicFilterFactor", &SoundSetMusicFilterFactor));
    add(Bind(state, "Sound_SetMusicCombatMinDistance", &SoundSetMusicCombatMinDistance));
    add(Bind(state, "Sound_SetMusicCombatMaxDistance", &SoundSetMusicCombatMaxDistance));
    add(Bind(state, "Sound_SetAndLockMusicCombatValue", &SoundSetAndLockMusicCombatValue));
    add(Bind(state, "Sound_UnlockMusicCombatValue", &SoundUnlockMusicCombatValue));
    add(Bind(state, "Sound_DisableSpeechEvent", &SoundDisableSpeechEvent));
    add(Bind(state, "Sound_PreCacheSinglePlayerSpeech", &SoundPreCacheSinglePlayerSpeech));
    add(Bind(state, "Misc_SetSpeechDebugEnabled", &MiscSetSpeechDebugEnabled));
    add(Bind(state, "Misc_GetSpeechDebugEnabled", &MiscGetSpeechDebugEnabled));
}
