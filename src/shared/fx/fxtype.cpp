/*
 * Implements the base of every effect type and of the types that draw with a shader, plus the
 * memory pool types can be placed in. Calls such as attach, prepare and release run down a tree of
 * types: a type passes them to its shader or, through the free helpers here, to the type it
 * spawns. Those helpers share a per-thread nesting count that ends the descent when a chain is too
 * deep or loops. After loading, PostLoad makes shader and blend settings agree, and Prepare runs
 * SetupRender before it clears the type's flag.
 */
#include "shared/fx/fxtype.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/debug/content.h"
#include "shared/fx/bytestream.h"
#include "shared/fx/fxmanager.h"
#include "shared/fx/fxproperties.h"

namespace
{
// The content category of effect data problems.
constexpr int kFXContentCategory = 7;

// Indexed by a bit mask: 1 is Low, 2 is Medium, 4 is High. Mask 5 (1 + 4) therefore gives "Low and
// High". The order of the strings is the encoding, so they can't be rearranged.
constexpr std::array<const char*, 8> kLodNames{
    "None", "Low", "Medium", "Low and Medium", "High", "Low and High", "Medium and High", "All",
};

// What a shader's name tells a render type. keepFilter: the filter flag stays as it is.
struct FXShaderBlend
{
    // Compared whole and case-sensitively with the shader's name.
    const char* name;
    int32_t blendMode;
    float blendVarsX;
    float blendVarsY;
    bool keepFilter;
};

// PostLoad reads this table. A shader name without a row here is reported as an error and drawn
// with blending set to none, so a new shader needs a row.
constexpr std::array<FXShaderBlend, 8> kShaderBlends{{
    {"fxshader_alpha", kFXBlendAlpha, 1.0f, -1.0f, true},
    {"fxshader_debug", kFXBlendAlpha, 1.0f, -1.0f, true},
    {"fxshader_alpha_nofilter", kFXBlendAlpha, 1.0f, -1.0f, false},
    {"fxshader_additive", kFXBlendAdditive, 0.0f, 1.0f, true},
    {"fxshader_depthadditive", kFXBlendAdditive, 0.0f, 1.0f, true},
    {"fxshader_additive_nofilter", kFXBlendAdditive, 0.0f, 1.0f, false},
    {"fxshader_none", kFXBlendNone, 0.0f, 0.0f, true},
    {"fxshader_multiply", kFXBlendMultiply, 0.0f, 0.0f, true},
}};
}  // namespace

namespace
{
// Not an owning pointer; the pool that is published clears it in its own destructor.
FXTypeMemory* g_publishedTypeMemory = nullptr;
}  // namespace

FXTypeMemory::FXTypeMemory()
    : m_pool(MemPoolCreate("FXTypeMemory", kMemPoolRegion, kRegionBytes, true, 0))
{
}

FXTypeMemory::~FXTypeMemory()
{
    // Only the published pool withdraws itself. If another pool has been published since,
    // destroying this one leaves that pointer alone.
    if (g_publishedTypeMemory == this)
        g_publishedTypeMemory = nullptr;
    MemPoolDestroy(m_pool);
}

// Null for a request of zero bytes or when the pool could not be created, so callers have to check
// the result.
void* FXTypeMemory::Allocate(size_t bytes)
{
    if (bytes == 0 || m_pool == nullptr)
        return nullptr;
    return MemPoolAlloc(m_pool, bytes);
}

// Drops every block at once. No type destructor is called from here, so nothing may still use a
// type that lives in the pool.
void FXTypeMemory::Reset()
{
    if (m_pool != nullptr)
        MemPoolClear(m_pool);
}

size_t FXTypeMemory::GetBlockCount() const
{
    return m_pool != nullptr ? MemPoolStatistics(m_pool).liveAllocations : 0;
}

// Replaces whatever was published before without destroying it; null withdraws the current pool.
void FXTypeMemory::Publish(FXTypeMemory* pool)
{
    g_publishedTypeMemory = pool;
}

FXTypeMemory* FXTypeMemory::GetPublished()
{
    return g_publishedTypeMemory;
}

// Masks 0 to 7 have names; 8 and above return null.
const char* GetFXLodName(uint8_t mask)
{
    return mask < kLodNames.size() ? kLodNames[mask] : nullptr;
}

// FXType

int32_t FXType::s_liveTypes = 0;

FXType::FXType(Dictionary::Key name, uint32_t owner) : FXBase(name), m_owner(owner)
{
    ++s_liveTypes;
}

FXType::~FXType()
{
    --s_liveTypes;
}

// The list is emptied first, so earlier contents are lost. The pointers are the type's own
// properties, not copies.
void FXType::CollectReferences(std::vector<FXProperty*>& list)
{
    list.clear();
    for (size_t i = 0; i < GetPropertyCount(); ++i)
    {
        FXProperty* property = GetProperty(i);
        if (property->GetNodeKind() != FXNodeKind::None)
            list.push_back(property);
    }
}

void FXType::AddMemoryStats(FXMemoryStats& stats) const
{
    FXBase::AddMemoryStats(stats);
    // Adds only what this class puts on top of its base, whose bytes the call above has counted.
    stats.bytes += sizeof(FXType) - sizeof(FXBase);
}

uint32_t FXType::GetRenderPassMask() const
{
    uint32_t mask = 0;
    for (int32_t i = 0; i < GetSubTypeCount(); ++i)
    {
        const FXType* sub = GetSubType(i);
        // A type that names itself as sub-type would otherwise recurse into itself here.
        if (sub != nullptr && sub != this)
            mask |= sub->GetRenderPassMask();
    }
    return mask;
}

namespace
{
thread_local int32_t t_typeNesting = 0;

// Depth-first over the sub-types; `path` holds the chain from the start.
bool LoopsBackFrom(const FXType& type, std::vector<const FXType*>& path,
                   std::vector<const FXType*>& cleared)
{
    // Meeting a type that is still on the current chain means a loop: with A spawning B and B
    // spawning A, the second visit to A ends here.
    if (std::find(path.begin(), path.end(), &type) != path.end())
        return true;
    // A type shared by two parents is walked once. If B and C both spawn D, D is cleared under B
    // and passed over under C.
    if (std::find(cleared.begin(), cleared.end(), &type) != cleared.end())
        return false;
    path.push_back(&type);
    for (int32_t i = 0; i < type.GetSubTypeCount(); ++i)
    {
        const FXType* sub = type.GetSubType(i);
        if (sub != nullptr && LoopsBackFrom(*sub, path, cleared))
            return true;
    }
    // The type leaves the chain before its siblings are visited; otherwise a shared sub-type would
    // look like a loop.
    path.pop_back();
    cleared.push_back(&type);
    return false;
}
}  // namespace

// Counts up even when the limit is already passed, so that the destructor's decrement always
// balances it. The guard must stay a named local that outlives the nested call.
FXTypeNestingGuard::FXTypeNestingGuard()
{
    ++t_typeNesting;
}

FXTypeNestingGuard::~FXTypeNestingGuard()
{
    --t_typeNesting;
}

// The level equal to the limit still enters; the next one is refused and its caller does nothing
// or returns zero.
bool FXTypeNestingGuard::Entered() const
{
    return t_typeNesting <= kFXMaxTypeNesting;
}

int32_t CountSpawnedTypes(const FXPtr<FXType>& spawned)
{
    const FXTypeNestingGuard guard;
    return guard.Entered() && spawned ? spawned->CountTypes() : 0;
}

void AttachSpawnedType(const FXPtr<FXType>& spawned, FXObjectManagerInterface* manager)
{
    const FXTypeNestingGuard guard;
    if (guard.Entered() && spawned)
        spawned->Attach(manager);
}

void PrepareSpawnedType(const FXPtr<FXType>& spawned)
{
    const FXTypeNestingGuard guard;
    // A sub-type that reports itself ready is not prepared again, and its own sub-types are then
    // not reached either.
    if (guard.Entered() && spawned && spawned->NeedsPrepare())
        spawned->Prepare();
}

void ReleaseSpawnedType(const FXPtr<FXType>& spawned)
{
    const FXTypeNestingGuard guard;
    if (guard.Entered() && spawned)
        spawned->Release();
}

void AddSpawnedTypeMemoryStats(const FXPtr<FXType>& spawned, FXMemoryStats& stats)
{
    const FXTypeNestingGuard guard;
    if (!guard.Entered() || !spawned)
        return;
    FXMemoryStats sub;
    spawned->AddMemoryStats(sub);
    // The sub-type's bytes go into the parent's total and also stay in its nested entry. Adding
    // the entries to the total would count them twice.
    stats.bytes += sub.bytes;
    stats.entries.push_back(std::move(sub));
}

float SpawnedTypeDuration(const FXPtr<FXType>& spawned)
{
    const FXTypeNestingGuard guard;
    return guard.Entered() && spawned ? spawned->GetDuration() : 0.0f;
}

// Counts the parents above a new object and stops at the limit, so the walk is bounded. A null
// parent has depth 0.
bool FXObjectNestedTooDeep(const FXObject* parent)
{
    int32_t depth = 0;
    for (const FXObject* above = parent; above != nullptr; above = above->m_parent)
    {
        if (++depth >= kFXMaxTypeNesting)
            return true;
    }
    return false;
}

// True for a loop anywhere below the type, not just one that leads back to the type itself.
bool FXTypeLoopsBack(const FXType& type)
{
    std::vector<const FXType*> path;
    std::vector<const FXType*> cleared;
    return LoopsBackFrom(type, path, cleared);
}

namespace
{
constexpr size_t kMaxTypeNameLength = 2047;

// The type's name: "Resource" 1 and the name under "Name", or for a nameless type "Resource" 0
// and a 32-bit 0 under "Factory". Reading a name names the type (a refused name changes
// nothing).
void WriteTypeName(fx::ByteStreamAdapterExt& adapter, const void* object)
{
    const auto& type = *static_cast<const FXType*>(object);
    if (type.GetName()[0] != '\0')
    {
        fx::WriteTaggedUInt8(adapter, "Resource", 1);
        adapter.WriteFieldTag("Name");
        adapter.Values().WriteString(type.GetName());
        return;
    }
    fx::WriteTaggedUInt8(adapter, "Resource", 0);
    fx::WriteTaggedUInt32(adapter, "Factory", 0);
}

void ReadTypeName(fx::ByteStreamAdapterExt& adapter, void* object, uint32_t)
{
    if (fx::ReadTaggedUInt8(adapter) == 0)
    {
        // The value is read and dropped to keep the stream in step with what WriteTypeName wrote
        // for a nameless type.
        fx::ReadTaggedUInt32(adapter);
        return;
    }
    // The writer puts a "Name" tag before the string, so it has to be passed over first.
    adapter.SkipFieldTag();
    std::string name;
    adapter.Values().ReadString(name, kMaxTypeNameLength);
    if (!name.empty())
        static_cast<FXType*>(object)->SetName(Dictionary::Instance().GetKey(name));
}
}  // namespace

const Reflect::FieldListTable& FXType::FieldLists()
{
    static const Reflect::FieldListTable table = []
    {
        Reflect::FieldListTable made;
        // Lives only while the table is built. Its constructor and destructor move the live type
        // count up and back down.
        const FXType prototype(Dictionary::Key(), 0);
        auto& newest = made.CreateFieldList(4);
        newest.AddBasicAs("LOD", Reflect::BasicType::Char, prototype, &FXType::m_lod);
        newest.Add(
            std::make_unique<Reflect::DataAccessWrapped>("Name", &WriteTypeName, &ReadTypeName));
        // This list holds no name entry, so loading through it leaves the type's name as it was.
        made.CreateFieldList(2).AddBasicAs("LOD", Reflect::BasicType::Char, prototype,
                                           &FXType::m_lod);
        return made;
    }();
    return table;
}

// A type that doesn't override this creates no object; callers get null.
FXObject* FXType::CreateObject(FXObject*, int32_t)
{
    return nullptr;
}

// FXRenderType

FXRenderType::FXRenderType(Dictionary::Key name, uint32_t owner) : FXType(name, owner) {}

const Reflect::FieldListTable& FXRenderType::FieldLists()
{
    static const Reflect::FieldListTable table = []
    {
        Reflect::FieldListTable made;
        const FXRenderType prototype(Dictionary::Key(), 0);
        auto& list = made.CreateFieldList(4);
        list.AddBasic("BlendVarsX", prototype, &FXRenderType::m_blendVarsX);
        list.AddBasic("BlendVarsY", prototype, &FXRenderType::m_blendVarsY);
        list.AddPointer("FXShader", prototype, &FXRenderType::m_shader);
        return made;
    }();
    return table;
}

FXRenderType::~FXRenderType()
{
    m_shader = nullptr;
}

void FXRenderType::Attach(FXObjectManagerInterface* manager)
{
    if (manager == nullptr)
        return;
    manager->PrecacheType(this);
    if (m_shader)
        m_shader->Attach(manager);
}

void FXRenderType::Prepare()
{
    SetupRender();
    if (m_shader && m_shader->NeedsPrepare())
        m_shader->Prepare();
    SetNeedsPrepare(false);
}

void FXRenderType::Release()
{
    if (m_shader)
        m_shader->Release();
}

// The shader can make the type need preparing again even after the type's own flag has been
// cleared.
bool FXRenderType::NeedsPrepare() const
{
    return (m_shader && m_shader->NeedsPrepare()) || FXType::NeedsPrepare();
}

// Works in two directions: without a shader the blend mode chooses a default one, with a shader
// its name decides the blend mode and variables. "fxshader_alpha_nofilter" gives alpha blending, 1
// and -1, and turns filtering off.
void FXRenderType::PostLoad()
{
    if (!m_shader)
    {
        // The shader's owner value stays 0: the type is not a 32-bit value.
        m_shader = FXShader::CreateDefault(m_blendMode, 0);
        return;
    }
    const char* name = m_shader->GetName();
    const auto found =
        std::find_if(kShaderBlends.begin(), kShaderBlends.end(),
                     [name](const FXShaderBlend& row) { return std::strcmp(row.name, name) == 0; });
    if (found == kShaderBlends.end())
    {
        dbContent::LogMessage(dbContent::MT_Error, kFXContentCategory, GetName(),
                              "Trying to load unknown FX shader '%s'",
                              name[0] != '\0' ? name : "<unknown>");
        // The unknown shader stays assigned and the filter flag is untouched; only the blending
        // falls back.
        m_blendMode = kFXBlendNone;
        SetBlendVars(0.0f, 0.0f);
        return;
    }
    m_blendMode = found->blendMode;
    SetBlendVars(found->blendVarsX, found->blendVarsY);
    if (!found->keepFilter)
        m_filtered = false;
}

void FXRenderType::LoadOwnShaderFromLua(lua_State* state)
{
    // A null result keeps the present shader.
    if (FXPtr<FXShader> own = FXShader::CreateOwnFromLua(m_shader.Get(), state))
        m_shader = own;
}

void FXRenderType::AddMemoryStats(FXMemoryStats& stats) const
{
    // The base record, not FXType's: the render type counts its own fields only.
    FXBase::AddMemoryStats(stats);
    stats.bytes += sizeof(FXRenderType) - sizeof(FXType);
    if (m_shader)
    {
        FXMemoryStats shaderStats;
        m_shader->AddMemoryStats(shaderStats);
        // The shader's entries are merged flat into this type's list, where a spawned type gets a
        // nested entry of its own.
        stats.entries.insert(stats.entries.end(), shaderStats.entries.begin(),
                             shaderStats.entries.end());
        stats.bytes += shaderStats.bytes;
    }
}

uint32_t FXRenderType::GetRenderPassMask() const
{
    return FXType::GetRenderPassMask() | m_renderPasses;
}

// Without a shader, a manager, a valid handle or a known rectangle, the result is the whole
// texture, 0 to 1 on both axes, with face and texture index 0.
void FXRenderType::GetTextureRect(float rect[4], float extra[2]) const
{
    FXManager::TextureRect found;
    FXManager* manager = FXManager::Instance();
    if (m_shader && manager != nullptr && m_shader->GetTextureHandle() >= 0 &&
        manager->GetTextureRect(m_shader->GetTextureHandle(), found))
    {
        rect[0] = found.left;
        rect[1] = found.top;
        rect[2] = found.right;
        rect[3] = found.bottom;
        extra[0] = static_cast<float>(found.face);
        extra[1] = static_cast<float>(found.textureIndex);
        return;
    }
    rect[0] = 0.0f;
    rect[1] = 0.0f;
    rect[2] = 1.0f;
    rect[3] = 1.0f;
    extra[0] = 0.0f;
    extra[1] = 0.0f;
}

void FXRenderType::SetBlendVars(float x, float y)
{
    m_blendVarsX = x;
    m_blendVarsY = y;
}

void FXRenderType::SetVariants(const int32_t* variants, int32_t count)
{
    // A negative count becomes 0 and anything past kMaxVariants is dropped. Slots beyond the new
    // count keep their old values, so readers must respect m_variantCount.
    m_variantCount = std::clamp(count, 0, kMaxVariants);
    for (int32_t i = 0; i < m_variantCount; ++i) m_variants[i] = variants[i];
}
