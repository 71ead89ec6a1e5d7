#pragma once

// Animator blueprints (".ABP"): the art-side description of one visual, a Lua file read as
// data (the data-safe loader). Its tables, all optional: "model" (an array: the first string
// stands for the model named like the ABP, the second for "<name>_rubble", a third and later
// are model file names after a content error), "random" (model paths relative to the root of
// the ABP's alias, one chosen at random per visual) and "simvis_attributes" (names with
// numbers). "defaultsimvisattributes.lua" in a folder gives the attribute defaults of every
// ABP in and below it; the ABP's own values win. The warehouse holds blueprints by name
// (resource type GetAnimatorBlueprintType); a name that cannot be loaded gives the default
// blueprint "Data:Art/MissingABP.ABP", whose absence is fatal at start-up. Read-only once
// post-loaded.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/math/obb.h"
#include "engine/util/dcakey.h"
#include "engine/util/resource/namedresource.h"
#include "engine/util/resource/refbase.h"
#include "engine/util/runtimestruct.h"

namespace Inv
{
class ResourceTypeInfo;
}
namespace dca
{
class DataBP;
}
class Velloc;

// Names with numbers, sorted by name (byte order).
class SimvisAttributes
{
public:
    bool Check(std::string_view key) const;
    // 0 when absent.
    float Retrieve(std::string_view key) const;
    void Set(std::string_view key, float value);
    // Every numeric field of the state's global table `table` over what is held.
    void LoadFrom(Velloc& state, const char* table);
    size_t GetCount() const { return m_values.size(); }
    const std::vector<std::pair<std::string, float>>& GetValues() const { return m_values; }
    friend bool operator==(const SimvisAttributes&, const SimvisAttributes&) = default;

private:
    std::vector<std::pair<std::string, float>> m_values;
};

class AnimatorBlueprint final : public Inv::NamedResource
{
public:
    struct ModelEntry
    {
        Inv::RefBase model;    // ra::RenderModel; may be invalid
        Inv::RefBase physics;  // physics blueprint; invalid while physics is absent
    };

    AnimatorBlueprint() = default;
    ~AnimatorBlueprint() override;

    const std::vector<ModelEntry>& GetModels() const { return m_models; }
    const std::vector<ModelEntry>& GetRandomModels() const { return m_randomModels; }
    // Entries + 1 when the random list is not empty.
    size_t GetModelCount() const;
    const SimvisAttributes& GetAttributes() const { return m_attributes; }
    const Math::OBBf& GetBounds() const { return m_bounds; }
    const RunTimeStruct::Layout& GetVariableLayout() const { return m_variableLayout; }
    // Null until post-load finds an animated model.
    const RunTimeStruct::Buffer* GetVariableDefaults() const;
    // True for the default blueprint handed out in place of one that could not be loaded.
    bool IsDefault() const { return m_default; }

    // Loading (the resource type's steps; public for tests and tools). False when the name is
    // empty.
    bool Load(const char* name);
    void PostLoad();
    // The default blueprint (kMissingAbpPath, not post-loaded) named with the requested name's
    // file name; a fatal stop naming the path when it cannot be loaded.
    static AnimatorBlueprint* LoadDefault(const char* requestedName);

    // Blueprints loaded and defaults handed out since start (the presentation line).
    static size_t GetLoadedCount();
    static size_t GetDefaultCount();

private:
    std::vector<ModelEntry> m_models;
    std::vector<ModelEntry> m_randomModels;
    RunTimeStruct::Layout m_variableLayout;
    RunTimeStruct::Buffer m_variableDefaults;
    bool m_hasVariableDefaults = false;
    Math::OBBf m_bounds;
    SimvisAttributes m_attributes;
    bool m_default = false;
};

// The warehouse type of ".ABP" requests.
Inv::ResourceTypeInfo& GetAnimatorBlueprintType();
// The default blueprint's path.
inline constexpr const char* kMissingAbpPath = "Data:Art/MissingABP.ABP";

// Folder defaults of an attribute path (cached for the program's life, under a lock: loader
// threads read it).
SimvisAttributes GetFolderDefaults(const std::string& path);
// Forgets the cache (tests).
void ForgetFolderDefaults();

// The terrain material list: file names (no extension, lower case, not "nm_...") under
// "DATA:Art\Terrain_Textures\Splats\" and "...\Tiles\", then "water", sorted by text without
// duplicates, "<unknown>" in front. Built once on first need.
const std::vector<dca::Key>& GetTerrainMaterialList();
// Forgets the list (tests).
void ForgetTerrainMaterialList();

// Replaces the allowed values of the state "current_terrain_material" by the terrain material
// list (the default stays when still allowed) and rebuilds the runtime tables; false, nothing
// changed, when the data have no such state.
bool ReplaceTerrainMaterialState(dca::DataBP& data);
// The data blueprint of a render model reference; null when it holds no loaded model.
dca::DataBP* GetModelDataBP(const Inv::RefBase& model);

// The process-wide maker of blueprint references, alive from the visual layer's start-up to
// its shutdown.
class AnimatorBlueprintSource
{
public:
    // False (nothing changed) when the source exists already.
    static bool Create();
    static void Destroy();
    // Null outside Create and Destroy.
    static AnimatorBlueprintSource* Instance();
    // The warehouse kind of animator blueprints (GetAnimatorBlueprintType).
    static Inv::ResourceTypeInfo& GetResourceType();

    // Fills `out` with the warehouse's blueprint of the name (the default one when it cannot
    // be loaded); `out` holds nothing for a null or empty name.
    void MakeAnimatorBlueprintRef(const char* name, Inv::RefBase& out) const;
};
