/*
 * Keeps a list of material bindings for each model of a group and passes shader variable changes
 * on to all of them. The constructor has the models make the lists, the setters go through
 * ForEachList, and the lookups pick one list by model index or by detail level.
 * CollectBindingLists starts at a whole model instance and gathers the lists for one level from
 * its visible nodes.
 */
#include "shared/renderanim/meshinstancemodelgroup.h"

#include "shared/renderanim/materialbinding.h"
#include "shared/renderanim/meshgroupinstance.h"
#include "shared/renderanim/meshmodel.h"
#include "shared/renderanim/meshmodelgroup.h"
#include "shared/renderanim/rendermodelinstance.h"

namespace ra
{
MeshInstanceModelGroup::MeshInstanceModelGroup(MeshModelGroup* group, int32_t leafIndex)
    : MeshInstance(group, leafIndex)
{
    if (group == nullptr)
    {
        return;
    }
    m_models.reserve(group->GetModelCount());
    for (uint32_t i = 0; i < group->GetModelCount(); ++i)
    {
        MeshModel* model = group->GetModel(i);
        ModelBindings entry;
        entry.model = model;
        if (model != nullptr)
        {
            entry.bindings = model->CreateRenderItems();
        }
        // An entry is added even for a null model, so that an index in m_models stays the model's
        // index in the group.
        m_models.push_back(std::move(entry));
    }
}

MeshInstanceModelGroup::~MeshInstanceModelGroup() = default;

MaterialBindingList* MeshInstanceModelGroup::GetBindings(size_t modelIndex) const
{
    return modelIndex < m_models.size() ? m_models[modelIndex].bindings.get() : nullptr;
}

MeshModel* MeshInstanceModelGroup::GetModel(size_t modelIndex) const
{
    return modelIndex < m_models.size() ? m_models[modelIndex].model : nullptr;
}

MaterialBindingList* MeshInstanceModelGroup::GetBindingsForLevel(int32_t level) const
{
    // The constructor takes only a MeshModelGroup, so the static cast holds; the pointer may still
    // be null.
    const auto* group = static_cast<const MeshModelGroup*>(GetMesh());
    if (group == nullptr || m_models.empty())
    {
        return nullptr;
    }
    const int32_t index = group->GetModelIndexForLevel(level);
    // A negative index means that the group has no model for the level. It must be caught before
    // the cast to size_t turns it into a huge number.
    return index >= 0 ? GetBindings(static_cast<size_t>(index)) : nullptr;
}

// Runs the operation on each list that exists and remembers a refusal without stopping. With three
// lists of which the second refuses, the third is still changed and the result is false. With no
// lists at all the result is true.
template <class Operation>
bool MeshInstanceModelGroup::ForEachList(Operation operation)
{
    bool all = true;
    for (ModelBindings& entry : m_models)
    {
        if (entry.bindings != nullptr && !operation(*entry.bindings))
        {
            all = false;
        }
    }
    return all;
}

bool MeshInstanceModelGroup::SetBool(const RunTimeStruct::Ref& variable, bool value)
{
    return ForEachList([&](MaterialBindingList& list) { return list.SetBool(variable, value); });
}

bool MeshInstanceModelGroup::SetVector4(const RunTimeStruct::Ref& variable,
                                        const Math::Vector4f& value)
{
    return ForEachList([&](MaterialBindingList& list) { return list.SetVector4(variable, value); });
}

bool MeshInstanceModelGroup::SetInt(const RunTimeStruct::Ref& variable, int32_t value)
{
    return ForEachList([&](MaterialBindingList& list) { return list.SetInt(variable, value); });
}

bool MeshInstanceModelGroup::SetVector4Array(const RunTimeStruct::Ref& variable,
                                             const Math::Vector4f* values, uint32_t count)
{
    return ForEachList([&](MaterialBindingList& list)
                       { return list.SetVector4Array(variable, values, count); });
}

bool MeshInstanceModelGroup::SetFloat(const RunTimeStruct::Ref& variable, float value,
                                      Dictionary::Key materialKey)
{
    return ForEachList([&](MaterialBindingList& list)
                       { return list.SetFloat(variable, value, materialKey); });
}

bool MeshInstanceModelGroup::SetTexture(const RunTimeStruct::Ref& variable,
                                        const Inv::RefBase& textureSet)
{
    // Tested before the fan-out, because an instance without lists would otherwise answer true.
    if (!textureSet.IsValid())
    {
        return false;
    }
    return ForEachList([&](MaterialBindingList& list)
                       { return list.SetTexture(variable, textureSet); });
}

void MeshInstanceModelGroup::BindBone(const char* materialName, const char* variableName,
                                      const char* boneName, const char* componentName, float scale)
{
    ForEachList(
        [&](MaterialBindingList& list)
        {
            list.BindBone(materialName, variableName, boneName, componentName, scale);
            // There is no result to pass on, so true is returned just to satisfy ForEachList.
            return true;
        });
}

void CollectBindingLists(const RenderModelInstance& instance, int32_t level,
                         std::vector<MaterialBindingList*>& out)
{
    out.clear();
    const auto* group = dynamic_cast<const MeshGroupInstance*>(instance.GetMeshGroupInstance());
    if (group == nullptr)
    {
        return;
    }
    for (uint32_t node = 0; node < group->GetNodeCount(); ++node)
    {
        // Nodes whose sub-instance is missing or of another kind give null here and are passed
        // over.
        auto* models = dynamic_cast<MeshInstanceModelGroup*>(group->GetSubInstance(node));
        if (group->IsNodeVisible(node) && models != nullptr)
        {
            // A node with no list for the level adds nothing, so positions in `out` need not match
            // node indices: with node 0 hidden, the list of node 1 comes first.
            if (MaterialBindingList* list = models->GetBindingsForLevel(level))
            {
                out.push_back(list);
            }
        }
    }
}
}  // namespace ra
