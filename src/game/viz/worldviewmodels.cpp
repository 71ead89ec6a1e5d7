// The animator visuals' models as the views draw them (worldview.h).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/math/transform.h"
#include "engine/util/runtimestruct.h"
#include "game/simvis/animatorattachment.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/materialmanager.h"
#include "game/simvis/modelrainsplashes.h"
#include "game/viz/worldview.h"
#include "shared/renderanim/lightmanager.h"
#include "shared/renderanim/material.h"
#include "shared/renderanim/materialbinding.h"
#include "shared/renderanim/meshgroup.h"
#include "shared/renderanim/meshgroupinstance.h"
#include "shared/renderanim/meshinstancemodelgroup.h"
#include "shared/renderanim/meshmodel.h"
#include "shared/renderanim/meshmodelgroup.h"
#include "shared/renderanim/rainsplashmesh.h"
#include "shared/renderanim/rendermodel.h"
#include "shared/renderanim/rendermodelinstance.h"

namespace
{
constexpr int32_t kMaxLevel = 4;

// The surface material of the attachment's meshes as the material manager names it: the
// model's own, else the visual's (its entity's); invalid when neither has one.
Dictionary::Key SurfaceMaterialOf(const AnimatorVisual& visual,
                                  const AnimatorAttachment& attachment,
                                  const MaterialManager& materials)
{
    for (const int32_t index : {attachment.GetMaterialId(), visual.GetMaterialID()})
    {
        if (index >= 0)
        {
            const Dictionary::Key key = materials.GetMaterialKey(static_cast<uint32_t>(index));
            if (key != Dictionary::Key::INVALID)
            {
                return key;
            }
        }
    }
    return Dictionary::Key::INVALID;
}
}  // namespace

AnimatorModelLighting::~AnimatorModelLighting()
{
    for (auto& [attachment, record] : m_records)
    {
        record.seen = false;
    }
    EndFrame();
}

LitObject* AnimatorModelLighting::For(const void* attachment, const Math::Spheref& bounds)
{
    LightManager* lights = LightManager::Instance();
    if (lights == nullptr)
    {
        return nullptr;
    }
    Record& record = m_records[attachment];
    if (record.lit == nullptr)
    {
        record.lit = lights->CreateLitObject(bounds);
    }
    record.seen = true;
    return record.lit;
}

void AnimatorModelLighting::EndFrame()
{
    LightManager* lights = LightManager::Instance();
    for (auto at = m_records.begin(); at != m_records.end();)
    {
        if (at->second.seen)
        {
            at->second.seen = false;
            ++at;
            continue;
        }
        if (lights != nullptr && at->second.lit != nullptr)
        {
            lights->DestroyLitObject(at->second.lit);
        }
        at = m_records.erase(at);
    }
}

int32_t DrawAnimatorVisualModels(const std::vector<Viz::Object*>& visuals,
                                 const Dictionary::Key* shader, AnimatorModelLighting* lighting)
{
    static const Dictionary::Key kDiffuseColour = Dictionary::Instance().GetKey("diffuseColour");
    static const RunTimeStruct::Ref kDiffuseColourRef(kDiffuseColour, 1,
                                                      RunTimeStruct::GetTypeInfo_Math_Vector4f());
    LightManager* lights = LightManager::Instance();
    std::vector<ra::MaterialBindingList*> lists;
    int32_t drawn = 0;
    for (Viz::Object* object : visuals)
    {
        auto* visual = dynamic_cast<AnimatorVisual*>(object);
        if (visual == nullptr || !visual->IsVisible())
        {
            continue;
        }
        const AnimatorVisual::TeamColourRecord& team = visual->GetTeamColour();
        const int32_t level = std::clamp(visual->GetLod(), 0, kMaxLevel);
        bool any = false;
        for (size_t i = 0; i < visual->GetAttachmentCount(); ++i)
        {
            const AnimatorAttachment& attachment = visual->GetAttachment(i);
            ra::RenderModelInstance& instance = attachment.GetModelInstance();
            ra::RenderModel* model = instance.GetModel();
            if (attachment.IsDetached() || model == nullptr)
            {
                continue;
            }
            ra::CollectBindingLists(instance, level, lists);
            if (lists.empty())
            {
                continue;
            }
            RunTimeStruct::Buffer bones;
            bones.Setup(model->GetParameterLayout());
            instance.WriteBoneMatrices(model->GetParameterLayout(), bones);
            const Math::Matrix43f& transform = attachment.GetRenderTransform();
            const Math::Matrix4f world = Math::Matrix4FromMatrix43(transform);
            LitObject* lit = nullptr;
            if (lighting != nullptr && lights != nullptr)
            {
                const Math::OBBf box = attachment.GetWorldBox();
                lit = lighting->For(
                    &attachment,
                    {box.centre,
                     Math::Length(Math::Vector3f{box.extents[0], box.extents[1], box.extents[2]})});
                if (lit != nullptr)
                {
                    UpdateObjectLighting(transform, *lit, *lights, SplashBoxAround(box));
                }
            }
            for (ra::MaterialBindingList* list : lists)
            {
                for (const auto& binding : list->GetBindings())
                {
                    // The paint is the material's colour for this draw only, which goes to
                    // the device at once: each unit shows its own.
                    ra::Material* material = team.set ? binding->GetMaterial() : nullptr;
                    const void* own =
                        material != nullptr
                            ? material->GetMaterialValues().GetVoidPtr(kDiffuseColourRef)
                            : nullptr;
                    Math::Vector4f kept;
                    if (own != nullptr)
                    {
                        std::memcpy(&kept, own, sizeof kept);
                        material->SetVariable(kDiffuseColour, team.colours[0]);
                    }
                    binding->Render(lit, bones, world, nullptr, shader);
                    if (own != nullptr)
                    {
                        material->SetVariable(kDiffuseColour, kept);
                    }
                }
            }
            any = true;
        }
        drawn += any ? 1 : 0;
    }
    if (lighting != nullptr)
    {
        lighting->EndFrame();
    }
    return drawn;
}

int32_t PlaceRainSplashesOnAnimatorVisuals(const std::vector<Viz::Object*>& visuals,
                                           const Math::Vector3f& cameraPosition,
                                           ra::RainSplashesIntersectionInterface& splashes)
{
    const MaterialManager* materials = MaterialManager::Instance();
    if (materials == nullptr || !splashes.AreObjectSplashesEnabled())
    {
        return 0;
    }
    int32_t placed = 0;
    ra::MeshSplashRequest request;
    RunTimeStruct::Buffer bones;
    for (Viz::Object* object : visuals)
    {
        auto* visual = dynamic_cast<AnimatorVisual*>(object);
        if (visual == nullptr || !visual->IsVisible())
        {
            continue;
        }
        for (size_t i = 0; i < visual->GetAttachmentCount(); ++i)
        {
            const AnimatorAttachment& attachment = visual->GetAttachment(i);
            ra::RenderModelInstance& instance = attachment.GetModelInstance();
            ra::RenderModel* model = instance.GetModel();
            const ra::MeshGroup* group = model != nullptr ? model->GetMainMeshGroup() : nullptr;
            const char* name = attachment.GetModel().GetName();
            if (attachment.IsDetached() || group == nullptr || name == nullptr || *name == 0)
            {
                continue;
            }
            request.meshResource = Dictionary::Instance().GetKey(name);
            request.visualKey = SplashReceiverKeyOf(*visual, attachment);
            request.material = SurfaceMaterialOf(*visual, attachment, *materials);
            CollectSplashSubMeshes(*group, request.subMeshes);
            request.world = attachment.GetRenderTransform();
            request.skinning = nullptr;
            if (model->GetSkeleton() != nullptr)
            {
                // The posed bones place the samples of skinned parts.
                bones.Setup(model->GetParameterLayout());
                instance.WriteBoneMatrices(model->GetParameterLayout(), bones);
                request.skinning = &bones;
            }
            request.worldBox = SplashBoxAround(attachment.GetWorldBox());
            request.cameraDistance = Math::Length(
                (request.worldBox.minimum + request.worldBox.maximum) * 0.5f - cameraPosition);
            const auto* shown =
                dynamic_cast<const ra::MeshGroupInstance*>(instance.GetMeshGroupInstance());
            for (uint32_t node = 0; node < group->GetNodeCount(); ++node)
            {
                if (shown != nullptr && !shown->IsNodeVisible(node))
                {
                    continue;  // no rain on a node that is not drawn
                }
                request.meshIndex = static_cast<int32_t>(node);
                placed +=
                    ra::PlaceRainSplashesOnMesh(splashes, request, visual->GetRainSplashState());
            }
        }
    }
    return placed;
}
