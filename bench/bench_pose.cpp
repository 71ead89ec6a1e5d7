// Posing a crowd of soldiers through the model instance beside a plain sampling loop, in one run:
// 500 instances of the sample soldier (art/troops/soldier, 10 bones) loaded as the game loads it,
// on the null device.
// - The instance path: instance i plays 1 + i % 4 states: its motion tree's "idle", then
//   "walk", "move" (a matrix animation of two layers over "speed") and "fire" inserted above it
//   at weight 0.4 each, each state's clock started at its own phase. A frame is Update (the
//   play list advances and raises the animation events), ComputePose and WriteBoneMatrices
//   into the instance's parameter buffer, for every instance.
// - The reference: per instance one key-framed animation of the model's data ("idle", "walk",
//   "run" and "fire" in turn) at its own phase, its clock advanced, its tracks sampled between
//   the two keys around the time straight into the bone's local matrix, the bones chained to
//   model space into 10 plain matrices.
// Before timing, an instance of one state and the reference sampling the same animation at the
// same time are compared bone by bone.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "benchscene.h"
#include "engine/math/rotation.h"
#include "engine/math/transform.h"
#include "engine/util/resource/warehouse.h"
#include "ratioreporter.h"
#include "shared/havok/animation/havokanimator.h"
#include "shared/renderanim/motiontree.h"
#include "shared/renderanim/playlist.h"
#include "shared/renderanim/rendermodel.h"
#include "shared/renderanim/rendermodelinstance.h"
#include "shared/renderanim/rendermodeltypeinfo.h"
#include "shared/renderanim/skeleton.h"
#include "shared/renderanim/trianglemesh.h"

namespace
{
constexpr size_t kInstances = 500;
constexpr size_t kMaxStates = 4;
constexpr float kFrameSeconds = 1.0f / 30.0f;
constexpr float kInsertedWeight = 0.4f;
constexpr const char* kModelName = "art\\troops\\soldier";
constexpr const char* kAliasSource = "bench-pose";
constexpr const char* kGeneratedAliasSource = "bench-pose-generated";
// The states above the motion tree's "idle", in the order they are added.
constexpr std::array<const char*, kMaxStates - 1> kInsertedNodes = {"rifle|walk", "rifle|move",
                                                                    "rifle|fire"};
// The animations the reference samples, instance i taking entry i % 4.
constexpr std::array<const char*, kMaxStates> kReferenceAnimations = {"idle", "walk", "run",
                                                                      "fire"};

// The skeleton as the reference reads it: parents and reference local transforms.
struct Bones
{
    std::vector<int32_t> parents;
    std::vector<Math::Matrix43f> local;
};

// One posed figure of the reference loop.
struct Sampled
{
    const Havok::Animation* animation = nullptr;
    float time = 0.0f;
    std::vector<Math::Matrix43f> pose;  // model space, one per bone
};

struct Scene
{
    bool ready = false;
    std::string reason;
    Inv::Ref<ra::RenderModel> model;
    std::vector<std::unique_ptr<ra::RenderModelInstance>> instances;
    std::vector<RunTimeStruct::Buffer> buffers;  // one parameter block per instance
    Bones bones;
    std::vector<Sampled> sampled;
    std::string comparison;
    int32_t activeLayers = 0;  // over every instance after the first frame
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

// The phase of instance i: spread over two seconds.
float Phase(size_t i)
{
    return static_cast<float>(i % 61) * (2.0f / 61.0f);
}

// Reference side

// The animation's pose at `seconds` (clamped to its keys) over the reference pose, in model
// space: each track's rotation slerped and translation lerped between its two keys.
void SampleInto(const Bones& bones, const Havok::Animation& animation, float seconds,
                std::vector<Math::Matrix43f>& pose)
{
    std::copy(bones.local.begin(), bones.local.end(), pose.begin());
    const uint32_t tracks = animation.GetTrackCount();
    if (animation.frameCount > 0)
    {
        const float last = static_cast<float>(animation.frameCount - 1);
        const float position = std::clamp(seconds * Havok::kKeyFrameRate, 0.0f, last);
        const auto frame = std::min(static_cast<uint32_t>(position), animation.frameCount - 1);
        const uint32_t next = std::min(frame + 1, animation.frameCount - 1);
        const float t = position - static_cast<float>(frame);
        const Havok::TrackKey* a = &animation.keys[static_cast<size_t>(frame) * tracks];
        const Havok::TrackKey* b = &animation.keys[static_cast<size_t>(next) * tracks];
        for (uint32_t track = 0; track < tracks; ++track)
        {
            const uint16_t bone = animation.trackToBone[track];
            if (bone >= pose.size())
            {
                continue;
            }
            Math::Quaternionf rotation;
            Math::QuaternionSlerp(rotation, a[track].rotation, b[track].rotation, t);
            const Math::Vector3f& p = a[track].translation;
            const Math::Vector3f& q = b[track].translation;
            pose[bone] = Math::Matrix43FromQuaternion(
                rotation, {p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.z + (q.z - p.z) * t});
        }
    }
    for (size_t bone = 0; bone < pose.size(); ++bone)
    {
        const int32_t parent = bones.parents[bone];
        if (parent >= 0)
        {
            pose[bone] = Math::Matrix43Multiply(pose[static_cast<size_t>(parent)], pose[bone]);
        }
    }
}

// The clock of a looping reference animation.
float Advanced(float time, float seconds, float length)
{
    time += seconds;
    return length > 0.0f && time >= length ? time - length * std::floor(time / length) : time;
}

void ReferenceFrame(Scene& scene)
{
    for (Sampled& figure : scene.sampled)
    {
        figure.time = Advanced(figure.time, kFrameSeconds, figure.animation->length);
        SampleInto(scene.bones, *figure.animation, figure.time, figure.pose);
    }
}

// Instance side

void InstanceFrame(Scene& scene)
{
    const RunTimeStruct::Layout& layout = scene.model.Get()->GetParameterLayout();
    for (size_t i = 0; i < scene.instances.size(); ++i)
    {
        ra::RenderModelInstance& instance = *scene.instances[i];
        instance.Update(kFrameSeconds, false);
        instance.ComputePose();
        instance.WriteBoneMatrices(layout, scene.buffers[i]);
    }
}

// The motion of a node of the soldier's motion tree (resolved with the model).
const ra::MotionReference* NodeMotion(const ra::RenderModel& model, const char* path)
{
    const ra::MotionTree& tree = model.GetMotionTree();
    const int32_t node = tree.FindNode(Dictionary::Instance().GetKey(path));
    return node < 0 ? nullptr : &tree.GetNode(node)->motion;
}

const Havok::Animation* FindAnimation(const ra::RenderModel& model, const char* name)
{
    const Havok::HavokAnimator* data = model.GetAnimationData();
    if (data == nullptr || data->GetGroups().empty())
    {
        return nullptr;
    }
    return data->GetGroups().front().FindAnimation(dca::GetKey(name));
}

// A soldier of `states` play states, its clocks at `phase`.
bool MakeInstance(Scene& scene, size_t states, float phase)
{
    const ra::RenderModel& model = *scene.model.Get();
    auto instance = std::make_unique<ra::RenderModelInstance>(scene.model);
    instance->Start(false, false);
    for (size_t k = 0; k + 1 < states; ++k)
    {
        const ra::MotionReference* motion = NodeMotion(model, kInsertedNodes[k]);
        ra::PlayList::Handle handle;
        ra::PlayState* state =
            motion != nullptr
                ? instance->GetPlayList().Insert(*motion, 10.0f + static_cast<float>(k), handle)
                : nullptr;
        if (state == nullptr)
        {
            scene.reason = std::string("the state ") + kInsertedNodes[k] + " could not be played";
            return false;
        }
        state->weight = kInsertedWeight;
    }
    if (instance->GetPlayList().GetCount() != states)
    {
        scene.reason = "the motion tree did not start its one state";
        return false;
    }
    instance->GetPlayList().SetTimeAll(phase);
    scene.buffers.emplace_back().Setup(model.GetParameterLayout());
    scene.instances.push_back(std::move(instance));
    return true;
}

// The largest difference of a matrix component between the instance's bone matrices and the
// reference's pose.
float LargestDifference(const Scene& scene, const RunTimeStruct::Buffer& buffer,
                        const std::vector<Math::Matrix43f>& pose)
{
    const std::vector<RunTimeStruct::Ref>& refs = scene.model.Get()->GetBoneMatrixRefs();
    float largest = 0.0f;
    for (size_t bone = 0; bone < pose.size() && bone < refs.size(); ++bone)
    {
        Math::Matrix43f written;
        if (!ra::RunTimeStructGetMatrix43f(written, refs[bone], buffer))
        {
            return INFINITY;
        }
        for (int r = 0; r < 4; ++r)
        {
            for (int c = 0; c < 3; ++c)
            {
                largest = std::max(largest, std::fabs(written.m[r][c] - pose[bone].m[r][c]));
            }
        }
    }
    return largest;
}

// One frame of a lone "idle" instance beside the reference sampling "idle" at the same time.
std::string Compare(Scene& scene, const Havok::Animation& idle)
{
    Scene lone;
    lone.model = scene.model;
    if (!MakeInstance(lone, 1, 0.5f))
    {
        return "the comparison instance could not be made";
    }
    InstanceFrame(lone);
    std::vector<Math::Matrix43f> pose(scene.bones.local.size());
    SampleInto(scene.bones, idle, 0.5f + kFrameSeconds, pose);
    char text[120];
    std::snprintf(text, sizeof(text),
                  "a lone \"idle\" instance and the reference differ by at most %.2g",
                  static_cast<double>(LargestDifference(scene, lone.buffers[0], pose)));
    return text;
}

bool StartScene(Scene& scene)
{
    if (!StartModelScene(kAliasSource, kGeneratedAliasSource, false, 64, 64, scene.reason))
    {
        return false;
    }
    scene.model.SetResource(Inv::Warehouse::Instance().GetResource(
        kModelName, ra::RenderModelTypeInfo::Instance(), Inv::Warehouse::kGetImmediate));
    const ra::RenderModel* model = scene.model.Get();
    if (model == nullptr || scene.model.IsDefault() || model->GetSkeleton() == nullptr)
    {
        scene.reason = std::string(kModelName) + " did not load";
        return false;
    }
    const ra::Skeleton& skeleton = *model->GetSkeleton();
    for (uint32_t bone = 0; bone < skeleton.GetBoneCount(); ++bone)
    {
        const ra::Bone* parent = skeleton.GetBone(bone).GetParent();
        scene.bones.parents.push_back(parent != nullptr ? parent->GetIndex() : -1);
        scene.bones.local.push_back(skeleton.GetBone(bone).GetLocalTransform());
    }
    std::array<const Havok::Animation*, kMaxStates> animations{};
    for (size_t k = 0; k < kMaxStates; ++k)
    {
        animations[k] = FindAnimation(*model, kReferenceAnimations[k]);
        if (animations[k] == nullptr)
        {
            scene.reason = std::string("the soldier has no animation ") + kReferenceAnimations[k];
            return false;
        }
    }
    for (size_t i = 0; i < kInstances; ++i)
    {
        if (!MakeInstance(scene, 1 + i % kMaxStates, Phase(i)))
        {
            return false;
        }
        Sampled& figure = scene.sampled.emplace_back();
        figure.animation = animations[i % kMaxStates];
        figure.time = Phase(i);
        figure.pose.resize(scene.bones.local.size());
    }
    scene.comparison = Compare(scene, *animations[0]);
    InstanceFrame(scene);
    for (const auto& instance : scene.instances)
    {
        scene.activeLayers += instance->CountActiveLayers();
    }
    return true;
}

Scene* PoseScene(benchmark::State& state)
{
    return StartedScene(state, TheScene(), StartScene);
}

void StopScene()
{
    Scene& scene = TheScene();
    scene.instances.clear();
    scene.buffers.clear();
    scene.model.Release();
    StopModelScene(kAliasSource, kGeneratedAliasSource);
}

void BM_InstancePose(benchmark::State& state)
{
    Scene* scene = PoseScene(state);
    if (scene == nullptr)
    {
        return;
    }
    for (auto _ : state)
    {
        InstanceFrame(*scene);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kInstances));
}
BENCHMARK(BM_InstancePose)->Unit(benchmark::kMicrosecond);

void BM_PlainPose(benchmark::State& state)
{
    Scene* scene = PoseScene(state);
    if (scene == nullptr)
    {
        return;
    }
    for (auto _ : state)
    {
        ReferenceFrame(*scene);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kInstances));
}
BENCHMARK(BM_PlainPose)->Unit(benchmark::kMicrosecond);

void PrintResults(const RatioReporter& reporter)
{
    const Scene& scene = TheScene();
    if (!scene.ready)
    {
        std::printf("pose: skipped (%s)\n", scene.reason.c_str());
        return;
    }
    std::printf("pose: %zu soldiers of %zu bones, 1 to %zu states each (%d active layers); %s\n",
                scene.instances.size(), scene.bones.local.size(), kMaxStates, scene.activeLayers,
                scene.comparison.c_str());
    std::printf("pose: a frame takes %.1f us through the instances, %.1f us in the plain loop\n",
                reporter.Time("BM_InstancePose"), reporter.Time("BM_PlainPose"));
    reporter.PrintRatio("pose", "posing 500 soldiers through the instances", "BM_InstancePose",
                        "the plain sampling loop", "BM_PlainPose", 2.0);
}
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintResults(reporter);
    StopScene();
    benchmark::Shutdown();
    return 0;
}
