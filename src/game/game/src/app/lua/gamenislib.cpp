/*
 * Binds the cinematic script functions and turns the calls that change something into closures
 * queued as NISTask objects, which later run against the session's GameNIS. Register chooses by
 * state: the scenario state gets the Scenario functions, which call the library's method first and
 * then move the world's NIS schedule, while other states get the methods directly. Names and times
 * are checked while the call runs, so a bad one raises a script error before a task is queued or
 * the schedule is touched. The schedule changes at once, the visuals only when the task executes.
 */
#include "game/game/src/app/lua/gamenislib.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "engine/velloc/lualibman.h"
#include "game/game/src/app/lua/gamelib.h"
#include "game/game/src/gameobj/gamenis.h"
#include "game/gamemod/mod/markermanager.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "game/gamemod/scripting/scriptargs.h"
#include "game/nis/simtriggerschedule.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
class NISTask : public TaskInterface::Task
{
public:
    explicit NISTask(std::function<void(GameNIS&)> run) : m_run(std::move(run)) {}
    int GetChannel() const override { return TaskInterface::TC_Presentation; }
    void Execute() override
    {
        // The session and its controller are looked up here, not when the task was queued, because
        // either can be gone by the time it runs.
        GameLuaSession* session = LuaGame::GetSession();
        if (GameNIS* nis = session != nullptr ? session->GetNISController() : nullptr)
        {
            m_run(*nis);
        }
    }

private:
    std::function<void(GameNIS&)> m_run;
};

// Returns an owned copy, which a queued closure needs because the script's string is only sure to
// live as long as the call. The cut comes after the check and applies to queries and triggers too,
// so a 600-character name means its first 511 characters everywhere.
std::string RequireName(const char* function, const char* name)
{
    if (!fs::FilePath::IsPlainFileName(name))
    {
        ThrowLuaBindingException("%s: '%s' is no cinematic name", function, name);
    }
    // A task keeps at most 511 characters of its name.
    return std::string(name).substr(0, 511);
}

float RequireSeconds(const char* function, float seconds)
{
    ScriptArgs::RequireFinite(function, "the time", seconds);
    return seconds;
}

// The scenario state's calls also move the world's trigger schedule, inside the step, alike on
// every machine; the other states' calls (the presentation script, the console) only drive
// the visuals and fire no trigger.
bool IsScenarioState(const Velloc& state)
{
    // The state is compared by address. Without a world or its Vesk the answer is false for any
    // state, so both must be reachable when Register runs on the scenario state, or it gets the
    // visual-only functions.
    const ModWorld* world = ModWorld::Instance();
    Vesk* vesk = world != nullptr ? world->GetVesk() : nullptr;
    return vesk != nullptr && &vesk->GetState() == &state;
}

// The world while a step may change it; null otherwise (nothing is scheduled then).
ModWorld* SteppingWorld()
{
    ModWorld* world = ModWorld::Instance();
    return world != nullptr && !world->IsRandomLocked() ? world : nullptr;
}

std::optional<NIS::SimTriggerSchedule::Playback> ReadTriggers(const std::string& name)
{
    // One read of the file: its reader refuses a file that does not open or load.
    const std::string path = GameNIS::MakePath(name);
    std::optional<NIS::SimTriggerSchedule::Playback> playback =
        path.empty() ? std::nullopt : NIS::SimTriggerSchedule::Read(path, name);
    if (!playback)
    {
        dbTracef("NIS -- '%s' has no triggers: the file does not load", name.c_str());
    }
    return playback;
}

// Reads the files during the call and hands them to the schedule with the current tick. If the
// first cannot be read nothing starts, and the schedule keeps what it had.
void StartTriggers(const std::string& first, const std::string* next)
{
    ModWorld* world = SteppingWorld();
    if (world == nullptr)
    {
        return;
    }
    std::optional<NIS::SimTriggerSchedule::Playback> playback = ReadTriggers(first);
    if (!playback)
    {
        return;
    }
    std::optional<NIS::SimTriggerSchedule::Playback> queued;
    if (next != nullptr)
    {
        // A second file that does not load leaves `queued` empty, and the first still starts.
        queued = ReadTriggers(*next);
    }
    world->GetNISSchedule().Start(std::move(*playback), world->GetTick(), std::move(queued));
}

void ScenarioPlay(const char* name)
{
    // Play goes first because it throws on a bad name, which keeps the schedule from being
    // reached.
    LuaGameNISLib::Instance().Play(name);
    StartTriggers(RequireName("nis_play", name), nullptr);
}

void ScenarioPlayAmbient(const char* name)
{
    LuaGameNISLib::Instance().PlayAmbient(name);
    StartTriggers(RequireName("nis_playambient", name), nullptr);
}

void ScenarioPlay2(const char* first, const char* second)
{
    LuaGameNISLib::Instance().Play2(first, second);
    // A named local, since StartTriggers takes its address and the string must outlive that call.
    const std::string next = RequireName("nis_play2", second);
    StartTriggers(RequireName("nis_play2", first), &next);
}

void ScenarioPause()
{
    // The visual task is queued even when no step is running; only the schedule depends on
    // SteppingWorld.
    LuaGameNISLib::Instance().Pause();
    if (ModWorld* world = SteppingWorld())
    {
        world->GetNISSchedule().Pause();
    }
}

void ScenarioStop()
{
    LuaGameNISLib::Instance().Stop();
    if (ModWorld* world = SteppingWorld())
    {
        world->GetNISSchedule().Stop();
    }
}

void ScenarioSkip()
{
    LuaGameNISLib::Instance().Skip();
    if (ModWorld* world = SteppingWorld())
    {
        world->GetNISSchedule().Skip();
    }
}

void ScenarioSetTime(float seconds)
{
    LuaGameNISLib::Instance().SetTime(seconds);
    if (ModWorld* world = SteppingWorld())
    {
        world->GetNISSchedule().SetTime(seconds, world->GetTick());
    }
}

void ScenarioSetInTransitionTime(float seconds)
{
    LuaGameNISLib::Instance().SetInTransitionTime(seconds);
    if (ModWorld* world = SteppingWorld())
    {
        world->GetNISSchedule().SetInTransitionTime(seconds);
    }
}

void SetMarker(OptionalMarkerRef marker)
{
    // The transform is read now and copied into the closure, so the task keeps no pointer to the
    // marker. Without a marker the root goes back to identity.
    const Math::Matrix43f transform =
        marker.marker != nullptr ? marker.marker->GetTransform() : Math::Matrix43f::Identity();
    LuaGameNISLib::Queue([transform](GameNIS& nis) { nis.SetRootTransform(transform); });
}
}  // namespace

LuaGameNISLib::LuaGameNISLib()
{
    LuaLibMan::AddLibrary(kName, this);
}

LuaGameNISLib::~LuaGameNISLib()
{
    LuaLibMan::RemLibrary(kName, this);
}

LuaGameNISLib& LuaGameNISLib::Instance()
{
    // Built on the first call, which is also what adds it to LuaLibMan.
    static LuaGameNISLib library;
    return library;
}

bool LuaGameNISLib::Register(Velloc& state)
{
    auto bind = [&](const char* name, auto method)
    { StoreLuaBindingObj(state, LuaBinding::Bind(state, name, this, method)); };
    auto bindFree = [&](const char* name, auto function)
    { StoreLuaBindingObj(state, LuaBinding::Bind(state, name, function)); };
    bind("nis_load", &LuaGameNISLib::Load);
    bind("nis_exists", &LuaGameNISLib::Exists);
    // Both branches bind the same script names, so a name added to one belongs in the other.
    if (IsScenarioState(state))
    {
        bindFree("nis_play", &ScenarioPlay);
        bindFree("nis_playambient", &ScenarioPlayAmbient);
        bindFree("nis_play2", &ScenarioPlay2);
        bindFree("nis_pause", &ScenarioPause);
        bindFree("nis_stop", &ScenarioStop);
        bindFree("nis_skip", &ScenarioSkip);
        bindFree("nis_settime", &ScenarioSetTime);
    }
    else
    {
        bind("nis_play", &LuaGameNISLib::Play);
        bind("nis_playambient", &LuaGameNISLib::PlayAmbient);
        bind("nis_play2", &LuaGameNISLib::Play2);
        bind("nis_pause", &LuaGameNISLib::Pause);
        bind("nis_stop", &LuaGameNISLib::Stop);
        bind("nis_skip", &LuaGameNISLib::Skip);
        bind("nis_settime", &LuaGameNISLib::SetTime);
    }
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "nis_setmarker", &SetMarker));
    bind("nis_clearmarker", &LuaGameNISLib::ClearMarker);
    bind("nis_getlength", &LuaGameNISLib::GetLength);
    bind("nis_usegamecamera", &LuaGameNISLib::UseGameCamera);
    bind("nis_debugdisplay", &LuaGameNISLib::DebugDisplay);
    // The transition-in time also moves the schedule and so needs the same split; the
    // transition-out calls below drive only the visuals in either kind of state.
    if (IsScenarioState(state))
    {
        bindFree("nis_setintransitiontime", &ScenarioSetInTransitionTime);
    }
    else
    {
        bind("nis_setintransitiontime", &LuaGameNISLib::SetInTransitionTime);
    }
    bind("nis_setouttransitiontime", &LuaGameNISLib::SetOutTransitionTime);
    bind("nis_setouttransitionnis", &LuaGameNISLib::SetOutTransitionNis);
    return true;
}

void LuaGameNISLib::Queue(std::function<void(GameNIS&)> run)
{
    // Without a session the closure is dropped, yet a bad name or time is still a script error,
    // since the captures were evaluated before this call.
    if (GameLuaSession* session = LuaGame::GetSession())
    {
        session->GetTaskQueue().AddTask(std::make_unique<NISTask>(std::move(run)));
    }
}

bool LuaGameNISLib::Exists(const char* name)
{
    // An empty name is answered before RequireName, so it gives false.
    if (*name == '\0')
    {
        return false;
    }
    const std::string path = GameNIS::MakePath(RequireName("nis_exists", name));
    return fs::FilePath::GetFileType(path) != fs::FileTypeNone;
}

float LuaGameNISLib::GetLength(const char* name)
{
    const std::string path =
        *name != '\0' ? GameNIS::MakePath(RequireName("nis_getlength", name)) : std::string();
    // An empty name arrives here as an empty path. When no length can be read the script gets 0
    // and a trace, not an error.
    if (const std::optional<float> length = GameNIS::ReadLength(path))
    {
        return *length;
    }
    dbTracef("Could not get length for NIS '%s'.", name);
    return 0.0f;
}

void LuaGameNISLib::Load(const char* name)
{
    Queue([file = RequireName("nis_load", name)](GameNIS& nis) { nis.Load(file); });
}

void LuaGameNISLib::Play(const char* name)
{
    Queue([file = RequireName("nis_play", name)](GameNIS& nis) { nis.Play(file); });
}

void LuaGameNISLib::PlayAmbient(const char* name)
{
    Queue([file = RequireName("nis_playambient", name)](GameNIS& nis) { nis.PlayAmbient(file); });
}

void LuaGameNISLib::Play2(const char* first, const char* second)
{
    // Both names are checked before the task is queued, so a bad second name also keeps the first
    // from playing.
    Queue([a = RequireName("nis_play2", first), b = RequireName("nis_play2", second)](GameNIS& nis)
          { nis.PlayAndQueue(a, b); });
}

void LuaGameNISLib::Pause()
{
    Queue([](GameNIS& nis) { nis.Pause(); });
}

void LuaGameNISLib::Stop()
{
    Queue([](GameNIS& nis) { nis.Stop(); });
}

void LuaGameNISLib::Skip()
{
    Queue([](GameNIS& nis) { nis.Skip(); });
}

void LuaGameNISLib::SetTime(float seconds)
{
    Queue([t = RequireSeconds("nis_settime", seconds)](GameNIS& nis) { nis.SetTime(t); });
}

void LuaGameNISLib::ClearMarker()
{
    // Takes the no-marker path of SetMarker, which queues the identity transform.
    SetMarker(OptionalMarkerRef{});
}

void LuaGameNISLib::UseGameCamera(bool use)
{
    Queue([use](GameNIS& nis) { nis.SetUseGameCamera(use); });
}

void LuaGameNISLib::DebugDisplay(bool on)
{
    Queue([on](GameNIS& nis) { nis.SetDebugDisplay(on); });
}

void LuaGameNISLib::SetInTransitionTime(float seconds)
{
    Queue([t = RequireSeconds("nis_setintransitiontime", seconds)](GameNIS& nis)
          { nis.SetInTransitionTime(t); });
}

void LuaGameNISLib::SetOutTransitionTime(float seconds)
{
    Queue([t = RequireSeconds("nis_setouttransitiontime", seconds)](GameNIS& nis)
          { nis.SetOutTransitionTime(t); });
}

void LuaGameNISLib::SetOutTransitionNis(const char* name)
{
    Queue([file = RequireName("nis_setouttransitionnis", name)](GameNIS& nis)
          { nis.SetOutTransitionNis(file); });
}
