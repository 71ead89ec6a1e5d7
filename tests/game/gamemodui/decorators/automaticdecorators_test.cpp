// The automatic decorators over points and units, on a match of four players (the first two
// one game team; the first is the local player) with blueprints written for the test: the
// construction progress, the projectile countdown and its blink, the capture point's animation
// once per capture, the reinforcements counted at a point and its panel opening and closing
// once, the factory's kinds, and each movie description against the clips its class uses.
#include "game/gamemodui/decorators/automaticdecorators.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/commandinterface.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/worldcommand.h"
#include "engine/localizer/localizer.h"
#include "engine/math/camera.h"
#include "engine/math/matrix.h"
#include "engine/platform/clock.h"
#include "engine/platform/time.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/controllers/entityfactoryimp.h"
#include "game/gamemod/simulation/controllers/squadfactoryimp.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/extensionregistry.h"
#include "game/gamemod/simulation/production/productionqueue.h"
#include "game/gamemod/simulation/production/productionqueuelookup.h"
#include "game/gamemod/simulation/propertybags/blueprintaccessimpl.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/states/statecreators.h"
#include "game/gamemod/simulation/states/stateprojectile.h"
#include "game/gamemodui/commandproxy.h"
#include "game/gamemodui/decorators/bastioncapturepointdecorator.h"
#include "game/gamemodui/decorators/constructiondecorator.h"
#include "game/gamemodui/decorators/projectiledecorator.h"
#include "game/gamemodui/decorators/strategicpointreinforcementdecorator.h"
#include "game/gamemodui/uientity.h"
#include "game/scaleform/sfprogressbar.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/uicontract.h"
#include "kits/gfx/recordingmovieview.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "shared/renderanim/cameramanager.h"

namespace
{
// Player ids count up from this base in the order of the teams array in SetUp, {0, 0, 1, 2}: 1000
// is the local player and 1001 shares team 0 with it, while 1002 is on team 1 and 1003 on team 2.
constexpr uint32_t kBase = 1000;
constexpr uint32_t kLocal = kBase;
constexpr uint32_t kAlly = kBase + 1;
constexpr uint32_t kEnemy = kBase + 2;

// A recording view for one decorator; the bar's mask measures 100 pixels.
struct RecordedView
{
    RecordedView()
    {
        // The hook is installed before CreateInstance, so the width answer is in place before a
        // decorator is built on the view.
        definition->SetOnCreate(
            [](RecordingMovieView& view)
            {
                // With a mask of 100 pixels the width the bar sends reads as a percentage: a
                // progress of 0.75 must come out as 75.
                view.SetAnswer("Receive_GetMovieClipWidth",
                               GFxStoredValue::String("/construction_bar/mask"),
                               GFxStoredValue::Number(100.0));
            });
        view = GFxPtr<GFxMovieView>(definition->CreateInstance(true));
    }
    // The cast is unchecked; it holds because the view comes from the RecordingMovieDef below.
    RecordingMovieView& Recording() const { return static_cast<RecordingMovieView&>(*view); }
    // The arguments of every invoke of the method, oldest first.
    std::vector<std::vector<GFxStoredValue>> Calls(const std::string& method) const
    {
        // Built afresh from the whole journal on each call, so the result is cumulative: a test
        // compares totals since the view was made, not what the last frame sent.
        std::vector<std::vector<GFxStoredValue>> calls;
        Recording().GetJournal().ForEach(
            [&](const GFxJournalEntry& entry)
            {
                if (entry.kind == GFxJournalKind::Invoke && entry.name == method)
                {
                    calls.push_back(entry.args);
                }
            });
        return calls;
    }
    // The labels sent to the clip ("Receive_SetFrame" with a text), oldest first.
    std::vector<std::string> Labels(const std::string& clip) const
    {
        std::vector<std::string> labels;
        for (const auto& args : Calls("Receive_SetFrame"))
        {
            // The size is tested first so that the indexes are in range. Calls whose second
            // argument is not a text, such as a frame number, are skipped.
            if (args.size() == 3 && args[0].GetString() == clip &&
                args[1].GetType() == GFxValue::String)
            {
                labels.push_back(args[1].GetString());
            }
        }
        return labels;
    }

    // Initialised before the constructor body runs, which needs it to create the view. Members are
    // destroyed in reverse order, so the view lets go first.
    GFxPtr<RecordingMovieDef> definition{GFxNew<RecordingMovieDef>("decorator.uid", 128.0f, 64.0f)};
    GFxPtr<GFxMovieView> view;
};

std::string TextOf(const SFMovie& movie, const char* path)
{
    const SFText* text = movie.FindTextWidget(path);
    return text != nullptr ? Localizer::LocString2String(text->GetText()) : "<none>";
}

// The command path: every order stays in flight until the test reports it done.
class Submitted final : public CommandInterface
{
public:
    void DoCommand(std::unique_ptr<WorldCommand> command) override
    {
        // Takes ownership and runs nothing. The commands have to stay alive here, since the test
        // later hands the same objects back to CommandProxy::OnCommandDone.
        commands.push_back(std::move(command));
    }
    std::vector<std::unique_ptr<WorldCommand>> commands;
};

// The reinforcement of a squad: one soldier.
class ReinforceItem final : public ProductionItem
{
public:
    Kind GetKind() const override { return PITEM_SquadReinforce; }
    const PropertyBagGroup* GetBlueprint() const override { return blueprint; }
    // The build time has no part in the count at a point: no production is run, and an order ends
    // when the test reports its command done.
    int32_t GetBuildTime(const ProductionOwner&) const override { return 10; }
    int32_t GetPostProductionCount(const ProductionOwner&) const override { return 0; }
    ResourceAmount GetCost(const ProductionOwner&) const override { return {}; }
    PopulationPair GetPopulationCost(const ProductionOwner&) const override { return {}; }
    const PropertyBagGroup* blueprint = nullptr;
};

// Every squad queue offers the soldier's reinforcement.
class ReinforceBuilder final : public ProducibleListBuilder
{
public:
    // Registers itself as the builder on construction. As a member of the fixture it is in place
    // before SetUp runs and is withdrawn after TearDown, when the fixture is destroyed.
    ReinforceBuilder() { ProducibleListBuilder::SetInstance(this); }
    ~ReinforceBuilder() override { ProducibleListBuilder::SetInstance(nullptr); }
    void Build(ProductionItem::Kind kind, const ConstOwnerPointer&, ItemList& out) override
    {
        // Lists of other kinds are left as they came in. The blueprint in soldier has to be set
        // first; MakeSquad does that before it makes a queue.
        if (kind == ProductionItem::PITEM_SquadReinforce)
        {
            auto item = std::make_unique<ReinforceItem>();
            item->blueprint = soldier;
            out.push_back(std::move(item));
        }
    }
    const PropertyBagGroup* soldier = nullptr;
};

// A queue for each squad the test makes one for.
class SquadQueues final : public ProductionQueueLookup
{
public:
    // A linear search by owner. A squad that did not come from MakeSquad has no queue here and
    // gives null.
    const ProductionQueue* GetOwnerProductionQueue(const ConstOwnerPointer& owner) const override
    {
        for (const auto& queue : queues)
        {
            if (owner == queue->GetOwner())
            {
                return queue.get();
            }
        }
        return nullptr;
    }
    std::vector<std::unique_ptr<ProductionQueue>> queues;
};

// GoogleTest builds a new fixture for each test, so the world, the queues and the submitted
// commands start empty each time. The singletons outlive the fixture, which is why TearDown has to
// clear what SetUp installs.
class AutomaticDecoratorsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string art = "entity_blueprint_ext = { art_name = \"x\" }\n";
        m_blueprints.Write("attributes.attr", "type_unit_class = { \"line\" }\n");
        // The cost of 2 seconds is what gives the site its build time: at 0.1 s a tick that is 20
        // ticks. The bare_site below differs just in having no cost, and so has no build time to
        // divide by.
        m_blueprints.Write("EBPs/site.attr",
                           art +
                               "construction_ext = {}\n"
                               "cost_ext = { time_cost = { time_seconds = 2 } }\n");
        m_blueprints.Write("EBPs/bare_site.attr", art + "construction_ext = {}\n");
        m_blueprints.Write("EBPs/rock.attr", art);
        m_blueprints.Write("EBPs/shell.attr",
                           art + "projectile_ext = { delay_detonate_ui_enabled = true }\n");
        // The scales of the two points, 2 and 0.5, both differ from 1, so a decorator that failed
        // to read its scale would show up in the size checks.
        m_blueprints.Write("EBPs/bastion.attr",
                           art + "strategic_point_ext = { decorator_scale = 2 }\n");
        // The radius of 20 is what the squad positions in the reinforcement test are measured
        // against.
        m_blueprints.Write("EBPs/depot.attr",
                           art +
                               "strategic_point_ext = { decorator_scale = 0.5 }\n"
                               "spawner_ext = { reinforce_radius = 20 }\n");
        m_blueprints.Write("EBPs/soldier.attr", art);
        m_blueprints.Write("SBPs/line.attr", "squad_loadout_ext = {}\nsquad_formation_ext = {}\n");
        // A failure here ends SetUp and skips the test body, but TearDown still runs, so TearDown
        // must cope with a world that was not made.
        ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
        m_blueprints.Load();
        // The extension and state creators are registered before the first entity is made, since
        // entities get their extensions and controller states from them.
        RegisterExtensionCreators();
        RegisterStateCreators();
        BlueprintAccess::SetInstance(&m_access);
        m_setup.Reset();
        ModSetup::SetInstance(&m_setup);
        m_world = std::make_unique<ModWorld>();
        m_world->GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        // The world is given plain pointers to factories owned by the fixture. They have to
        // outlive it, which both the reset in TearDown and the order of the members ensure.
        m_world->SetEntityFactory(&m_entityFactory);
        m_world->SetSquadFactory(&m_squadFactory);
        const ModAlliance::TeamID teams[] = {0, 0, 1, 2};
        for (uint32_t i = 0; i < std::size(teams); ++i)
        {
            m_world->AddPlayer(m_world->CreateModPlayer(kBase + i));
            m_world->GetAlliance().SetPlayerTeam(m_world->GetPlayerAt(i), teams[i]);
        }
        // Can be looked up just after the loop above has added the players. The pointer belongs to
        // the world and is of no use once TearDown has reset it.
        m_local = m_world->GetPlayerFromID(kLocal);
    }
    void TearDown() override
    {
        // The proxy goes first because it is bound to the local player, which the world owns, and
        // to m_submitted.
        m_proxy.reset();
        // The lookup is installed by Proxy(), which many tests do not call, so it is withdrawn
        // just when it is this fixture's own.
        if (&ProductionQueueLookup::Instance() == &m_queues)
        {
            ProductionQueueLookup::SetInstance(nullptr);
        }
        // The queues name squads of the world as their owners, so they are dropped before the
        // world is.
        m_queues.queues.clear();
        // The world is destroyed while the setup, the blueprint access and the creators are still
        // registered, so the teardown of its entities and squads can still reach them. The rest is
        // undone in the reverse order of SetUp.
        m_world.reset();
        ModSetup::SetInstance(nullptr);
        BlueprintAccess::SetInstance(nullptr);
        UnregisterStateCreators();
        UnregisterExtensionCreators();
        FamilyManager::Destroy();
    }

    static const PropertyBagGroup* Group(const std::string& name)
    {
        const PropertyBagGroup* group = PropertyBagGroupManager::Instance()->GetGroup(name);
        // EXPECT and not ASSERT, because a GoogleTest ASSERT can be used only in a function
        // returning void. A missing blueprint is therefore reported by name and the null is still
        // returned.
        EXPECT_NE(group, nullptr) << name;
        return group;
    }
    // Alive and spawned at (x, 0, z).
    Entity* Make(const std::string& blueprint, uint32_t owner, float x = 0.0f, float z = 0.0f)
    {
        // The same position is given at creation and at the spawn, and the alive flag is set in
        // between, so the entity enters the world already alive.
        Entity* entity = m_world->CreateEntity(Group("ebps\\" + blueprint), owner, {x, 0.0f, z});
        entity->SetEntityFlag(Entity::EF_Alive);
        m_world->SpawnEntity(*entity, {x, 0.0f, z});
        return entity;
    }
    // A squad of one soldier at (x, 0, z) with a production queue that offers reinforcements.
    Squad* MakeSquad(uint32_t owner, float x, float z)
    {
        // The soldier gives the squad its place, so the distances in the tests are those of the
        // soldier. The queue is stored under the squad as its owner, which is how SquadQueues
        // finds it again.
        Squad* squad = m_world->CreateSquad(Group("sbps\\line"), owner);
        squad->AddEntity(*Make("soldier", owner, x, z));
        m_builder.soldier = Group("ebps\\soldier");
        m_queues.queues.push_back(std::make_unique<ProductionQueue>(ConstOwnerPointer(squad)));
        return squad;
    }
    CommandProxy& Proxy()
    {
        // Made on first use and then shared, so orders issued in one step of a test are still in
        // flight in the next. The lookup is installed before the proxy is built.
        if (m_proxy == nullptr)
        {
            ProductionQueueLookup::SetInstance(&m_queues);
            m_proxy = std::make_unique<CommandProxy>(m_local, m_submitted);
        }
        return *m_proxy;
    }

    testsupport::BlueprintFolder m_blueprints;
    BlueprintAccessImpl m_access;
    ModSetup m_setup;
    EntityFactoryImp m_entityFactory;
    SquadFactoryImp m_squadFactory;
    // Declared after the factories it points to, so it would be destroyed before them even without
    // the reset in TearDown.
    std::unique_ptr<ModWorld> m_world;
    const Player* m_local = nullptr;
    ReinforceBuilder m_builder;
    SquadQueues m_queues;
    Submitted m_submitted;
    // Declared last, so it is destroyed before m_submitted, to which it is bound.
    std::unique_ptr<CommandProxy> m_proxy;
};

// Progress is 1 - ticks left / build time (the site builds for 20 ticks); full when nothing is
// left, when the build time is under one tick (no cost) or without construction state at all.
TEST_F(AutomaticDecoratorsTest, ConstructionShowsTheShareBuilt)
{
    struct Case
    {
        const char* blueprint;
        float left;  // negative: no construction state to set
        float progress;
    };
    // With 20 build ticks, 5 left gives 1 - 5/20 = 0.75 and 15 left gives 0.25. The bare_site has
    // 5 ticks left too and still reads 1, as it has no build time. The rock has no construction
    // extension at all.
    const Case cases[] = {
        {"site", 5.0f, 0.75f}, {"site", 15.0f, 0.25f},    {"site", 20.0f, 0.0f},
        {"site", 0.0f, 1.0f},  {"bare_site", 5.0f, 1.0f}, {"rock", -1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.blueprint) + " left " + std::to_string(c.left));
        Entity* entity = Make(c.blueprint, kLocal);
        // The rock's -1 skips this block; the ASSERT on the extension would otherwise end the
        // test.
        if (c.left >= 0.0f)
        {
            ConstructionExt* construction = GetEntityConstructionExt(*entity);
            ASSERT_NE(construction, nullptr);
            construction->SetConstructionLeft(c.left);
        }
        // A new view and decorator for each case, so that no width or progress of the case before
        // can satisfy the checks.
        RecordedView recorded;
        ConstructionDecorator decorator(recorded.view.Get());
        // Refresh takes the state from the entity and OnUpdate brings it to the movie, so the
        // checks need both, in this order.
        decorator.Refresh(entity, m_local, nullptr);
        decorator.OnUpdate(0.0f);
        EXPECT_TRUE(decorator.HasData());
        EXPECT_FLOAT_EQ(decorator.GetProgress(), c.progress);
        EXPECT_TRUE(decorator.IsVisible());
        // The cast also checks the widget's type: a widget of another class at this path gives
        // null, as a missing one does.
        auto* bar = dynamic_cast<SFProgressBar*>(decorator.FindWidget("/construction_bar"));
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->IsVisible());
        EXPECT_FLOAT_EQ(bar->GetProgress(), c.progress);
        const auto widths = recorded.Calls("Receive_SetMovieClipWidth");
        ASSERT_FALSE(widths.empty());
        // The last width is the one on screen. Earlier ones are allowed, so the test does not
        // depend on how often the bar draws itself.
        EXPECT_EQ(widths.back()[0].GetString(), "/construction_bar/mask");
        EXPECT_FLOAT_EQ(static_cast<float>(widths.back()[1].GetNumber()), 100.0f * c.progress);
    }
}

TEST_F(AutomaticDecoratorsTest, ConstructionWithoutDataHidesTheMovie)
{
    RecordedView recorded;
    ConstructionDecorator decorator(recorded.view.Get());
    // An update without a refresh before it is the case without data. The hiding must not be
    // final: the same decorator shows again below once it has been given a site.
    decorator.OnUpdate(0.0f);
    EXPECT_FALSE(decorator.HasData());
    EXPECT_FALSE(decorator.IsVisible());
    decorator.Refresh(Make("site", kLocal), m_local, nullptr);
    decorator.OnUpdate(0.0f);
    EXPECT_TRUE(decorator.IsVisible());
}

class ProjectileDecoratorTest : public AutomaticDecoratorsTest
{
protected:
    void SetUp() override
    {
        AutomaticDecoratorsTest::SetUp();
        // The virtual clock stands still between calls of Advance, so the blink depends on the
        // frames of the test and not on how fast the machine runs.
        Plat::Time::SetClock(&m_clock);
    }
    void TearDown() override
    {
        // The clock is a member of the fixture and dies with it, so the global pointer to it has
        // to be cleared here.
        Plat::Time::SetClock(nullptr);
        AutomaticDecoratorsTest::TearDown();
    }
    // A shell stuck in its countdown of `ticks`.
    Entity* Shell(int32_t ticks)
    {
        Entity* shell = Make("shell", kEnemy);
        EntityController* controller = shell->GetController();
        EXPECT_NE(controller, nullptr);
        // The state is looked up by its id and the cast confirms its class. A failure is reported
        // and the shell is returned as it is, since ASSERT cannot be used in a function with a
        // result.
        auto* state =
            dynamic_cast<StateProjectile*>(controller->QIState(StateProjectile::kStateID));
        EXPECT_NE(state, nullptr);
        if (state == nullptr)
        {
            return shell;
        }
        // The state is entered first and the countdown written afterwards, so that nothing done on
        // entering can overwrite it. The record is a copy and has to be set back to take effect.
        // The world is not run, so the countdown stays at this value.
        controller->GetStateProcessor().InternalChangeStateNow(state, true);
        StateProjectile::Record record = state->GetRecord();
        record.countdown = ticks;
        state->SetRecord(record);
        return shell;
    }
    // The clock is advanced in thousandths of a millisecond: 100 ms becomes 100000.
    void Advance(int64_t milliseconds) { m_clock.Advance(milliseconds * 1000); }

    Plat::VirtualClock m_clock;
};

// Ticks of 0.1 s shown with one decimal; a countdown of 0 hides the text; an entity out of the
// projectile state leaves the last countdown.
TEST_F(ProjectileDecoratorTest, CountdownInSecondsOrHidden)
{
    struct Case
    {
        int32_t ticks;
        bool shown;
        const char* text;
    };
    // 7 ticks are 0.7 s and 25 ticks 2.5 s. The 0 checks both sides of hiding: the widget is
    // invisible and its text is empty.
    for (const Case& c : {Case{7, true, "0.7"}, Case{25, true, "2.5"}, Case{0, false, ""}})
    {
        SCOPED_TRACE(c.ticks);
        RecordedView recorded;
        ProjectileDecorator decorator(recorded.view.Get());
        decorator.Refresh(Shell(c.ticks), m_local, nullptr);
        decorator.OnUpdate(0.0f);
        EXPECT_EQ(decorator.GetCountdown(), c.ticks);
        const SFWidget* time = decorator.FindWidget("/time_txt");
        ASSERT_NE(time, nullptr);
        EXPECT_EQ(time->IsVisible(), c.shown);
        EXPECT_EQ(TextOf(decorator, "/time_txt"), c.text);
    }

    RecordedView recorded;
    ProjectileDecorator decorator(recorded.view.Get());
    decorator.Refresh(Shell(12), m_local, nullptr);
    // Neither a rock, which has no projectile state, nor a null entity may reset the countdown;
    // the 12 of the shell must survive both.
    decorator.Refresh(Make("rock", kEnemy), m_local, nullptr);
    decorator.Refresh(nullptr, m_local, nullptr);
    EXPECT_EQ(decorator.GetCountdown(), 12);
}

// Red for a quarter second, white for the next, then red again; each colour is sent once.
TEST_F(ProjectileDecoratorTest, TheTextBlinksRedAndWhiteEachQuarterSecond)
{
    // The timer runs from 0. At 300 ms the text is white, and at exactly 500 ms it does not
    // restart, or the frame at 600 ms would be red. That frame is white and restarts it, so 800 ms
    // counts as 200 and is red, 900 ms counts as 300 and is white.
    RecordedView recorded;
    ProjectileDecorator decorator(recorded.view.Get());
    decorator.Refresh(Shell(30), m_local, nullptr);
    struct Frame
    {
        int64_t after;  // milliseconds since the last frame
        uint32_t colour;
    };
    // Past half a second the white frame restarts the timer, so the next frame is red.
    const Frame frames[] = {{0, 0xFF0000},   {100, 0xFF0000}, {100, 0xFF0000}, {100, 0xFFFFFF},
                            {100, 0xFFFFFF}, {100, 0xFFFFFF}, {100, 0xFFFFFF}, {200, 0xFF0000},
                            {100, 0xFFFFFF}, {300, 0xFFFFFF}, {10, 0xFF0000}};
    std::vector<double> expected;
    for (const Frame& frame : frames)
    {
        // The time moves before the update, so each entry tells how long the frame before it
        // stayed on screen.
        Advance(frame.after);
        decorator.OnUpdate(0.0f);
        // Folds runs of one colour into one entry: the eleven frames leave red, white, red, white,
        // red, so five sends are expected.
        if (expected.empty() || expected.back() != static_cast<double>(frame.colour))
        {
            expected.push_back(static_cast<double>(frame.colour));
        }
        const auto sent = recorded.Calls("Receive_SetTextColor");
        ASSERT_FALSE(sent.empty());
        // The last colour sent is compared even when this frame sent nothing, since it is then
        // still the one on screen. The loop variable is a reference into the array, so the
        // subtraction gives the frame's index.
        EXPECT_EQ(sent.back()[1].GetNumber(), static_cast<double>(frame.colour))
            << "at frame " << (&frame - frames);
    }
    std::vector<double> sent;
    for (const auto& args : recorded.Calls("Receive_SetTextColor"))
    {
        sent.push_back(args[1].GetNumber());
    }
    // The check inside the loop sees just the latest colour; comparing the whole list is what
    // catches a colour sent twice in a row.
    EXPECT_EQ(sent, expected);
    // Counting down to 0 hides the text; the next countdown starts red.
    decorator.Refresh(Shell(0), m_local, nullptr);
    decorator.OnUpdate(0.0f);
    EXPECT_FALSE(decorator.FindWidget("/time_txt")->IsVisible());
}

// The plate shows while the point is the local side's and animates once per capture; the
// movie's timeline end stops the animation until the point is lost and taken again.
TEST_F(AutomaticDecoratorsTest, ACapturePointAnimatesOncePerCapture)
{
    // One entity changes hands through SetOwnerID, so the same decorator sees each capture and
    // loss as a change between two refreshes.
    Entity* point = Make("bastion", kEnemy);
    RecordedView recorded;
    BastionCapturePointDecorator decorator(recorded.view.Get());
    const char* clip = BastionCapturePointDecorator::kCapturedPath;
    struct Step
    {
        const char* what;
        uint32_t owner;
        bool timelineEnds;  // the movie reports its timeline's end after the frame
        bool visible;
        size_t starts;  // "start" sent so far
    };
    // The ally's capture counts as one of the local side, since both are on team 0. Only the loss
    // in between allows the second start; the end of the timeline alone does not.
    const Step steps[] = {
        {"the enemy's", kEnemy, false, false, 0},
        {"captured", kLocal, false, true, 1},
        {"still ours", kLocal, true, true, 1},
        {"ours after the animation", kLocal, false, true, 1},
        {"lost", kEnemy, false, false, 1},
        {"lost for longer", kEnemy, false, false, 1},
        {"taken by the ally", kAlly, false, true, 2},
        {"the ally's", kAlly, false, true, 2},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        point->SetOwnerID(step.owner);
        decorator.Refresh(point, m_local, nullptr);
        // A hidden movie gets no frames: the refresh itself shows the plate of a point taken.
        if (step.visible)
        {
            EXPECT_TRUE(decorator.IsVisible()) << "before its frame";
        }
        decorator.OnUpdate(0.0f);
        if (step.timelineEnds)
        {
            // Raised after the update, as the end of an animation already running. The plate must
            // stay visible after it.
            recorded.Recording().RaiseFSCommand("OnTimelineComplete", "");
        }
        EXPECT_EQ(decorator.IsShown(), step.visible);
        EXPECT_EQ(decorator.IsVisible(), step.visible);
        EXPECT_EQ(recorded.Labels(clip).size(), step.starts);
    }
    for (const std::string& label : recorded.Labels(clip))
    {
        EXPECT_EQ(label, "start");
    }
    // The scale comes from the bastion's blueprint, read by the refreshes above.
    EXPECT_FLOAT_EQ(decorator.GetDecoratorScale(), 2.0f);
    EXPECT_FALSE(decorator.IsFinished()) << "automatic decorators are never finished";
}

// The local player's squads within the point's radius count their reinforcement orders in
// flight; the panel opens once, follows the count and closes once.
TEST_F(AutomaticDecoratorsTest, ReinforcementsUnderWayOpenAndCloseThePanelOnce)
{
    // With a radius of 20 around (100, 100), near is 10 away, edge exactly 20, which still counts,
    // and far 30. The ally's squad stands 5 away and is given no order.
    Entity* depot = Make("depot", kLocal, 100.0f, 100.0f);
    Squad* near = MakeSquad(kLocal, 110.0f, 100.0f);
    Squad* edge = MakeSquad(kLocal, 100.0f, 120.0f);
    Squad* far = MakeSquad(kLocal, 130.0f, 100.0f);
    Squad* ally = MakeSquad(kAlly, 105.0f, 100.0f);
    CommandProxy& proxy = Proxy();
    const PropertyBagGroup* soldier = Group("ebps\\soldier");

    RecordedView recorded;
    StrategicPointReinforcementDecorator decorator(recorded.view.Get());
    const char* clip = StrategicPointReinforcementDecorator::kAnimationPath;
    struct Step
    {
        const char* what;
        std::function<void()> act;
        int32_t count;
        std::vector<std::string> labels;  // sent so far
    };
    const Step steps[] = {
        {"nothing under way", [] {}, 0, {}},
        {"two near, one far",
         [&]
         {
             // An ASSERT that fails here leaves just the lambda; the checks of the step still run.
             ASSERT_EQ(proxy.IssueReinforce(*near, soldier), 0);
             ASSERT_EQ(proxy.IssueReinforce(*edge, soldier), 0);
             ASSERT_EQ(proxy.IssueReinforce(*far, soldier), 0);
             (void)ally;
         },
         2,
         {"opening"}},
        {"one more near",
         [&] { ASSERT_EQ(proxy.IssueReinforce(*near, soldier), 0); },
         3,
         {"opening"}},
        {"all ran",
         [&]
         {
             // Reports all four orders done, the far one too. The list is not emptied, but the
             // order of the last step is added after this, so it is the one left in flight.
             for (const auto& command : m_submitted.commands)
             {
                 proxy.OnCommandDone(*command);
             }
         },
         0,
         {"opening", "closing"}},
        {"still nothing", [] {}, 0, {"opening", "closing"}},
        {"again",
         [&] { ASSERT_EQ(proxy.IssueReinforce(*edge, soldier), 0); },
         1,
         {"opening", "closing", "opening"}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.act();
        decorator.Refresh(depot, m_local, &proxy);
        decorator.OnUpdate(0.0f);
        EXPECT_EQ(decorator.GetCount(), step.count);
        EXPECT_EQ(decorator.IsActive(), step.count > 0);
        // Unlike the capture point, this movie stays visible at a count of 0; opening and closing
        // are left to the labels of its clip.
        EXPECT_TRUE(decorator.IsVisible());
        EXPECT_EQ(recorded.Labels(clip), step.labels);
        // The text is compared just while something is under way; at 0 the panel is closing and
        // its text is left open.
        if (step.count > 0)
        {
            EXPECT_EQ(TextOf(decorator, StrategicPointReinforcementDecorator::kCountPath),
                      std::to_string(step.count));
        }
    }
    EXPECT_FLOAT_EQ(decorator.GetDecoratorScale(), 0.5f);

    // A point that is not the local side's counts nothing, whatever is under way.
    depot->SetOwnerID(kEnemy);
    // The edge squad's order from the last step is still in flight, so the 0 can come only from
    // the change of owner.
    decorator.Refresh(depot, m_local, &proxy);
    EXPECT_EQ(decorator.GetCount(), 0);
    EXPECT_FALSE(decorator.IsActive());
}

// Each stands on its entity (bottom edge on the projected point, centred across): construction
// and projectile raised by the entity's height at native size, the capture point and the
// reinforcement panel raised by half of it and sized by the point's scale.
TEST_F(AutomaticDecoratorsTest, DecoratorsStandOnTheirEntityRaisedAndScaled)
{
    // AdjustViewport projects through the default camera, so the manager must exist before the
    // loop and is destroyed after it.
    ra::CameraManager::Create();
    Math::Camera& camera = ra::CameraManager::Instance()->GetDefaultCamera();
    Math::Matrix4f transform = Math::Matrix4f::Identity();
    transform.SetRow3(3, {0.0f, 2.0f, -20.0f});
    camera.SetTransform(transform);
    UIEntityState state;
    state.boundsMin = {-1.0f, -1.0f, -1.0f};
    state.boundsMax = {1.0f, 5.0f, 1.0f};  // 6 high
    UIEntity target(1, nullptr, false, state, nullptr, 0, -1);
    Entity* bastion = Make("bastion", kLocal);
    Entity* depot = Make("depot", kLocal);

    using MakeDecorator = std::unique_ptr<Decorator> (*)(GFxMovieView*);
    struct Case
    {
        const char* what;
        // Lambdas without captures convert to this plain function pointer. Each spells out its
        // return type, as it would otherwise return a pointer to its own class and not convert.
        MakeDecorator make;
        const Entity* refreshWith;  // reads the scale; null for none
        float raise;
        float scale;
    };
    const Case cases[] = {
        {"construction",
         [](GFxMovieView* view) -> std::unique_ptr<Decorator>
         { return std::make_unique<ConstructionDecorator>(view); },
         nullptr, 6.0f, 1.0f},
        {"projectile",
         [](GFxMovieView* view) -> std::unique_ptr<Decorator>
         { return std::make_unique<ProjectileDecorator>(view); },
         nullptr, 6.0f, 1.0f},
        {"capture point",
         [](GFxMovieView* view) -> std::unique_ptr<Decorator>
         { return std::make_unique<BastionCapturePointDecorator>(view); },
         bastion, 3.0f, 2.0f},
        {"reinforcements",
         [](GFxMovieView* view) -> std::unique_ptr<Decorator>
         { return std::make_unique<StrategicPointReinforcementDecorator>(view); },
         depot, 3.0f, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RecordedView recorded;
        std::unique_ptr<Decorator> decorator = c.make(recorded.view.Get());
        // Position and height come from this target, while the scale comes from the entity given
        // to Refresh; the two are separate objects.
        decorator->SetTargetEntity(&target);
        if (c.refreshWith != nullptr)
        {
            decorator->Refresh(c.refreshWith, m_local, nullptr);
        }
        int32_t left = -1;
        int32_t top = -1;
        // Odd sizes make the rounding visible: at a scale of 0.5, 121 by 61 becomes 60 by 30, cut
        // down from 60.5 and 30.5.
        int32_t width = 121;
        int32_t height = 61;
        decorator->AdjustViewport(800, 600, 1.0f, left, top, width, height);
        const int32_t expectedWidth = static_cast<int32_t>(121.0f * c.scale);
        const int32_t expectedHeight = static_cast<int32_t>(61.0f * c.scale);
        EXPECT_EQ(width, expectedWidth);
        EXPECT_EQ(height, expectedHeight);
        const Math::Vector2f screen = camera.WorldToScreen({0.0f, c.raise, 0.0f});
        // Half the width is an integer division, 121 / 2 = 60, and the result is cut after the
        // subtraction. For the top the projected point is cut first, so that top plus height lands
        // on that pixel.
        EXPECT_EQ(left,
                  static_cast<int32_t>(800.0f * screen.x - static_cast<float>(expectedWidth / 2)));
        EXPECT_EQ(top, static_cast<int32_t>(600.0f * screen.y) - expectedHeight);
    }
    ra::CameraManager::Destroy();
}

TEST_F(AutomaticDecoratorsTest, TheFactoryMakesTheFourKindsOnly)
{
    for (const int32_t kind : {10, 11, 13, 14})
    {
        std::unique_ptr<Decorator> decorator(CreateAutomaticDecorator(kind));
        ASSERT_NE(decorator, nullptr) << kind;
        EXPECT_EQ(decorator->GetKind(), kind);
    }
    // Kinds outside the four give null, including the 12 that lies between them and the negative
    // value for no kind.
    for (const int32_t kind : {-1, 0, 2, 4, 5, 6, 12, 15, 16, 99})
    {
        EXPECT_EQ(CreateAutomaticDecorator(kind), nullptr) << kind;
    }
}

GFxMovieData LoadMovie(const std::string& file)
{
    GFxMovieData movie;
    std::string error;
    const char* root = getenv("AFL2_SOURCE_DIR");
    // Without the variable the test is marked as failed and goes on from the current folder,
    // because a function with a result cannot use ASSERT.
    EXPECT_NE(root, nullptr);
    EXPECT_TRUE(LoadUIDescriptionFile(
        std::string(root != nullptr ? root : ".") + "/data/GameAssets/Data/UI/movies/" + file,
        movie, error))
        << error;
    return movie;
}

// Each movie path names its description; every clip a widget stands for (with the parts a bar
// draws into) is in it, the labels the class sends are on their clips, and the capture point's
// movie reports its timeline's end.
TEST(AutomaticDecoratorMovies, EachDescriptionHasTheClipsAndLabelsItsClassUses)
{
    using Make = std::unique_ptr<SFMovie> (*)(GFxMovieView*);
    struct Case
    {
        const char* moviePath;
        const char* file;
        Make make;
        // Also lists the parts a bar draws into, which must be clips of the movie but need not be
        // widgets of the class.
        std::vector<std::string> widgets;
        std::vector<std::pair<std::string, std::string>> labels;  // clip, label
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {ConstructionDecorator::kMoviePath,
         "decorators/construction_decorator.uid",
         [](GFxMovieView* view) -> std::unique_ptr<SFMovie>
         { return std::make_unique<ConstructionDecorator>(view); },
         {"/construction_bar", "/construction_bar/mask", "/construction_bar/image",
          "/construction_bar/endcap"},
         {},
         {}},
        {ProjectileDecorator::kMoviePath,
         "decorators/projectile_decorator.uid",
         [](GFxMovieView* view) -> std::unique_ptr<SFMovie>
         { return std::make_unique<ProjectileDecorator>(view); },
         {"/time_txt"},
         {},
         {}},
        {BastionCapturePointDecorator::kMoviePath,
         "hud/bastion_cpoint.uid",
         [](GFxMovieView* view) -> std::unique_ptr<SFMovie>
         { return std::make_unique<BastionCapturePointDecorator>(view); },
         {"/x_cpoint_captured_mc"},
         {{"/x_cpoint_captured_mc", "start"}},
         {"OnTimelineComplete"}},
        {StrategicPointReinforcementDecorator::kMoviePath,
         "decorators/producing_units.uid",
         [](GFxMovieView* view) -> std::unique_ptr<SFMovie>
         { return std::make_unique<StrategicPointReinforcementDecorator>(view); },
         {"/animation", "/animation/reinforcing/count_txt"},
         {{"/animation", "opening"}, {"/animation", "closing"}},
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        std::string path = c.moviePath;
        // The class names its movie with backslashes and no extension, so both are evened out
        // before the comparison.
        std::replace(path.begin(), path.end(), '\\', '/');
        EXPECT_EQ("ui/movies/" + std::string(c.file), path + ".uid");
        RecordedView recorded;
        const std::unique_ptr<SFMovie> decorator = c.make(recorded.view.Get());
        size_t widgets = 0;
        for (const std::string& widget : c.widgets)
        {
            // Counts just the listed paths that the class has as widgets. If the class gains a
            // widget that is not listed here, its total is higher and the check below fails.
            widgets += decorator->FindWidget(widget.c_str()) != nullptr ? 1 : 0;
        }
        EXPECT_EQ(decorator->GetWidgetCount(), widgets) << "every widget is listed";
        const GFxMovieData movie = LoadMovie(c.file);
        UIContract contract;
        contract.widgetPaths = c.widgets;
        contract.events = c.events;
        // The result is a list of problems; comparing it with an empty list prints them when the
        // check fails.
        EXPECT_EQ(CheckUIContract(movie, contract, nullptr), std::vector<std::string>{});
        for (const auto& [clip, label] : c.labels)
        {
            const int32_t index = movie.FindClip(clip);
            // The index must be checked before it is used: a negative one, for a clip not found,
            // would turn into a huge value in the cast below.
            ASSERT_GE(index, 0) << clip;
            EXPECT_NE(movie.clips[static_cast<size_t>(index)].FindLabel(label), 0u)
                << clip << " " << label;
        }
    }
}
}  // namespace
