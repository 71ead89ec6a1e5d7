// The game session's match loading: the "Game Load" list and its steps, the load pass, the
// load-state machine and the step into play.
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>

#include "engine/base/utf.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/bytestream.h"
#include "engine/platform/options.h"
#include "engine/platform/time.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/synccheck.h"
#include "engine/util/resource/inventory.h"
#include "game/dirt/heightmirror.h"
#include "game/dirt/terrain.h"
#include "game/game/src/gameobj/gamedatachecksum.h"
#include "game/game/src/gameobj/gameobj.h"
#include "game/game/src/gameobj/gameobjdata.h"
#include "game/game/src/gameobj/gameobjloader.h"
#include "game/game/src/gameobj/network/loadarbitrator.h"
#include "game/game/src/gameobj/precache/precachecollection.h"
#include "game/game/src/gameobj/precache/precacheitemlist.h"
#include "game/game/src/gameobj/scenarioscriptsetup.h"
#include "game/gameengine/fowtexture.h"
#include "game/gameengine/gameenginedcainterface.h"
#include "game/gameengine/precachelist.h"
#include "game/gameengine/scenarioinfo.h"
#include "game/gameengine/siminterfaceimp.h"
#include "game/gamemod/contentmanagement/statlogging.h"
#include "game/gamemod/mod/mecommanddispatch.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modlualibraries.h"
#include "game/gamemod/mod/modme.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/terrainactorqueue.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/scripting/campaignvesk.h"
#include "game/gamemod/scripting/scriptfatalerror.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/simvis/simvis.h"
#include "game/simvis/terrainanimatorimp.h"
#include "game/simvis/visualphysics.h"
#include "game/viz/minimapblipset.h"
#include "game/viz/vizmanager.h"

namespace
{
// The engine's data-condition-action interface of every match, and the main-thread side of
// the mission-editor command records, which sets the command options of its quiet replays
// through it (the visual physics joins once it offers an interface).
GameEngineDCAInterface g_dcaInterface;
MECommand::DispatchExecutor g_meCommandDispatch(&g_dcaInterface, nullptr);

// Weight passed to Register with the step. The three resource steps carry 35 + 10 + 10 = 55 of the
// 86 registered below; the other 31 steps have 1 each.
constexpr float kResourceWeight1 = 35.0f;
constexpr float kResourceWeight = 10.0f;
// Bounds one call of LoadResources, so that the main-thread load returns to its caller between
// passes instead of working through all resources at once.
constexpr size_t kResourcesPerPass = 100;
// These two values are compared with the session's lobbyEndReason in RunLoadStep and select the
// traced message: 14 gives variant 1, 15 gives variant 2.
constexpr int32_t kEndReasonHostLeft = 14;
constexpr int32_t kEndReasonConnectionLost = 15;
constexpr int32_t kHudMessageReplay = 1752;

using StepLoad = std::function<InitList::LoadResult()>;
using StepUnload = std::function<void()>;

// One step of the "Game Load" list: the session's own part, then the part that belongs to the
// subsystem the step prepares (the host's LoadStep). Unloading undoes both in reverse.
class GameLoadStep : public InitList::Entry
{
public:
    // Bits tested separately: Load looks at kPrecache, PreLoad at kResources. A step with kNone
    // ignores both the switch and the pre-load.
    enum Flags : uint32_t
    {
        kNone = 0,
        kPrecache = 1,   // the other part is a precache that "noprecache" skips
        kResources = 2,  // its pre-load aborts the resource loading
    };

    // The host comes as a reference to the caller's pointer, not as a copy, so the step sees
    // whatever host that pointer names when it runs. The pointer must outlive the step; a
    // temporary must not be passed.
    GameLoadStep(GameObjHost* const& host, std::string name, StepLoad load, StepUnload unload,
                 uint32_t flags)
        : m_host(host),
          m_name(std::move(name)),
          m_load(std::move(load)),
          m_unload(std::move(unload)),
          m_flags(flags)
    {
    }

    // May be called many times while it answers Pending. The own part is repeated until it is
    // Done, and in that same call the host's part starts. If the own part answers Pending,
    // Pending, Done, the third call is the first to reach LoadStep, and later calls go straight
    // there.
    InitList::LoadResult Load() override
    {
        if (!m_ownDone)
        {
            const InitList::LoadResult own = m_load ? m_load() : InitList::Done;
            if (own != InitList::Done)
            {
                return own;
            }
            // Remembered before the host's part runs, because that part may be Pending for several
            // calls and the own part must not be done twice.
            m_ownDone = true;
        }
        // The switch stops only the host's part. The own part has already run by now, so one that
        // should respect "noprecache" has to ask for itself, as "Load Actions" does.
        if (m_host == nullptr || ((m_flags & kPrecache) != 0 && m_host->HasSwitch("noprecache")))
        {
            return InitList::Done;
        }
        const InitList::LoadResult other = m_host->LoadStep(m_name.c_str());
        if (other == InitList::Failed)
        {
            // A failed step cleans up after itself: the list does not unload it.
            UnloadOwn();
        }
        return other;
    }

    // The host's part goes first because it was loaded on top of the own part. UnloadStep depends
    // on m_ownDone alone, so the host is also called for a step whose LoadStep was skipped by
    // "noprecache" or was still Pending.
    void Unload() override
    {
        if (m_host != nullptr && m_ownDone)
        {
            m_host->UnloadStep(m_name.c_str());
        }
        UnloadOwn();
    }

    // Clears away resource loading still under way from before, so that the step's first pass
    // starts fresh. Without a set-up inventory there is nothing to abort.
    void PreLoad() override
    {
        if ((m_flags & kResources) != 0 && Inv::Inventory::IsSetup())
        {
            Inv::Inventory::AbortLoadResources();
        }
    }

private:
    // Shared by a failed Load and by Unload. Clearing the flag makes a second call harmless and
    // lets the same step load again for a later pass of the list.
    void UnloadOwn()
    {
        if (m_ownDone && m_unload)
        {
            m_unload();
        }
        m_ownDone = false;
    }

    // A reference to the session's own pointer, see the constructor; it is tested for null at each
    // use.
    GameObjHost* const& m_host;
    std::string m_name;
    StepLoad m_load;
    StepUnload m_unload;
    uint32_t m_flags;
    // True from the moment the own part answered Done until UnloadOwn; decides whether there is
    // anything to undo.
    bool m_ownDone = false;
};

// One pass over at most kResourcesPerPass resources. The step stays Pending as long as the
// inventory returns more than 0, and a program without a set-up inventory passes at once.
InitList::LoadResult LoadResources()
{
    if (!Inv::Inventory::IsSetup())
    {
        return InitList::Done;
    }
    return Inv::Inventory::LoadResources(kResourcesPerPass) > 0 ? InitList::Pending
                                                                : InitList::Done;
}

// The own part of a step made by GameObjLoader. Its other result (nothing to set up: the
// minimap exists already, no effects manager runs) is traced and the list goes on: the match
// loads without that piece. `did` (may be null) receives whether the entry did its work.
StepLoad SetUpStep(std::unique_ptr<InitList::Entry> made, const char* name,
                   std::shared_ptr<bool> did = nullptr)
{
    // Turned into a shared pointer because std::function needs a callable that can be copied,
    // which a captured unique_ptr would prevent. The entry then lives as long as the step's load
    // function.
    std::shared_ptr<InitList::Entry> entry(std::move(made));
    return [entry, name, did]
    {
        // `did` is taken from the entry's real result, before a Failed is turned into Done. For a
        // minimap that exists already the entry fails, `did` becomes false, the step still
        // succeeds, and its unload leaves the blip set alone.
        const InitList::LoadResult result = entry->Load();
        if (did != nullptr)
        {
            *did = result == InitList::Done;
        }
        if (result == InitList::Failed)
        {
            dbTracef("GAME -- Load step '%s': nothing to set up", name);
            return InitList::Done;
        }
        return result;
    };
}

// A step that goes through this has no Pending: its work is finished or failed within one call.
InitList::LoadResult FromBool(bool done)
{
    return done ? InitList::Done : InitList::Failed;
}

// The scenario's scripting system; null without a game world.
Vesk* FindVesk(World* world)
{
    // A null world is allowed: dynamic_cast gives null for it, as for a world that is not a
    // ModWorld, and callers treat both as having no scripts.
    auto* modWorld = dynamic_cast<ModWorld*>(world);
    return modWorld != nullptr ? modWorld->GetVesk() : nullptr;
}

// The scenario's scripting state: the warning handler, the libraries, then the scenario's
// script files. A path that is not safe loads nothing (traced); a missing file is skipped. The
// step succeeds either way: a scenario need not have a script.
bool LoadVeskSystem(World* world, GameObjHost* host, const GameInfo& info,
                    std::function<void(std::string)> onScriptError)
{
    Vesk* vesk = FindVesk(world);
    if (vesk == nullptr)
    {
        return true;
    }
    // Set before the libraries and script files, so that an error raised while a script is being
    // read is already reported. The switch governs only the message on screen; the error callback
    // runs for each warning either way.
    vesk->SetWarningHandler(
        [host, onScriptError = std::move(onScriptError)](const char* text)
        {
            if (host != nullptr && host->HasSwitch("veskWarnings"))
            {
                host->ShowMessage(text);
            }
            onScriptError(text);
        });
    // The libraries go in before the files, since a script may call them while it is read. The
    // simulation sets are not there yet; they join in "Vesk System Step 2".
    Velloc& state = vesk->GetState();
    ModLuaLibraries::RegisterSet(state, ModLuaLibraries::GetModSet());
    ModLuaLibraries::RegisterSet(state, ModLuaLibraries::GetWorldSet());
    ScenarioScriptSetup::RegisterScenarioLibraries(state);
    const ScenarioInfo& scenario = info.GetScenarioInfo();
    std::optional<std::string> path;
    // A non-empty "vesk" option replaces the scenario's script path. An option that is present but
    // empty counts as not given.
    if (const char* option = Plat::Options::Get("vesk"); option != nullptr && *option != 0)
    {
        path = ScenarioScriptSetup::ScriptPathFromOption(option);
    }
    else
    {
        path = ScenarioScriptSetup::ScriptPathFromScenario(scenario.GetScriptPath());
    }
    if (path.has_value())
    {
        std::string base;
        std::string folder;
        ScenarioScriptSetup::SplitScriptPath(*path, base, folder);
        ScenarioScriptSetup::LoadScenarioScript(*vesk, base, folder);
    }
    else
    {
        dbTracef("GAME -- The scenario's script path is refused; no scenario script is loaded");
    }
    // Separate from the path chosen above: the script that goes with the scenario's own path is
    // loaded even when the option replaced the main script or that path was refused.
    if (const std::optional<std::string> own =
            ScenarioScriptSetup::ScriptPathFromScenario(scenario.GetPath()))
    {
        ScenarioScriptSetup::LoadScenarioIdScript(*vesk, *own);
    }
    // Set in both directions, so the logging is switched off explicitly when the switch is absent
    // or there is no host.
    vesk->EnableRuleLogging(host != nullptr && host->HasSwitch("rulesdebug"));
    return true;
}

// Slots that need a player in the world; open, closed and observer slots do not count. Two humans,
// one computer and one observer give 3, so LoadSession refuses a scenario whose world has only 2
// players.
size_t CountArmySlots(const GameInfo& info)
{
    size_t count = 0;
    for (size_t i = 0; i < info.GetPlayerCount(); ++i)
    {
        const GameInfo::PlayerKind kind = info.GetPlayer(i).kind;
        if (kind == GameInfo::LocalHuman || kind == GameInfo::LocalComputer ||
            kind == GameInfo::RemoteHuman || kind == GameInfo::RemoteComputer)
        {
            ++count;
        }
    }
    return count;
}
}  // namespace

// The list

void GameObj::RegisterGameLoad()
{
    Data& d = *m_data;
    // Later steps build on earlier ones, so the order of the add calls matters: "Session" makes
    // the world that "Player Setup", "Vesk System" and "Simulation" need, and "Vesk System Step 2"
    // extends the script state that "Vesk System" prepared.
    InitList::Manager& list = d.gameLoad;
    // A step added with only a name and a weight has no own part: its Load goes directly to the
    // host's LoadStep, and without a host it is simply Done.
    auto add = [this, &list](const char* name, float weight, StepLoad load = {},
                             StepUnload unload = {}, uint32_t flags = GameLoadStep::kNone)
    {
        list.Register(std::make_unique<GameLoadStep>(m_data->host, name, std::move(load),
                                                     std::move(unload), flags),
                      name, weight);
    };
    add(
        "Sync Checking", 1.0f,
        [this]
        {
            LoadSyncChecking();
            return InitList::Done;
        },
        [this] { UnloadSyncChecking(); });
    add("Profile Settings", 1.0f);
    add("Reset Shadow Settings", 1.0f,
        SetUpStep(GameObjLoader::LoaderResetShadowSettings(), "Reset Shadow Settings"));
    add("FX Texture Pack", 1.0f,
        SetUpStep(GameObjLoader::LoaderFXTexturePack(), "FX Texture Pack"));
    add("Sound initialization", 1.0f,
        SetUpStep(GameObjLoader::LoaderSoundInitialization(), "Sound initialization"));
    add("World Blueprint", 1.0f);
    add(
        "FoW Texture", 1.0f,
        []
        {
            if (!CreateFOWTextureInstance())
            {
                dbTracef("GAME -- The fog-of-war texture exists already; it is kept");
            }
            return InitList::Done;
        },
        [] { DestroyFOWTextureInstance(); });
    // The blip set this step made goes with the match; one that existed before stays.
    auto madeMiniMap = std::make_shared<bool>(false);
    // The flag is shared between two separate closures: the load function writes it and the unload
    // function reads it, perhaps much later.
    add("MiniMap Manager", 1.0f,
        SetUpStep(GameObjLoader::LoaderMiniMapManager(), "MiniMap Manager", madeMiniMap),
        [madeMiniMap]
        {
            if (*madeMiniMap)
            {
                DestroyMiniMapBlipSet();
                *madeMiniMap = false;
            }
        });
    add("Physics", 1.0f);
    add(
        "VisualPhysics", 1.0f,
        []
        {
            // With the setting "Physics" on, the presentation's rigid-body world for the match,
            // stepped by the visualisation manager's frames; nothing of it reaches the
            // simulation.
            SimVis::StartPhysics();
            return InitList::Done;
        },
        [] { SimVis::StopPhysics(); });
    add("VizManager", 1.0f);
    // The mod entry is made here, at registration, but does its work only when the step loads. It
    // is held by a shared pointer so that the closure can be copied.
    add(
        "Initialize the MOD", 1.0f,
        [this,
         mod = std::shared_ptr<InitList::Entry>(GameObjLoader::LoaderMod(&GetSimInterfaceImp()))]
        {
            // The match's game-mod interface holder and game event system, until the unload;
            // simulation code posts its presentation work (ground patches, pings) on the
            // session's task queue.
            mod->Load();
            // Looked up after mod->Load(), which is what brings the interface up. If there is
            // none, the task queue and the condition-action interface are not connected and the
            // step still succeeds.
            if (ModGameInterface* game = ModGameInterface::Instance())
            {
                game->SetTaskInterface(&GetSyncTasks());
                game->SetDCAInterface(&g_dcaInterface);
            }
            MECommand::DispatchExecutor::SetInstance(&g_meCommandDispatch);
            return InitList::Done;
        },
        []
        {
            // Taken away before the mod stops, so that no editor command is dispatched into a mod
            // that is going down. The executor itself is a static object and is not destroyed
            // here.
            MECommand::DispatchExecutor::SetInstance(nullptr);
            ModSetup::StopMod();
        });
    // The computer players are loaded in this step, ahead of the world, but start only in "CPU AI
    // Init", once "Simulation" has prepared it. Their unloading is split in the same way.
    add(
        "CPU AI", 1.0f, [this] { return FromBool(LoadComputerPlayers()); },
        [this] { UnloadComputerPlayers(); });
    add(
        "Load Actions", 1.0f,
        [this]
        {
            // Asks for the switch itself because kPrecache holds back only the host's part; the
            // own part runs in any case and passes the answer on.
            const GameObjHost* host = m_data->host;
            SimVis::PrecacheActions(host != nullptr && host->HasSwitch("noprecache"));
            return InitList::Done;
        },
        {}, GameLoadStep::kPrecache);
    add("Session Precache", 1.0f);
    // The own part below runs with "noprecache" too; the flag only skips what the host adds to
    // this step.
    add(
        "Blueprint System", 1.0f,
        [this]
        {
            dbTracef("GAME -- Loading Animators");
            // The scenario's blueprints with everything they depend on. The list may still
            // name the groups of a database read for an earlier match: only the groups of the
            // current database are taken.
            PrecacheItemList collector;
            // Holds the addresses of the current database's groups. Entries of the old list are
            // compared with them by address and not read through, because a group of an earlier
            // database may no longer exist. Without a database the set is empty and nothing is
            // taken from the list.
            std::unordered_set<const PropertyBagGroup*> known;
            if (const PropertyBagGroupManager* database = PropertyBagGroupManager::Instance())
            {
                for (const int32_t type : database->GetTypes())
                {
                    const size_t count = database->GetGroupCount(type);
                    for (uint32_t id = 0; id < count; ++id)
                    {
                        known.insert(database->GetGroup(type, id));
                    }
                }
            }
            for (const PropertyBagGroup* group : PrecacheList::GetPrecacheBlueprints())
            {
                if (known.count(group) != 0)
                {
                    collector.AddGroup(group);
                }
            }
            // Emptied once its entries are taken, so that the next match does not find this one's
            // groups in it.
            PrecacheList::ClearPrecacheBlueprints();
            if (const PropertyBagGroupManager* database = PropertyBagGroupManager::Instance())
            {
                // Added before the dependencies are followed, so that whatever the game type's
                // groups refer to is collected as well.
                PrecacheCollection::CollectForGameType(collector, Info(), *database);
            }
            int passes = 0;
            // Groups can lead to further groups, so the collection goes on in passes; `passes`
            // receives their number for the trace. The ground marks and wargear below need the
            // complete collection and must come after it.
            collector.CollectAllDependentPBGs(passes);
            dbTracef("GAME -- Precache: %u blueprint groups, %u action lists in %d passes",
                     static_cast<unsigned>(collector.GetGroups().size()),
                     static_cast<unsigned>(collector.GetActions().size()), passes);
            PrecacheCollection::PrecacheGroundMarks(collector);
            PrecacheCollection::WargearLoader wargearLoader;
            m_data->wargearModelsPrecached =
                PrecacheCollection::PrecacheWargear(collector, wargearLoader);
            dbTracef("GAME -- Precache: %zu wargear render models (%zu animator blueprints found)",
                     m_data->wargearModelsPrecached, wargearLoader.GetFoundCount());
            return InitList::Done;
        },
        {}, GameLoadStep::kPrecache);
    // The same function stands in the list three times. The second and third steps pick up what is
    // outstanding after the steps in between; one that finds nothing is Done on its first call.
    add("Load Resources Step 1", kResourceWeight1, LoadResources, {}, GameLoadStep::kResources);
    add(
        "Session", 1.0f, [this] { return FromBool(LoadSession()); }, [this] { UnloadSession(); });
    add("Water Reflection Manager", 1.0f);
    add(
        "Player Setup", 1.0f, [this] { return FromBool(LoadPlayerSetup()); },
        [this]
        {
            // Back to "no local player", so that nothing keeps the id of a player whose world is
            // unloaded right after this step.
            m_data->localPlayer = 0;
            m_data->localPlayerPlaying = false;
        });
    // Both error routes capture the session: fatal library errors end in OnFatalScriptError,
    // script warnings in OnVeskFatal. The unload empties the global fatal-error handler, which
    // would otherwise keep a pointer to a session that may be gone.
    add(
        "Vesk System", 1.0f,
        [this]
        {
            // A script error pauses the match; it may come from a step on the worker, so the
            // pause is made on the main thread.
            // The game-mod libraries' fatal errors take the same way, and "campaign_vesk"
            // learns whether the match was loaded from a saved game.
            SetFatalScriptErrorHandler(
                [this](const std::string& text)
                { QueuePresentation([this, text] { OnFatalScriptError(text); }); });
            // Has to be known before the scripts are read below, since they may ask for it while
            // loading.
            CampaignVesk::SetScenarioFromSavedGame(Info().GetScenarioInfo().GetFileType() ==
                                                   ScenarioInfo::kFileTypeSavedGame);
            return FromBool(
                LoadVeskSystem(m_data->world, m_data->host, Info(),
                               [this](std::string text)
                               { QueuePresentation([this, text] { OnVeskFatal(text); }); }));
        },
        [] { SetFatalScriptErrorHandler({}); });
    add(
        "Simulation", 1.0f, [this] { return FromBool(LoadSimulation()); },
        [this] { UnloadSimulation(); });
    add("UI System", 1.0f);
    add("FX System", 1.0f);
    add("Nis System", 1.0f);
    add("LUA", 1.0f);
    add(
        "Vesk System Step 2", 1.0f,
        [this]
        {
            // The world may have no scripting system, in which case there is nothing to extend and
            // the step is still Done.
            if (Vesk* vesk = FindVesk(m_data->world))
            {
                ModLuaLibraries::RegisterSet(vesk->GetState(), ModLuaLibraries::GetSimulationSet());
                ModLuaLibraries::RegisterSet(vesk->GetState(),
                                             ModLuaLibraries::GetPostSimulationSet());
                ScenarioScriptSetup::RegisterScenarioStepLibraries(vesk->GetState());
            }
            return InitList::Done;
        },
        [this]
        {
            if (Vesk* vesk = FindVesk(m_data->world))
            {
                // Taken out in the opposite order of registration: the scenario's libraries first,
                // then the post-simulation set, then the simulation set.
                ScenarioScriptSetup::UnregisterScenarioLibraries(vesk->GetState());
                ModLuaLibraries::DeRegisterSet(vesk->GetState(),
                                               ModLuaLibraries::GetPostSimulationSet());
                ModLuaLibraries::DeRegisterSet(vesk->GetState(),
                                               ModLuaLibraries::GetSimulationSet());
            }
        });
    add(
        "CPU AI Init", 1.0f, [this] { return FromBool(StartComputerPlayers()); },
        [this] { StopComputerPlayers(); });
    add("Vesk Init", 1.0f);
    add("SaveGameLoadFinalize", 1.0f);
    add("Load Resources Step 2", kResourceWeight, LoadResources, {}, GameLoadStep::kResources);
    add("PreDisplay", 1.0f, SetUpStep(GameObjLoader::LoaderPreDisplay({}), "PreDisplay"));
    add("Ambient Audio", 1.0f);
    add("Load Resources Step 3", kResourceWeight, LoadResources, {}, GameLoadStep::kResources);
}

// The steps of the session's own

bool GameObj::LoadSession()
{
    Data& d = *m_data;
    // Creating the world and its objects is simulation code (game events may be sent).
    GameEventSys::SimulationScope simulation;
    const GameInfo& info = Info();
    // engineWorld owns the world; d.world only points into it. The two must be cleared together,
    // or d.world would be left pointing at freed memory.
    d.engineWorld = d.host != nullptr ? d.host->CreateWorld(info) : nullptr;
    d.world = d.engineWorld != nullptr ? d.engineWorld->GetWorld() : nullptr;
    if (d.world == nullptr)
    {
        dbTracef("GAME -- failed to load scenario: no world");
        return false;
    }
    // The world may have more players than the match needs, but not fewer; otherwise a slot would
    // find no player in LoadPlayerSetup.
    if (d.world->GetPlayerCount() < CountArmySlots(info))
    {
        // The load fails with its end code; the program goes on.
        dbTracef("GAME -- failed to load scenario: too many players");
        // Cleaned up here because a step whose own part failed gets no unload: UnloadSession would
        // not run for it.
        d.engineWorld.reset();
        d.world = nullptr;
        return false;
    }
    // A world from a saved game is not seeded, so that it goes on with the random state it was
    // saved with.
    if (d.world->IsNewGame())
    {
        d.world->SetRandomSeed(info.GetRandomSeed());
    }
    // The queue is tied to this world, so it is made only after the checks that may still throw
    // the world away.
    d.mainThread->CreateTerrainDeformationQueue(*d.world);
    return true;
}

void GameObj::UnloadSession()
{
    Data& d = *m_data;
    GameEventSys::SimulationScope simulation;
    if (d.world != nullptr)
    {
        // UnloadSimulation leaves the random numbers locked, so the lock is lifted before the
        // world is destroyed. After a failed "Session" step the world is null and there is nothing
        // to do.
        d.world->UnLockRandom();
        d.engineWorld.reset();
        d.world = nullptr;
    }
}

bool GameObj::LoadPlayerSetup()
{
    Data& d = *m_data;
    GameInfo& info = Info();
    if (d.world == nullptr)
    {
        return false;
    }
    // Only a world that has not been stepped gets its slots assigned. One resumed at a later tick
    // keeps the player ids the match description already holds.
    if (d.world->GetTick() == 0)
    {
        // The set-up numbers its slots as the armies come; its player map says which world
        // player (start position, team) each one plays. Without an entry the slot plays the
        // world's player of its number.
        const ModSetup* setup = ModSetup::Instance();
        // Counts the armies, not the slots. With the slots human, closed, computer, the human asks
        // for number 0 and the computer, at slot index 2, for number 1.
        uint32_t next = 0;
        for (size_t i = 0; i < info.GetPlayerCount(); ++i)
        {
            GameInfo::PlayerInfo& slot = info.GetPlayer(i);
            if (slot.kind == GameInfo::Open || slot.kind == GameInfo::Closed ||
                slot.kind == GameInfo::LocalObserver || slot.kind == GameInfo::RemoteObserver)
            {
                continue;
            }
            // An entry in the set-up's map names a player id and is looked up by id; InvalidID
            // falls back to the player's position in the world.
            const uint32_t mapped =
                setup != nullptr ? setup->GetPlayerIDAt(next) : Player::InvalidID;
            const Player* player = mapped != Player::InvalidID ? d.world->GetPlayerFromID(mapped)
                                                               : d.world->GetPlayerAt(next);
            ++next;
            if (player == nullptr)
            {
                dbTracef("GAME -- Player Setup: slot %u has no world player",
                         static_cast<unsigned>(i));
                return false;
            }
            slot.playerId = static_cast<int32_t>(player->GetID());
        }
    }
    const int32_t local = info.GetLocalPlayerIndex();
    // This machine has no slot of its own. It gets id 0, "no player", is still counted as playing,
    // and the chat keeps its player id unchanged.
    if (local < 0)
    {
        d.localPlayer = 0;
        d.localPlayerPlaying = true;
        return true;
    }
    const int32_t id = info.GetPlayer(static_cast<size_t>(local)).playerId;
    // A negative id means that the slot was never given a player; it is tested before the cast,
    // which would turn it into a huge unsigned id.
    const Player* player = id >= 0 ? d.world->GetPlayerFromID(static_cast<uint32_t>(id)) : nullptr;
    d.localPlayer = player != nullptr ? player->GetID() : 0;
    // A player already killed in a saved game keeps the id but does not count as playing.
    d.localPlayerPlaying = player != nullptr && !player->IsKilled();
    // The chat began before the slots had their players: its lines go out as this player's.
    if (d.chat != nullptr)
    {
        d.chat->SetLocalPlayerId(d.localPlayer);
    }
    return true;
}

bool GameObj::LoadSimulation()
{
    Data& d = *m_data;
    if (d.world == nullptr || d.controller == nullptr)
    {
        return false;
    }
    // The preparation below belongs to the simulation and may draw random numbers, which are
    // locked outside it. Each path from here has to reach the LockRandom further down.
    d.world->UnLockRandom();
    // A failure is kept in this flag instead of returning from the catch block, so that the
    // simulation scope closes and the random numbers are locked again first.
    bool loaded = true;
    {
        GameEventSys::SimulationScope simulation;
        const bool newGame = d.world->IsNewGame();
        d.world->SimulatePre(newGame);
        // Every visual made while loading exists before the first step.
        ShowVisualsOfWorld();
        // The order matters: the visuals are made, then the dispatch lets actors claim them, and
        // only then is it known which loaded visuals nobody wants. Destroying earlier would remove
        // visuals still in use.
        d.mainThread->RunAnimatorDispatch(GetAnimatorSink());
        if (d.executor != nullptr)
        {
            // Loaded visuals that no actor asked for again go.
            const size_t unclaimed = d.executor->DestroyUnclaimedLoaded();
            if (unclaimed > 0)
            {
                dbTracef("GAME -- %u loaded visuals had no actor",
                         static_cast<unsigned>(unclaimed));
            }
        }
        // The match statistics follow the world from here (not inside the mission editor): a
        // new match's players get their entries, a saved game's statistics attach to its
        // players.
        if (ModME::Instance() == nullptr)
        {
            StatLogging::Instance().StartMatchStatistics(*d.world, newGame);
        }
        // A saved game's objectives come back once the world, its players and its scripts are
        // complete.
        auto* modWorld = dynamic_cast<ModWorld*>(d.world);
        if (!newGame && modWorld != nullptr && modWorld->HasDeferredLoad())
        {
            try
            {
                // Reads from the saved data, so a damaged file shows up as a stream exception.
                // Only that type becomes a failed load; other exceptions pass through.
                modWorld->LoadDeferred();
            }
            catch (const fs::ByteStream::Exception& error)
            {
                dbTracef("GAME -- The saved game's deferred part is damaged: %s", error.what());
                loaded = false;
            }
        }
    }
    d.world->LockRandom();
    if (!loaded)
    {
        return false;
    }
    // Commands go out for the first frame that has not run. A new world at tick 0 sends for frame
    // 1; a game saved at tick 2400 sends for 2401, and the strategy below resumes at 2400.
    d.controller->SetNextSendFrame(d.world->GetTick() + 1);
    if (!d.world->IsNewGame())
    {
        d.controller->GetStrategy().ResumeAtTick(d.world->GetTick());
    }
    // Last, after every check that can fail: a failed step is not unloaded, so an animator started
    // earlier would stay behind.
    StartTerrainAnimator();
    return true;
}

void GameObj::StartTerrainAnimator()
{
    // The ground's actions run over a copy of its heights, taken before the first step.
    std::shared_ptr<const Dirt::HeightMirror> ground;
    // Needs the world to exist. If its terrain is of another type or missing, the animator is
    // created with a null ground.
    if (const auto* terrain = dynamic_cast<const Dirt::Terrain*>(m_data->world->GetTerrain()))
    {
        ground = std::make_shared<const Dirt::HeightMirror>(*terrain);
    }
    // Created before the queue is told about it, since the queue is given whatever Instance()
    // returns.
    TerrainAnimator::Create(std::move(ground));
    if (ModGameInterface* game = ModGameInterface::Instance())
    {
        game->GetTerrainActorQueue().SetAnimator(TerrainAnimator::Instance());
    }
}

void GameObj::StopTerrainAnimator()
{
    // The queue lets go of the animator before it is destroyed; otherwise it would keep a dangling
    // pointer.
    if (ModGameInterface* game = ModGameInterface::Instance())
    {
        // What is still queued goes nowhere.
        game->GetTerrainActorQueue().SetAnimator(nullptr);
    }
    TerrainAnimator::Destroy();
}

void GameObj::UnloadSimulation()
{
    Data& d = *m_data;
    // Before the simulation's end, so that no ground action runs while the world is being wound
    // up.
    StopTerrainAnimator();
    if (d.world != nullptr)
    {
        // Unlocked only around SimulatePost, which is simulation code, and locked again
        // afterwards; UnloadSession lifts the lock once more when it destroys the world.
        d.world->UnLockRandom();
        {
            GameEventSys::SimulationScope simulation;
            d.world->SimulatePost(true);
        }
        d.world->LockRandom();
    }
}

// The load pass

void GameObj::RunLoadStep()
{
    // One pass of the load, made by UpdateLoadState whenever loadStepDue is set. It advances or
    // polls the list, reports the progress to the other machines and the panel, and then acts on
    // the result.
    Data& d = *m_data;
    InitList::LoadResult result = InitList::Pending;
    float progress = 0.0f;
    const bool onThread = d.host != nullptr && d.host->IsMultithreadLoading();
    // The loader thread runs the list's PreLoad itself.
    if (!onThread && d.gameLoad.GetState() == InitList::Manager::kStateUnloaded)
    {
        // The list is in the unloaded state only before its first pass, so this runs once per
        // load.
        d.gameLoad.PreLoad();
    }
    if (onThread)
    {
        // The first call only starts the thread and reports Pending with progress 0. Later calls
        // poll it; once it has finished, its result is fetched before the thread object is
        // released.
        if (d.loadThread == nullptr)
        {
            d.loadThread = std::make_unique<GameLoadThread>(d.gameLoad);
        }
        else
        {
            progress = d.loadThread->GetProgress();
            if (d.loadThread->IsFinished())
            {
                result = d.loadThread->GetResult();
                d.loadThread.reset();
            }
        }
    }
    else
    {
        if (d.host != nullptr && d.host->HasSwitch("loadtiming"))
        {
            // With "loadtiming" the whole load runs inside this one call, without returning to the
            // caller between passes.
            do
            {
                result = d.gameLoad.Load();
            } while (result == InitList::Pending);
        }
        else
        {
            result = d.gameLoad.Load();
        }
        progress = d.gameLoad.LoadProgress();
    }
    // Tested before the clamp, because an infinite value would otherwise be clamped to 1 and shown
    // as a completed load. Finite values are only limited: 1.2 becomes 1.
    if (!std::isfinite(progress))
    {
        progress = 0.0f;
    }
    progress = std::fmin(std::fmax(progress, 0.0f), 1.0f);
    // Only traced. The load goes on to its end even after the lobby has ended, and the state
    // machine then closes the match.
    if (d.lobbyEndReason == kEndReasonHostLeft || d.lobbyEndReason == kEndReasonConnectionLost)
    {
        dbTracef("GAME -- Loading screen message 1, variant %d",
                 d.lobbyEndReason == kEndReasonHostLeft ? 1 : 2);
    }
    if (d.loadArbitrator != nullptr)
    {
        d.loadArbitrator->SendProgress(progress, 0);
    }
    if (d.host != nullptr && d.loadPanelShown)
    {
        d.host->SetLoadPanelProgress(progress);
    }
    switch (result)
    {
        case InitList::Pending:
            // Asks UpdateLoadState for another pass. The other results leave it unset, so no
            // further pass follows them.
            d.loadStepDue = true;
            break;
        case InitList::Done:
            d.loadCompleted = true;
            LoadingDone();
            break;
        case InitList::Failed:
        default:
            // An unknown result is treated like a failure. The end code is set before the stop is
            // requested, so that it is in the record when the match ends. The load state stays
            // LOAD_Game, but no pass is due any more.
            dbTracef("GAME -- Loading failed at '%s'", d.gameLoad.GetFailedEntryName().c_str());
            if (d.host != nullptr)
            {
                d.host->SetEndCode(kEndCodeLoadError);
                d.host->RequestGameStop();
            }
            break;
    }
}

void GameObj::SetLoadState(LoadState state, const char* trace)
{
    // The text goes through "%s", so a percent sign in it is not read as a format.
    dbTracef("%s", trace);
    m_data->loadState = state;
}

void GameObj::UpdateLoadState()
{
    // The usual way is LOAD_Stats, LOAD_Game, LOAD_WaitOthers, LOAD_Done, LOAD_None. Each call
    // handles the state it finds, so a state set during the call is acted on in the next one:
    // MissionBegin runs one update after LOAD_Done was set.
    Data& d = *m_data;
    switch (d.loadState)
    {
        case LOAD_Stats:
            if (d.lobbyEndReason != kEndReasonNone)
            {
                // An abandoned match never loads.
                SetLoadState(LOAD_Done, "5 GameObj::m_loadState = LOAD_Done : we should abort.");
            }
            else if (d.statReaderState != 0)
            {
                if (d.statReaderState == 1 || d.statReaderState == 2)
                {
                    Info().SetPlayerStatsRead(d.statReaderState == 2);
                }
                SetLoadState(LOAD_Game, "3 GameObj::m_loadState = LOAD_Game");
            }
            break;
        case LOAD_Game:
            if (d.loadStepDue)
            {
                d.deletePanelWhenRunning = true;
                // Cleared before the pass, because a Pending pass sets it again. Clearing it
                // afterwards would lose that request and the load would stand still.
                d.loadStepDue = false;
                RunLoadStep();
            }
            break;
        case LOAD_WaitOthers:
            CheckLoadDone();
            break;
        case LOAD_Animatic:
            // Only an abandoned match is moved on from here; otherwise the state lasts until
            // OnAnimaticDone is called.
            if (d.lobbyEndReason != kEndReasonNone)
            {
                OnAnimaticDone();
            }
            break;
        case LOAD_Done:
            MissionBegin();
            break;
        case LOAD_None:
        default:
            break;
    }
}

void GameObj::LoadingDone()
{
    Data& d = *m_data;
    GameInfo& info = Info();
    const std::string scenario = base::Utf16ToUtf8(info.GetScenarioInfo().GetName());
    if (d.host != nullptr)
    {
        d.host->OnGameLoadFinished();
        d.host->AddFileLogComment(("[MISSION_START] '" + scenario + "'").c_str());
    }
    // Unsigned subtraction stays right when the millisecond counter wraps: started at 4294967000
    // and finished at 1000, it gives 1296.
    const uint32_t elapsed = Plat::Time::GetTimeMilliseconds() - d.loadStartTime;
    dbTracef("GAME -- Loading completed (%.0f seconds)", static_cast<double>(elapsed) / 1000.0);
    uint32_t dataChecksum = 0;
    if (d.world != nullptr)
    {
        d.world->SetSyncCheckingLevel(info.GetSyncCheckLevel());
        // The dictionary keys are looked up on the first load only and reused after that.
        static const Dictionary::Key s_section =
            keyedCRCEntry::s_dictionary.GetKey("PropertyBagGroupManager");
        static const Dictionary::Key s_token = keyedCRCEntry::s_dictionary.GetKey("SyncToken");
        CRCBlock block;
        // The game data's checksum goes into its own section, and the world's token is added to
        // the same block. Machines that differ in either one arrive at different values.
        PushCRCSection(block, s_section);
        AddCRCValue(block, s_token, GetGameDataChecksum());
        PopCRCSection(block);
        d.world->GetSyncToken(block);
        dataChecksum = block.GetCRCValue();
        if (dataChecksum == 0)
        {
            dataChecksum = 0xFFFFFFFFu;  // 0 means "still loading"
        }
    }
    if (d.loadArbitrator != nullptr)
    {
        dbTracef("DataCRC [%u]", dataChecksum);
        d.loadArbitrator->SetLocalLoadingDone(dataChecksum);
    }
    if (d.host != nullptr && d.loadPanelShown)
    {
        // A network load shows whether it waits for others, a single-player load that it is
        // complete. A single-player load whose lobby has ended must not wait for the player's
        // answer, so that wait is cleared.
        if (d.loadArbitrator != nullptr || d.lobbyEndReason == kEndReasonNone)
        {
            d.host->ShowLoadPanelDone(d.loadArbitrator != nullptr);
        }
        else
        {
            d.host->ClearLoadPanelWait();
        }
    }
    // Set before the check, which may already move on to LOAD_Done; the other way round this line
    // would overwrite that. A single-player load with nothing to wait for passes straight through.
    SetLoadState(LOAD_WaitOthers, "4 GameObj::m_loadState = LOAD_WaitOthers");
    CheckLoadDone();
}

void GameObj::CheckLoadDone()
{
    Data& d = *m_data;
    // Tested first, so that an abandoned match waits neither for the player's answer nor for the
    // other machines.
    if (d.lobbyEndReason != kEndReasonNone)
    {
        SetLoadState(LOAD_Done, "5 GameObj::m_loadState = LOAD_Done : we should abort.");
        return;
    }
    // A single-player load stays on its screen until the player has answered it.
    if (d.loadArbitrator == nullptr && d.loadPanelShown && d.host != nullptr &&
        d.host->IsLoadPanelWaitingForUser())
    {
        return;
    }
    if (d.loadArbitrator != nullptr)
    {
        if (d.loadArbitrator->IsWaitingForOthers())
        {
            // Repeated on each check while a machine is still loading, so that a machine that
            // missed the message gets it again.
            d.loadArbitrator->ResendDone();
            return;
        }
        // Compared only once nobody is loading any more, since until then some checksums have not
        // arrived.
        if (d.loadArbitrator->HasChecksumMismatch())
        {
            // The state remains LOAD_WaitOthers, so this place is reached again on every update;
            // the flag makes the message and the stop request happen once.
            if (!d.quitting)
            {
                // The machines would simulate different data: the match does not start.
                d.quitting = true;
                dbTracef("GAME -- The players have different game data: the match cannot start.");
                if (d.host != nullptr)
                {
                    d.host->ShowMessage(
                        "The players have different game data: the match cannot start.");
                }
                if (d.host != nullptr)
                {
                    d.host->SetEndCode(kEndCodeLoadError);
                    d.host->RequestGameStop();
                }
            }
            return;
        }
    }
    SetLoadState(LOAD_Done, "5 GameObj::m_loadState = LOAD_Done");
}

void GameObj::OnAnimaticDone()
{
    SetLoadState(LOAD_Done, "7 GameObj::m_loadState = LOAD_Done");
}

void GameObj::MissionBegin()
{
    Data& d = *m_data;
    // Done first, so that the next update does not begin the mission a second time.
    SetLoadState(LOAD_None, "8 GameObj::m_loadState = LOAD_None");
    if (Viz::Manager* visuals = Viz::Manager::Instance())
    {
        visuals->FinishLoading();
    }
    // Without a world the panel no longer counts as shown, whatever it was before.
    d.loadPanelShown = d.loadPanelShown && d.world != nullptr;
    if (Info().GetGameType() == GT_PLAYBACK)
    {
        dbTracef("GAME -- HUD message %d", kHudMessageReplay);
    }
    d.gameVisStarted = d.world != nullptr;
    StartMirror();
    if (d.world != nullptr && d.loadArbitrator == nullptr)
    {
        d.world->LockRandom();
    }
    if (d.host != nullptr)
    {
        d.host->RunMissionStartScripts();
    }
    dbTracef("GAME -- Starting mission...");
    // Comes after the start scripts, so they run for an abandoned match as well. The lobby's
    // reason becomes the end code: reason 14 ends the match with code 14. If a checksum mismatch
    // has already requested the stop, `quitting` is set and its load-error code is kept.
    if (d.lobbyEndReason != kEndReasonNone && !d.quitting)
    {
        // The match was abandoned: it ends through the application.
        d.quitting = true;
        if (d.host != nullptr)
        {
            d.host->SetEndCode(d.lobbyEndReason);
            d.host->RequestGameStop();
        }
    }
}
