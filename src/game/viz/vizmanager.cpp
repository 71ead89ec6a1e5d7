/*
 * Keeps a registry of viz objects, each with a record whose index is the object's id, and drives
 * them frame by frame. Factories make the objects, and RegisterObject gives each two quadtree
 * proxies, one for its present box and one for the place where it was last seen. Update drains the
 * destruction queue, schedules requested updates, culls the active views into render lists, adds
 * latent updates and runs the update stages; RenderView then uses those lists. Freeing a record
 * moves the last one into its slot, so ids can change and record pointers hold only until a record
 * is added or freed.
 */
#include "game/viz/vizmanager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>

#include "engine/base/asciicase.h"
#include "engine/debug/fatal.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/pathutil.h"
#include "engine/math/camera.h"
#include "engine/math/collisionproxy.h"
#include "engine/math/frustumtests.h"
#include "engine/math/intersection3.h"
#include "engine/math/obb.h"
#include "engine/platform/options.h"
#include "game/viz/vizfactory.h"
#include "game/viz/vizmanagerdata.h"
#include "game/viz/vizobject.h"
#include "game/viz/vizobserver.h"
#include "game/viz/vizview.h"

namespace Viz
{
namespace
{
Manager* g_manager = nullptr;

// The seen proxies' user pointers are tagged in their lowest bit.
static_assert(alignof(Object) >= 2);

constexpr size_t kMaxPathLength = 259;
constexpr uint32_t kViewMaskBits = 0x0F;
constexpr uint32_t kLatentPhases = 10;
constexpr double kShownLatentFloor = 5.0;
constexpr double kLatentLimit = 15.0;
constexpr float kLODCoverageLimit = 0.1f;
// The box of a seen proxy before its object was seen: minimum above maximum in every axis.
constexpr Math::AABBf kUnseenBox{{Math::kMaxFloat, Math::kMaxFloat, Math::kMaxFloat},
                                 {-Math::kMaxFloat, -Math::kMaxFloat, -Math::kMaxFloat}};

// These bits lie above the eight that BoundsMask uses, so one query mask can name both kinds of
// proxy. Class 2 gives 1 << 10, which is 0x400.
uint32_t SeenBit(int32_t viewClass)
{
    return 1u << (8 + viewClass);
}

// A shown object answers on bits 0 to 3, a hidden one on bits 4 to 7: viewMask 0x5 gives 0x5 when
// shown and 0x50 when hidden. CullView asks for both halves and so still meets hidden objects.
uint32_t BoundsMask(const ObjectRecord& record)
{
    return (record.state & kStateShown) != 0 ? record.viewMask : record.viewMask << 4;
}

// Fills the gap with the last id instead of shifting, so the order of the list is not kept. Only
// the first match goes, which is enough for lists that hold an id once.
void RemoveId(std::vector<int32_t>& list, int32_t id)
{
    const auto found = std::find(list.begin(), list.end(), id);
    if (found != list.end())
    {
        *found = list.back();
        list.pop_back();
    }
}

void ReplaceId(std::vector<int32_t>& list, int32_t from, int32_t to)
{
    std::replace(list.begin(), list.end(), from, to);
}

void EraseObject(std::vector<Object*>& list, const Object* object)
{
    std::erase(list, object);
}

Math::OBBf BoxOf(const Math::AABBf& box)
{
    Math::OBBf oriented;
    oriented.centre = (box.minimum + box.maximum) * 0.5f;
    const Math::Vector3f half = (box.maximum - box.minimum) * 0.5f;
    oriented.extents[0] = half.x;
    oriented.extents[1] = half.y;
    oriented.extents[2] = half.z;
    return oriented;
}

bool SameBox(const Math::AABBf& a, const Math::AABBf& b)
{
    return a.minimum.x == b.minimum.x && a.minimum.y == b.minimum.y && a.minimum.z == b.minimum.z &&
           a.maximum.x == b.maximum.x && a.maximum.y == b.maximum.y && a.maximum.z == b.maximum.z;
}

// The observers as they are now: an observer may leave (or another join) while it is told.
template <class Fn>
void TellObservers(const std::vector<Observer*>& observers, Fn&& fn)
{
    const std::vector<Observer*> snapshot = observers;
    for (Observer* observer : snapshot)
    {
        // An observer that left during the round may be deleted by now. The search compares
        // pointers only and skips it without touching it.
        if (std::find(observers.begin(), observers.end(), observer) != observers.end())
        {
            fn(*observer);
        }
    }
}
}  // namespace

// Records

ObjectRecord::ObjectRecord() = default;
ObjectRecord::~ObjectRecord() = default;
ObjectRecord::ObjectRecord(ObjectRecord&&) noexcept = default;
ObjectRecord& ObjectRecord::operator=(ObjectRecord&&) noexcept = default;

// Data

Manager::Data::Data()
    : lodEnabled(!Plat::Options::Exist("nolod")),
      forceUpdatesChannel(StatGraph::ChannelCreate("viz_forceupdates")),
      objectUpdatesChannel(StatGraph::ChannelCreate("viz_objectupdates")),
      observerUpdatesChannel(StatGraph::ChannelCreate("viz_observerupdates")),
      objectsChannel(StatGraph::ChannelCreate("viz_objects")),
      objectsInViewChannel(StatGraph::ChannelCreate("viz_objectsinview")),
      latentUpdatesChannel(StatGraph::ChannelCreate("viz_latentupdates"))
{
}

Manager::Data::~Data()
{
    for (StatGraph::Handle channel :
         {forceUpdatesChannel, objectUpdatesChannel, observerUpdatesChannel, objectsChannel,
          objectsInViewChannel, latentUpdatesChannel})
    {
        StatGraph::ChannelDestroy(channel);
    }
}

// The index of the new record is the object's id. The floor takes in the record's initial time at
// once, because LatentAndViewChanges relies on latentFloor not being above any lastUpdateTime.
int32_t Manager::Data::AppendRecord()
{
    records.emplace_back();
    latentFloor = std::min(latentFloor, records.back().lastUpdateTime);
    return static_cast<int32_t>(records.size() - 1);
}

// Changes of lastUpdateTime have to go through here to keep latentFloor a lower bound. With the
// floor at 3, a stamp of 20 leaves it at 3; only the full pass of LatentAndViewChanges raises it.
void Manager::Data::StampUpdateTime(ObjectRecord& record, double time)
{
    record.lastUpdateTime = time;
    latentFloor = std::min(latentFloor, time);
}

// Expects the record that AppendRecord made for id and an object that already carries this id. The
// proxies exist before Initialise runs, so bounds or visibility set from there reach the quadtree.
// Until SetObjectVisible gives a mask, the object stays out of queries.
void Manager::Data::RegisterObject(int32_t id, Object* object, Factory* factory)
{
    {
        ObjectRecord& record = records[static_cast<size_t>(id)];
        StampUpdateTime(record, totalTime);
        record.object = object;
        record.factory = factory;
        record.boundsProxy = quadtree.CreateProxy(object);
        record.seenProxy = quadtree.CreateProxy(SeenProxyUser(object));
        record.boundsProxy->SetCategoryMask(0);
        record.boundsProxy->SetBounds(record.bounds);
        // The seen proxy has the empty box until the object is first seen: with no mask bit
        // and no extent no query walks it.
        record.seenProxy->SetCategoryMask(0);
        record.seenProxy->SetBounds(kUnseenBox);
    }
    object->Initialise();
    // Initialise may have made further records: the record is found anew.
    ObjectRecord* record = FindRecord(object);
    if (record == nullptr)
    {
        return;
    }
    if ((record->control & kControlUpdateRequested) == 0)
    {
        record->control |= kControlUpdateRequested;
        updateRequests.push_back(object->GetId());
    }
    TellObservers(observers, [object](Observer& observer) { observer.OnObjectAdded(object); });
}

// Keeps the records dense: the last one moves into the freed slot and its object takes over the
// id. With records 0 to 4, freeing 1 moves record 4 to slot 1, calls SetId(1) on its object and
// turns 4 into 1 in the id lists.
void Manager::Data::FreeRecord(int32_t id)
{
    const size_t index = static_cast<size_t>(id);
    ObjectRecord& record = records[index];
    if (record.object != nullptr)
    {
        record.object->SetId(-1);
    }
    if ((record.control & kControlLatentUpdates) == 0)
    {
        --nonLatentCount;
    }
    record.boundsProxy.reset();
    record.seenProxy.reset();
    // The freed id has to go before ReplaceId below writes the same number for the moved record,
    // or it would stand there twice.
    std::erase(viewTracked, id);
    const size_t last = records.size() - 1;
    if (index != last)
    {
        records[index] = std::move(records[last]);
        if (records[index].object != nullptr)
        {
            records[index].object->SetId(id);
        }
        ReplaceId(updateRequests, static_cast<int32_t>(last), id);
        ReplaceId(forceUpdates, static_cast<int32_t>(last), id);
        ReplaceId(viewTracked, static_cast<int32_t>(last), id);
    }
    records.pop_back();
}

ObjectRecord* Manager::Data::FindRecord(int32_t id)
{
    if (id < 0 || static_cast<size_t>(id) >= records.size())
    {
        return nullptr;
    }
    return &records[static_cast<size_t>(id)];
}

// The id alone is no proof, since slots are reused: the record must also point back at this
// object. An object with id -1, as FreeRecord leaves it, has no record.
ObjectRecord* Manager::Data::FindRecord(const Object* object)
{
    if (object == nullptr)
    {
        return nullptr;
    }
    ObjectRecord* record = FindRecord(object->GetId());
    return record != nullptr && record->object == object ? record : nullptr;
}

FactoryEntry* Manager::Data::FindFactory(const Factory* factory)
{
    for (FactoryEntry& entry : factories)
    {
        if (entry.factory.get() == factory)
        {
            return &entry;
        }
    }
    return nullptr;
}

// Applied to the prefixes in RegisterFactory and to the paths in CreateObject, so that the prefix
// test compares like with like, regardless of ASCII case. A null path is taken as empty, and a
// longer one is cut to 259 characters before the bracket conversion.
std::string Manager::Data::ConvertPath(const char* path)
{
    std::string converted = base::ToLowerAscii(path != nullptr ? path : "");
    if (converted.size() > kMaxPathLength)
    {
        converted.resize(kMaxPathLength);
    }
    fs::BracketConvert(converted);
    return converted;
}

// Life

bool Manager::Initialize()
{
    if (g_manager != nullptr)
    {
        dbTracef("Viz::Manager already initialized.");
        return false;
    }
    g_manager = new Manager();
    return true;
}

void Manager::Shutdown()
{
    if (g_manager == nullptr)
    {
        dbTracef("Viz::Manager not initialized.");
        return;
    }
    // Objects go first: DestroyNow hands each one back to its factory, and the factories die with
    // the manager's data.
    g_manager->DestroyAllObjects();
    delete g_manager;
    g_manager = nullptr;
}

Manager* Manager::Instance()
{
    return g_manager;
}

Manager::Manager() : m_data(std::make_unique<Data>()) {}

Manager::~Manager() = default;

// Registration

void Manager::RegisterFactory(Factory* factory, const char* pathPrefix)
{
    if (factory == nullptr || m_data->FindFactory(factory) != nullptr)
    {
        return;
    }
    FactoryEntry entry;
    entry.chunkId = factory->GetChunkId();
    entry.factory.reset(factory);
    entry.prefix = Data::ConvertPath(pathPrefix);
    m_data->factories.push_back(std::move(entry));
}

bool Manager::UnregisterFactory(Factory* factory)
{
    std::vector<FactoryEntry>& factories = m_data->factories;
    for (auto it = factories.begin(); it != factories.end(); ++it)
    {
        if (it->factory.get() == factory)
        {
            // Erasing the entry deletes the factory. Records hold plain pointers to it, so its
            // objects have to be gone by then, which DestroyObjectsOf can see to.
            factories.erase(it);
            return true;
        }
    }
    return false;
}

void Manager::AddView(View* view)
{
    if (view == nullptr)
    {
        return;
    }
    for (const ViewEntry& entry : m_data->views)
    {
        if (entry.view == view)
        {
            return;
        }
    }
    m_data->views.push_back({view, std::make_unique<ViewRenderLists>()});
}

void Manager::RemoveView(View* view)
{
    std::erase_if(m_data->views, [view](const ViewEntry& entry) { return entry.view == view; });
}

void Manager::AddObserver(Observer* observer)
{
    std::vector<Observer*>& observers = m_data->observers;
    if (observer != nullptr &&
        std::find(observers.begin(), observers.end(), observer) == observers.end())
    {
        observers.push_back(observer);
    }
}

void Manager::RemoveObserver(Observer* observer)
{
    std::vector<Observer*>& observers = m_data->observers;
    const auto found = std::find(observers.begin(), observers.end(), observer);
    if (found != observers.end())
    {
        observers.erase(found);
    }
}

// Objects

Object* Manager::CreateObject(const char* path, void* userData, int32_t flags)
{
    Data& data = *m_data;
    if (data.shuttingDown || path == nullptr)
    {
        return nullptr;
    }
    const std::string converted = Data::ConvertPath(path);
    // The factory is given the id while it builds the object, so the record comes first and is
    // freed again when no factory succeeds. Nested creations may have put records after it, which
    // FreeRecord can handle.
    const int32_t id = data.AppendRecord();
    // A factory may register factories while it makes an object: indices, not iterators.
    for (size_t i = 0; i < data.factories.size(); ++i)
    {
        // Registration order decides: the first factory whose prefix fits and that returns an
        // object wins, and a null answer passes the path on to the next. The factory receives the
        // caller's path, not the converted one.
        if (!converted.starts_with(data.factories[i].prefix))
        {
            continue;
        }
        Factory* factory = data.factories[i].factory.get();
        Object* object = factory->CreateObject(path, id, flags, userData);
        if (object != nullptr)
        {
            data.RegisterObject(id, object, factory);
            return object;
        }
    }
    data.FreeRecord(id);
    return nullptr;
}

Object* Manager::CloneObject(Object* source)
{
    Data& data = *m_data;
    const ObjectRecord* record = data.FindRecord(source);
    if (data.shuttingDown || record == nullptr || record->factory == nullptr)
    {
        return nullptr;
    }
    // Read before AppendRecord, which may reallocate the records and leave the record pointer
    // dangling.
    Factory* factory = record->factory;
    const int32_t id = data.AppendRecord();
    Object* clone = factory->CloneObject(source, id);
    if (clone == nullptr)
    {
        data.FreeRecord(id);
        return nullptr;
    }
    data.RegisterObject(id, clone, factory);
    return clone;
}

Object* Manager::CloneObject(Object* source, int32_t arg)
{
    Data& data = *m_data;
    const ObjectRecord* record = data.FindRecord(source);
    if (data.shuttingDown || record == nullptr || record->factory == nullptr)
    {
        return nullptr;
    }
    // Here too the factory is read before the record pointer can go stale.
    Factory* factory = record->factory;
    const int32_t id = data.AppendRecord();
    Object* clone = factory->CloneObject(source, id, arg);
    if (clone == nullptr)
    {
        data.FreeRecord(id);
        return nullptr;
    }
    data.RegisterObject(id, clone, factory);
    return clone;
}

Object* Manager::AddObject(Object* object, Factory* factory)
{
    Data& data = *m_data;
    if (data.shuttingDown || object == nullptr || factory == nullptr)
    {
        return nullptr;
    }
    const int32_t id = data.AppendRecord();
    // RegisterObject finds the record again through the object's id, so the id must be set first.
    // The given factory becomes the one that destroys the object.
    object->SetId(id);
    data.RegisterObject(id, object, factory);
    return object;
}

// Only queues the object: it keeps its record and id until DestroyQueued runs, as at the start of
// the next Update. A second call changes nothing and returns the same record; an unregistered
// object gives null.
ObjectRecord* Manager::DestroyObject(Object* object)
{
    Data& data = *m_data;
    std::lock_guard<Plat::RecursiveMutex> lock(data.vizLock);
    ObjectRecord* record = data.FindRecord(object);
    if (record == nullptr || (record->state & kStateDestroyQueued) != 0)
    {
        return record;
    }
    record->state |= kStateDestroyQueued;
    record->boundsProxy->SetCategoryMask(0);
    record->seenProxy->SetCategoryMask(0);
    data.pendingDestruction.push_back(object);
    return record;
}

// Unlinks the object before anyone is told, so observers meet it with id -1 and without a record.
// The object's own observers follow the manager's, and the factory comes last because it ends the
// object's life.
void Manager::DestroyNow(int32_t id)
{
    Data& data = *m_data;
    ObjectRecord& record = data.records[static_cast<size_t>(id)];
    Object* object = record.object;
    Factory* factory = record.factory;
    // Must precede FreeRecord, which gives this id to the last record. An entry left over from the
    // old object would then act on the moved one.
    RemoveId(data.updateRequests, id);
    RemoveId(data.forceUpdates, id);
    data.FreeRecord(id);
    // No list of the manager keeps the object past its destruction.
    EraseObject(data.lateVisibility, object);
    EraseObject(data.inView, object);
    for (ViewEntry& entry : data.views)
    {
        EraseObject(entry.lists->animatorVisuals, object);
        for (std::vector<Object*>& list : entry.lists->classes)
        {
            EraseObject(list, object);
        }
    }
    if (object == nullptr)
    {
        return;
    }
    TellObservers(data.observers, [object](Observer& observer) { observer.NotifyObject(object); });
    object->NotifyObservers();
    if (factory != nullptr)
    {
        factory->DestroyObject(object);
    }
}

void Manager::DestroyQueued()
{
    Data& data = *m_data;
    // The list is taken under the lock and destroyed outside it; an object destroyed here may
    // queue others, which go in the same drain.
    std::vector<Object*> queued;
    for (;;)
    {
        {
            std::lock_guard<Plat::RecursiveMutex> lock(data.vizLock);
            queued.swap(data.pendingDestruction);
            data.pendingDestruction.clear();
        }
        if (queued.empty())
        {
            return;
        }
        for (Object* object : queued)
        {
            if (data.FindRecord(object) != nullptr)
            {
                DestroyNow(object->GetId());
            }
        }
        queued.clear();
    }
}

size_t Manager::DestroyObjectsOf(Factory* factory)
{
    Data& data = *m_data;
    {
        std::lock_guard<Plat::RecursiveMutex> lock(data.vizLock);
        // Queued pointers to this factory's objects are dropped first, because the objects are
        // destroyed below and a later DestroyQueued would otherwise read dead ones.
        std::erase_if(data.pendingDestruction,
                      [&data, factory](const Object* object)
                      {
                          const ObjectRecord* record = data.FindRecord(object);
                          return record != nullptr && record->factory == factory;
                      });
    }
    size_t destroyed = 0;
    // From the last record down: the record moved into a freed slot was looked at already.
    for (size_t i = data.records.size(); i-- > 0;)
    {
        // With five records, of which 1 and 4 belong to the factory, 4 is popped first, and
        // freeing 1 then brings record 3, already checked, into slot 1. The size is tested again
        // because callbacks in DestroyNow may shrink the list further.
        if (i < data.records.size() && data.records[i].factory == factory)
        {
            DestroyNow(static_cast<int32_t>(i));
            ++destroyed;
        }
    }
    return destroyed;
}

void Manager::DestroyAllObjects()
{
    Data& data = *m_data;
    // While this is set, CreateObject, both CloneObject overloads and AddObject return null, so
    // destruction callbacks cannot refill the records and keep the loop below from ending.
    data.shuttingDown = true;
    DestroyQueued();
    data.updateRequests.clear();
    data.forceUpdates.clear();
    data.inView.clear();
    data.pendingUpdates.clear();
    data.lateVisibility.clear();
    for (ViewEntry& entry : data.views)
    {
        View::ClearLists(*entry.lists);
    }
    while (!data.records.empty())
    {
        DestroyNow(static_cast<int32_t>(data.records.size() - 1));
    }
    data.shuttingDown = false;
}

void Manager::SetObjectBounds(int32_t id, const Math::AABBf& bounds)
{
    ObjectRecord* record = m_data->FindRecord(id);
    // An unchanged box costs no move in the quadtree; the comparison is exact, so the smallest
    // change counts.
    if (record == nullptr || SameBox(record->bounds, bounds))
    {
        return;
    }
    record->bounds = bounds;
    // Only the bounds proxy follows. The seen proxy stays where the object was last seen, which is
    // the place the seen pass of CullView looks for.
    if (record->boundsProxy != nullptr)
    {
        std::lock_guard<Plat::RecursiveMutex> lock(m_data->quadtreeLock);
        record->boundsProxy->SetBounds(bounds);
    }
}

void Manager::SetObjectVisible(Object* object, bool show)
{
    ObjectRecord* record = m_data->FindRecord(object);
    if (record == nullptr)
    {
        return;
    }
    const bool shown = show && !object->IsHidden();
    record->state = shown ? (record->state | kStateShown) : (record->state & ~kStateShown);
    // A queued destruction keeps the object out of every query.
    if (record->boundsProxy != nullptr && (record->state & kStateDestroyQueued) == 0)
    {
        record->boundsProxy->SetCategoryMask(BoundsMask(*record));
    }
}

// An id is listed once until Update takes the list and clears the flag. A request made while
// objects are being updated waits for the next frame.
void Manager::RequestUpdate(int32_t id)
{
    ObjectRecord* record = m_data->FindRecord(id);
    if (record == nullptr || (record->control & kControlUpdateRequested) != 0)
    {
        return;
    }
    record->control |= kControlUpdateRequested;
    m_data->updateRequests.push_back(id);
}

// While shown, a listed object is offered to Schedule in each frame by every active view whose
// class is in its mask, whether or not it is in view. Adding an id twice or removing an absent one
// changes nothing.
void Manager::SetForceUpdate(int32_t id, bool on)
{
    std::vector<int32_t>& list = m_data->forceUpdates;
    if (!on)
    {
        RemoveId(list, id);
        return;
    }
    if (m_data->FindRecord(id) != nullptr && std::find(list.begin(), list.end(), id) == list.end())
    {
        list.push_back(id);
    }
}

// Takes one object ahead of the frame, to totalTime + dt, and runs its enabled stages at once.
// With totalTime 10, a last update at 9.5 and dt 0.5, elapsed is 1. If the object is already at or
// past that time, no update runs.
void Manager::UpdateObjectNow(Object* object, float dt)
{
    Data& data = *m_data;
    if (object == nullptr)
    {
        return;
    }
    const auto found = std::find_if(data.records.begin(), data.records.end(),
                                    [object](const ObjectRecord& r) { return r.object == object; });
    if (found == data.records.end())
    {
        return;
    }
    const size_t index = static_cast<size_t>(found - data.records.begin());
    const double time = data.totalTime + static_cast<double>(dt);
    const float elapsed =
        static_cast<float>(std::max(0.0, time - data.records[index].lastUpdateTime));
    if (elapsed > 0.0f)
    {
        object->Update(elapsed, false);
        // The object's updates may add records: the state is read anew each time.
        const auto state = [&data, object]()
        {
            const ObjectRecord* record = data.FindRecord(object);
            return record != nullptr ? record->state : uint8_t{0};
        };
        if ((state() & kStateStage1) != 0)
        {
            object->UpdateStage1(0);
        }
        if ((state() & kStateStage2) != 0)
        {
            object->UpdateStage2(elapsed);
        }
        if ((state() & kStateStage3) != 0)
        {
            object->UpdateStage3();
        }
        if ((state() & kStateStage4) != 0)
        {
            object->UpdateStage4();
        }
    }
    ObjectRecord* record = data.FindRecord(object);
    if (record == nullptr)
    {
        return;
    }
    if (elapsed > 0.0f)
    {
        // Update raises frameNumber before it schedules, so this stamp makes Schedule turn the
        // object down in the coming frame: stamped 42 during frame 41, it is skipped in frame 42.
        record->lastUpdateFrame = static_cast<int32_t>(data.frameNumber + 1);
    }
    data.StampUpdateTime(*record, time);
}

Object* Manager::GetObject(int32_t id) const
{
    const ObjectRecord* record = m_data->FindRecord(id);
    return record != nullptr ? record->object : nullptr;
}

size_t Manager::GetObjectCount() const
{
    return m_data->records.size();
}

// Record accessors

void Manager::SetStageEnabled(int32_t id, int32_t stage, bool enabled)
{
    ObjectRecord* record = m_data->FindRecord(id);
    if (record == nullptr || stage < 1 || stage > 4)
    {
        return;
    }
    // Relies on the four stage bits being consecutive: stage 3 gives kStateStage1 << 2.
    const uint8_t bit = static_cast<uint8_t>(kStateStage1 << (stage - 1));
    record->state = enabled ? (record->state | bit) : (record->state & ~bit);
}

namespace
{
void SetControl(ObjectRecord* record, uint8_t bit, bool set)
{
    if (record != nullptr)
    {
        record->control = set ? (record->control | bit) : (record->control & ~bit);
    }
}
}  // namespace

void Manager::SetLatentUpdates(int32_t id, bool allowed)
{
    ObjectRecord* record = m_data->FindRecord(id);
    // A call that changes nothing must stop here, or nonLatentCount would drift. While that count
    // is not zero, LatentAndViewChanges visits every record in each frame.
    if (record == nullptr || ((record->control & kControlLatentUpdates) != 0) == allowed)
    {
        return;
    }
    SetControl(record, kControlLatentUpdates, allowed);
    if (allowed)
    {
        --m_data->nonLatentCount;
    }
    else
    {
        ++m_data->nonLatentCount;
    }
}

void Manager::SetReportViewChanges(int32_t id, bool report)
{
    SetControl(m_data->FindRecord(id), kControlReportViewChanges, report);
}

void Manager::SetActivationPending(int32_t id, bool pending)
{
    SetControl(m_data->FindRecord(id), kControlActivationPending, pending);
}

void Manager::SetViewMaskBits(int32_t id, uint32_t bits, bool set)
{
    ObjectRecord* record = m_data->FindRecord(id);
    if (record != nullptr)
    {
        // Only the four view class bits are kept, because BoundsMask shifts the mask up by four
        // and the bits from 8 on belong to the seen proxies. This changes the record alone;
        // SetObjectVisible is what carries the mask to the proxy.
        bits &= kViewMaskBits;
        record->viewMask = set ? (record->viewMask | bits) : (record->viewMask & ~bits);
    }
}

void Manager::SetUpdatePriority(int32_t id, uint8_t priority)
{
    if (ObjectRecord* record = m_data->FindRecord(id))
    {
        record->updatePriority = priority;
    }
}

void Manager::SetSizeFactor(int32_t id, float sizeFactor)
{
    if (ObjectRecord* record = m_data->FindRecord(id))
    {
        record->sizeFactor = sizeFactor;
    }
}

void Manager::SetAnimatorFlags(int32_t id, uint8_t bits, bool set)
{
    if (ObjectRecord* record = m_data->FindRecord(id))
    {
        record->animatorFlags = static_cast<uint8_t>(set ? (record->animatorFlags | bits)
                                                         : (record->animatorFlags & ~bits));
    }
}

const ObjectRecord* Manager::GetRecord(int32_t id) const
{
    return m_data->FindRecord(id);
}

// Frame

bool Manager::Schedule(int32_t id, bool latent, bool force)
{
    Data& data = *m_data;
    ObjectRecord* record = data.FindRecord(id);
    // An object gets one entry a frame. Requests, several views and the latent pass may all ask
    // for it, and the first to succeed wins.
    if (record == nullptr || record->object == nullptr ||
        record->lastUpdateFrame == static_cast<int32_t>(data.frameNumber))
    {
        return false;
    }
    const float elapsed =
        static_cast<float>(std::max(0.0, data.totalTime - record->lastUpdateTime));
    const bool runUpdate = force || elapsed > 0.0f;
    // When no time has passed, as with dt 0, an object with stage 1 enabled still gets an entry,
    // but with runUpdate 0: UpdatePass then skips Update and runs the enabled stages. Other
    // objects are left out unless force is set.
    if (!runUpdate && (record->state & kStateStage1) == 0)
    {
        return false;
    }
    PendingUpdate entry;
    entry.id = id;
    entry.elapsed = elapsed;
    entry.updatePriority = record->updatePriority;
    entry.runUpdate = runUpdate ? 1 : 0;
    entry.latent = latent ? 1 : 0;
    data.pendingUpdates.push_back(entry);
    // The entry has taken the elapsed time, so counting restarts now: an object last updated at
    // 12.0 and scheduled at 12.5 gets 0.5 and counts on from 12.5.
    data.StampUpdateTime(*record, data.totalTime);
    record->lastUpdateFrame = static_cast<int32_t>(data.frameNumber);
    return true;
}

void Manager::AddToLists(ViewRenderLists& lists, Object* object, int32_t viewClass)
{
    const int32_t renderClass = object->GetRenderClass(viewClass);
    if (renderClass < 0 || renderClass >= kRenderClassCount)
    {
        dbFatalf("Viz object '%s' answered render class %d.", object->GetName(), renderClass);
    }
    lists.classes[static_cast<size_t>(renderClass)].push_back(object);
    if (renderClass <= kLastAnimatorRenderClass && object->IsAnimatorVisual())
    {
        lists.animatorVisuals.push_back(object);
    }
}

// A view that supplies a cull volume is queried by its planes, any other by its frustum, and the
// result tells which. Both buffers are shared scratch and hold only until the next query.
bool Manager::QueryView(const View& view, uint32_t mask)
{
    Data& data = *m_data;
    data.queryResults.clear();
    data.cullVolume.clear();
    if (view.GetCullVolume(data.cullVolume))
    {
        data.quadtree.QueryPlanes(data.cullVolume.data(),
                                  static_cast<uint32_t>(data.cullVolume.size()), mask,
                                  data.queryResults);
        return true;
    }
    data.quadtree.QueryFrustum(view.GetFrustum(), mask, data.queryResults);
    return false;
}

void Manager::CullView(View& view, ViewRenderLists& lists)
{
    Data& data = *m_data;
    const Math::Camera& camera = view.GetCamera();
    const Math::Vector3f position = camera.GetPosition();
    const float sizeCullFactor = view.GetSizeCullFactor();
    const float sizeCullDistance = view.GetSizeCullMinDistance();
    const float sizeCullDistanceSq = sizeCullDistance * sizeCullDistance;
    const int32_t viewClass = view.GetViewClass();
    if (viewClass < 0 || viewClass > 3)
    {
        dbFatalf("Viz view of class %d.", viewClass);
    }

    // One walk for both passes: the seen proxies with bit 8+c, the bounds proxies with bit c or
    // 4+c (shown or hidden). A walk's cells and order do not depend on its mask and the seen
    // pass moves no proxy, so each list holds what a walk of its own mask would find, in the
    // same order.
    QueryView(view, SeenBit(viewClass) | (1u << viewClass) | (1u << (4 + viewClass)));
    // For view class 1 the mask is 0x200 | 0x2 | 0x20, which is 0x222. The results are split
    // before any object is handled, so that the whole seen pass runs before the visibility pass.
    std::vector<Object*>& seen = data.seenScratch;
    std::vector<Object*>& found = data.foundScratch;
    seen.clear();
    found.clear();
    for (void* user : data.queryResults)
    {
        if (IsSeenProxyUser(user))
        {
            seen.push_back(SeenProxyObject(user));
        }
        else
        {
            found.push_back(ProxyObject(user));
        }
    }

    // Seen pass: objects seen by a view of this class whose old place is in view again.
    for (Object* object : seen)
    {
        const int32_t id = object->GetId();
        if (ObjectRecord* record = data.FindRecord(id))
        {
            // Clears the bits of all view classes. The visibility pass sets this view's bit again
            // if the object is still seen; one that has moved out of view gets this update and is
            // then no longer found by its old place.
            record->seenProxy->SetCategoryMask(0);
            Schedule(id, false, false);
        }
    }

    // Visibility pass: objects of this class, shown or hidden.
    for (Object* object : found)
    {
        const int32_t id = object->GetId();
        ObjectRecord* record = data.FindRecord(id);
        if (record == nullptr)
        {
            continue;
        }
        data.inView.push_back(object);
        if ((record->state & kStateShown) == 0)
        {
            continue;
        }
        const float distanceSq = Math::PointAABBDistanceSq(position, record->bounds);
        // The value -1 marks coverage as not yet computed, so the LOD step works it out only when
        // the size test did not.
        float coverage = -1.0f;
        if (sizeCullFactor != 0.0f && distanceSq >= sizeCullDistanceSq)
        {
            coverage = Math::Camera::ScreenCoverage(camera, BoxOf(record->bounds));
            // With scale 1, view factor 0.01 and coverage 0.008, a size factor of 1 gives 0.008
            // against 0.01 and the object is dropped, while a size factor of 2 gives 0.016 and
            // keeps it. Objects nearer than the minimum distance skip the test.
            if (data.sizeCullScale * sizeCullFactor >= record->sizeFactor * coverage)
            {
                continue;
            }
        }
        if (viewClass == kWorldView)
        {
            float lod = 0.0f;
            if (data.lodEnabled)
            {
                if (coverage < 0.0f)
                {
                    coverage = Math::Camera::ScreenCoverage(camera, BoxOf(record->bounds));
                }
                const float scaled = std::sqrt(distanceSq) * camera.GetFOV() * data.lodScale;
                // The value grows with distance and field of view and as coverage shrinks: at
                // distance 100, with FOV and scale both 1, coverage 0.05 gives 0.95 * 100 = 95.
                // From coverage 0.1 up it is 0.
                lod = coverage < kLODCoverageLimit ? (1.0f - coverage) * scaled : 0.0f;
            }
            object->SetLOD(lod);
        }
        // An id joins the tracked list when it goes from neither bit to in view.
        // LatentAndViewChanges drops it once both bits are clear.
        if ((record->state & (kStateInView | kStateInViewLastFrame)) == 0)
        {
            data.viewTracked.push_back(id);
        }
        record->state |= kStateInView;
        record->seenProxy->SetCategoryMask(record->seenProxy->GetCategoryMask() |
                                           SeenBit(viewClass));
        {
            std::lock_guard<Plat::RecursiveMutex> lock(data.quadtreeLock);
            // Remembers where the object is seen now, so that the seen pass of a later frame can
            // find it by this box even after it has moved.
            record->seenProxy->SetBounds(record->boundsProxy->GetBox());
        }
        AddToLists(lists, object, viewClass);
        Schedule(id, false, false);
    }

    // Force-update pass: in view or not.
    const std::vector<int32_t> forced = data.forceUpdates;
    for (int32_t id : forced)
    {
        const ObjectRecord* record = data.FindRecord(id);
        if (record != nullptr && (record->viewMask & (1u << viewClass)) != 0 &&
            (record->state & kStateShown) != 0)
        {
            Schedule(id, false, false);
        }
    }
}

// Gives latent updates to objects that have waited long enough and reports changes of visibility.
// The short path visits one record in ten and the tracked ids; the full path visits them all.
void Manager::LatentAndViewChanges()
{
    Data& data = *m_data;
    data.latentPhase = (data.latentPhase + 1) % kLatentPhases;
    data.latentCount = 0;
    std::vector<int32_t>& tracked = data.viewTracked;
    // The merge below needs ascending ids, and a repeated id would make it visit a record twice.
    std::sort(tracked.begin(), tracked.end());
    tracked.erase(std::unique(tracked.begin(), tracked.end()), tracked.end());
    // A record does something here only when it is of this frame's phase, has been waiting
    // 15 seconds, has latent updates off or has an in-view bit set. Unless the floor or the
    // count says that the second or third may occur, the phase's records and the tracked ones
    // are visited, in id order, and every other record is left as the pass would leave it.
    const bool everyRecord =
        data.nonLatentCount != 0 || data.totalTime - data.latentFloor >= kLatentLimit;
    if (everyRecord)
    {
        // Rebuilt from the records as they are visited, which is the one place where the floor can
        // rise. Records added by callbacks meanwhile lower it through AppendRecord.
        data.latentFloor = std::numeric_limits<double>::infinity();
        tracked.clear();
        for (size_t i = 0; i < data.records.size(); ++i)
        {
            LatentAndViewChange(i);
            const ObjectRecord& record = data.records[i];
            data.latentFloor = std::min(data.latentFloor, record.lastUpdateTime);
            if ((record.state & (kStateInView | kStateInViewLastFrame)) != 0)
            {
                tracked.push_back(static_cast<int32_t>(i));
            }
        }
        return;
    }
    size_t phased = data.latentPhase;
    size_t next = 0;
    for (;;)
    {
        const size_t trackedId =
            next < tracked.size() ? static_cast<size_t>(tracked[next]) : SIZE_MAX;
        // Merges two ascending sequences, with SIZE_MAX standing for an exhausted one. In phase 3,
        // with 20 records and tracked ids 5 and 13, the visits are 3, 5 and 13; both cursors move
        // on at 13, so it is visited once.
        const size_t i = std::min(phased < data.records.size() ? phased : SIZE_MAX, trackedId);
        if (i == SIZE_MAX)
        {
            break;
        }
        if (i == phased)
        {
            phased += kLatentPhases;
        }
        if (i == trackedId)
        {
            ++next;
        }
        if (i < data.records.size())
        {
            LatentAndViewChange(i);
        }
    }
    // An id stays while either bit is set, because the frame in which the object goes out of view
    // must still visit it to call Hide.
    std::erase_if(tracked,
                  [&data](int32_t id)
                  {
                      const ObjectRecord* record = data.FindRecord(id);
                      return record == nullptr ||
                             (record->state & (kStateInView | kStateInViewLastFrame)) == 0;
                  });
}

void Manager::LatentAndViewChange(size_t i)
{
    Data& data = *m_data;
    ObjectRecord* record = &data.records[i];
    if ((record->control & kControlLatentUpdates) != 0)
    {
        const double elapsed = std::max(0.0, data.totalTime - record->lastUpdateTime);
        // A shown object must wait more than 5 seconds, a hidden one more than 0, and then for its
        // phase; from 15 seconds on the phase no longer matters. Shown id 23 is scheduled in phase
        // 3 after 6 seconds, and in any phase after 15.
        const double threshold = (record->state & kStateShown) != 0 ? kShownLatentFloor : 0.0;
        if (elapsed > threshold &&
            (i % kLatentPhases == data.latentPhase || elapsed >= kLatentLimit))
        {
            if (Schedule(static_cast<int32_t>(i), true, true))
            {
                ++data.latentCount;
            }
        }
    }
    else
    {
        // With latent updates off, time spent out of view is discarded frame by frame, so the next
        // update does not receive it all as one large step.
        data.StampUpdateTime(*record, data.totalTime);
    }
    if ((record->control & kControlReportViewChanges) != 0)
    {
        const bool now = (record->state & kStateInView) != 0;
        const bool before = (record->state & kStateInViewLastFrame) != 0;
        // The first bit was set by this frame's culling, the second holds the last reported
        // answer. Seen, seen, not seen therefore gives Show, nothing, Hide. Both outcomes clear
        // kStateInView so that the next culling starts afresh.
        if (now != before)
        {
            record->state = now ? (record->state | kStateInViewLastFrame)
                                : (record->state & ~kStateInViewLastFrame);
            record->state &= ~kStateInView;
            // Show and Hide may add records: the record is not used after them.
            Object* object = record->object;
            if (now)
            {
                object->Show();
            }
            else
            {
                object->Hide();
            }
            return;
        }
        record->state &= ~kStateInView;
    }
}

// Update and stage 1 run together for each object; after that, each stage goes through the list
// before the next begins. Observers come between stages 2 and 3, so the later stages can build on
// what they did. Update and stages 1 and 2 start at first, but stages 3 and 4 at 0, so a late pass
// runs those two over the whole frame's list.
void Manager::UpdatePass(size_t first, bool tellObservers, float dt)
{
    Data& data = *m_data;
    // The list may grow while it is walked: its size is read at every step.
    const auto objectAt = [&data](size_t i, uint8_t stageBit) -> Object*
    {
        // Looked up by id for each call, since an earlier call may have moved the records or
        // switched a stage off.
        const ObjectRecord* record = data.FindRecord(data.pendingUpdates[i].id);
        if (record == nullptr || record->object == nullptr ||
            (stageBit != 0 && (record->state & stageBit) == 0))
        {
            return nullptr;
        }
        return record->object;
    };
    for (size_t i = first; i < data.pendingUpdates.size(); ++i)
    {
        // A copy, because an update may grow the list and a reference into the vector would then
        // dangle.
        const PendingUpdate entry = data.pendingUpdates[i];
        if (entry.runUpdate != 0)
        {
            if (Object* object = objectAt(i, 0))
            {
                object->Update(entry.elapsed, entry.latent != 0);
            }
        }
        if (Object* object = objectAt(i, kStateStage1))
        {
            object->UpdateStage1(0);
        }
    }
    for (size_t i = first; i < data.pendingUpdates.size(); ++i)
    {
        if (Object* object = objectAt(i, kStateStage2))
        {
            object->UpdateStage2(data.pendingUpdates[i].elapsed);
        }
    }
    if (tellObservers)
    {
        TellObservers(data.observers, [dt](Observer& observer) { observer.OnUpdate(dt); });
    }
    for (size_t i = 0; i < data.pendingUpdates.size(); ++i)
    {
        if (Object* object = objectAt(i, kStateStage3))
        {
            object->UpdateStage3();
        }
    }
    for (size_t i = 0; i < data.pendingUpdates.size(); ++i)
    {
        if (Object* object = objectAt(i, kStateStage4))
        {
            object->UpdateStage4();
        }
        ObjectRecord* record = data.FindRecord(data.pendingUpdates[i].id);
        if (record != nullptr && (record->control & kControlActivationPending) != 0)
        {
            record->control &= ~kControlActivationPending;
            record->object->SetActive(false);
        }
    }
}

// Gives objects named through AddLateVisibility a place in this frame's lists although culling is
// over: each active view tests their bounds directly, without the quadtree.
void Manager::LateVisibility(float dt)
{
    Data& data = *m_data;
    if (data.lateVisibility.empty())
    {
        return;
    }
    // Entries from here on are the late ones. UpdatePass starts its Update calls there, so objects
    // updated earlier do not get a second one.
    const size_t first = data.pendingUpdates.size();
    for (ViewEntry& entry : data.views)
    {
        View& view = *entry.view;
        if (!view.IsActive())
        {
            continue;
        }
        const int32_t viewClass = view.GetViewClass();
        data.cullVolume.clear();
        const bool useVolume = view.GetCullVolume(data.cullVolume);
        const Math::Frustum& frustum = view.GetFrustum();
        const std::vector<Object*> late = data.lateVisibility;
        for (Object* object : late)
        {
            const ObjectRecord* record = data.FindRecord(object);
            if (record == nullptr || (record->viewMask & (1u << viewClass)) == 0)
            {
                continue;
            }
            const bool inside =
                useVolume ? Math::PlanesIntersectBox(data.cullVolume.data(),
                                                     static_cast<uint32_t>(data.cullVolume.size()),
                                                     object->GetBounds())
                          : Math::FrustumIntersectsBox(frustum, object->GetBounds());
            if (!inside)
            {
                continue;
            }
            const int32_t renderClass = object->GetRenderClass(viewClass);
            if (renderClass >= 0 && renderClass < kRenderClassCount)
            {
                const std::vector<Object*>& list =
                    entry.lists->classes[static_cast<size_t>(renderClass)];
                // CullView may have found the object already, or it may be named twice in
                // lateVisibility; either way it must not stand on the list twice.
                if (std::find(list.begin(), list.end(), object) != list.end())
                {
                    continue;
                }
            }
            // Schedule turns down an object already updated this frame, yet the object still joins
            // the view's lists.
            Schedule(object->GetId(), false, false);
            AddToLists(*entry.lists, object, viewClass);
        }
    }
    if (data.pendingUpdates.size() > first)
    {
        UpdatePass(first, false, dt);
    }
    data.lateVisibility.clear();
}

// The order of the steps matters: destructions come first so that nothing dead is scheduled, and
// latent work follows culling because it reads the in-view bits and leaves out what the views have
// scheduled.
void Manager::Update(float dt)
{
    Data& data = *m_data;
    ++data.frameNumber;
    // The negated test turns a NaN into 0 as well as a negative step, so totalTime cannot run
    // backwards.
    if (!(dt > 0.0f))
    {
        dt = 0.0f;
    }
    data.remap.clear();
    DestroyQueued();
    data.previousTotalTime = data.totalTime;
    data.totalTime += static_cast<double>(dt);
    const size_t requests = data.updateRequests.size();
    data.pendingUpdates.clear();
    data.inView.clear();

    // Taken out of the member so that requests made during this frame's updates collect for the
    // next one. Clearing each flag below lets RequestUpdate accept the id again.
    const std::vector<int32_t> requested = std::move(data.updateRequests);
    data.updateRequests.clear();
    for (int32_t id : requested)
    {
        ObjectRecord* record = data.FindRecord(id);
        if (record == nullptr)
        {
            continue;
        }
        record->control &= ~kControlUpdateRequested;
        if ((record->state & kStateDestroyQueued) == 0)
        {
            Schedule(id, false, true);
        }
    }

    for (size_t i = 0; i < data.views.size(); ++i)
    {
        ViewEntry& entry = data.views[i];
        View::ClearLists(*entry.lists);
        entry.view->PrepareFrame();
        if (entry.view->IsActive())
        {
            CullView(*entry.view, *entry.lists);
        }
    }

    // Several views may have found the same object; sorting by id puts the repeats side by side
    // for unique.
    std::sort(data.inView.begin(), data.inView.end(),
              [](const Object* a, const Object* b) { return a->GetId() < b->GetId(); });
    data.inView.erase(std::unique(data.inView.begin(), data.inView.end()), data.inView.end());

    LatentAndViewChanges();

    const auto byPriority = [](const PendingUpdate& a, const PendingUpdate& b)
    { return a.updatePriority < b.updatePriority; };
    // Most frames hold one priority: a sorted list is left as it is (the stable sort would be).
    if (!std::is_sorted(data.pendingUpdates.begin(), data.pendingUpdates.end(), byPriority))
    {
        // Lower values run first, and equal ones keep the order in which they were scheduled:
        // priorities 2, 1, 2 become 1 and then both 2s in their old order.
        std::stable_sort(data.pendingUpdates.begin(), data.pendingUpdates.end(), byPriority);
    }
    UpdatePass(0, true, dt);

    // The update count is taken before LateVisibility and leaves out late entries, while the
    // in-view count at the end includes late objects.
    StatGraph::ChannelSubmit(data.forceUpdatesChannel, static_cast<float>(requests));
    StatGraph::ChannelSubmit(data.objectUpdatesChannel,
                             static_cast<float>(data.pendingUpdates.size()));
    StatGraph::ChannelSubmit(data.observerUpdatesChannel,
                             static_cast<float>(data.observers.size()));
    StatGraph::ChannelSubmit(data.objectsChannel, static_cast<float>(data.records.size()));
    StatGraph::ChannelSubmit(data.latentUpdatesChannel, static_cast<float>(data.latentCount));

    LateVisibility(dt);

    size_t inView = 0;
    for (const ViewEntry& entry : data.views)
    {
        inView += View::CountObjects(*entry.lists);
    }
    StatGraph::ChannelSubmit(data.objectsInViewChannel, static_cast<float>(inView));
}

// Uses the lists the last Update left, between the view's BeginRender and EndRender, and returns
// the answer of the latter. A view that was not added is not called and gives false.
bool Manager::RenderView(View* view)
{
    for (ViewEntry& entry : m_data->views)
    {
        if (entry.view == view)
        {
            view->BeginRender();
            view->Render(*entry.lists);
            return view->EndRender();
        }
    }
    return false;
}

void Manager::SetAggressiveCulling(bool aggressive)
{
    if (aggressive == m_data->aggressiveCulling)
    {
        return;
    }
    m_data->aggressiveCulling = aggressive;
    for (const ViewEntry& entry : m_data->views)
    {
        entry.view->SetAggressiveCulling(aggressive);
    }
}

bool Manager::IsAggressiveCulling() const
{
    return m_data->aggressiveCulling;
}

void Manager::SetLODEnabled(bool enabled)
{
    m_data->lodEnabled = enabled;
}

bool Manager::IsLODEnabled() const
{
    return m_data->lodEnabled;
}

void Manager::FinishLoading()
{
    Data& data = *m_data;
    std::vector<Object*> pending;
    // Activating an object may flag others, so rounds repeat until one finds no flag. The objects
    // are collected first because SetActive may add records, which would invalidate a loop over
    // them.
    for (;;)
    {
        pending.clear();
        for (ObjectRecord& record : data.records)
        {
            if ((record.control & kControlActivationPending) != 0 && record.object != nullptr)
            {
                pending.push_back(record.object);
            }
            record.control &= ~kControlActivationPending;
        }
        if (pending.empty())
        {
            return;
        }
        for (Object* object : pending)
        {
            object->SetActive(true);
        }
    }
}

double Manager::GetTotalTime() const
{
    return m_data->totalTime;
}

uint32_t Manager::GetFrameNumber() const
{
    return m_data->frameNumber;
}

// Takes registered objects only. Repeats may enter the list, since LateVisibility skips an object
// that is already on a view's list.
void Manager::AddLateVisibility(Object* object)
{
    if (m_data->FindRecord(object) != nullptr)
    {
        m_data->lateVisibility.push_back(object);
    }
}
}  // namespace Viz
