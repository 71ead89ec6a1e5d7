// The game-event handler over a small match: four players (the first the local one unless a
// test observes), squads of soldiers whose animator visuals are registered with the mirror.
// The unit model declares the three acknowledgement signals as events (a data callback on each
// visual notes which fired) and lists the level-up and occlusion actions (running actions count
// what was started). Kickers, terrain effects and tasks go to recorders.
#include "game/gamemodui/uigameeventhandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <lua.hpp>

#include "../gamemod/mod/blueprintfolder.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/worldcommand.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/localizer/localizer.h"
#include "engine/platform/options.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/terrainactorqueue.h"
#include "game/gamemod/mod/terrainanimatorinterface.h"
#include "game/gamemod/simulation/actions/speechactions.h"
#include "game/gamemod/simulation/animator/modactor.h"
#include "game/gamemod/simulation/controllers/entityfactoryimp.h"
#include "game/gamemod/simulation/controllers/squadfactoryimp.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/extensionregistry.h"
#include "game/gamemod/simulation/fakerecords.h"
#include "game/gamemod/simulation/propertybags/blueprintaccessimpl.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"
#include "game/gamemod/simulation/queries/elementrecord.h"
#include "game/gamemodui/eventcues/uieventcuemanager.h"
#include "game/gamemodui/modghostmanager.h"
#include "game/gamemodui/modunitocclusion.h"
#include "game/gamemodui/newuiselection.h"
#include "game/gamemodui/uiworld.h"
#include "game/simvis/animatorattachment.h"
#include "game/simvis/animatortestmodels.h"
#include "game/simvis/animatorvisual.h"
#include "shared/assist/taskinterface.h"
#include "shared/renderanim/rendermodelinstance.h"
#include "support/tracecapture.h"

namespace
{
// Player ids are kBase plus the player's index in SetUp's loop, so the four players are 1000 to
// 1003.
constexpr uint32_t kBase = 1000;
constexpr uint32_t kLocal = kBase;
// The third player. SetUp gives the teams 0, 0, 1, 2, so this one is on team 1 while the local
// player is on team 0; the second player, 1001, is the local one's team mate.
constexpr uint32_t kEnemy = kBase + 2;

// AddUnitModel declares these names as events on the model and SignalLog asks for the same names,
// so a signal missing here would be neither declared nor noted.
const char* const kSignals[] = {"Signal_Stop", "Signal_Move", "Signal_Attack"};

// The squad member's element: the first member of a squad leads it.
class ElementStandIn : public EntityExtension, public ElementRecord
{
public:
    explicit ElementStandIn(EntityController& controller) : EntityExtension(controller, EXTF_None)
    {
    }
    int32_t GetExtensionID() const override { return EXTID_Element; }
    const char* GetName() const override { return "ElementStandIn"; }
    int32_t GetElementID() const override { return element; }
    // Make sets this right after installing the extension. MakeSquad passes its loop index, so the
    // member at index 0 of a squad gets element 0.
    int32_t element = 0;
};

// Notes each signal event fired on a model instance's data.
class SignalLog : public dca::DataBP::Callback
{
public:
    // The callback isn't told which signal changed, so it asks for each one in turn. A change that
    // activates none of them adds nothing.
    void OnChanged(dca::Context*, dca::Data& data, int32_t) override
    {
        for (const char* signal : kSignals)
        {
            if (data.IsEventActive(dca::GetKey(signal)))
            {
                fired.emplace_back(signal);
            }
        }
    }
    // Grows in firing order as long as the visual lives, also across a second Start. Tests
    // therefore compare the whole history or look at its last entry.
    std::vector<std::string> fired;
};

// Each override turns its call into one line that starts with the kind of target, so a single
// string comparison checks the kind, the id and the text together. The arguments left unnamed are
// not recorded.
struct RecordingKickers : KickerQueue
{
    void QueueEntityText(uint32_t entityID, const LocString& text, int32_t colour, Dictionary::Key,
                         uint32_t, int32_t) override
    {
        Add("entity " + std::to_string(entityID) + " " + Localizer::LocString2String(text), colour);
    }
    void QueueSquadText(uint32_t squadID, const LocString& text, int32_t colour,
                        Dictionary::Key) override
    {
        Add("squad " + std::to_string(squadID) + " " + Localizer::LocString2String(text), colour);
    }
    void QueuePositionText(const Math::Vector3f&, const LocString& text, int32_t colour,
                           Dictionary::Key) override
    {
        Add("position " + Localizer::LocString2String(text), colour);
    }
    void QueueLevelUp(uint32_t squadID, int32_t level, int32_t colour) override
    {
        Add("level " + std::to_string(squadID) + " " + std::to_string(level), colour);
    }
    // The handler queues kickers while an event is being sent, so in the threaded test this runs
    // on the stepping thread; the lock covers both vectors. They grow together, so texts[i] and
    // colours[i] belong to the same kicker.
    void Add(std::string text, int32_t colour)
    {
        std::lock_guard<std::mutex> lock(mutex);
        texts.push_back(std::move(text));
        // Stored unsigned so that tests can compare with literals such as 0xFFFF0000u, which don't
        // fit a positive int32_t.
        colours.push_back(static_cast<uint32_t>(colour));
    }
    // Takes the lock. Tests that send events on their own thread read texts and colours directly
    // instead.
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return texts.size();
    }
    std::mutex mutex;
    std::vector<std::string> texts;
    std::vector<uint32_t> colours;
};

// Stands behind the terrain queue: an effect shows up here once the queue's ExecutePending has
// run, not when the handler asks for it. started[i] and transforms[i] describe the same effect.
struct RecordingTerrain : TerrainAnimatorInterface
{
    void StartAction(uint32_t, dca::Key action, const Math::Matrix43f& transform, uint8_t,
                     float) override
    {
        // The key is turned back into its name, so tests compare readable effect names.
        started.emplace_back(dca::GetString(action));
        transforms.push_back(transform);
    }
    std::vector<std::string> started;
    std::vector<Math::Matrix43f> transforms;
};

// Takes the tasks and notes their channels; runs them on request (thread-safe).
struct RecordingTasks : TaskInterface
{
    int32_t AddTask(std::unique_ptr<Task> task) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Ids start at 1 because the counter is raised before it is assigned; TaskQueues relies on
        // an id above 0 to tell that the queue stamped the task.
        task->id = ++lastID;
        // The channel must be read before the next line moves the task away, which leaves the
        // pointer null.
        channels.push_back(task->GetChannel());
        tasks.push_back(std::move(task));
        return lastID;
    }
    bool IsTaskPending(int, int32_t) override { return false; }
    void CancelTask(int, int32_t) override {}
    void ClearAll() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        tasks.clear();
    }
    // Executes in the order of arrival while holding the mutex, which isn't recursive: a task run
    // here must not add another one to this queue from its Execute. The tasks are dropped
    // afterwards, so a second call does not repeat them.
    void RunAll()
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& task : tasks)
        {
            task->Execute();
        }
        tasks.clear();
    }
    std::mutex mutex;
    int32_t lastID = 0;
    // Neither RunAll nor ClearAll empties this list. A test that counts channels per case clears
    // it itself.
    std::vector<int> channels;
    std::vector<std::unique_ptr<Task>> tasks;
};

// A world without entities for the ghost managers.
struct EmptyGhostWorld final : GhostWorld
{
    uint32_t CurrentTick() const override { return 0; }
    std::vector<uint32_t> Entities() const override { return {}; }
    bool IsEntityAlive(uint32_t) const override { return false; }
    uint32_t EntityOwner(uint32_t) const override { return kGhostNoPlayer; }
    uint32_t EntityBlueprint(uint32_t) const override { return 0; }
    bool IsGhostable(uint32_t) const override { return false; }
    bool StrategicPointInfo(uint32_t, int32_t&) const override { return false; }
    bool IsCamouflaged(uint32_t) const override { return false; }
    bool IsVisibleToLocalPlayer(uint32_t) const override { return true; }
    GhostTransform EntityTransform(uint32_t) const override { return {}; }
    bool IsFootprintVisibleToLocalPlayer(uint32_t, const GhostTransform&) const override
    {
        return true;
    }
};

// The fixture has two halves. SetUp builds the simulation side (model, blueprints, world,
// players); a test then makes its units and calls Start, which builds the interface side over
// them. Send and Command feed events in, handler.Update does the deferred main-thread work, and
// the recorders and helpers show the outcome. Units must exist before Start, since that is where
// their visuals are registered.
class UIGameEventHandlerTest : public animtest::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        AddUnitModel();
        WriteAbp("art/units/unit.abp", "model = { 'unit' }\n");
        const std::string art = "entity_blueprint_ext = { art_name = \"art/units/unit\" }\n";
        m_blueprints.Write("attributes.attr", "type_unit_class = { \"line\" }\n");
        // Several tests rest on these fields: the occlusion state for the occlusion actions,
        // ap_killed_kicker for resource notices of kind 0, and speech_directory as the last
        // argument of the speech-logic calls.
        m_blueprints.Write("EBPs/soldier.attr",
                           art +
                               "ui_ext = { occlusion_state = \"can_be_occluded\", "
                               "ap_killed_kicker = true, "
                               "speech = { speech_directory = \"sound:test/\" } }\n");
        // The fractional 6.5 is deliberate test data: KillRewardKickers expects it to be shown as
        // "+7", so the rounding is checked too.
        m_blueprints.Write("EBPs/beast.attr",
                           art + "health_ext = { grant_resource_on_death = { grakka = 6.5 } }\n");
        // The text RearHitKickers expects; it reaches the kicker from the tuning blueprint, not
        // from a constant in the test.
        m_blueprints.Write("Tuning/tuning.attr", "ui = { rear_hit_kicker_text = \"Rear hit!\" }\n");
        m_blueprints.Write("SBPs/line.attr", "squad_loadout_ext = {}\nsquad_formation_ext = {}\n");
        ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
        m_blueprints.Load();
        RegisterExtensionCreators();
        BlueprintAccess::SetInstance(&m_access);
        m_setup.Reset();
        // Game type 4 is one of the skirmish types the tests use, the other being 16. Tests of
        // other types change it on m_setup before they call Start.
        m_setup.SetGameType(4);
        ModSetup::SetInstance(&m_setup);
        m_world = std::make_unique<ModWorld>();
        m_world->GetCollisionSystem().SetPlayArea(64.0f, 64.0f);
        m_world->SetEntityFactory(&m_entityFactory);
        m_world->SetSquadFactory(&m_squadFactory);
        // Indexed by the player's position in the loop below; its length also sets the number of
        // players.
        const ModAlliance::TeamID teams[] = {0, 0, 1, 2};
        for (uint32_t i = 0; i < std::size(teams); ++i)
        {
            m_world->AddPlayer(m_world->CreateModPlayer(kBase + i));
            m_world->GetAlliance().SetPlayerTeam(m_world->GetPlayerAt(i), teams[i]);
        }
        // Effects queued in m_terrain end up in m_terrainLog from here on. TearDown unhooks it
        // again.
        m_terrain.SetAnimator(&m_terrainLog);
    }
    // The interface side goes first, users before what they use: the handler holds the selection,
    // the occlusion and the mirror. The mirror goes before the world it is attached to, and the
    // visuals go last because the mirror was given raw pointers to them. The global instances set
    // in SetUp are withdrawn only after the world is gone.
    void TearDown() override
    {
        m_handler.reset();
        m_looks.reset();
        m_occlusion.reset();
        m_terrain.SetAnimator(nullptr);
        for (auto& [id, visual] : m_visuals)
        {
            // Takes off the callback that Make added, while both the visual and its log still
            // exist; the model data holds the log by raw pointer.
            visual->GetAttachment(0).GetModelInstance().GetData().RemoveChangeCallback(
                m_signals[id].get());
        }
        m_mirror.reset();
        m_world.reset();
        m_visuals.clear();
        ModSetup::SetInstance(nullptr);
        BlueprintAccess::SetInstance(nullptr);
        UnregisterExtensionCreators();
        FamilyManager::Destroy();
        // Options are process-wide. A bare program name drops -show_damage_kickers, which would
        // otherwise stay on for the tests that follow.
        const char* argv[] = {"test"};
        Plat::Options::SetCommandLine(1, argv);
        Fixture::TearDown();
    }

    // The unit model with the signal events and the actions the handler and occlusion start.
    void AddUnitModel()
    {
        // The name is the blueprints' art_name with the DATA: prefix and backslashes; the visuals
        // made in Make ask for the same path. The listed actions are those whose starts Running
        // can count.
        animtest::ModelDesc desc{
            "DATA:art\\units\\unit",
            {"UI\\kicker_levelup", "system/set_unit_occlusion", "system/remove_unit_occlusion"}};
        auto model = std::make_unique<ra::RenderModel>();
        model->SetName(desc.name.c_str());
        auto skeleton = std::make_unique<ra::Skeleton>();
        // A parent of -1 makes this the root, and one bone is all the model needs here.
        skeleton->AddBone(Dictionary::Instance().GetKey("root"), -1);
        skeleton->ComputeWorldTransforms();
        model->SetSkeleton(std::move(skeleton));
        dca::ModelData& data = model->GetModelData();
        for (const char* action : desc.actions)
        {
            dca::Action entry;
            entry.name = dca::GetKey(action);
            data.actions.Add(entry);
        }
        // Declared as events on the model's data, so the visuals built from the model have them
        // for the handler to fire and for SignalLog to ask about.
        for (const char* signal : kSignals)
        {
            data.data.AddEvent(dca::GetKey(signal));
        }
        // Runs once the skeleton, the actions and the events are all in place, and before the
        // model is published to the warehouse.
        ra::RenderModelPostLoad(*model);
        // release() gives up the fixture's ownership; from here on the raw pointer is in the
        // warehouse's hands.
        Inv::Resource* resource = Inv::Warehouse::Instance().AddResource(
            model.release(), ra::RenderModelTypeInfo::Instance());
        // A failed ASSERT leaves this function only. SetUp would carry on, with the failure
        // already recorded.
        ASSERT_NE(resource, nullptr);
    }

    // Blueprints are looked up by lower-case names with backslashes and no extension: the file
    // "EBPs/soldier.attr" is found as "ebps\\soldier".
    static const PropertyBagGroup* Group(const std::string& name)
    {
        return PropertyBagGroupManager::Instance()->GetGroup(name);
    }
    // Makes a living entity at the origin together with its visual and signal log. The visual is
    // only put on the pending list; the mirror learns of it at the next Start, so an entity made
    // after Start has no visual there until Start is called again.
    Entity* Make(uint32_t owner, int32_t element, const char* blueprint = "ebps\\soldier")
    {
        Entity* entity = m_world->CreateEntity(Group(blueprint), owner, {0, 0, 0});
        entity->SetEntityFlag(Entity::EF_Alive);
        m_world->SpawnEntity(*entity, {0.0f, 0.0f, 0.0f});
        simtest::Install<ElementStandIn>(*entity->GetController()).element = element;
        auto visual = std::make_unique<AnimatorVisual>(-1, Blueprint("art\\units\\unit"),
                                                       Math::Matrix43f::Identity(), 1u);
        auto log = std::make_unique<SignalLog>();
        // The data keeps a raw pointer to the log. Moving the unique_ptr into m_signals on the
        // next line doesn't move the log itself, so the pointer stays good.
        visual->GetAttachment(0).GetModelInstance().GetData().AddChangeCallback(log.get());
        m_signals[entity->GetID()] = std::move(log);
        // The raw pointer has to be taken before the visual is moved into m_visuals, which owns it
        // from then on.
        m_pendingVisuals.emplace_back(entity->GetID(), visual.get());
        m_visuals[entity->GetID()] = std::move(visual);
        return entity;
    }
    // Members get the elements 0, 1 and so on. Tests take GetMemberIDs()[0] as the leader and [1]
    // as an ordinary member.
    Squad* MakeSquad(uint32_t owner, int members = 2)
    {
        Squad* squad = m_world->CreateSquad(Group("sbps\\line"), owner);
        for (int i = 0; i < members; ++i)
        {
            squad->AddEntity(*Make(owner, i));
        }
        return squad;
    }
    // The mirror over what exists, the occlusion and the handler. `local`: the local player's
    // id, or Player::InvalidID for an observer.
    UIGameEventHandler& Start(uint32_t local = kLocal)
    {
        // A second start replaces everything over the old mirror before the mirror.
        m_handler.reset();
        m_looks.reset();
        m_occlusion.reset();
        if (m_mirror != nullptr)
        {
            // make_unique builds the new mirror before the assignment destroys the old one.
            // Detaching first keeps the two from being attached to the world at the same time.
            m_mirror->DetachFromWorld();
        }
        m_mirror = std::make_unique<UIWorld>();
        // The list isn't emptied, so a repeated Start registers all the visuals again with the new
        // mirror, including those of units made since the last one.
        for (const auto& [id, visual] : m_pendingVisuals)
        {
            m_mirror->RegisterEntityVisual(visual, id);
        }
        // For an observer the player stays null, and the dynamic_cast further down turns a null
        // pointer into a null ModPlayer for the handler.
        Player* player = local != Player::InvalidID ? m_world->GetPlayerFromID(local) : nullptr;
        m_mirror->SetLocalPlayer(player);
        m_mirror->AttachToWorld(*m_world);
        m_occlusion = std::make_unique<ModUnitOcclusion>(*m_world, *m_mirror);
        // Any actions this first pass starts on the visuals are already running when Start
        // returns. Tests read Running after Start for that reason and compare differences, not
        // absolute counts.
        m_occlusion->Update();
        // The services are plain pointers to fixture members, so these have to outlive the
        // handler. TearDown and the tests that reset m_occlusion reset the handler first.
        UIGameEventHandlerServices services;
        services.kickers = &m_kickers;
        services.terrain = &m_terrain;
        services.tasks = &m_tasks;
        services.occlusion = m_occlusion.get();
        services.world = m_world.get();
        services.events = &m_events;
        services.refreshBuildTech = [this] { ++m_buildTechRefreshes; };
        services.showSquadLevel = [this](uint32_t squad, int32_t level)
        { m_squadLevels.emplace_back(squad, level); };
        // Null unless the test set m_ghosts and m_newGhosts before calling Start; setting them
        // later has no effect on the running handler.
        services.ghosts = m_ghosts;
        services.newGhosts = m_newGhosts;
        m_looks = std::make_unique<NewUISelection>(m_mirror.get(), nullptr, nullptr,
                                                   std::span<const PropertyBagGroup* const>{});
        m_handler = std::make_unique<UIGameEventHandler>(
            m_looks.get(), 0, nullptr, dynamic_cast<const ModPlayer*>(player), *m_mirror, services);
        return *m_handler;
    }
    // Stands for one simulation step: the scope covers just this send. Handlers run inside the
    // call, so kickers and tasks can be checked straight after it, while signals, effects and
    // flashes wait for handler.Update.
    void Send(const GameEventSys::Event& event)
    {
        GameEventSys::SimulationScope scope;
        m_events.SendEvent(event);
    }
    // Sends a squad order in the name of the squad's owner. The target goes in twice, as the bare
    // object id and as the whole Target, and the two must agree.
    void Command(const Squad& squad, int32_t code, const Target& target)
    {
        Send(SquadCommandGameEvent(m_world->GetPlayerFromID(squad.GetOwnerID()), squad.GetID(),
                                   code, target.GetObjectID(), target, nullptr));
    }
    static Target At(float x, float z)
    {
        Target target;
        target.SetPosition({x, 0.0f, z});
        return target;
    }
    // The terrain effects started since the last call.
    std::vector<std::string> Effects()
    {
        m_terrain.ExecutePending();
        // The exchange hands over the list and leaves an empty one, so consecutive calls don't see
        // each other's effects. The transforms are not cleared and keep growing.
        return std::exchange(m_terrainLog.started, {});
    }
    // Throws for an entity that Make didn't create. The reference stays live, so later signals
    // appear in it too.
    std::vector<std::string>& Signals(uint32_t entityID) { return m_signals.at(entityID)->fired; }
    // The actions running on the entity's visual (the test starts one kind at a time).
    size_t Running(uint32_t entityID)
    {
        // Counts the actions of any kind on the visual, those of the occlusion included.
        return m_visuals.at(entityID)
            ->GetAttachment(0)
            .GetModelInstance()
            .GetRunningActions()
            .size();
    }
    // The saved form of an entity's actor as raw bytes, so that two moments can be compared
    // without knowing the fields. An entity without an actor fails the test and gives an empty
    // vector.
    static std::vector<uint8_t> SaveActor(const Entity& entity)
    {
        const ModActor* actor = ModActor::Of(entity);
        EXPECT_NE(actor, nullptr);
        if (actor == nullptr)
        {
            return {};
        }
        fs::RamStream stream;
        stream.Open(256);
        {
            // The inner block ends the chunky writer's life before the stream's buffer is read
            // below.
            fs::Chunky chunky(stream);
            actor->Save(chunky);
        }
        return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
    }

    testsupport::BlueprintFolder m_blueprints;
    BlueprintAccessImpl m_access;
    ModSetup m_setup;
    EntityFactoryImp m_entityFactory;
    SquadFactoryImp m_squadFactory;
    // Owns the visuals; m_pendingVisuals and the mirror hold raw pointers into it. It is cleared
    // only in TearDown, after the mirror is gone.
    std::map<uint32_t, std::unique_ptr<AnimatorVisual>> m_visuals;
    std::map<uint32_t, std::unique_ptr<SignalLog>> m_signals;
    std::vector<std::pair<uint32_t, Visual*>> m_pendingVisuals;
    std::unique_ptr<ModWorld> m_world;
    std::unique_ptr<UIWorld> m_mirror;
    std::unique_ptr<ModUnitOcclusion> m_occlusion;
    GameEventSys m_events;
    RecordingKickers m_kickers;
    RecordingTerrain m_terrainLog;
    TerrainActorQueue m_terrain;
    RecordingTasks m_tasks;
    int m_buildTechRefreshes = 0;
    std::vector<std::pair<uint32_t, int32_t>> m_squadLevels;
    // These two point at managers owned by the test, not by the fixture.
    ModGhostManager* m_ghosts = nullptr;
    NewModGhostManager* m_newGhosts = nullptr;
    std::unique_ptr<NewUISelection> m_looks;
    std::unique_ptr<UIGameEventHandler> m_handler;
};

// The acknowledgement of a squad's leader: nothing before the main thread's update; two moves
// within 30 s signal once; a stop in between signals and re-arms the move; the other member
// hears nothing.
TEST_F(UIGameEventHandlerTest, CommandSignalsAreThrottledOnTheMainThread)
{
    const Squad* squad = MakeSquad(kLocal);
    const uint32_t leader = squad->GetMemberIDs()[0];
    const uint32_t other = squad->GetMemberIDs()[1];
    UIGameEventHandler& handler = Start();

    // Of the squad codes used here, 44 answers with the move signal, 43 with the stop signal, and
    // both 48 and 52 with the attack signal.
    Command(*squad, 44, At(5, 5));
    EXPECT_TRUE(Signals(leader).empty()) << "nothing reaches a visual inside the step";
    handler.Update(0.0f);
    // The first move signalled at time 0. This one is handled at time 10, inside the 30 s window,
    // so the list still holds one entry.
    Command(*squad, 44, At(6, 6));
    handler.Update(10.0f);
    EXPECT_EQ(Signals(leader), (std::vector<std::string>{"Signal_Move"}));
    // The stop is handled at time 11 and the next move at 12. Although 30 s haven't passed since
    // the first move, the move signals again because the last remembered order is now a stop.
    Command(*squad, 43, At(6, 6));
    handler.Update(1.0f);
    Command(*squad, 44, At(7, 7));
    handler.Update(1.0f);
    EXPECT_EQ(Signals(leader),
              (std::vector<std::string>{"Signal_Move", "Signal_Stop", "Signal_Move"}));
    EXPECT_TRUE(Signals(other).empty());
    // There is one entry for the squad and it holds just the latest order; that single memory is
    // why a different order in between re-arms the earlier one.
    ASSERT_EQ(handler.GetCommandFeedback().size(), 1u);
    EXPECT_EQ(handler.GetCommandFeedback()[0].code, 44);
    // The updates add up to 0 + 10 + 1 + 1 = 12, and the move handled in the last of them may
    // repeat at 42. The clock is thus advanced before the queued orders are handled, otherwise
    // this would be 41.
    EXPECT_FLOAT_EQ(handler.GetCommandFeedback()[0].nextTime, 12.0f + 30.0f);

    // Attack-move is remembered as attack: the attack after it is throttled.
    Command(*squad, 52, At(8, 8));
    // Two orders but one signal: the list grows from three entries to four. A throttle keyed on
    // the raw codes 52 and 48 would give five.
    Command(*squad, 48, At(8, 8));
    handler.Update(0.0f);
    EXPECT_EQ(Signals(leader).back(), "Signal_Attack");
    EXPECT_EQ(Signals(leader).size(), 4u);
}

// The effect at the target of a squad order, by code and target kind.
TEST_F(UIGameEventHandlerTest, CommandEffectsByCodeAndTarget)
{
    const Squad* squad = MakeSquad(kLocal);
    const Squad* enemy = MakeSquad(kEnemy, 1);
    UIGameEventHandler& handler = Start();
    Target onEnemy;
    onEnemy.SetSquad(*enemy);
    Target direction;
    direction.SetDirection({1, 0, 0});
    struct Case
    {
        int32_t code;
        Target target;
        const char* effect;  // "" none
    };
    // The target matters as much as the code. A move with a direction still gets its effect and a
    // move without a target gets none, 48 places an effect on the ground but none on a squad, and
    // 45 falls back to the generic one.
    const Case cases[] = {
        {44, At(1, 1), "UI/Command/move"},
        {44, direction, "UI/Command/move"},
        {52, At(1, 1), "UI/Command/move_attack"},
        {48, At(1, 1), "UI/Command/attack_ground"},
        {48, onEnemy, ""},
        {53, At(1, 1), "UI/Command/attack_ground"},
        {58, At(1, 1), "UI/Command/Unload"},
        {59, At(1, 1), "UI/Command/Unload"},
        {47, At(1, 1), ""},
        {45, At(1, 1), "UI/Command/generic"},
        {44, Target(), ""},
    };
    // All cases run against one handler, and the first two are both moves sent at time 0. Both
    // must give an effect, so the throttle on signals doesn't apply to effects.
    for (const Case& c : cases)
    {
        Command(*squad, c.code, c.target);
        handler.Update(0.0f);
        const std::vector<std::string> effects = Effects();
        // An empty name stands for an empty list, so a case without an effect also fails if
        // something unexpected is started.
        const std::vector<std::string> expected =
            *c.effect != '\0' ? std::vector<std::string>{c.effect} : std::vector<std::string>{};
        EXPECT_EQ(effects, expected)
            << "code " << c.code << " target " << static_cast<int>(c.target.GetKind());
    }
    // An empty or unknown squad gives nothing.
    Send(SquadCommandGameEvent(nullptr, 999999, 44, 0, At(1, 1), nullptr));
    handler.Update(0.0f);
    EXPECT_TRUE(Effects().empty());
}

// The command proxy's hand-over: a squad's move with a facing becomes the directional effect,
// placed at the target plus the facing offset; an entity order its own event; others nothing.
TEST_F(UIGameEventHandlerTest, CommandsSentByTheProxy)
{
    const Squad* squad = MakeSquad(kLocal);
    UIGameEventHandler& handler = Start();
    const Player* player = m_world->GetPlayerFromID(kLocal);

    WorldCommand move(44, WorldCommand::PT_Immediate, kLocal);
    move.AddReceiver(WorldCommandReceiver::RT_Squad, squad->GetID());
    Target facing;
    facing.SetPosition({0.0f, 0.0f, -4.0f});
    // The second target is read as an offset from the first, not as a place: (10, 10) plus (0, -4)
    // puts the effect at x 10, z 6, as checked below.
    ASSERT_TRUE(PackCommandDualTarget(move, At(10, 10), facing));
    handler.OnCommandSent(move, player);

    WorldCommand attack(9, WorldCommand::PT_Immediate, kLocal);
    attack.AddReceiver(WorldCommandReceiver::RT_Entity, squad->GetMemberIDs()[0]);
    ASSERT_TRUE(SetCommandSingleTargetData(attack, At(3, 3)));
    handler.OnCommandSent(attack, player);

    // A code the hand-over doesn't react to, sent by a valid player; the call after it is the
    // reverse, a known move without a player. Neither may add an effect.
    WorldCommand other(94, WorldCommand::PT_Immediate, kLocal);
    handler.OnCommandSent(other, player);
    handler.OnCommandSent(move, nullptr);
    handler.Update(0.0f);

    // Runs the queue by hand instead of through Effects, because the transforms are needed along
    // with the names.
    m_terrain.ExecutePending();
    EXPECT_EQ(m_terrainLog.started, (std::vector<std::string>{"UI/Command/directional_move",
                                                              "UI/Command/attack_ground"}));
    ASSERT_EQ(m_terrainLog.transforms.size(), 2u);
    const Math::Matrix43f& placed = m_terrainLog.transforms[0];
    EXPECT_FLOAT_EQ(placed.m[3][0], 10.0f);
    EXPECT_FLOAT_EQ(placed.m[3][2], 6.0f);
    // Looking from there to the target is +z (x axis +x); the quarter turn about +y makes the
    // x axis -z and the z axis +x.
    EXPECT_NEAR(placed.m[0][2], -1.0f, 1e-6f);
    EXPECT_NEAR(placed.m[2][0], 1.0f, 1e-6f);
    EXPECT_NEAR(placed.m[1][1], 1.0f, 1e-6f);
    // The leader signals for the squad's move alone. The attack was addressed to this same entity
    // as an entity order, and it brings an effect but no signal.
    EXPECT_EQ(Signals(squad->GetMemberIDs()[0]), (std::vector<std::string>{"Signal_Move"}));
}

// Orders on units flash them instead of placing an effect; the flash is asked for on the main
// thread, through the mirror.
TEST_F(UIGameEventHandlerTest, OrdersOnUnitsFlashThem)
{
    const Squad* squad = MakeSquad(kLocal);
    const Squad* enemy = MakeSquad(kEnemy, 2);
    const Squad* other = MakeSquad(kEnemy, 1);
    UIGameEventHandler& handler = Start();
    Target onSquad;
    onSquad.SetSquad(*enemy);
    Target onEntity;
    onEntity.SetEntity(*m_world->GetEntityFromID(other->GetMemberIDs()[0]));
    // Three orders on two targets: the last two share the same entity, and the second of them adds
    // no further flash, hence the count of 2 below.
    Command(*squad, 48, onSquad);
    Command(*squad, 44, onEntity);
    Command(*squad, 56, onEntity);
    // The selection is updated before the handler on purpose. If the orders had asked for flashes
    // while being sent, they would already count here.
    m_looks->Update(0.0f);
    EXPECT_EQ(m_looks->GetFlashCount(), 0u) << "nothing asked inside the step";
    handler.Update(0.0f);
    m_looks->Update(0.0f);
    EXPECT_EQ(m_looks->GetFlashCount(), 2u) << "the squad, and the other squad's member";
    EXPECT_TRUE(Effects().empty());
}

TEST_F(UIGameEventHandlerTest, DamageKickers)
{
    const Squad* squad = MakeSquad(kLocal, 1);
    const uint32_t id = squad->GetMemberIDs()[0];
    {
        Start();
        Send(DamageKickerEvent(nullptr, id, 5.0f));
        EXPECT_EQ(m_kickers.Count(), 0u) << "off without the option";
        m_handler.reset();
    }
    // The command line is set before the next Start, so that the handler built there sees the
    // option.
    const char* argv[] = {"test", "-show_damage_kickers"};
    Plat::Options::SetCommandLine(2, argv);
    Start();
    ASSERT_TRUE(m_handler->IsShowingDamageKickers());
    struct Case
    {
        float amount;
        const char* text;  // "" nothing
        uint32_t colour;
    };
    // A negative amount is a gain and shows as green with a plus sign; a positive one is a loss in
    // red with a minus. The text is rounded to whole numbers: -3.5 becomes "+4" and 2.4 becomes
    // "-2". Zero shows nothing.
    const Case cases[] = {
        {0.0f, "", 0},
        {-3.5f, "+4", 0xFF00FF00u},
        {2.4f, "-2", 0xFFFF0000u},
    };
    for (const Case& c : cases)
    {
        m_kickers.texts.clear();
        m_kickers.colours.clear();
        Send(DamageKickerEvent(nullptr, id, c.amount));
        if (*c.text == '\0')
        {
            EXPECT_TRUE(m_kickers.texts.empty()) << c.amount;
            continue;
        }
        // ASSERT instead of EXPECT, as the lines below index the first entry.
        ASSERT_EQ(m_kickers.texts.size(), 1u) << c.amount;
        EXPECT_EQ(m_kickers.texts[0], "entity " + std::to_string(id) + " " + c.text);
        EXPECT_EQ(m_kickers.colours[0], c.colour);
    }
}

// A planned structure begun or given up removes its ghost from both managers: the any-thread
// manager's queue at once, the other on the main thread; a structure begun by another player
// leaves the local player's ghosts alone.
TEST_F(UIGameEventHandlerTest, PlannedStructureGhosts)
{
    EmptyGhostWorld ghostWorld;
    ModGhostManager ghosts(ghostWorld, kLocal, nullptr);
    NewModGhostManager newGhosts(ghostWorld, kLocal, nullptr);
    const uint32_t blueprint = Group("ebps\\soldier")->GetID();
    GhostTransform at;
    at.position = {4, 0, 4};
    // Two ghosts with the same blueprint and position but the keys 10 and 11, one for each of the
    // two local events sent later. Each event removes a single ghost.
    for (int i = 0; i < 2; ++i)
    {
        ghosts.AddPlannedStructure(kLocal, blueprint, 10u + static_cast<uint64_t>(i), at);
    }
    m_ghosts = &ghosts;
    m_newGhosts = &newGhosts;
    UIGameEventHandler& handler = Start();
    const Player* local = m_world->GetPlayerFromID(kLocal);
    // The blueprint and the position match the planned ghosts exactly, so the owner is the only
    // thing that can keep them from being removed.
    Send(StructurePlacementEvent(GameEventSys::GE_StructurePlaced, m_world->GetPlayerFromID(kEnemy),
                                 blueprint, {4, 0, 4}));
    handler.Update(0.0f);
    EXPECT_EQ(ghosts.GetGhosts().size(), 2u);
    EXPECT_EQ(newGhosts.GetQueuedCancelCount(), 0);

    // One event for a structure begun and one for a refund; both lead to the same removal, so two
    // cancels are queued.
    Send(StructurePlacementEvent(GameEventSys::GE_StructurePlaced, local, blueprint, {4, 0, 4}));
    Send(StructurePlacementEvent(GameEventSys::GE_StructureRefunded, local, blueprint, {4, 0, 4}));
    EXPECT_EQ(newGhosts.GetQueuedCancelCount(), 2);
    EXPECT_EQ(ghosts.GetGhosts().size(), 2u) << "the main thread's manager waits for the update";
    handler.Update(0.0f);
    EXPECT_EQ(ghosts.GetGhosts().size(), 0u);
    // The managers are locals of this test and end with it, before TearDown runs. The handler has
    // pointers to them and must go first.
    m_handler.reset();
}

TEST_F(UIGameEventHandlerTest, RearHitKickers)
{
    const Squad* squad = MakeSquad(kLocal, 1);
    const uint32_t id = squad->GetMemberIDs()[0];
    Start();
    // A rear hit with an amount of 0 is sent first to show that the event alone is not enough; the
    // second hit differs only in its damage.
    Send(EntityAttackedGameEvent(GameEventSys::GE_RearHit, nullptr, 0, id, 0.0f));
    EXPECT_TRUE(m_kickers.texts.empty()) << "no damage";
    Send(EntityAttackedGameEvent(GameEventSys::GE_RearHit, nullptr, 0, id, 12.0f));
    EXPECT_EQ(m_kickers.texts,
              (std::vector<std::string>{"entity " + std::to_string(id) + " Rear hit!"}));
    EXPECT_EQ(m_kickers.colours, (std::vector<uint32_t>{0xFFFF0000u}));
}

// Level-ups: with a local player only its own squads; an observer sees every squad's. Each
// member's visual starts the level-up action on the main thread, and the squad's tab shows the
// level through a task.
TEST_F(UIGameEventHandlerTest, LevelUpKickersForOwnSquadsOrForObservers)
{
    const Squad* ours = MakeSquad(kLocal);
    const Squad* theirs = MakeSquad(kEnemy);
    struct Case
    {
        const char* what;
        uint32_t local;
        size_t kickers;
    };
    // Both squads level up in both cases. The player sees one kicker, for his own squad, and the
    // observer sees two.
    const Case cases[] = {
        {"player", kLocal, 1},
        {"observer", Player::InvalidID, 2},
    };
    for (const Case& c : cases)
    {
        m_kickers.texts.clear();
        UIGameEventHandler& handler = Start(c.local);
        // Read after Start, so what the first occlusion pass did is already in it. The second
        // member is chosen to show that the action isn't limited to the leader.
        const size_t before = Running(theirs->GetMemberIDs()[1]);
        Send(LevelingGameEvent(GameEventSys::GE_SquadLevelUp, nullptr, ours->GetID(), 0.0f, 2));
        Send(LevelingGameEvent(GameEventSys::GE_SquadLevelUp, nullptr, theirs->GetID(), 0.0f, 3));
        EXPECT_EQ(m_kickers.texts.size(), c.kickers) << c.what;
        EXPECT_EQ(m_kickers.texts[0], "level " + std::to_string(ours->GetID()) + " 2");
        handler.Update(0.0f);
        // The enemy squad's member gains one action for the observer and none for the player, in
        // line with the number of kickers.
        EXPECT_EQ(Running(theirs->GetMemberIDs()[1]),
                  before + (c.local == Player::InvalidID ? 1u : 0u))
            << c.what;
        // The squad tab's level comes through a task of the presentation's queue.
        m_squadLevels.clear();
        // Also empties the task queue for the next case. A task wrongly queued by the switched-off
        // level-up further down would run in the observer's round and raise its count above 2.
        m_tasks.RunAll();
        ASSERT_EQ(m_squadLevels.size(), c.kickers) << c.what;
        EXPECT_EQ(m_squadLevels[0], std::make_pair(ours->GetID(), 2)) << c.what;
        handler.SetShowLevelUpKickers(false);
        Send(LevelingGameEvent(GameEventSys::GE_SquadLevelUp, nullptr, ours->GetID(), 0.0f, 4));
        EXPECT_EQ(m_kickers.texts.size(), c.kickers) << c.what << ": switched off";
        m_handler.reset();
        // Goes after the handler, which was given a pointer to it.
        m_occlusion.reset();
    }
}

// Kills: the build-and-tech task for a local victim only in skirmish game types; the victim's
// occlusion is removed in every game type.
TEST_F(UIGameEventHandlerTest, KillsInAndOutsideSkirmish)
{
    const Squad* ours = MakeSquad(kLocal, 2);
    struct Case
    {
        int32_t gameType;
        size_t tasks;
    };
    // 4 and 16 count as skirmish and bring one refresh task per kill; 1 and 8 bring none.
    const Case cases[] = {{4, 1}, {16, 1}, {1, 0}, {8, 0}};
    int member = 0;
    for (const Case& c : cases)
    {
        m_setup.SetGameType(c.gameType);
        UIGameEventHandler& handler = Start();
        // The victims alternate, member 0, 1, 0, 1. Sending the event doesn't kill the entity in
        // the world, so the same member can fall again in a later round.
        const uint32_t victim = ours->GetMemberIDs()[static_cast<size_t>(member++ % 2)];
        const size_t removalsBefore = Running(victim);
        m_tasks.channels.clear();
        Send(EntityKilledGameEvent(m_world->GetPlayerFromID(kLocal), victim, 0, Player::InvalidID,
                                   0.0f));
        EXPECT_EQ(m_tasks.channels.size(), c.tasks) << "game type " << c.gameType;
        // The occlusion is updated directly and the handler isn't, so the removal must have been
        // passed on while the event was sent.
        m_occlusion->Update();
        // One more running action than before means that the removal action was started.
        EXPECT_EQ(Running(victim), removalsBefore + 1) << "game type " << c.gameType;
        (void)handler;
        m_handler.reset();
        m_occlusion.reset();
    }
    // The tasks of all four rounds are still queued, since only the channel notes were cleared.
    // The two skirmish rounds queued one each, hence two refreshes.
    m_tasks.RunAll();
    EXPECT_EQ(m_buildTechRefreshes, 2);
}

// The kill reward in the faction-3 currency over the victim, for the local player's kills (or,
// for an observer, any kill with a killer), in skirmish game types only.
TEST_F(UIGameEventHandlerTest, KillRewardKickers)
{
    const Squad* ours = MakeSquad(kLocal, 1);
    Entity* beast = Make(kEnemy, 0, "ebps\\beast");
    const uint32_t killer = ours->GetMemberIDs()[0];
    struct Case
    {
        const char* what;
        uint32_t local;
        int32_t gameType;
        bool withKiller;
        size_t shown;
    };
    // The event names the local player as the killing side in every case. The case without a
    // killer therefore fails on the missing entity, not on the player.
    const Case cases[] = {
        {"our kill in skirmish", kLocal, 4, true, 1},
        {"our kill outside skirmish", kLocal, 1, true, 0},
        {"a kill without killer", kLocal, 4, false, 0},
        {"observer", Player::InvalidID, 16, true, 1},
    };
    for (const Case& c : cases)
    {
        m_kickers.texts.clear();
        m_kickers.colours.clear();
        m_setup.SetGameType(c.gameType);
        Start(c.local);
        Send(EntityKilledGameEvent(m_world->GetPlayerFromID(kEnemy), beast->GetID(),
                                   c.withKiller ? killer : 0, kLocal, 0.0f));
        ASSERT_EQ(m_kickers.texts.size(), c.shown) << c.what;
        if (c.shown == 1)
        {
            // The beast grants 6.5, which is shown rounded as "+7", and the kicker sits over the
            // victim, not over the killer.
            EXPECT_EQ(m_kickers.texts[0], "entity " + std::to_string(beast->GetID()) + " +7");
            EXPECT_EQ(m_kickers.colours[0], 0xFFFF0000u);
        }
        m_handler.reset();
        m_occlusion.reset();
    }
}

TEST_F(UIGameEventHandlerTest, TaskQueues)
{
    const Squad* squad = MakeSquad(kLocal, 1);
    Start();
    Send(SquadGameEvent(GameEventSys::GE_SquadControllerGone, nullptr, squad->GetID(), 0));
    Send(EntityKilledGameEvent(m_world->GetPlayerFromID(kLocal), squad->GetMemberIDs()[0], 0,
                               Player::InvalidID, 0.0f));
    // In the order of sending: the lost squad controller queues its task on channel 1, the kill of
    // a local unit on channel 0.
    EXPECT_EQ(m_tasks.channels, (std::vector<int>{1, 0}));
    for (const auto& task : m_tasks.tasks)
    {
        EXPECT_GT(task->id, 0) << "stamped by the queue";
    }
}

// Resources an action gave, shown at its position and on the resource display: only the local
// player's, only for a kind the entity's blueprint asks for; an observer never sees them.
TEST_F(UIGameEventHandlerTest, ResourceAwardsForTheLocalPlayerOnly)
{
    const Squad* squad = MakeSquad(kLocal, 1);
    const uint32_t id = squad->GetMemberIDs()[0];
    // Two amounts are set, so an accepted notice gives two kickers and two tasks; the amounts left
    // at their defaults add nothing.
    ResourceAmount amounts;
    amounts.requisition = 25.0f;
    amounts.power = 10.0f;
    struct Case
    {
        const char* what;
        uint32_t local;
        uint32_t player;
        int32_t kind;
        size_t shown;
    };
    // Kind 0 passes because the soldier's blueprint sets ap_killed_kicker. Kind 1 has no such flag
    // there, so it stays silent even for the local player.
    const Case cases[] = {
        {"killed, local", kLocal, kLocal, 0, 2},
        {"loss without its flag", kLocal, kLocal, 1, 0},
        {"another player's", kLocal, kEnemy, 0, 0},
        {"observer", Player::InvalidID, kLocal, 0, 0},
    };
    for (const Case& c : cases)
    {
        m_kickers.texts.clear();
        m_kickers.colours.clear();
        m_tasks.channels.clear();
        Start(c.local);
        Send(ResourceNoticeEvent(m_world->GetPlayerFromID(c.player), amounts, c.kind, id,
                                 {1, 0, 1}));
        EXPECT_EQ(m_kickers.texts.size(), c.shown) << c.what;
        EXPECT_EQ(m_tasks.channels.size(), c.shown) << c.what;
        if (c.shown == 2)
        {
            // One colour per amount, and both tasks go to channel 0.
            EXPECT_EQ(m_kickers.colours, (std::vector<uint32_t>{0xFFFFA339u, 0xFF53A9FFu}));
            EXPECT_EQ(m_tasks.channels, (std::vector<int>{0, 0}));
        }
        m_handler.reset();
        m_occlusion.reset();
    }
}

TEST_F(UIGameEventHandlerTest, KickerActionTargets)
{
    const Squad* squad = MakeSquad(kLocal, 1);
    Start();
    KickerMessage message;
    message.message = Localizer::String2LocString("Ambush!");
    Target entity;
    entity.SetEntity(*m_world->GetEntityFromID(squad->GetMemberIDs()[0]));
    Target player;
    player.SetPlayer(*m_world->GetPlayerFromID(kLocal));
    // Has to exist before the refused kickers are sent, as it counts the content lines traced
    // while it is alive.
    testsupport::TraceCapture content("CONTENT -- ");
    // An empty target and a player are both refused; each leaves one content line and no kicker.
    Send(KickerGameEvent(nullptr, Target(), message));
    Send(KickerGameEvent(nullptr, player, message));
    EXPECT_EQ(m_kickers.Count(), 0u);
    EXPECT_EQ(content.Count("TriggerKickerAction: Kicker with the text: Ambush! was called from "
                            "an invalid target (should only be an entity, squad or position)"),
              2u);
    Send(KickerGameEvent(nullptr, entity, message));
    Send(KickerGameEvent(nullptr, At(3, 3), message));
    EXPECT_EQ(
        m_kickers.texts,
        (std::vector<std::string>{"entity " + std::to_string(squad->GetMemberIDs()[0]) + " Ambush!",
                                  "position Ambush!"}));
}

// The speech-logic scripts: constants set, functions called on the main thread only.
TEST_F(UIGameEventHandlerTest, SpeechLogicCallsRunOnTheMainThread)
{
    // Written before Start so that the script is there when the handler sets up its speech logic.
    // Each function appends its name and arguments to calls, which lets the test check order and
    // arguments at once.
    m_data.Write("soundscripts/speechlogic/sample.lua",
                 "calls = {}\n"
                 "function PlayerBeingAttacked(a, v, d) calls[#calls + 1] = 'attacked ' .. a .. "
                 "' ' .. v .. ' ' .. d end\n"
                 "function EntityCommandGiven(c, d) calls[#calls + 1] = 'command ' .. c .. ' ' "
                 ".. d end\n"
                 "function UpgradeComplete(u, d) calls[#calls + 1] = 'upgrade ' .. u .. ' ' .. d "
                 "end\n"
                 "attackCode = CMD_Attack + SCMD_AttackMove\n");
    const Squad* ours = MakeSquad(kLocal, 1);
    const Squad* theirs = MakeSquad(kEnemy, 1);
    UIGameEventHandler& handler = Start();
    lua_State* lua = handler.GetSpeechLogic().GetState();
    // Reads the script's calls table up to the first entry that isn't a string. Each value is
    // popped before the next is fetched and the table at the end, so the Lua stack is left as it
    // was; without a table the loop is skipped and just the global is popped.
    const auto calls = [lua]
    {
        std::vector<std::string> out;
        lua_getglobal(lua, "calls");
        for (int i = 1; lua_istable(lua, -1); ++i)
        {
            lua_rawgeti(lua, -1, i);
            if (!lua_isstring(lua, -1))
            {
                lua_pop(lua, 1);
                break;
            }
            out.emplace_back(lua_tostring(lua, -1));
            lua_pop(lua, 1);
        }
        lua_pop(lua, 1);
        return out;
    };
    lua_getglobal(lua, "attackCode");
    // The sum 61 is 9 for the entity attack plus 52 for the squad's attack-move, the same codes
    // the other tests send. It shows that the constants were set before the script ran.
    EXPECT_EQ(lua_tonumber(lua, -1), 61.0);
    lua_pop(lua, 1);

    Send(EntityAttackedGameEvent(GameEventSys::GE_EntityAttacked, nullptr,
                                 theirs->GetMemberIDs()[0], ours->GetMemberIDs()[0], 3.0f));
    Send(EntityCommandGameEvent(nullptr, ours->GetMemberIDs()[0], 9, At(2, 2)));
    const Entity* member = m_world->GetEntityFromID(ours->GetMemberIDs()[0]);
    Send(UpgradeGameEvent(GameEventSys::GE_UpgradeComplete, nullptr, ConstOwnerPointer(member),
                          Group("sbps\\line")));
    // An upgrade event without an upgrade must call nothing: four events are sent, yet only three
    // calls are expected below.
    Send(UpgradeGameEvent(GameEventSys::GE_UpgradeComplete, nullptr, ConstOwnerPointer(member),
                          nullptr));
    EXPECT_TRUE(calls().empty()) << "nothing runs inside the step";
    handler.Update(0.0f);
    EXPECT_EQ(calls(), (std::vector<std::string>{"attacked ebps\\soldier ebps\\soldier sound:test/",
                                                 "command 9 sound:test/",
                                                 "upgrade sbps\\line sound:test/"}));
    // The entity attack of code 9 does two things: it calls the script and places the ground
    // effect.
    EXPECT_EQ(Effects(), (std::vector<std::string>{"UI/Command/attack_ground"}));
    // A missing function calls nothing and says nothing.
    EXPECT_FALSE(handler.CallSpeechLogic("NotDefined", {"a", "b"}));
}

// Signals and level-up actions reach the presentation side only: the simulation's saved actor
// state of every member is the same byte for byte.
TEST_F(UIGameEventHandlerTest, TheSimulationActorIsUntouched)
{
    const Squad* squad = MakeSquad(kLocal);
    std::vector<std::vector<uint8_t>> before;
    // The snapshots are taken before Start, so they also cover what building the interface side
    // and its first occlusion pass might do to the actors.
    for (uint32_t id : squad->GetMemberIDs())
    {
        before.push_back(SaveActor(*m_world->GetEntityFromID(id)));
    }
    UIGameEventHandler& handler = Start();
    const size_t running = Running(squad->GetMemberIDs()[1]);
    Command(*squad, 44, At(5, 5));
    // A stop right after the move is a different order, so both signal although no time passes.
    Command(*squad, 43, At(5, 5));
    Send(LevelingGameEvent(GameEventSys::GE_SquadLevelUp, nullptr, squad->GetID(), 0.0f, 2));
    Send(LevelingGameEvent(GameEventSys::GE_EntityLevelUp, nullptr, squad->GetMemberIDs()[1], 0.0f,
                           2));
    handler.Update(0.0f);
    // These two checks make the comparison below meaningful: the presentation side has reacted,
    // with two signals on the leader and two actions on the other member. One action comes from
    // the squad's level-up and one from the entity's.
    ASSERT_EQ(Signals(squad->GetMemberIDs()[0]).size(), 2u);
    ASSERT_EQ(Running(squad->GetMemberIDs()[1]), running + 2) << "two level-up actions";
    for (size_t i = 0; i < before.size(); ++i)
    {
        EXPECT_EQ(SaveActor(*m_world->GetEntityFromID(squad->GetMemberIDs()[i])), before[i]);
    }
}

// Events sent on a worker thread (as the stepping thread sends them) while the main thread
// updates: every event is seen once, every queued job runs on the main thread.
TEST_F(UIGameEventHandlerTest, EventsFromTheSteppingThreadWhileTheMainThreadDrains)
{
    const char* argv[] = {"test", "-show_damage_kickers"};
    Plat::Options::SetCommandLine(2, argv);
    // Counts calls and ignores the arguments, so the total tells whether a queued call was lost or
    // run twice.
    m_data.Write("soundscripts/speechlogic/count.lua",
                 "attacks = 0\nfunction PlayerBeingAttacked() attacks = attacks + 1 end\n");
    const Squad* squad = MakeSquad(kLocal);
    const Squad* enemy = MakeSquad(kEnemy, 1);
    UIGameEventHandler& handler = Start();
    const size_t running = Running(squad->GetMemberIDs()[1]);
    constexpr int kRounds = 2000;
    std::atomic<bool> done{false};
    // The lambda captures locals by reference, so the thread must be joined before they go out of
    // scope. It sends four events per round, each exercising a different path: queued command,
    // kicker, level-up and speech logic.
    std::thread stepper(
        [&]
        {
            GameEventSys::SimulationScope scope;
            for (int i = 0; i < kRounds; ++i)
            {
                // Alternating move and stop keeps the throttle out of the way, since each order
                // differs from the one remembered. It also makes the signal count depend on the
                // order: two moves handled in a row would lose a signal.
                m_events.SendEvent(SquadCommandGameEvent(
                    nullptr, squad->GetID(), i % 2 == 0 ? 44 : 43, 0, At(1, 1), nullptr));
                m_events.SendEvent(DamageKickerEvent(nullptr, squad->GetMemberIDs()[0], 1.0f));
                m_events.SendEvent(LevelingGameEvent(GameEventSys::GE_SquadLevelUp, nullptr,
                                                     squad->GetID(), 0.0f, 2));
                m_events.SendEvent(EntityAttackedGameEvent(GameEventSys::GE_EntityAttacked, nullptr,
                                                           enemy->GetMemberIDs()[0],
                                                           squad->GetMemberIDs()[1], 1.0f));
            }
            done.store(true);
        });
    // Drains for as long as the stepper runs, so sending and handling really overlap.
    while (!done.load())
    {
        handler.Update(0.001f);
    }
    stepper.join();
    // One more pass after the join picks up what was queued after the last update in the loop.
    // Without it the counts below could fall short.
    handler.Update(0.0f);
    EXPECT_EQ(handler.GetEventCueManager().GetQueuedCount(kGameEventSquadCommand),
              static_cast<uint32_t>(kRounds));
    EXPECT_EQ(handler.GetEventCueManager().GetQueuedCount(GameEventSys::GE_DamageKicker),
              static_cast<uint32_t>(kRounds));
    // Each round gives two kickers, one for the damage and one for the squad's level-up: 4000 in
    // all for 2000 rounds.
    EXPECT_EQ(m_kickers.Count(), static_cast<size_t>(2 * kRounds));
    // Alternating stop and move: each one signals.
    EXPECT_EQ(Signals(squad->GetMemberIDs()[0]).size(), static_cast<size_t>(kRounds));
    // Each squad level-up starts one action on this member, so 2000 rounds add 2000 to the
    // baseline.
    EXPECT_EQ(Running(squad->GetMemberIDs()[1]), running + kRounds);
    EXPECT_EQ(Effects().size(), static_cast<size_t>(kRounds)) << "moves and stops";
    lua_State* lua = handler.GetSpeechLogic().GetState();
    lua_getglobal(lua, "attacks");
    EXPECT_EQ(lua_tonumber(lua, -1), static_cast<double>(kRounds));
    lua_pop(lua, 1);
}

// The valid event types run from 0 to 122. A disabled type, a type out of range and a manager that
// is switched off all drop an event without counting it.
TEST(UIEventCueManager, TypesCountsAndSwitches)
{
    UIEventCueManager cues(nullptr, 3, nullptr, nullptr);
    EXPECT_EQ(cues.GetUISetup(), 3);
    EXPECT_TRUE(cues.IsEventTypeEnabled(0));
    EXPECT_TRUE(cues.IsEventTypeEnabled(122));
    // 123 and -1 lie just outside the range on either side; the false result says that the switch
    // was refused.
    EXPECT_FALSE(cues.SetEventTypeEnabled(123, false));
    EXPECT_FALSE(cues.SetEventTypeEnabled(-1, false));
    EXPECT_TRUE(cues.SetEventTypeEnabled(10, false));
    cues.QueueEvent(GameEventSys::Event(10, nullptr));
    cues.QueueEvent(GameEventSys::Event(46, nullptr));
    cues.QueueEvent(GameEventSys::Event(46, nullptr));
    // Out of range, so it is ignored and doesn't show up in the total of 2 either, which comes
    // from the two events of type 46.
    cues.QueueEvent(GameEventSys::Event(200, nullptr));
    EXPECT_EQ(cues.GetQueuedCount(10), 0u);
    EXPECT_EQ(cues.GetQueuedCount(46), 2u);
    EXPECT_EQ(cues.GetTotalQueuedCount(), 2u);
    // Switching the cues off stops new events from being counted but keeps the counts so far; only
    // Clear resets them.
    cues.SetCuesEnabled(false);
    cues.QueueEvent(GameEventSys::Event(46, nullptr));
    EXPECT_EQ(cues.GetQueuedCount(46), 2u);
    cues.Clear();
    EXPECT_EQ(cues.GetTotalQueuedCount(), 0u);
}
}  // namespace
