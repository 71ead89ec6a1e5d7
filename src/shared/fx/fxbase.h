#pragma once

// The roots of effect data. FXBase is the counted, named, loadable description (effect types,
// shaders, environments, components), held through FXPtr. FXObject is one live instance of an
// effect type: a transform, a velocity, bounds and a ring of children, living in a block of the
// object pool (fxmemory.h) and named from outside by an FXHandle.
//
// Objects, their child rings and the live object count belong to the thread that updates
// effects; reference counts are atomic.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "engine/util/dictionary.h"
#include "shared/fx/fxmemory.h"
#include "shared/fx/fxproperties.h"

class ByteStreamAdapter;
struct FXClassInfo;
class FXEnvironment;
class FXEnvironmentState;
class FXObject;
class FXObjectManagerInterface;
struct FXRenderContext;
struct lua_State;
namespace Reflect
{
class FieldListTable;
}

// The root of counted effect data. Destroy is how the last reference lets go: by default the
// object is deleted; a family that lives in a pool of its own only runs its destructor there.
class FXRefCounted
{
public:
    FXRefCounted() = default;
    FXRefCounted(const FXRefCounted&) = delete;
    FXRefCounted& operator=(const FXRefCounted&) = delete;
    virtual ~FXRefCounted() = default;

    void AddReference() { m_references.fetch_add(1, std::memory_order_relaxed); }
    // Destroys the object when the count reaches 0.
    void RemoveReference();
    int32_t GetReferenceCount() const { return m_references.load(std::memory_order_relaxed); }

protected:
    virtual void Destroy() { delete this; }

private:
    std::atomic<int32_t> m_references{0};
};

// A counted reference; a null target is skipped.
template <class T>
class FXPtr
{
public:
    using element_type = T;

    FXPtr() = default;
    FXPtr(T* target) : m_target(target) { Acquire(); }  // NOLINT: holds like a pointer
    FXPtr(const FXPtr& other) : m_target(other.m_target) { Acquire(); }
    FXPtr(FXPtr&& other) noexcept : m_target(std::exchange(other.m_target, nullptr)) {}
    ~FXPtr() { Let(); }

    FXPtr& operator=(T* target)
    {
        if (target != m_target)
        {
            T* old = m_target;
            m_target = target;
            Acquire();
            if (old != nullptr)
                old->RemoveReference();
        }
        return *this;
    }
    FXPtr& operator=(const FXPtr& other) { return *this = other.m_target; }
    FXPtr& operator=(FXPtr&& other) noexcept
    {
        if (this != &other)
        {
            Let();
            m_target = std::exchange(other.m_target, nullptr);
        }
        return *this;
    }

    T* Get() const { return m_target; }
    T* operator->() const { return m_target; }
    T& operator*() const { return *m_target; }
    explicit operator bool() const { return m_target != nullptr; }

private:
    void Acquire()
    {
        if (m_target != nullptr)
            m_target->AddReference();
    }
    void Let()
    {
        if (m_target != nullptr)
            std::exchange(m_target, nullptr)->RemoveReference();
    }

    T* m_target = nullptr;
};

// What AddMemoryStats reports of one base: names, further entries of derived classes, bytes.
struct FXMemoryStats
{
    std::string name;
    std::string className;
    std::vector<FXMemoryStats> entries;
    size_t bytes = 0;
};

// Categories of the class records.
enum FXCategory : int32_t
{
    kFXCategoryBase = 0,
    kFXCategoryType = 1,
    kFXCategoryShader = 2,
    kFXCategoryEnvironment = 4,
    kFXCategoryComponent = 5,
};

// Every base is a node: references between effect objects and the lookup by name see it so.
class FXBase : public FXRefCounted, public FXNodeObject
{
public:
    // An invalid key leaves the base unnamed, as does a refused name (see SetName).
    explicit FXBase(Dictionary::Key name);
    // Deletes every owned property.
    ~FXBase() override;

    // Identity: the category and class record (the base has none: category 0, null record).
    int32_t GetTypeId() const override { return kFXCategoryBase; }
    virtual const FXClassInfo* GetClassInfo() const { return nullptr; }
    virtual uint32_t GetOwner() const { return 0; }
    // The class's field lists by version, which the binary effect files are read and written
    // with; null for a class without reflection.
    virtual const Reflect::FieldListTable* GetFieldListTable() const { return nullptr; }
    virtual void SetOwner(uint32_t) {}

    // Life in the registry: given out, made ready, released before the registry empties.
    virtual void Attach(FXObjectManagerInterface*) {}
    virtual void Prepare() {}
    virtual void Release() {}
    virtual int32_t CountTypes() const { return 0; }

    // Persistence in the binary and Lua effect forms, and the reflected properties.
    virtual bool SaveBinary(ByteStreamAdapter&, bool) { return true; }
    virtual bool LoadBinary(ByteStreamAdapter&, int32_t) { return true; }
    virtual void LoadFromLua(lua_State*) {}
    virtual void BuildProperties() {}
    virtual void CollectReferences(std::vector<FXProperty*>& list) { list.clear(); }
    virtual void PostLoad() {}

    // Switches.
    virtual bool IsEnabled() const { return true; }
    virtual void SetEnabled(bool) {}
    virtual bool NeedsPrepare() const { return false; }
    virtual bool IsTransformNeutral() const { return true; }

    // Names the base and its class; the bytes are those of an FXBase plus what each property
    // reports. A derived class calls the base and adds the bytes of its own fields.
    virtual void AddMemoryStats(FXMemoryStats& stats) const;
    virtual void RefreshRender() {}

    // A name with '.' is refused with a content message: false, and the base keeps its name.
    bool SetName(Dictionary::Key name);
    Dictionary::Key GetNameKey() const override { return m_nameKey; }
    // "" while unnamed.
    const char* GetName() const { return m_name; }

    // The owned properties, in the order BuildProperties added them.
    static constexpr size_t kNoProperty = static_cast<size_t>(-1);
    size_t GetPropertyCount() const { return m_properties.size(); }
    FXProperty* GetProperty(size_t index) const
    {
        return index < m_properties.size() ? m_properties[index].get() : nullptr;
    }
    // The index of the first property whose meta-property has that name key; kNoProperty when
    // none has (or the key is invalid).
    size_t FindPropertyIndex(Dictionary::Key name) const;

protected:
    // For BuildProperties: takes ownership; a null property is ignored.
    void AddProperty(std::unique_ptr<FXProperty> property);
    void ClearProperties();

private:
    Dictionary::Key m_nameKey;
    const char* m_name = "";
    std::vector<std::unique_ptr<FXProperty>> m_properties;
};

// What an effect may belong to (a handle's holder, an updater). The effect only points at it:
// the owner clears the effect's m_owner before it goes. Its listener, when it has one, is told
// true when the effect enters view and false when it leaves.
class FXObjectOwner
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void OnEffectInView(FXObject& effect, bool inView) = 0;
    };

    virtual ~FXObjectOwner() = default;
    // Null when nobody listens.
    virtual Listener* GetListener() const { return nullptr; }
};

// One live effect object. Built only through Create, in a block of the published pool; a
// deleted object gives its block back to that pool, never to the heap.
class FXObject
{
public:
    static constexpr int32_t kFlagCollided = 1;

    // Placement in a pool block: T must fit the block (checked at compile time). Null when
    // the pool refuses a block; the refusal is counted by the pool.
    template <class T, class... Args>
    static T* Create(FXMemory& pool, Args&&... args)
    {
        static_assert(FitsPoolBlock<T>(), "an effect object class must fit the pool block");
        void* block = pool.Allocate();
        if (block == nullptr)
            return nullptr;
        return ::new (block) T(std::forward<Args>(args)...);
    }
    template <class T>
    static constexpr bool FitsPoolBlock()
    {
        return sizeof(T) <= FXMemory::kObjectBytes && alignof(T) <= FXMemory::kObjectAlign;
    }

    FXObject(FXObject* parent, FXBase* type);
    // Lets go of its environment state, unhooks from the parent, deletes every child, lets the
    // type go.
    virtual ~FXObject();
    FXObject(const FXObject&) = delete;
    FXObject& operator=(const FXObject&) = delete;

    static void* operator new(size_t) = delete;
    static void operator delete(void* block);

    // The simulation of the object.
    virtual void Reset() = 0;
    virtual bool GetSpan(Math::Vector3f&) const { return false; }
    virtual bool GetOrientation(Math::Matrix33f&) const { return false; }

    // Placement; scale and length are never negative.
    virtual void SetTransform(const Math::Matrix43f& transform) { m_transform = transform; }
    virtual void SetPosition(const Math::Vector3f& position) { m_transform.SetRow(3, position); }
    virtual void SetVelocity(const Math::Vector3f& velocity) { m_velocity = velocity; }
    virtual void SetScale(float value) { m_scale = value < 0.0f ? 0.0f : value; }
    virtual void SetLength(float value) { m_length = value < 0.0f ? 0.0f : value; }
    virtual bool QueryFlag() const { return false; }
    virtual void SetScaleAndTransform(float scale, const Math::Matrix43f& transform);
    virtual void SetAll(float scale, const Math::Matrix43f& transform, float length);
    virtual void SetParentTransform(const Math::Matrix43f& transform)
    {
        m_parentTransform = transform;
    }

    // The box of the position, the span's end and the children; true only when a child
    // added its box (otherwise the box gets a margin of 0.1 on every axis).
    virtual bool ComputeBounds();
    virtual void Trigger() {}
    // dt is at most 0.1; subStep is false on the first step of an update.
    virtual void Update(float dt, bool subStep) = 0;
    virtual void Render(FXRenderContext& context) = 0;

    // Helpers of derived objects over the child ring.
    void SetVisible(bool visible);
    void MarkStopped();
    void ResetChildren();
    void UpdateChildren(float dt, bool subStep);
    // The same with every child first moved by the environment (null: as above): one state
    // of this emitter for the whole walk, each child's UpdateObject with it (a true answer stops
    // the child), then the child's Update; the state is given back at the end.
    void UpdateChildren(float dt, bool subStep, FXEnvironment* environment,
                        const Math::Matrix43f& emitterTransform);
    // newestFirst: the last child, then the first, the second... up to the one before the last.
    void RenderChildren(FXRenderContext& context, bool newestFirst);
    // Rows 0-2 the orientation (identity with only a span), row 3 the span (zero with only an
    // orientation); false when the object has neither.
    bool GetLocalFrame(Math::Matrix43f& out) const;

    // Live FXObjects in the process (the manager's statistic).
    static int32_t GetLiveCount() { return s_liveCount; }

    // Fields.
    int32_t m_index = -1;
    float m_radius = 0.1f;  // beside the index, in what would be padding
    FXPtr<FXBase> m_type;
    FXObject* m_parent = nullptr;
    FXObject* m_firstChild = nullptr;
    FXObject* m_next = this;
    FXObject* m_prev = this;
    Math::Matrix43f m_transform;
    Math::Matrix43f m_parentTransform;
    Math::Vector3f m_velocity{0.0f, 0.0f, 0.0f};
    int32_t m_flags = 0;
    float m_scale = 1.0f;
    float m_length = 1.0f;
    Math::Vector3f m_boundsMin{-0.1f, -0.1f, -0.1f};
    Math::Vector3f m_boundsMax{0.1f, 0.1f, 0.1f};
    // Set by the environment's BindObject, cleared by its UnbindObject; the environment owns it.
    FXEnvironmentState* m_environmentState = nullptr;
    // Not owned; null when the effect belongs to nobody.
    FXObjectOwner* m_owner = nullptr;
    bool m_visible = true;
    bool m_stopped = false;
    bool m_finished = false;

private:
    // Deletes the child when it is finished and has no children of its own.
    static void DeleteWhenDone(FXObject* child);

    static int32_t s_liveCount;
};
