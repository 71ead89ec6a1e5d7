#pragma once

// The effect manager: the one process-wide owner of the effect system. It keeps the registry
// of loaded effect types by normalized name and loads a type from its binary file on first use
// (falling back to "badfx_empty"), creates effect objects at a transform with a level of
// detail chosen by the distance to the viewer and by the object and render limits, and hands
// them to an object manager that steps, draws and deletes them. It owns the effect texture
// pack, the object and type pools, the level-of-detail tables, the reaction to the settings
// "EffectsFidelity" and "EffectsDensity", the wind, gravity and collision surface the effects
// read, the named hooks and the statistics channels.
//
// Started by the "Special FX" start-up step (Startup), reached through Instance. Main thread:
// the registry, the pack, the tables and the flags are unguarded; the object pool guards its
// handles with its own lock.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/util/dictionary.h"
#include "engine/util/statgraph.h"
#include "engine/util/systemconfig.h"
#include "shared/fx/fxbase.h"
#include "shared/fx/fxeffectsconfig.h"
#include "shared/fx/fxmemory.h"

class FXCollisionSurface;
class FXEnvironment;
class FXObjectManagerInterface;
class FXSpawnLog;
class FXTypeMemory;
namespace pm
{
class Texture;
}
namespace ra
{
class TexturePack;
}

// Normalized effect names: at most kMaxFXNameLength characters, lower case, '/' as '\'.
inline constexpr size_t kMaxFXNameLength = 1023;
std::string NormalizeFXName(const char* name);

// The reaction to the two effect settings (registered with SystemConfig by Startup).
class FXCallback : public SystemConfig::Callback
{
public:
    // "EffectsDensity" applies that level's tables; "EffectsFidelity" below 3 sets the
    // fidelity (a negative value gives 0), 3 or more is ignored. The texture pack stays.
    void OnSettingChanged(Dictionary::Key key, int32_t oldValue, int32_t newValue) override;
};

// The physics layer's reset hooks: asked and set around a reset.
using FXResetQueryHook = bool (*)();
using FXResetSetHook = void (*)(bool);
void SetFXResetHooks(FXResetQueryHook query, FXResetSetHook set);

class FXManager
{
public:
    static constexpr const char* kFallbackName = "badfx_empty";
    static constexpr const char* kHookName = "GamePhyFXPhyWorldEnv";
    static constexpr const char* kConfigPath = "data:config/EffectsConfig.lua";
    static constexpr const char* kTexturePackName = "fx manager pack";
    static constexpr const char* kTexturePageName = "FX Tex1";
    static constexpr size_t kMaxRootLength = 259;
    static constexpr size_t kHookNameBytes = 32;
    static constexpr size_t kStatChannelCount = 8;
    static constexpr int32_t kMaxFidelity = 3;
    static constexpr int32_t kMaxDensity = 3;
    static constexpr float kDefaultGravity = -9.81f;
    static constexpr int32_t kMaxMipDrop = 3;

    // A named hook: the effect viz observer calls every hook's callback with its user data.
    struct Hook
    {
        std::array<char, kHookNameBytes> name{};
        void (*callback)(void* userData) = nullptr;
        void* userData = nullptr;
    };

    // What GatherStats refreshes, with the refused creations (the object pool was full).
    struct Stats
    {
        uint32_t typeCount = 0;
        uint32_t typeCountPeak = 0;
        uint32_t liveTypes = 0;
        uint32_t liveTypesPeak = 0;
        uint32_t liveObjects = 0;
        uint32_t liveObjectsPeak = 0;
        uint32_t refusedCreations = 0;
    };

    // A fragment's rectangle in its page, in page units, with its face and page texture.
    struct TextureRect
    {
        float left = 0.0f;
        float top = 0.0f;
        float right = 0.0f;
        float bottom = 0.0f;
        int32_t face = 0;
        int32_t textureIndex = 0;
    };

    // Start-up and shut-down
    // True and nothing done when the manager exists. Otherwise builds the manager, the batch
    // renderer and the texture pack; false (after undoing it all, with the trace "FX Manager --
    // unable to load 'BADFX' - aborting!") when types are enabled and "badfx_empty" does not
    // load. objectManager (owned from then on) may be null: the default one is made. The effect
    // commands are registered when a command blueprint database exists.
    static bool Startup(const char* root, bool typesDisabled, bool createLog,
                        FXObjectManagerInterface* objectManager);
    // The start-up step's unload: the effect commands, the settings callback, the batch
    // renderer, the manager and the effects root, in this order.
    static void Shutdown();
    static FXManager* Instance();
    // The effects root ("" when shut down).
    static const char* GetRoot();

    FXManager(bool typesDisabled, bool createLog, FXObjectManagerInterface* objectManager);
    ~FXManager();
    FXManager(const FXManager&) = delete;
    FXManager& operator=(const FXManager&) = delete;

    // Types by name
    // Null for an empty name or while types are disabled; loads on a miss unless findOnly.
    FXBase* TypeGet(const char* name, bool findOnly);
    // The type of the file, or "badfx_empty" with "Content Missing!" for the name; null while
    // types are disabled or when the fallback does not load either. A type that reaches itself
    // through its sub-types (asked for again while it loads, or looping back once loaded) is
    // refused with a content message; it gets the fallback, and a request made while it
    // loads gets nothing.
    FXBase* LoadType(const char* name);
    // The type-file loader of the registry and of references by name: the registered type,
    // else the type read from root + name + ".bfx" (a name with an alias is used as it is) and
    // registered. A name holding '.' is refused with a content message.
    FXBase* LoadTypeFile(const char* name);
    // The file a type name is read from.
    static std::string BuildTypePath(const char* name);
    // Replaces an entry of the same name.
    void AddType(FXBase* base);
    FXBase* FindType(const char* normalizedName) const;
    FXBase* GetPreparedType(const char* name);
    // Asks the resource warehouse for the effect resource of the name.
    void PrecacheType(const char* name);
    size_t GetTypeCount() const { return m_types.size(); }

    // Effect objects
    // The invalid handle when creation is off, the type is missing, no effect type, without
    // the chosen level in its mask, or when the object pool is full (counted in the stats).
    FXHandle CreateObject(const char* typeName, FXEnvironment* environment,
                          const Math::Matrix43f& transform, bool reflectionOff);
    // The level of detail an object at that position would get (1, 2 or 4 before maxLevel).
    int32_t ChooseLevel(const Math::Vector3f& position) const;
    // The current one removes all its objects and goes; null installs a default manager.
    void SetObjectManager(FXObjectManagerInterface* manager);
    FXObjectManagerInterface* GetObjectManager() const { return m_objectManager.get(); }
    void SetCreationEnabled(bool enabled) { m_creationEnabled = enabled; }
    bool IsCreationEnabled() const { return m_creationEnabled; }
    // Null selects the planar surface (FXPlanarSurface::Default); never null.
    static void SetCollisionSurface(FXCollisionSurface* surface);
    static FXCollisionSurface* GetCollisionSurface();

    // Texture pack
    // Builds or empties the pack for the fidelity, resets, loads "badfx_empty" and commits;
    // the size of a texel in pack units (0 without the pack).
    float CreateTexturePack();
    // The fragment index of the texture (-1 when it cannot be resolved or there is no pack).
    int32_t AddTexture(const char* textureName, int32_t size);
    // Commits what was added, dropping up to kMaxMipDrop mip levels while the pack overflows.
    void CommitTextures();
    // The page texture for the five packable shaders, else the fragment's own texture.
    pm::Texture* GetTexture(Dictionary::Key shaderKey, int32_t fragmentIndex);
    bool GetTextureRect(int32_t fragmentIndex, TextureRect& out);
    ra::TexturePack* GetTexturePack() const { return m_texturePack.get(); }
    bool UsesTexturePack() const { return m_usesTexturePack; }
    bool AreTexturesDirty() const { return m_texturesDirty; }
    void SetMissingTexturePending() { m_missingTexturePending = true; }
    // Whether a texture was missing since the last call (or type load); clears the flag.
    bool TakeMissingTexturePending() { return std::exchange(m_missingTexturePending, false); }

    // Settings
    // Level 4 and above (and negative levels) count as 3; the density field stays.
    void ApplyDensityLevel(int32_t level);
    void SetFidelity(int32_t fidelity) { m_fidelity = fidelity; }
    int32_t GetFidelity() const { return m_fidelity; }
    // The density read at construction.
    int32_t GetDensity() const { return m_density; }
    int32_t GetNearDistanceSq() const { return m_nearDistanceSq; }
    int32_t GetFarDistanceSq() const { return m_farDistanceSq; }
    int32_t GetRenderLimit() const { return m_renderLimit; }
    int32_t GetObjectLimit() const { return m_objectLimit; }
    int32_t GetMaxLevel() const { return m_maxLevel; }
    const FXLodTables& GetLodTables() const { return m_tables; }
    void SetAmbientSuppression(bool on) { m_ambientSuppression = on; }
    bool IsAmbientSuppressed() const { return m_ambientSuppression; }
    bool AreTypesDisabled() const { return m_typesDisabled; }

    // The lighting lit effects read: the sun colour, the ambient colour, the multiplier and
    // addition, and the direction the sunlight travels (unit length; straight down until an
    // atmosphere applies its sun).
    struct LightingRecord
    {
        Math::Vector3f sunColour{1.0f, 1.0f, 1.0f};
        Math::Vector3f ambientColour{0.0f, 0.0f, 0.0f};
        float multiplier = 1.0f;
        float addition = 0.0f;
        Math::Vector3f sunDirection{0.0f, -1.0f, 0.0f};
    };
    // Stores the values and the sun direction taken from the sun light's orientation (the
    // rotation's third row), which the batch renderer then lights with.
    void SetLighting(const Math::Vector3f& sunColour, const Math::Vector3f& ambientColour,
                     float multiplier, float addition, const Math::Quaternionf& sunOrientation);
    const LightingRecord& GetLighting() const { return m_lighting; }

    // What the environments read.
    void SetWind(const Math::Vector3f& wind) { m_wind = wind; }
    const Math::Vector3f& GetWind() const { return m_wind; }
    float GetGravity() const { return m_gravity; }

    // Hooks: one record under kHookName; RunHooks calls them in list order.
    void RegisterHook(void (*callback)(void*), void* userData);
    void UnregisterHook();
    void RunHooks() const;
    const std::vector<Hook>& GetHooks() const { return m_hooks; }

    // Per frame and statistics
    void BeginFrame();
    // A dump of the registered types and the statistics, traced by the next BeginFrame.
    void RequestDump() { m_dumpRequested = true; }
    bool IsDumpRequested() const { return m_dumpRequested; }
    static void CreateStatChannels();
    static void DestroyStatChannels();
    // The channel at a place of the list above (the invalid handle while none exists).
    static StatGraph::Handle GetStatChannel(size_t index);
    void GatherStats();
    void SubmitStats();
    const Stats& GetStats() const { return m_stats; }
    // The registry and every object go, the type pool is emptied.
    void Reset();

    // The effect log (null unless created).
    FXSpawnLog* GetSpawnLog() const { return m_spawnLog.get(); }
    void CreateSpawnLog();
    void DeleteSpawnLog();

    FXMemory& GetObjectPool() { return *m_objectPool; }
    FXTypeMemory& GetTypeMemory() { return *m_typeMemory; }

private:
    struct TypeEntry
    {
        std::string name;  // normalized
        FXPtr<FXBase> base;
    };

    // A type file being read, and whether it was asked for again meanwhile.
    struct LoadingEntry
    {
        std::string name;  // normalized
        bool reachedItself = false;
    };

    // The first entry not below the name.
    std::vector<TypeEntry>::const_iterator LowerBound(const std::string& name) const;
    void TakeLimits();

    int32_t m_nearDistanceSq = 0;
    int32_t m_farDistanceSq = 0;
    std::vector<TypeEntry> m_types;       // sorted by name
    std::vector<LoadingEntry> m_loading;  // outermost first
    std::unique_ptr<FXMemory> m_objectPool;
    std::unique_ptr<FXObjectManagerInterface> m_objectManager;
    Stats m_stats;
    bool m_typesDisabled;
    bool m_creationEnabled = true;
    Math::Vector3f m_wind{0.0f, 0.0f, 0.0f};
    LightingRecord m_lighting;
    float m_gravity = kDefaultGravity;
    std::unique_ptr<ra::TexturePack> m_texturePack;
    bool m_texturesDirty = true;
    int32_t m_renderLimit = 0;
    int32_t m_objectLimit = 0;
    std::vector<Hook> m_hooks;
    bool m_usesTexturePack = true;
    bool m_missingTexturePending = false;
    bool m_ambientSuppression = false;
    bool m_dumpRequested = false;
    int32_t m_maxLevel = 0;
    int32_t m_fidelity = kMaxFidelity;
    int32_t m_density = kMaxDensity;
    FXLodTables m_tables;
    std::unique_ptr<FXTypeMemory> m_typeMemory;
    std::unique_ptr<FXSpawnLog> m_spawnLog;
};

// Handle helpers: each validates the handle with the object pool first; an invalid or stale
// handle makes them do nothing.
FXObject* FXHandleGet(const FXHandle& handle);
bool IsInvalidFXHandle(const FXHandle& handle);
bool IsFXHandleDead(const FXHandle& handle);
void StopFXObject(const FXHandle& handle);
void SetFXObjectTransform(const FXHandle& handle, float scale, const Math::Matrix43f& transform,
                          float length);
Math::Vector3f GetFXObjectPosition(const FXHandle& handle);
void SetFXObjectVelocity(const FXHandle& handle, const Math::Vector3f& velocity);
void SetFXObjectVisible(const FXHandle& handle, bool visible);
void RefreshFXObject(const FXHandle& handle);
void InitFXObject(const FXHandle& handle);
