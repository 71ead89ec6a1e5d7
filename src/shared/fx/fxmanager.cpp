/*
 * Loads effect types on demand, keeps them sorted by normalized name and makes the effect objects
 * that play them. A request by name passes through TypeGet, LoadType and LoadTypeFile, and reading
 * a file can lead back to TypeGet for the nodes it refers to. Startup must run first, because the
 * single manager, the published memory pools and the drawing passes are state that the handle
 * helpers and loaders reach through globals. Textures are added to a shared pack while types load,
 * and are placed later by CommitTextures, when one is looked up. Shutdown and Reset remove the
 * objects before the types they were made from.
 */
#include "shared/fx/fxmanager.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/pathutil.h"
#include "engine/math/rotation.h"
#include "engine/platform/options.h"
#include "engine/util/resource/warehouse.h"
#include "shared/fx/bytestream.h"
#include "shared/fx/fxbatchrenderer.h"
#include "shared/fx/fxcommandfunction.h"
#include "shared/fx/fxdisplacement.h"
#include "shared/fx/fxobjectmanager.h"
#include "shared/fx/fxplanarsurface.h"
#include "shared/fx/fxproperties.h"
#include "shared/fx/fxregistration.h"
#include "shared/fx/fxresource.h"
#include "shared/fx/fxspawnlog.h"
#include "shared/fx/fxtype.h"
#include "shared/renderanim/texturepack.h"

namespace
{
// The content category of effect data problems.
constexpr int kFXContentCategory = 7;
constexpr int32_t kPageTexelType = 9;
constexpr int32_t kDefaultFragmentKey = 1;
constexpr const char* kInvisibleTexture = "fx_invisible";
constexpr const char* kDensityKey = "EffectsDensity";
constexpr const char* kFidelityKey = "EffectsFidelity";

// The order must match the values array in SubmitStats, which pairs names and numbers by index
// alone.
constexpr const char* kStatChannelNames[FXManager::kStatChannelCount] = {
    "FX Object Count",  "FX Frame Updated",   "FX Frame Displayed", "FX Frame Meshes Displayed",
    "FX Frame Batches", "FX Frame Triangles", "FX Secondary Cull",  "FX Spawn Cull"};

// The five shaders whose textures go into the pack.
constexpr const char* kPackedShaders[] = {"fxshader_none", "fxshader_additive",
                                          "fxshader_additive_nofilter", "fxshader_alpha",
                                          "fxshader_alpha_nofilter"};

// Page size and first mip drop by fidelity 0-3.
constexpr int32_t kPageSizes[] = {1024, 2048, 2048, 4096};
// Read with the same fidelity index as kPageSizes, so both arrays need an entry for each level.
constexpr int32_t kMipDrops[] = {2, 1, 1, 0};
// The side the effect textures are made at (data/texmake/fx.lua). The page is block-compressed,
// so a fragment's smaller levels copy into it only where they start on its 4-texel grid; every
// fragment takes at least this much room (after the mip drop), which keeps the row packer's
// corners on multiples of it and each fragment's levels down to 4 x 4 on the grid. Without it
// a fragment under the 8 x 8 default one starts at row 8, its third level at row 2, and
// effects seen from a little way off (that level and smaller) read empty texels.
constexpr uint32_t kFragmentSide = 32;

// Null before Startup and after Shutdown, and also while the constructor runs, since it is
// assigned only when that returns.
std::unique_ptr<FXManager> g_manager;
std::string g_root;
FXCallback g_callback;
// -1 means nothing is registered, which Shutdown tests before it unregisters.
int g_callbackId = -1;
std::unique_ptr<FXBatchRenderer> g_batchRenderer;  // the one Startup made
// The screen-space passes Startup made.
std::unique_ptr<FXDisplacementManager> g_displacementPass;
std::unique_ptr<FXLensFlareQueue> g_lensFlareQueue;
// Not owned here; while null, GetCollisionSurface gives the default planar surface.
FXCollisionSurface* g_collisionSurface = nullptr;
FXResetQueryHook g_resetQuery = nullptr;
FXResetSetHook g_resetSet = nullptr;
std::array<StatGraph::Handle, FXManager::kStatChannelCount> g_channels{};
FXManager* g_lookupOwner = nullptr;  // the manager references by name are resolved with

void ContentMissing(const char* source)
{
    dbContent::LogMessage(dbContent::MT_Note, kFXContentCategory, source, "Content Missing!");
}

bool EqualsNoCase(const char* a, const char* b)
{
    return fs::EqualsNoCase(std::string_view(a), std::string_view(b));
}

// An integer command-line option; false when it is absent or not a whole number.
bool IntegerOption(const char* name, int32_t& out)
{
    // On failure the output is left alone, so a caller can pass a variable that already holds its
    // default.
    const char* text = Plat::Options::Get(name);
    if (text == nullptr || *text == '\0')
        return false;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // Trailing text refuses the option: for "12x" the parse stops at 'x', not at the terminator.
    // The range test matters where long is 64 bits, since errno stays 0 for a value that overflows
    // only int32_t.
    if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX)
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

// Resolves a reference met while an effect file is read. It may load a further file, so loads
// nest, and m_loading in LoadType keeps track of them. The cast gives null when the name belongs
// to something that is not a node.
FXNodeObject* LookupNode(const char* name)
{
    if (g_lookupOwner == nullptr)
        return nullptr;
    return dynamic_cast<FXNodeObject*>(g_lookupOwner->TypeGet(name, false));
}

size_t LevelIndex(int32_t level)
{
    // The cast makes one comparison cover both ends: -1 becomes 4294967295 and so gives
    // kMaxDensity, as does a level that is too high.
    const auto index = static_cast<uint32_t>(level);
    return index > static_cast<uint32_t>(FXManager::kMaxDensity) ? FXManager::kMaxDensity : index;
}

// The handle helpers at the end go through this test, so a stale handle or a missing pool yields
// null instead of a pointer to a reused slot.
FXObject* ValidObject(const FXHandle& handle)
{
    const FXMemory* pool = FXMemory::GetPublished();
    if (pool == nullptr || !pool->IsValidHandle(handle))
        return nullptr;
    return handle.object;
}

FXObjectManagerInterface* ObjectManager()
{
    FXManager* manager = FXManager::Instance();
    return manager != nullptr ? manager->GetObjectManager() : nullptr;
}
}  // namespace

// Gives the form used as the key in m_types: "FX/Fire" becomes "fx\fire". Null gives an empty
// name. The cut comes first, so two names that differ only beyond kMaxFXNameLength end up as the
// same key.
std::string NormalizeFXName(const char* name)
{
    std::string out = name != nullptr ? name : "";
    if (out.size() > kMaxFXNameLength)
        out.resize(kMaxFXNameLength);
    for (char& c : out)
    {
        // The cast to unsigned char is needed because tolower is undefined for negative values
        // other than EOF, which a plain char above 127 may be.
        c = c == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// Reset uses the pair together: it queries the flag, sets it to true while it tears down, then
// puts the queried value back. Either hook may be null.
void SetFXResetHooks(FXResetQueryHook query, FXResetSetHook set)
{
    g_resetQuery = query;
    g_resetSet = set;
}

void FXCallback::OnSettingChanged(Dictionary::Key key, int32_t, int32_t newValue)
{
    // A setting may change while no manager exists. Nothing is lost, because the constructor reads
    // the current settings itself.
    FXManager* manager = FXManager::Instance();
    if (manager == nullptr)
        return;
    if (key == Dictionary::Instance().GetKey(kDensityKey))
    {
        manager->ApplyDensityLevel(newValue);
    }
    else if (key == Dictionary::Instance().GetKey(kFidelityKey) &&
             newValue < FXManager::kMaxFidelity)
    {
        manager->SetFidelity(std::max(newValue, 0));
    }
}

// Start-up and shut-down

bool FXManager::Startup(const char* root, bool typesDisabled, bool createLog,
                        FXObjectManagerInterface* objectManager)
{
    if (g_manager != nullptr)
    {
        // Startup takes ownership of the object manager, so a repeated call has to free the one it
        // will not use.
        delete objectManager;
        return true;
    }
    g_root = root != nullptr ? root : "";
    if (g_root.size() > kMaxRootLength)
        g_root.resize(kMaxRootLength);
    // Comes before the manager exists and is undone last in Shutdown, so the classes stay
    // registered for as long as the manager may hold types.
    RegisterFXClasses();
    g_manager = std::make_unique<FXManager>(typesDisabled, createLog, objectManager);
    if (SystemConfig::IsInitialized())
    {
        g_callbackId = SystemConfig::Instance().RegisterCallback(
            &g_callback, {Dictionary::Instance().GetKey(kFidelityKey),
                          Dictionary::Instance().GetKey(kDensityKey)});
    }
    // An instance set by someone else is kept and g_batchRenderer stays null, which tells Shutdown
    // that there is none of ours to detach.
    if (FXBatchRenderer::Instance() == nullptr)
    {
        g_batchRenderer = std::make_unique<FXBatchRenderer>();
        FXBatchRenderer::SetInstance(g_batchRenderer.get());
    }
    if (FXDisplacementManager::Instance() == nullptr)
    {
        g_displacementPass = std::make_unique<FXDisplacementManager>();
        FXDisplacementManager::SetInstance(g_displacementPass.get());
    }
    if (FXLensFlareQueue::Instance() == nullptr)
    {
        g_lensFlareQueue = std::make_unique<FXLensFlareQueue>();
        FXLensFlareQueue::SetInstance(g_lensFlareQueue.get());
    }
    // Needs g_manager and the renderer in place: it loads the fallback type, whose textures go
    // into the new pack, and hands the renderer its half texel.
    g_manager->CreateTexturePack();
    // With types disabled LoadType returns null for every name, so a missing fallback is no
    // failure then.
    if (!typesDisabled && g_manager->FindType(kFallbackName) == nullptr)
    {
        dbTracef("FX Manager -- unable to load 'BADFX' - aborting!");
        Shutdown();
        return false;
    }
    // Without a command blueprint database yet, its maker registers them later.
    RegisterFXCommandFunctions();
    return true;
}

void FXManager::Shutdown()
{
    if (g_callbackId >= 0 && SystemConfig::IsInitialized())
        SystemConfig::Instance().UnregisterCallback(g_callbackId);
    g_callbackId = -1;
    if (g_batchRenderer != nullptr)
    {
        // Detached before it is freed, so Instance() does not hand out a dead pointer.
        FXBatchRenderer::SetInstance(nullptr);
        g_batchRenderer.reset();
    }
    g_displacementPass.reset();
    g_lensFlareQueue.reset();
    // Remembered because g_manager is already null when the classes are unregistered at the end.
    // It also makes a call without a prior Startup harmless to the registrations.
    const bool started = g_manager != nullptr;
    if (started)
        UnregisterFXCommandFunctions();
    g_manager.reset();
    g_root.clear();
    if (started)
        UnregisterFXClasses();
}

FXManager* FXManager::Instance()
{
    return g_manager.get();
}

const char* FXManager::GetRoot()
{
    return g_root.c_str();
}

FXManager::FXManager(bool typesDisabled, bool createLog, FXObjectManagerInterface* objectManager)
    : m_objectManager(objectManager != nullptr ? objectManager : new FXDefaultObjectManager(this)),
      m_typesDisabled(typesDisabled)
{
    // Must come first, since the limits below are taken from the row of these tables that the
    // density selects.
    FXLoadEffectsConfig(kConfigPath, m_tables);
    if (SystemConfig::IsInitialized())
    {
        // An unset setting keeps the built-in value.
        const SystemConfig& config = SystemConfig::Instance();
        const int32_t fidelity = config.GetSetting(Dictionary::Instance().GetKey(kFidelityKey));
        const int32_t density = config.GetSetting(Dictionary::Instance().GetKey(kDensityKey));
        if (fidelity != SystemConfig::kUnset)
            m_fidelity = std::clamp(fidelity, 0, kMaxFidelity);
        if (density != SystemConfig::kUnset)
            m_density = std::clamp(density, 0, kMaxDensity);
    }
    // Both the built-in density and the clamped setting are used directly as an index, so
    // m_density has to stay within 0 to kMaxDensity.
    const auto at = static_cast<size_t>(m_density);
    int32_t nearDistance = m_tables.nearDistance[at];
    int32_t farDistance = m_tables.farDistance[at];
    m_renderLimit = m_tables.renderLimit[at];
    m_objectLimit = m_tables.objectLimit[at];
    // Each option overrides the table value only if it parses, and is then clamped; otherwise the
    // table value stands unchanged.
    if (IntegerOption("FXnear", nearDistance))
        nearDistance = FXClampDistance(nearDistance);
    if (IntegerOption("FXfar", farDistance))
        farDistance = FXClampDistance(farDistance);
    if (IntegerOption("FXRenderLimit", m_renderLimit))
        m_renderLimit = FXClampRenderLimit(m_renderLimit);
    if (IntegerOption("FXObjectLimit", m_objectLimit))
        m_objectLimit = FXClampObjectLimit(m_objectLimit);
    m_maxLevel = m_tables.maxLevel[at];
    // Stored squared so that ChooseLevel needs no square root. The product is formed in int32_t,
    // so a distance must not exceed 46340.
    m_nearDistanceSq = nearDistance * nearDistance;
    m_farDistanceSq = farDistance * farDistance;
    m_objectPool = std::make_unique<FXMemory>(m_objectLimit);
    // Publishing makes the pool visible to ValidObject, which has no manager to ask.
    FXMemory::Publish(m_objectPool.get());
    m_typeMemory = std::make_unique<FXTypeMemory>();
    FXTypeMemory::Publish(m_typeMemory.get());
    // Arrays of binary effects come from the type memory, so that memory has to outlive the types
    // read with it.
    fx::SetBinaryEffectArrayPool(m_typeMemory->GetPool());
    g_lookupOwner = this;
    SetFXNodeLookup(&LookupNode);
    m_stats = Stats{};
    if (createLog)
        CreateSpawnLog();
}

FXManager::~FXManager()
{
    // Objects go first, while the types they were created from still exist.
    m_objectManager->RemoveAll();
    for (const TypeEntry& entry : m_types) entry.base->Release();
    Reset();
    // Only after Reset, which makes a fresh log whenever one is present.
    m_spawnLog.reset();
    m_objectManager.reset();
    // Unpublishes only its own pool, so that one published since by another owner stays in place.
    // The lookup owner is tested below for the same reason.
    if (FXMemory::GetPublished() == m_objectPool.get())
        FXMemory::Publish(nullptr);
    if (g_lookupOwner == this)
    {
        g_lookupOwner = nullptr;
        SetFXNodeLookup(nullptr);
        fx::SetBinaryEffectArrayPool(nullptr);
    }
    // Can go now because Reset has already emptied m_types.
    m_typeMemory.reset();
    m_objectPool.reset();
    m_hooks.clear();
    m_texturePack.reset();
    m_types.clear();
}

// Types by name

std::vector<FXManager::TypeEntry>::const_iterator FXManager::LowerBound(
    const std::string& name) const
{
    // The binary search relies on m_types being sorted by normalized name, which AddType
    // maintains. The result is the match or the place to insert, and may be the end.
    return std::lower_bound(m_types.begin(), m_types.end(), name,
                            [](const TypeEntry& entry, const std::string& wanted)
                            { return entry.name < wanted; });
}

// Expects a name that has been through NormalizeFXName; "FX/Fire" would not find the entry
// "fx\fire".
FXBase* FXManager::FindType(const char* normalizedName) const
{
    const std::string name = normalizedName != nullptr ? normalizedName : "";
    const auto found = LowerBound(name);
    return found != m_types.end() && found->name == name ? found->base.Get() : nullptr;
}

FXBase* FXManager::TypeGet(const char* name, bool findOnly)
{
    // Null results from an empty name, from disabled types, or from a findOnly request for
    // something not loaded. Otherwise the name is loaded, and the caller may receive the fallback
    // type instead of the one requested.
    if (name == nullptr || *name == '\0' || m_typesDisabled)
        return nullptr;
    const std::string normalized = NormalizeFXName(name);
    if (FXBase* found = FindType(normalized.c_str()))
        return found;
    if (findOnly)
        return nullptr;
    FXBase* loaded = LoadType(normalized.c_str());
    // Receiving the fallback is the normal outcome of a failed load and LoadType has reported it,
    // so only some other unexpected name is traced.
    if (loaded != nullptr && !EqualsNoCase(loaded->GetName(), kFallbackName) &&
        !EqualsNoCase(loaded->GetName(), normalized.c_str()))
    {
        dbTracef("FXManager::TypeGet: Error, expected '%s' and got '%s'", normalized.c_str(),
                 loaded->GetName());
    }
    return loaded;
}

FXBase* FXManager::LoadType(const char* name)
{
    if (m_typesDisabled || name == nullptr)
        return nullptr;
    const std::string normalized = NormalizeFXName(name);
    // Compares normalized names, so a loop is noticed even if the files spell the same name
    // differently.
    const auto loading =
        std::find_if(m_loading.begin(), m_loading.end(),
                     [&normalized](const LoadingEntry& entry) { return entry.name == normalized; });
    if (loading != m_loading.end())
    {
        // Asked for again while its file is read: a chain of sub-types leads back to it.
        loading->reachedItself = true;
        // The inner request gets null without a fallback. The outer LoadTypeFile sees
        // reachedItself once its read returns and refuses the whole type.
        return nullptr;
    }
    FXBase* result = LoadTypeFile(normalized.c_str());
    if (m_missingTexturePending)
    {
        m_missingTexturePending = false;
        ContentMissing(normalized.c_str());
    }
    if (result == nullptr)
    {
        ContentMissing(normalized.c_str());
        // The fallback normally sits in the list already. If not, it is loaded once, except when
        // the fallback itself was the failed name, as a second try would read the same file again.
        result = FindType(kFallbackName);
        if (result == nullptr && normalized != kFallbackName)
            result = LoadTypeFile(kFallbackName);
        // Without the fallback the caller gets nothing; start-up refuses to run so.
    }
    // Also runs for a fallback that was attached before, so Attach has to tolerate being called
    // again with the same manager.
    if (result != nullptr)
        result->Attach(m_objectManager.get());
    return result;
}

std::string FXManager::BuildTypePath(const char* name)
{
    std::string path = name != nullptr ? name : "";
    // A name with an alias is already a full path. Otherwise the root is put in front with no
    // separator added, so it must end in its own: root "data\" and name "fire" give
    // "data\fire.bfx".
    if (!fs::HasAlias(path))
        path = g_root + path;
    fs::SetExtension(path, "bfx");
    return path;
}

FXBase* FXManager::LoadTypeFile(const char* name)
{
    // With findOnly set this only searches the list, so it cannot recurse into another load.
    if (FXBase* found = TypeGet(name, true))
        return found;
    if (name == nullptr || *name == '\0' || m_typesDisabled)
        return nullptr;
    // A type's name is its file's name without extension: a '.' cannot name one.
    if (std::strchr(name, '.') != nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Error, kFXContentCategory, name,
                              "invalid FX name '%s', contains a '.' ", name);
        return nullptr;
    }
    const std::string path = BuildTypePath(name);
    fs::ByteStreamProxy stream = fs::FilePath::OpenStream(path, fs::ByteStream::ModeRead);
    if (!stream.IsOpen())
    {
        ContentMissing(path.c_str());
        return nullptr;
    }
    // Has to be on the list before the read starts. If a refers to b and b back to a, the second
    // request for a finds this entry and marks it, instead of reading the files without end.
    m_loading.push_back(LoadingEntry{name});
    // The held reference lets the early returns below drop the effect without further cleanup.
    FXPtr<FXBase> held(fx::ReadBinaryEffect(stream, path.c_str()));
    // Nested loads push and pop in pairs, so the last entry is this file's own again. The flag
    // must be copied before the pop destroys it.
    const bool reachedItself = m_loading.back().reachedItself;
    m_loading.pop_back();
    FXBase* base = held.Get();
    if (base == nullptr)
        return nullptr;
    const auto* type = base->GetTypeId() == kFXCategoryType ? dynamic_cast<FXType*>(base) : nullptr;
    // The type has not been added to m_types yet, so refusing it leaves nothing to remove from the
    // list.
    if (reachedItself || (type != nullptr && FXTypeLoopsBack(*type)))
    {
        dbContent::LogMessage(dbContent::MT_Error, kFXContentCategory, path.c_str(),
                              "Effect '%s' reaches itself through its sub-types", name);
        return nullptr;
    }
    // The type takes the name it was requested by, whatever the file says, since AddType derives
    // the key from GetName and later searches use the requested name.
    base->SetName(Dictionary::Instance().GetKey(name));
    AddType(base);
    // The plain pointer stays valid after the local reference ends, because m_types now holds one
    // of its own.
    return base;
}

void FXManager::AddType(FXBase* base)
{
    if (base == nullptr)
        return;
    // Keeps the effect alive for the whole call, even if the caller holds no reference.
    FXPtr<FXBase> held(base);
    const std::string name = NormalizeFXName(base->GetName());
    // LowerBound returns a const iterator; adding its distance to begin() gives one that allows
    // the entry to be changed.
    const auto at = m_types.begin() + (LowerBound(name) - m_types.cbegin());
    if (at != m_types.end() && at->name == name)
    {
        // A second type of the same name replaces the first in its place, so names stay unique and
        // the order holds.
        at->base = base;
        return;
    }
    m_types.insert(at, TypeEntry{name, held});
}

FXBase* FXManager::GetPreparedType(const char* name)
{
    FXBase* base = TypeGet(name, false);
    if (base != nullptr && base->NeedsPrepare())
        base->Prepare();
    return base;
}

void FXManager::PrecacheType(const char* name)
{
    if (name == nullptr || *name == '\0')
        return;
    // Goes to the resource warehouse and not through TypeGet, and what GetResource returns is not
    // kept here.
    Inv::Warehouse::Instance().GetResource(name, FXResourceTypeInfo::Instance(),
                                           Inv::Warehouse::kGetDeferred);
}

// Effect objects

int32_t FXManager::ChooseLevel(const Math::Vector3f& position) const
{
    // Works on the squared distance to the viewer. With near 20 and far 50 the limits are 400 and
    // 2500, so an effect 30 away has 900 and gets medium. A distance exactly on a limit falls to
    // the lower level.
    const Math::Vector3f offset = position - m_objectManager->m_viewerPosition;
    const float d = offset.x * offset.x + offset.y * offset.y + offset.z * offset.z;
    int32_t level = kFXLodLow;
    if (static_cast<float>(m_nearDistanceSq) > d)
        level = kFXLodHigh;
    else if (static_cast<float>(m_farDistanceSq) > d)
        level = kFXLodMedium;
    const FXBatchRenderer* renderer = FXBatchRenderer::Instance();
    // Uses the count of the last frame, because the current one is still growing while effects are
    // being created.
    const bool rendering =
        renderer != nullptr && renderer->GetDisplayedLastFrame() >= m_renderLimit;
    if (rendering || FXObject::GetLiveCount() >= m_objectLimit)
        level = level == kFXLodHigh ? kFXLodMedium : kFXLodLow;
    return level;
}

FXHandle FXManager::CreateObject(const char* typeName, FXEnvironment* environment,
                                 const Math::Matrix43f& transform, bool reflectionOff)
{
    if (!m_creationEnabled)
        return kInvalidFXHandle;
    // May read the file on the spot if the type was not loaded before, and may yield the fallback
    // type.
    FXBase* base = TypeGet(typeName, false);
    if (base == nullptr)
        return kInvalidFXHandle;
    if (base->NeedsPrepare())
        base->Prepare();
    // Only types can be spawned; a node or other effect found under this name ends in an invalid
    // handle.
    auto* type = base->GetTypeId() == kFXCategoryType ? dynamic_cast<FXType*>(base) : nullptr;
    if (type == nullptr)
        return kInvalidFXHandle;
    // Called before the level is chosen, since ChooseLevel reads the live count again and so sees
    // objects the manager may have removed. Creation continues even if the count is still at the
    // limit.
    if (FXObject::GetLiveCount() >= m_objectLimit)
        m_objectManager->OnObjectLimitReached();
    // The levels are compared as ordered numbers here and tested as bits on the next line, so the
    // constants must suit both uses.
    const int32_t level = std::min(ChooseLevel(transform.Row(3)), m_maxLevel);
    // A type without this level is skipped on purpose and does not count in refusedCreations,
    // which covers failed creations only.
    if ((type->GetLod() & level) == 0)
        return kInvalidFXHandle;
    FXObject* object = type->CreateObject(nullptr, level);
    if (object == nullptr)
    {
        ++m_stats.refusedCreations;
        return kInvalidFXHandle;
    }
    // Set before the object is handed over, so the manager and the spawn log already see its
    // position.
    object->SetTransform(transform);
    m_objectManager->AddObject(object, environment, reflectionOff);
    if (m_spawnLog != nullptr)
        m_spawnLog->RecordSpawn(object);
    m_stats.liveObjects = static_cast<uint32_t>(FXObject::GetLiveCount());
    m_stats.liveObjectsPeak = std::max(m_stats.liveObjectsPeak, m_stats.liveObjects);
    return m_objectPool->MakeHandle(object);
}

void FXManager::SetObjectManager(FXObjectManagerInterface* manager)
{
    // The old manager gives up its objects before it is destroyed. The new one becomes owned here,
    // and null selects the default manager.
    m_objectManager->RemoveAll();
    m_objectManager.reset(manager != nullptr ? manager : new FXDefaultObjectManager(this));
}

void FXManager::SetCollisionSurface(FXCollisionSurface* surface)
{
    g_collisionSurface = surface;
}

FXCollisionSurface* FXManager::GetCollisionSurface()
{
    return g_collisionSurface != nullptr ? g_collisionSurface : &FXPlanarSurface::Default();
}

// Texture pack

float FXManager::CreateTexturePack()
{
    // Returns the size of one texel in page coordinates, such as 1/2048 for a 2048 page, or 0 when
    // no pack is used.
    if (!m_usesTexturePack)
        return 0.0f;
    const auto at = static_cast<size_t>(std::clamp(m_fidelity, 0, kMaxFidelity));
    const int32_t size = kPageSizes[at];
    const std::string invisible = g_root + kInvisibleTexture;
    TexturePackPageDesc desc;
    // One page; no texture is used outside it, pages have mips, a missing texture shows the
    // invisible one.
    desc.Init({{static_cast<uint32_t>(size), static_cast<uint32_t>(size), kPageTexelType,
                kTexturePageName}},
              false, true, kMipDrops[at], false, true, 0, TexturePackPageDesc::kUVExact,
              g_root.c_str(), invisible.c_str(), kDefaultFragmentKey);
    desc.enforceMinSize = 1;
    // The minimum shrinks with the mip drop: 32 >> 2 is 8 at fidelity 0, 16 at fidelity 1 and 2,
    // and 32 at fidelity 3. The floor of 4 keeps one whole compressed block.
    desc.minWidth = std::max(4u, kFragmentSide >> kMipDrops[at]);
    desc.minHeight = desc.minWidth;
    // An equal description allows the existing pack to be emptied and reused; any change in page
    // size or mip drop needs a new one.
    if (m_texturePack != nullptr && TexturePackPageDescEquals(m_texturePack->GetDesc(), desc))
        m_texturePack->Clear();
    else
        m_texturePack = std::make_unique<ra::TexturePack>(kTexturePackName, desc);
    m_texturesDirty = true;
    // Loaded types may hold fragment indices of the old contents, so they are all dropped. The
    // fallback is then loaded again, because its textures have to be in the new pack before the
    // commit.
    Reset();
    LoadType(kFallbackName);
    CommitTextures();
    if (FXBatchRenderer* renderer = FXBatchRenderer::Instance())
        renderer->SetHalfTexel(0.5f / static_cast<float>(size));
    return 1.0f / static_cast<float>(size);
}

int32_t FXManager::AddTexture(const char* textureName, int32_t size)
{
    // Static, so the option is looked up on the first call only.
    static const bool immediate = Plat::Options::Exist("fxloadimmediate");
    if (m_texturePack == nullptr || textureName == nullptr)
        return -1;
    const int32_t index = m_texturePack->AcquireFragment(textureName, size, 0, immediate);
    // The index is valid as a name for the fragment at once, but its place on the page is settled
    // only by the next CommitTextures.
    m_texturesDirty = true;
    return index;
}

void FXManager::CommitTextures()
{
    // Cheap to call repeatedly: without a new texture since the last commit it returns here.
    if (!m_usesTexturePack || !m_texturesDirty || m_texturePack == nullptr)
        return;
    m_texturesDirty = false;
    m_texturePack->CommitPending();
    const int32_t size = m_texturePack->GetDesc().entries.empty()
                             ? 0
                             : static_cast<int32_t>(m_texturePack->GetDesc().entries.front().width);
    // Each round halves the sides of the fragments while the page keeps its size. Starting from
    // drop 0, the pack is rebuilt with 1, then 2 and so on, until it fits or kMaxMipDrop is
    // reached.
    while (m_texturePack->HasOverflowed() && m_texturePack->GetMipDrop() < kMaxMipDrop)
    {
        dbTracef(
            "FX - WARNING: Texture Pack size [%i] was overflowed with mipDrop [%i], trying again "
            "dropping an extra mip level",
            size, m_texturePack->GetMipDrop());
        m_texturePack->Rebuild(m_texturePack->GetMipDrop() + 1);
    }
    if (m_texturePack->HasOverflowed())
    {
        dbTracef(
            "FX - WARNING: Texture Pack size [%i] was overflowed with mipDrop [%i] can't drop any "
            "extra mips, there will be FX with black textures!",
            size, m_texturePack->GetMipDrop());
    }
}

pm::Texture* FXManager::GetTexture(Dictionary::Key shaderKey, int32_t fragmentIndex)
{
    if (m_texturePack == nullptr)
        return nullptr;
    const char* shader = Dictionary::Instance().GetString(shaderKey);
    // Shader names are compared exactly, case included. For any other shader the fragment's
    // resource is returned without committing or checking its placement.
    const bool packed =
        m_usesTexturePack && shader != nullptr &&
        std::any_of(std::begin(kPackedShaders), std::end(kPackedShaders),
                    [shader](const char* name) { return std::strcmp(name, shader) == 0; });
    if (packed)
    {
        CommitTextures();
        TextureRect rect;
        // The rectangle itself is not used; the call only proves that the fragment has a place on
        // a page.
        if (m_texturePack->GetPageCount() == 0 || !GetTextureRect(fragmentIndex, rect))
            return nullptr;
    }
    return m_texturePack->GetFragmentResource(fragmentIndex);
}

bool FXManager::GetTextureRect(int32_t fragmentIndex, TextureRect& out)
{
    if (m_texturePack == nullptr)
        return false;
    // Pending textures are placed first, because a rebuild can move the fragments and outdate
    // coordinates read before it.
    CommitTextures();
    ra::TexturePackUV uv;
    if (!m_texturePack->GetFragmentPlacement(fragmentIndex, uv, out.face, out.textureIndex))
        return false;
    // The pack gives a corner and an extent, turned here into edges: u 0.25 with du 0.125 gives
    // left 0.25 and right 0.375.
    out.left = uv.u;
    out.top = uv.v;
    out.right = uv.u + uv.du;
    out.bottom = uv.v + uv.dv;
    return true;
}

// Settings

void FXManager::ApplyDensityLevel(int32_t level)
{
    // Takes every limit from the same row so that they fit together. Values given on the command
    // line are replaced as well.
    const size_t at = LevelIndex(level);
    m_nearDistanceSq = m_tables.nearDistance[at] * m_tables.nearDistance[at];
    m_farDistanceSq = m_tables.farDistance[at] * m_tables.farDistance[at];
    m_renderLimit = m_tables.renderLimit[at];
    m_objectLimit = m_tables.objectLimit[at];
    m_maxLevel = m_tables.maxLevel[at];
}

// Hooks

void FXManager::SetLighting(const Math::Vector3f& sunColour, const Math::Vector3f& ambientColour,
                            float multiplier, float addition,
                            const Math::Quaternionf& sunOrientation)
{
    m_lighting.sunColour = sunColour;
    m_lighting.ambientColour = ambientColour;
    m_lighting.multiplier = multiplier;
    m_lighting.addition = addition;
    Math::Matrix33f rotation;
    Math::Matrix33FromQuaternionTo(sunOrientation, rotation);
    // The third row of the rotation serves as the sun's direction, and is scaled to unit length
    // below.
    const Math::Vector3f direction = rotation.Row(2);
    const float length = Math::Length(direction);
    // A degenerate orientation keeps the direction the record had.
    if (length > 1e-6f)
    {
        m_lighting.sunDirection = direction * (1.0f / length);
    }
    if (FXBatchRenderer* renderer = FXBatchRenderer::Instance())
    {
        // Sent even when the orientation was degenerate; the renderer then gets the direction kept
        // from before.
        renderer->SetSunDirection(m_lighting.sunDirection);
    }
}

void FXManager::RegisterHook(void (*callback)(void*), void* userData)
{
    // All hooks registered here share kHookName, so removing the old one first leaves at most one
    // and makes a new registration a replacement.
    UnregisterHook();
    Hook hook;
    std::strncpy(hook.name.data(), kHookName, kHookNameBytes - 1);
    hook.callback = callback;
    hook.userData = userData;
    m_hooks.push_back(hook);
}

void FXManager::UnregisterHook()
{
    std::erase_if(m_hooks, [](const Hook& hook)
                  { return std::strncmp(hook.name.data(), kHookName, kHookNameBytes - 1) == 0; });
}

void FXManager::RunHooks() const
{
    // A callback must not register or unregister hooks, since that would change m_hooks during
    // this loop.
    for (const Hook& hook : m_hooks)
    {
        if (hook.callback != nullptr)
            hook.callback(hook.userData);
    }
}

// Per frame and statistics

void FXManager::BeginFrame()
{
    if (m_dumpRequested)
    {
        // Cleared first, so one request gives one dump.
        m_dumpRequested = false;
        GatherStats();
        dbTracef("FX dump: %u types, %u live types, %u live objects, %u refused", m_stats.typeCount,
                 m_stats.liveTypes, m_stats.liveObjects, m_stats.refusedCreations);
        for (const TypeEntry& entry : m_types)
        {
            dbTracef("FX dump: type '%s'", entry.name.c_str());
        }
    }
    if (m_spawnLog != nullptr)
        m_spawnLog->BeginFrame();
    if (FXBatchRenderer* renderer = FXBatchRenderer::Instance())
        renderer->BeginFrame();
    if (FXObjectManagerInterface::SpawnFilterInterface* filter =
            m_objectManager->GetSpawnStatsFilter())
    {
        filter->BeginFrame();
    }
}

void FXManager::CreateStatChannels()
{
    for (size_t i = 0; i < kStatChannelCount; ++i)
    {
        // A channel that already exists is kept, so calling this again does not create duplicates.
        if (!g_channels[i].IsValid())
            g_channels[i] = StatGraph::ChannelCreate(kStatChannelNames[i]);
    }
}

void FXManager::DestroyStatChannels()
{
    for (StatGraph::Handle& channel : g_channels)
    {
        StatGraph::ChannelDestroy(channel);
        // An empty handle lets a later CreateStatChannels make the channel again.
        channel = StatGraph::Handle();
    }
}

StatGraph::Handle FXManager::GetStatChannel(size_t index)
{
    return index < kStatChannelCount ? g_channels[index] : StatGraph::Handle();
}

void FXManager::GatherStats()
{
    m_stats.typeCount = static_cast<uint32_t>(m_types.size());
    m_stats.typeCountPeak = std::max(m_stats.typeCountPeak, m_stats.typeCount);
    // The live counters are signed; without the floor at 0 a count of -1 would turn into
    // 4294967295 and stay in the peak for good.
    m_stats.liveTypes = static_cast<uint32_t>(std::max(FXType::GetLiveTypeCount(), 0));
    m_stats.liveTypesPeak = std::max(m_stats.liveTypesPeak, m_stats.liveTypes);
    m_stats.liveObjects = static_cast<uint32_t>(std::max(FXObject::GetLiveCount(), 0));
    m_stats.liveObjectsPeak = std::max(m_stats.liveObjectsPeak, m_stats.liveObjects);
}

void FXManager::SubmitStats()
{
    // Refreshes the totals first, so the first channel shows the current number of objects.
    GatherStats();
    const FXBatchRenderer* renderer = FXBatchRenderer::Instance();
    const FXObjectManagerInterface::SpawnFilterInterface* filter =
        m_objectManager->GetSpawnStatsFilter();
    const auto count = [](int32_t value) { return static_cast<uint32_t>(std::max(value, 0)); };
    // A source that does not exist, such as the spawn log, the renderer or the filter, reports 0,
    // so each channel still gets a value.
    const uint32_t values[kStatChannelCount] = {
        m_stats.liveObjects,
        m_spawnLog != nullptr ? m_spawnLog->GetFrameCounter(FXSpawnLog::kUpdatedCounter) : 0,
        renderer != nullptr ? count(renderer->GetDisplayed()) : 0,
        renderer != nullptr ? count(renderer->GetMeshesDisplayed()) : 0,
        renderer != nullptr ? count(renderer->GetBatches()) : 0,
        renderer != nullptr ? count(renderer->GetTriangles()) : 0,
        m_spawnLog != nullptr ? m_spawnLog->GetFrameCounter(FXSpawnLog::kSecondaryCullCounter) : 0,
        filter != nullptr ? filter->GetCullCount() : 0,
    };
    for (size_t i = 0; i < kStatChannelCount; ++i)
        StatGraph::ChannelSubmit(g_channels[i], static_cast<float>(values[i]));
}

void FXManager::Reset()
{
    // Starts a new log only if one was running; a reset does not switch logging on.
    if (m_spawnLog != nullptr)
        CreateSpawnLog();
    // The previous state is saved for the end. Without a query hook, false is what gets restored.
    const bool flag = g_resetQuery != nullptr ? g_resetQuery() : false;
    if (g_resetSet != nullptr)
        g_resetSet(true);
    m_objectManager->RemoveAll();
    for (const TypeEntry& entry : m_types) entry.base->Release();
    m_types.clear();
    // Only after the objects and the list are gone, because the types' arrays were taken from this
    // memory.
    m_typeMemory->Reset();
    if (g_resetSet != nullptr)
        g_resetSet(flag);
}

void FXManager::CreateSpawnLog()
{
    // Replaces any log already there, and its counts go with it.
    m_spawnLog = std::make_unique<FXSpawnLog>();
}

void FXManager::DeleteSpawnLog()
{
    m_spawnLog.reset();
}

// Handle helpers

FXObject* FXHandleGet(const FXHandle& handle)
{
    return ValidObject(handle);
}

bool IsInvalidFXHandle(const FXHandle& handle)
{
    // Tests only for the constant handle. One whose object has since gone is not invalid in this
    // sense, but IsFXHandleDead reports it.
    return handle == kInvalidFXHandle;
}

bool IsFXHandleDead(const FXHandle& handle)
{
    return IsInvalidFXHandle(handle) || ValidObject(handle) == nullptr;
}

void StopFXObject(const FXHandle& handle)
{
    if (FXObject* object = ValidObject(handle))
    {
        // Marked before the manager is told, so OnObjectStopped finds the object already in its
        // stopped state.
        object->MarkStopped();
        if (FXObjectManagerInterface* manager = ObjectManager())
            manager->OnObjectStopped(object);
    }
}

void SetFXObjectTransform(const FXHandle& handle, float scale, const Math::Matrix43f& transform,
                          float length)
{
    // As in the other setters here, a dead handle is ignored without a report, so callers may keep
    // handles longer than the objects live.
    if (FXObject* object = ValidObject(handle))
        object->SetAll(scale, transform, length);
}

Math::Vector3f GetFXObjectPosition(const FXHandle& handle)
{
    const FXObject* object = ValidObject(handle);
    // The origin also stands for a dead handle, so a caller that must tell the two apart has to
    // check the handle first.
    return object != nullptr ? object->m_transform.Row(3) : Math::Vector3f{0.0f, 0.0f, 0.0f};
}

void SetFXObjectVelocity(const FXHandle& handle, const Math::Vector3f& velocity)
{
    if (FXObject* object = ValidObject(handle))
        object->SetVelocity(velocity);
}

void SetFXObjectVisible(const FXHandle& handle, bool visible)
{
    if (FXObject* object = ValidObject(handle))
        object->SetVisible(visible);
}

void RefreshFXObject(const FXHandle& handle)
{
    FXObject* object = ValidObject(handle);
    // The object manager is fetched on each call, since SetObjectManager can replace it at any
    // time.
    FXObjectManagerInterface* manager = ObjectManager();
    if (object != nullptr && manager != nullptr)
        manager->RefreshObject(object);
}

void InitFXObject(const FXHandle& handle)
{
    FXObject* object = ValidObject(handle);
    FXObjectManagerInterface* manager = ObjectManager();
    // Needs both a live object and a running manager, and does nothing if either is missing.
    if (object != nullptr && manager != nullptr)
        manager->InitObject(object);
}
