#pragma once

// Rain splashes on the models of animator visuals: what a model attachment hands the rain
// splash maker's mesh protocol (ra::PlaceRainSplashesOnMesh) for one mesh of its render
// model, and the checks that come first. Main thread, between the maker's PrepareFrame and
// Render; no lock.

#include <cstdint>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/obb.h"
#include "engine/math/shapes.h"
#include "shared/renderanim/rainsplashesintersectioninterface.h"
#include "shared/renderanim/rainsplashmesh.h"

namespace ra
{
class MeshGroup;
class TriangleMesh;
}  // namespace ra
class AnimatorAttachment;
class AnimatorVisual;

// The axis-aligned box around an oriented one.
Math::AABBf SplashBoxAround(const Math::OBBf& box);
// The 16 bytes the receivers of an attachment's meshes are known by: the attachment's address
// (compared, never followed; unique among the live attachments), the visual's id and the
// attachment's id.
ra::SplashReceiverKey SplashReceiverKeyOf(const AnimatorVisual& visual,
                                          const AnimatorAttachment& attachment);
// Per node of the mesh group, the parts of its finest model when the node is a model group
// (other nodes have none to sample); `out` is replaced.
void CollectSplashSubMeshes(const ra::MeshGroup& group,
                            std::vector<std::vector<const ra::TriangleMesh*>>& out);

// One mesh of the attachment: nothing (0) unless object splashes are on, the material id is
// not -1 and names a material of the material manager (which must hold materials), `distance`
// is below the maker's object splash distance, the attachment is not detached and its model
// has a name, a main mesh group and a valid bounding volume. Otherwise the request goes to the
// mesh protocol with `cache` as its countdown: the samples are placed by `world` (posed bones
// for skinned parts), the box is the attachment's world box. Returns the splashes placed.
int32_t AddModelRainSplashes(ra::MeshSplashState& cache, float distance, int32_t meshIndex,
                             const AnimatorVisual& visual, const AnimatorAttachment& attachment,
                             ra::RainSplashesIntersectionInterface& splashes, int32_t materialId,
                             const Math::Matrix43f& world);
