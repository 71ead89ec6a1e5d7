// The "model" scene: three render models from the warehouse drawn through their material
// binding lists into a view draw list, lit by the object lighting; then rays picked through
// chosen pixels and rain splash points sampled over the block.

#include "rendershot/modelscene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/quaternion.h"
#include "engine/math/shapes.h"
#include "engine/prismel/device.h"
#include "engine/util/dictionary.h"
#include "engine/util/resource/refbase.h"
#include "engine/util/resource/warehouse.h"
#include "rendershot/scenes.h"
#include "shared/renderanim/lightmanager.h"
#include "shared/renderanim/materialbinding.h"
#include "shared/renderanim/meshgroup.h"
#include "shared/renderanim/meshgroupinstance.h"
#include "shared/renderanim/meshinstancemodelgroup.h"
#include "shared/renderanim/meshmodel.h"
#include "shared/renderanim/meshmodelgroup.h"
#include "shared/renderanim/rendermodel.h"
#include "shared/renderanim/rendermodeltypeinfo.h"
#include "shared/renderanim/screenshot.h"
#include "shared/renderanim/shaderparamblock.h"
#include "shared/renderanim/splashsampler.h"
#include "shared/renderanim/trianglemesh.h"
#include "shared/renderanim/viewdrawlist.h"

namespace rendershot
{
// The rotation that turns (0, 0, 1) into the direction (the light manager's sun shines along
// its orientation's turn of (0, 0, 1)).
Math::Quaternionf TurnFromZ(const Math::Vector3f& direction)
{
    const Math::Vector3f d = Math::Normalized(direction);
    const Math::Vector3f axis = {-d.y, d.x, 0.0f};
    const float axisLength = Math::Length(axis);
    const float angle = std::acos(std::fmax(-1.0f, std::fmin(1.0f, d.z)));
    if (axisLength < 1e-6f)
    {
        return d.z > 0.0f ? Math::Quaternionf{} : Math::Quaternionf{1.0f, 0.0f, 0.0f, 0.0f};
    }
    const float s = std::sin(angle * 0.5f) / axisLength;
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
}

namespace
{
using namespace rendershot::model;

// One model of the scene: its warehouse reference, where it stands and what draws it.
struct SceneObject
{
    Inv::RefBase ref;
    ra::RenderModel* model = nullptr;
    bool isDefault = false;
    Math::Vector3f offset;  // model space to world: a translation
    Math::Matrix4f world;
    std::unique_ptr<ra::MeshInstance> instance;
    // The lists drawn: those of the instance's model groups (owned by the instance) and those
    // made here for nodes that are a mesh model or a triangle mesh.
    std::vector<ra::MaterialBindingList*> lists;
    std::vector<std::unique_ptr<ra::MaterialBindingList>> ownLists;
    LitObject* lit = nullptr;
};

Math::Matrix43f ToMatrix43(const Math::Matrix4f& m)
{
    Math::Matrix43f out;
    for (int i = 0; i < 4; ++i)
    {
        out.SetRow(i, m.Row3(i));
    }
    return out;
}

// The model's lists: level 0 of each model-group node; a list of its own for a node that is a
// mesh model or a triangle mesh.
void CollectLists(SceneObject& object)
{
    ra::MeshGroup* group = object.model->GetMainMeshGroup();
    if (group == nullptr)
    {
        return;
    }
    object.instance = group->CreateInstance(0, nullptr);
    const auto* groupInstance = dynamic_cast<const ra::MeshGroupInstance*>(object.instance.get());
    for (uint32_t node = 0; node < group->GetNodeCount(); ++node)
    {
        ra::MeshInstance* sub =
            groupInstance != nullptr ? groupInstance->GetSubInstance(node) : nullptr;
        if (auto* modelGroup = dynamic_cast<ra::MeshInstanceModelGroup*>(sub))
        {
            if (ra::MaterialBindingList* list = modelGroup->GetBindingsForLevel(0))
            {
                object.lists.push_back(list);
            }
            continue;
        }
        ra::Mesh* mesh = group->GetNode(node).mesh;
        if (const auto* meshModel = dynamic_cast<const ra::MeshModel*>(mesh))
        {
            object.ownLists.push_back(meshModel->CreateRenderItems());
        }
        else if (const auto* triangles = dynamic_cast<const ra::TriangleMesh*>(mesh))
        {
            object.ownLists.push_back(std::make_unique<ra::MaterialBindingList>());
            object.ownLists.back()->AddMaterialBinding(nullptr, *triangles);
        }
        else
        {
            continue;
        }
        object.lists.push_back(object.ownLists.back().get());
    }
}

// Loads the placement's model through the warehouse (the default model stands in for a name
// without a file) and sets it up to draw where the placement says.
SceneObject LoadObject(const Placement& placement, LightManager& lights)
{
    SceneObject object;
    object.ref.SetResource(Inv::Warehouse::Instance().GetResource(
        placement.name, ra::RenderModelTypeInfo::Instance(), Inv::Warehouse::kGetImmediate));
    object.model = dynamic_cast<ra::RenderModel*>(object.ref.GetResourceData());
    if (object.model == nullptr)
    {
        return object;
    }
    object.isDefault = object.ref.IsDefault();
    const Math::OBBf& box = object.model->GetBoundVolume().GetOBB();
    object.offset = placement.centre - box.centre;
    object.world.SetRow3(3, object.offset);
    CollectLists(object);

    const Math::Vector3f& half = placement.halfExtents;
    object.lit = lights.CreateLitObject({placement.centre, Math::Length(half)});
    if (object.lit != nullptr)
    {
        UpdateObjectLighting(ToMatrix43(object.world), *object.lit, lights,
                             {placement.centre - half, placement.centre + half});
    }
    return object;
}

// The sun, the two point lights (filed once the manager has its bounds) and the ambient light.
int32_t SetUpLights(LightManager& lights, std::vector<LightSource*>& added)
{
    lights.SetBounds(-LightManager::kDefaultHalfExtent, LightManager::kDefaultHalfExtent,
                     -LightManager::kDefaultHalfExtent, LightManager::kDefaultHalfExtent);
    lights.AmbientSH() = {};
    lights.AmbientSH()[0] = kAmbient;
    if (LightSource* sun = lights.AddDirectionalLight(Dictionary::Instance().GetKey("sun"),
                                                      TurnFromZ(kSunTravel), kSunColour))
    {
        added.push_back(sun);
    }
    int32_t pointLights = 0;
    for (const PointLight& light : kPointLights)
    {
        if (LightSource* source = lights.AddPointLight(light.colour, LightPosition(light)))
        {
            added.push_back(source);
            ++pointLights;
        }
    }
    return pointLights;
}

// The ray from the camera through the centre of a pixel.
Math::Rayf RayThrough(int32_t column, int32_t row)
{
    const CameraFrame frame = MakeCameraFrame();
    const float x = 2.0f * (static_cast<float>(column) + 0.5f) / static_cast<float>(kWidth) - 1.0f;
    const float y = 1.0f - 2.0f * (static_cast<float>(row) + 0.5f) / static_cast<float>(kHeight);
    return {kEye, frame.forward + frame.right * (x / ScaleX()) + frame.up * (y / ScaleY())};
}

// The nearest triangle any model's meshes put in the ray's way (the triangle-precise test of
// each binding's mesh, in the model's own space); the index of its object, or -1.
int32_t PickNearest(const std::vector<SceneObject>& objects, const Math::Rayf& ray,
                    Math::Vector3f& worldHit)
{
    int32_t nearest = -1;
    float bestSq = 0.0f;
    for (size_t i = 0; i < objects.size(); ++i)
    {
        const SceneObject& object = objects[i];
        const Math::Rayf local = {ray.origin - object.offset, ray.direction};
        for (ra::MaterialBindingList* list : object.lists)
        {
            for (const auto& binding : list->GetBindings())
            {
                Math::Vector3f hit;
                if (!binding->GetMesh().IntersectRay(object.model->GetParameterBlock(),
                                                     binding->GetPaletteBlock().buffer, local, hit,
                                                     true))
                {
                    continue;
                }
                const float distanceSq = Math::LengthSq(hit - local.origin);
                if (nearest < 0 || distanceSq < bestSq)
                {
                    nearest = static_cast<int32_t>(i);
                    bestSq = distanceSq;
                    worldHit = hit + object.offset;
                }
            }
        }
    }
    return nearest;
}

// Each pick: the first model hit must be the pick's and the hit point must project back into
// the pixel's neighbourhood. Prints a line per pick; the number that hit.
int32_t RunPicks(const std::vector<SceneObject>& objects)
{
    int32_t hits = 0;
    for (size_t i = 0; i < kPicks.size(); ++i)
    {
        const Pick& pick = kPicks[i];
        const std::array<int32_t, 2> pixel = PixelOf(pick.point);
        Math::Vector3f hit;
        const int32_t picked = PickNearest(objects, RayThrough(pixel[0], pixel[1]), hit);
        if (picked < 0)
        {
            std::printf("model: pick %zu at %d, %d: nothing hit\n", i, pixel[0], pixel[1]);
            continue;
        }
        const Math::Vector3f back = Project(hit);
        const float error = std::hypot(back.x - (static_cast<float>(pixel[0]) + 0.5f),
                                       back.y - (static_cast<float>(pixel[1]) + 0.5f));
        const bool good = picked == pick.model && error <= kPickTolerancePixels;
        hits += good ? 1 : 0;
        std::printf("model: pick %zu at %d, %d: %s at %.3f, %.3f, %.3f, %.2f px off%s\n", i,
                    pixel[0], pixel[1], kPlacements[static_cast<size_t>(picked)].name,
                    static_cast<double>(hit.x), static_cast<double>(hit.y),
                    static_cast<double>(hit.z), static_cast<double>(error),
                    good ? "" : " (missed)");
    }
    return hits;
}

// Rain splash points over the block's model groups; prints how many lie on the roof (the top
// face of its box) and how many elsewhere.
void SampleBlockSplashes(const SceneObject& block)
{
    if (block.model == nullptr || block.model->GetMainMeshGroup() == nullptr)
    {
        std::printf("model: no splash points (no block)\n");
        return;
    }
    const ra::MeshGroup& group = *block.model->GetMainMeshGroup();
    ra::SplashSampleTable table;
    for (uint32_t node = 0; node < group.GetNodeCount(); ++node)
    {
        if (const auto* modelGroup =
                dynamic_cast<const ra::MeshModelGroup*>(group.GetNode(node).mesh))
        {
            modelGroup->CollectSplashSamplers(table, node, kSplashDensity);
        }
    }
    const Math::OBBf& box = block.model->GetBoundVolume().GetOBB();
    constexpr float kSlack = 0.01f;
    size_t onRoof = 0;
    size_t elsewhere = 0;
    for (const auto& models : table)
    {
        for (const auto& records : models)
        {
            for (const ra::SplashSampleRecord& record : records)
            {
                for (const ra::SplashPoint& point : record.points)
                {
                    const Math::Vector3f d = point.position - box.centre;
                    const bool roof = std::fabs(d.y - box.extents[1]) <= kSlack &&
                                      std::fabs(d.x) <= box.extents[0] + kSlack &&
                                      std::fabs(d.z) <= box.extents[2] + kSlack;
                    ++(roof ? onRoof : elsewhere);
                }
            }
        }
    }
    ra::SplashSampler::DestroyInstance();
    std::printf("model: %zu splash points on the roof, %zu elsewhere\n", onRoof, elsewhere);
}

void Release(std::vector<SceneObject>& objects, std::vector<LightSource*>& lights)
{
    LightManager* manager = LightManager::Instance();
    for (SceneObject& object : objects)
    {
        if (manager != nullptr && object.lit != nullptr)
        {
            manager->DestroyLitObject(object.lit);
        }
        object.lists.clear();
        object.ownLists.clear();
        object.instance.reset();
        object.ref.Release();
    }
    for (LightSource* light : lights)
    {
        if (manager != nullptr)
        {
            manager->RemoveLight(light);
        }
    }
}
}  // namespace

int RunModelScene(const std::string& screenName)
{
    LightManager* lights = LightManager::Instance();
    if (lights == nullptr)
    {
        std::fprintf(stderr, "rendershot: no object lighting\n");
        return 1;
    }
    std::vector<LightSource*> added;
    const int32_t pointLights = SetUpLights(*lights, added);
    std::vector<SceneObject> objects;
    int32_t models = 0;
    int32_t defaults = 0;
    for (const Placement& placement : kPlacements)
    {
        objects.push_back(LoadObject(placement, *lights));
        const SceneObject& object = objects.back();
        models += object.lists.empty() ? 0 : 1;
        defaults += !object.lists.empty() && object.isDefault ? 1 : 0;
        if (object.lists.empty())
        {
            std::fprintf(stderr, "rendershot: the model %s has nothing to draw\n", placement.name);
        }
    }

    pm::Device& device = *pm::Device::Instance();
    const int32_t refusedBefore = device.GetCallCounts().refusedDraws;
    const bool drawn = device.BeginScene();
    if (drawn)
    {
        device.Clear(pm::kClearColour | pm::kClearDepth, kSkyColour, 1.0f, 0);
        device.SetView(CameraView(kCamera));
        ShaderParamRegistry& registry = *ShaderParamRegistry::Create();
        std::unique_ptr<ViewDrawList> drawList = registry.CreateViewDrawList();
        for (SceneObject& object : objects)
        {
            for (ra::MaterialBindingList* list : object.lists)
            {
                list->Render(object.lit, object.model->GetParameterBlock(), object.world,
                             drawList.get(), nullptr);
            }
        }
        SubmitViewDrawList(*drawList);
        registry.RemoveViewDrawList(drawList.get());
        device.EndScene();
    }
    const int32_t refused = device.GetCallCounts().refusedDraws - refusedBefore;
    if (refused > 0)
    {
        std::fprintf(stderr, "rendershot: %d model draws refused\n", refused);
    }

    const int32_t picks = RunPicks(objects);
    SampleBlockSplashes(objects[static_cast<size_t>(kBlock)]);
    const bool saved = drawn && TakeScreenshot(screenName, false, false);
    if (saved)
    {
        std::printf("model: %s, %d models (%d default), %d point lights, %d picks hit\n",
                    screenName.c_str(), models, defaults, pointLights, picks);
    }
    else
    {
        std::fprintf(stderr, "rendershot: the picture was not drawn or not written\n");
    }
    Release(objects, added);
    return saved && refused == 0 ? 0 : 1;
}
}  // namespace rendershot
