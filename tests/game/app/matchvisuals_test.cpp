// The scripted sample match on ash_fields with the visual side fed only by the animator records:
// after every step the records are handed over and executed into the executor, its update list
// steps at the full fraction. Every spawned entity has exactly one visual, named by its id and
// placed bit for bit where the entity stands; despawned entities have none; the visuals of
// removed entities are orphans the executor no longer holds; the map's crates stay. The checksum
// stream is the one of the match without a visual side.
//
// Saved at frame 50, the two runs' saves differ only in the world's presentation folder and in
// the visual precache list of the saved visuals' names (the map's crates, and the actors'
// visuals when they are marked to be saved); each save
// loads into the other kind of run and plays on with the original run's checksums, and after a
// load with the visual side every spawned entity has its one visual again, the saved ones
// joined by handle id.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "game/gameengine/engineworld.h"
#include "game/gameengine/savedgames.h"
#include "game/gameengine/worldmanager.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/scripting/scriptinglibraries.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/animator/actoranimator.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/simvis/animatordispatchexecutor.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/animatorvisualfactory.h"
#include "game/viz/vizmanager.h"
#include "support/ashfieldsscript.h"
#include "support/ashfieldsstart.h"
#include "support/tempfolder.h"

namespace
{
constexpr int kFrames = 300;
constexpr int kSaveFrame = 50;

struct VisualRun
{
    bool loaded = false;
    std::vector<uint32_t> checksums;
    uint32_t checkedFrames = 0;
    uint32_t missing = 0;         // spawned entities without exactly one visual of their id
    uint32_t misplaced = 0;       // visuals not where their entity stands
    uint32_t despawnedShown = 0;  // held visuals of entities not spawned
    uint32_t strayHeld = 0;       // held visuals of no live entity
    uint32_t maxSpawned = 0;
    uint64_t orphaned = 0;
    uint64_t orphansInManager = 0;
    uint32_t mapProps = 0;  // visuals of the map's presentation folder in the last frame
    // A run from a saved game: its tick once loaded, and the spawned entities without their
    // one visual right after the load's records ran.
    uint32_t startTick = 0;
    uint32_t missingAfterLoad = 0;
    size_t unclaimedLoaded = 0;
    size_t joined = 0;     // held visuals right after the load that are objects the save brought
    size_t persisted = 0;  // visuals marked to be saved
};

// How a run starts and whether it saves on the way.
struct RunOptions
{
    bool shown = false;
    std::string loadFrom;  // a saved game of this match to go on from; empty: the map's start
    std::string saveTo;    // written after frame kSaveFrame when not empty
    // Before the save, the visuals of the entities are marked to be saved with the world, as
    // persist records would mark them (the actors make theirs without the mark).
    bool persistVisuals = false;
};

// Every visual of the manager by handle id (animator visuals only).
std::vector<const AnimatorVisual*> VisualsOf(uint32_t id)
{
    std::vector<Viz::Object*> all;
    Viz::Manager::Instance()->GetAllObjects(all);
    std::vector<const AnimatorVisual*> found;
    for (const Viz::Object* object : all)
    {
        const auto* visual = dynamic_cast<const AnimatorVisual*>(object);
        if (visual != nullptr && visual->GetHandleID() == id)
        {
            found.push_back(visual);
        }
    }
    return found;
}

void Check(ModWorld& world, AnimatorDispatchExecutor& executor, VisualRun& run)
{
    ++run.checkedFrames;
    std::set<uint32_t> live;
    uint32_t spawned = 0;
    world.VisitEntitiesInIdOrder(
        [&](Entity* entity)
        {
            live.insert(entity->GetID());
            Visual* held = executor.FindVisual(entity->GetID());
            if (!entity->HasEntityFlag(Entity::EF_Spawned))
            {
                run.despawnedShown += held != nullptr ? 1 : 0;
                return;
            }
            ++spawned;
            const std::vector<const AnimatorVisual*> visuals = VisualsOf(entity->GetID());
            if (held == nullptr || visuals.size() != 1 || visuals.front() != held)
            {
                ++run.missing;
                return;
            }
            // At the full fraction the visual shows the last step's transform.
            held->GetBehaviour()->Update(0.0f);
            const Math::Matrix43f shown = held->GetTransform();
            const Math::Matrix43f at = entity->GetTransform();
            if (std::memcmp(&shown, &at, sizeof(shown)) != 0)
            {
                ++run.misplaced;
            }
        });
    run.maxSpawned = std::max(run.maxSpawned, spawned);
    std::vector<Viz::Object*> all;
    Viz::Manager::Instance()->GetAllObjects(all);
    uint64_t orphans = 0;
    uint32_t props = 0;
    for (const Viz::Object* object : all)
    {
        const auto* visual = dynamic_cast<const AnimatorVisual*>(object);
        if (visual == nullptr)
        {
            continue;
        }
        if (visual->GetHandleID() == 0)
        {
            ++props;  // the map's own props: no entity stands behind them
            continue;
        }
        const bool held = executor.FindVisual(visual->GetHandleID()) == visual;
        if (held && live.count(visual->GetHandleID()) == 0)
        {
            ++run.strayHeld;
        }
        orphans += held ? 0 : 1;
    }
    run.orphansInManager = orphans;
    run.mapProps = props;
}

// One chunk of a container as a path of ids from the top (each with the count of siblings of
// that id before it), its header without the size, and a data chunk's bytes.
struct ChunkEntry
{
    std::string path;
    std::string header;
    std::vector<uint8_t> payload;
};

uint32_t ReadWord(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
    {
        value = (value << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    }
    return value;
}

// The chunks of [begin, end) in file order; false when a header or payload does not fit.
bool WalkChunks(const std::string& bytes, size_t begin, size_t end, const std::string& parent,
                std::vector<ChunkEntry>& entries)
{
    size_t at = begin;
    std::map<std::string, size_t> seen;  // siblings by id so far
    while (at < end)
    {
        if (end - at < 24)
        {
            return false;
        }
        const std::string type = bytes.substr(at, 4);
        const std::string id = bytes.substr(at + 4, 4);
        const uint32_t size = ReadWord(bytes, at + 16);
        const uint32_t nameLength = ReadWord(bytes, at + 20);
        const size_t body = at + 24 + nameLength;
        if (nameLength > end - at - 24 || size > end - body)
        {
            return false;
        }
        ChunkEntry entry;
        entry.path = parent + "/" + id + "." + std::to_string(seen[id]++);
        entry.header = type + bytes.substr(at + 8, 8) + bytes.substr(at + 24, nameLength);
        const bool folder = type == "FOLD";
        if (!folder)
        {
            entry.payload.assign(bytes.begin() + static_cast<std::ptrdiff_t>(body),
                                 bytes.begin() + static_cast<std::ptrdiff_t>(body + size));
        }
        const std::string path = entry.path;
        entries.push_back(std::move(entry));
        if (folder && !WalkChunks(bytes, body, body + size, path, entries))
        {
            return false;
        }
        at = body + size;
    }
    return true;
}

// The chunks of a saved game's container (after its 16-byte header); empty when it does not
// walk.
std::vector<ChunkEntry> ChunksOfFile(const std::string& path)
{
    const std::string bytes = testsupport::ReadFile(path);
    std::vector<ChunkEntry> entries;
    const size_t tag = bytes.find("AFL2CHNK");
    if (tag == std::string::npos || !WalkChunks(bytes, tag + 16, bytes.size(), "", entries))
    {
        entries.clear();
    }
    return entries;
}

// The paths of the chunks that one container has and the other lacks or holds otherwise.
std::set<std::string> DifferingChunks(const std::vector<ChunkEntry>& one,
                                      const std::vector<ChunkEntry>& other)
{
    std::set<std::string> differing;
    auto find = [](const std::vector<ChunkEntry>& entries, const std::string& path)
    {
        for (const ChunkEntry& entry : entries)
        {
            if (entry.path == path)
            {
                return &entry;
            }
        }
        return static_cast<const ChunkEntry*>(nullptr);
    };
    for (const auto& [from, to] : {std::pair{&one, &other}, std::pair{&other, &one}})
    {
        for (const ChunkEntry& entry : *from)
        {
            const ChunkEntry* match = find(*to, entry.path);
            if (match == nullptr || match->header != entry.header ||
                match->payload != entry.payload)
            {
                differing.insert(entry.path);
            }
        }
    }
    return differing;
}

// Hands the loaded visuals to the executor as the session does before the first records run;
// returns their object ids.
std::vector<int32_t> AdoptLoadedVisuals(EngineWorld& engineWorld,
                                        AnimatorDispatchExecutor& executor)
{
    Viz::Manager* visuals = Viz::Manager::Instance();
    const std::vector<int32_t> ids = engineWorld.TakeLoadedVisuals();
    for (const int32_t id : ids)
    {
        auto* visual =
            visuals != nullptr ? dynamic_cast<AnimatorVisual*>(visuals->GetObject(id)) : nullptr;
        if (visual != nullptr && visual->GetHandleID() != 0)
        {
            executor.AdoptLoaded(visual->GetHandleID(), visual);
        }
    }
    return ids;
}

bool WriteSavedGame(const testsupport::AshFieldsMatch& match, const std::string& path)
{
    ScenarioInfo record;
    record.Assign(match.GetScenario());
    WorldManager::MakeSaveGameInfo(record, 0);
    return SavedGames::WriteSave(
        path, record, *match.GetEngineWorld(), [](fs::Chunky&) {}, [](fs::Chunky&) {});
}

ScenarioInfo ReadSavedGame(const std::string& path)
{
    ScenarioInfo saved;
    SavedGames::ReadSavedGame(
        path, [](fs::Chunky&, bool) {}, [&saved](const ScenarioInfo& read) { saved.Assign(read); });
    return saved;
}

// The scripted match up to frame kFrames, its records drained after each step: into the
// executor when shown, else into a sink that keeps nothing. From a saved game the world goes on
// as the session's load steps resume one.
VisualRun RunMatch(const RunOptions& options)
{
    // The action descriptions are numbered as the blueprints make them and saved games name
    // them by number; the game makes them once per process. Each run starts the numbers again,
    // as a process of its own would.
    ActionInfoRegistry::Global().DestroyAll();
    VisualRun run;
    ActorAnimator discard;
    AnimatorDispatch& dispatch = AnimatorDispatch::Instance();
    dispatch.Clear();
    const bool shown = options.shown;
    if (shown)
    {
        Viz::Manager::Initialize();
        Viz::Manager::Instance()->RegisterFactory(new AnimatorVisualFactory(),
                                                  AnimatorVisualFactory::kPrefix);
    }
    {
        AnimatorDispatchExecutor executor;
        executor.SetLocalPlayerIndex(0);
        ActorAnimator& sink = shown ? static_cast<ActorAnimator&>(executor) : discard;
        const bool resumed = !options.loadFrom.empty();
        const ScenarioInfo saved = resumed ? ReadSavedGame(options.loadFrom) : ScenarioInfo();
        const testsupport::AshFieldsMatch match(AFL2_SAMPLE_DATA, 2, resumed ? &saved : nullptr);
        ModWorld* world = match.GetWorld();
        if (world != nullptr && world->GetVesk() != nullptr &&
            testsupport::LoadAshFieldsScript(*world->GetVesk()))
        {
            run.loaded = true;
            world->SimulatePre(!resumed);
            if (resumed && world->HasDeferredLoad())
            {
                world->LoadDeferred();
            }
            const std::vector<int32_t> loadedIDs =
                shown ? AdoptLoadedVisuals(*match.GetEngineWorld(), executor)
                      : std::vector<int32_t>{};
            dispatch.HandOver();
            dispatch.Execute(sink);
            run.startTick = world->GetTick();
            if (shown && resumed)
            {
                run.unclaimedLoaded = executor.DestroyUnclaimedLoaded();
                executor.GetUpdateList().MarkNewFrame();
                executor.GetUpdateList().SetFraction(1.0f);
                executor.GetUpdateList().ProcessNewFrame();
                Viz::Manager::Instance()->Update(0.1f);
                Check(*world, executor, run);
                run.missingAfterLoad = run.missing;
                world->VisitEntitiesInIdOrder(
                    [&](Entity* entity)
                    {
                        const Visual* held = executor.FindVisual(entity->GetID());
                        run.joined +=
                            held != nullptr && std::find(loadedIDs.begin(), loadedIDs.end(),
                                                         held->GetId()) != loadedIDs.end();
                    });
            }
            for (int frame = static_cast<int>(run.startTick) + 1;
                 frame <= kFrames && !world->IsGameOver(); ++frame)
            {
                world->Simulate();
                run.checksums.push_back(testsupport::WorldChecksum(*world));
                dispatch.HandOver();
                dispatch.Execute(sink);
                if (shown)
                {
                    executor.GetUpdateList().MarkNewFrame();
                    executor.GetUpdateList().SetFraction(1.0f);
                    executor.GetUpdateList().ProcessNewFrame();
                    // The frame's update: destroyed visuals go (no view, so none is moved).
                    Viz::Manager::Instance()->Update(0.1f);
                    Check(*world, executor, run);
                }
                if (frame == kSaveFrame && !options.saveTo.empty())
                {
                    if (shown && options.persistVisuals)
                    {
                        world->VisitEntitiesInIdOrder(
                            [&](Entity* entity)
                            {
                                if (executor.FindVisual(entity->GetID()) != nullptr)
                                {
                                    executor.SetPersist(entity->GetID(), true);
                                    ++run.persisted;
                                }
                            });
                    }
                    EXPECT_TRUE(WriteSavedGame(match, options.saveTo));
                }
            }
        }
        run.orphaned = executor.GetCounts().orphaned;
        dispatch.Clear();
    }
    if (shown)
    {
        Viz::Manager::Shutdown();
    }
    ActionInfoRegistry::Global().DestroyAll();
    return run;
}

TEST(MatchVisuals, EverySpawnedEntityHasOneVisualWhereItStandsAndTheMatchIsTheSame)
{
    ScriptingLibraries::Register();
    const VisualRun bare = RunMatch({false, {}, {}});
    const VisualRun shown = RunMatch({true, {}, {}});
    ScriptingLibraries::Unregister();

    ASSERT_TRUE(bare.loaded);
    ASSERT_TRUE(shown.loaded);
    EXPECT_EQ(shown.checksums, bare.checksums);
    EXPECT_EQ(shown.checkedFrames, shown.checksums.size());
    EXPECT_GT(shown.maxSpawned, 10u);
    EXPECT_EQ(shown.missing, 0u);
    EXPECT_EQ(shown.misplaced, 0u);
    EXPECT_EQ(shown.despawnedShown, 0u);
    EXPECT_EQ(shown.strayHeld, 0u);
    // The visuals of removed entities stay as orphans the executor let go.
    EXPECT_GT(shown.orphaned, 0u);
    EXPECT_EQ(shown.orphansInManager, shown.orphaned);
    // The map's crates stay in the manager to the end.
    EXPECT_EQ(shown.mapProps, 4u);
}

// Frame 50 saved with the visual side and without, walked chunk by chunk: the simulation's
// chunks are the same bytes, the visuals go only into the world's presentation folder. Each
// save loads into the other kind of run and plays on with the checksums of the run that wrote
// it; with the visual side every spawned entity has its one visual right after the load.
TEST(MatchVisuals, SavesDifferOnlyInThePresentationFolderAndResumeInTheOtherKindOfRun)
{
    testsupport::TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    ASSERT_TRUE(fs::FilePath::AddAlias("SAVE", "matchvisuals", folder.Path(), 0));
    ScriptingLibraries::Register();
    const VisualRun bare = RunMatch({false, {}, "SAVE:bare.sv"});
    const VisualRun shown = RunMatch({true, {}, "SAVE:shown.sv"});
    const VisualRun persisted = RunMatch({true, {}, "SAVE:persisted.sv", true});
    const VisualRun shownFromBare = RunMatch({true, "SAVE:bare.sv", {}});
    const VisualRun bareFromShown = RunMatch({false, "SAVE:persisted.sv", {}});
    ScriptingLibraries::Unregister();
    fs::FilePath::RemoveAlias("SAVE", "matchvisuals");

    ASSERT_TRUE(bare.loaded);
    ASSERT_TRUE(shown.loaded);
    ASSERT_EQ(shown.checksums, bare.checksums);
    ASSERT_EQ(persisted.checksums, bare.checksums);
    ASSERT_GT(bare.checksums.size(), static_cast<size_t>(kSaveFrame));
    ASSERT_GT(persisted.persisted, 10u);

    // Besides the presentation folder, a save differs in its description's wall-clock date
    // and in the checksum over the whole, and in the visual manager's precache list of the
    // saved visuals' names: the map's crates, and the actors' visuals marked to be saved.
    const std::vector<ChunkEntry> bareChunks = ChunksOfFile(folder.Path() + "/bare.sv");
    ASSERT_GT(bareChunks.size(), 10u);
    const std::string presentation = "/SCEN.0/GEWD.0/NODE.0/";
    ASSERT_TRUE(std::any_of(bareChunks.begin(), bareChunks.end(),
                            [&](const ChunkEntry& entry)
                            { return entry.path + "/" == presentation; }));
    const std::string visualPrecache = std::string("/PRCH.0/GEWD.0/") + '\0' + "VIZ.0";
    for (const char* file : {"/shown.sv", "/persisted.sv"})
    {
        SCOPED_TRACE(file);
        const std::vector<ChunkEntry> shownChunks = ChunksOfFile(folder.Path() + file);
        ASSERT_GT(shownChunks.size(), bareChunks.size()) << "the presentation folder is empty";
        std::set<std::string> outside;
        for (const std::string& path : DifferingChunks(bareChunks, shownChunks))
        {
            if (path.rfind(presentation, 0) != 0 && path != "/SDSC.0" && path != "/SVCK.0")
            {
                outside.insert(path);
            }
        }
        EXPECT_EQ(outside, std::set<std::string>{visualPrecache});
    }

    const std::vector<uint32_t> after(bare.checksums.begin() + kSaveFrame, bare.checksums.end());
    for (const VisualRun* resumed : {&shownFromBare, &bareFromShown})
    {
        ASSERT_TRUE(resumed->loaded);
        EXPECT_EQ(resumed->startTick, static_cast<uint32_t>(kSaveFrame));
        EXPECT_EQ(resumed->checksums, after);
    }
    EXPECT_EQ(shownFromBare.missingAfterLoad, 0u);
    EXPECT_EQ(shownFromBare.missing, 0u);
    EXPECT_EQ(shownFromBare.misplaced, 0u);
    EXPECT_EQ(shownFromBare.strayHeld, 0u);
}

// The save with the visual side loaded with it: its objects are joined by handle id to the
// actors' visuals, none is left over, and every spawned entity has its one visual where it
// stands from the load to the end, with the checksums of the run that wrote the save.
TEST(MatchVisuals, ASaveWithVisualsLoadsBackWithOneVisualPerEntity)
{
    testsupport::TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    ASSERT_TRUE(fs::FilePath::AddAlias("SAVE", "matchvisuals", folder.Path(), 0));
    const std::string path = "SAVE:matchvisuals_shown.sv";
    ScriptingLibraries::Register();
    const VisualRun shown = RunMatch({true, {}, path, true});
    const VisualRun resumed = RunMatch({true, path, {}});
    ScriptingLibraries::Unregister();
    fs::FilePath::RemoveAlias("SAVE", "matchvisuals");

    ASSERT_TRUE(shown.loaded);
    ASSERT_TRUE(resumed.loaded);
    ASSERT_GT(shown.checksums.size(), static_cast<size_t>(kSaveFrame));
    ASSERT_GT(shown.persisted, 10u);
    EXPECT_EQ(resumed.startTick, static_cast<uint32_t>(kSaveFrame));
    EXPECT_EQ(resumed.checksums,
              std::vector<uint32_t>(shown.checksums.begin() + kSaveFrame, shown.checksums.end()));
    EXPECT_GT(resumed.checkedFrames, 1u);
    EXPECT_EQ(resumed.missingAfterLoad, 0u);
    EXPECT_EQ(resumed.missing, 0u);
    EXPECT_EQ(resumed.misplaced, 0u);
    EXPECT_EQ(resumed.strayHeld, 0u);
    EXPECT_EQ(resumed.unclaimedLoaded, 0u);
    EXPECT_EQ(resumed.joined, shown.persisted);
}
}  // namespace
