#pragma once

// Shader-parameter changes applied to every model group of a render model instance: each
// forwarder walks the instance's mesh-instance list (the sub-instances of its mesh group
// instance, or the instance itself when it is one model group), takes the mesh model groups
// and calls the group's operation of the same kind on each. The setters answer true only when
// every group took the value (every group is asked even after one refused); a model without
// model groups answers true. Main thread, no lock.

#include <cstdint>

#include "engine/math/vector.h"
#include "engine/util/dictionary.h"
#include "engine/util/resource/refbase.h"
#include "engine/util/runtimestruct.h"

namespace ra
{
class MeshInstance;
class TextureSetAliasTable;
}  // namespace ra

// Every binding of every group takes its own material's texture of that parameter through the
// alias table.
void BindGroupsParameter(ra::MeshInstance* meshes, const RunTimeStruct::Ref& parameter,
                         ra::TextureSetAliasTable& aliases);
// Binds the parameter of the bindings of that material to a translation component of a bone.
void BindGroupsParameterToBone(ra::MeshInstance* meshes, const char* materialName,
                               const char* parameterName, const char* boneName,
                               const char* componentName, float scale);
bool SetGroupsTexture(ra::MeshInstance* meshes, const RunTimeStruct::Ref& parameter,
                      const Inv::RefBase& textureSet);
bool SetGroupsBool(ra::MeshInstance* meshes, const RunTimeStruct::Ref& parameter, bool value);
bool SetGroupsInt(ra::MeshInstance* meshes, const RunTimeStruct::Ref& parameter, int32_t value);
bool SetGroupsVector4Array(ra::MeshInstance* meshes, const RunTimeStruct::Ref& parameter,
                           const Math::Vector4f* values, uint32_t count);
// Only on the bindings whose material key is `materialKey`, or all for "all_materials".
bool SetGroupsFloat(ra::MeshInstance* meshes, const RunTimeStruct::Ref& parameter, float value,
                    Dictionary::Key materialKey);
