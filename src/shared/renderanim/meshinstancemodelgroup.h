#pragma once

// The instance of a mesh model group: one material-binding list per model of the group, in the
// group's model order, each made by its model (MeshModel::CreateRenderItems) and owned here.
// Every shader-variable request is fanned out to all lists: it answers true only when every
// list took the value, and every list is asked even after one has refused.
//
// Made by MeshModelGroup::CreateInstance and deleted by its owner. Driven by one thread at a
// time (the models' list factories lock for themselves).

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/math/vector.h"
#include "engine/util/dictionary.h"
#include "engine/util/resource/refbase.h"
#include "engine/util/runtimestruct.h"
#include "shared/renderanim/meshinstance.h"

namespace ra
{
class MaterialBindingList;
class MeshModel;
class MeshModelGroup;
class RenderModelInstance;

class MeshInstanceModelGroup : public MeshInstance
{
public:
    MeshInstanceModelGroup(MeshModelGroup* group, int32_t leafIndex);
    ~MeshInstanceModelGroup() override;

    // The lists, by the model's index in the group.
    size_t GetModelCount() const { return m_models.size(); }
    MaterialBindingList* GetBindings(size_t modelIndex) const;
    MeshModel* GetModel(size_t modelIndex) const;
    // The list of the model the group shows at a detail level (clamped to the group's levels
    // 0 to 4); null for a group without models.
    MaterialBindingList* GetBindingsForLevel(int32_t level) const;

    // Fan-out to every list (MaterialBindingList's operations of the same names).
    bool SetBool(const RunTimeStruct::Ref& variable, bool value);
    bool SetVector4(const RunTimeStruct::Ref& variable, const Math::Vector4f& value);
    bool SetInt(const RunTimeStruct::Ref& variable, int32_t value);
    bool SetVector4Array(const RunTimeStruct::Ref& variable, const Math::Vector4f* values,
                         uint32_t count);
    // Only the bindings of that material key, or all with the key of "all_materials".
    bool SetFloat(const RunTimeStruct::Ref& variable, float value, Dictionary::Key materialKey);
    // False at once for an invalid reference.
    bool SetTexture(const RunTimeStruct::Ref& variable, const Inv::RefBase& textureSet);
    void BindBone(const char* materialName, const char* variableName, const char* boneName,
                  const char* componentName, float scale);

private:
    struct ModelBindings
    {
        std::unique_ptr<MaterialBindingList> bindings;
        MeshModel* model = nullptr;  // not owned
    };

    template <class Operation>
    bool ForEachList(Operation operation);

    std::vector<ModelBindings> m_models;
};
// The binding lists a model instance draws at a detail level: one for each visible node of its
// mesh group instance that is a model group, in node order (none without a mesh group
// instance). `out` is emptied first.
void CollectBindingLists(const RenderModelInstance& instance, int32_t level,
                         std::vector<MaterialBindingList*>& out);
}  // namespace ra
