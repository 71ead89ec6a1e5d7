#pragma once

// The visualisation manager: the single registry of every viz object of the world. It makes
// objects through factories registered under path prefixes, keeps one record per object (ids
// are record indices: removing an object moves the last record into its place), enters each
// object twice into a static quadtree of the ground (its bounds, and where it was last seen),
// culls per registered view once per frame, fills the views' render lists and updates the
// objects in priority order through one update call and four optional stages, with latent
// catch-up updates for objects out of view. It answers picking and volume queries and writes
// and reads the objects inside the world save.
//
// Main thread, except DestroyObject (under the viz lock) and SetObjectBounds (under the
// quadtree lock), which objects may call while other threads update them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/collisionproxy.h"
#include "engine/math/frustum.h"
#include "engine/math/shapes.h"

namespace fs
{
class Chunky;
}

namespace Viz
{
class Factory;
class IntersectionFilter;
class Object;
class Observer;
class View;
struct ViewRenderLists;

// Record flags
// state
constexpr uint8_t kStateInView = 0x01;
constexpr uint8_t kStateInViewLastFrame = 0x02;
constexpr uint8_t kStateShown = 0x04;
constexpr uint8_t kStateDestroyQueued = 0x08;
constexpr uint8_t kStateStage1 = 0x10;
constexpr uint8_t kStateStage2 = 0x20;
constexpr uint8_t kStateStage3 = 0x40;
constexpr uint8_t kStateStage4 = 0x80;
// control
constexpr uint8_t kControlActivationPending = 0x01;
constexpr uint8_t kControlLatentUpdates = 0x02;
constexpr uint8_t kControlReportViewChanges = 0x04;
constexpr uint8_t kControlUpdateRequested = 0x10;
// animatorFlags: the manager's copy of an animator visual's own flags
constexpr uint8_t kAnimatorAnimatedBounds = 0x01;
constexpr uint8_t kAnimatorCinematic = 0x02;

// One object's record, kept by value in the manager's record array.
struct ObjectRecord
{
    Object* object = nullptr;    // not owned: its factory destroys it
    Factory* factory = nullptr;  // made it and will destroy it
    // At the current bounds; mask = view mask when shown, view mask << 4 when hidden.
    std::unique_ptr<MathCollision::Proxy> boundsProxy;
    // At the bounds the object had when last seen; bit 8+c for each view class c that saw it.
    std::unique_ptr<MathCollision::Proxy> seenProxy;
    double lastUpdateTime = 0.0;
    int32_t lastUpdateFrame = 0;
    Math::AABBf bounds = MathCollision::DefaultBoundingBox;
    float sizeFactor = 1.0f;
    uint32_t viewMask = 0;         // bit c: the object belongs to view class c
    uint8_t updatePriority = 100;  // ascending order of the update pass
    uint8_t state = kStateShown;
    uint8_t control = kControlLatentUpdates;
    uint8_t animatorFlags = 0;

    ObjectRecord();
    ~ObjectRecord();
    ObjectRecord(ObjectRecord&&) noexcept;
    ObjectRecord& operator=(ObjectRecord&&) noexcept;
};

class Manager
{
public:
    struct Data;

    // Life of the single manager. Initialize: false (traced) when one exists already.
    // Shutdown destroys every object and factory; without a manager it only traces.
    static bool Initialize();
    static void Shutdown();
    // Null outside Initialize and Shutdown.
    static Manager* Instance();

    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    // Registration. The manager owns a registered factory from now on; a second registration
    // is ignored. Factories are tried in registration order; the prefix is kept lower-cased
    // with '\' separators.
    void RegisterFactory(Factory* factory, const char* pathPrefix);
    // Takes a registered factory out (the entries after it move up one place) and deletes it;
    // its objects must be gone. False, deleting nothing, for a factory not registered.
    bool UnregisterFactory(Factory* factory);
    // Views are not owned and are processed in the order they were added; a view must be
    // removed before it is destroyed.
    void AddView(View* view);
    void RemoveView(View* view);
    // Observers are told in the order they were added; adding one twice adds it once.
    void AddObserver(Observer* observer);
    void RemoveObserver(Observer* observer);

    // Objects. Null when no factory makes one (or while all objects are being destroyed).
    Object* CreateObject(const char* path, void* userData, int32_t flags);
    Object* CloneObject(Object* source);
    Object* CloneObject(Object* source, int32_t arg);
    // Registers an object the caller made; the factory will destroy it.
    Object* AddObject(Object* object, Factory* factory);
    // Queued to the start of the next Update; queries stop finding it at once. The record, or
    // null for an object without one.
    ObjectRecord* DestroyObject(Object* object);
    // At once, without the queue; the number destroyed.
    size_t DestroyObjectsOf(Factory* factory);
    void DestroyAllObjects();
    void SetObjectBounds(int32_t id, const Math::AABBf& bounds);
    void SetObjectVisible(Object* object, bool show);
    // A forced update in the next Update.
    void RequestUpdate(int32_t id);
    // On the force-update list an object is updated every frame its view class is drawn.
    void SetForceUpdate(int32_t id, bool on);
    // Runs the object's update at once, dt ahead of the manager's time.
    void UpdateObjectNow(Object* object, float dt);
    // Null for an id without a record.
    Object* GetObject(int32_t id) const;
    size_t GetObjectCount() const;

    // Record accessors for the objects themselves (ids of registered objects; an unknown id
    // changes nothing). Stages 1 to 4.
    void SetStageEnabled(int32_t id, int32_t stage, bool enabled);
    void SetLatentUpdates(int32_t id, bool allowed);
    void SetReportViewChanges(int32_t id, bool report);
    void SetActivationPending(int32_t id, bool pending);
    void SetViewMaskBits(int32_t id, uint32_t bits, bool set);
    void SetUpdatePriority(int32_t id, uint8_t priority);
    void SetSizeFactor(int32_t id, float sizeFactor);
    void SetAnimatorFlags(int32_t id, uint8_t bits, bool set);
    // Null for an unknown id; valid until the records change.
    const ObjectRecord* GetRecord(int32_t id) const;

    // Frame
    // The per-frame step; a negative dt counts as 0.
    void Update(float dt);
    // BeginRender, Render with the view's lists, EndRender; false for an unregistered view.
    bool RenderView(View* view);
    void SetAggressiveCulling(bool aggressive);
    bool IsAggressiveCulling() const;
    // The level-of-detail switch (on unless "nolod" was given).
    void SetLODEnabled(bool enabled);
    bool IsLODEnabled() const;
    // The activation pass at the end of a game load: repeats until nothing activates.
    void FinishLoading();
    double GetTotalTime() const;
    uint32_t GetFrameNumber() const;
    // Effect objects made during a frame: culled and updated after the main update pass.
    void AddLateVisibility(Object* object);

    // Queries (objects whose bounds proxy carries bit 0: shown objects of the world view).
    // The nearest hit, or null.
    Object* Pick(const Math::Rayf& ray, IntersectionFilter* filter);
    // The hits that tie for the highest filter priority.
    void QueryFrustum(const Math::Frustum& frustum, IntersectionFilter* filter,
                      std::vector<Object*>& out);
    void QueryRay(const Math::Rayf& ray, IntersectionFilter* filter, std::vector<Object*>& out);
    void QuerySphere(const Math::Spheref& sphere, IntersectionFilter* filter,
                     std::vector<Object*>& out);
    // Empties the list, then every accepted object whose bounds proxy the ray touches, in
    // quadtree order, without exact tests.
    void CollectAlongRay(const Math::Rayf& ray, const IntersectionFilter& filter,
                         std::vector<Object*>& out);
    // Sorted and without duplicates: the objects found in any view in the last Update.
    const std::vector<Object*>& GetObjectsInView() const;
    // Every object not queued for destruction / every object, in id order.
    void GetLiveObjects(std::vector<Object*>& out) const;
    void GetAllObjects(std::vector<Object*>& out) const;

    // Persistence inside the world save.
    void SavePrecacheList(fs::Chunky& chunky);
    void LoadPrecacheList(fs::Chunky& chunky);
    void SaveObjects(fs::Chunky& chunky);
    // False, reading nothing, when the next chunk is not the objects' folder.
    bool LoadObjects(fs::Chunky& chunky);
    void SaveObjectReference(fs::Chunky& chunky, Object* object);
    // Null for a reference to nothing or to an id the last load did not make.
    Object* LoadObjectReference(fs::Chunky& chunky);

private:
    Manager();
    ~Manager();

    // Frame steps
    // Appends a pending update unless the object was scheduled this frame; false when nothing
    // was appended.
    bool Schedule(int32_t id, bool latent, bool force);
    void DestroyNow(int32_t id);
    // The queued destructions, in queue order.
    void DestroyQueued();
    // The seen, visibility and force-update passes of one active view.
    void CullView(View& view, ViewRenderLists& lists);
    // The view's quadtree query into the scratch list; true when it culls with its volume.
    bool QueryView(const View& view, uint32_t mask);
    static void AddToLists(ViewRenderLists& lists, Object* object, int32_t viewClass);
    void LatentAndViewChanges();
    // The latent and view-change step of the record at index i.
    void LatentAndViewChange(size_t i);
    // From entry `first` (stages 3 and 4 over the whole list).
    void UpdatePass(size_t first, bool tellObservers, float dt);
    void LateVisibility(float dt);

    std::unique_ptr<Data> m_data;
};
}  // namespace Viz
