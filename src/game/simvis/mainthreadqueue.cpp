/*
 * Carries work from the posting threads to the main thread through lock-free lists. A post
 * allocates an item, raises that list's atomic count and pushes the item; Run later takes the
 * items oldest first and executes or counts them. MainThreadQueue holds the calls and area
 * destructions and owns an optional TerrainDeformationQueue, which keeps creates, removes, options
 * and values in separate lists. Order therefore holds within one kind of request, while the order
 * between kinds is fixed by Run.
 */
#include "game/simvis/mainthreadqueue.h"

#include <algorithm>
#include <utility>

#include "engine/corvane/world.h"
#include "game/dirt/terrainvis.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/animator/animatorrequest.h"

// ---- the terrain deformation queue ----

struct TerrainDeformationQueue::CreateItem : Plat::InterlockedList::Item
{
    uint32_t simulationID = 0;
    CreateRequest request;
};

struct TerrainDeformationQueue::RemoveItem : Plat::InterlockedList::Item
{
    uint32_t simulationID = 0;
};

struct TerrainDeformationQueue::OptionItem : Plat::InterlockedList::Item
{
    uint8_t option = 0;
};

struct TerrainDeformationQueue::ValueItem : Plat::InterlockedList::Item
{
    uint32_t first = 0;
    uint32_t second = 0;
    float value = 0.0f;
};

namespace
{
// Takes every item of the list, oldest first, each once, and hands it to `take` (which owns
// it from then on).
template <class ItemType, class Take>
void TakeInOrder(Plat::InterlockedList& list, std::atomic<uint32_t>& count, Take take)
{
    // The list is emptied in one step, so items pushed while this loop runs stay for the next
    // flush.
    Plat::InterlockedList::Item* item = list.flushInPushOrder();
    while (item != nullptr)
    {
        // The link is read before the item is handed over, because `take` may destroy it.
        Plat::InterlockedList::Item* next = item->next;
        // Lowered before the item runs, so an item being executed no longer counts as pending.
        count.fetch_sub(1);
        // The cast is unchecked: ItemType must be the one type pushed onto this list.
        take(std::unique_ptr<ItemType>(static_cast<ItemType*>(item)));
        item = next;
    }
}

template <class ItemType>
void DropAll(Plat::InterlockedList& list, std::atomic<uint32_t>& count)
{
    // The empty callback lets the unique_ptr go out of scope, which frees the item without running
    // it.
    TakeInOrder<ItemType>(list, count, [](std::unique_ptr<ItemType>) {});
}
}  // namespace

TerrainDeformationQueue::TerrainDeformationQueue(TerrainVis* terrain, Receiver* receiver)
    : m_terrain(terrain), m_receiver(receiver)
{
}

TerrainDeformationQueue::~TerrainDeformationQueue()
{
    // The receiver is not told about the handles dropped here. The lists hold raw pointers
    // released at push time, so their items have to be freed explicitly.
    m_live.clear();
    DropAll<CreateItem>(m_creates, m_createCount);
    DropAll<RemoveItem>(m_removes, m_removeCount);
    DropAll<OptionItem>(m_options, m_optionCount);
    DropAll<ValueItem>(m_values, m_valueCount);
}

void TerrainDeformationQueue::RequestCreate(uint32_t simulationID, CreateRequest request)
{
    auto item = std::make_unique<CreateItem>();
    item->simulationID = simulationID;
    item->request = std::move(request);
    // Counted before the push: in the other order Run could take the item and subtract first,
    // wrapping a count of 0 to 4294967295. The other requests and posts keep the same order.
    m_createCount.fetch_add(1);
    m_creates.push(item.release());
}

void TerrainDeformationQueue::RequestRemove(uint32_t simulationID)
{
    auto item = std::make_unique<RemoveItem>();
    item->simulationID = simulationID;
    m_removeCount.fetch_add(1);
    m_removes.push(item.release());
}

void TerrainDeformationQueue::RequestOption(uint8_t option)
{
    auto item = std::make_unique<OptionItem>();
    item->option = option;
    m_optionCount.fetch_add(1);
    m_options.push(item.release());
}

void TerrainDeformationQueue::RequestValue(uint32_t first, uint32_t second, float value)
{
    // Checked on the requesting thread, so HasValueReceiver must tolerate calls from there. A
    // refused value costs no allocation and leaves only its count.
    if (!m_enabled || m_receiver == nullptr || !m_receiver->HasValueReceiver())
    {
        m_refusedValues.fetch_add(1);
        return;
    }
    auto item = std::make_unique<ValueItem>();
    item->first = first;
    item->second = second;
    item->value = value;
    m_valueCount.fetch_add(1);
    m_values.push(item.release());
}

// Creates run before removes, so a create and a remove of id 7 that both wait when Run starts make
// the deformation, advance it once by dt and then remove it. With removes first, the remove would
// find nothing and the deformation would stay live.
void TerrainDeformationQueue::Run(float dt)
{
    TakeInOrder<CreateItem>(
        m_creates, m_createCount,
        [this](std::unique_ptr<CreateItem> item)
        {
            auto handle = std::make_unique<Handle>();
            // The handle is made even without a receiver: it keeps kEmptyID as its terrain id but
            // is live, so a later remove still finds it.
            handle->simulationID = item->simulationID;
            if (m_receiver != nullptr)
            {
                handle->terrainID = m_receiver->CreateDeformation(item->request);
                if (item->request.setOption)
                {
                    // The option needs the id that CreateDeformation just returned, so it can't be
                    // set earlier.
                    m_receiver->SetDeformationOption(handle->terrainID, kCreateOption);
                }
            }
            else
            {
                ++m_counts.withoutTerrain;
            }
            handle->valid = true;
            m_live.push_back(std::move(handle));
            ++m_counts.created;
        });
    if (m_receiver != nullptr)
    {
        m_receiver->AdvanceDeformations(dt);
    }
    ++m_counts.advances;
    TakeInOrder<RemoveItem>(m_removes, m_removeCount,
                            [this](std::unique_ptr<RemoveItem> item)
                            {
                                const auto found = std::find_if(
                                    m_live.begin(), m_live.end(),
                                    [&item](const std::unique_ptr<Handle>& handle)
                                    { return handle->simulationID == item->simulationID; });
                                // An id that is not live is counted and otherwise ignored; the
                                // receiver is not called.
                                if (found == m_live.end())
                                {
                                    ++m_counts.unknownRemoves;
                                    return;
                                }
                                if (m_receiver != nullptr)
                                {
                                    m_receiver->RemoveDeformation((*found)->terrainID);
                                }
                                else
                                {
                                    ++m_counts.withoutTerrain;
                                }
                                // The last handle takes the removed one's place.
                                *found = std::move(m_live.back());
                                // Handles don't keep their order: removing the first of 1, 2, 3
                                // leaves 3, 2. If the removed handle is the last one, the move
                                // assigns it to itself, which unique_ptr survives, and this line
                                // destroys it.
                                m_live.pop_back();
                                ++m_counts.removed;
                            });
    TakeInOrder<OptionItem>(m_options, m_optionCount,
                            [this](std::unique_ptr<OptionItem> item)
                            {
                                if (m_receiver != nullptr)
                                {
                                    m_receiver->SetGlobalOption(item->option);
                                }
                                else
                                {
                                    ++m_counts.withoutTerrain;
                                }
                                ++m_counts.options;
                            });
    TakeInOrder<ValueItem>(m_values, m_valueCount,
                           [this](std::unique_ptr<ValueItem> item)
                           {
                               // Asked again because the receiver may have stopped taking values
                               // since the request was queued. The value is counted as run either
                               // way.
                               if (m_receiver != nullptr && m_receiver->HasValueReceiver())
                               {
                                   m_receiver->ReceiveValue(item->first, item->second, item->value);
                               }
                               ++m_counts.values;
                           });
}

// The handle is a heap object of its own, so the pointer stays valid while m_live grows or is
// reordered, until that deformation is removed or the queue is destroyed.
const TerrainDeformationQueue::Handle* TerrainDeformationQueue::FindDeformation(
    uint32_t simulationID) const
{
    for (const std::unique_ptr<Handle>& handle : m_live)
    {
        if (handle->simulationID == simulationID)
        {
            return handle.get();
        }
    }
    return nullptr;
}

uint32_t TerrainDeformationQueue::GetPendingCount() const
{
    // Four separate loads: while other threads post, the sum need not match any single moment.
    return m_createCount.load() + m_removeCount.load() + m_optionCount.load() + m_valueCount.load();
}

TerrainDeformationQueue::Counts TerrainDeformationQueue::GetCounts() const
{
    Counts counts = m_counts;
    // Refusals happen on requesting threads and have their own atomic, so they are merged into the
    // copy here.
    counts.refusedValues = m_refusedValues.load();
    return counts;
}

// ---- the main-thread queue ----

struct MainThreadQueue::CallItem : Plat::InterlockedList::Item
{
    std::function<void()> call;
};

struct MainThreadQueue::AreaItem : Plat::InterlockedList::Item
{
    Math::Vector3f centre;
    float radius = 0.0f;
};

MainThreadQueue::MainThreadQueue() = default;

MainThreadQueue::~MainThreadQueue()
{
    m_deformations.reset();
    DropAll<AreaItem>(m_areas, m_areaCount);
    DropAll<CallItem>(m_calls, m_callCount);
}

void MainThreadQueue::Post(Function function, void* argument)
{
    // This has to be checked before wrapping: the lambda below is never empty, so the other
    // overload would accept it and Run would call through null.
    if (function == nullptr)
    {
        return;
    }
    // Only the pointer is captured, so what it points to must live until Run has made the call.
    Post([function, argument] { function(argument); });
}

void MainThreadQueue::Post(std::function<void()> call)
{
    // Invoking an empty std::function throws, so it is turned away here, before it reaches Run.
    if (!call)
    {
        return;
    }
    auto item = std::make_unique<CallItem>();
    item->call = std::move(call);
    m_callCount.fetch_add(1);
    m_calls.push(item.release());
}

void MainThreadQueue::PostAreaDestruction(const Math::Vector3f& centre, float radius)
{
    auto item = std::make_unique<AreaItem>();
    item->centre = centre;
    item->radius = radius;
    m_areaCount.fetch_add(1);
    m_areas.push(item.release());
}

void MainThreadQueue::DestroyVisualsInSphere(const Math::Vector3f& centre, float radius)
{
    PostAreaDestruction(centre, radius);
}

void MainThreadQueue::CreateTerrainDeformation(uint32_t deformationID, std::string_view name,
                                               const Math::Vector3f& from, const Math::Vector3f& to,
                                               float value, dca::Key key, int32_t flags)
{
    // The drop counter is a plain integer, which is why the record functions belong on the main
    // thread, unlike the posts.
    if (m_deformations == nullptr)
    {
        ++m_droppedDeformationRecords;
        return;
    }
    TerrainDeformationQueue::CreateRequest request;
    // Copied into a string, because the request waits for Run and may outlive the text behind the
    // view.
    request.name = name;
    request.from = from;
    request.to = to;
    request.value = value;
    request.key = key;
    // The flag word is unpacked here, so receivers see separate booleans and need not know the bit
    // layout.
    request.flags[0] = (flags & AnimatorRequest::kDeformationFlag0) != 0;
    request.flags[1] = (flags & AnimatorRequest::kDeformationFlag1) != 0;
    request.flags[2] = (flags & AnimatorRequest::kDeformationFlag2) != 0;
    request.setOption = (flags & AnimatorRequest::kDeformationSetOption) != 0;
    m_deformations->RequestCreate(deformationID, std::move(request));
}

void MainThreadQueue::RemoveTerrainDeformation(uint32_t deformationID)
{
    if (m_deformations == nullptr)
    {
        ++m_droppedDeformationRecords;
        return;
    }
    m_deformations->RequestRemove(deformationID);
}

void MainThreadQueue::SetTerrainDeformationOption(uint8_t option)
{
    if (m_deformations == nullptr)
    {
        ++m_droppedDeformationRecords;
        return;
    }
    m_deformations->RequestOption(option);
}

void MainThreadQueue::SetTerrainDeformationValue(uint32_t firstWord, uint32_t secondWord,
                                                 float value)
{
    if (m_deformations == nullptr)
    {
        ++m_droppedDeformationRecords;
        return;
    }
    m_deformations->RequestValue(firstWord, secondWord, value);
}

void MainThreadQueue::CreateTerrainDeformationQueue(World& world)
{
    // The cast gives null for a missing terrain or one of another type. The queue is created all
    // the same and, having no receiver, counts requests and refuses values.
    CreateTerrainDeformationQueue(dynamic_cast<TerrainVis*>(world.GetTerrain()), nullptr);
}

void MainThreadQueue::CreateTerrainDeformationQueue(TerrainVis* terrain,
                                                    TerrainDeformationQueue::Receiver* receiver)
{
    // The new queue is built before the old one is destroyed; the old one's live handles and
    // pending requests are not carried over.
    m_deformations = std::make_unique<TerrainDeformationQueue>(terrain, receiver);
}

// Only the dispatcher's records execute here. What they put into this queue's lists waits for the
// next Run.
void MainThreadQueue::RunAnimatorDispatch(ActorAnimator& sink)
{
    AnimatorDispatch& dispatch = AnimatorDispatch::Instance();
    dispatch.HandOver();
    dispatch.Execute(sink);
}

void MainThreadQueue::Run(float dt)
{
    // Deformations go first and calls last, so a posted call sees this frame's deformations
    // already applied. A deformation requested by a call waits for the next Run.
    if (m_deformations != nullptr)
    {
        m_deformations->Run(dt);
    }
    TakeInOrder<AreaItem>(m_areas, m_areaCount,
                          [this](std::unique_ptr<AreaItem>) { ++m_areasRun; });
    // A call may post further calls: they run in this Run too.
    while (!m_calls.empty())
    {
        // Each pass takes what is waiting now, and calls posted meanwhile go to the next pass. The
        // loop ends only when a pass adds nothing, so a call must not repost itself
        // unconditionally.
        TakeInOrder<CallItem>(m_calls, m_callCount,
                              [](std::unique_ptr<CallItem> item) { item->call(); });
    }
}

void MainThreadQueue::Finish(ActorAnimator& sink)
{
    // The flush comes first because executing the records fills the lists that Run empties; the
    // other way round, that work would be left waiting. The frame time of 0 lets Run do it without
    // moving deformations forward in time.
    AnimatorDispatch::Instance().Flush(sink);
    Run(0.0f);
}
