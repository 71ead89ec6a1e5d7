#pragma once

// Object managers: the owners of the top-level effect objects. A manager takes each new object
// from the effect manager, steps it through time in sub-steps of at most 0.1 s, culls it
// against the view, renders it and deletes it once it has finished and has no children.
// Children are not registered: their parents update and render them.
//
// FXDefaultObjectManager keeps flat records with swap-with-last removal (every object's index
// is the place of its record). Objects hidden or out of view are stepped about once a second
// with the whole time that passed. Main thread; nothing here is locked.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/vector.h"
#include "shared/fx/fxbase.h"

class FXEnvironment;
class FXManager;
class FXType;
namespace Math
{
class Camera;
struct Frustum;
}  // namespace Math

class FXObjectManagerInterface
{
public:
    // Decides whether a command function may spawn an effect.
    class SpawnFilterInterface
    {
    public:
        virtual void SetEnabled(bool enabled) = 0;
        // Once per frame from the effect manager.
        virtual void BeginFrame() = 0;
        // Spawns refused so far.
        virtual uint32_t GetCullCount() const = 0;
        virtual bool ShouldSpawn(const FXType* type, const Math::Matrix43f& transform, float scale,
                                 float length) = 0;
        // Owners delete filters through this interface.
        virtual ~SpawnFilterInterface() = default;
    };

    FXObjectManagerInterface() = default;
    FXObjectManagerInterface(const FXObjectManagerInterface&) = delete;
    FXObjectManagerInterface& operator=(const FXObjectManagerInterface&) = delete;

    // Time and drawing: bring one object up to date with no time passing, advance every
    // object by dt seconds, draw every object.
    virtual void RefreshObject(FXObject* object) = 0;
    virtual void Update(float dt) = 0;
    virtual void Render(const Math::Frustum& frustum, const Math::Camera& camera) = 0;
    virtual ~FXObjectManagerInterface() = default;
    // Loads what objects of a type will need; called with every type and shader attached.
    virtual void PrecacheType(FXBase*) {}

    // Objects. AddObject takes ownership of a new top-level object and gives its index;
    // reflectionOff asks a manager that draws reflections to leave it out of them.
    virtual int32_t AddObject(FXObject* object, FXEnvironment* environment, bool reflectionOff) = 0;
    // Prepares a newly created and placed object.
    virtual void InitObject(FXObject* object) = 0;
    // An updater moved the object.
    virtual void OnObjectMoved(FXObject*) {}
    virtual void StepObject(FXObject* object, float dt) = 0;
    virtual void SetObjectTracked(FXObject*, bool) {}
    // Remove and delete one object, or all of them.
    virtual void RemoveObject(FXObject* object) = 0;
    virtual void RemoveAll() = 0;
    virtual int32_t GetObjectCount() const = 0;

    // The spawn filter, owned by the manager; the previous one is deleted when another is set.
    virtual void SetSpawnFilter(SpawnFilterInterface* filter);
    virtual SpawnFilterInterface* GetSpawnFilter() const { return nullptr; }
    // The filter whose counters feed the statistics.
    virtual SpawnFilterInterface* GetSpawnStatsFilter() const { return nullptr; }

    // Hooks: before an object leaves, after it was added, when the effect manager is at its
    // object limit, when an object was stopped through its handle.
    virtual void OnObjectRemoved(FXObject*) {}
    virtual void OnObjectAdded(FXObject*) {}
    virtual void OnObjectLimitReached() {}
    virtual void OnObjectStopped(FXObject*) {}
    // A manager whose objects live elsewhere (as viz objects) hears when one enters view and
    // when one leaves it (also when it is destroyed).
    virtual void OnObjectEnteredView(FXObject*) {}
    virtual void OnObjectLeftView(FXObject*) {}

    // Where level-of-detail distances are measured from; the application copies the camera
    // position here every frame.
    Math::Vector3f m_viewerPosition{0.0f, 0.0f, 0.0f};
};

class FXDefaultObjectManager : public FXObjectManagerInterface
{
public:
    // Record flag bits.
    static constexpr int32_t kRecordVisible = 1;
    static constexpr int32_t kRecordInView = 2;
    // Longest sub-step, and the age at which hidden or culled objects are stepped.
    static constexpr float kSubStep = 0.1f;
    static constexpr float kHiddenStepAge = 1.0f;
    // Longest time one Update or StepObject accepts; more is cut to it (a long hitch must not
    // become thousands of sub-steps).
    static constexpr float kMaxElapsed = 1.0f;

    // One registered object.
    struct Record
    {
        FXObject* object = nullptr;
        FXPtr<FXEnvironment> environment;
        float age = 0.0f;
        Math::Vector3f boundsMin;
        Math::Vector3f boundsMax;
        int32_t flags = 0;
    };

    // Only keeps the effect manager; it may be null.
    explicit FXDefaultObjectManager(FXManager* manager);
    // Removes every object.
    ~FXDefaultObjectManager() override;

    void RefreshObject(FXObject* object) override;
    // A negative or not-a-number dt is refused with a trace; a dt above kMaxElapsed is cut to
    // it with a trace.
    void Update(float dt) override;
    void Render(const Math::Frustum& frustum, const Math::Camera& camera) override;
    int32_t AddObject(FXObject* object, FXEnvironment* environment, bool reflectionOff) override;
    void InitObject(FXObject* object) override;
    // As Update, for the one object: its record grows by each sub-step and is always stepped;
    // the last sub-step takes the rest of dt.
    void StepObject(FXObject* object, float dt) override;
    void RemoveObject(FXObject* object) override;
    void RemoveAll() override;
    int32_t GetObjectCount() const override { return static_cast<int32_t>(m_records.size()); }
    void SetSpawnFilter(SpawnFilterInterface* filter) override;

    // The camera position the last Render was given.
    virtual Math::Vector3f GetCameraPosition() const { return m_cameraPosition; }

    FXManager* GetManager() const { return m_manager; }
    // The record of an object, or null when it is not registered here.
    const Record* FindRecord(const FXObject* object) const;

private:
    // One entry of a sub-step's queue.
    struct QueueEntry
    {
        FXObject* object = nullptr;
        FXEnvironment* environment = nullptr;
        float age = 0.0f;
    };

    // Checks dt; false when the update is to be skipped.
    static bool AcceptElapsed(float& dt);
    void SubStep(float seconds, bool subStep);
    // False when the step deleted the object.
    bool SubStepObject(FXObject* object, float seconds, bool subStep);
    // Steps one object by the entry's age; deletes it (false) when it finished without
    // children.
    bool StepEntry(const QueueEntry& entry, bool subStep);
    // The environment's verdict on the object; a true answer stops the object and drops the
    // record's environment.
    void AskEnvironment(Record& record, float age);
    void TakeBounds(Record& record);

    FXManager* m_manager;
    std::vector<Record> m_records;
    std::vector<QueueEntry> m_queue;
    Math::Vector3f m_cameraPosition{0.0f, 0.0f, 0.0f};
    std::unique_ptr<SpawnFilterInterface> m_spawnFilter;
};
