// The event-cue manager over a small match: four players (the first the local one, the second
// its ally, the third and fourth enemies), strategic points as spawned entities, the cue
// records of a tuning file, and test factories for the rows whose cue classes the tests stand
// in for. Tasks go to a recorder; the HUD hooks count their calls.
#include "game/gamemodui/eventcues/uieventcuemanager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../../gamemod/mod/blueprintfolder.h"
#include "../speechtesting.h"
#include "engine/corvane/entity/entity.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/controllers/entityfactoryimp.h"
#include "game/gamemod/simulation/controllers/squadfactoryimp.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensions/extensionregistry.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccessimpl.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemodui/eventcues/uieventcue.h"
#include "shared/assist/taskinterface.h"
#include "support/tempfolder.h"

namespace
{
constexpr uint32_t kLocal = 1000;
constexpr uint32_t kAlly = 1001;
constexpr uint32_t kEnemy = 1002;

// Lifetimes 2 s (20 ticks); the repeat windows 3 s (30 ticks).
const char* const kTuning = R"(ui = { event_cues = {
	default_eventcue = { lifetime = 2 },
	construction_complete = { lifetime = 2 },
	construction_cancel = { lifetime = 2, disabled = true },
	squad_complete = { lifetime = 2, repeat_count = 1, repeat_time = 3 },
	upgrade_complete = { lifetime = 2, repeat_count = 1, repeat_time = 3, repeat_radius = 20 },
	upgrade_started = { lifetime = 2, repeat_count = 0, repeat_time = 3 },
	upgrade_cancel = { lifetime = 2, repeat_time = -1 },
	player_conceded = { lifetime = 2 },
	ai_takeover = { lifetime = 2 },
	strategic_point_captured = { lifetime = 2, repeat_time = 3, sound = "captured",
		ping_type = "capture_here_ping", ping_minimap = true, icon = "flag" },
} })";

// An event with the place the test factories put their cue.
struct PlacedEvent : GameEventSys::Event
{
    PlacedEvent(int32_t code, const Player* player, Math::Vector3f place)
        : Event(code, player), at(place)
    {
    }
    Math::Vector3f at;
};

// Stands in for the cue classes of a row: a plain cue of the type at the event's place.
EventCueFactory PlainCue(int32_t cueType)
{
    return [cueType](CueContext& context, const ModWorld* world, const ModPlayer*,
                     const GameEventSys::Event& event) -> std::unique_ptr<UIEventCue>
    {
        const auto* placed = dynamic_cast<const PlacedEvent*>(&event);
        return std::make_unique<UIEventCue>(
            cueType, placed != nullptr ? placed->at : Math::Vector3f{}, context, world);
    };
}

struct RecordingTasks : TaskInterface
{
    int32_t AddTask(std::unique_ptr<Task> task) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        task->id = static_cast<int32_t>(tasks.size()) + 1;
        channels.push_back(task->GetChannel());
        tasks.push_back(std::move(task));
        return tasks.back()->id;
    }
    bool IsTaskPending(int, int32_t) override { return false; }
    void CancelTask(int, int32_t) override {}
    void ClearAll() override { tasks.clear(); }
    void RunAll()
    {
        for (const auto& task : tasks)
        {
            task->Execute();
        }
        tasks.clear();
    }
    std::mutex mutex;
    std::vector<int> channels;
    std::vector<std::unique_ptr<Task>> tasks;
};

class UIEventCueManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_blueprints.Write("attributes.attr", "type_unit_class = { \"line\" }\n");
        m_blueprints.Write("EBPs/point.attr", "entity_blueprint_ext = {}\n");
        m_blueprints.Write("Tuning/tuning.attr", kTuning);
        ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
        m_blueprints.Load();  // the tuning file lacks its other tables; the ui bag reads
        RegisterExtensionCreators();
        BlueprintAccess::SetInstance(&m_access);
        m_setup.Reset();
        m_setup.SetGameType(4);
        ModSetup::SetInstance(&m_setup);
        m_world = std::make_unique<ModWorld>();
        m_world->GetCollisionSystem().SetPlayArea(128.0f, 128.0f);
        m_world->SetEntityFactory(&m_entityFactory);
        m_world->SetSquadFactory(&m_squadFactory);
        const ModAlliance::TeamID teams[] = {0, 0, 1, 2};
        for (uint32_t i = 0; i < std::size(teams); ++i)
        {
            m_world->AddPlayer(m_world->CreateModPlayer(kLocal + i));
            m_world->GetAlliance().SetPlayerTeam(m_world->GetPlayerAt(i), teams[i]);
        }
        m_manager = std::make_unique<UIEventCueManager>(
            nullptr, 0, dynamic_cast<const ModPlayer*>(Player(kLocal)), nullptr);
        UIEventCueServices services;
        services.world = m_world.get();
        services.tasks = &m_tasks;
        services.hooks.refreshBuildTech = [this] { ++m_buildTech; };
        services.hooks.refreshHQList = [this] { ++m_hqList; };
        services.hooks.refreshCommanderWargear = [this] { ++m_wargear; };
        services.hooks.addBlip = [this](int32_t type, const Math::Vector3f&)
        { m_blips.push_back(type); };
        m_manager->SetServices(std::move(services));
        // Stand-ins for the cue classes of construction complete and cancelled, squad and
        // upgrade complete, upgrade cancelled and started, player conceded and AI takeover.
        const std::pair<size_t, int32_t> standIns[] = {{0, 1},  {1, 2},  {2, 3},  {3, 21},
                                                       {4, 22}, {5, 23}, {25, 8}, {29, 12}};
        for (const auto& [row, type] : standIns)
        {
            ASSERT_TRUE(m_manager->SetFactory(row, PlainCue(type)));
        }
    }
    void TearDown() override
    {
        m_manager.reset();
        m_world.reset();
        ModSetup::SetInstance(nullptr);
        BlueprintAccess::SetInstance(nullptr);
        UnregisterExtensionCreators();
        FamilyManager::Destroy();
    }

    const ::Player* Player(uint32_t id) const { return m_world->GetPlayerFromID(id); }
    Entity* MakePoint(const Math::Vector3f& at = {5.0f, 0.0f, 5.0f})
    {
        Entity* point = m_world->CreateEntity(
            PropertyBagGroupManager::Instance()->GetGroup("ebps\\point"), kLocal, at);
        point->SetEntityFlag(Entity::EF_Alive);
        m_world->SpawnEntity(*point, at);
        return point;
    }
    void Send(int32_t code, uint32_t player, Math::Vector3f at = {})
    {
        m_manager->QueueEvent(PlacedEvent(code, Player(player), at));
    }
    void Captured(const Entity& point, uint32_t player, int32_t kind = 0)
    {
        m_manager->QueueEvent(StrategicPointGameEvent(
            GameEventSys::GE_StrategicPointChanged, Player(player), kind, point.GetID(), 0, 1.0f));
    }
    // The frame: the queued cues are shown, the lifetimes and windows passed end.
    size_t Frame()
    {
        m_manager->Update();
        m_manager->UpdateActiveCues();
        return m_manager->GetActiveCount();
    }
    void At(uint32_t tick) { m_world->SetTick(tick); }

    testsupport::BlueprintFolder m_blueprints;
    BlueprintAccessImpl m_access;
    ModSetup m_setup;
    EntityFactoryImp m_entityFactory;
    SquadFactoryImp m_squadFactory;
    std::unique_ptr<ModWorld> m_world;
    RecordingTasks m_tasks;
    std::unique_ptr<UIEventCueManager> m_manager;
    int m_buildTech = 0;
    int m_hqList = 0;
    int m_wargear = 0;
    std::vector<int32_t> m_blips;
};

TEST_F(UIEventCueManagerTest, CuesOffStillRefreshAndLetConcedeAndTakeoverThrough)
{
    struct Case
    {
        bool cuesOn;
        int32_t code;
        uint32_t player;
        size_t cues;   // shown after the frame
        size_t tasks;  // refresh tasks posted
    };
    const Case cases[] = {
        {false, GameEventSys::GE_ConstructionComplete, kLocal, 0, 1},
        {false, GameEventSys::GE_UpgradeStarted, kLocal, 0, 1},
        {false, 71, kEnemy, 1, 0},  // player conceded
        {false, GameEventSys::GE_AITakeOver, kAlly, 1, 0},
        {false, GameEventSys::GE_PlayerKilled, kEnemy, 0, 0},
        {true, GameEventSys::GE_ConstructionComplete, kLocal, 1, 0},
        {true, GameEventSys::GE_ConstructionComplete, kAlly, 0, 0},  // own events only
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "cues " << c.cuesOn << " event " << c.code);
        m_manager->Clear();
        m_tasks.ClearAll();
        m_buildTech = m_wargear = 0;
        m_manager->SetCuesEnabled(c.cuesOn);
        Send(c.code, c.player);
        EXPECT_EQ(Frame(), c.cues);
        ASSERT_EQ(m_tasks.tasks.size(), c.tasks);
        m_tasks.RunAll();
        EXPECT_EQ(m_buildTech, static_cast<int>(c.tasks));
        EXPECT_EQ(m_wargear, static_cast<int>(c.tasks));
    }
    EXPECT_EQ(m_tasks.channels.front(), TaskInterface::TC_Presentation);
}

TEST_F(UIEventCueManagerTest, RepeatCountRadiusAndWindow)
{
    struct Case
    {
        const char* name;
        int32_t code;  // its cue's record sets the repeat rule
        float secondX;
        size_t shown;
    };
    const Case cases[] = {
        {"count 1, radius 0: dropped however far", GameEventSys::GE_BuildSquadComplete, 25.0f, 1},
        {"count 1, radius 20: kept 25 away", GameEventSys::GE_UpgradeComplete, 25.0f, 2},
        {"count 1, radius 20: dropped 10 away", GameEventSys::GE_UpgradeComplete, 10.0f, 1},
        {"count 0: never dropped", GameEventSys::GE_UpgradeStarted, 0.0f, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_manager->Clear();
        At(100);
        Send(c.code, kLocal, {0.0f, 0.0f, 0.0f});
        Frame();
        Send(c.code, kLocal, {c.secondX, 0.0f, 0.0f});
        EXPECT_EQ(Frame(), c.shown);
    }

    // The first cue of count 1 blocks its like until lifetime plus repeat time (50 ticks)
    // have passed since it was made.
    m_manager->Clear();
    At(0);
    Send(GameEventSys::GE_BuildSquadComplete, kLocal);
    EXPECT_EQ(Frame(), 1u);
    At(21);  // past the lifetime: no longer shown, still recent
    EXPECT_EQ(Frame(), 0u);
    EXPECT_EQ(m_manager->GetRecentCount(), 1u);
    Send(GameEventSys::GE_BuildSquadComplete, kLocal);
    EXPECT_EQ(Frame(), 0u);
    At(50);
    Send(GameEventSys::GE_BuildSquadComplete, kLocal);
    EXPECT_EQ(Frame(), 0u);
    At(51);
    m_manager->Update();
    EXPECT_EQ(m_manager->GetRecentCount(), 0u);
    EXPECT_EQ(m_manager->GetExpiredCount(), 1u);
    m_manager->UpdateActiveCues();
    EXPECT_EQ(m_manager->GetExpiredCount(), 0u);
    Send(GameEventSys::GE_BuildSquadComplete, kLocal);
    EXPECT_EQ(Frame(), 1u);
}

TEST_F(UIEventCueManagerTest, DisabledRecordsSwitchesAndShortWindows)
{
    // A disabled record makes nothing; neither does a switched-off event type.
    Send(GameEventSys::GE_UnfinishedDestroyed, kLocal);
    EXPECT_EQ(Frame(), 0u);
    EXPECT_FALSE(m_manager->SetEventTypeEnabled(123, false));
    ASSERT_TRUE(m_manager->SetEventTypeEnabled(GameEventSys::GE_ConstructionComplete, false));
    Send(GameEventSys::GE_ConstructionComplete, kLocal);
    EXPECT_EQ(Frame(), 0u);
    ASSERT_TRUE(m_manager->SetEventTypeEnabled(GameEventSys::GE_ConstructionComplete, true));
    Send(GameEventSys::GE_ConstructionComplete, kLocal);
    EXPECT_EQ(Frame(), 1u);

    // A repeat window shorter than zero ends before the lifetime: the cue leaves the shown
    // list with the others, it is never shown after deletion.
    m_manager->Clear();
    At(0);
    Send(GameEventSys::GE_UpgradeCancelled, kLocal);
    EXPECT_EQ(Frame(), 1u);
    At(15);  // past 20 - 10 ticks
    EXPECT_EQ(Frame(), 0u);
    EXPECT_EQ(m_manager->GetRecentCount(), 0u);
}

TEST_F(UIEventCueManagerTest, StrategicPointRowsInAndOutOfCampaigns)
{
    struct Case
    {
        int32_t gameType;
        uint32_t player;
        int32_t row;
        size_t cues;
    };
    const Case cases[] = {
        {2, kLocal, 8, 1}, {2, kAlly, 9, 1}, {2, kEnemy, 10, 1}, {8, kAlly, 9, 1},
        {4, kLocal, 8, 1}, {4, kAlly, 9, 0}, {4, kEnemy, 10, 0},
    };
    const Entity* point = MakePoint();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "game type " << c.gameType << " player " << c.player);
        m_manager->Clear();
        m_buildTech = m_hqList = m_wargear = 0;
        m_setup.SetGameType(c.gameType);
        const StrategicPointGameEvent event(GameEventSys::GE_StrategicPointChanged,
                                            Player(c.player), 0, point->GetID(), 0, 1.0f);
        EXPECT_EQ(m_manager->FindTableRow(event), c.row);
        m_manager->QueueEvent(event);
        ASSERT_EQ(Frame(), c.cues);
        // A captured point refreshes the build buttons (the headquarters list in campaigns).
        EXPECT_EQ(m_buildTech, static_cast<int>(c.cues));
        EXPECT_EQ(m_wargear, static_cast<int>(c.cues));
        EXPECT_EQ(m_hqList, c.cues == 1 && c.gameType != 4 ? 1 : 0);
        if (c.cues == 1)
        {
            const UIEventCue* cue = m_manager->GetActiveCue(0);
            EXPECT_EQ(cue->GetCueType(), 27);
            EXPECT_EQ(cue->GetIcon(), "flag");
            EXPECT_EQ(cue->GetSoundName(), "UI\\EventCues\\captured");
            EXPECT_EQ(cue->GetPosition().x, 5.0f);
        }
    }

    // Other states, and a point no longer alive, make no captured cue: reverting without a
    // capturing squad makes none, secured its own cue.
    m_manager->Clear();
    Captured(*point, kLocal, 1);
    Captured(*point, kLocal, 2);
    Entity* gone = MakePoint();
    gone->ClearEntityFlag(Entity::EF_Alive);
    Captured(*gone, kLocal);
    ASSERT_EQ(Frame(), 1u);
    EXPECT_EQ(m_manager->GetActiveCue(0)->GetCueType(), 28);
}

TEST_F(UIEventCueManagerTest, OneCueSoundAtATime)
{
    speechtest::AudioRunning audio(0.5f);
    murmel::clearPlayedNames();
    m_setup.SetGameType(2);
    const Entity* point = MakePoint();
    Captured(*point, kLocal);
    Captured(*point, kAlly);
    EXPECT_EQ(Frame(), 2u);
    EXPECT_EQ(murmel::getPlayCount("UI\\EventCues\\captured"), 1);  // the second is silent
    EXPECT_EQ(m_blips, (std::vector<int32_t>{10, 10}));             // both blip

    // While the sound plays a new cue is silent; once it has finished the slot frees.
    Captured(*point, kEnemy);
    Frame();
    EXPECT_EQ(murmel::getPlayCount("UI\\EventCues\\captured"), 1);
    murmel::update(1.0f);
    Frame();
    Captured(*point, kLocal);
    Frame();
    EXPECT_EQ(murmel::getPlayCount("UI\\EventCues\\captured"), 2);
}

TEST_F(UIEventCueManagerTest, ClearRemovesEveryCueAndLaterCuesBehave)
{
    At(0);
    Send(GameEventSys::GE_BuildSquadComplete, kLocal);
    Send(GameEventSys::GE_ConstructionComplete, kLocal);
    EXPECT_EQ(Frame(), 2u);
    Send(GameEventSys::GE_UpgradeStarted, kLocal);  // queued, not yet shown
    m_manager->Clear();
    EXPECT_EQ(m_manager->GetActiveCount(), 0u);
    EXPECT_EQ(m_manager->GetRecentCount(), 0u);
    EXPECT_EQ(Frame(), 0u);
    // The cleared squad cue no longer counts as a repeat.
    Send(GameEventSys::GE_BuildSquadComplete, kLocal);
    EXPECT_EQ(Frame(), 1u);
    At(21);
    EXPECT_EQ(Frame(), 0u);
}
// A cue that takes over every later event of its kind and notes the tick it was offered.
class AbsorbingCue final : public UIEventCue
{
public:
    AbsorbingCue(CueContext& context, const ModWorld* world, std::vector<uint32_t>& offers)
        : UIEventCue(1, {}, context, world), m_offers(offers)
    {
    }
    bool AbsorbEvent(const GameEventSys::Event& event, uint32_t tick) override
    {
        m_offers.push_back(tick);
        return event.code == GameEventSys::GE_ConstructionComplete;
    }

private:
    std::vector<uint32_t>& m_offers;
};

TEST_F(UIEventCueManagerTest, ALiveCueMayTakeOverTheEvent)
{
    std::vector<uint32_t> offers;
    int made = 0;
    m_manager->SetFactory(0,
                          [&](CueContext& context, const ModWorld* world, const ModPlayer*,
                              const GameEventSys::Event&) -> std::unique_ptr<UIEventCue>
                          {
                              ++made;
                              return std::make_unique<AbsorbingCue>(context, world, offers);
                          });
    At(7);
    Send(GameEventSys::GE_ConstructionComplete, kLocal);
    EXPECT_EQ(Frame(), 1u);
    Send(GameEventSys::GE_ConstructionComplete, kLocal);
    Send(GameEventSys::GE_BuildSquadComplete, kLocal);  // offered, not taken: its own cue
    EXPECT_EQ(Frame(), 2u);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(offers, (std::vector<uint32_t>{7, 7}));
}

TEST_F(UIEventCueManagerTest, CuesMadeOnAnotherThreadAreShownOnThisOne)
{
    constexpr int kEvents = 200;
    m_setup.SetGameType(2);
    const Entity* point = MakePoint();
    std::atomic<bool> done{false};
    std::thread events(
        [&]
        {
            for (int i = 0; i < kEvents; ++i)
            {
                Captured(*point, i % 2 == 0 ? kLocal : kEnemy);
            }
            done.store(true);
        });
    while (!done.load())
    {
        Frame();
    }
    events.join();
    Frame();
    EXPECT_EQ(m_blips.size(), static_cast<size_t>(kEvents));  // each activated once, here
    EXPECT_EQ(m_manager->GetActiveCount(), static_cast<size_t>(kEvents));
}

// The sample mod's cue records read as the manager uses them.
TEST(SampleEventCues, CapturedPointRecord)
{
    testsupport::BlueprintFolder blueprints;
    const std::string sample = std::string(AFL2_SAMPLE_DATA) + "/Simulation/Attrib/";
    for (const char* file : {"attributes.attr", "Tuning/tuning.attr"})
    {
        const std::string text = testsupport::ReadFile(sample + file);
        ASSERT_FALSE(text.empty()) << file;
        blueprints.Write(file, text.substr(text.find('\n') + 1));  // after the format line
    }
    blueprints.Load();
    const ModTuning::UIInfo* ui = GetUITuningBag();
    ASSERT_NE(ui, nullptr);
    const ModTuning::UIInfo::EventCueInfo& captured = ui->GetEventCue(27);
    EXPECT_EQ(captured.pingType, 10);  // capture_here_ping
    EXPECT_TRUE(captured.pingMinimap);
    EXPECT_EQ(captured.repeatCount, 1);
    EXPECT_EQ(captured.repeatTime, 50.0f);
    EXPECT_EQ(captured.repeatRadius, 20.0f);
    EXPECT_EQ(captured.sound, "point_captured");
    EXPECT_EQ(ui->GetEventCue(8).lifetime, 150.0f);  // player conceded
    EXPECT_EQ(ui->GetEventCue(0).lifetime, 100.0f);  // no record: the default one
}
}  // namespace
