/*
 * Keeps, for one mesh, a set of per-instance shader values for each shader script it is drawn
 * with, and turns them into draw items. The constructor makes sets for the shadow, depth prepass
 * and own scripts; further ones appear when a draw first needs them and start from the own set's
 * values. Setters write by variable name into the sets made so far. Render picks the shader, fills
 * the matching set and queues or submits the binding's one draw item. The list class forwards the
 * same calls to its bindings.
 */
#include "shared/renderanim/materialbinding.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/base/stringhelpers.h"
#include "engine/debug/content.h"
#include "engine/prismel/shader.h"
#include "shared/renderanim/lightmanager.h"
#include "shared/renderanim/textureset.h"
#include "shared/renderanim/trianglemesh.h"
#include "shared/renderanim/viewdrawlist.h"

namespace ra
{
namespace
{
constexpr int kContentBones = 9;
// Material names start with a fixed prefix of this many characters that bindings leave out.
constexpr size_t kMaterialPrefixLength = 15;
constexpr size_t kMaxBoneSourceLength = 255;

Dictionary::Key Key(const char* text)
{
    return Dictionary::Instance().GetKey(text);
}

// Orders by the key's numeric value, not by its text. Passes and bound textures are both sorted
// and searched with this order, so changing it in one place alone would break the binary searches.
bool KeyBefore(Dictionary::Key a, Dictionary::Key b)
{
    return a.GetValue() < b.GetValue();
}

// The shader of a name: through the running device (which loads its manifest), else from the
// database as it stands.
const pm::Shader* FindShader(Dictionary::Key name)
{
    if (pm::Device* device = pm::Device::Instance(); device != nullptr)
    {
        return device->GetShader(name);
    }
    return name.IsValid() ? pm::ShaderDatabase::Instance().FindShader(name) : nullptr;
}

// The script key a shader name draws with; the name itself when no shader has it.
Dictionary::Key ScriptKeyOf(Dictionary::Key shaderName)
{
    const pm::Shader* shader = FindShader(shaderName);
    return shader != nullptr ? *shader->GetScriptKey() : shaderName;
}

// The part of a material name a binding is known by: what follows the prefix ("" for a name no
// longer than it).
const char* UnprefixedName(const Material* material)
{
    if (material == nullptr)
    {
        return "";
    }
    const char* name = material->GetName();
    // A name of 20 characters yields its last 5; one of exactly 15 yields "", the same as a null
    // material.
    return std::strlen(name) > kMaterialPrefixLength ? name + kMaterialPrefixLength : "";
}

// The member of the block's layout with that name, when it has the type and at least
// `minCount` elements (exactly one when `single`); null otherwise.
void* FindValue(ShaderParamBlock& block, Dictionary::Key name, const RunTimeStruct::TypeInfo* type,
                uint32_t minCount, bool single)
{
    RunTimeStruct::Buffer* buffer = block.buffer;
    if (buffer == nullptr || !buffer->IsSetUp())
    {
        return nullptr;
    }
    const RunTimeStruct::Layout& layout = *buffer->GetLayout();
    // FindMember reports an absent name as a negative index, so the test must come before the
    // conversion to size_t.
    const int32_t index = layout.FindMember(name);
    if (index < 0)
    {
        return nullptr;
    }
    const RunTimeStruct::Layout::Member& member = layout.GetMember(static_cast<size_t>(index));
    // Types are compared by address, so a member matches only through the same TypeInfo object
    // that TypeOf returns. With `single`, an array member is refused even though its first element
    // would have the right type.
    if (member.type != type || member.count < minCount || (single && member.count != 1))
    {
        return nullptr;
    }
    // Points straight into the buffer's storage: writing through it changes the block itself.
    return buffer->GetData() + member.offset;
}

// Left without a general definition, so writing a value type that has no specialization below does
// not build. A new value type needs its specialization here.
template <class T>
const RunTimeStruct::TypeInfo* TypeOf();
template <>
const RunTimeStruct::TypeInfo* TypeOf<bool>()
{
    return RunTimeStruct::GetTypeInfo_bool();
}
template <>
const RunTimeStruct::TypeInfo* TypeOf<int32_t>()
{
    return RunTimeStruct::GetTypeInfo_int();
}
template <>
const RunTimeStruct::TypeInfo* TypeOf<float>()
{
    return RunTimeStruct::GetTypeInfo_float();
}
template <>
const RunTimeStruct::TypeInfo* TypeOf<Math::Vector4f>()
{
    return RunTimeStruct::GetTypeInfo_Math_Vector4f();
}
// The value stored for a texture variable is the pointer itself, so a write copies the pointer's
// bytes and not the texture.
template <>
const RunTimeStruct::TypeInfo* TypeOf<const pm::Texture*>()
{
    return RunTimeStruct::GetTypeInfo_pm_Texture();
}

// Gives the column of the bone's position row: "positionY" gives 1, in any letter case. Null or an
// unknown name gives kNone, which RunBoneBindings skips.
int32_t ComponentOf(const char* name)
{
    static const char* const kNames[3] = {"positionX", "positionY", "positionZ"};
    for (int32_t i = 0; i < 3; ++i)
    {
        if (name != nullptr && ast::StringEqualNoCase(name, kNames[i]))
        {
            return i;
        }
    }
    return BonePositionBinding::kNone;
}
}  // namespace

// Binding

MaterialBinding::MaterialBinding(const TriangleMesh& mesh, const void* drawRecord)
    : m_mesh(&mesh), m_drawRecord(drawRecord)
{
    const Material* material = GetMaterial();
    // Must be set before the own pass is added and before any lookup of it. It stays the invalid
    // key when there is no material or the material has no shader.
    m_ownScriptKey = material != nullptr ? material->GetScriptKey() : Dictionary::Key();
    // The shadow and depth prepass sets are made up front so that values set before the first draw
    // reach them as well.
    AddPass(ScriptKeyOf(Key("shadow")));
    AddPass(ScriptKeyOf(Key("depthprepass")));
    // The reference outlives growth of the pass vector because the entries hold the sets by shared
    // pointer. Nothing in the constructor sorts the passes, so no entry is dropped while it is in
    // use.
    MaterialInstanceParams& own = AddPass(m_ownScriptKey);

    const uint32_t bones = mesh.GetBoneCount();
    if (bones > kMaxSkinningBones)
    {
        dbContent::LogMessage(
            dbContent::MT_Error, kContentBones, mesh.GetName(),
            "Mesh has too many bones: %d bones in mesh, max supported bones is %d!",
            static_cast<int>(bones), static_cast<int>(kMaxSkinningBones));
    }
    ShaderParamRegistry& registry = *ShaderParamRegistry::Create();
    RunTimeStruct::Layout palette;
    // A mesh without bones still gets a palette block, with an empty layout, so m_palette can be
    // used without a null test.
    if (bones > 0)
    {
        palette.AddMember(Key("blendMatrix"), RunTimeStruct::GetTypeInfo_Math_Matrix43f(), bones);
    }
    palette.Finish();
    m_palette = NewShaderParamBlock(registry, palette);
    const LightManager* lights = LightManager::Instance();
    m_lighting = NewShaderParamBlock(registry,
                                     lights != nullptr ? lights->GetLayout() : RunTimeStruct::Layout());

    // The palette belongs to this binding for good, so this part of the sort key is set once;
    // Render fills the other three for each draw.
    m_item.sortKey[3] = m_palette->identifier;
    m_item.technique = Key("default");
    m_item.vertices = mesh.GetVertexSet();
    m_item.indices = mesh.GetIndexSet();
    // Indexed meshes count indices and the rest count vertices; a mesh with neither has a count of
    // 0.
    m_item.count = m_item.indices != nullptr   ? m_item.indices->GetCount()
                   : m_item.vertices != nullptr ? m_item.vertices->GetCount()
                                                : 0;
    // A starting value: Render points this at the set of the script it chose before the item is
    // queued or submitted.
    m_item.instanceBlock = own.block->buffer;
    m_item.paletteBlock = m_palette->buffer;
    m_item.lightingBlock = m_lighting->buffer;

    // A name no longer than the prefix leaves the material key invalid, so no text is made into a
    // key for it.
    const char* unprefixed = UnprefixedName(material);
    m_materialKey = *unprefixed != '\0' ? Key(unprefixed) : Dictionary::Key();
}

MaterialBinding::~MaterialBinding() = default;

Material* MaterialBinding::GetMaterial() const
{
    return m_mesh->GetMaterial(0);
}

Dictionary::Key MaterialBinding::GetOwnScriptKey() const
{
    return m_ownScriptKey;
}

// Appends without looking for an existing entry of the same key, so callers either search first,
// as GetOrCreatePass does, or leave repeats to SortPasses.
MaterialInstanceParams& MaterialBinding::AddPass(Dictionary::Key scriptKey)
{
    const Material* material = GetMaterial();
    auto params = std::make_shared<MaterialInstanceParams>();
    if (material != nullptr)
    {
        static const std::vector<pm::VertexElement> kNoElements;
        const pm::VertexBuffer* vertices = m_mesh->GetVertexSet();
        *params = material->CreateInstanceParams(
            scriptKey, vertices != nullptr ? vertices->GetElements() : kNoElements);
    }
    else
    {
        // Without a material the set gets a block with no members: the pass has a block as in the
        // other branch, and setters find no variable in it and report false.
        RunTimeStruct::Layout empty;
        empty.Finish();
        params->block = NewShaderParamBlock(*ShaderParamRegistry::Create(), empty);
    }
    MaterialInstanceParams& made = *params;
    m_passes.emplace_back(scriptKey, std::move(params));
    // Appending breaks the key order, so the next lookup or count has to sort first.
    m_passesUnsorted = true;
    return made;
}

void MaterialBinding::SortPasses()
{
    if (!m_passesUnsorted)
    {
        return;
    }
    // Stable: of repeated keys the one made first stays.
    std::stable_sort(m_passes.begin(), m_passes.end(), [](const PassEntry& a, const PassEntry& b)
                     { return KeyBefore(a.first, b.first); });
    // With keys 7 (first), 3, 7 (second), the sort gives 3, 7 (first), 7 (second) and this drops
    // the second 7. The dropped entry releases its set, so a reference to it must not be kept
    // across a sort.
    m_passes.erase(std::unique(m_passes.begin(), m_passes.end(),
                               [](const PassEntry& a, const PassEntry& b)
                               { return a.first == b.first; }),
                   m_passes.end());
    m_passesUnsorted = false;
}

// Not const, because it may sort and drop repeated passes before the binary search. Returns null
// when no pass has the key.
MaterialInstanceParams* MaterialBinding::FindPass(Dictionary::Key scriptKey)
{
    SortPasses();
    const auto at = std::lower_bound(m_passes.begin(), m_passes.end(), scriptKey,
                                     [](const PassEntry& entry, Dictionary::Key key)
                                     { return KeyBefore(entry.first, key); });
    return at != m_passes.end() && at->first == scriptKey ? at->second.get() : nullptr;
}

MaterialInstanceParams& MaterialBinding::GetOrCreatePass(Dictionary::Key scriptKey)
{
    if (MaterialInstanceParams* found = FindPass(scriptKey); found != nullptr)
    {
        return *found;
    }
    // Looked up before the new pass is added. The pointer stays good when AddPass grows the
    // vector, since the set itself does not move.
    MaterialInstanceParams* own = FindPass(m_ownScriptKey);
    MaterialInstanceParams& made = AddPass(scriptKey);
    // The new pass starts from the own pass's current values, by variable name.
    if (own != nullptr && own->block->buffer->IsSetUp() && made.block->buffer->IsSetUp())
    {
        // The copy is driven by the own set's members. Variables only the new script has keep what
        // CreateInstanceParams gave them.
        const RunTimeStruct::Layout& layout = *own->block->buffer->GetLayout();
        RunTimeStruct::Copier copier;
        copier.Reserve(layout.GetMemberCount());
        for (size_t i = 0; i < layout.GetMemberCount(); ++i)
        {
            const RunTimeStruct::Ref ref(layout, i);
            copier.AddRef(ref, ref);
        }
        copier.Copy(*own->block->buffer, *made.block->buffer);
    }
    return made;
}

// Sorts first so that repeats are not counted: a material whose own script is also the shadow
// script, with a different depth prepass script, starts with 2 passes, not 3.
size_t MaterialBinding::GetPassCount()
{
    SortPasses();
    return m_passes.size();
}

// Goes on after a pass that lacks the variable, so false means at least one pass was not written,
// not that none was. Scripts lay out their variables differently, which is why the member is
// looked up by name in each block and the offset of `variable` is not used. A pass made later gets
// the value through the own pass.
template <class T>
bool MaterialBinding::WriteAll(const RunTimeStruct::Ref& variable, const T& value)
{
    bool all = true;
    for (PassEntry& pass : m_passes)
    {
        void* at = FindValue(*pass.second->block, variable.GetName(), TypeOf<T>(), 1, true);
        if (at == nullptr)
        {
            all = false;
            continue;
        }
        std::memcpy(at, &value, sizeof(T));
    }
    return all;
}

bool MaterialBinding::SetBool(const RunTimeStruct::Ref& variable, bool value)
{
    return WriteAll(variable, value);
}

bool MaterialBinding::SetInt(const RunTimeStruct::Ref& variable, int32_t value)
{
    return WriteAll(variable, value);
}

bool MaterialBinding::SetFloat(const RunTimeStruct::Ref& variable, float value)
{
    return WriteAll(variable, value);
}

bool MaterialBinding::SetVector4(const RunTimeStruct::Ref& variable, const Math::Vector4f& value)
{
    return WriteAll(variable, value);
}

bool MaterialBinding::SetVector4Array(const RunTimeStruct::Ref& variable,
                                      const Math::Vector4f* values, uint32_t count)
{
    // Null is accepted only together with a count of 0; that call writes nothing and reports
    // whether every pass has a Vector4f variable of that name.
    if (values == nullptr && count > 0)
    {
        return false;
    }
    bool all = true;
    for (PassEntry& pass : m_passes)
    {
        // The member may be longer than the input: 3 values fit an array of 4, whose last element
        // keeps its old value. An array of 2 is left untouched and makes the result false.
        void* at = FindValue(*pass.second->block, variable.GetName(), TypeOf<Math::Vector4f>(),
                             count, false);
        if (at == nullptr)
        {
            all = false;
            continue;
        }
        if (count > 0)
        {
            std::memcpy(at, values, sizeof(Math::Vector4f) * count);
        }
    }
    return all;
}

bool MaterialBinding::SetTexture(const RunTimeStruct::Ref& variable, const Inv::RefBase& textureSet)
{
    // An invalid reference changes nothing, so it cannot be used to clear a texture set earlier.
    if (!textureSet.IsValid())
    {
        return false;
    }
    const Dictionary::Key key = variable.GetName();
    const auto at = std::lower_bound(m_textures.begin(), m_textures.end(), key,
                                     [](const TextureEntry& entry, Dictionary::Key k)
                                     { return KeyBefore(entry.first, k); });
    // The reference is kept beside the raw texture pointer that goes into the blocks, one entry
    // per variable. It is stored before the write, so GetBoundTexture returns it even when this
    // call returns false.
    if (at != m_textures.end() && at->first == key)
    {
        at->second = textureSet;
    }
    else
    {
        // Inserting at the lower bound keeps the vector sorted for the next search.
        m_textures.insert(at, TextureEntry{key, textureSet});
    }
    // A reference whose resource is not a TextureSet is still kept, but writes a null texture
    // pointer.
    const auto* set = dynamic_cast<const TextureSet*>(textureSet.GetResourceData());
    const pm::Texture* texture = set != nullptr ? set->GetTexture() : nullptr;
    return WriteAll(variable, texture);
}

Inv::RefBase MaterialBinding::GetBoundTexture(Dictionary::Key variable)
{
    const auto at = std::lower_bound(m_textures.begin(), m_textures.end(), variable,
                                     [](const TextureEntry& entry, Dictionary::Key k)
                                     { return KeyBefore(entry.first, k); });
    return at != m_textures.end() && at->first == variable ? at->second : Inv::RefBase();
}

void MaterialBinding::AddBonePositionBinding(const BonePositionBinding& binding)
{
    m_boneBindings.push_back(binding);
}

// Copies animated bone positions into float variables of the one block given. A binding whose bone
// or variable cannot be resolved is skipped, which leaves the variable at its previous value.
void MaterialBinding::RunBoneBindings(const RunTimeStruct::Buffer& animation,
                                      RunTimeStruct::Buffer& block)
{
    for (const BonePositionBinding& binding : m_boneBindings)
    {
        if (binding.component < BonePositionBinding::kX ||
            binding.component > BonePositionBinding::kZ)
        {
            continue;
        }
        Math::Matrix43f bone;
        if (!RunTimeStructGetMatrix43f(bone, binding.source, animation))
        {
            continue;
        }
        const RunTimeStruct::Ref& target = binding.target;
        if (target.GetType() != RunTimeStruct::GetTypeInfo_float() || target.GetCount() != 1)
        {
            continue;
        }
        if (void* at = block.GetVoidPtr(target); at != nullptr)
        {
            // Row 3 of the matrix is the position. With scale 0.5 and a bone at y = 4, a
            // "positionY" binding writes 2.
            const float value = binding.scale * bone.m[3][binding.component];
            std::memcpy(at, &value, sizeof value);
        }
    }
}

// Works on state shared by all draws of this binding: the palette, the lighting block and m_item
// are rewritten in place, and so is the pass block when the same script is drawn again.
void MaterialBinding::Render(const LitObject* lit, const RunTimeStruct::Buffer& animation,
                             const Math::Matrix4f& world, ViewDrawList* drawList,
                             const Dictionary::Key* overrideShader)
{
    // Without a usable animation the palette keeps the matrices of the last update.
    if (animation.IsSetUp() && m_mesh->GetBoneCount() > 0)
    {
        m_mesh->UpdateBlendMatrices(animation, *m_palette->buffer);
    }

    // The shader drawn with: the override, but for the unit alpha override of a material that is
    // neither a unit nor wargear.
    Material* material = GetMaterial();
    const pm::Shader* ownShader = material != nullptr ? material->GetShader() : nullptr;
    Dictionary::Key shaderName = ownShader != nullptr ? ownShader->GetNameKey() : Dictionary::Key();
    if (overrideShader != nullptr)
    {
        static const Dictionary::Key kUnitAlpha = Key("afl2_unit_alpha");
        static const Dictionary::Key kUnit = Key("afl2_unit");
        static const Dictionary::Key kWargear = Key("afl2_wargear");
        // Overriding with "afl2_unit_alpha" replaces "afl2_wargear", while a material with another
        // shader, or none, keeps what it had. Every other override is taken as given.
        if (*overrideShader != kUnitAlpha || shaderName == kUnit || shaderName == kWargear)
        {
            shaderName = *overrideShader;
        }
    }
    const pm::Shader* shader = shaderName.IsValid() ? FindShader(shaderName) : nullptr;
    // With neither a shader nor an override the name is invalid and still counts as own, so the
    // pass made under the invalid key in the constructor is used.
    const bool own = ownShader != nullptr ? shaderName == ownShader->GetNameKey()
                                          : !shaderName.IsValid();
    // An override no shader answers to is drawn under its own name as script key, with a null
    // shader in the item.
    const Dictionary::Key scriptKey =
        own ? m_ownScriptKey : (shader != nullptr ? *shader->GetScriptKey() : shaderName);
    MaterialInstanceParams& pass = GetOrCreatePass(scriptKey);
    RunTimeStruct::Buffer& block = *pass.block->buffer;

    // The reference is empty when the script has no "World" variable; the test then skips the
    // write.
    if (pass.world.GetType() == RunTimeStruct::GetTypeInfo_Math_Matrix4f() &&
        pass.world.GetCount() == 1)
    {
        if (void* at = block.GetVoidPtr(pass.world); at != nullptr)
        {
            static_assert(sizeof(Math::Matrix4f) == 16 * sizeof(float));
            std::memcpy(at, &world, sizeof world);
        }
    }
    m_item.instanceBlock = &block;
    // Runs after the pass is chosen because it writes into that pass's block alone. It also comes
    // after any setter call, so a bone binding wins over a value set by hand for the same
    // variable.
    RunBoneBindings(animation, block);

    // Uses the same script key as the instance set, so both blocks follow the layouts of one
    // script.
    ShaderParamBlock* materialBlock =
        material != nullptr ? material->GetShaderParamBlock(scriptKey) : nullptr;
    m_item.materialBlock = materialBlock != nullptr ? materialBlock->buffer : nullptr;
    m_item.sortKey[2] = materialBlock != nullptr ? materialBlock->identifier : 0;
    m_item.shader = shader;
    m_item.sortKey[0] = shaderName.GetValue();
    m_item.sortKey[1] = pass.deviceHandle;

    // Without a lit object or a light manager the lighting block keeps its previous contents.
    if (LightManager* lights = LightManager::Instance(); lit != nullptr && lights != nullptr)
    {
        WriteObjectLighting(*lights, *lit, *m_lighting->buffer);
    }

    if (drawList != nullptr)
    {
        // The list stores a pointer to this binding's item, not a copy. The binding must stay
        // alive while the list is in use, and another Render before then changes the item already
        // queued.
        drawList->items.push_back(&m_item);
    }
    else if (pm::Device* device = pm::Device::Instance(); device != nullptr)
    {
        device->SubmitDrawItem(m_item);
    }
}

// List

MaterialBinding& MaterialBindingList::AddMaterialBinding(const void* drawRecord,
                                                         const TriangleMesh& mesh)
{
    // Held by shared pointer so that the returned reference, and item pointers in draw lists, stay
    // valid when the vector grows.
    m_bindings.push_back(std::make_shared<MaterialBinding>(mesh, drawRecord));
    return *m_bindings.back();
}

bool MaterialBindingList::SetBool(const RunTimeStruct::Ref& variable, bool value)
{
    bool all = true;
    for (const auto& binding : m_bindings)
    {
        // The call stands left of && so that it runs for each binding even after one has returned
        // false; swapped, the first failure would leave the remaining bindings unset. The other
        // setters of the list rely on the same order.
        all = binding->SetBool(variable, value) && all;
    }
    return all;
}

bool MaterialBindingList::SetVector4(const RunTimeStruct::Ref& variable,
                                     const Math::Vector4f& value)
{
    bool all = true;
    for (const auto& binding : m_bindings)
    {
        all = binding->SetVector4(variable, value) && all;
    }
    return all;
}

bool MaterialBindingList::SetInt(const RunTimeStruct::Ref& variable, int32_t value)
{
    bool all = true;
    for (const auto& binding : m_bindings)
    {
        all = binding->SetInt(variable, value) && all;
    }
    return all;
}

bool MaterialBindingList::SetVector4Array(const RunTimeStruct::Ref& variable,
                                          const Math::Vector4f* values, uint32_t count)
{
    bool all = true;
    for (const auto& binding : m_bindings)
    {
        all = binding->SetVector4Array(variable, values, count) && all;
    }
    return all;
}

bool MaterialBindingList::SetFloat(const RunTimeStruct::Ref& variable, float value,
                                   Dictionary::Key materialKey)
{
    // "all_materials" is a reserved key that selects every binding. Any other key selects by the
    // material name without its prefix, and the result stays true when no binding matches.
    static const Dictionary::Key kAllMaterials = Key("all_materials");
    bool all = true;
    for (const auto& binding : m_bindings)
    {
        if (materialKey == kAllMaterials || binding->GetMaterialKey() == materialKey)
        {
            all = binding->SetFloat(variable, value) && all;
        }
    }
    return all;
}

bool MaterialBindingList::SetTexture(const RunTimeStruct::Ref& variable,
                                     const Inv::RefBase& textureSet)
{
    if (!textureSet.IsValid())
    {
        return false;
    }
    bool all = true;
    for (const auto& binding : m_bindings)
    {
        all = binding->SetTexture(variable, textureSet) && all;
    }
    return all;
}

// Reaches the bindings already in the list; one added later does not get it. A null or empty
// material name matches the bindings whose unprefixed name is empty.
void MaterialBindingList::BindBone(const char* materialName, const char* variableName,
                                   const char* boneName, const char* componentName, float scale)
{
    std::string source = std::string("bone:") + (boneName != nullptr ? boneName : "");
    if (source.size() > kMaxBoneSourceLength)
    {
        // The limit includes the 5 characters of "bone:", so at most 250 characters of the bone
        // name are kept.
        source.resize(kMaxBoneSourceLength);
    }
    BonePositionBinding binding;
    binding.source = RunTimeStruct::Ref(Key(source.c_str()), 1,
                                        RunTimeStruct::GetTypeInfo_Math_Matrix43f());
    // Carries just a name, a count and a type; its place is resolved against the block of each
    // draw, as scripts differ in layout.
    binding.target = RunTimeStruct::Ref(Key(variableName), 1, RunTimeStruct::GetTypeInfo_float());
    binding.component = ComponentOf(componentName);
    binding.scale = scale;
    for (const auto& each : m_bindings)
    {
        if (ast::StringEqualNoCase(UnprefixedName(each->GetMaterial()),
                              materialName != nullptr ? materialName : ""))
        {
            each->AddBonePositionBinding(binding);
        }
    }
}

void MaterialBindingList::Render(const LitObject* lit, const RunTimeStruct::Buffer& animation,
                                 const Math::Matrix4f& world, ViewDrawList* drawList,
                                 const Dictionary::Key* overrideShader)
{
    for (const auto& binding : m_bindings)
    {
        binding->Render(lit, animation, world, drawList, overrideShader);
    }
}

// Stops at the first binding that reports a hit, in the order they were added, so `hit` is not
// necessarily the nearest one.
bool MaterialBindingList::IntersectSphere(const RunTimeStruct::Buffer& animation,
                                          const Math::Spheref& sphere, Math::Vector3f& hit) const
{
    for (const auto& binding : m_bindings)
    {
        if (binding->GetMesh().IntersectSphere(animation, sphere, hit))
        {
            return true;
        }
    }
    return false;
}

bool MaterialBindingList::IntersectRay(const RunTimeStruct::Buffer& animation,
                                       const Math::Rayf& ray, Math::Vector3f& hit,
                                       bool precise) const
{
    for (const auto& binding : m_bindings)
    {
        // Passes the binding's own palette block, which Render fills. As with the sphere test, the
        // first binding hit ends the search, even if a later one lies closer along the ray.
        if (binding->GetMesh().IntersectRay(animation, binding->GetPaletteBlock().buffer, ray, hit,
                                            precise))
        {
            return true;
        }
    }
    return false;
}
}  // namespace ra
