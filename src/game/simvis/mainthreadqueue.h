#pragma once

// The game session's queue of work for the main thread. Three kinds wait in it: calls that
// presentation code posts, the area destructions of visuals and, once a scenario is loaded,
// the terrain deformation requests. The simulation never posts here itself: its main-thread
// work crosses on the animator dispatch queue, and executing those records on the main thread
// fills these lists. The session runs the queue once per rendered frame with the frame time.
//
// Posting and requesting are safe from any thread (lock-free lists with atomic counts); Run,
// the creation of the deformation queue and the destruction run on the main thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/vector.h"
#include "engine/platform/interlockedlist.h"
#include "engine/util/dcakey.h"

class ActorAnimator;
class TerrainVis;
class World;

// The requests of the simulation's terrain deformations, carried to the terrain. A deformation
// is named by the id the simulation gave it (from its own counter); the terrain's own id for
// it lives in the handle kept here.
// The terrain's id of a deformation (two words).
struct TerrainDeformationID
{
    int32_t first = -1;
    int32_t second = -1;
    friend bool operator==(const TerrainDeformationID&, const TerrainDeformationID&) = default;
};

class TerrainDeformationQueue
{
public:
    using DeformationID = TerrainDeformationID;
    // The id every new handle starts with.
    static constexpr DeformationID kEmptyID{};
    // The option the create request's fourth flag sets on the new deformation.
    static constexpr int32_t kCreateOption = 16;

    struct CreateRequest
    {
        std::string name;
        Math::Vector3f from;
        Math::Vector3f to;
        float value = 0.0f;
        dca::Key key = dca::Key::INVALID;
        bool flags[3] = {false, false, false};
        bool setOption = false;  // the fourth flag
    };

    // A deformation whose create request has executed.
    struct Handle
    {
        uint32_t simulationID = 0;
        DeformationID terrainID = kEmptyID;
        bool valid = false;
    };

    // The terrain's side of the deformations. Every operation does nothing by default; a
    // terrain without a value receiver refuses value requests.
    class Receiver
    {
    public:
        virtual ~Receiver() = default;
        virtual DeformationID CreateDeformation(const CreateRequest& /*request*/) { return {}; }
        virtual void SetDeformationOption(const DeformationID& /*id*/, int32_t /*option*/) {}
        virtual void AdvanceDeformations(float /*dt*/) {}
        virtual void RemoveDeformation(const DeformationID& /*id*/) {}
        virtual void SetGlobalOption(uint8_t /*option*/) {}
        virtual bool HasValueReceiver() const { return false; }
        virtual void ReceiveValue(uint32_t /*first*/, uint32_t /*second*/, float /*value*/) {}
    };

    // What reached the queue and what it ran.
    struct Counts
    {
        uint32_t created = 0;
        uint32_t removed = 0;
        uint32_t options = 0;
        uint32_t values = 0;
        uint32_t advances = 0;
        uint32_t refusedValues = 0;   // disabled queue or no value receiver
        uint32_t unknownRemoves = 0;  // no live deformation of that id
        uint32_t withoutTerrain = 0;  // requests run while the terrain has no receiver
    };

    // `terrain`: the world's terrain (may be null); `receiver`: its deformation side, null when
    // it has none (requests are then only counted).
    TerrainDeformationQueue(TerrainVis* terrain, Receiver* receiver);
    // Live handles go without asking the terrain; pending requests are dropped unrun.
    ~TerrainDeformationQueue();
    TerrainDeformationQueue(const TerrainDeformationQueue&) = delete;
    TerrainDeformationQueue& operator=(const TerrainDeformationQueue&) = delete;

    // Requests (any thread).
    void RequestCreate(uint32_t simulationID, CreateRequest request);
    void RequestRemove(uint32_t simulationID);
    void RequestOption(uint8_t option);
    // Queues nothing while disabled or without a value receiver.
    void RequestValue(uint32_t first, uint32_t second, float value);

    // Main thread: creates, advances by dt, removes, then the options and the values.
    void Run(float dt);

    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }
    TerrainVis* GetTerrain() const { return m_terrain; }
    // The live deformation of a simulation id; null when none.
    const Handle* FindDeformation(uint32_t simulationID) const;
    size_t GetLiveCount() const { return m_live.size(); }
    uint32_t GetPendingCount() const;
    Counts GetCounts() const;

private:
    struct CreateItem;
    struct RemoveItem;
    struct OptionItem;
    struct ValueItem;

    TerrainVis* m_terrain;
    Receiver* m_receiver;
    std::vector<std::unique_ptr<Handle>> m_live;
    std::atomic<bool> m_enabled{true};
    Plat::InterlockedList m_creates;
    Plat::InterlockedList m_removes;
    Plat::InterlockedList m_options;
    Plat::InterlockedList m_values;
    std::atomic<uint32_t> m_createCount{0};
    std::atomic<uint32_t> m_removeCount{0};
    std::atomic<uint32_t> m_optionCount{0};
    std::atomic<uint32_t> m_valueCount{0};
    Counts m_counts;  // main thread; refused values are counted in m_refusedValues
    std::atomic<uint32_t> m_refusedValues{0};
};

class MainThreadQueue
{
public:
    using Function = void (*)(void* argument);

    MainThreadQueue();
    // Pending calls and area destructions are dropped unrun.
    ~MainThreadQueue();
    MainThreadQueue(const MainThreadQueue&) = delete;
    MainThreadQueue& operator=(const MainThreadQueue&) = delete;

    // Presentation code's calls, run by Run in the order posted; a null function (or an empty
    // one) posts nothing. Any thread.
    void Post(Function function, void* argument);
    void Post(std::function<void()> call);
    // A sphere whose visual-only visuals die (any thread). Counted and dropped by Run until the
    // visuals can be killed by area.
    void PostAreaDestruction(const Math::Vector3f& centre, float radius);

    // The main-thread records of the animator dispatch queue, as its sink receives them (the
    // presentation's sink forwards each here, same name and arguments). The deformation ones
    // go to the deformation queue; without one (no scenario loaded) they are counted and
    // dropped.
    void DestroyVisualsInSphere(const Math::Vector3f& centre, float radius);
    void CreateTerrainDeformation(uint32_t deformationID, std::string_view name,
                                  const Math::Vector3f& from, const Math::Vector3f& to, float value,
                                  dca::Key key, int32_t flags);
    void RemoveTerrainDeformation(uint32_t deformationID);
    void SetTerrainDeformationOption(uint8_t option);
    void SetTerrainDeformationValue(uint32_t firstWord, uint32_t secondWord, float value);
    uint32_t GetDroppedDeformationRecords() const { return m_droppedDeformationRecords; }

    // Replaces the deformation queue by one for the world's terrain (which has no deformation
    // receiver yet), or for a terrain and its receiver.
    void CreateTerrainDeformationQueue(World& world);
    void CreateTerrainDeformationQueue(TerrainVis* terrain,
                                       TerrainDeformationQueue::Receiver* receiver);
    // Drops the deformation queue (its requests unrun) when its terrain goes.
    void DestroyTerrainDeformationQueue() { m_deformations.reset(); }
    // Null before a scenario was loaded and after its world went.
    TerrainDeformationQueue* GetTerrainDeformationQueue() const { return m_deformations.get(); }

    // Hands the dispatcher's queue over and executes it into the sink: before the first
    // simulation step, so that every visual made while loading exists.
    void RunAnimatorDispatch(ActorAnimator& sink);
    // Once per rendered frame with the frame time: the terrain deformations, the area
    // destructions, then the calls (also those posted while it runs).
    void Run(float dt);
    // At game stop, after every entity is gone: flushes the dispatcher into the sink, then Run
    // with 0.
    void Finish(ActorAnimator& sink);

    uint32_t GetPendingCallCount() const { return m_callCount.load(); }
    uint32_t GetPendingAreaDestructionCount() const { return m_areaCount.load(); }
    // Area destructions taken by Run (dropped: no visual can be killed by area yet).
    uint32_t GetAreaDestructionsRun() const { return m_areasRun; }

private:
    struct CallItem;
    struct AreaItem;

    Plat::InterlockedList m_calls;
    std::atomic<uint32_t> m_callCount{0};
    Plat::InterlockedList m_areas;
    std::atomic<uint32_t> m_areaCount{0};
    uint32_t m_areasRun = 0;
    uint32_t m_droppedDeformationRecords = 0;
    std::unique_ptr<TerrainDeformationQueue> m_deformations;
};
