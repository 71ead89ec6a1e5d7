/*
 * Turns one mesh of an attachment's render model into a rain splash request and hands it on for
 * placing. AddModelRainSplashes refuses unsuitable input first, then fills the request with the
 * help of the three functions above it: the receiver key, the triangle meshes grouped by node and
 * the axis-aligned world box. Nothing is kept here between calls; what has to persist is in the
 * cache that the caller passes through.
 */
#include "game/simvis/modelrainsplashes.h"

#include <cmath>
#include <cstring>

#include "engine/util/runtimestruct.h"
#include "game/simvis/animatorattachment.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/materialmanager.h"
#include "shared/renderanim/meshgroup.h"
#include "shared/renderanim/meshmodel.h"
#include "shared/renderanim/meshmodelgroup.h"
#include "shared/renderanim/rendermodel.h"
#include "shared/renderanim/rendermodelinstance.h"

Math::AABBf SplashBoxAround(const Math::OBBf& box)
{
    // The half-size along a world axis is the sum of the absolute shares of the three scaled box
    // axes. With extents 2, 1, 1 and a 90 degree turn about z, the axes are (0,1,0), (-1,0,0),
    // (0,0,1): x reaches 0*2 + 1*1 + 0*1 = 1 and y reaches 2. Without fabs, shares of opposite
    // sign would cancel and the box would be too small.
    const auto reach = [&box](float Math::Vector3f::*axis)
    {
        return std::fabs(box.axes[0].*axis) * box.extents[0] +
               std::fabs(box.axes[1].*axis) * box.extents[1] +
               std::fabs(box.axes[2].*axis) * box.extents[2];
    };
    const Math::Vector3f half{reach(&Math::Vector3f::x), reach(&Math::Vector3f::y),
                              reach(&Math::Vector3f::z)};
    return {box.centre - half, box.centre + half};
}

ra::SplashReceiverKey SplashReceiverKeyOf(const AnimatorVisual& visual,
                                          const AnimatorAttachment& attachment)
{
    // Zeroed first, so that bytes the copies don't reach (with 4-byte pointers) are equal for
    // equal receivers.
    ra::SplashReceiverKey key{};
    const auto address = reinterpret_cast<uintptr_t>(&attachment);
    const int32_t ids[2] = {visual.GetId(), attachment.GetId()};
    static_assert(sizeof address + sizeof ids <= sizeof key);
    std::memcpy(key.data(), &address, sizeof address);
    std::memcpy(key.data() + sizeof address, ids, sizeof ids);
    return key;
}

void CollectSplashSubMeshes(const ra::MeshGroup& group,
                            std::vector<std::vector<const ra::TriangleMesh*>>& out)
{
    // A node without meshes keeps its empty entry, so that an index into `out` is still the node
    // number.
    out.assign(group.GetNodeCount(), {});
    for (uint32_t node = 0; node < group.GetNodeCount(); ++node)
    {
        // A null mesh or one of another type casts to null; the index is then -1, the model null,
        // and the part loop doesn't run.
        const auto* models = dynamic_cast<const ra::MeshModelGroup*>(group.GetNode(node).mesh);
        const int32_t index = models != nullptr ? models->GetModelIndexForLevel(0) : -1;
        const ra::MeshModel* model =
            index >= 0 ? models->GetModel(static_cast<uint32_t>(index)) : nullptr;
        for (uint32_t part = 0; model != nullptr && part < model->GetPartCount(); ++part)
        {
            if (const ra::TriangleMesh* mesh = model->GetPart(part))
            {
                out[node].push_back(mesh);
            }
        }
    }
}

int32_t AddModelRainSplashes(ra::MeshSplashState& cache, float distance, int32_t meshIndex,
                             const AnimatorVisual& visual, const AnimatorAttachment& attachment,
                             ra::RainSplashesIntersectionInterface& splashes, int32_t materialId,
                             const Math::Matrix43f& world)
{
    const MaterialManager* materials = MaterialManager::Instance();
    // The distance test is negated so that a NaN distance is refused as well.
    if (!splashes.AreObjectSplashesEnabled() || materialId < 0 || materials == nullptr ||
        materials->GetMaterialCount() <= 0 || !(distance < splashes.GetObjectSplashDistance()) ||
        attachment.IsDetached())
    {
        return 0;
    }
    ra::RenderModelInstance& instance = attachment.GetModelInstance();
    ra::RenderModel* model = instance.GetModel();
    const ra::MeshGroup* group = model != nullptr ? model->GetMainMeshGroup() : nullptr;
    const char* name = attachment.GetModel().GetName();
    if (group == nullptr || name == nullptr || *name == 0 || !instance.GetBounds().IsValid())
    {
        return 0;
    }
    const Dictionary::Key material = materials->GetMaterialKey(static_cast<uint32_t>(materialId));
    if (material == Dictionary::Key::INVALID)
    {
        return 0;
    }
    ra::MeshSplashRequest request;
    request.meshResource = Dictionary::Instance().GetKey(name);
    request.visualKey = SplashReceiverKeyOf(visual, attachment);
    request.meshIndex = meshIndex;
    request.material = material;
    CollectSplashSubMeshes(*group, request.subMeshes);
    request.world = world;
    // Declared outside the branch because the request holds its address until the placing call at
    // the end.
    RunTimeStruct::Buffer bones;
    if (model->GetSkeleton() != nullptr)
    {
        // The posed bones place the samples of skinned parts.
        bones.Setup(model->GetParameterLayout());
        instance.WriteBoneMatrices(model->GetParameterLayout(), bones);
        request.skinning = &bones;
    }
    request.worldBox = SplashBoxAround(attachment.GetWorldBox());
    request.cameraDistance = distance;
    return ra::PlaceRainSplashesOnMesh(splashes, request, cache);
}
