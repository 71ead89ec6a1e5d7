// The animator visuals' models as the views draw them (worldview.h).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/math/transform.h"
#include "engine/prismel/device.h"
#include "engine/prismel/rendersurface.h"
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
// Highest level of detail that DrawModels asks for. The visual's level is clamped to 0 through 4,
// so 7 draws level 4 and -1 draws level 0.
constexpr int32_t kMaxLevel = 4;

// The surface material of the attachment's meshes as the material manager names it: the
// model's own, else the visual's (its entity's); invalid when neither has one.
Dictionary::Key SurfaceMaterialOf(const AnimatorVisual& visual,
                                  const AnimatorAttachment& attachment,
                                  const MaterialManager& materials)
{
    // The order of this list is the priority. An attachment index that is not negative but has no
    // key in the manager also falls through to the visual's index, not just a missing one.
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
    // With each mark cleared, EndFrame sees every record as unused and releases them all,
    // including those asked for since the last EndFrame.
    for (auto& [attachment, record] : m_records)
    {
        record.seen = false;
    }
    EndFrame();
}

// The bounds count only when the record is made; later calls return the same record and ignore
// them, so the caller has to refresh the lighting itself, as DrawModels does.
LitObject* AnimatorModelLighting::For(const void* attachment, const Math::Spheref& bounds)
{
    LightManager* lights = LightManager::Instance();
    if (lights == nullptr)
    {
        return nullptr;
    }
    // The lookup inserts an empty record for a new attachment. If no lit object could be made, the
    // entry stays with null and the next call tries again.
    Record& record = m_records[attachment];
    if (record.lit == nullptr)
    {
        record.lit = lights->CreateLitObject(bounds);
    }
    record.seen = true;
    return record.lit;
}

// A mark and sweep over the records: a marked one loses its mark and stays, an unmarked one goes.
// An attachment drawn in frame 1 but not in frame 2 survives the first call and is released by the
// second. Two calls with no For between them therefore empty the map.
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
        // Without a light manager there is nobody to give the lit object back to, so only the
        // entry is dropped.
        if (lights != nullptr && at->second.lit != nullptr)
        {
            lights->DestroyLitObject(at->second.lit);
        }
        // erase returns the following entry, which is why the loop header has no increment.
        at = m_records.erase(at);
    }
}

namespace
{
// The models of the visuals; the lighting records seen are kept for the caller's EndFrame.
int32_t DrawModels(const std::vector<Viz::Object*>& visuals, const Dictionary::Key* shader,
                   AnimatorModelLighting* lighting)
{
    static const Dictionary::Key kDiffuseColour = Dictionary::Instance().GetKey("diffuseColour");
    // The type given here is a Vector4f, and the memcpy of sizeof kept below relies on the stored
    // value being exactly that.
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
            // An attachment with nothing to draw at this level leaves before For is called, so its
            // lighting record goes unmarked and is released at EndFrame.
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
                // The sphere sits at the box's centre with the length of the extents as its
                // radius: extents 3, 4 and 12 give 13.
                lit = lighting->For(
                    &attachment,
                    {box.centre,
                     Math::Length(Math::Vector3f{box.extents[0], box.extents[1], box.extents[2]})});
                if (lit != nullptr)
                {
                    // The record is kept from frame to frame while the unit moves, so it takes the
                    // present transform and box before any binding is drawn with it.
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
                    // Null here means that the paint is skipped: the visual has no team colour,
                    // the binding has no material, or the material has no diffuseColour value to
                    // replace.
                    const void* own =
                        material != nullptr
                            ? material->GetMaterialValues().GetVoidPtr(kDiffuseColourRef)
                            : nullptr;
                    Math::Vector4f kept;
                    if (own != nullptr)
                    {
                        // The material's own colour is copied out before SetVariable replaces it,
                        // since the pointer alone would not preserve the old value.
                        std::memcpy(&kept, own, sizeof kept);
                        material->SetVariable(kDiffuseColour, team.colours[0]);
                    }
                    binding->Render(lit, bones, world, nullptr, shader);
                    if (own != nullptr)
                    {
                        // Without putting the colour back, later draws of this material, such as a
                        // unit with no team colour, would show this unit's paint.
                        material->SetVariable(kDiffuseColour, kept);
                    }
                }
            }
            any = true;
        }
        // A visual counts once however many attachments it drew: three drawn attachments add 1,
        // none adds 0.
        drawn += any ? 1 : 0;
    }
    return drawn;
}
}  // namespace

// EndFrame runs inside this call, so one lighting object should serve one such call per frame. A
// second call with other visuals would release the first call's records one call later.
int32_t DrawAnimatorVisualModels(const std::vector<Viz::Object*>& visuals,
                                 const Dictionary::Key* shader, AnimatorModelLighting* lighting)
{
    const int32_t drawn = DrawModels(visuals, shader, lighting);
    if (lighting != nullptr)
    {
        lighting->EndFrame();
    }
    return drawn;
}

int32_t OcclusionStencilOf(const AnimatorVisual& visual)
{
    if (visual.GetRenderClass(Viz::kWorldView) != 1)
    {
        return 0;
    }
    // The value is compared whole, not bit by bit: 7 gives 0, and the visual is then drawn among
    // the others.
    switch (visual.GetOcclusion().value)
    {
        case 3:
            return 1;
        case 5:
            return 2;
        case 9:
            return 3;
        default:
            return 0;
    }
}

int32_t DrawAnimatorVisualModelsWithOcclusion(const std::vector<Viz::Object*>& visuals,
                                              const Dictionary::Key* shader,
                                              AnimatorModelLighting* lighting)
{
    std::vector<Viz::Object*> others;
    std::vector<std::pair<Viz::Object*, int32_t>> units;
    for (Viz::Object* object : visuals)
    {
        const auto* visual = dynamic_cast<const AnimatorVisual*>(object);
        // Objects that are not animator visuals get 0 and land in the others, where DrawModels
        // skips them.
        const int32_t stencil = visual != nullptr ? OcclusionStencilOf(*visual) : 0;
        if (stencil != 0)
        {
            units.emplace_back(object, stencil);
        }
        else
        {
            others.push_back(object);
        }
    }
    pm::Device* device = pm::Device::Instance();
    if (units.empty() || device == nullptr)
    {
        return DrawAnimatorVisualModels(visuals, shader, lighting);
    }
    // DrawModels is used instead of DrawAnimatorVisualModels because an EndFrame at this point
    // would release the units' records, which are not asked for until the last pass.
    int32_t drawn = DrawModels(others, shader, lighting);

    // The hidden parts: where the scene drawn so far is nearer, the unit's value is written.
    device->SetPrePassMode(1);
    pm::StencilState mark;
    mark.enabled = true;
    mark.compare = 7;
    mark.depthFailOp = 2;
    // Each unit needs its own stencil reference, so the units go through DrawModels one at a time
    // in a list of one.
    std::vector<Viz::Object*> one(1);
    for (const auto& [object, stencil] : units)
    {
        mark.reference = static_cast<uint32_t>(stencil);
        device->SetStencilState(mark);
        one[0] = object;
        // This pass writes no colour, so it needs no lighting, and its count is dropped because
        // the units are counted when they are drawn lit.
        DrawModels(one, shader, nullptr);
    }
    // This has to come before the lit pass, which would otherwise draw the units without colour
    // too.
    device->SetPrePassMode(0);

    // The units themselves; where any of them shows (itself or another unit in front), the
    // mark is cleared, so only what a building or prop hides keeps its colour.
    pm::StencilState clear;
    clear.enabled = true;
    clear.compare = 7;
    clear.reference = 0;
    // The marking pass acts where the depth test fails; this one acts where it passes and writes
    // the reference 0 over the mark.
    clear.passOp = 2;
    device->SetStencilState(clear);
    // All units clear to the same value, so a single DrawModels call can take them together.
    std::vector<Viz::Object*> shown;
    shown.reserve(units.size());
    for (const auto& entry : units)
    {
        shown.push_back(entry.first);
    }
    drawn += DrawModels(shown, shader, lighting);
    // The default state goes back before returning, so that later draws do not carry on clearing
    // the marks the stencil colour passes need.
    device->SetStencilState(pm::StencilState{});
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
    // Declared outside the loops because request.skinning points to it and it must stay alive
    // through the placing calls.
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
            // The name is required because it becomes the mesh resource key of the request.
            if (attachment.IsDetached() || group == nullptr || name == nullptr || *name == 0)
            {
                continue;
            }
            request.meshResource = Dictionary::Instance().GetKey(name);
            request.visualKey = SplashReceiverKeyOf(*visual, attachment);
            request.material = SurfaceMaterialOf(*visual, attachment, *materials);
            CollectSplashSubMeshes(*group, request.subMeshes);
            request.world = attachment.GetRenderTransform();
            // The request is reused, so without this reset a model with no skeleton would keep the
            // bones of the one before it.
            request.skinning = nullptr;
            if (model->GetSkeleton() != nullptr)
            {
                // The posed bones place the samples of skinned parts.
                bones.Setup(model->GetParameterLayout());
                instance.WriteBoneMatrices(model->GetParameterLayout(), bones);
                request.skinning = &bones;
            }
            request.worldBox = SplashBoxAround(attachment.GetWorldBox());
            // Measured from the middle of the box: corners (0,0,0) and (4,2,4) give (2,1,2), which
            // is 10 from a camera at (2,1,12).
            request.cameraDistance = Math::Length(
                (request.worldBox.minimum + request.worldBox.maximum) * 0.5f - cameraPosition);
            // When the instance is of another type this is null, and every node of the group is
            // taken as shown.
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
