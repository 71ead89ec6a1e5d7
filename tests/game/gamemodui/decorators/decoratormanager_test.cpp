// The decorator manager and the decorator base: one plate per squad, the text-kicker pool and
// its de-duplication, objective texts and their closing, the timeline standing still off
// screen, the draw order by camera distance, and the minutes-and-seconds text.
#include "game/gamemodui/decorators/decoratormanager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/observable.h"
#include "engine/corvane/entity/entity.h"
#include "engine/localizer/localizer.h"
#include "engine/localizer/stringtablesource.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemodui/decorators/decorator.h"
#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uisquad.h"
#include "game/gamemodui/uiworld.h"
#include "game/scaleform/sfmoviemanager.h"
#include "kits/gfx/recordingmovieview.h"
#include "shared/renderanim/cameramanager.h"

namespace
{
// 0x18 is 0x08 plus 0x10. An entity given 0x08 alone gets no plate in these tests, so it is the
// 0x10 bit that makes the difference.
constexpr uint32_t kShown = 0x18;
constexpr int32_t kPlateKind = 2;
constexpr int32_t kResourceKind = 15;

GFxMovieView* NewView()
{
    // One definition serves all views and is built on the first call; each call then adds a fresh
    // instance whose creation reference the caller has to give up.
    static GFxPtr<RecordingMovieDef> definition{
        GFxNew<RecordingMovieDef>("decorator.uid", 200.0f, 100.0f)};
    return definition->CreateInstance(true);
}

// A decorator of a given kind over a recording view; it can note its draw turns.
class FakeDecorator : public Decorator
{
public:
    FakeDecorator(int32_t kind, std::vector<int>* drawn = nullptr, int tag = 0)
        : Decorator(NewView(), "fake"), m_kind(kind), m_drawn(drawn), m_tag(tag)
    {
        GFxMovieView* view = GetMovieView();
        // A borrowed pointer: after the two releases below only the movie's own reference keeps
        // the view alive, so it must not be used once the decorator is gone.
        m_recording = static_cast<RecordingMovieView*>(view);
        // One reference from creation, one from GetMovieView: the movie keeps its own.
        view->Release();
        view->Release();
    }

    int32_t GetKind() const override { return m_kind; }
    void Refresh(const Entity*, const Player*, CommandProxy*) override { ++refreshes; }
    void PreRender() override
    {
        // The vector belongs to the test body, while a decorator handed to the movie manager lives
        // until TearDown. Nothing may render after the body has ended.
        if (m_drawn != nullptr)
        {
            m_drawn->push_back(m_tag);
        }
    }

    RecordingMovieView& Recording() const { return *m_recording; }

    int refreshes = 0;

private:
    int32_t m_kind;
    std::vector<int>* m_drawn;
    int m_tag;
    RecordingMovieView* m_recording = nullptr;
};

class DecoratorManagerTest : public ::testing::Test
{
protected:
    // The order matters: the decorator manager adds its movies to the movie manager, so that one
    // has to exist first, and Apply then carries out the adds that construction queued. The
    // text-kicker pool is complete before a test body starts.
    void SetUp() override
    {
        SFMovieManager::Create();
        m_setup.Reset();
        // Objective texts are shown under game type 4; the survival check later switches to 32 and
        // expects none.
        m_setup.SetGameType(4);
        ModSetup::SetInstance(&m_setup);
        DecoratorFactory factory;
        factory.createDecorator = [](int32_t kind) { return new FakeDecorator(kind); };
        // The factory callbacks capture the fixture and note what the manager asks for. The
        // vectors hold plain pointers only and never delete a decorator.
        factory.createTextKicker = [this]
        {
            auto* kicker = new FakeDecorator(DecoratorManager::kTextKickerKind);
            pool.push_back(kicker);
            return kicker;
        };
        // Only the text is noted, not the kicker that got it, so `started` proves count and order.
        // Which kicker was used has to be read from the pool.
        factory.startTextKicker = [this](Decorator&, const KickerRequest& request)
        { started.push_back(Localizer::LocString2String(request.text)); };
        factory.createObjectiveText = [this](const KickerRequest&)
        {
            auto* kicker = new FakeDecorator(DecoratorManager::kObjectiveTextKickerKind);
            objectives.push_back(kicker);
            return kicker;
        };
        factory.createLevelUp = [this](const KickerRequest& request)
        {
            levels.push_back(request.level);
            return new FakeDecorator(6);
        };
        factory.createWargearDrop = [this](const KickerRequest& request)
        {
            icons.emplace_back(request.iconName);
            return new FakeDecorator(12);
        };
        manager = std::make_unique<DecoratorManager>(std::move(factory));
        Apply();
        // The same frame object goes into every step, so a filter or highlight list set by a test
        // stays in force until the test changes it.
        frame.lookup = &lookup;
        // Game entities are found by the id that their UI entity also has; an unknown id gives
        // null.
        frame.findEntity = [this](uint32_t id) -> const Entity*
        {
            auto it = entities.find(id);
            return it != entities.end() ? it->second.get() : nullptr;
        };
    }
    void TearDown() override
    {
        // The manager goes first, while the lookup and the movie manager it worked with still
        // exist. The ModSetup pointer is reset because it points at a fixture member that is about
        // to die.
        manager.reset();
        lookup.Clear();
        SFMovieManager::Destroy();
        ModSetup::SetInstance(nullptr);
    }

    // The movie manager applies the adds and removals.
    void Apply() { SFMovieManager::Instance()->ProcessRequestQueue(); }
    void Step()
    {
        // A step may only queue its adds and removals; applying them at once lets the expectations
        // after a step see the settled state.
        manager->Step(frame, false);
        Apply();
    }

    // Creates both halves under one id: the UI entity, owned by the lookup, and the game entity,
    // owned by the map. A negative `wanted` means no decorator: -1 passes a count of 0, while kind
    // 2 passes a count of 1.
    UIEntity* AddEntity(uint32_t id, int32_t wanted, uint32_t flags = kShown,
                        UISquad* squad = nullptr)
    {
        UIEntityState state;
        state.flags = flags;
        auto entity = std::make_unique<UIEntity>(id, nullptr, false, state, nullptr,
                                                 wanted >= 0 ? 1u : 0u, wanted);
        UIEntity* raw = entity.get();
        lookup.AddPendingEntity(std::move(entity));
        // The entity is only pending until the commit. It is committed before it joins a squad,
        // and the returned pointer stays valid until the lookup is cleared.
        lookup.Commit();
        entities[id] = std::make_unique<Entity>(id, nullptr);
        if (squad != nullptr)
        {
            squad->AddMember(raw, true);
        }
        return raw;
    }
    // The squad starts empty. Members join through AddEntity, and some tests leave a squad empty
    // on purpose.
    UISquad* AddSquad(uint32_t id)
    {
        auto squad = std::make_unique<UISquad>(id, nullptr, UISquadState{}, nullptr);
        UISquad* raw = squad.get();
        lookup.AddPendingSquad(std::move(squad));
        lookup.Commit();
        return raw;
    }
    static int32_t KindOf(UIEntity* entity)
    {
        // dynamic_cast of a null handle gives null as well, so an entity without a decorator
        // reports -1, the same value the tests use for "none wanted".
        auto* decorator = dynamic_cast<Decorator*>(entity->GetDecoratorHandle());
        return decorator != nullptr ? decorator->GetKind() : -1;
    }
    static LocString Text(const char* text) { return Localizer::String2LocString(text); }

    ModSetup m_setup;
    // Has to be declared before the lookup, which is constructed with a reference to it.
    ast::Observable<IUIWorldObserver> observers;
    UIWorldLookup lookup{observers};
    std::map<uint32_t, std::unique_ptr<Entity>> entities;
    std::vector<FakeDecorator*> pool;
    std::vector<FakeDecorator*> objectives;
    std::vector<std::string> started;
    std::vector<int32_t> levels;
    std::vector<std::string> icons;
    // Declared after the vectors its callbacks write to, so even without TearDown it would be
    // destroyed before them.
    std::unique_ptr<DecoratorManager> manager;
    DecoratorFrame frame;
};

TEST_F(DecoratorManagerTest, OnlyOneMemberOfASquadCarriesThePlate)
{
    UISquad* squad = AddSquad(100);
    UIEntity* first = AddEntity(1, kPlateKind, kShown, squad);
    UIEntity* second = AddEntity(2, kPlateKind, kShown, squad);
    UIEntity* third = AddEntity(3, kPlateKind, kShown, squad);
    UIEntity* alone = AddEntity(4, kPlateKind);
    // Wants the same plate as the others; only its flags keep it from getting one.
    UIEntity* unshown = AddEntity(5, kPlateKind, 0x08);
    UIEntity* unwanted = AddEntity(6, -1);
    Step();

    struct Case
    {
        UIEntity* entity;
        int32_t kind;
    };
    for (const Case& c : {Case{first, kPlateKind}, Case{second, -1}, Case{third, -1},
                          Case{alone, kPlateKind}, Case{unshown, -1}, Case{unwanted, -1}})
    {
        EXPECT_EQ(KindOf(c.entity), c.kind) << c.entity->GetID();
    }
    auto* plate = dynamic_cast<FakeDecorator*>(first->GetDecoratorHandle());
    ASSERT_NE(plate, nullptr);
    EXPECT_EQ(plate->GetTarget().GetUIEntity(), first);
    // The step that creates a plate also refreshes it, so the count is 1 and not 0 after the first
    // step.
    EXPECT_EQ(plate->refreshes, 1);

    // The same kind stays wanted: the plate is kept and refreshed.
    Step();
    // The same pointer shows that the plate was kept; a new one of the same kind would pass a mere
    // kind check.
    EXPECT_EQ(first->GetDecoratorHandle(), plate);
    EXPECT_EQ(plate->refreshes, 2);

    // The carrier is no longer shown: the next member takes the plate; a kind change replaces
    // the decorator.
    first->SetFlagsInAllSlots(0x08);
    alone->SetDecoratorValue(kResourceKind);
    // One step is enough both to move the plate from the first member to the second and to swap
    // the lone entity's decorator from kind 2 to kind 15.
    Step();
    EXPECT_EQ(KindOf(first), -1);
    EXPECT_EQ(KindOf(second), kPlateKind);
    EXPECT_EQ(KindOf(third), -1);
    EXPECT_EQ(KindOf(alone), kResourceKind);
}

TEST_F(DecoratorManagerTest, TheObserverFilterDecidesWithoutALocalPlayer)
{
    UIEntity* entity = AddEntity(1, kPlateKind);
    // The entity is shown and wants a plate in both halves, so the filter's answer alone explains
    // the change.
    frame.observerFilter = [](const Entity&) { return false; };
    Step();
    EXPECT_EQ(KindOf(entity), -1);
    frame.observerFilter = [](const Entity&) { return true; };
    Step();
    EXPECT_EQ(KindOf(entity), kPlateKind);
}

TEST_F(DecoratorManagerTest, TwentyTextsShowInOneFrameAndTheTwentyFirstIsDropped)
{
    ASSERT_EQ(pool.size(), DecoratorManager::kTextKickerCount);
    // Wants no plate, so it serves purely as a target for the texts.
    AddEntity(1, -1);
    // Texts "0" to "19" take the twenty kickers in queue order; "20" finds none free.
    for (int i = 0; i < 21; ++i)
    {
        manager->QueueEntityText(1, Text(std::to_string(i).c_str()), -1, Dictionary::Key::INVALID,
                                 0, -1);
    }
    manager->QueueEntityText(77, Text("nobody"), -1, Dictionary::Key::INVALID, 0, -1);
    Step();
    ASSERT_EQ(started.size(), 20u);
    EXPECT_EQ(started.front(), "0");
    EXPECT_EQ(started.back(), "19");
    EXPECT_EQ(manager->GetBusyTextKickerCount(), 20u);
    EXPECT_TRUE(pool[0]->IsVisible());

    // A kicker whose timeline ended is free again on the next step.
    pool[3]->Recording().RaiseFSCommand("OnTimelineComplete", "");
    manager->QueueEntityText(1, Text("again"), -1, Dictionary::Key::INVALID, 0, -1);
    Step();
    ASSERT_EQ(started.size(), 21u);
    // Were "20" kept for later, it would have taken the free kicker ahead of "again": a text
    // without a kicker is dropped, not postponed.
    EXPECT_EQ(started.back(), "again");
    // Restarting clears the finished mark; if it stayed set, the kicker would count as free while
    // its new text is still showing.
    EXPECT_FALSE(pool[3]->IsFinished());
}

TEST_F(DecoratorManagerTest, RequestsFromOtherThreadsArriveInTheirOrder)
{
    auto produce = [this](char name)
    {
        // Ten from each of two threads make twenty, exactly the size of the pool, so no text is
        // lost for want of a kicker.
        for (int i = 0; i < 10; ++i)
        {
            const std::string text = std::string(1, name) + std::to_string(i);
            manager->QueuePositionText({}, Text(text.c_str()), -1, Dictionary::Key::INVALID);
        }
    };
    std::thread a(produce, 'a');
    std::thread b(produce, 'b');
    // Both threads are joined before the step, so all requests are in the queue when it is read.
    a.join();
    b.join();
    Step();
    ASSERT_EQ(started.size(), 20u);
    // How the two threads interleave is left open. Each name is walked separately: "a0", "a1" and
    // so on must follow one another, whatever "b" texts stand between them.
    for (char name : {'a', 'b'})
    {
        int next = 0;
        for (const std::string& text : started)
        {
            if (text[0] == name)
            {
                EXPECT_EQ(text, std::string(1, name) + std::to_string(next));
                ++next;
            }
        }
        EXPECT_EQ(next, 10);
    }
}

TEST_F(DecoratorManagerTest, ADeDuplicationIdShowsOncePerTargetAndMinusOneAlways)
{
    struct Case
    {
        const char* name;
        uint32_t firstEntity;
        int32_t firstId;
        uint32_t secondEntity;
        int32_t secondId;
        // How many of the two texts start in the first step.
        size_t shown;
    };
    const Case cases[] = {
        {"same id, same entity", 1, 7, 1, 7, 1},
        {"no id twice", 1, -1, 1, -1, 2},
        {"same id, other entity", 1, 7, 2, 7, 2},
        {"other id, same entity", 1, 7, 1, 8, 2},
    };
    AddEntity(1, -1);
    AddEntity(2, -1);
    for (const Case& c : cases)
    {
        started.clear();
        manager->QueueEntityText(c.firstEntity, Text("a"), -1, Dictionary::Key::INVALID, 0,
                                 c.firstId);
        // The texts differ on purpose: "b" is held back in the first case because id and entity
        // match, not because the wording does.
        manager->QueueEntityText(c.secondEntity, Text("b"), -1, Dictionary::Key::INVALID, 0,
                                 c.secondId);
        Step();
        EXPECT_EQ(started.size(), c.shown) << c.name;
        // The id shows while its kicker is busy: it stays blocked on the next frame.
        if (c.firstId != -1)
        {
            // `started` is not cleared here, so an unchanged count means "c" was refused. With -1
            // the text would show again, hence the condition above.
            manager->QueueEntityText(c.firstEntity, Text("c"), -1, Dictionary::Key::INVALID, 0,
                                     c.firstId);
            Step();
            EXPECT_EQ(started.size(), c.shown) << c.name;
        }
        // Ends every kicker in the pool, idle ones included; the next step frees them and with
        // them the ids, so each case starts with nothing blocked.
        for (FakeDecorator* kicker : pool)
        {
            kicker->Recording().RaiseFSCommand("OnTimelineComplete", "");
        }
        Step();
        EXPECT_EQ(manager->GetBusyTextKickerCount(), 0u) << c.name;
    }
}

TEST_F(DecoratorManagerTest, ClosingReachesAnObjectiveTextOnlyOnTheExactPoint)
{
    struct Case
    {
        Math::Vector3f close;
        // How many further gotoAndPlay calls this close should add.
        size_t sent;
    };
    const Math::Vector3f at{1.0f, 2.0f, 3.0f};
    // The near misses are off by as little as 0.0001 on one axis, which a float still tells apart
    // at this size. A comparison with a tolerance of 0.001 would fail here.
    const Case cases[] = {
        {{1.0f, 2.0f, 3.0f}, 1},
        {{1.0f, 2.0f, 3.0001f}, 0},
        {{1.0001f, 2.0f, 3.0f}, 0},
        {{1.0f, 2.5f, 3.0f}, 0},
    };
    manager->QueueObjectiveTextAtPosition(at, Text("hold here"));
    Step();
    ASSERT_EQ(objectives.size(), 1u);
    ASSERT_EQ(manager->GetActiveKickerCount(), 1u);
    RecordingMovieView& view = objectives[0]->Recording();
    size_t total = 0;
    for (const Case& c : cases)
    {
        manager->CloseObjectiveTextAtPosition(c.close);
        // The view's count is never reset, so it is compared with a running total: 1 after the
        // exact point and still 1 after each near miss. Closing acts at once, without a step.
        total += c.sent;
        EXPECT_EQ(view.InvokeCount("gotoAndPlay"), total) << c.close.x << " " << c.close.z;
    }
    // An entity close does not reach a point target; the timeline's end removes the kicker.
    UIEntity* entity = AddEntity(1, -1);
    manager->CloseObjectiveTextOnEntity(entity);
    EXPECT_EQ(view.InvokeCount("gotoAndPlay"), total);
    view.RaiseFSCommand("OnTimelineComplete", "");
    // Closing only plays the text out; the kicker stays active until its timeline has ended and a
    // step has collected it.
    Step();
    EXPECT_EQ(manager->GetActiveKickerCount(), 0u);
}

TEST_F(DecoratorManagerTest, ObjectiveTextsTargetSquadThenEntityThenPointAndNotInSurvival)
{
    UISquad* squad = AddSquad(100);
    UIEntity* member = AddEntity(1, -1, kShown, squad);
    AddSquad(101);  // without members
    manager->QueueObjectiveTextOnSquad(100, Text("squad"));
    manager->QueueObjectiveTextOnSquad(101, Text("empty squad"));
    manager->QueueObjectiveTextOnEntity(1, Text("entity"));
    Step();
    ASSERT_EQ(objectives.size(), 3u);
    EXPECT_EQ(objectives[0]->GetTarget().GetKind(), ConstUITarget::kSquad);
    // With no member to follow, the text is still created but falls back to a point target.
    EXPECT_EQ(objectives[1]->GetTarget().GetKind(), ConstUITarget::kPosition);
    EXPECT_EQ(objectives[2]->GetTarget().GetUIEntity(), member);
    manager->CloseObjectiveTextOnSquad(squad);
    EXPECT_EQ(objectives[0]->Recording().InvokeCount("gotoAndPlay"), 1u);
    EXPECT_EQ(objectives[1]->Recording().InvokeCount("gotoAndPlay"), 0u);
    // Closing by squad also reaches the text on entity 1, since that entity is a member of the
    // squad; the point target is left alone.
    EXPECT_EQ(objectives[2]->Recording().InvokeCount("gotoAndPlay"), 1u);

    m_setup.SetGameType(32);
    manager->QueueObjectiveTextAtPosition({}, Text("survival"));
    Step();
    // Still three: under game type 32 the request never reaches the factory callback.
    EXPECT_EQ(objectives.size(), 3u);
}

TEST_F(DecoratorManagerTest, LevelUpsNeedASquadWithMembersAndIconNamesAreCut)
{
    UISquad* squad = AddSquad(100);
    AddEntity(1, -1, kShown, squad);
    AddSquad(101);
    // Only squad 100 has a member. Squad 101 is empty and 555 does not exist, so levels 4 and 5
    // never reach the factory.
    manager->QueueLevelUp(100, 3, -1);
    manager->QueueLevelUp(101, 4, -1);
    manager->QueueLevelUp(555, 5, -1);
    const std::string longName(300, 'x');
    manager->QueueWargearDrop({1.0f, 0.0f, 2.0f}, Text("sword"), -1, longName.c_str());
    Step();
    EXPECT_EQ(levels, std::vector<int32_t>{3});
    ASSERT_EQ(icons.size(), 1u);
    // Of the 300 characters the first 255 survive; the drop itself still appears.
    EXPECT_EQ(icons[0], std::string(255, 'x'));
    ASSERT_EQ(manager->GetActiveKickerCount(), 2u);
    // Active kickers keep the order of their requests: the level-up comes first, then the wargear
    // drop, which is tied to a point.
    EXPECT_EQ(manager->GetActiveKicker(0)->GetTarget().GetUISquad(), squad);
    EXPECT_EQ(manager->GetActiveKicker(1)->GetTarget().GetKind(), ConstUITarget::kPosition);
}

TEST_F(DecoratorManagerTest, HighlightsFollowTheFramesEntities)
{
    UIEntity* first = AddEntity(1, kPlateKind);
    UIEntity* second = AddEntity(2, kPlateKind);
    // An entity listed twice stays highlighted, so the flag is set and not toggled, and a null
    // entry is skipped.
    frame.highlighted = {first, first, nullptr};
    Step();
    auto* a = dynamic_cast<Decorator*>(first->GetDecoratorHandle());
    auto* b = dynamic_cast<Decorator*>(second->GetDecoratorHandle());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(a->IsHighlighted());
    EXPECT_FALSE(b->IsHighlighted());
    frame.highlighted = {second};
    Step();
    // The list is the whole truth for a frame: an entity missing from it loses its highlight
    // without any explicit call.
    EXPECT_FALSE(a->IsHighlighted());
    EXPECT_TRUE(b->IsHighlighted());
}

// Exposes the placement rules.
class PlacedDecorator : public FakeDecorator
{
public:
    PlacedDecorator(int32_t columns, int32_t rows) : FakeDecorator(kPlateKind)
    {
        SetHorizontalMonitorCount(columns);
        SetVerticalMonitorCount(rows);
    }
    using Decorator::BottomTop;
    using Decorator::CentredLeft;
    using Decorator::CentredTop;
};

TEST(DecoratorPlacementTest, CentredAndBottomPlacementAcrossCells)
{
    struct Case
    {
        int32_t columns, rows, cellWidth, cellHeight;
        float sx, sy;
        int32_t width, height;
        int32_t left, centredTop, bottomTop;
    };
    // Across, half the extra width is taken off. Three columns: 0.5 * 2400 - 800 - 100 = 300. Two
    // columns: 1.0 * 1280 - 320 - 32 = 928. The halves of odd sizes are cut, so 201 counts as 100.
    const Case cases[] = {
        {1, 1, 800, 600, 0.5f, 0.25f, 200, 51, 300, 125, 99},
        {3, 2, 800, 600, 0.5f, 0.5f, 201, 50, 300, -25, -50},
        {1, 1, 800, 600, 0.0f, 0.0f, 101, 11, -50, -5, -11},
        {2, 1, 640, 480, 1.0f, 1.0f, 64, 32, 928, 464, 448},
    };
    for (const Case& c : cases)
    {
        PlacedDecorator decorator(c.columns, c.rows);
        EXPECT_EQ(decorator.CentredLeft(c.sx, c.cellWidth, c.width), c.left) << c.columns;
        // Downwards the whole extra height is taken off, unlike across: with two rows, 0.5 * 1200
        // - 600 - 25 = -25. With one row, 0.25 * 600 - 25 = 125, where 25 is half of 51 cut down.
        EXPECT_EQ(decorator.CentredTop(c.sy, c.cellHeight, c.height), c.centredTop) << c.rows;
        // The bottom edge sits on the point, so the full height is subtracted: 150 - 51 = 99 in
        // the first case.
        EXPECT_EQ(decorator.BottomTop(c.sy, c.cellHeight, c.height), c.bottomTop) << c.rows;
    }
    // Without a camera the viewport is left as it was.
    PlacedDecorator decorator(1, 1);
    int32_t left = 7;
    int32_t top = 9;
    int32_t width = 200;
    int32_t height = 100;
    decorator.AdjustViewport(800, 600, 1.0f, left, top, width, height);
    EXPECT_EQ(left, 7);
    EXPECT_EQ(top, 9);
    EXPECT_EQ(width, 200);
    EXPECT_EQ(height, 100);
}

TEST_F(DecoratorManagerTest, AnOffScreenDecoratorDoesNotAdvance)
{
    struct Case
    {
        const char* name;
        GFxViewport viewport;
        float advanced;
    };
    auto make = [](int32_t buffer, int32_t left, int32_t top, int32_t width)
    {
        GFxViewport v;
        v.bufferWidth = buffer;
        v.bufferHeight = 600;
        v.left = left;
        v.top = top;
        v.width = width;
        v.height = 50;
        return v;
    };
    // The window test is exact to the pixel: at left -99 a width of 100 leaves one column visible,
    // at -100 none. A top of 600 is the first row below a 600-high buffer. A buffer one pixel wide
    // counts as no screen, even though the viewport overlaps it.
    const Case cases[] = {
        {"on screen", make(800, 100, 100, 100), 0.5f},
        {"touching the left edge", make(800, -99, 100, 100), 0.5f},
        {"right of the window", make(800, 900, 100, 100), 0.0f},
        {"left of the window", make(800, -100, 100, 100), 0.0f},
        {"below the window", make(800, 100, 600, 100), 0.0f},
        {"empty viewport", make(800, 100, 100, 0), 0.0f},
        {"tiny frame buffer", make(1, 0, 0, 100), 0.0f},
    };
    for (const Case& c : cases)
    {
        FakeDecorator decorator(kPlateKind);
        // No camera exists in this test, so the placement inside Update leaves this viewport as
        // set.
        decorator.Recording().SetViewport(c.viewport);
        decorator.Update(0.5f);
        EXPECT_FLOAT_EQ(decorator.Recording().GetTimeAdvanced(), c.advanced) << c.name;
    }
}

// Counts its placements.
class PlacingDecorator : public FakeDecorator
{
public:
    PlacingDecorator() : FakeDecorator(kPlateKind) {}
    void AdjustViewport(int32_t, int32_t, float, int32_t&, int32_t&, int32_t&, int32_t&) override
    {
        // The viewport arguments are left untouched, so the movie stays on or off screen just as
        // the case has set it.
        ++placements;
    }
    int placements = 0;
};

// Off screen the movie is placed again but stands still; on screen it is placed each frame and
// advances. Either way the mouse passes through, without asking the movie.
TEST_F(DecoratorManagerTest, AnOffScreenDecoratorIsStillPlacedAndLetsTheMouseThrough)
{
    struct Case
    {
        const char* name;
        int32_t left;
        float advanced;
    };
    for (const Case& c : {Case{"off screen", 900, 0.0f}, Case{"on screen", 100, 0.5f}})
    {
        PlacingDecorator decorator;
        GFxViewport viewport;
        viewport.bufferWidth = 800;
        viewport.bufferHeight = 600;
        viewport.left = c.left;
        viewport.top = 100;
        viewport.width = 100;
        viewport.height = 50;
        decorator.Recording().SetViewport(viewport);
        decorator.Update(0.5f);
        EXPECT_EQ(decorator.placements, 1) << c.name;
        EXPECT_FLOAT_EQ(decorator.Recording().GetTimeAdvanced(), c.advanced) << c.name;
        EXPECT_FALSE(decorator.HitTest(10.0f, 10.0f)) << c.name;
        EXPECT_EQ(decorator.Recording().InvokeCount("Receive_HitTest"), 0u) << c.name;
    }
}

TEST_F(DecoratorManagerTest, DecoratorsDrawFarthestFirstAndEqualDepthsKeepTheirOrder)
{
    std::vector<int> drawn;
    const float depths[] = {5.0f, 9.0f, 5.0f, 1.0f, 5.0f};
    for (int i = 0; i < 5; ++i)
    {
        auto* decorator = new FakeDecorator(kPlateKind, &drawn, i);
        decorator->SetDepth(depths[i]);
        // The movie manager takes the decorator over, so the test does not delete it.
        SFMovieManager::Instance()->AddMovie(decorator, Decorator::kLayer);
    }
    // The pooled kickers in the layer are hidden and draw nothing.
    SFMovieManager::Instance()->SetLayerSorted(Decorator::kLayer, true);
    // Until the queue is processed the five decorators are not in the layer, and rendering would
    // note none of them.
    Apply();
    SFMovieManager::Instance()->RenderLayers();
    // Depth 9 is tag 1, the three at depth 5 are tags 0, 2 and 4 in the order they were added, and
    // depth 1 is tag 3. An unstable sort could shuffle the middle three.
    const std::vector<int> expected = {1, 0, 2, 4, 3};
    EXPECT_EQ(drawn, expected);
}

TEST_F(DecoratorManagerTest, TheSortDepthIsTheSquaredCameraDistance)
{
    ra::CameraManager::Create();
    // Offsets are taken from wherever the camera stands, so the result does not depend on its
    // starting position.
    const Math::Vector3f eye = ra::CameraManager::Instance()->GetCurrentCamera().GetPosition();
    Entity entity(9, nullptr);
    entity.SetPosition({eye.x + 3.0f, eye.y + 4.0f, eye.z + 12.0f});
    FakeDecorator decorator(kPlateKind);
    Decorator::RefreshFromEntity(decorator, entity, nullptr, nullptr);
    // 3 * 3 + 4 * 4 + 12 * 12 = 169; the root, 13, is never taken, as the squares sort the same
    // way.
    EXPECT_FLOAT_EQ(decorator.GetDepth(), 169.0f);
    EXPECT_EQ(decorator.refreshes, 1);
    // The viewport tests rely on there being no camera, so it must not outlive this test.
    ra::CameraManager::Destroy();
}

TEST(FormatMinutesSecondsTest, MinutesAndSecondsAreTwoDigitsEach)
{
    std::vector<uint8_t> bytes;
    std::string error;
    // The separator and the order of the two numbers come from this table entry, so formatting
    // needs it loaded first; the asserts stop the test if that fails.
    ASSERT_TRUE(loc::StringTableSource::Compile("1272\t%1%:%2%\n", bytes, &error)) << error;
    ASSERT_TRUE(Localizer::ResLoadFromMemory(bytes, "decoratortexts", &error)) << error;
    struct Case
    {
        int32_t seconds;
        const char* text;
    };
    // Minutes are not carried into hours: 3725 = 62 * 60 + 5 gives "62:05". 599 = 9 * 60 + 59 is
    // the last value before ten minutes and shows the leading zero.
    for (const Case& c : {Case{0, "00:00"}, Case{65, "01:05"}, Case{599, "09:59"},
                          Case{3725, "62:05"}, Case{60, "01:00"}})
    {
        LocString out;
        FormatMinutesSeconds(c.seconds, out);
        EXPECT_EQ(Localizer::LocString2String(out), c.text) << c.seconds;
    }
    // Loaded tables are shared by the whole process, so this one is removed under the name it was
    // loaded with.
    Localizer::ResUnload("decoratortexts");
}
}  // namespace
