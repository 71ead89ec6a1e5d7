/*
 * Advances, draws and destroys the registered effect objects, keeping one flat record for each. An
 * object comes in through AddObject, is settled by InitObject and then lives on Update, which cuts
 * the time into sub-steps, queues the objects that are due and steps them one by one. A step asks
 * the environment, updates the object, then either stores its fresh bounds or deletes it. Render
 * tests those bounds against the view, and the answer decides how often later sub-steps touch the
 * object. Records are found through the index kept in the object, so removal must keep that index
 * right.
 */
#include "shared/fx/fxobjectmanager.h"

#include <cfloat>
#include <cmath>
#include <utility>

#include "engine/debug/trace.h"
#include "engine/math/camera.h"
#include "engine/math/frustumtests.h"
#include "shared/fx/fxbatchrenderer.h"
#include "shared/fx/fxenvironment.h"
#include "shared/fx/fxrendercontext.h"

// FXObjectManagerInterface

void FXObjectManagerInterface::SetSpawnFilter(SpawnFilterInterface* filter)
{
    // A manager that keeps no filter still owns what it is given.
    delete filter;
}

// FXDefaultObjectManager

FXDefaultObjectManager::FXDefaultObjectManager(FXManager* manager) : m_manager(manager) {}

FXDefaultObjectManager::~FXDefaultObjectManager()
{
    // Runs while the records still exist, since members are destroyed only after this body.
    FXDefaultObjectManager::RemoveAll();
}

// The index alone proves nothing: an object of another manager may carry one that is in range
// here, so the record must also point back at the object.
const FXDefaultObjectManager::Record* FXDefaultObjectManager::FindRecord(
    const FXObject* object) const
{
    if (object == nullptr || object->m_index < 0 ||
        static_cast<size_t>(object->m_index) >= m_records.size())
        return nullptr;
    const Record& record = m_records[static_cast<size_t>(object->m_index)];
    return record.object == object ? &record : nullptr;
}

int32_t FXDefaultObjectManager::AddObject(FXObject* object, FXEnvironment* environment, bool)
{
    if (object == nullptr)
        return -1;
    const auto index = static_cast<int32_t>(m_records.size());
    Record& record = m_records.emplace_back();
    record.object = object;
    record.environment = environment;
    record.age = 0.0f;
    // An inside-out box, which stands for no bounds until TakeBounds stores real ones.
    record.boundsMin = {FLT_MAX, FLT_MAX, FLT_MAX};
    record.boundsMax = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    // Both bits start set, so the next sub-step takes a new object at once, before any Render has
    // tested it.
    record.flags = kRecordVisible | kRecordInView;
    object->m_index = index;
    if (environment != nullptr)
        environment->BindObject(object);
    return index;
}

void FXDefaultObjectManager::AskEnvironment(Record& record, float age)
{
    if (!record.environment)
        return;
    FXObject* object = record.object;
    if (record.environment->UpdateObject(object, age, Math::Matrix43f::Identity(), nullptr))
    {
        object->MarkStopped();
        // With the environment gone, later steps return at the top and the object is not stopped a
        // second time.
        m_records[static_cast<size_t>(object->m_index)].environment = nullptr;
    }
}

void FXDefaultObjectManager::TakeBounds(Record& record)
{
    FXObject* object = record.object;
    object->ComputeBounds();
    Record& current = m_records[static_cast<size_t>(object->m_index)];
    current.boundsMin = object->m_boundsMin;
    current.boundsMax = object->m_boundsMax;
    // The step has just spent the gathered time; without this the next step would count it again.
    current.age = 0.0f;
    current.flags = (current.flags & ~kRecordVisible) | (object->m_visible ? kRecordVisible : 0);
}

bool FXDefaultObjectManager::StepEntry(const QueueEntry& entry, bool subStep)
{
    FXObject* object = entry.object;
    // Records move when others are removed or added: look this one up afresh after each call
    // into the object or its environment.
    AskEnvironment(m_records[static_cast<size_t>(object->m_index)], entry.age);
    object->Update(entry.age, subStep);
    // A finished object stays as long as it has children, because they are updated and drawn only
    // through it. The first step that finds it finished and childless deletes it.
    if (!object->m_finished || object->m_firstChild != nullptr)
    {
        TakeBounds(m_records[static_cast<size_t>(object->m_index)]);
        return true;
    }
    RemoveObject(object);
    return false;
}

bool FXDefaultObjectManager::AcceptElapsed(float& dt)
{
    // NaN needs its own test because it compares false with everything; it would pass both limits
    // and spoil the age of each record it was added to.
    if (std::isnan(dt) || dt < 0.0f)
    {
        dbTracef(
            "FX -- FX manager was passed a negative elapsed time! Possibly bad hardware "
            "(QPC)? Ignoring update. Value: %f\n",
            static_cast<double>(dt));
        return false;
    }
    if (dt > kMaxElapsed)
    {
        dbTracef("FX -- FX manager was passed an elapsed time of %f s; stepping %f s instead.\n",
                 static_cast<double>(dt), static_cast<double>(kMaxElapsed));
        dt = kMaxElapsed;
    }
    return true;
}

// Works in two passes, because stepping can add, remove and move records while the first loop
// walks them. An object added during the second pass is not in the queue and waits for the next
// sub-step. A hidden object gathers 0.1 s at a time until its age reaches 1 s, then gets the whole
// age in one step.
void FXDefaultObjectManager::SubStep(float seconds, bool subStep)
{
    for (Record& record : m_records)
    {
        record.age += seconds;
        const bool shown =
            (record.flags & (kRecordVisible | kRecordInView)) == (kRecordVisible | kRecordInView);
        if (shown || record.age >= kHiddenStepAge)
            m_queue.push_back({record.object, record.environment.Get(), record.age});
    }
    for (const QueueEntry& entry : m_queue) StepEntry(entry, subStep);
    m_queue.clear();
}

void FXDefaultObjectManager::Update(float dt)
{
    if (!AcceptElapsed(dt))
        return;
    bool subStep = false;
    // A dt of 0.25 gives steps of 0.1, 0.1 and about 0.05 s, with subStep false for the first and
    // true for the others. A dt of 0 still makes one step of no length.
    while (dt > kSubStep)
    {
        SubStep(kSubStep, subStep);
        subStep = true;
        dt = dt - kSubStep;
    }
    SubStep(dt, subStep);
}

void FXDefaultObjectManager::StepObject(FXObject* object, float dt)
{
    if (FindRecord(object) == nullptr || !AcceptElapsed(dt))
        return;
    bool subStep = false;
    // A sub-step may finish and delete the object: stop as soon as it is gone.
    while (dt > kSubStep)
    {
        if (!SubStepObject(object, kSubStep, subStep))
            return;
        subStep = true;
        dt = dt - kSubStep;
    }
    SubStepObject(object, dt, subStep);
}

bool FXDefaultObjectManager::SubStepObject(FXObject* object, float seconds, bool subStep)
{
    Record& record = m_records[static_cast<size_t>(object->m_index)];
    record.age += seconds;
    return StepEntry({object, record.environment.Get(), record.age}, subStep);
}

void FXDefaultObjectManager::RefreshObject(FXObject* object)
{
    const Record* record = FindRecord(object);
    if (record == nullptr)
        return;
    // This is a full step, so an object that is finished and has no children is deleted here;
    // callers must not count on the pointer afterwards.
    StepEntry({object, record->environment.Get(), 0.0f}, true);
}

void FXDefaultObjectManager::InitObject(FXObject* object)
{
    if (FindRecord(object) == nullptr)
        return;
    // The environment goes first, so Reset and then the bounds see what it did to the object.
    // Unlike a step, this path never deletes the object.
    AskEnvironment(m_records[static_cast<size_t>(object->m_index)], 0.0f);
    object->Reset();
    TakeBounds(m_records[static_cast<size_t>(object->m_index)]);
}

void FXDefaultObjectManager::Render(const Math::Frustum& frustum, const Math::Camera& camera)
{
    m_cameraPosition = camera.GetPosition();
    FXRenderContext context;
    context.camera = &camera;
    context.frustum = &frustum;
    context.scale = 1.0f;
    context.passBit = kFXRenderPassMain;
    for (size_t i = 0; i < m_records.size(); ++i)
    {
        Record& record = m_records[i];
        const bool inView =
            Math::FrustumIntersectsBox(frustum, Math::AABBf{record.boundsMin, record.boundsMax});
        // Hidden records are tested too, so the bit is current when they become visible again.
        record.flags = (record.flags & ~kRecordInView) | (inView ? kRecordInView : 0);
        if ((record.flags & kRecordVisible) == 0)
            continue;
        record.object->Render(context);
        if (FXBatchRenderer* renderer = FXBatchRenderer::Instance())
            renderer->End();
    }
}

void FXDefaultObjectManager::RemoveObject(FXObject* object)
{
    if (FindRecord(object) == nullptr)
        return;
    const auto index = static_cast<size_t>(object->m_index);
    if (index + 1 != m_records.size())
    {
        // The last record fills the gap and its object learns the new place. Removing index 1 of 4
        // moves record 3 to index 1; removing the last one needs no move.
        m_records[index] = std::move(m_records.back());
        m_records[index].object->m_index = static_cast<int32_t>(index);
    }
    m_records.pop_back();
    // The object is already unregistered when its destructor runs, so a lookup from there finds no
    // record.
    object->m_index = -1;
    delete object;
}

void FXDefaultObjectManager::RemoveAll()
{
    // The pointers are copied first because each removal reorders the records.
    std::vector<FXObject*> objects;
    objects.reserve(m_records.size());
    for (const Record& record : m_records) objects.push_back(record.object);
    for (FXObject* object : objects) RemoveObject(object);
}

// Setting the filter already held must do nothing: resetting the pointer to itself would delete
// the filter and keep its dead address. Null deletes the held filter and leaves none.
void FXDefaultObjectManager::SetSpawnFilter(SpawnFilterInterface* filter)
{
    // Kept (and deleted in its turn) but not handed out: this manager spawns unfiltered.
    if (filter != m_spawnFilter.get())
        m_spawnFilter.reset(filter);
}
