/*
 * Applies one shader-parameter change to all model groups of a mesh instance. Each public function
 * wraps its group call in a lambda and passes it to ForEachModelGroup, which finds the groups and
 * combines their answers. The lambdas capture by reference, which holds because they run before
 * the function returns. Nothing is stored here, so the calls need no particular order among
 * themselves.
 */
#include "game/simvis/modelgroupparameters.h"

#include "shared/renderanim/materialbinding.h"
#include "shared/renderanim/meshgroupinstance.h"
#include "shared/renderanim/meshinstancemodelgroup.h"

namespace
{
// Calls `operation` on every model group of the list; true when every call answered true.
template <class Operation>
bool ForEachModelGroup(ra::MeshInstance* meshes, Operation operation)
{
    // A null instance fails this cast and the next one, the loop does not run, and the answer is
    // true.
    if (auto* single = dynamic_cast<ra::MeshInstanceModelGroup*>(meshes))
    {
        return operation(*single);
    }
    const auto* list = dynamic_cast<const ra::MeshGroupInstance*>(meshes);
    bool all = true;
    for (uint32_t node = 0; list != nullptr && node < list->GetNodeCount(); ++node)
    {
        // Sub-instances of other kinds are skipped and do not affect the answer. A mesh group
        // nested in the list is not searched.
        if (auto* group = dynamic_cast<ra::MeshInstanceModelGroup*>(list->GetSubInstance(node)))
        {
            // The call stands left of && so that it runs even when all is already false. With
            // answers true, false, true the third group is still asked and the result is false.
            all = operation(*group) && all;
        }
    }
    return all;
}
}  // namespace

void BindGroupsParameter(ra::MeshInstance* meshes, const RunTimeStruct::Ref& parameter,
                         ra::TextureSetAliasTable& aliases)
{
    ForEachModelGroup(meshes,
                      [&](ra::MeshInstanceModelGroup& group)
                      {
                          for (size_t model = 0; model < group.GetModelCount(); ++model)
                          {
                              // A model slot without bindings is passed over; the remaining models
                              // of the group are still handled.
                              if (ra::MaterialBindingList* list = group.GetBindings(model))
                              {
                                  list->ApplyMaterialTexture(parameter, aliases);
                              }
                          }
                          return true;
                      });
}

void BindGroupsParameterToBone(ra::MeshInstance* meshes, const char* materialName,
                               const char* parameterName, const char* boneName,
                               const char* componentName, float scale)
{
    ForEachModelGroup(meshes,
                      [&](ra::MeshInstanceModelGroup& group)
                      {
                          group.BindBone(materialName, parameterName, boneName, componentName,
                                         scale);
                          // Only satisfies the walker, whose combined answer is not used here.
                          return true;
                      });
}

bool SetGroupsTexture(ra::MeshInstance* meshes, const RunTimeStruct::Ref& parameter,
                      const Inv::RefBase& textureSet)
{
    // The group's own answer is passed on, so one refusal makes the whole result false while
    // groups that accepted keep the new texture.
    return ForEachModelGroup(meshes, [&](ra::MeshInstanceModelGroup& group)
                             { return group.SetTexture(parameter, textureSet); });
}

bool SetGroupsBool(ra::MeshInstance* meshes, const RunTimeStruct::Ref& parameter, bool value)
{
    return ForEachModelGroup(
        meshes, [&](ra::MeshInstanceModelGroup& group) { return group.SetBool(parameter, value); });
}

bool SetGroupsInt(ra::MeshInstance* meshes, const RunTimeStruct::Ref& parameter, int32_t value)
{
    return ForEachModelGroup(
        meshes, [&](ra::MeshInstanceModelGroup& group) { return group.SetInt(parameter, value); });
}

bool SetGroupsVector4Array(ra::MeshInstance* meshes, const RunTimeStruct::Ref& parameter,
                           const Math::Vector4f* values, uint32_t count)
{
    // Each group gets the same pointer and count, so the array has to stay readable until the last
    // group has been asked.
    return ForEachModelGroup(meshes, [&](ra::MeshInstanceModelGroup& group)
                             { return group.SetVector4Array(parameter, values, count); });
}

bool SetGroupsFloat(ra::MeshInstance* meshes, const RunTimeStruct::Ref& parameter, float value,
                    Dictionary::Key materialKey)
{
    // The material filter is left to the group; the walk itself visits every group whatever the
    // key.
    return ForEachModelGroup(meshes, [&](ra::MeshInstanceModelGroup& group)
                             { return group.SetFloat(parameter, value, materialKey); });
}
