// The animator visuals' models as the views draw them (worldview.h).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/math/transform.h"
#include "engine/util/runtimestruct.h"
#include "game/simvis/animatorattachment.h"
#include "game/simvis/animatorvisual.h"
#include "game/viz/worldview.h"
#include "shared/renderanim/lightmanager.h"
#include "shared/renderanim/material.h"
#include "shared/renderanim/materialbinding.h"
#include "shared/renderanim/meshgroupinstance.h"
#include "shared/renderanim/meshinstancemodelgroup.h"
#include "shared/renderanim/rendermodel.h"
#include "shared/renderanim/rendermodelinstance.h"

namespace
{
constexpr int32_t kMaxLevel = 4;

// The binding lists of the instance's visible nodes at the level of detail.
void CollectLists(const ra::RenderModelInstance& instance, int32_t level,
                  std::vector<ra::MaterialBindingList*>& out)
{
    out.clear();
    const auto* group = dynamic_cast<const ra::MeshGroupInstance*>(instance.GetMeshGroupInstance());
    if (group == nullptr)
    {
        return;
    }
    for (uint32_t node = 0; node < group->GetNodeCount(); ++node)
    {
        auto* models = dynamic_cast<ra::MeshInstanceModelGroup*>(group->GetSubInstance(node));
        if (group->IsNodeVisible(node) && models != nullptr)
        {
            if (ra::MaterialBindingList* list = models->GetBindingsForLevel(level))
            {
                out.push_back(list);
            }
        }
    }
}

// The axis-aligned box around an oriented one.
Math::AABBf BoxAround(const Math::OBBf& box)
{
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
            CollectLists(instance, level, lists);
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
                    UpdateObjectLighting(transform, *lit, *lights, BoxAround(box));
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
