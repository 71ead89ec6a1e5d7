#include "shared/fx/fxobjectmanager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/debug/tracehandlers.h"
#include "engine/math/basis.h"
#include "engine/math/camera.h"
#include "shared/fx/fxbatchrenderer.h"
#include "shared/fx/fxenvironment.h"
#include "shared/fx/fxrendercontext.h"

namespace
{
// What the test objects saw, shared by every object of a test.
struct StepLog
{
    // One Update call. A split frame leaves several of these for the same id, in call order.
    struct Step
    {
        int id;
        float dt;
        bool subStep;
    };
    std::vector<Step> steps;
    std::vector<int> renders;
    // Ids in order of destruction, so a test can check both that an object went and when it went.
    std::vector<int> destroyed;
};

// An object that records its steps, renders and destruction; it finishes at its nth update.
class LoggingObject : public FXObject
{
public:
    LoggingObject(FXObject* parent, StepLog& log, int id) : FXObject(parent, nullptr), m_log(log)
    {
        m_id = id;
    }
    // Writes to the log while being destroyed, so the log has to outlive the object.
    ~LoggingObject() override { m_log.destroyed.push_back(m_id); }

    void Reset() override { ++m_resets; }
    void Update(float dt, bool subStep) override
    {
        m_log.steps.push_back({m_id, dt, subStep});
        // Counts down before comparing: with 1 the first update finishes the object, with 2 the
        // second. A start of -1 moves away from zero, and once m_finished is set later updates
        // leave it set.
        if (--m_finishAfter == 0)
            m_finished = true;
    }
    void Render(FXRenderContext& context) override
    {
        m_log.renders.push_back(m_id);
        m_lastPass = context.passBit;
    }

    // A reference to the fixture's log; the object does not own it.
    StepLog& m_log;
    int m_id = 0;
    int m_resets = 0;
    int m_finishAfter = -1;  // never
    int32_t m_lastPass = 0;
};
// Make creates these objects in the pool, so fields added to the class must not push it past a
// block. This stops the build instead of failing in a test.
static_assert(FXObject::FitsPoolBlock<LoggingObject>());

// A camera at the origin looking along +z.
Math::Camera MakeCamera()
{
    Math::Camera camera;
    // The target comes first and the position second: a test below reads the camera's z back as 0,
    // not 10.
    camera.SetTransform(Math::Matrix4LookAt({0, 0, 10}, {0, 0, 0}, {0, 1, 0}));
    camera.UpdateFromTransform();
    return camera;
}

// Collects the trace lines of the test.
class TraceLines
{
public:
    TraceLines()
        : m_id(dbTrace::AddHandler([this](const char* line) { m_lines.emplace_back(line); }))
    {
    }
    // Runs before the members are destroyed, so the handler is removed while m_lines still exists.
    ~TraceLines() { dbTrace::RemoveHandler(m_id); }
    TraceLines(const TraceLines&) = delete;
    TraceLines& operator=(const TraceLines&) = delete;
    int Count(const char* text) const
    {
        int found = 0;
        // Adds one per line that contains the text, however often it occurs in that line.
        for (const std::string& line : m_lines) found += line.find(text) != std::string::npos;
        return found;
    }

private:
    std::vector<std::string> m_lines;
    int m_id;
};

// Each test gets a fresh pool, log and manager, because gtest builds a new fixture every time.
// Members are destroyed in reverse order, so the manager goes before the log that the objects
// write to and the pool they were made in.
class FXObjectManagerTest : public ::testing::Test
{
protected:
    FXObjectManagerTest() { FXMemory::Publish(&m_pool); }
    ~FXObjectManagerTest() override { FXMemory::Publish(nullptr); }

    // A registered object at a position, given its first bounds.
    LoggingObject* Add(int id, const Math::Vector3f& position = {0, 0, 20},
                       FXEnvironment* environment = nullptr)
    {
        LoggingObject* object = Make(nullptr, id);
        // The position has to be set before InitObject, which takes the record's bounds from it.
        object->SetPosition(position);
        m_manager.AddObject(object, environment, false);
        m_manager.InitObject(object);
        return object;
    }
    // Creates an object without registering it: it has no record, and the test itself has to
    // delete it or hand it to the manager.
    LoggingObject* Make(FXObject* parent, int id)
    {
        return FXObject::Create<LoggingObject>(m_pool, parent, m_log, id);
    }
    FXMemory m_pool{16};
    StepLog m_log;
    FXDefaultObjectManager m_manager{nullptr};
};

TEST_F(FXObjectManagerTest, AddGivesIndexEmptyBoxAndBothFlags)
{
    LoggingObject* a = Make(nullptr, 1);
    LoggingObject* b = Make(nullptr, 2);
    EXPECT_EQ(m_manager.AddObject(a, nullptr, false), 0);
    EXPECT_EQ(m_manager.AddObject(b, nullptr, true), 1);
    EXPECT_EQ(b->m_index, 1);
    EXPECT_EQ(m_manager.GetObjectCount(), 2);
    // The same record is read again after InitObject below. Nothing is added or removed in
    // between, so it keeps its place.
    const FXDefaultObjectManager::Record* record = m_manager.FindRecord(b);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->flags,
              FXDefaultObjectManager::kRecordVisible | FXDefaultObjectManager::kRecordInView);
    EXPECT_EQ(record->age, 0.0f);
    // The empty box is inside out, minimum at the largest float and maximum at the lowest, so
    // merging in a first point would give exactly that point.
    EXPECT_EQ(record->boundsMin.x, std::numeric_limits<float>::max());
    EXPECT_EQ(record->boundsMax.y, -std::numeric_limits<float>::max());

    // InitObject resets, takes the bounds and the visible bit.
    b->SetPosition({1, 2, 3});
    b->m_visible = false;
    m_manager.InitObject(b);
    EXPECT_EQ(b->m_resets, 1);
    // The object's box reaches 0.1 to each side of its position: x is 1 - 0.1 = 0.9 at the low end
    // and z is 3 + 0.1 = 3.1 at the high end.
    EXPECT_NEAR(record->boundsMin.x, 0.9f, 1e-6f);
    EXPECT_NEAR(record->boundsMax.z, 3.1f, 1e-6f);
    // The visible bit went because m_visible was false; the in-view bit does not depend on it and
    // stays.
    EXPECT_EQ(record->flags, FXDefaultObjectManager::kRecordInView);
    EXPECT_TRUE(m_log.steps.empty());
}

// The sub-steps of one Update, and those of StepObject, which ends on the rest as Update does.
TEST_F(FXObjectManagerTest, UpdateAndStepObjectSplitIntoSubSteps)
{
    struct Case
    {
        float dt;
        std::vector<std::pair<float, bool>> steps;
    };
    // A step is at most 0.1 s, and all but the first are marked as sub-steps: 0.25 gives 0.1, 0.1
    // and 0.05. An exact multiple such as 0.2 leaves no empty step at the end, yet an elapsed time
    // of 0 still gives one step of 0.
    const Case cases[] = {
        {0.25f, {{0.1f, false}, {0.1f, true}, {0.05f, true}}},
        {0.1f, {{0.1f, false}}},
        {0.2f, {{0.1f, false}, {0.1f, true}}},
        {0.0f, {{0.0f, false}}},
    };
    // No Render is needed first: a new record starts in view and visible, so the object is stepped
    // at every Update and not once a second.
    LoggingObject* object = Add(1);
    for (bool single : {false, true})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.dt << (single ? " StepObject" : " Update"));
            m_log.steps.clear();
            if (single)
                m_manager.StepObject(object, c.dt);
            else
                m_manager.Update(c.dt);
            ASSERT_EQ(m_log.steps.size(), c.steps.size());
            for (size_t i = 0; i < c.steps.size(); ++i)
            {
                EXPECT_NEAR(m_log.steps[i].dt, c.steps[i].first, 1e-6f) << i;
                EXPECT_EQ(m_log.steps[i].subStep, c.steps[i].second) << i;
            }
            // The steps used up all the time, so none is carried into the next case.
            EXPECT_EQ(m_manager.FindRecord(object)->age, 0.0f);
        }
    }
}

TEST_F(FXObjectManagerTest, BadElapsedTimesAreRefusedAndLongOnesCut)
{
    LoggingObject* object = Add(1);
    // NaN compares false with everything, so a plain test for dt < 0 would let it through; it has
    // to be refused along with the negative values.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (bool single : {false, true})
    {
        // Made anew in each round, so the counts below cover either Update or StepObject, not
        // both.
        TraceLines trace;
        m_log.steps.clear();
        for (float dt : {-0.01f, nan, -inf})
        {
            if (single)
                m_manager.StepObject(object, dt);
            else
                m_manager.Update(dt);
        }
        EXPECT_TRUE(m_log.steps.empty());
        // A refused time must not reach the age either, or a later step would use it.
        EXPECT_EQ(m_manager.FindRecord(object)->age, 0.0f);
        EXPECT_EQ(trace.Count("FX -- FX manager was passed a negative elapsed time! Possibly bad "
                              "hardware (QPC)? Ignoring update. Value:"),
                  3);

        // Ten minutes, or forever, are one second of sub-steps.
        for (float dt : {600.0f, inf})
        {
            m_log.steps.clear();
            if (single)
                m_manager.StepObject(object, dt);
            else
                m_manager.Update(dt);
            float total = 0.0f;
            for (const StepLog::Step& step : m_log.steps)
            {
                EXPECT_LE(step.dt, 0.1f + 1e-6f);
                total += step.dt;
            }
            EXPECT_NEAR(total, 1.0f, 1e-5f);
            // Ten steps of 0.1 make up the second; the eleventh allows for a small remainder from
            // float rounding.
            EXPECT_LE(m_log.steps.size(), 11u);
        }
        EXPECT_EQ(trace.Count("FX -- FX manager was passed an elapsed time of"), 2);
    }
}

// Out of view or hidden: rendered (when visible) every frame, stepped once its age reaches 1 s.
TEST_F(FXObjectManagerTest, ObjectsOutOfViewOrHiddenStepOnceASecond)
{
    const Math::Camera camera = MakeCamera();
    LoggingObject* seen = Add(1, {0, 0, 20});
    LoggingObject* behind = Add(2, {0, 0, -50});
    LoggingObject* hidden = Add(3, {0, 0, 20});
    hidden->m_visible = false;
    // Changing m_visible alone does not reach the record; InitObject copies it. The object stands
    // where the seen one does, so only its visible bit sets it apart.
    m_manager.InitObject(hidden);
    std::vector<int> behindSteps;
    for (int frame = 0; frame < 12; ++frame)
    {
        // Render comes before Update because it works out the in-view bits that Update goes by.
        // The other way round, the object behind the camera would still count as in view in frame
        // 0 and be stepped there.
        m_manager.Render(camera.GetFrustum(), camera);
        m_manager.Update(0.1f);
        for (const StepLog::Step& step : m_log.steps)
        {
            if (step.id != 1)
            {
                // The saved time arrives as one step of a whole second; it is not split into steps
                // of 0.1.
                EXPECT_NEAR(step.dt, 1.0f, 1e-5f) << frame;
            }
            if (step.id == 2)
                behindSteps.push_back(frame);
        }
        m_log.steps.clear();
    }
    // Each frame adds 0.1 to the age, so it reaches 1 s in the tenth frame, index 9. The two
    // frames after that show that the age started again from zero.
    EXPECT_EQ(behindSteps, (std::vector<int>{9}));
    // Rendered every frame, in record order; the hidden one never.
    EXPECT_EQ(m_log.renders.size(), 24u);
    // Twelve frames with two visible objects make the 24 entries: being out of view slows the
    // stepping but does not stop the Render call.
    EXPECT_EQ(m_log.renders[0], 1);
    EXPECT_EQ(m_log.renders[1], 2);
    EXPECT_EQ(seen->m_lastPass, kFXRenderPassMain);
    // Render has cleared the in-view bit and left the visible bit alone.
    EXPECT_EQ(m_manager.FindRecord(behind)->flags, FXDefaultObjectManager::kRecordVisible);
    EXPECT_EQ(m_manager.GetCameraPosition().z, 0.0f);
}

TEST_F(FXObjectManagerTest, RenderEndsTheBatchAfterEachVisibleObject)
{
    FXBatchRenderer renderer;
    FXBatchRenderer::SetInstance(&renderer);
    const Math::Camera camera = MakeCamera();
    Add(1);
    LoggingObject* hidden = Add(2);
    Add(3);
    hidden->m_visible = false;
    m_manager.Render(camera.GetFrustum(), camera);
    // The record keeps the visible bit of the last step or initialisation.
    EXPECT_EQ(renderer.GetEndCount(), 3);
    m_manager.InitObject(hidden);
    m_manager.Render(camera.GetFrustum(), camera);
    // Now that the record knows the object is hidden, the second pass ends two batches: 3 + 2 = 5.
    EXPECT_EQ(renderer.GetEndCount(), 5);
    EXPECT_EQ(m_log.renders, (std::vector<int>{1, 2, 3, 1, 3}));
    // The renderer is a local, so the instance must not point to it after the test.
    FXBatchRenderer::SetInstance(nullptr);
}

TEST_F(FXObjectManagerTest, RemovalSwapsTheLastRecordIn)
{
    LoggingObject* a = Add(1);
    LoggingObject* b = Add(2);
    LoggingObject* c = Add(3);
    LoggingObject* d = Add(4);
    // The indices are 0 to 3 with b at 1. The last object, d, takes over that slot and its m_index
    // is rewritten, which keeps lookups by index right without shifting c.
    m_manager.RemoveObject(b);
    EXPECT_EQ(m_log.destroyed, (std::vector<int>{2}));
    EXPECT_EQ(a->m_index, 0);
    EXPECT_EQ(d->m_index, 1);
    EXPECT_EQ(c->m_index, 2);
    EXPECT_EQ(m_manager.FindRecord(d)->object, d);
    // The last record goes without moving the others.
    m_manager.RemoveObject(c);
    EXPECT_EQ(a->m_index, 0);
    EXPECT_EQ(d->m_index, 1);
    EXPECT_EQ(m_manager.GetObjectCount(), 2);
    // A second removal of a gone object, or of one never added, does nothing.
    LoggingObject* stranger = Make(nullptr, 9);
    m_manager.RemoveObject(stranger);
    EXPECT_EQ(m_manager.GetObjectCount(), 2);
    EXPECT_EQ(m_log.destroyed, (std::vector<int>{2, 3}));
    // The manager refused it, so it still belongs to the test.
    delete stranger;
}

TEST_F(FXObjectManagerTest, RemoveAllDeletesEachObjectOnce)
{
    for (int id = 1; id <= 5; ++id) Add(id);
    LoggingObject* unregistered = Make(nullptr, 0);
    EXPECT_EQ(m_pool.GetLiveCount(), 6);
    m_manager.RemoveAll();
    // Objects go in index order. The unregistered one is untouched, which leaves one live block in
    // the pool.
    EXPECT_EQ(m_log.destroyed, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(m_manager.GetObjectCount(), 0);
    EXPECT_EQ(m_pool.GetLiveCount(), 1);
    delete unregistered;
}

// Finished and childless: deleted in the step; finished with children: kept until they go.
TEST_F(FXObjectManagerTest, FinishedObjectsLeaveOnceChildless)
{
    LoggingObject* lone = Add(1);
    lone->m_finishAfter = 1;
    LoggingObject* parent = Add(2);
    // The child is not registered, so the object counts below cover only the lone object and the
    // parent.
    LoggingObject* child = Make(parent, 3);
    parent->m_finishAfter = 1;
    m_manager.Update(0.1f);
    EXPECT_EQ(m_log.destroyed, (std::vector<int>{1}));
    EXPECT_EQ(m_manager.GetObjectCount(), 1);
    // Deleting the lone object in the middle of the update moved the parent from index 1 to 0.
    EXPECT_EQ(parent->m_index, 0);
    m_manager.Update(0.1f);
    EXPECT_EQ(m_manager.GetObjectCount(), 1);
    // Deleting the child does not delete the parent at once; the next Update finds it finished and
    // childless.
    delete child;
    m_manager.Update(0.1f);
    EXPECT_EQ(m_manager.GetObjectCount(), 0);
    EXPECT_EQ(m_log.destroyed, (std::vector<int>{1, 3, 2}));

    // StepObject stops at the sub-step that deleted the object.
    LoggingObject* brief = Add(4);
    brief->m_finishAfter = 2;
    m_log.steps.clear();
    // 0.55 s would be six sub-steps, but the object finishes in the second and is deleted there.
    // Going on would touch freed memory, so just two steps are logged.
    m_manager.StepObject(brief, 0.55f);
    EXPECT_EQ(m_log.steps.size(), 2u);
    EXPECT_EQ(m_manager.GetObjectCount(), 0);
}

TEST_F(FXObjectManagerTest, RefreshStepsOnceWithNoTime)
{
    LoggingObject* object = Add(1);
    m_manager.RefreshObject(object);
    ASSERT_EQ(m_log.steps.size(), 1u);
    EXPECT_EQ(m_log.steps[0].dt, 0.0f);
    // Marked as a sub-step, unlike the single step of an Update with no time.
    EXPECT_TRUE(m_log.steps[0].subStep);
}

// An environment that counts its calls and gives up on the object at the nth one.
class CountingEnvironment : public FXEnvironment
{
public:
    CountingEnvironment() : FXEnvironment(Dictionary::Key{}) {}
    void BindObject(FXObject*) override { ++binds; }
    bool UpdateObject(FXObject*, float dt, const Math::Matrix43f&, FXEnvironmentState*) override
    {
        ages.push_back(dt);
        // The size is cast so that it can be compared with a signed stopAt; the default of -1
        // never matches.
        return static_cast<int>(ages.size()) == stopAt;
    }
    int binds = 0;
    int stopAt = -1;
    std::vector<float> ages;
};

TEST_F(FXObjectManagerTest, EnvironmentAnsweringTrueStopsTheObject)
{
    FXPtr<CountingEnvironment> environment(new CountingEnvironment());
    // Adding the object already makes one call with an age of 0, so the second call falls in the
    // first Update.
    environment->stopAt = 2;
    LoggingObject* object = Add(1, {0, 0, 20}, environment.Get());
    EXPECT_EQ(environment->binds, 1);
    // One reference is the test's pointer, the other the record's. The count drops back to 1 when
    // the object is stopped and the record lets go.
    EXPECT_EQ(environment->GetReferenceCount(), 2);
    EXPECT_FALSE(object->m_stopped);
    m_manager.Update(0.1f);  // the second call
    EXPECT_TRUE(object->m_stopped);
    EXPECT_FALSE(m_manager.FindRecord(object)->environment);
    EXPECT_EQ(environment->GetReferenceCount(), 1);
    // The object is still stepped, without its environment.
    m_manager.Update(0.1f);
    // Two calls although Update ran twice after the first one: the last Update no longer asked the
    // environment.
    EXPECT_EQ(environment->ages, (std::vector<float>{0.0f, 0.1f}));
    EXPECT_EQ(m_log.steps.size(), 2u);
}

// Adds one to an outside counter when destroyed, so the count can be read after the filter is
// gone. The other methods are the least the interface asks for.
class CountingFilter : public FXObjectManagerInterface::SpawnFilterInterface
{
public:
    explicit CountingFilter(int& deleted) : m_deleted(deleted) {}
    ~CountingFilter() override { ++m_deleted; }
    void SetEnabled(bool) override {}
    void BeginFrame() override {}
    uint32_t GetCullCount() const override { return 0; }
    bool ShouldSpawn(const FXType*, const Math::Matrix43f&, float, float) override { return true; }

private:
    int& m_deleted;
};

TEST_F(FXObjectManagerTest, SpawnFiltersAreOwnedButNotHandedOut)
{
    int deleted = 0;
    {
        FXDefaultObjectManager manager(nullptr);
        auto* first = new CountingFilter(deleted);
        manager.SetSpawnFilter(first);
        // Setting the same filter again must not delete it, or the manager would keep a dangling
        // pointer.
        manager.SetSpawnFilter(first);
        EXPECT_EQ(deleted, 0);
        manager.SetSpawnFilter(new CountingFilter(deleted));
        EXPECT_EQ(deleted, 1);
        // Both getters answer null even though a filter is set.
        EXPECT_EQ(manager.GetSpawnFilter(), nullptr);
        EXPECT_EQ(manager.GetSpawnStatsFilter(), nullptr);
    }
    // The inner scope destroyed the manager, and the second filter went with it.
    EXPECT_EQ(deleted, 2);
}
}  // namespace
