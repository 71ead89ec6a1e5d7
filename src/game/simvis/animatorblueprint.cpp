/*
 * Loads animator blueprints: Lua data files that name render models and carry named float
 * attributes. The resource type calls Load to resolve the models, their physics blueprints and the
 * attributes. PostLoad then works on the resolved models: it fills in their terrain material
 * state, precaches their actions, joins their bounds and lays out default bone matrices.
 * Attributes are layered from the outermost folder's defaults file inwards, with the blueprint's
 * own table last. Folder defaults and the terrain material list are built once under a lock and
 * kept until their Forget functions run.
 */
#include "game/simvis/animatorblueprint.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "engine/base/asciicase.h"
#include "engine/debug/content.h"
#include "engine/debug/fatal.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/pathutil.h"
#include "engine/math/boxes.h"
#include "engine/util/resource/resourcetypeinfo.h"
#include "engine/util/resource/warehouse.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"
#include "shared/dataconditionaction/dcaaction.h"
#include "shared/dataconditionaction/dcaactioncontainer.h"
#include "shared/dataconditionaction/dcadata.h"
#include "shared/havok/havokphyblueprint.h"
#include "shared/renderanim/rendermodel.h"
#include "shared/renderanim/rendermodeltypeinfo.h"
#include "shared/renderanim/skeleton.h"

namespace
{
constexpr size_t kMaxNameLength = 260;
constexpr const char* kTerrainMaterialState = "current_terrain_material";
constexpr const char* kDefaultsFile = "defaultsimvisattributes.lua";

// Atomic because loads may run on several threads. Both count loads made so far, not live
// blueprints, since destroying a blueprint lowers neither.
std::atomic<size_t> g_loadedCount{0};
std::atomic<size_t> g_defaultCount{0};

// Folder defaults by defaults file path; filled by loader threads.
std::recursive_mutex g_defaultsLock;
// A folder without a defaults file has an entry too, holding what it inherits, so the file system
// is asked once per folder.
std::map<std::string, SimvisAttributes> g_folderDefaults;

// Guards the list and its built flag together. The flag is separate from the list's contents, so
// that ForgetTerrainMaterialList can force a rebuild.
std::mutex g_terrainListLock;
std::vector<dca::Key> g_terrainList;
bool g_terrainListBuilt = false;

std::unique_ptr<AnimatorBlueprintSource> g_source;

void PrecacheModelActions(const ra::RenderModel& model, const char* source)
{
    const dca::ActionContainer& actions = model.GetModelData().actions;
    for (size_t i = 0; i < actions.GetCount(); ++i)
    {
        dca::PrecacheAction(actions.Get(static_cast<int32_t>(i)), source);
    }
}

// Null when the reference holds nothing or the resource is not a render model, so callers test the
// result instead of the reference.
ra::RenderModel* ModelOf(const Inv::RefBase& reference)
{
    return dynamic_cast<ra::RenderModel*>(reference.GetResourceData());
}

bool IsFile(const std::string& path)
{
    return fs::FilePath::GetFileType(path) == fs::FileTypeFile;
}

// The string entries of the global array `name`, in index order; map-style entries are traced
// and skipped. False when the global is not a table.
bool ReadStringArray(Velloc& state, const char* name, const char* source,
                     std::vector<std::string>& out)
{
    lua_State* lua = state.GetState();
    lua_getglobal(lua, name);
    if (!lua_istable(lua, -1))
    {
        lua_pop(lua, 1);
        return false;
    }
    // The length counts the array part only. For { "a", "b", x = "c" } it is 2, and x is the one
    // entry the first loop counts as mapped.
    const int length = static_cast<int>(lua_objlen(lua, -1));
    size_t mapped = 0;
    lua_pushnil(lua);
    while (lua_next(lua, -2) != 0)
    {
        // The value goes first, which leaves the key on top for the test below and for the next
        // lua_next call, which consumes it.
        lua_pop(lua, 1);
        // The type test comes first because a string key such as "1" would convert to a number. A
        // key of 1.5 fails the comparison with its integer form, 1, and counts as mapped.
        const bool index =
            lua_type(lua, -1) == LUA_TNUMBER &&
            lua_tonumber(lua, -1) == static_cast<lua_Number>(lua_tointeger(lua, -1)) &&
            lua_tointeger(lua, -1) >= 1 && lua_tointeger(lua, -1) <= length;
        mapped += index ? 0 : 1;
    }
    if (mapped > 0)
    {
        dbTracef("SIMVIS -- ABP [%s]: %zu entries of the table '%s' are not in its list: skipped",
                 source, mapped, name);
    }
    // A second pass by index, since lua_next gives no order. Entries that are not strings are
    // dropped without a gap, so a position in `out` can be lower than the Lua index.
    for (int i = 1; i <= length; ++i)
    {
        lua_rawgeti(lua, -1, i);
        if (lua_type(lua, -1) == LUA_TSTRING)
        {
            size_t size = 0;
            const char* text = lua_tolstring(lua, -1, &size);
            out.emplace_back(text, size);
        }
        lua_pop(lua, 1);
    }
    // Takes the table off, so the stack is as deep as on entry. A table without strings still
    // gives true and adds nothing to `out`.
    lua_pop(lua, 1);
    return true;
}

// The name's folder with its last separator ("" when it has none).
std::string FolderOf(const std::string& name)
{
    // Both separators count, and the last one is kept so that a file name can be appended
    // directly: "a\b\c" gives "a\b\".
    const size_t cut = name.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
}

std::string BaseNameOf(const std::string& name)
{
    std::string base;
    fs::SplitPath(name, nullptr, nullptr, &base, nullptr);
    return base;
}

Inv::RefBase FetchModel(const std::string& path)
{
    return Inv::RefBase(Inv::Warehouse::Instance().GetResource(
        path.c_str(), ra::RenderModelTypeInfo::Instance(), Inv::Warehouse::kGetImmediate));
}

// The physics blueprint beside a render model ("_physics.phyb"); none when there is no such
// file.
Inv::RefBase FetchPhysics(const std::string& modelPath)
{
    return Inv::RefBase(Havok::FindAssetPhysicsBluePrint(modelPath, Inv::Warehouse::Instance()));
}

class AnimatorBlueprintTypeInfo final : public Inv::ResourceTypeInfo
{
public:
    static constexpr uint32_t kTypeId = 0x41425020u;  // "ABP "
    uint32_t GetTypeId() const override { return kTypeId; }
    bool CanDeferLoading() const override { return true; }
    Inv::NamedResource* GetDefaultResource(const char* name) override
    {
        return AnimatorBlueprint::LoadDefault(name);
    }
    Inv::NamedResource* LoadResource(const char* name) override
    {
        auto blueprint = std::make_unique<AnimatorBlueprint>();
        // On success the caller takes ownership of the raw pointer. On failure the unique_ptr
        // deletes the half-made blueprint and null is returned.
        return blueprint->Load(name) ? blueprint.release() : nullptr;
    }
    void PostLoad(Inv::NamedResource* resource) override
    {
        if (auto* blueprint = dynamic_cast<AnimatorBlueprint*>(resource))
        {
            blueprint->PostLoad();
        }
    }
};
}  // namespace

// SimvisAttributes

namespace
{
// Binary search for the first entry not less than the key, so the values must stay sorted by name.
// The result may be the end or a different key, and callers check both. A template, so that const
// and mutable vectors share it.
template <class Values>
auto FindAttribute(Values& values, std::string_view key)
{
    return std::lower_bound(values.begin(), values.end(), key,
                            [](const std::pair<std::string, float>& entry, std::string_view k)
                            { return entry.first < k; });
}
}  // namespace

bool SimvisAttributes::Check(std::string_view key) const
{
    const auto found = FindAttribute(m_values, key);
    return found != m_values.end() && found->first == key;
}

// A missing attribute reads as 0, the same as one stored as 0. Check tells the two apart.
float SimvisAttributes::Retrieve(std::string_view key) const
{
    const auto found = FindAttribute(m_values, key);
    return found != m_values.end() && found->first == key ? found->second : 0.0f;
}

void SimvisAttributes::Set(std::string_view key, float value)
{
    const auto found = FindAttribute(m_values, key);
    if (found != m_values.end() && found->first == key)
    {
        found->second = value;
        return;
    }
    // The search stopped where the key belongs, so inserting there keeps the order that
    // FindAttribute relies on.
    m_values.insert(found, {std::string(key), value});
}

// Merges the global table into the present values: a name already there is overwritten, the others
// stay. This is what lets defaults and a blueprint's own attributes be layered. Without such a
// table nothing changes.
void SimvisAttributes::LoadFrom(Velloc& state, const char* table)
{
    lua_State* lua = state.GetState();
    lua_getglobal(lua, table);
    if (!lua_istable(lua, -1))
    {
        lua_pop(lua, 1);
        return;
    }
    // Collected first and applied in name order, so that the result does not depend on the
    // table's traversal order.
    std::vector<std::pair<std::string, float>> read;
    lua_pushnil(lua);
    while (lua_next(lua, -2) != 0)
    {
        // The key must really be a string before lua_tolstring sees it: that call converts a
        // number key in place, which would upset lua_next.
        if (lua_type(lua, -2) == LUA_TSTRING && lua_type(lua, -1) == LUA_TNUMBER)
        {
            size_t size = 0;
            const char* name = lua_tolstring(lua, -2, &size);
            read.emplace_back(std::string(name, size), static_cast<float>(lua_tonumber(lua, -1)));
        }
        lua_pop(lua, 1);
    }
    lua_pop(lua, 1);
    for (const auto& [name, value] : read)
    {
        Set(name, value);
    }
}

// Folder defaults

SimvisAttributes GetFolderDefaults(const std::string& path)
{
    // Each call cuts one folder off the path. "data:art\props\crate" reads the defaults of
    // "data:art\props", then of "data:art"; the path "data:art" has no backslash left and ends the
    // recursion with no attributes.
    const size_t cut = path.find_last_of('\\');
    if (cut == std::string::npos)
    {
        return {};
    }
    const std::string folder = path.substr(0, cut);
    const std::string file = folder + "\\" + kDefaultsFile;
    // Held across the recursive call below, which takes it again, hence the recursive mutex.
    std::lock_guard<std::recursive_mutex> guard(g_defaultsLock);
    const auto known = g_folderDefaults.find(file);
    if (known != g_folderDefaults.end())
    {
        return known->second;
    }
    // The parent's values come first, so that this folder's file overrides them name by name and
    // inherits the rest.
    SimvisAttributes defaults = GetFolderDefaults(folder);
    if (IsFile(file))
    {
        Velloc state("simvis defaults");
        if (VellocSave::LoadLua(state, file.c_str(), VellocSave::Mode::Data))
        {
            defaults.LoadFrom(state, "simvis_attributes");
        }
        else
        {
            dbTracef("SIMVIS -- Failed to parse defaults file '%s'!", file.c_str());
        }
    }
    // Stored also when the file is absent or did not parse, so a file added or corrected later is
    // seen only after ForgetFolderDefaults.
    g_folderDefaults.emplace(file, defaults);
    return defaults;
}

void ForgetFolderDefaults()
{
    std::lock_guard<std::recursive_mutex> guard(g_defaultsLock);
    g_folderDefaults.clear();
}

// Terrain materials

const std::vector<dca::Key>& GetTerrainMaterialList()
{
    std::lock_guard<std::mutex> guard(g_terrainListLock);
    if (g_terrainListBuilt)
    {
        return g_terrainList;
    }
    std::vector<std::string> names;
    for (const char* pattern :
         {"DATA:Art\\Terrain_Textures\\Splats\\*", "DATA:Art\\Terrain_Textures\\Tiles\\*"})
    {
        // Without the alias the patterns cannot be resolved. The list then holds just "<unknown>"
        // and "water".
        if (!fs::FilePath::IsAliasDefined("DATA"))
        {
            break;
        }
        const fs::FilePath::FileSet files = fs::FilePath::FindFiles(pattern, false);
        for (const std::string& path : files.GetFullPaths())
        {
            std::string name = base::ToLowerAscii(BaseNameOf(path));
            // Names are lowered before this test, so the prefix is matched in any case. Files
            // Grass and NM_Grass add only "grass".
            if (!name.empty() && name.rfind("nm_", 0) != 0)
            {
                names.push_back(std::move(name));
            }
        }
    }
    // Added before the sort, so a texture that is also called water does not give a second entry.
    names.emplace_back("water");
    // Sorting makes the order independent of the file search, and unique needs it because it
    // removes only neighbouring duplicates.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    g_terrainList.clear();
    // Goes in after the sort, so that it is at position 0 whatever the other names are.
    g_terrainList.push_back(dca::GetKey("<unknown>"));
    for (const std::string& name : names)
    {
        g_terrainList.push_back(dca::GetKey(name));
    }
    g_terrainListBuilt = true;
    return g_terrainList;
}

void ForgetTerrainMaterialList()
{
    std::lock_guard<std::mutex> guard(g_terrainListLock);
    g_terrainList.clear();
    g_terrainListBuilt = false;
}

// Gives the model's terrain state the current material list as its values. False, with the data
// untouched, when the model has no such state.
bool ReplaceTerrainMaterialState(dca::DataBP& data)
{
    const int32_t position = data.FindState(dca::GetKey(kTerrainMaterialState));
    if (position < 0)
    {
        return false;
    }
    data.SetStateValues(position, GetTerrainMaterialList());
    // Must follow the change of values, so that the tables are built from the new list.
    data.BuildRuntimeTables();
    return true;
}

// The result points into the render model and is not owned by the caller. Null when the reference
// holds no render model.
dca::DataBP* GetModelDataBP(const Inv::RefBase& model)
{
    ra::RenderModel* renderModel = ModelOf(model);
    return renderModel != nullptr ? &renderModel->GetModelData().data : nullptr;
}

// AnimatorBlueprint

AnimatorBlueprint::~AnimatorBlueprint() = default;

// All random models together count as one: two fixed models and five random ones give 3, two fixed
// and none random give 2.
size_t AnimatorBlueprint::GetModelCount() const
{
    return m_models.size() + (m_randomModels.empty() ? 0u : 1u);
}

const RunTimeStruct::Buffer* AnimatorBlueprint::GetVariableDefaults() const
{
    return m_hasVariableDefaults ? &m_variableDefaults : nullptr;
}

size_t AnimatorBlueprint::GetLoadedCount()
{
    return g_loadedCount.load();
}

size_t AnimatorBlueprint::GetDefaultCount()
{
    return g_defaultCount.load();
}

// Fails only for an empty name. A missing or unreadable file is no failure: the name itself is
// then tried as a render model, so a plain model path works as a blueprint.
bool AnimatorBlueprint::Load(const char* requested)
{
    std::string name = requested != nullptr ? requested : "";
    if (name.size() > kMaxNameLength)
    {
        name.resize(kMaxNameLength);
    }
    fs::Canonicalize(name);
    if (name.empty())
    {
        return false;
    }
    // The file path is a separate copy, because the alias and extension added here must not reach
    // the resource name or the fallback model path.
    std::string path = name;
    if (!fs::HasAlias(path))
    {
        fs::SetAlias(path, "Data");
    }
    fs::SetExtension(path, "ABP");
    fs::Canonicalize(path);

    m_models.clear();
    m_randomModels.clear();
    bool validModel = false;
    auto state = std::make_unique<Velloc>("abp");
    if (IsFile(path))
    {
        if (VellocSave::LoadLua(*state, path.c_str(), VellocSave::Mode::Data))
        {
            std::vector<std::string> models;
            if (ReadStringArray(*state, "model", name.c_str(), models))
            {
                std::string folder = FolderOf(name);
                if (!fs::HasAlias(folder))
                {
                    folder = "DATA:" + folder;
                }
                const std::string base = BaseNameOf(name);
                for (size_t i = 0; i < models.size(); ++i)
                {
                    // The first two entries matter only by being there: their names come from the
                    // blueprint. For "props\crate" they are "crate" and "crate_rubble", whatever
                    // the file lists. Later entries are reported but still loaded under their
                    // listed names.
                    std::string model = i == 0 ? base : i == 1 ? base + "_rubble" : models[i];
                    if (i >= 2)
                    {
                        dbContent::LogMessage(
                            dbContent::MT_Error, dbContent::CT_Markers, name.c_str(),
                            "More than two models in the ABP file, this is unsupported");
                    }
                    if (base::EqualsNoCase(fs::RetrieveExtension(model), "abp"))
                    {
                        dbContent::LogMessage(
                            dbContent::MT_Error, dbContent::CT_Markers, model.c_str(),
                            "Loading ABP files from ABP files is currently unsupported!");
                        continue;
                    }
                    std::string modelPath = folder + model;
                    fs::Canonicalize(modelPath);
                    ModelEntry entry{FetchModel(modelPath), FetchPhysics(modelPath)};
                    // One model that resolves is enough to rule out the fallback below. Entries
                    // that did not resolve stay in the list.
                    validModel = validModel || entry.model.IsValid();
                    m_models.push_back(std::move(entry));
                }
                std::vector<std::string> randoms;
                ReadStringArray(*state, "random", name.c_str(), randoms);
                // Random entries are relative to the alias root, not to the blueprint's folder: in
                // "DATA:props\", the entry "rocks\r1" becomes "DATA:rocks\r1".
                const std::string alias = fs::HasAlias(folder) ? fs::RetrieveAlias(folder) : "DATA";
                for (const std::string& entry : randoms)
                {
                    std::string modelPath = alias + ":" + entry;
                    fs::Canonicalize(modelPath);
                    m_randomModels.push_back({FetchModel(modelPath), FetchPhysics(modelPath)});
                }
            }
        }
        else
        {
            dbTracef("SIMVIS -- Failed to parse ABP file '%s'!", path.c_str());
            // Attributes from the folder defaults only.
            state = std::make_unique<Velloc>("abp");
        }
    }

    std::string attributePath = name;
    if (!fs::HasAlias(attributePath))
    {
        fs::SetAlias(attributePath, "data");
    }
    // Lowered so that different spellings of one folder share one entry in the defaults map, whose
    // keys are case-sensitive.
    attributePath = base::ToLowerAscii(attributePath);
    fs::Canonicalize(attributePath);
    m_attributes = GetFolderDefaults(attributePath);
    // After the folder defaults, so the blueprint's own values win. With no file read the state
    // has no such table and the defaults stand.
    m_attributes.LoadFrom(*state, "simvis_attributes");

    // Random models do not count here: a blueprint with only those resolved still gets a model of
    // its own name, appended after any entries that failed.
    if (!validModel)
    {
        std::string modelPath = name;
        if (!fs::HasAlias(modelPath))
        {
            fs::SetAlias(modelPath, "DATA");
        }
        fs::Canonicalize(modelPath);
        m_models.push_back({FetchModel(modelPath), FetchPhysics(modelPath)});
    }
    SetName(name.c_str());
    ++g_loadedCount;
    return true;
}

// Stands in for a blueprint that could not be had: the contents come from the default file, the
// name from the request. The caller owns the result.
AnimatorBlueprint* AnimatorBlueprint::LoadDefault(const char* requestedName)
{
    std::string path = kMissingAbpPath;
    fs::Canonicalize(path);
    Velloc probe("abp");
    auto blueprint = std::make_unique<AnimatorBlueprint>();
    // Checked before Load because Load accepts a missing or broken file, which would let a bad
    // default pass unnoticed.
    if (!IsFile(path) || !VellocSave::LoadLua(probe, path.c_str(), VellocSave::Mode::Data) ||
        !blueprint->Load(kMissingAbpPath))
    {
        dbFatalf("Unable to load default ABP '%s'!", kMissingAbpPath);
    }
    // Load counted this blueprint as an ordinary one; the count moves to the defaults.
    --g_loadedCount;
    ++g_defaultCount;
    blueprint->m_default = true;
    std::string name;
    fs::SplitPath(requestedName != nullptr ? requestedName : "", nullptr, nullptr, &name, nullptr);
    blueprint->SetName(name.c_str());
    return blueprint.release();
}

void AnimatorBlueprint::PostLoad()
{
    bool haveBounds = false;
    const auto visit = [&](const ModelEntry& entry)
    {
        ra::RenderModel* model = ModelOf(entry.model);
        if (model == nullptr)
        {
            return;
        }
        ReplaceTerrainMaterialState(model->GetModelData().data);
        PrecacheModelActions(*model, GetName());
        const Math::OBBf& box = model->GetBoundVolume().GetOBB();
        // The first box is taken as it is. Joining it with the initial m_bounds would pull that
        // box into the result.
        m_bounds = haveBounds ? Math::OBBUnionBounds(m_bounds, box) : box;
        haveBounds = true;
    };
    for (const ModelEntry& entry : m_models)
    {
        visit(entry);
    }
    for (const ModelEntry& entry : m_randomModels)
    {
        visit(entry);
    }

    // The variables of the first animated model with a skeleton: one matrix per bone, at the
    // bone's rest transform.
    const auto layOut = [&](const ModelEntry& entry)
    {
        const ra::RenderModel* model = ModelOf(entry.model);
        // The flag makes the first match win. Fixed models are tried before random ones, so a
        // random model supplies the layout only when no fixed one is suitable.
        if (m_hasVariableDefaults || model == nullptr || model->GetAnimationData() == nullptr ||
            model->GetSkeleton() == nullptr)
        {
            return;
        }
        const ra::Skeleton& skeleton = *model->GetSkeleton();
        RunTimeStruct::Layout layout;
        for (const RunTimeStruct::Ref& ref : model->GetBoneMatrixRefs())
        {
            layout.AddMember(ref.GetName(), ref.GetType(), ref.GetCount());
        }
        layout.Finish();
        m_variableLayout = layout;
        // Set up from the member, not the local layout, which ends with this call while the buffer
        // lives on.
        m_variableDefaults.Setup(m_variableLayout);
        for (uint32_t bone = 0; bone < skeleton.GetBoneCount(); ++bone)
        {
            const std::vector<RunTimeStruct::Ref>& refs = model->GetBoneMatrixRefs();
            // Bones and matrix references are paired by index. A skeleton with more bones than
            // references stops here, and the remaining bones get no default.
            if (bone >= refs.size())
            {
                break;
            }
            if (auto* matrix =
                    static_cast<Math::Matrix43f*>(m_variableDefaults.GetVoidPtr(refs[bone])))
            {
                *matrix = skeleton.GetBone(bone).GetWorldTransform();
            }
        }
        m_hasVariableDefaults = true;
    };
    for (const ModelEntry& entry : m_models)
    {
        layOut(entry);
    }
    for (const ModelEntry& entry : m_randomModels)
    {
        layOut(entry);
    }
}

Inv::ResourceTypeInfo& GetAnimatorBlueprintType()
{
    // Made at the first call and shared by all later ones, so every request names the same type
    // object.
    static AnimatorBlueprintTypeInfo s_type;
    return s_type;
}

// AnimatorBlueprintSource

bool AnimatorBlueprintSource::Create()
{
    // A second Create keeps the existing source and returns false. After Destroy, Instance gives
    // null until Create is called again.
    if (g_source != nullptr)
    {
        return false;
    }
    g_source = std::make_unique<AnimatorBlueprintSource>();
    return true;
}

void AnimatorBlueprintSource::Destroy()
{
    g_source.reset();
}

AnimatorBlueprintSource* AnimatorBlueprintSource::Instance()
{
    return g_source.get();
}

Inv::ResourceTypeInfo& AnimatorBlueprintSource::GetResourceType()
{
    return GetAnimatorBlueprintType();
}

void AnimatorBlueprintSource::MakeAnimatorBlueprintRef(const char* name, Inv::RefBase& out) const
{
    // A null or empty name clears `out`, so a reference from an earlier call does not linger.
    out.SetResource(name != nullptr && *name != '\0'
                        ? Inv::Warehouse::Instance().GetResource(name, GetResourceType(),
                                                                 Inv::Warehouse::kGetImmediate)
                        : nullptr);
}
