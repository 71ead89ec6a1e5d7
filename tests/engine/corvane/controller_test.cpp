/*
 * Drives small worlds of entities through spawning, event delivery, stepping, saving and deletion,
 * and compares what happened with exact expected values. Much of the evidence is a shared string
 * log: a recording extension appends its id and the event code for what it hears, such as "5:0",
 * and "5:destroyed" when it goes, so a single comparison checks order, count and lifetime
 * together. The controller tests share a fixture with one entity and its controller, and hook
 * callbacks into extensions to change the controller or the world in the middle of a delivery.
 * Further tests cover entity flags and footprints, the step's phase timers and the extension cast.
 * The timer test installs process-wide pointers and has to clear them before it ends.
 */
#include "engine/corvane/controller/controllerbase.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/controller/modeventobservable.h"
#include "engine/corvane/controller/stepphasetimers.h"
#include "engine/corvane/corvanefixture.h"
#include "engine/corvane/entity/entityfactory.h"
#include "engine/corvane/target/groupobs.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/platform/clock.h"
#include "engine/platform/time.h"

namespace
{
using corvanetest::MakeEntity;
using corvanetest::RecordingExt;
using Log = std::vector<std::string>;

// The rows run on one entity and build on each other, so their order matters: 0x10 gains 0x08 to
// make 0x18, gains 0x05 to make 0x1D, loses 0x05 again, then loses 0x10 and ends at 0x08. A zero
// in either column must leave the flags as they are.
TEST(EntityFlagsTest, SetClearAndTheAliveAndSpawnedTest)
{
    Entity entity(1, nullptr);
    const struct
    {
        uint32_t set;
        uint32_t clear;
        uint32_t flags;
        bool aliveAndSpawned;
    } steps[] = {
        {Entity::EF_Alive, 0, 0x10, false},
        {Entity::EF_Spawned, 0, 0x18, true},
        {Entity::EF_Selectable | Entity::EF_Visible, 0, 0x1D, true},
        {0, Entity::EF_Selectable | Entity::EF_Visible, 0x18, true},
        {0, Entity::EF_Alive, 0x08, false},
    };
    for (const auto& step : steps)
    {
        entity.SetEntityFlag(step.set);
        entity.ClearEntityFlag(step.clear);
        EXPECT_EQ(entity.GetEntityFlags(), step.flags);
        EXPECT_EQ(entity.IsAliveAndSpawned(), step.aliveAndSpawned);
    }
    EXPECT_TRUE(entity.HasEntityFlag(Entity::EF_Spawned));
    // A mask of several flags asks for all of them: 0x08 is still set here, but 0x10 is gone, so
    // the combined 0x18 answers false.
    EXPECT_FALSE(entity.HasEntityFlag(Entity::EF_Spawned | Entity::EF_Alive));
}

// A controller-less entity's footprint: the size raised to the minimum, along the heading.
TEST(EntityFlagsTest, FootprintOfAnEntityWithoutDynamics)
{
    Entity entity(1, nullptr);
    entity.SetSize({0.5f, 1.0f, 3.0f});
    entity.SetPosition({4.0f, 0.0f, 5.0f});
    entity.UpdatePathfindingFootprint();
    const Math::OBB2f& box = entity.GetFootprint();
    // The width 0.5 is below the minimum and becomes 1.42, while the depth 3.0 is above it and
    // stays. The footprint lies in the ground plane, so the height 1.0 plays no part and the
    // centre is made from x and z.
    EXPECT_EQ(box.extents[0], 1.42f);
    EXPECT_EQ(box.extents[1], 3.0f);
    EXPECT_EQ(box.centre, (Math::Vector2f{4.0f, 5.0f}));
    EXPECT_EQ(box.axes[0], (Math::Vector2f{1.0f, 0.0f}));
    EXPECT_EQ(box.axes[1], (Math::Vector2f{0.0f, 1.0f}));
    // It follows every move: searches that read it must see where the entity stands.
    entity.SetPosition({-7.0f, 0.0f, 2.5f});
    // There is no second UpdatePathfindingFootprint call before this check: SetPosition alone has
    // to bring the footprint along.
    EXPECT_EQ(entity.GetFootprint().centre, (Math::Vector2f{-7.0f, 2.5f}));
}

// The factory's controller hears creation, placement, death and removal in that order.
TEST(ControllerTest, CreatePlaceKillDeleteDeliverTheirEventsInOrder)
{
    struct RecordingFactory : EntityFactory
    {
        explicit RecordingFactory(Log& log) : m_log(log) {}
        std::unique_ptr<EntityController> CreateController(Entity& entity) override
        {
            auto controller = std::make_unique<EntityController>(entity, nullptr);
            // The extension is added before the controller is handed back, which is why it is
            // already listening when the creation event, 10, arrives.
            controller->AddExtension(std::make_unique<RecordingExt>(*controller, 5, m_log));
            return controller;
        }
        Log& m_log;
    };
    // The log and the factory are declared before the world so that they outlive it: the entity
    // made on the last line is still there when the world goes, and its extension writes to the
    // log as it is destroyed.
    Log log;
    RecordingFactory factory(log);
    World world;
    world.SetEntityFactory(&factory);
    Entity* entity = MakeEntity(world);
    EXPECT_EQ(entity->GetID(), Entity::Base_EntityID);
    EXPECT_FALSE(entity->HasEntityFlag(Entity::EF_Spawned));
    EXPECT_TRUE(world.SpawnEntity(*entity, {1.0f, 0.0f, 1.0f}));
    // Spawning an entity that is already spawned is refused, and so is killing a dead one below.
    // Neither refusal may send an event, which the final log shows by holding one "5:0" and one
    // "5:2".
    EXPECT_FALSE(world.SpawnEntity(*entity, {1.0f, 0.0f, 1.0f}));
    EXPECT_TRUE(world.GetCollisionSystem().Contains(entity->GetID()));
    EXPECT_TRUE(world.KillEntity(*entity, 1, true));
    EXPECT_FALSE(entity->HasEntityFlag(Entity::EF_Alive));
    EXPECT_FALSE(world.KillEntity(*entity, 1, true));
    // The id is copied first because the entity pointer must not be used once DeleteEntity has
    // run.
    const uint32_t id = entity->GetID();
    EXPECT_TRUE(world.DeleteEntity(id));
    EXPECT_EQ(world.GetEntityFromID(id), nullptr);
    EXPECT_FALSE(world.GetCollisionSystem().Contains(id));
    EXPECT_EQ(log, (Log{"5:10", "5:0", "5:2", "5:1", "5:destroyed"}));
    // Ids are never reused.
    EXPECT_EQ(MakeEntity(world)->GetID(), id + 1);
}

// Members are built in the order written, and each initializer uses the ones above it: the entity
// needs the world and the controller reference needs the entity. Moving one breaks the setup, or
// the teardown, which runs in reverse.
struct ControllerFixture : ::testing::Test
{
    Log log;  // first: the world's extensions log into it as they go
    World world;
    Entity* entity = MakeEntity(world);
    EntityController& controller = *entity->GetController();

    // The raw pointer is taken before the move gives the extension to the controller, so a test
    // can set a hook on it or compare it with a lookup. It is good only while the controller keeps
    // the extension. An id that is already in use fails the expectation inside.
    RecordingExt* Add(int32_t id, uint32_t flags = Extension::EXTF_None)
    {
        auto ext = std::make_unique<RecordingExt>(controller, id, log, flags);
        RecordingExt* raw = ext.get();
        EXPECT_TRUE(controller.AddExtension(std::move(ext)));
        return raw;
    }
};

TEST_F(ControllerFixture, QIAnswersEnabledExtensionsAndQIDisabledAnyByTheirId)
{
    RecordingExt* seven = Add(7);
    RecordingExt* two = Add(2, Extension::EXTF_StartDisabled);
    RecordingExt* high = Add(70);  // beyond the ids the controller indexes
    // A second extension with id 7 is turned away and the first one stays, so the lookups below
    // still give the original pointer and the count at the end is 3, not 4.
    EXPECT_FALSE(controller.AddExtension(std::make_unique<RecordingExt>(controller, 7, log)));
    // Id 2 is present but disabled, so only QIDisabled finds it. Ids 3 and 71 were not added, one
    // inside the indexed range and one beyond it, and -1 must answer null instead of being used as
    // an index.
    const struct
    {
        int32_t id;
        Extension* qi;
        Extension* qiDisabled;
    } cases[] = {{7, seven, seven}, {2, nullptr, two},      {3, nullptr, nullptr},
                 {70, high, high},  {71, nullptr, nullptr}, {-1, nullptr, nullptr}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(controller.QI(c.id), c.qi) << c.id;
        EXPECT_EQ(controller.QIDisabled(c.id), c.qiDisabled) << c.id;
    }
    controller.SetEnabledExtension(2, true);
    EXPECT_EQ(controller.QI(2), two);
    // Ids 7 and 70 are switched off together because one is indexed and the other is not, and both
    // kinds of lookup have to respect the switch. Disabling does not remove: the count still
    // includes them.
    controller.SetEnabledExtension(7, false);
    controller.SetEnabledExtension(70, false);
    EXPECT_EQ(controller.QI(7), nullptr);
    EXPECT_EQ(controller.QI(70), nullptr);
    EXPECT_EQ(controller.QIDisabled(7), seven);
    EXPECT_EQ(controller.GetExtensionCount(), 3u);
}

// Events go to the extensions in id order; the step's execution event only to those whose
// execution is on.
TEST_F(ControllerFixture, ExecutionOnAndOffGatesTheExecutionEvent)
{
    Add(9, Extension::EXTF_ExecuteAtStart);
    Add(4);
    // An ordinary event ignores the execution switch, so 4 hears it although its execution is off.
    // It also comes before 9, which was added first.
    controller.SendEvent(SimEvent(SimEvent::SE_OwnerChanged));
    world.Simulate();
    controller.EnableExtensionExecute(4);
    world.Simulate();
    controller.DisableExtensionExecute(9);
    // Extension 4 is now disabled with its execution still on, and 9 is enabled with its execution
    // off. Either switch alone is enough to silence the third step.
    controller.SetEnabledExtension(4, false);
    world.Simulate();
    // Disabling an extension leaves its execution switch untouched, so the two states have to be
    // kept separately.
    EXPECT_TRUE(controller.IsExtensionExecuteEnabled(4));
    EXPECT_FALSE(controller.IsExtensionExecuteEnabled(9));
    // The first two entries are the owner change, code 15. Step one adds "9:4", step two adds
    // "4:4" and "9:4", and step three adds nothing.
    EXPECT_EQ(log, (Log{"4:15", "9:15", "9:4", "4:4", "9:4"}));
}

// An extension removed while an event is delivered hears nothing more and is destroyed only
// after the delivery; QI stops answering it at once.
TEST_F(ControllerFixture, AnExtensionRemovedDuringADeliveryIsMarkedAndFreedAfterIt)
{
    RecordingExt* first = Add(1);
    Add(2);
    // The hook runs after the extension has logged the event, hence "1:0" ahead of "removed".
    // Extension 2 is next in the walk at that moment, so the walk must notice the mark before
    // delivering to it.
    first->onEvent = [this](const SimEvent&)
    {
        EXPECT_TRUE(controller.RemoveExtension(2));
        EXPECT_EQ(controller.QI(2), nullptr);
        EXPECT_EQ(controller.GetExtensionCount(), 1u);  // the marked record no longer counts
        log.push_back("removed");
    };
    controller.SendEvent(SimEvent(SimEvent::SE_Placed));
    EXPECT_EQ(log, (Log{"1:0", "removed", "2:destroyed"}));
    EXPECT_EQ(controller.GetExtensionCount(), 1u);
}

// A controller with more extensions than the walk keeps on its stack still delivers to each
// once, in id order, and one added during the delivery hears the next event only.
TEST_F(ControllerFixture, AWalkOverManyExtensionsReachesEachOnceInIdOrder)
{
    // Ids are added from high to low, and 0 last of all, so the order of adding is the reverse of
    // the order expected in the log.
    for (int32_t id = 60; id >= 1; --id)
    {
        Add(id);
    }
    RecordingExt* first = Add(0);
    first->onEvent = [this](const SimEvent&)
    {
        // The hook runs again on the second event, and adding 61 twice would fail the expectation
        // in Add. As 61 sorts after all the others, a walk that read the live list would still
        // reach it in the first delivery; the 61 entries, ids 0 to 60, show that it does not.
        if (controller.QIDisabled(61) == nullptr)
        {
            Add(61);
        }
    };
    controller.SendEvent(SimEvent(SimEvent::SE_Placed));
    ASSERT_EQ(log.size(), 61u);
    for (size_t i = 0; i < log.size(); ++i)
    {
        EXPECT_EQ(log[i], std::to_string(i) + ":0");
    }
    log.clear();
    controller.SendEvent(SimEvent(SimEvent::SE_Placed));
    EXPECT_EQ(log.size(), 62u);
}

// The second argument of AttachModObserver is a mask of event kinds. The first 0x2 reaches a and
// c, and during that call a detaches both b and itself. The second 0x2 then reaches c alone, and
// the 0x1 finds nobody, as the two observers that wanted it are gone.
TEST_F(ControllerFixture, AnObserverDetachedDuringANoticeIsSkippedAndOthersStillHearIt)
{
    struct Observer : ModEventObserver
    {
        void OnModEvent(const ModEvent& event) override
        {
            heard.push_back(event.kind);
            // Only a has this pointer set; b and c just record what they hear.
            if (detach != nullptr)
            {
                source->DetachModObserver(detach);
                source->DetachModObserver(this);
            }
        }
        std::vector<uint32_t> heard;
        ModEventObservable* source = nullptr;
        ModEventObserver* detach = nullptr;
    };
    Observer a;
    Observer b;
    Observer c;
    a.source = &controller;
    a.detach = &b;
    controller.AttachModObserver(&a, 0x3);
    controller.AttachModObserver(&b, 0x1);
    controller.AttachModObserver(&c, 0x2);
    controller.SendModEvent(ModEvent(0x2));
    controller.SendModEvent(ModEvent(0x2));
    controller.SendModEvent(ModEvent(0x1));
    EXPECT_EQ(a.heard, (std::vector<uint32_t>{0x2}));
    EXPECT_TRUE(b.heard.empty());
    EXPECT_EQ(c.heard, (std::vector<uint32_t>{0x2, 0x2}));
}

// Saved extensions come back by id with their switches: save -> load -> save gives the same
// bytes, and an extension that refuses the saved version fails the load.
TEST_F(ControllerFixture, SaveLoadSaveGivesTheSameBytes)
{
    struct CounterExt : EntityExtension
    {
        // In value(value) the outer name is the member and the inner one the parameter.
        CounterExt(EntityController& c, int32_t id, int32_t value)
            : EntityExtension(c, EXTF_None), m_id(id), value(value)
        {
        }
        int32_t GetExtensionID() const override { return m_id; }
        const char* GetName() const override { return "CounterExt"; }
        // This is the number handed back to LoadExt as its version. It is separate from the 1
        // written with the data chunk, and changing it here means changing the check in LoadExt
        // too.
        uint32_t GetSaveVersion() const override { return 3; }
        void SaveExt(fs::Chunky& chunky) const override
        {
            chunky.WriteDataChunk("CNTR", 1);
            chunky.GetAdapter().WriteInt32(value);
            chunky.PopChunk();
        }
        bool LoadExt(fs::Chunky& chunky, uint32_t version) override
        {
            // The version is checked before the chunk is opened, so a refusal leaves no chunk
            // waiting for its PopChunk.
            if (version != 3)
            {
                return false;
            }
            chunky.ReadDataChunk("CNTR", 1);
            value = chunky.GetAdapter().ReadInt32();
            chunky.PopChunk();
            return true;
        }
        int32_t m_id;
        int32_t value;
    };
    // The bytes are copied into a vector because the stream and its buffer end with the call.
    const auto save = [](const ControllerBase& from)
    {
        fs::RamStream stream;
        stream.Open(256);
        fs::Chunky chunky(stream);
        EXPECT_TRUE(from.Save(chunky));
        return std::vector<uint8_t>(stream.GetBuffer(),
                                    stream.GetBuffer() + stream.GetBufferLength());
    };
    controller.AddExtension(std::make_unique<CounterExt>(controller, 8, 41));
    controller.AddExtension(std::make_unique<CounterExt>(controller, 3, -7));
    controller.EnableExtensionExecute(8);
    controller.SetEnabledExtension(3, false);
    const auto saved = save(controller);

    Entity* other = MakeEntity(world);
    EntityController& copy = *other->GetController();
    // The target gets the same ids in the opposite order of adding, both enabled and holding 0.
    // The value 41, the execution switch on 8 and the disabled state of 3 can therefore come only
    // from the load.
    copy.AddExtension(std::make_unique<CounterExt>(copy, 3, 0));
    copy.AddExtension(std::make_unique<CounterExt>(copy, 8, 0));
    fs::RamStream in;
    in.Attach(saved.data(), saved.size());
    fs::Chunky reader(in);
    ASSERT_TRUE(copy.Load(reader));
    ASSERT_NE(copy.QI(8), nullptr);
    EXPECT_EQ(static_cast<CounterExt*>(copy.QI(8))->value, 41);
    EXPECT_TRUE(copy.IsExtensionExecuteEnabled(8));
    EXPECT_EQ(copy.QI(3), nullptr);
    EXPECT_FALSE(copy.IsExtensionExecuteEnabled(3));
    // Extension 3 is disabled, so QI cannot reach its value; its -7 is checked through these bytes
    // instead.
    EXPECT_EQ(save(copy), saved);

    fs::RamStream truncated;
    // Dropping the last three bytes leaves data that ends too early, and Load has to report that
    // by returning false.
    truncated.Attach(saved.data(), saved.size() - 3);
    fs::Chunky bad(truncated);
    EXPECT_FALSE(copy.Load(bad));
}

// Deleting its own entity from inside the step frees nothing until the walk is over: the
// extension and the controller that run the call stay valid, lookups answer null at once.
TEST_F(ControllerFixture, AnEntityDeletedDuringTheStepIsFreedAfterTheWalk)
{
    EntityGroupObs group(world);
    group.Add(entity);
    Entity* next = MakeEntity(world);
    group.Add(next);
    const uint32_t id = entity->GetID();
    RecordingExt* ext = Add(1, Extension::EXTF_ExecuteAtStart);
    ext->onEvent = [this, id, &group](const SimEvent& event)
    {
        // The deletion is tied to the execution event, so another event reaching this extension
        // does not trigger it a second time.
        if (event.code == SimEvent::SE_Execute)
        {
            EXPECT_TRUE(world.DeleteEntity(id));
            EXPECT_EQ(world.GetEntityFromID(id), nullptr);
            // The group drops the id during the DeleteEntity call, not when the memory is freed
            // later.
            EXPECT_FALSE(group.Has(id));
            log.push_back("still here");
        }
    };
    world.Simulate();
    // "still here" before "1:destroyed" shows that the extension outlived its own entity's
    // deletion, and the last entry shows that it was freed before Simulate returned. This entity
    // was never spawned, and no removal event "1:1" appears.
    EXPECT_EQ(log, (Log{"1:4", "still here", "1:destroyed"}));
    EXPECT_EQ(group.GetIDs(), (std::vector<uint32_t>{next->GetID()}));
    // Death alone takes an entity out of the group; no deletion is needed.
    world.KillEntity(*next, 0, false);
    EXPECT_TRUE(group.IsEmpty());
}
}  // namespace

namespace
{
// Kept at namespace scope so the counter lambda can read it without a capture.
uint64_t g_testAllocations = 0;

// A scope that switches phases gives each phase the time and the allocations from its start to
// the switch; with no set active it times nothing.
TEST(StepPhaseTimersTest, SwitchEndsOnePhaseAndStartsTheNextAtOneReading)
{
    // Time moves only through Advance, whose unit is a microsecond: two advances of 30 are
    // expected as 60e-6 seconds. That makes the totals independent of the machine's speed.
    Plat::VirtualClock clock;
    Plat::Time::SetClock(&clock);
    StepPhaseTimers timers;
    {
        // These 1000 microseconds pass before a set is active and must not turn up later, so the
        // movement total stays at exactly two times 30.
        StepPhaseTimers::Scope idle(StepPhaseTimers::kMovement);
        clock.Advance(1000);
        idle.Switch(StepPhaseTimers::kStates);
    }
    StepPhaseTimers::SetActive(&timers);
    StepPhaseTimers::SetAllocationCounter([] { return g_testAllocations; });
    // Two rounds show that the totals add up across scopes: 2 x 30, 2 x 500 and 2 x 7
    // microseconds, with 2 x 1 and 2 x 4 allocations. The last phase has no switch after it and is
    // closed by the scope's destructor at the end of the loop body.
    for (int step = 0; step < 2; ++step)
    {
        StepPhaseTimers::Scope timed(StepPhaseTimers::kMovement);
        clock.Advance(30);
        g_testAllocations += 1;
        timed.Switch(StepPhaseTimers::kExtensions);
        clock.Advance(500);
        g_testAllocations += 4;
        timed.Switch(StepPhaseTimers::kStates);
        clock.Advance(7);
    }
    clock.Advance(100000);  // between the steps: no phase's time
    // The clock and the timers are locals of this test, so the process-wide pointers to them are
    // cleared before they go out of scope; a later test would otherwise follow dangling pointers.
    StepPhaseTimers::SetAllocationCounter(nullptr);
    StepPhaseTimers::SetActive(nullptr);
    Plat::Time::SetClock(nullptr);

    EXPECT_DOUBLE_EQ(timers.GetTotalSeconds(StepPhaseTimers::kMovement), 60e-6);
    EXPECT_DOUBLE_EQ(timers.GetTotalSeconds(StepPhaseTimers::kExtensions), 1000e-6);
    EXPECT_DOUBLE_EQ(timers.GetTotalSeconds(StepPhaseTimers::kStates), 14e-6);
    EXPECT_EQ(timers.GetTotalSeconds(StepPhaseTimers::kScenarioRules), 0.0);
    EXPECT_EQ(timers.GetAllocations(StepPhaseTimers::kMovement), 2u);
    EXPECT_EQ(timers.GetAllocations(StepPhaseTimers::kExtensions), 8u);
    EXPECT_EQ(timers.GetAllocations(StepPhaseTimers::kStates), 0u);
}

// The virtual destructors make these classes polymorphic, which dynamic_cast requires of its
// source.
struct CastBase
{
    virtual ~CastBase() = default;
    int base = 1;
};
struct CastRecord
{
    virtual ~CastRecord() = default;
    int record = 2;
};
// CastBase and CastRecord are unrelated to each other, so going from one to the other depends on
// the object's real class and has to move the pointer to the second base. CastOther has no
// CastRecord, so the same cast must give null there.
struct CastBoth final : CastBase, CastRecord
{
    int both = 3;
};
struct CastOther final : CastBase
{
    int other = 4;
};

// The cast answers what dynamic_cast answers, for objects of classes seen before and new ones,
// the cross cast to a second base included, whichever order they come in.
TEST(ExtensionCastTest, AnswersAsDynamicCastForEveryClassOfObject)
{
    CastBoth both;
    CastOther other;
    // The two classes alternate so that an answer found for one object cannot be passed on to the
    // next unnoticed. Casting to CastRecord gives a pointer for both and null for other, and the
    // null entry must stay null for each target.
    const CastBase* pointers[] = {&both, &other, &both, &other, nullptr};
    for (int round = 0; round < 3; ++round)
    {
        for (const CastBase* p : pointers)
        {
            EXPECT_EQ(ExtensionCast<const CastRecord*>(p), dynamic_cast<const CastRecord*>(p));
            EXPECT_EQ(ExtensionCast<const CastBoth*>(p), dynamic_cast<const CastBoth*>(p));
            EXPECT_EQ(ExtensionCast<const CastOther*>(p), dynamic_cast<const CastOther*>(p));
        }
    }
    // Reading 2 shows that the pointer landed on the CastRecord part and not on CastBase, which
    // holds 1. Writing 5 through it and reading it back from the object shows that it refers to
    // the object itself.
    CastBase* mutableBase = &both;
    CastRecord* record = ExtensionCast<CastRecord*>(mutableBase);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->record, 2);
    record->record = 5;
    EXPECT_EQ(both.record, 5);
}
}  // namespace
