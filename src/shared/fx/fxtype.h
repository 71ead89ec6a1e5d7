#pragma once

// The bases of effect types. An effect type is the shared, loaded description of one effect;
// FXType is the base of every type, FXRenderType the base of the types whose objects draw
// through the batched effect renderer (they bind a shader and derive their blend settings from
// its name).
//
// Types live in blocks of the type pool (FXTypeMemory): the last reference runs the destructor
// only, and the pool's memory goes as a whole when it is reset. Main thread; reference counts
// and the live object count are atomic.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "engine/memory/mempool.h"
#include "engine/util/dictionary.h"
#include "shared/fx/fxbase.h"
#include "shared/fx/fxobjectmanager.h"
#include "shared/fx/fxreflect.h"
#include "shared/fx/fxshader.h"

// The pool effect types are made in ("FXTypeMemory", a region pool of 1 MiB regions): blocks
// are never freed one by one; Reset (and the destructor) release them all, and the live types
// must be gone by then. The arrays the binary effect files carry take their room here too.
// The effect manager publishes the pool it owns; the type creators allocate from that one.
class FXTypeMemory
{
public:
    static constexpr size_t kRegionBytes = size_t{1} << 20;

    FXTypeMemory();
    ~FXTypeMemory();
    FXTypeMemory(const FXTypeMemory&) = delete;
    FXTypeMemory& operator=(const FXTypeMemory&) = delete;

    // Null when bytes is 0 or the pool refuses.
    void* Allocate(size_t bytes);
    void Reset();
    // Blocks handed out since the last Reset.
    size_t GetBlockCount() const;
    MemPool* GetPool() const { return m_pool; }

    // The pool of the running effect manager, which the class factories make types in; null
    // when none is published, and the factories then make nothing.
    static void Publish(FXTypeMemory* pool);
    static FXTypeMemory* GetPublished();

private:
    MemPool* m_pool;
};

// Level-of-detail bits of a type's mask ("LOD"): the distance levels its objects are made at.
enum FXLodLevel : uint8_t
{
    kFXLodLow = 1,     // far
    kFXLodMedium = 2,  //
    kFXLodHigh = 4,    // near
    kFXLodAll = 7,
};

// The name of a mask: "None", "Low", "Medium", "Low and Medium", "High", "Low and High",
// "Medium and High", "All"; null above 7.
const char* GetFXLodName(uint8_t mask);

class FXType : public FXBase
{
public:
    FXType(Dictionary::Key name, uint32_t owner);
    // The live type count falls by one; the memory stays with the type pool.
    ~FXType() override;

    // Makes a T in a block of the pool; null when the pool gives no block.
    template <class T, class... Args>
    static T* Create(FXTypeMemory& pool, Args&&... args)
    {
        static_assert(alignof(T) <= alignof(std::max_align_t));
        void* block = pool.Allocate(sizeof(T));
        return block != nullptr ? ::new (block) T(std::forward<Args>(args)...) : nullptr;
    }

    uint32_t GetOwner() const override { return m_owner; }
    void SetOwner(uint32_t value) override { m_owner = value; }
    void Prepare() override { m_needsPrepare = false; }
    // Empties the list, then adds every property that refers to another base.
    void CollectReferences(std::vector<FXProperty*>& list) override;
    bool IsEnabled() const override { return m_enabled; }
    void SetEnabled(bool enabled) override { m_enabled = enabled; }
    bool NeedsPrepare() const override { return m_needsPrepare; }
    void AddMemoryStats(FXMemoryStats& stats) const override;

    // The operations of the types.
    virtual float GetDuration() const { return 0.0f; }
    virtual bool IsLooping() const { return false; }
    // The OR of the sub-types' masks (0 without sub-types).
    virtual uint32_t GetRenderPassMask() const;
    virtual bool HasRenderOption() const { return true; }
    // The base makes none.
    virtual FXObject* CreateObject(FXObject* parent, int32_t level);
    virtual int32_t GetSubTypeCount() const { return 0; }
    virtual FXType* GetSubType(int32_t) const { return nullptr; }

    // Level of detail: whether objects are made at a distance level (a bit of FXLodLevel).
    uint8_t GetLod() const { return m_lod; }
    void SetLod(uint8_t mask) { m_lod = static_cast<uint8_t>(mask & kFXLodAll); }
    bool AllowsLevel(uint8_t level) const { return (m_lod & level) != 0; }

    int32_t GetLiveObjectCount() const { return m_liveObjects.load(std::memory_order_relaxed); }
    void AddLiveObject() { m_liveObjects.fetch_add(1, std::memory_order_relaxed); }
    void RemoveLiveObject() { m_liveObjects.fetch_sub(1, std::memory_order_relaxed); }

    // Effect types alive in the process.
    static int32_t GetLiveTypeCount() { return s_liveTypes; }

    // The field lists of the type part, which derived types read and write after their own:
    // version 4 "LOD" (one byte) and "Name" (the name wrapper), version 2 "LOD" only.
    static const Reflect::FieldListTable& FieldLists();

protected:
    // Pool memory: the destructor runs, the block stays.
    void Destroy() override { this->~FXType(); }
    void SetNeedsPrepare(bool value) { m_needsPrepare = value; }
    // The LOD mask as the char member its property maps.
    char* GetLodMember() { return reinterpret_cast<char*>(&m_lod); }

private:
    uint32_t m_owner = 0;
    std::atomic<int32_t> m_liveObjects{0};
    bool m_enabled = true;
    uint8_t m_lod = 0;
    bool m_needsPrepare = true;

    static int32_t s_liveTypes;
};

// Sub-type chains (a combo's slots, a spray's particle type) may lead back to a type already
// on the chain. The guard counts how deep nested sub-type work runs on this thread while it
// lives; past kFXMaxTypeNesting it is not entered, and the work stops there.
inline constexpr int32_t kFXMaxTypeNesting = 8;
class FXTypeNestingGuard
{
public:
    FXTypeNestingGuard();
    ~FXTypeNestingGuard();
    FXTypeNestingGuard(const FXTypeNestingGuard&) = delete;
    FXTypeNestingGuard& operator=(const FXTypeNestingGuard&) = delete;
    bool Entered() const;
};

// The type a render type starts as its child (its "SpawnFx"), handed each step of the parent's
// own under one nesting guard: nothing happens without a type or past the nesting limit.
int32_t CountSpawnedTypes(const FXPtr<FXType>& spawned);
void AttachSpawnedType(const FXPtr<FXType>& spawned, FXObjectManagerInterface* manager);
void PrepareSpawnedType(const FXPtr<FXType>& spawned);
void ReleaseSpawnedType(const FXPtr<FXType>& spawned);
// Its statistics as an entry of the parent's, its bytes added to the parent's.
void AddSpawnedTypeMemoryStats(const FXPtr<FXType>& spawned, FXMemoryStats& stats);
// Its duration (0 without one).
float SpawnedTypeDuration(const FXPtr<FXType>& spawned);

// True when an object made under `parent` would stand kFXMaxTypeNesting objects deep or more:
// a type whose objects make objects of itself stops there.
bool FXObjectNestedTooDeep(const FXObject* parent);

// True when a chain of sub-types (GetSubType) starting at the type leads back to a type already
// on it: such a type would make objects without end. The type loader refuses it.
bool FXTypeLoopsBack(const FXType& type);

// The factories of a type class T: the binary reader's (no name, owner 0) and the class record's
// create function (name, owner 0), both in the published type pool.
template <class T>
class FXTypeFactory : public Reflect::DataAccessInstance<FXBase>
{
public:
    FXBase* Create() const override
    {
        FXTypeMemory* pool = FXTypeMemory::GetPublished();
        return pool != nullptr ? FXType::Create<T>(*pool, Dictionary::Key(), 0u) : nullptr;
    }
    static FXBase* CreateNamed(Dictionary::Key name, FXBase*)
    {
        FXTypeMemory* pool = FXTypeMemory::GetPublished();
        return pool != nullptr ? FXType::Create<T>(*pool, name, 0u) : nullptr;
    }
};

class FXRenderType : public FXType
{
public:
    static constexpr uint32_t kDefaultRenderPasses = 5;
    static constexpr int32_t kMaxVariants = 3;

    FXRenderType(Dictionary::Key name, uint32_t owner);
    // Lets the shader go.
    ~FXRenderType() override;

    // Hands the type to the manager, then attaches the shader to it.
    void Attach(FXObjectManagerInterface* manager) override;
    // Builds the variant list, prepares the shader when it needs it.
    void Prepare() override;
    void Release() override;
    // Binds the default shader of the blend mode when none is bound; otherwise takes blend
    // mode, blend variables and the filter flag from the shader's name. An unknown name is
    // reported as a content problem and gives blend mode 0 and zero blend variables.
    void PostLoad() override;
    bool NeedsPrepare() const override;
    void AddMemoryStats(FXMemoryStats& stats) const override;
    void RefreshRender() override { SetupRender(); }
    uint32_t GetRenderPassMask() const override;

    // Fills the variant list (at most kMaxVariants); the base leaves it empty.
    virtual bool SetupRender() { return true; }

    int32_t GetBlendMode() const { return m_blendMode; }
    void SetBlendMode(int32_t mode) { m_blendMode = mode; }
    FXShader* GetShader() const { return m_shader.Get(); }
    void SetShader(FXShader* shader) { m_shader = shader; }
    float GetBlendVarsX() const { return m_blendVarsX; }
    float GetBlendVarsY() const { return m_blendVarsY; }
    void SetBlendVars(float x, float y);
    bool IsFiltered() const { return m_filtered; }
    uint32_t GetOwnRenderPasses() const { return m_renderPasses; }
    void SetRenderPasses(uint32_t mask) { m_renderPasses = mask; }
    int32_t GetVariantCount() const { return m_variantCount; }
    const int32_t* GetVariants() const { return m_variants; }

    // The field list of the render part, one for every version, which derived types read and
    // write between their own and the type part's: "BlendVarsX", "BlendVarsY" and "FXShader"
    // (the shader as a reference to a named effect object).
    static const Reflect::FieldListTable& FieldLists();

    // The shader texture's rectangle in the effect texture pack (left, top, right, bottom) and
    // the lookup's two further values; the whole texture and zeros without a shader, a pack or
    // a fragment. What the geometry writers put into every vertex.
    void GetTextureRect(float rect[4], float extra[2]) const;

protected:
    // For SetupRender; a list past kMaxVariants is cut.
    void SetVariants(const int32_t* variants, int32_t count);
    // The shader reference as the member its property maps.
    FXPtr<FXShader>* GetShaderMember() { return &m_shader; }
    // After the shader reference was read from the type's Lua table (the current table of the
    // state): when the table also holds a property table named after a variable of the shader's
    // script ("tex0"), the type takes a shader of its own, bound to the same script, whose
    // variables are read from that table. It belongs to the type and is written in full with it
    // (a shared shader is written by name). Nothing changes without a bound shader or such an
    // entry.
    void LoadOwnShaderFromLua(lua_State* state);
    // The blend mode as the int member its (deprecated) property maps.
    int32_t* GetBlendModeMember() { return &m_blendMode; }

private:
    int32_t m_blendMode = kFXBlendAlpha;
    FXPtr<FXShader> m_shader;
    uint32_t m_renderPasses = kDefaultRenderPasses;
    float m_blendVarsX = 0.0f;
    float m_blendVarsY = 0.0f;
    bool m_filtered = true;
    int32_t m_variantCount = 0;
    int32_t m_variants[kMaxVariants] = {};
};
