/*
 * Resolves a model's mesh selectors once into a small table from damage state to mesh position,
 * then draws through that table. Build fills it by matching selector names against the nodes of
 * the mesh group; Draw looks up the state, finds the model group at that position and renders its
 * bindings with the stored matrix. The table and the borrowed mesh list belong together, so a new
 * list needs a new Build before drawing. SetTransform can be called at any time before Draw, as
 * Build leaves the matrix alone.
 */
#include "game/simvis/modeldamagemeshes.h"

#include <algorithm>
#include <cstring>

#include "engine/math/transform.h"
#include "shared/renderanim/materialbinding.h"
#include "shared/renderanim/meshgroup.h"
#include "shared/renderanim/meshgroupinstance.h"
#include "shared/renderanim/meshinstancemodelgroup.h"
#include "shared/renderanim/meshmodelgroup.h"
#include "shared/renderanim/meshselector.h"
#include "shared/renderanim/rendermodel.h"

namespace
{
// Made at static initialisation, in state order.
const dca::Key kDamageStateKeys[kDamageStateCount] = {
    dca::GetKey("healthy"), dca::GetKey("light_damage"), dca::GetKey("heavy_damage"),
    dca::GetKey("wreck")};

// Whether the selector lists the node: by the name of the node's mesh resource or, for meshes
// read without one, by the node's own name.
bool SelectorNamesNode(const ra::MeshSelectorEntry& entry, const ra::MeshGroup::Node& node)
{
    const char* resource = node.mesh != nullptr ? node.mesh->GetName() : nullptr;
    for (const Dictionary::Key name : entry.meshNames)
    {
        const char* text = Dictionary::Instance().GetString(name);
        // Names without text are skipped; an empty one would otherwise match a node whose own name
        // is empty.
        if (text == nullptr || *text == 0)
        {
            continue;
        }
        if ((resource != nullptr && std::strcmp(resource, text) == 0) || node.name == text)
        {
            return true;
        }
    }
    return false;
}

// The first node the selector lists, or -1.
int32_t FindSelectorMesh(const ra::MeshSelectorEntry& entry, const ra::MeshGroupInstance* meshes)
{
    // A missing list or group gives kMissingMesh rather than kNoMesh: the selector did ask for a
    // mesh, but it cannot be found.
    const ra::MeshGroup* group = meshes != nullptr ? meshes->GetGroup() : nullptr;
    if (group == nullptr)
    {
        return ModelDamageMeshes::kMissingMesh;
    }
    for (uint32_t node = 0; node < meshes->GetNodeCount(); ++node)
    {
        // The instance's node number also indexes the group's nodes. The lowest match wins, even
        // if the selector lists another matching name earlier.
        if (SelectorNamesNode(entry, group->GetNode(node)))
        {
            return static_cast<int32_t>(node);
        }
    }
    return ModelDamageMeshes::kMissingMesh;
}
}  // namespace

const dca::Key& DamageStateConditionKey()
{
    // Made on the first call and kept, so later comparisons do not derive the key again.
    static const dca::Key key = dca::GetKey("damage_state");
    return key;
}

dca::Key DamageStateKey(int32_t state)
{
    return state >= 0 && state < kDamageStateCount ? kDamageStateKeys[state] : dca::Key::INVALID;
}

int32_t DamageStateIndex(dca::Key value)
{
    for (int32_t state = 0; state < kDamageStateCount; ++state)
    {
        // The INVALID test keeps an invalid value from matching any state, whatever the table
        // holds.
        if (value != dca::Key::INVALID && kDamageStateKeys[state] == value)
        {
            return state;
        }
    }
    return kDamageStateNone;
}

std::unique_ptr<ModelDamageMeshes> ModelDamageMeshes::Create(const ra::RenderModel& model,
                                                             const ra::MeshInstance* meshes)
{
    // The cast also gives null for a null pointer. Only the first sub-instance is checked here;
    // Draw checks the one it is about to render, so later entries may be of another kind.
    const auto* list = dynamic_cast<const ra::MeshGroupInstance*>(meshes);
    if (list == nullptr || list->GetNodeCount() == 0 ||
        dynamic_cast<const ra::MeshInstanceModelGroup*>(list->GetSubInstance(0)) == nullptr)
    {
        return nullptr;
    }
    auto record = std::make_unique<ModelDamageMeshes>();
    record->Build(model, meshes);
    return record;
}

void ModelDamageMeshes::Build(const ra::RenderModel& model, const ra::MeshInstance* meshes)
{
    Build(model.GetMeshSelector(), meshes);
}

void ModelDamageMeshes::Build(const ra::MeshSelector& selector, const ra::MeshInstance* meshes)
{
    // If the instance is not a mesh group the list becomes null, every selector that names a mesh
    // then resolves to kMissingMesh, and Draw answers false.
    m_meshes = dynamic_cast<const ra::MeshGroupInstance*>(meshes);
    m_meshIndex.fill(kNoMesh);
    for (const ra::MeshSelectorEntry& entry : selector.entries)
    {
        // An entry without mesh names is passed over and leaves earlier assignments as they are;
        // it does not hide the mesh.
        if (entry.meshNames.empty())
        {
            continue;
        }
        const int32_t mesh = FindSelectorMesh(entry, m_meshes);
        if (entry.conditions.empty())
        {
            // Replaces all four states, including those set by earlier entries, so a general entry
            // has to stand before the specific ones it should not override.
            m_meshIndex.fill(mesh);
            continue;
        }
        // Each condition is applied by itself. An entry for mesh 2 with conditions on "healthy"
        // and "light_damage" turns a fresh table into 2, 2, 4, 4. Conditions on other names are
        // ignored and do not restrict the entry.
        for (const dca::SubCondition& condition : entry.conditions)
        {
            if (condition.type != dca::SubConditionType::State ||
                condition.name != DamageStateConditionKey())
            {
                continue;
            }
            const int32_t state = DamageStateIndex(condition.stateValue);
            // A value that is no damage state has to be dropped here, because kDamageStateNone is
            // 4 and would index past the end of the table.
            if (state != kDamageStateNone)
            {
                m_meshIndex[static_cast<size_t>(state)] = mesh;
            }
        }
    }
}

void ModelDamageMeshes::SetTransform(const Math::Matrix43f& transform)
{
    m_transform = Math::Matrix4FromMatrix43(transform);
}

int32_t ModelDamageMeshes::GetMeshIndex(int32_t state) const
{
    return state >= 0 && state < kDamageStateCount ? m_meshIndex[static_cast<size_t>(state)]
                                                   : kNoMesh;
}

int32_t ModelDamageMeshes::GetDrawnIndex(int32_t state) const
{
    const int32_t index = GetMeshIndex(state);
    if (index == kNoMesh || index < 0 || m_meshes == nullptr ||
        static_cast<uint32_t>(index) >= m_meshes->GetNodeCount())
    {
        return -1;
    }
    return index;
}

bool ModelDamageMeshes::Draw(int32_t lod, int32_t damageState, const LitObject* lit,
                             const RunTimeStruct::Buffer& bones, ViewDrawList* drawList,
                             const Dictionary::Key* overrideShader) const
{
    const int32_t index = GetDrawnIndex(damageState);
    if (index < 0)
    {
        return false;
    }
    const auto* group = dynamic_cast<const ra::MeshInstanceModelGroup*>(
        m_meshes->GetSubInstance(static_cast<uint32_t>(index)));
    // The detail level is forced into 0 to kMaxLevel: 7 becomes 4 and -1 becomes 0. A sub-instance
    // that is not a model group leaves the list null and ends in the false below.
    ra::MaterialBindingList* list =
        group != nullptr ? group->GetBindingsForLevel(std::clamp(lod, 0, kMaxLevel)) : nullptr;
    if (list == nullptr)
    {
        return false;
    }
    // True means that the bindings were handed to Render; its outcome is not examined.
    list->Render(lit, bones, m_transform, drawList, overrideShader);
    return true;
}
