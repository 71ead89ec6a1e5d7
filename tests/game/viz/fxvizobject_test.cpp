// Effects as viz objects: the manager's wrappers, their view masks and passes, their catch-up
// steps and their life in the visualisation manager.
#include "game/viz/fxvizobject.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/debug/tracehandlers.h"
#include "engine/util/dictionary.h"
#include "game/viz/fxfactory.h"
#include "game/viz/fxvizobjectmanager.h"
#include "game/viz/fxvizobserver.h"
#include "game/viz/vizfixtures.h"
#include "game/viz/vizmanager.h"
#include "shared/fx/fxenvironment.h"
#include "shared/fx/fxmanager.h"
#include "shared/fx/fxmemory.h"
#include "shared/fx/fxrendercontext.h"
#include "shared/fx/fxtype.h"

namespace
{
// A type that shows its objects in the given render passes.
class PassType final : public FXType
{
public:
    // The mask starts as the main pass alone; the fixture's Type() overwrites passes before any
    // effect or wrapper is made from the type.
    PassType(Dictionary::Key name, uint32_t owner) : FXType(name, owner) {}
    uint32_t GetRenderPassMask() const override { return passes; }
    uint32_t passes = kFXRenderPassMain;
};

// One call of StepObject::Update as the tests read it back. In a catch-up, continuation is false
// for the first step and true for those after it.
struct Step
{
    float dt;
    bool continuation;
};

// Records its steps and the passes it was drawn in; finishes once stopped or after a number
// of updates.
class StepObject final : public FXObject
{
public:
    // Keeps references to the caller's two lists, so both have to outlive the object. Several
    // effects may share one pair, and the type may be null.
    StepObject(FXBase* type, std::vector<Step>& steps, std::vector<int32_t>& passes)
        : FXObject(nullptr, type), m_steps(steps), m_passes(passes)
    {
    }
    void Reset() override {}
    // The step is recorded before the end is tested, so the finishing step is in the list too.
    // With m_finishAfter = 2 the first update counts down to 1 and the second to 0, which
    // finishes. A stopped object finishes at its next update without touching the count.
    void Update(float dt, bool continuation) override
    {
        m_steps.push_back({dt, continuation});
        if (m_stopped || --m_finishAfter == 0)
            m_finished = true;
    }
    // Nothing is drawn: the pass bit the wrapper put into the context is the whole result.
    void Render(FXRenderContext& context) override { m_passes.push_back(context.passBit); }

    // Counted down before it is compared with 0, so a start of 1 finishes at the first update,
    // while -1 moves away from 0 and leaves stopping as the way to end.
    int m_finishAfter = -1;  // never

private:
    std::vector<Step>& m_steps;
    std::vector<int32_t>& m_passes;
};
// Effects are placed in fixed-size blocks of the effect pool, so a member added to StepObject that
// makes it too large fails here, at compile time.
static_assert(FXObject::FitsPoolBlock<StepObject>());

// Says the effect is done at its first step.
class EndingEnvironment final : public FXEnvironment
{
public:
    EndingEnvironment() : FXEnvironment(Dictionary::Key()) {}
    // True means the effect is over. The wrapper answers by stopping the effect and dropping this
    // environment.
    bool UpdateObject(FXObject*, float, const Math::Matrix43f&, FXEnvironmentState*) override
    {
        return true;
    }
};

// Gives each test a published effect pool, a running visualisation manager and an object manager
// that registers wrappers with it. The effects made here write to the same two lists, so a test
// clears a list before the part it measures.
class FXVizObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The pool is published first and withdrawn last, so it is there for as long as the
        // managers and the effects live.
        FXMemory::Publish(&m_effects);
        ASSERT_TRUE(Viz::Manager::Initialize());
        m_manager = std::make_unique<FXVizObjectManager>();
    }
    void TearDown() override
    {
        // The order matters: the object manager goes while the visualisation manager it registers
        // with still runs, and the types are let go after both, because effects point at their
        // types.
        m_manager.reset();
        Viz::Manager::Shutdown();
        m_types.clear();
        FXMemory::Publish(nullptr);
    }

    // Each call makes a new type, though the name is the same, so changing the passes for one case
    // leaves effects of earlier cases alone. The reference kept in m_types holds the type until
    // TearDown.
    PassType* Type(uint32_t passes)
    {
        auto* type =
            FXType::Create<PassType>(m_typePool, Dictionary::Instance().GetKey("fx_spark"), 0u);
        type->passes = passes;
        type->SetName(Dictionary::Instance().GetKey("fx_spark"));
        m_types.emplace_back(type);
        return type;
    }
    StepObject* Effect(uint32_t passes = kFXRenderPassMain)
    {
        return FXObject::Create<StepObject>(m_effects, Type(passes), m_steps, m_passes);
    }
    // A registered effect's wrapper.
    FXVizObject* Add(StepObject* effect, bool noReflection = false,
                     FXEnvironment* environment = nullptr)
    {
        // A negative id means the effect was refused. The wrapper is then looked up by its effect,
        // since AddObject hands back just the id.
        const int32_t id = m_manager->AddObject(effect, environment, noReflection);
        EXPECT_GE(id, 0);
        return m_manager->FindWrapper(effect);
    }
    static const Viz::ObjectRecord& Record(const FXVizObject* wrapper)
    {
        // The record is dereferenced unchecked, so the wrapper must still be registered. One that
        // is merely queued for destruction still has its record.
        return *Viz::Manager::Instance()->GetRecord(wrapper->GetId());
    }

    FXMemory m_effects{64};
    FXTypeMemory m_typePool;
    std::vector<FXPtr<FXBase>> m_types;
    std::vector<Step> m_steps;
    std::vector<int32_t> m_passes;
    std::unique_ptr<FXVizObjectManager> m_manager;
};

// The step is the larger of one second and a fifth of the time, and the last step takes what is
// left. For 6 s a fifth is 1.2, giving five steps of 1.2; for 2.5 s a fifth is 0.5, so the step is
// 1 and the steps are 1, 1 and 0.5. At 5 s both rules give 1. Negative, infinite and NaN times run
// no step at all.
TEST_F(FXVizObjectTest, CatchUpStepsAFifthOfLongTimesAndSecondsOfShortOnes)
{
    struct Case
    {
        float seconds;
        std::vector<float> steps;
    };
    const Case cases[] = {
        {10.0f, {2.0f, 2.0f, 2.0f, 2.0f, 2.0f}},
        {3.0f, {1.0f, 1.0f, 1.0f}},
        {5.0f, {1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
        {6.0f, {1.2f, 1.2f, 1.2f, 1.2f, 1.2f}},
        {2.5f, {1.0f, 1.0f, 0.5f}},
        {0.25f, {0.25f}},
        {-1.0f, {}},
        {std::numeric_limits<float>::infinity(), {}},
        {std::numeric_limits<float>::quiet_NaN(), {}},
    };
    for (const Case& c : cases)
    {
        StepObject* effect = Effect();
        Add(effect);
        // Earlier cases wrote to the same list; emptied here, it can also prove that a refused
        // time ran no step.
        m_steps.clear();
        m_manager->StepObject(effect, c.seconds);
        ASSERT_EQ(c.steps.size(), m_steps.size()) << c.seconds;
        for (size_t i = 0; i < m_steps.size(); ++i)
        {
            EXPECT_NEAR(c.steps[i], m_steps[i].dt, 1e-5f) << c.seconds << " step " << i;
            // Just the first step of a catch-up counts as a fresh one; the later ones are marked
            // as continuing it.
            EXPECT_EQ(i > 0, m_steps[i].continuation) << c.seconds << " step " << i;
        }
    }
    // A finished effect stops its catch-up and is queued for destruction.
    StepObject* ending = Effect();
    // Ten seconds would be five steps of 2 s; finishing at the second one has to cut off the other
    // three.
    ending->m_finishAfter = 2;
    FXVizObject* wrapper = Add(ending);
    m_steps.clear();
    m_manager->StepObject(ending, 10.0f);
    EXPECT_EQ(2u, m_steps.size());
    // The wrapper is only queued at this point, not destroyed, which is why its record can still
    // be read.
    EXPECT_NE(0, Record(wrapper).state & Viz::kStateDestroyQueued);
}

// Bits 0, 1 and 2 of the mask stand for the main, second and third pass, and bit 3 is set whatever
// the type shows. The no-reflection flag clears bit 2 alone: main and third give 8 + 4 + 1 = 0xD
// without it and 0x9 with it, while the second pass keeps its bit, 8 + 2 = 0xA.
TEST_F(FXVizObjectTest, ViewMaskFollowsTheTypesPassesAndTheReflectionFlag)
{
    struct Case
    {
        uint32_t passes;
        bool noReflection;
        uint32_t mask;
    };
    const Case cases[] = {
        {kFXRenderPassMain, false, 0x9u},  // world only: bits 0 and 3
        {kFXRenderPassMain | kFXRenderPassThird, false, 0xDu},
        {kFXRenderPassMain | kFXRenderPassThird, true, 0x9u},
        {kFXRenderPassMain | kFXRenderPassSecond | kFXRenderPassThird, false, 0xFu},
        {kFXRenderPassSecond, true, 0xAu},
        {0u, false, 0x8u},
    };
    for (const Case& c : cases)
    {
        const FXVizObject* wrapper = Add(Effect(c.passes), c.noReflection);
        const Viz::ObjectRecord& record = Record(wrapper);
        EXPECT_EQ(c.mask, record.viewMask) << c.passes << " " << c.noReflection;
        EXPECT_EQ(FXVizObject::kUpdatePriority, record.updatePriority);
        EXPECT_FLOAT_EQ(1.0f, record.sizeFactor);
        // The render class is 9 for each of these pass masks, and the name below is the type's,
        // not one of the wrapper's own.
        EXPECT_EQ(9, wrapper->GetRenderClass(c.passes));
        EXPECT_STREQ("fx_spark", wrapper->GetName());
    }
}

// The view's class chooses the one pass bit handed to the effect. A reflection view of an effect
// with the no-reflection flag draws nothing and is no error, so it leaves no trace. A class that
// isn't known still renders, with pass bit 0, and traces one line.
TEST_F(FXVizObjectTest, EachViewClassDrawsItsPass)
{
    struct Case
    {
        int32_t viewClass;
        bool noReflection;
        std::vector<int32_t> passes;
        int traces;
    };
    const Case cases[] = {
        {Viz::kWorldView, false, {kFXRenderPassMain}, 0},
        {3, false, {kFXRenderPassMain}, 0},
        {Viz::kShadowView, false, {kFXRenderPassSecond}, 0},
        {Viz::kWaterReflectionView, false, {kFXRenderPassThird}, 0},
        {Viz::kWaterReflectionView, true, {}, 0},
        {7, false, {0}, 1},
    };
    for (const Case& c : cases)
    {
        // The type's mask is the same in all cases, so the differences come from the view class
        // and the flag.
        FXVizObject* wrapper = Add(Effect(7u), c.noReflection);
        VizTest::TestView view(c.viewClass);
        int traces = 0;
        // The handler captures this round's counter by reference, so it has to be removed before
        // the round ends.
        const int handler = dbTrace::AddHandler(
            [&traces](const char* line)
            {
                // Adds 1 for a line holding the message and 0 for any other, so unrelated traces
                // don't disturb the count.
                traces += std::string(line).find(
                              "FXVizObject::Render: Unknown viz view classification.") !=
                          std::string::npos;
            });
        m_passes.clear();
        wrapper->Render(&view, nullptr, Dictionary::Key());
        dbTrace::RemoveHandler(handler);
        EXPECT_EQ(c.passes, m_passes) << c.viewClass;
        EXPECT_EQ(c.traces, traces) << c.viewClass;
    }
}

TEST_F(FXVizObjectTest, BoundsSortDepthAndQueries)
{
    StepObject* effect = Effect();
    Math::Matrix43f at = Math::Matrix43f::Identity();
    at.SetRow(3, {4.0f, 1.0f, -2.0f});
    effect->SetTransform(at);
    FXVizObject* wrapper = Add(effect);
    // Without a box of its own: a unit cube at the effect's position.
    const Math::AABBf& bounds = Record(wrapper).bounds;
    EXPECT_FLOAT_EQ(3.5f, bounds.minimum.x);
    EXPECT_FLOAT_EQ(4.5f, bounds.maximum.x);
    EXPECT_FLOAT_EQ(-2.5f, bounds.minimum.z);
    // The cube reaches up to y = 1.5 and the sphere's centre is at y = 3, straight above it. The
    // gap is 1.5, so a radius of 1.6 touches and 1.4 does not.
    EXPECT_TRUE(wrapper->IntersectsSphere({{4.0f, 3.0f, -2.0f}, 1.6f}));
    EXPECT_FALSE(wrapper->IntersectsSphere({{4.0f, 3.0f, -2.0f}, 1.4f}));
    float distance = 0.0f;
    // The ray starts at z = 10 and runs down z. It meets the near face at -2 + 0.5 = -1.5, a
    // distance of 11.5.
    EXPECT_TRUE(wrapper->IntersectRay({{4.0f, 1.0f, 10.0f}, {0.0f, 0.0f, -1.0f}}, distance, true));
    EXPECT_FLOAT_EQ(11.5f, distance);
    // The depth is the offset from the first vector, a point, measured along the second, a
    // direction: (4, 1, -2) - (0, 1, 0) = (4, 0, -2), and along x that is 4.
    wrapper->ComputeSortDepth({0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(4.0f, wrapper->GetSortDepth());
    // Moving the wrapper moves the effect and its bounds.
    at.SetRow(3, {0.0f, 0.0f, 0.0f});
    // The record's bounds must follow at once, with no update of the visualisation manager in
    // between.
    wrapper->SetTransform(at);
    EXPECT_FLOAT_EQ(-0.5f, Record(wrapper).bounds.minimum.x);
}

TEST_F(FXVizObjectTest, EffectsLeaveWhenTheyFinishAreStoppedOrRemoved)
{
    // These counts are static and shared by the whole process, so the test compares against their
    // values at the start instead of against zero.
    const int32_t before = FXVizObject::GetLiveCount();
    const uint64_t made = FXVizObject::GetMadeCount();
    StepObject* finishing = Effect();
    finishing->m_finishAfter = 1;
    StepObject* stopped = Effect();
    StepObject* removed = Effect();
    StepObject* kept = Effect();
    for (StepObject* effect : {finishing, stopped, removed, kept}) Add(effect);
    EXPECT_EQ(before + 4, m_manager->GetObjectCount());
    // Stopping doesn't end the effect by itself: StepObject sees the stop at its next update and
    // finishes then.
    m_manager->OnObjectStopped(stopped);  // finishes at its next update
    m_manager->RemoveObject(removed);
    Viz::Manager::Instance()->Update(0.1f);  // the finishing and the stopped one finish
    Viz::Manager::Instance()->Update(0.1f);  // and are destroyed
    EXPECT_EQ(before + 1, m_manager->GetObjectCount());
    EXPECT_NE(nullptr, m_manager->FindWrapper(kept));
    // The effect keeps its wrapper's id when others leave.
    EXPECT_EQ(m_manager->FindWrapper(kept)->GetId(), kept->m_index);
    // Unlike the finished effects above, these leave immediately, without waiting for an update.
    m_manager->RemoveAll();
    EXPECT_EQ(before, m_manager->GetObjectCount());
    // The made count keeps every wrapper, gone or not.
    EXPECT_EQ(made + 4, FXVizObject::GetMadeCount());
}

TEST_F(FXVizObjectTest, AnEnvironmentThatEndsTheEffectIsLetGo)
{
    // This reference keeps the environment alive through the test, even after the wrapper has
    // dropped its own.
    FXPtr<FXEnvironment> environment(new EndingEnvironment);
    FXVizObject* wrapper = Add(Effect(), false, environment.Get());
    EXPECT_TRUE(wrapper->HasEnvironment());
    // The effect's own countdown is off, so it can finish here only because the environment's
    // answer stopped it before its update in the same step.
    wrapper->Update(0.1f, false);  // told done: stopped, and finished at this step
    EXPECT_FALSE(wrapper->HasEnvironment());
    EXPECT_NE(0, Record(wrapper).state & Viz::kStateDestroyQueued);
}

TEST_F(FXVizObjectTest, PoolGrowsAHundredBlocksAtATime)
{
    const size_t blocks = FXVizObject::GetPoolBlockCount();
    const int32_t live = FXVizObject::GetLiveCount();
    // Wrapper blocks already allocated but not in use. Earlier tests may have left the pool grown,
    // so the number is worked out and not assumed.
    const auto room = static_cast<int32_t>(blocks) - live;
    // Fill what is free, then one more: one more chunk.
    std::vector<FXObject*> effects;
    // Filling the free blocks may take many effects, so they come from a larger pool than the
    // fixture's.
    FXMemory many{512};
    FXMemory::Publish(&many);
    // Runs room + 1 times, the last being the one that finds no free block. With 100 blocks and
    // none in use that is 101 effects, and the pool ends at 200 blocks.
    for (int32_t i = 0; i <= room; ++i)
    {
        StepObject* effect = FXObject::Create<StepObject>(many, Type(1u), m_steps, m_passes);
        ASSERT_GE(m_manager->AddObject(effect, nullptr, false), 0);
    }
    EXPECT_EQ(blocks + FXVizObject::kPoolChunkBlocks, FXVizObject::GetPoolBlockCount());
    // The effects live in the local pool, so they have to go before it does at the end of the
    // test, and before the fixture's pool is published again.
    m_manager->RemoveAll();
    FXMemory::Publish(&m_effects);
    EXPECT_EQ(live, FXVizObject::GetLiveCount());
}

// Makes an effect while the visualisation manager destroys everything.
class CreatingFactory final : public Viz::Factory
{
public:
    Viz::Object* CreateObject(const char*, int32_t, int32_t, void*) override { return nullptr; }
    // The old wrapper is deleted first; the callback then tries to add a new effect while the
    // manager is still inside its destruction loop. Without a callback it just deletes.
    void DestroyObject(Viz::Object* object) override
    {
        delete dynamic_cast<FXVizObject*>(object);
        if (make)
            made.push_back(make());
    }
    fs::ChunkId GetChunkId() const override { return fs::ChunkId("TEST"); }
    Viz::Object* LoadObject(fs::Chunky&, int32_t) override { return nullptr; }
    void SaveObject(fs::Chunky&, Viz::Object*) override {}
    bool CanSave() const override { return false; }

    std::function<int32_t()> make;
    // The ids the callback returned, one for each object destroyed while it was set.
    std::vector<int32_t> made;
};

TEST_F(FXVizObjectTest, AnEffectMadeWhileTheManagerShutsDownIsRefused)
{
    auto* factory = new CreatingFactory;
    Viz::Manager* viz = Viz::Manager::Instance();
    viz->RegisterFactory(factory, "test");
    viz->AddObject(new FXVizObject(Effect(), nullptr, false), factory);
    // Taken with the first wrapper already counted, so one less at the end means that it went and
    // that the refused effect left no wrapper behind.
    const int32_t live = FXVizObject::GetLiveCount();
    factory->make = [this] { return m_manager->AddObject(Effect(), nullptr, false); };
    viz->DestroyAllObjects();
    // One object was destroyed, so there was one attempt, and it got the refusal id. Had it been
    // accepted, the loop would have gained a new object to destroy.
    EXPECT_EQ(std::vector<int32_t>{-1}, factory->made);
    EXPECT_EQ(live - 1, FXVizObject::GetLiveCount());
    EXPECT_EQ(0u, viz->GetObjectCount());
}

// An effect type of the effect manager whose objects are step objects.
class SparkType final : public FXType
{
public:
    SparkType(Dictionary::Key name, uint32_t owner) : FXType(name, owner) { SetLod(kFXLodAll); }
    int32_t GetTypeId() const override { return kFXCategoryType; }
    // Takes the object from whichever pool is published at the time and gives null when there is
    // none. The objects write to lists inside the type, so the type has to outlive them.
    FXObject* CreateObject(FXObject* /*parent*/, int32_t /*level*/) override
    {
        FXMemory* pool = FXMemory::GetPublished();
        return pool != nullptr ? FXObject::Create<StepObject>(*pool, this, steps, passes) : nullptr;
    }
    std::vector<Step> steps;
    std::vector<int32_t> passes;
};

// The effect manager with this object manager installed: what it makes becomes a viz object,
// and replacing the object manager takes every wrapper away.
TEST(FXVizObjectManagerInstalled, EffectsOfTheEffectManagerBecomeVizObjects)
{
    ASSERT_TRUE(Viz::Manager::Initialize());
    const int32_t live = FXVizObject::GetLiveCount();
    {
        // This block ends the effect manager's life before the visualisation manager is shut down
        // below.
        auto* objects = new FXVizObjectManager;
        FXManager effects(false, false, objects);
        auto* type = FXType::Create<SparkType>(*FXTypeMemory::GetPublished(),
                                               Dictionary::Instance().GetKey("spark"), 0u);
        type->SetName(Dictionary::Instance().GetKey("spark"));
        effects.AddType(type);
        Math::Matrix43f at = Math::Matrix43f::Identity();
        at.SetRow(3, {1.0f, 2.0f, 3.0f});
        const FXHandle handle = effects.CreateObject("spark", nullptr, at, false);
        ASSERT_FALSE(IsFXHandleDead(handle));
        const FXVizObject* wrapper = objects->FindWrapper(FXHandleGet(handle));
        ASSERT_NE(nullptr, wrapper);
        EXPECT_EQ(live + 1, objects->GetObjectCount());
        EXPECT_EQ(1u, Viz::Manager::Instance()->GetObjectCount());
        EXPECT_FLOAT_EQ(2.0f, wrapper->GetTransform().Row(3).y);
        Viz::Manager::Instance()->Update(0.05f);  // the manager updates the effect
        // Exactly one step for one frame: the visualisation manager drives the effect, and nothing
        // else may step it a second time.
        EXPECT_EQ(1u, type->steps.size());
        // Removing the object manager destroys the wrappers and, with them, their effects, so the
        // handle kept from before must read as dead. The test doesn't use objects after this call.
        effects.SetObjectManager(nullptr);
        EXPECT_EQ(live, FXVizObject::GetLiveCount());
        EXPECT_EQ(0u, Viz::Manager::Instance()->GetObjectCount());
        EXPECT_TRUE(IsFXHandleDead(handle));
    }
    Viz::Manager::Shutdown();
}

// Hears the effects entering and leaving view, into one log with the owners.
class ViewRecordingManager final : public FXVizObjectManager
{
public:
    // The log is shared with the owners by reference, which is what lets one list show the order
    // between them and the manager.
    explicit ViewRecordingManager(std::vector<std::string>& log) : m_log(log) {}
    void OnObjectEnteredView(FXObject*) override { m_log.push_back("entered"); }
    void OnObjectLeftView(FXObject*) override { m_log.push_back("left"); }

private:
    std::vector<std::string>& m_log;
};

// An owner of effects, listening or not.
class ViewOwner final : public FXObjectOwner, public FXObjectOwner::Listener
{
public:
    ViewOwner(std::vector<std::string>& log, bool listens) : m_log(log), m_listens(listens) {}
    // Null tells the caller that this owner doesn't listen. The cast is needed because the method
    // is const but has to return a listener that can be changed.
    FXObjectOwner::Listener* GetListener() const override
    {
        return m_listens ? const_cast<ViewOwner*>(this) : nullptr;
    }
    void OnEffectInView(FXObject&, bool inView) override
    {
        m_log.push_back(inView ? "owner in view" : "owner out of view");
    }

private:
    std::vector<std::string>& m_log;
    bool m_listens;
};

// Hooks get their data as an untyped pointer; here it must point at an int that lives as long as
// the hook is registered.
void CountHook(void* count)
{
    ++*static_cast<int*>(count);
}

// Installed into the effect manager: a wrapper shown or hidden tells the effect's listening
// owner first, then the object manager; a destroyed one tells the object manager it left view.
// The manager's effect viz observer runs the effect manager's hooks once a frame and goes
// with the manager.
TEST(FXVizObjectManagerInstalled, ShowAndHideTellTheOwnerThenTheObjectManager)
{
    ASSERT_TRUE(Viz::Manager::Initialize());
    std::vector<std::string> log;
    auto* objects = new ViewRecordingManager(log);
    // The observer exists as soon as the object manager is constructed, before the effect manager
    // starts.
    EXPECT_NE(nullptr, GetFXVizObserver());
    ASSERT_TRUE(FXManager::Startup("fxview:", true, false, objects));
    int hooks = 0;
    FXManager::Instance()->RegisterHook(&CountHook, &hooks);
    // A frame of zero seconds still runs the hooks, once.
    Viz::Manager::Instance()->Update(0.0f);
    EXPECT_EQ(1, hooks);

    // Effects come from the effect manager's pool, where they return.
    ASSERT_NE(nullptr, FXMemory::GetPublished());
    FXMemory& effects = *FXMemory::GetPublished();
    std::vector<Step> steps;
    std::vector<int32_t> passes;
    ViewOwner listening(log, true);
    ViewOwner silent(log, false);
    struct Case
    {
        FXObjectOwner* owner;
        std::vector<std::string> shown;
        std::vector<std::string> hidden;
    };
    const Case cases[] = {
        {&listening, {"owner in view", "entered"}, {"owner out of view", "left"}},
        {&silent, {"entered"}, {"left"}},
        {nullptr, {"entered"}, {"left"}},
    };
    for (const Case& c : cases)
    {
        auto* effect = FXObject::Create<StepObject>(effects, nullptr, steps, passes);
        // The owner is set before the effect is added, so it is in place when the wrapper is first
        // shown.
        effect->m_owner = c.owner;
        ASSERT_GE(objects->AddObject(effect, nullptr, false), 0);
        FXVizObject* wrapper = objects->FindWrapper(effect);
        ASSERT_NE(nullptr, wrapper);
        log.clear();
        wrapper->Show();
        EXPECT_EQ(c.shown, log);
        log.clear();
        wrapper->Hide();
        EXPECT_EQ(c.hidden, log);
        log.clear();
        // The wrapper is already hidden, yet its destruction reports leaving view once more, to
        // the object manager alone; even the listening owner hears nothing. The update carries out
        // the destruction.
        objects->RemoveObject(effect);
        Viz::Manager::Instance()->Update(0.0f);
        EXPECT_EQ(std::vector<std::string>{"left"}, log);
    }
    // The effect manager goes first, taking the object manager and its observer along while the
    // visualisation manager still runs.
    FXManager::Shutdown();
    EXPECT_EQ(nullptr, GetFXVizObserver());
    Viz::Manager::Shutdown();
}

TEST(FXVizObjectManagerAlone, WithoutAVisualisationManagerNothingIsRegistered)
{
    FXMemory effects{4};
    FXMemory::Publish(&effects);
    std::vector<Step> steps;
    std::vector<int32_t> passes;
    {
        FXVizObjectManager manager;
        const int32_t live = FXVizObject::GetLiveCount();
        // Both counts are taken before the effect is made, so equal values afterwards prove that
        // neither a wrapper nor an effect is left.
        const int32_t objects = FXObject::GetLiveCount();
        auto* effect = FXObject::Create<StepObject>(effects, nullptr, steps, passes);
        // AddObject takes the effect over even when it refuses it, so the caller must not use the
        // pointer after a -1.
        EXPECT_EQ(-1, manager.AddObject(effect, nullptr, false));
        EXPECT_EQ(live, FXVizObject::GetLiveCount());
        EXPECT_EQ(objects, FXObject::GetLiveCount());  // the effect went with its wrapper
    }
    FXMemory::Publish(nullptr);
}

// The factory has nothing to create from a name and nothing to save: it gives null even for an
// effect's name, an empty chunk id, and no blueprint name for a null object.
TEST(FXFactoryTest, MakesLoadsAndSavesNothing)
{
    FXFactory factory;
    EXPECT_EQ(nullptr, factory.CreateObject("@@@fx\\spark", 0, 0, nullptr));
    EXPECT_FALSE(factory.CanSave());
    EXPECT_EQ(fs::ChunkId(), factory.GetChunkId());
    std::string name;
    EXPECT_FALSE(factory.GetBlueprintName(nullptr, name));
}
}  // namespace
