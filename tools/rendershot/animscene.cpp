// The "anim" scene: the sample soldier's instance walking through its motion tree, posed by
// Update, ComputePose and WriteBoneMatrices into the bone buffer its skinning palettes read,
// drawn lit at frames 0, 15 and 30; each drawn pose is checked against the pose the model's
// description gives at that time.

#include "rendershot/animscene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/rotation.h"
#include "engine/math/transform.h"
#include "engine/prismel/device.h"
#include "engine/util/dictionary.h"
#include "engine/util/random.h"
#include "engine/util/resource/refbase.h"
#include "engine/util/resource/warehouse.h"
#include "modeldescription.h"
#include "rendershot/scenes.h"
#include "shared/dataconditionaction/dcaactioncontainer.h"
#include "shared/renderanim/lightmanager.h"
#include "shared/renderanim/materialbinding.h"
#include "shared/renderanim/meshgroupinstance.h"
#include "shared/renderanim/meshinstancemodelgroup.h"
#include "shared/renderanim/motiontree.h"
#include "shared/renderanim/motiontreeinstance.h"
#include "shared/renderanim/radcacontext.h"
#include "shared/renderanim/rendermodel.h"
#include "shared/renderanim/rendermodelinstance.h"
#include "shared/renderanim/rendermodeltypeinfo.h"
#include "shared/renderanim/screenshot.h"
#include "shared/renderanim/shaderparamblock.h"
#include "shared/renderanim/skeleton.h"
#include "shared/renderanim/trianglemesh.h"
#include "shared/renderanim/viewdrawlist.h"

namespace rendershot
{
namespace
{
using namespace rendershot::anim;

// The instance's action context: counts the actions that animation events start once the
// instance has started (each run of an action runs its first command once).
class EventCountingContext : public ra::DCAContext
{
public:
    // Overrides the base context's execution to watch each command go by, then hands it on
    // unchanged, so counting has no effect on what the actions do. A command run while no action
    // instance is executing is not counted.
    void ExecuteCommand(const char* name, const dca::ActionCommand& command, float lateness,
                        dca::Context& caller, dca::Data* data) override
    {
        const dca::ActionInstance* executing = GetExecuting();
        // Compares addresses, not contents: a second command with the same contents further down
        // the list is not mistaken for the first. An action of three commands therefore adds 1,
        // not 3. The empty test must come before front(), which is undefined on an empty vector.
        if (counting && executing != nullptr && !executing->action->commands.empty() &&
            &executing->action->commands.front() == &command)
        {
            ++m_actions;
        }
        ra::DCAContext::ExecuteCommand(name, command, lateness, caller, data);
    }
    size_t GetEventCount() const { return m_actions; }
    // Off until RunAnimScene has started the walk, so actions run by the start itself stay out of
    // the total.
    bool counting = false;

private:
    size_t m_actions = 0;
};

// The model's description, read from the model tool's source; false with `error` set.
bool ReadDescription(modelmake::ModelDescription& out, std::string& error)
{
    std::vector<modelmake::ModelDescription> models;
    // On failure the reader has been given `error` directly; the message further down covers only
    // a file that was read but lacks the model.
    if (!modelmake::ModelDescription::ReadFile(
            std::string(AFL2_MODEL_DESCRIPTIONS) + "/" + kDescriptionFile, models, error))
    {
        return false;
    }
    for (modelmake::ModelDescription& model : models)
    {
        if (model.name == kDescriptionModel)
        {
            // Moving out of the vector is fine because it is local and the function returns at
            // once. With two models of the same name the first one wins.
            out = std::move(model);
            return true;
        }
    }
    error = std::string("no model ") + kDescriptionModel + " in " + kDescriptionFile;
    return false;
}

// The model-space bone matrices of the description's animation at `time`: each bone's key
// frames sampled as the model tool samples them (its rest frame where the animation has no
// track), chained from the parents.
std::vector<Math::Matrix43f> DescriptionPose(const modelmake::ModelDescription& model,
                                             const modelmake::AnimationDescription& animation,
                                             float time)
{
    // Indexed in the description's bone order, which LargestBoneError relies on when it reads
    // expected[i].
    std::vector<Math::Matrix43f> world(model.bones.size());
    for (size_t i = 0; i < model.bones.size(); ++i)
    {
        const modelmake::BoneDescription& bone = model.bones[i];
        // The rest frame is the starting value and stays when no track names this bone. It is also
        // handed to SampleTrack below.
        modelmake::FrameDescription frame = bone.rest;
        for (const modelmake::TrackDescription& track : animation.tracks)
        {
            if (track.bone == bone.name)
            {
                frame = modelmake::SampleTrack(track, bone.rest, time);
            }
        }
        const Math::Matrix43f local = Math::Matrix43FromQuaternion(frame.rotation, frame.position);
        const int32_t parent = model.FindBoneIndex(bone.parent);
        // Needs parents listed before their children, since world[parent] must already be final
        // when the child reads it. For a chain of hip 0, knee 1, foot 2, the foot uses world[1],
        // which already contains the hip. A bone whose parent is not found (negative index) is a
        // root and keeps its local matrix.
        world[i] =
            parent >= 0 ? Math::Matrix43Multiply(world[static_cast<size_t>(parent)], local) : local;
    }
    return world;
}

// The largest difference of a matrix element between the bones written into `bones` and the
// description's pose; `worst` names the bone (a bone the buffer lacks counts as infinitely
// off).
float LargestBoneError(const modelmake::ModelDescription& description, const ra::RenderModel& model,
                       const RunTimeStruct::Buffer& bones,
                       const std::vector<Math::Matrix43f>& expected, std::string& worst)
{
    // Dereferenced without a test: RunAnimScene has already turned away a model that has no
    // skeleton.
    const ra::Skeleton& skeleton = *model.GetSkeleton();
    const std::vector<RunTimeStruct::Ref>& refs = model.GetBoneMatrixRefs();
    float largest = 0.0f;
    for (size_t i = 0; i < description.bones.size(); ++i)
    {
        const std::string& name = description.bones[i].name;
        // The description and the loaded skeleton may order their bones differently, so they are
        // matched by name: `index` picks the written matrix, while `i` picks the expected one.
        const int32_t index = skeleton.FindBoneIndex(Dictionary::Instance().GetKey(name.c_str()));
        Math::Matrix43f written;
        // Stays infinite unless the matrix is found and read, so a missing bone fails whatever the
        // tolerance is.
        float error = INFINITY;
        if (index >= 0 && static_cast<size_t>(index) < refs.size() &&
            ra::RunTimeStructGetMatrix43f(written, refs[static_cast<size_t>(index)], bones))
        {
            error = 0.0f;
            for (int row = 0; row < 4; ++row)
            {
                for (int column = 0; column < 3; ++column)
                {
                    // All twelve elements count alike, the three rotation rows and the translation
                    // in row 3, so one limit covers both turn and position.
                    error = std::max(
                        error, std::fabs(written.m[row][column] - expected[i].m[row][column]));
                }
            }
        }
        // A tie keeps the earlier bone. When every difference is exactly 0, `worst` is left as the
        // caller passed it.
        if (!(error <= largest))
        {
            largest = error;
            worst = name;
        }
    }
    return largest;
}

// The binding lists of the instance's visible nodes at detail level 0.
std::vector<ra::MaterialBindingList*> CollectLists(const ra::RenderModelInstance& instance)
{
    // The pointers are borrowed from the instance's model groups, so they may be used only while
    // the instance lives.
    std::vector<ra::MaterialBindingList*> lists;
    const auto* group = dynamic_cast<const ra::MeshGroupInstance*>(instance.GetMeshGroupInstance());
    if (group == nullptr)
    {
        return lists;
    }
    for (uint32_t node = 0; node < group->GetNodeCount(); ++node)
    {
        auto* modelGroup = dynamic_cast<ra::MeshInstanceModelGroup*>(group->GetSubInstance(node));
        // Visibility is read once, at the time of the call. Nodes that are not model groups are
        // passed over.
        if (group->IsNodeVisible(node) && modelGroup != nullptr)
        {
            if (ra::MaterialBindingList* list = modelGroup->GetBindingsForLevel(0))
            {
                lists.push_back(list);
            }
        }
    }
    return lists;
}

// One picture of the posed instance, written as the screenshot `screenName`.
bool DrawPicture(const std::vector<ra::MaterialBindingList*>& lists, const LitObject* lit,
                 const RunTimeStruct::Buffer& bones, const std::string& screenName)
{
    pm::Device& device = *pm::Device::Instance();
    // Nothing has been set up yet at this point, so a refused scene can return without an
    // EndScene.
    if (!device.BeginScene())
    {
        return false;
    }
    device.Clear(pm::kClearColour | pm::kClearDepth, kSkyColour, 1.0f, 0);
    device.SetView(CameraView(kCamera));
    ShaderParamRegistry& registry = *ShaderParamRegistry::Create();
    std::unique_ptr<ViewDrawList> drawList = registry.CreateViewDrawList();
    // The marker position that RunAnimScene projects gets no further transform either, so the
    // picture and the printed pixel share one space.
    const Math::Matrix4f world;
    for (ra::MaterialBindingList* list : lists)
    {
        // Only fills the draw list; the drawing waits for the submit below, after all the lists
        // have been added.
        list->Render(lit, bones, world, drawList.get(), nullptr);
    }
    SubmitViewDrawList(*drawList);
    // The registry was given a raw pointer, so it has to let go of the list before the unique_ptr
    // destroys it at the end of the function.
    registry.RemoveViewDrawList(drawList.get());
    device.EndScene();
    return TakeScreenshot(screenName, false, false);
}

// The sun and the ambient light; the sun as added (null when it was refused).
LightSource* SetUpLights(LightManager& lights)
{
    // Clears all coefficients before setting the first. That one is the constant term of the
    // spherical harmonics, so the ambient light is the same from every direction.
    lights.AmbientSH() = {};
    lights.AmbientSH()[0] = kAmbient;
    // TurnFromZ normalises the direction, which is why kSunTravel need not have unit length.
    return lights.AddDirectionalLight(Dictionary::Instance().GetKey("sun"), TurnFromZ(kSunTravel),
                                      kSunColour);
}

// The walk started through the motion tree: "speed" set to walk, then the walk node started
// (at full weight from its first frame, with no fade from "idle"). The playing states.
uint32_t StartWalking(ra::RenderModelInstance& instance)
{
    instance.Start(false, true);
    instance.SetVariable(dca::GetKey(kSpeedVariable), kWalkSpeed);
    ra::MotionTreeInstance& tree = instance.GetMotionTreeInstance();
    const int32_t node = tree.GetTree().FindNode(Dictionary::Instance().GetKey(kWalkNode));
    // A tree without the walk node is not reported here; the caller judges by the returned count
    // and accepts exactly 1.
    if (node >= 0)
    {
        tree.StartNode(node, nullptr);
    }
    return instance.GetPlayList().GetCount();
}
}  // namespace

// Returns 0 only when all three pictures were written and every checked pose was within tolerance.
// Setup failures return early, before any light is added; after that, errors go through `result`
// so that the cleanup at the end still runs.
int RunAnimScene()
{
    modelmake::ModelDescription description;
    std::string error;
    if (!ReadDescription(description, error))
    {
        std::fprintf(stderr, "rendershot: %s\n", error.c_str());
        return 1;
    }
    // Points into `description`, which therefore has to stay alive and unchanged through the frame
    // loop.
    const modelmake::AnimationDescription* walk = description.FindAnimation(kAnimation);
    LightManager* lights = LightManager::Instance();
    if (walk == nullptr || lights == nullptr)
    {
        std::fprintf(stderr, "rendershot: no walk in the description, or no object lighting\n");
        return 1;
    }
    Inv::RefBase ref;
    ref.SetResource(Inv::Warehouse::Instance().GetResource(
        kModelName, ra::RenderModelTypeInfo::Instance(), Inv::Warehouse::kGetImmediate));
    const auto* model = dynamic_cast<ra::RenderModel*>(ref.GetResourceData());
    // The warehouse can answer with a default model for a name it has no file for. That one would
    // load without error but is not the soldier, so it is refused here.
    if (model == nullptr || ref.IsDefault() || model->GetSkeleton() == nullptr)
    {
        std::fprintf(stderr, "rendershot: the model %s did not load\n", kModelName);
        return 1;
    }

    // Both generators are seeded before the instance exists, so random choices made from its start
    // onwards repeat from run to run.
    ra::GetMotionTreeRandom().SetSeed(kSeed);
    ra::GetMarkerRandom().SetSeed(kSeed);
    LightSource* sun = SetUpLights(*lights);
    LitObject* lit = lights->CreateLitObject({{0.0f, 1.0f, 0.0f}, 1.2f});
    if (lit != nullptr)
    {
        UpdateObjectLighting(Math::Matrix43f::Identity(), *lit, *lights,
                             {{-0.6f, 0.0f, -0.6f}, {0.6f, 2.0f, 0.6f}});
    }

    int result = 0;
    size_t events = 0;
    std::string failure;
    {
        // The inner scope sets the order of destruction: the instance goes first, then the context
        // it points to, and both before the lit object is destroyed and the model reference
        // released below.
        EventCountingContext context;
        ra::RenderModelInstance instance(ref, &context);
        const uint32_t states = StartWalking(instance);
        context.counting = true;
        const std::vector<ra::MaterialBindingList*> lists = CollectLists(instance);
        RunTimeStruct::Buffer bones;
        // Laid out from the model's own parameter layout, the same one WriteBoneMatrices gets, so
        // the model's bone references find their matrices in it.
        bones.Setup(model->GetParameterLayout());
        const int32_t marker = instance.FindMarker(kMarker);
        // Exactly one state means the walk plays alone; a second one could blend into the pose and
        // spoil the comparison with the key frames. The non-zero result keeps the loop below from
        // running.
        if (states != 1 || lists.empty())
        {
            std::fprintf(stderr, "rendershot: %u states playing, %zu lists to draw\n", states,
                         lists.size());
            result = 1;
        }
        const float step = 1.0f / static_cast<float>(kFramesPerSecond);
        // Ends at the last picture frame, so kPictureFrames has to be in ascending order. With 0,
        // 15 and 30 the loop makes 31 passes.
        for (int32_t frame = 0; result == 0 && frame <= kPictureFrames.back(); ++frame)
        {
            // The first pass advances by nothing, so frame n is posed at n / 30 s, the time
            // FrameTime gives: after frame 15 the instance has moved on 15 steps, 0.5 s. Frames
            // without a picture must be updated too, or the walk would fall behind.
            instance.Update(frame == 0 ? 0.0f : step, true);
            instance.WriteBoneMatrices(model->GetParameterLayout(), bones);
            if (std::find(kPictureFrames.begin(), kPictureFrames.end(), frame) ==
                kPictureFrames.end())
            {
                continue;
            }
            std::string worst;
            const float error =
                LargestBoneError(description, *model, bones,
                                 DescriptionPose(description, *walk, FrameTime(frame)), worst);
            // Keeps only the first mismatch and carries on, so the remaining pictures are still
            // drawn and can be looked at. The run fails at the end instead.
            if (!(error <= kBoneTolerance) && failure.empty())
            {
                char text[160];
                std::snprintf(text, sizeof text, "bone %s %g off the key frames at frame %d",
                              worst.c_str(), static_cast<double>(error), static_cast<int>(frame));
                failure = text;
            }
            const std::string name = "SCREEN:" + PictureName(frame);
            Math::Matrix43f hand;
            instance.GetMarkerTransform(marker, hand, &bones);
            // Row 3 of the matrix is its translation, here the marker's position.
            const Math::Vector3f at = hand.Row(3);
            const Math::Vector3f pixel = kCamera.Project(at);
            if (!DrawPicture(lists, lit, bones, name))
            {
                std::fprintf(stderr, "rendershot: %s was not drawn or not written\n", name.c_str());
                result = 1;
                // Leaves the loop rather than the function, so the lights and the model reference
                // are still released.
                break;
            }
            std::printf("animation: frame %d %s, %s at %.4f, %.4f, %.4f, pixel %.1f, %.1f\n",
                        static_cast<int>(frame), name.c_str(), kMarker, static_cast<double>(at.x),
                        static_cast<double>(at.y), static_cast<double>(at.z),
                        static_cast<double>(pixel.x), static_cast<double>(pixel.y));
        }
        // Copied out because the context ends with this scope, while the count is printed after
        // it.
        events = context.GetEventCount();
    }
    if (lit != nullptr)
    {
        lights->DestroyLitObject(lit);
    }
    if (sun != nullptr)
    {
        lights->RemoveLight(sun);
    }
    ref.Release();

    if (result != 0)
    {
        // The reason has already gone to stderr, so no summary line follows.
        return result;
    }
    const int32_t bones = static_cast<int32_t>(description.bones.size());
    if (!failure.empty())
    {
        std::printf(
            "animation: SCREEN:render_anim_f00..f30.png, soldier walking, %d bones NOT "
            "within %g of the key frames (%s), %zu events\n",
            bones, static_cast<double>(kBoneTolerance), failure.c_str(), events);
        return 1;
    }
    // The tolerance and the picture names are literals in this text; they match kBoneTolerance and
    // kPictureFrames as the header sets them.
    std::printf(
        "animation: SCREEN:render_anim_f00..f30.png, soldier walking, %d bones within "
        "1e-5 of the key frames, %zu events\n",
        bones, events);
    return 0;
}
}  // namespace rendershot
