/*
 * Drives the visualisation manager through whole frames and checks what it did from the shared
 * log, the object records and the render lists that a TestView receives. It covers ids and
 * destruction, view and latent updates, culling, level of detail, activation, and the order of
 * update stages. Ids are dense: a removal moves the last object into the gap, so several tests
 * check that an object's state moves with it. Views and observers are locals of a test, while the
 * manager lives until the fixture's TearDown, and a new object's first update comes whether or not
 * a view sees it, which the expected counts include.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/math/collisionproxy.h"
#include "engine/platform/options.h"
#include "game/viz/vizfixtures.h"

namespace VizTest
{
namespace
{
// The camera sits at the origin and looks along +z, so a box around this point is outside its
// frustum.
constexpr Math::Vector3f kBehind{0.0f, 0.0f, -50.0f};

size_t CountOf(const Log& log, const std::string& entry)
{
    // Compares whole entries, so "a.Update" does not count "a.Update(latent)".
    return static_cast<size_t>(std::count(log.begin(), log.end(), entry));
}

// A class list of the view, in id order (the quadtree answers in its own order).
std::vector<Viz::Object*> ClassList(const TestView& view, int32_t renderClass)
{
    // Works on a copy, so sorting leaves the manager's own list as it was. A view that has not
    // been handed lists yet gives an empty result.
    std::vector<Viz::Object*> list = view.lists != nullptr
                                         ? view.lists->classes[static_cast<size_t>(renderClass)]
                                         : std::vector<Viz::Object*>{};
    std::sort(list.begin(), list.end(),
              [](const Viz::Object* a, const Viz::Object* b) { return a->GetId() < b->GetId(); });
    return list;
}

// An object that leaves its record's bounds as the manager made them.
class BareObject : public TestObject
{
public:
    using TestObject::TestObject;
    // Sends no settings to the manager and logs nothing, so the record can be checked in its
    // initial state.
    void Initialise() override {}
};

// Update, then the view's lists as RenderView hands them over.
void Frame(Viz::Manager& manager, TestView& view, float dt)
{
    manager.Update(dt);
    // Cleared first, so that lists left from an earlier frame cannot pass for this frame's result
    // if RenderView hands over none.
    view.lists = nullptr;
    manager.RenderView(&view);
}
}  // namespace

TEST_F(ManagerTest, CreationRegistersAndFailuresFreeTheRecord)
{
    TestObserver observer(log);
    manager->AddObserver(&observer);
    // The second registration must have no effect: the log below holds a single "observer.Added
    // a".
    manager->AddObserver(&observer);
    TestObject* a = Make({.name = "a"});
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetId(), 0);
    // The observer is told after Initialise, so it meets an object whose settings are already in
    // place.
    EXPECT_EQ(Take(), (Log{"a.Initialise", "observer.Added a"}));

    // Paths meet prefixes without regard to case or separator form.
    factory->next.name = "b";
    Viz::Object* b = manager->CreateObject("ART\\Units\\Thing", nullptr, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetId(), 1);

    // A path no factory takes, or a clone the factory does not make, frees its record again.
    EXPECT_EQ(manager->CreateObject("terrain/x", nullptr, 0), nullptr);
    EXPECT_EQ(manager->CreateObject(nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(manager->CloneObject(a), nullptr);
    EXPECT_EQ(manager->CloneObject(a, 3), nullptr);
    EXPECT_EQ(manager->GetObjectCount(), 2u);
    // Ids 0 and 1 are taken by a and b. Getting 2 here shows that the four failed calls above left
    // no record behind.
    EXPECT_EQ(Make({.name = "c"})->GetId(), 2);

    // A second manager is refused; the first is kept.
    EXPECT_FALSE(Viz::Manager::Initialize());
    EXPECT_EQ(Viz::Manager::Instance(), manager);
    // The ids in use are 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(manager->GetObject(3), nullptr);
    EXPECT_EQ(manager->GetObject(-1), nullptr);
    // The observer is a local, while TearDown shuts the manager down after it is gone, and
    // Shutdown tells the observers of each object it destroys. It has to be taken out here.
    manager->RemoveObserver(&observer);
}

TEST_F(ManagerTest, ANewRecordStartsAtTheDefaultBoxAndUnseen)
{
    auto* object = new BareObject(0, {.name = "bare"}, log);
    // Registers an object made by hand; the factory passed along is the one the record names for
    // destroying it.
    ASSERT_EQ(manager->AddObject(object, factory), object);
    const Viz::ObjectRecord* record = manager->GetRecord(object->GetId());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->bounds.minimum, (Math::Vector3f{-1.0f, -1.0f, -1.0f}));
    EXPECT_EQ(record->bounds.maximum, (Math::Vector3f{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(record->boundsProxy->GetBox().maximum, (Math::Vector3f{1.0f, 2.0f, 3.0f}));
    // The default box is not symmetric: from (-1, -1, -1) to (1, 2, 3) the centre is (0, 0.5, 1).
    EXPECT_EQ(record->boundsProxy->GetCentre(), (Math::Vector3f{0.0f, 0.5f, 1.0f}));
    EXPECT_FALSE(record->seenProxy->HasExtent()) << "no view has seen it yet";
}

// A factory taken out makes nothing more, and the factories after it keep their place.
TEST_F(ManagerTest, UnregisteredFactoryMakesNothingMore)
{
    auto* first = new TestFactory(log, "first");
    auto* second = new TestFactory(log, "second");
    manager->RegisterFactory(first, "Other");
    // Both factories share a prefix, so once the first is out the same path has to reach the
    // second.
    manager->RegisterFactory(second, "Other");
    EXPECT_TRUE(manager->UnregisterFactory(first));
    // The second call finds nothing to take out and says so.
    EXPECT_FALSE(manager->UnregisterFactory(first));
    second->next = {.name = "a", .centre = kBehind};
    Viz::Object* a = manager->CreateObject("other/a", nullptr, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(manager->GetRecord(a->GetId())->factory, second);
    // The fixture's own factory, registered before the other two, must still be found under its
    // prefix.
    EXPECT_NE(Make({.name = "b", .centre = kBehind}), nullptr);
}

TEST_F(ManagerTest, RemovalMovesTheLastRecordWithItsRequestsAndForceUpdates)
{
    TestView view;
    manager->AddView(&view);
    auto* other = new TestFactory(log, "other");
    manager->RegisterFactory(other, "Other");
    // Registering a factory twice must not make its objects count or be destroyed twice, as the
    // checks on 1 below show.
    manager->RegisterFactory(other, "Other");
    other->next = {.name = "a", .centre = kBehind};
    Viz::Object* a = manager->CreateObject("other/a", nullptr, 0);
    TestObject* b = Make({.name = "b", .centre = kBehind});
    TestObject* c = Make({.name = "c", .centre = kBehind});
    ASSERT_NE(a, nullptr);
    manager->SetForceUpdate(c->GetId(), true);
    // Requests do not add up: set twice here, the force-update is ended by a single false further
    // down.
    manager->SetForceUpdate(c->GetId(), true);

    // Destroying a factory's objects takes them off the destruction queue too.
    manager->DestroyObject(a);
    // Destroys at once, although a is still waiting in the queue. The count of 1 is checked again
    // after three frames, when a leftover queue entry would have destroyed it a second time.
    EXPECT_EQ(manager->DestroyObjectsOf(other), 1u);
    EXPECT_EQ(other->destroyed, 1);
    // a had id 0, b 1 and c 2. The last record fills the gap, so c becomes 0 and b keeps 1.
    EXPECT_EQ(c->GetId(), 0);
    EXPECT_EQ(c->ids, (std::vector<int32_t>{0}));
    EXPECT_EQ(b->GetId(), 1);
    EXPECT_EQ(manager->GetObject(0), c);
    EXPECT_EQ(manager->GetObjectCount(), 2u);

    // c's request followed it to id 0 (an inactive view forces nothing)...
    view.active = false;
    Frame(*manager, view, 0.1f);
    // Both are behind the camera and the view is inactive, so this one update is the first one
    // every new object gets.
    EXPECT_EQ(b->updates, 1);
    EXPECT_EQ(c->updates, 1);
    // ... and so did its force-update entry.
    view.active = true;
    Frame(*manager, view, 0.1f);
    Frame(*manager, view, 0.1f);
    EXPECT_EQ(b->updates, 1);
    // Two frames with the view active raise c from 1 to 3 while b, out of view and not forced,
    // stays at 1.
    EXPECT_EQ(c->updates, 3);
    EXPECT_EQ(other->destroyed, 1);
    manager->SetForceUpdate(c->GetId(), false);
    Frame(*manager, view, 0.1f);
    EXPECT_EQ(c->updates, 3);
}

TEST_F(ManagerTest, QueuedDestructionHidesAtOnceAndDestroysOnce)
{
    TestObserver observer(log);
    manager->AddObserver(&observer);
    TestView view;
    manager->AddView(&view);
    TestObject* a = Make({.name = "a"});
    TestObject* b = Make({.name = "b"});
    Frame(*manager, view, 0.1f);
    EXPECT_EQ(ClassList(view, 0), (std::vector<Viz::Object*>{a, b}));

    const Viz::ObjectRecord* record = manager->DestroyObject(a);
    ASSERT_NE(record, nullptr);
    // An empty category mask hides both proxies from the spatial queries at once, before the
    // object itself is destroyed.
    EXPECT_EQ(record->boundsProxy->GetCategoryMask(), 0u);
    EXPECT_EQ(record->seenProxy->GetCategoryMask(), 0u);
    EXPECT_NE(record->state & Viz::kStateDestroyQueued, 0);
    // Queuing an object again gives back the same record and adds no second destruction; the count
    // of one below confirms it.
    EXPECT_EQ(manager->DestroyObject(a), record);
    // Showing a queued object does not bring it back to the queries.
    manager->SetObjectVisible(a, true);
    EXPECT_EQ(record->boundsProxy->GetCategoryMask(), 0u);
    // Until the next Update the object keeps its id and can still be looked up.
    EXPECT_EQ(manager->GetObject(0), a);
    Take();

    // The record pointer is not read after this frame: the removal frees id 0 and moves b there.
    Frame(*manager, view, 0.1f);
    const Log frame = Take();
    ASSERT_GE(frame.size(), 2u);
    // Queued removals come before any update of the frame, and the observer is told while the
    // object still exists.
    EXPECT_EQ(frame[0], "observer.Removed a");
    EXPECT_EQ(frame[1], "a.Destroyed by art");
    EXPECT_EQ(CountOf(frame, "a.Destroyed by art"), 1u);
    EXPECT_EQ(factory->destroyed, 1);
    EXPECT_EQ(b->GetId(), 0);
    EXPECT_EQ(ClassList(view, 0), (std::vector<Viz::Object*>{b}));
    EXPECT_EQ(manager->DestroyObject(nullptr), nullptr);
    manager->RemoveObserver(&observer);
}

TEST_F(ManagerTest, ElapsedZeroQueuesOnlyObjectsWithStageOne)
{
    struct Case
    {
        float dt;
        uint8_t stages;
        Log expected;
    };
    // Without elapsed time no Update runs, and an object is visited just for its stage 1. A
    // negative time behaves like zero.
    const Case cases[] = {
        {0.0f, 0x00, {}},
        {0.0f, 0x01, {"a.Stage1"}},
        {-1.0f, 0x00, {}},
        {-1.0f, 0x01, {"a.Stage1"}},
        {0.25f, 0x00, {"a.Update"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "dt " << c.dt << " stages " << int{c.stages});
        TestView view;
        manager->AddView(&view);
        Make({.name = "a", .stages = c.stages});
        // Uses up the object's first update, which would otherwise show in the frame under test.
        Frame(*manager, view, 0.5f);
        const double time = manager->GetTotalTime();
        Take();
        Frame(*manager, view, c.dt);
        EXPECT_EQ(Take(), c.expected);
        // Total time never runs backwards: -1 adds nothing, 0.25 adds 0.25. The values used are
        // exact in binary, so an exact comparison holds.
        EXPECT_EQ(manager->GetTotalTime(), time + std::max(0.0, double{c.dt}));
        // The manager is shared by the cases, so objects, view and log are cleared before the next
        // one. The view must be removed before its scope ends.
        manager->DestroyAllObjects();
        manager->RemoveView(&view);
        Take();
    }
}

TEST_F(ManagerTest, AnObjectWithoutViewMaskIsNeverInViewAndGetsLatentUpdates)
{
    TestView view;
    view.sizeCullFactor = 1.0f;  // would drop everything in view
    manager->AddView(&view);
    Make({.name = "first", .latent = false, .centre = kBehind});
    TestObject* a = Make({.name = "a", .viewMask = 0, .shown = false});
    // The latent phase depends on the id, so the frame numbers expected below hold for id 1.
    ASSERT_EQ(a->GetId(), 1);

    std::vector<int32_t> latentFrames;
    for (int32_t frame = 1; frame <= 31; ++frame)
    {
        // Comparing the latent counter rather than the total keeps the first, non-latent update
        // out of the list.
        const int32_t before = a->latentUpdates;
        Frame(*manager, view, 0.1f);
        if (a->latentUpdates != before)
        {
            latentFrames.push_back(frame);
        }
        EXPECT_TRUE(ClassList(view, 0).empty());
        EXPECT_EQ(manager->GetRecord(1)->state & Viz::kStateInView, 0);
    }
    // Id 1 meets the latent phase every tenth frame; the first frame's update is the forced one.
    EXPECT_EQ(latentFrames, (std::vector<int32_t>{11, 21, 31}));
    // After 15 seconds without an update it comes at once, whatever the phase.
    const int32_t before = a->latentUpdates;
    Frame(*manager, view, 16.0f);
    EXPECT_EQ(a->latentUpdates, before + 1);
    // Frame 31 was itself a latent frame, so exactly the 16 seconds of this frame have passed
    // since the last update.
    EXPECT_FLOAT_EQ(a->lastElapsed, 16.0f);
}

// The latent pass visits only the records that may have something to do unless a record has
// latent updates off: the phase and the 15-second limit hold either way.
TEST_F(ManagerTest, LatentPhaseAndLimitHoldWithAndWithoutARecordOfNoLatentUpdates)
{
    for (const bool otherLatent : {false, true})
    {
        SCOPED_TRACE(otherLatent ? "every record latent" : "one record not latent");
        TestView view;
        manager->AddView(&view);
        Make({.name = "first", .latent = otherLatent, .centre = kBehind});
        TestObject* a = Make({.name = "a", .viewMask = 0, .shown = false});
        ASSERT_EQ(a->GetId(), 1);
        std::vector<int32_t> latentFrames;
        for (int32_t frame = 1; frame <= 31; ++frame)
        {
            const int32_t before = a->latentUpdates;
            Frame(*manager, view, 0.1f);
            if (a->latentUpdates != before)
            {
                latentFrames.push_back(frame);
            }
        }
        // Every tenth frame (the phase goes on from the case before).
        ASSERT_EQ(latentFrames.size(), 3u);
        // Compares distances, not frame numbers. The first case runs 32 frames, so the second
        // starts at a different point of the ten-frame phase and meets it at frames 9, 19 and 29
        // instead of 11, 21 and 31.
        EXPECT_EQ(latentFrames[1] - latentFrames[0], 10);
        EXPECT_EQ(latentFrames[2] - latentFrames[1], 10);
        const int32_t before = a->latentUpdates;
        // 16 seconds exceed the 15-second limit, so this update is due even though the frame is
        // off the phase.
        Frame(*manager, view, 16.0f);
        EXPECT_EQ(a->latentUpdates, before + 1);
        manager->RemoveView(&view);
        manager->DestroyAllObjects();
        Take();
    }
}

// An object in view that a removal moves to the freed id still reports leaving view at once.
TEST_F(ManagerTest, AnObjectMovedToAFreedIdReportsLeavingView)
{
    TestView view;
    manager->AddView(&view);
    // Created first to get id 0, so that its removal moves a from 1 to 0.
    TestObject* gone = Make({.name = "gone", .centre = kBehind});
    TestObject* a = Make({.name = "a", .reportViewChanges = true});
    Frame(*manager, view, 0.1f);
    EXPECT_EQ(CountOf(Take(), "a.Show"), 1u);
    manager->DestroyObject(gone);
    Frame(*manager, view, 0.1f);
    ASSERT_EQ(a->GetId(), 0);
    Take();
    // Moves a out of view under its new id. Hide can be reported only if the record's in-view
    // state came along in the move.
    manager->SetObjectBounds(a->GetId(), {kBehind - Math::Vector3f{1.0f, 1.0f, 1.0f},
                                          kBehind + Math::Vector3f{1.0f, 1.0f, 1.0f}});
    Frame(*manager, view, 0.1f);
    EXPECT_EQ(CountOf(Take(), "a.Hide"), 1u);
}

TEST_F(ManagerTest, SizeCullingHonoursFactorAndDistance)
{
    struct Case
    {
        float factor;
        float distance;
        float z;
        bool drawn;
    };
    // Culling needs both a factor above 0 and an object beyond the distance. At z = 20 a distance
    // of 100 keeps the object, and a distance of 10 lets it be dropped.
    const Case cases[] = {
        {0.0f, 0.0f, 500.0f, true},   // factor 0: never
        {1.0f, 0.0f, 20.0f, false},   // covers less than the whole screen
        {1.0f, 100.0f, 20.0f, true},  // nearer than the distance
        {1.0f, 10.0f, 20.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.factor << " " << c.distance << " " << c.z);
        TestView view;
        view.sizeCullFactor = c.factor;
        view.sizeCullDistance = c.distance;
        manager->AddView(&view);
        TestObject* a = Make({.name = "a", .centre = {0.0f, 0.0f, c.z}, .halfSize = 0.5f});
        Frame(*manager, view, 0.1f);
        // The first frame updates the object in any case, so a second one is needed to tell the
        // cases apart: a drawn object reaches 2 updates, a culled one stays at 1.
        Frame(*manager, view, 0.1f);
        EXPECT_EQ(ClassList(view, 0).size(), c.drawn ? 1u : 0u);
        // A culled object is not updated for being in view.
        EXPECT_EQ(a->updates, c.drawn ? 2 : 1);
        manager->RemoveView(&view);
        manager->DestroyAllObjects();
    }
}

TEST_F(ManagerTest, LevelOfDetailFollowsTheWorldViewAndTheNoLodSwitch)
{
    for (const bool noLod : {false, true})
    {
        SCOPED_TRACE(noLod ? "nolod" : "lod");
        // The fixture's manager was started without these options, so it is replaced by one
        // started after they are set. The manager and factory members must be replaced as well,
        // because Make uses them.
        Viz::Manager::Shutdown();
        const char* argv[] = {"afl2", "-nolod"};
        // A count of 1 passes the program name alone and leaves the switch out.
        Plat::Options::SetCommandLine(noLod ? 2 : 1, argv);
        ASSERT_TRUE(Viz::Manager::Initialize());
        manager = Viz::Manager::Instance();
        factory = new TestFactory(log, "art");
        manager->RegisterFactory(factory, "art");
        EXPECT_EQ(manager->IsLODEnabled(), !noLod);

        TestView world;
        TestView shadow(Viz::kShadowView);
        manager->AddView(&world);
        manager->AddView(&shadow);
        TestObject* distant =
            Make({.name = "distant", .centre = {0.0f, 0.0f, 300.0f}, .halfSize = 0.5f});
        TestObject* large = Make({.name = "large", .halfSize = 10.0f});
        TestObject* unseen = Make({.name = "unseen", .centre = kBehind});
        // Mask 2 leaves out the world view, whose bit is 1. The shadow view alone must not change
        // the level of detail, so the initial value stays.
        TestObject* shadowOnly =
            Make({.name = "shadowonly", .viewMask = 2, .centre = {0.0f, 0.0f, 300.0f}});
        // Update alone is enough here: the level of detail is set without RenderView being called.
        manager->Update(0.1f);
        if (noLod)
        {
            EXPECT_EQ(distant->GetLOD(), 0.0f);
        }
        else
        {
            // Small on screen: the distance weighs in; large on screen: 0.
            EXPECT_GT(distant->GetLOD(), 100.0f);
            // The object is 300 units away, so the value has to stay below 330, which allows a
            // tenth above the plain distance.
            EXPECT_LT(distant->GetLOD(), 300.0f * 1.1f);
        }
        EXPECT_EQ(large->GetLOD(), 0.0f);
        EXPECT_EQ(unseen->GetLOD(), Viz::Object::kInitialLOD);
        EXPECT_EQ(shadowOnly->GetLOD(), Viz::Object::kInitialLOD);
        manager->RemoveView(&world);
        manager->RemoveView(&shadow);
    }
    // The options outlast this test, so they are reset to keep a later manager from starting with
    // the switch set.
    Plat::Options::SetCommandLine(0, nullptr);
}

TEST_F(ManagerTest, AggressiveCullingTellsTheViewsOnlyOfChanges)
{
    TestView first;
    manager->AddView(&first);
    EXPECT_TRUE(manager->IsAggressiveCulling());
    // Culling is on from the start, so this changes nothing and the view hears nothing.
    manager->SetAggressiveCulling(true);
    EXPECT_TRUE(first.aggressiveCalls.empty());
    manager->SetAggressiveCulling(false);
    TestView later;
    // Added while culling is off. A view is not told the current state on joining; it hears just
    // the changes that follow.
    manager->AddView(&later);
    manager->SetAggressiveCulling(false);
    EXPECT_TRUE(later.aggressiveCalls.empty());
    manager->SetAggressiveCulling(true);
    // The first view heard both changes, off and on; the later one was there just for the second.
    EXPECT_EQ(first.aggressiveCalls, (std::vector<bool>{false, true}));
    EXPECT_EQ(later.aggressiveCalls, (std::vector<bool>{true}));
}

TEST_F(ManagerTest, FinishLoadingRepeatsWhileActivationsSetFurtherOnes)
{
    TestObject* a = Make({.name = "a", .activationPending = true});
    TestObject* b = Make({.name = "b"});
    TestObject* c = Make({.name = "c"});
    // Sets b pending while the manager is already activating, and b does the same for c. One
    // FinishLoading has to go round until none is pending.
    a->onActivate = [this, b] { manager->SetActivationPending(b->GetId(), true); };
    b->onActivate = [this, c] { manager->SetActivationPending(c->GetId(), true); };
    Take();
    manager->FinishLoading();
    EXPECT_EQ(Take(), (Log{"a.SetActive(true)", "b.SetActive(true)", "c.SetActive(true)"}));
    manager->FinishLoading();
    // The activations cleared their pending marks, so a second call finds nothing to do.
    EXPECT_TRUE(Take().empty());

    // Outside a load the pending activation ends the object's first update pass.
    Make({.name = "d", .activationPending = true});
    Take();
    manager->Update(0.1f);
    const Log frame = Take();
    // d is updated before it is activated, and it receives false because no load is ending. a, b
    // and c get their first update here and are not activated again.
    EXPECT_EQ(frame, (Log{"a.Update", "b.Update", "c.Update", "d.Update", "d.SetActive(false)"}));
    manager->Update(0.1f);
    EXPECT_EQ(CountOf(Take(), "d.SetActive(false)"), 0u);
}

TEST_F(ManagerTest, UpdatePassRunsStagesInOrderWithObserversBetween)
{
    TestObserver observer(log);
    manager->AddObserver(&observer);
    TestView view;
    manager->AddView(&view);
    // Made first but with the highest number, so its place at the end shows that lower priorities
    // run first.
    Make({.name = "p50", .priority = 50, .stages = 0x0F});
    Make({.name = "p10a", .priority = 10, .stages = 0x0F});
    Make({.name = "p10b", .priority = 10, .stages = 0x0F});
    Make({.name = "p10c", .priority = 10, .stages = 0x0B});  // no stage 3
    Take();
    Frame(*manager, view, 0.1f);
    // Update and stage 1 run together, object by object; stages 2, 3 and 4 each go through all
    // objects before the next begins. The observers are told between stages 2 and 3. Objects of
    // equal priority keep their creation order, and p10c is missing from stage 3, as 0x0B is
    // binary 1011.
    EXPECT_EQ(Take(), (Log{"p10a.Update",       "p10a.Stage1", "p10b.Update", "p10b.Stage1",
                           "p10c.Update",       "p10c.Stage1", "p50.Update",  "p50.Stage1",
                           "p10a.Stage2",       "p10b.Stage2", "p10c.Stage2", "p50.Stage2",
                           "observer.OnUpdate", "p10a.Stage3", "p10b.Stage3", "p50.Stage3",
                           "p10a.Stage4",       "p10b.Stage4", "p10c.Stage4", "p50.Stage4"}));
    manager->RemoveObserver(&observer);
}

TEST_F(ManagerTest, ViewsReportChangesSeenPlacesAndInactivity)
{
    TestView view;
    manager->AddView(&view);
    TestObject* a = Make({.name = "a", .reportViewChanges = true});
    TestObject* hidden = Make({.name = "hidden", .shown = false});
    Frame(*manager, view, 0.1f);
    EXPECT_EQ(CountOf(Take(), "a.Show"), 1u);
    Frame(*manager, view, 0.1f);
    // Show reports the change into view, so staying in view for a second frame logs nothing.
    EXPECT_EQ(CountOf(Take(), "a.Show"), 0u);
    // A hidden object of the view's class is found but neither drawn nor updated for it.
    EXPECT_EQ(ClassList(view, 0), (std::vector<Viz::Object*>{a}));
    // This is the first update every new object gets; the second frame added none.
    EXPECT_EQ(hidden->updates, 1);

    // Moved out of view: its old place is still in view, which gives it one more update.
    const Math::AABBf away{kBehind - Math::Vector3f{1.0f, 1.0f, 1.0f},
                           kBehind + Math::Vector3f{1.0f, 1.0f, 1.0f}};
    manager->SetObjectBounds(a->GetId(), away);
    const int32_t updates = a->updates;
    Frame(*manager, view, 0.1f);
    const Log frame = Take();
    EXPECT_EQ(CountOf(frame, "a.Hide"), 1u);
    EXPECT_EQ(a->updates, updates + 1);
    EXPECT_TRUE(ClassList(view, 0).empty());
    Frame(*manager, view, 0.1f);
    // The extra update was for the old place alone. Another frame finds neither the object nor its
    // last seen place in view.
    EXPECT_EQ(a->updates, updates + 1);

    // An inactive view is prepared every frame, and nothing else.
    view.active = false;
    const int32_t prepared = view.prepareFrames;
    // Puts the object back in front of the camera, so that nothing but the inactive view can keep
    // it from being found.
    manager->SetObjectBounds(a->GetId(), {{-1.0f, -1.0f, 19.0f}, {1.0f, 1.0f, 21.0f}});
    Frame(*manager, view, 0.1f);
    EXPECT_EQ(view.prepareFrames, prepared + 1);
    // The view is still handed its lists, but they are empty.
    EXPECT_EQ(Viz::View::CountObjects(*view.lists), 0u);
    EXPECT_EQ(a->updates, updates + 1);
}

TEST_F(ManagerTest, RenderListsTakeAnimatorVisualsAndLateObjects)
{
    TestView view;
    TestView unregistered;
    manager->AddView(&view);
    TestObject* animated = Make({.name = "animated", .renderClass = 2, .animatorVisual = true});
    // Also an animator visual, but in class 8: it appears in its class list and not among the
    // animator visuals checked below.
    TestObject* translucent =
        Make({.name = "translucent", .renderClass = 8, .animatorVisual = true});
    TestObject* made = nullptr;
    animated->onUpdate = [&]
    {
        // onUpdate runs at every update of the object, so this guard keeps it from making more
        // than one late object.
        if (made == nullptr)
        {
            made = Make({.name = "late", .renderClass = 9, .stages = 0x01});
            // The object is made in the middle of the update pass; this call is what adds it to
            // the visibility results of the running frame.
            manager->AddLateVisibility(made);
        }
    };
    Frame(*manager, view, 0.1f);
    EXPECT_EQ(view.lists->animatorVisuals, (std::vector<Viz::Object*>{animated}));
    EXPECT_EQ(ClassList(view, 2), (std::vector<Viz::Object*>{animated}));
    EXPECT_EQ(ClassList(view, 8), (std::vector<Viz::Object*>{translucent}));
    // The object made during the update pass is drawn and staged in the same frame.
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(ClassList(view, 9), (std::vector<Viz::Object*>{made}));
    EXPECT_EQ(CountOf(Take(), "late.Stage1"), 1u);
    // This view was never added to the manager, so there are no lists to render and the call
    // reports false.
    EXPECT_FALSE(manager->RenderView(&unregistered));
}

TEST_F(ManagerTest, UpdateObjectNowRunsAheadOfTheManager)
{
    TestObject* a = Make({.name = "a", .stages = 0x05});
    manager->Update(1.0f);
    Take();
    manager->UpdateObjectNow(a, 0.5f);
    // 0x05 enables stages 1 and 3. Both run at once after Update, without waiting for the
    // manager's pass.
    EXPECT_EQ(Take(), (Log{"a.Update", "a.Stage1", "a.Stage3"}));
    EXPECT_FLOAT_EQ(a->lastElapsed, 0.5f);
    // The manager stands at 1.0 and the call ran 0.5 ahead, so the object is now at 1.5.
    EXPECT_EQ(manager->GetRecord(a->GetId())->lastUpdateTime, 1.5);
    // Behind its own time nothing runs, but the time is taken.
    manager->UpdateObjectNow(a, 0.2f);
    EXPECT_TRUE(Take().empty());
    // The float 0.2f is widened to double, which gives a slightly different value from the double
    // 0.2; the expected sum has to start from the same float.
    EXPECT_DOUBLE_EQ(manager->GetRecord(a->GetId())->lastUpdateTime, 1.0 + double{0.2f});
}

TEST_F(ManagerTest, ShutdownDestroysEveryObjectAndTellsTheObservers)
{
    TestObserver observer(log);
    manager->AddObserver(&observer);
    Make({.name = "a"});
    Make({.name = "b"});
    Take();
    Viz::Manager::Shutdown();
    // The last object made goes first, and for each one the observer is told before the factory
    // deletes it, while its name can still be read.
    EXPECT_EQ(Take(), (Log{"observer.Removed b", "b.Destroyed by art", "observer.Removed a",
                           "a.Destroyed by art"}));
    EXPECT_EQ(Viz::Manager::Instance(), nullptr);
    Viz::Manager::Shutdown();  // only traces
    // Starts a new manager, so that TearDown again has one to shut down.
    ASSERT_TRUE(Viz::Manager::Initialize());
}
}  // namespace VizTest
