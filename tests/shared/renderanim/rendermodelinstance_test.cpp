#include "shared/renderanim/rendermodelinstance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/util/random.h"
#include "engine/util/resource/warehouse.h"
#include "shared/dataconditionaction/commandbpdatabase.h"
#include "shared/dataconditionaction/dcaactioncontainer.h"
#include "shared/dataconditionaction/dcaconditionbp.h"
#include "shared/dataconditionaction/dcamodeldata.h"
#include "shared/havok/animation/havokanimator.h"
#include "shared/havok/animation/skeletonbinding.h"
#include "shared/renderanim/lightmanager.h"
#include "shared/renderanim/matrixanim.h"
#include "shared/renderanim/motiontree.h"
#include "shared/renderanim/motiontreeinstance.h"
#include "shared/renderanim/playlist.h"
#include "shared/renderanim/radcacontext.h"
#include "shared/renderanim/rendermodel.h"
#include "shared/renderanim/rendermodeltypeinfo.h"
#include "shared/renderanim/trianglemesh.h"
#include "support/dcacommands.h"
#include "support/fatalmessage.h"
#include "support/tracecapture.h"

namespace
{
using ra::PlayList;
using ra::RenderModelInstance;
using testsupport::FatalMessageOf;
using testsupport::TraceCapture;

Dictionary::Key Name(const char* text)
{
    return Dictionary::Instance().GetKey(text);
}

// A context that records the commands its actions run, in order; every command holds its
// instance until it is stopped.
class RecordingContext : public ra::DCAContext
{
public:
    void ExecuteCommand(const char* name, const dca::ActionCommand&, float, dca::Context&,
                        dca::Data*) override
    {
        log.emplace_back(name);
        AttachUpdateBinding(new testsupport::HoldBinding, false);
    }
    std::vector<std::string> log;
};

// The running instances of the context with that owner tag.
size_t CountRunning(const dca::Context& context, uint32_t ownerTag)
{
    return testsupport::CountRunning(context, static_cast<int32_t>(ownerTag));
}

// An action whose one command is its own name.
dca::Action Action(const char* name)
{
    dca::Action action;
    action.name = dca::GetKey(name);
    action.commands.push_back({MakePlaceholderCommandBP(name, 0), 0.0f, {}});
    return action;
}

Math::Matrix43f Translation(float x, float y, float z)
{
    Math::Matrix43f m;
    m.SetIdentityWithTranslation({x, y, z});
    return m;
}

// A three-bone model ("root", "spine", "arm") with the animations "a" and "b" of group "body"
// (one track per bone, 1 s), the marker "hand" on "arm", the actions the tests name, an event
// track for "walk" and the variable "speed"; with `tree` a motion tree whose one motion
// "idle" loops "a".
Inv::RefBase MakeModel(const char* name, float speedDefault = 0.0f, bool tree = false,
                       bool chance = false)
{
    auto model = std::make_unique<ra::RenderModel>();
    model->SetName(name);
    auto skeleton = std::make_unique<ra::Skeleton>();
    skeleton->AddBone(Name("root"), -1);
    skeleton->AddBone(Name("spine"), 0).SetLocalTransform(Translation(0, 1, 0));
    skeleton->AddBone(Name("arm"), 1).SetLocalTransform(Translation(1, 0, 0));
    skeleton->ComputeWorldTransforms();
    model->SetSkeleton(std::move(skeleton));
    ra::Marker hand;
    hand.name = Name("hand");
    hand.parentName = Name("arm");
    hand.transform = Translation(0, 0, 0.5f);
    model->AddMarker(hand);

    auto animator = std::make_unique<Havok::HavokAnimator>(name);
    Havok::AnimationGroup group;
    group.group = dca::GetKey("body");
    for (const char* animation : {"a", "b"})
    {
        Havok::Animation entry;
        entry.name = dca::GetKey(animation);
        entry.length = 1.0f;
        entry.frameCount = 2;
        entry.trackToBone = {0, 1, 2};
        entry.keys.resize(6);
        group.animations.push_back(std::move(entry));
    }
    animator->EditGroups().push_back(std::move(group));
    animator->SortTables();
    model->SetOwnAnimationData(std::move(animator));

    dca::ModelData& data = model->GetModelData();
    for (const char* action : {"start_a", "start_b", "ins_start", "ins", "e005", "e05", "e095",
                               "exit", "remove", "late", "fast"})
    {
        data.actions.Add(Action(action));
    }
    data.data.AddVariable(dca::GetKey("speed"));
    data.data.GetVariable(0).defaultValue = speedDefault;
    model->EditStartKeys() = {dca::GetKey("start_a"), dca::GetKey("start_b")};
    ra::AnimEventMap& events = model->EditAnimEvents();
    const std::pair<float, const char*> walk[] = {
        {-2.0f, "ins_start"}, {-0.5f, "ins"},    {0.05f, "e005"},     {0.5f, "e05"},
        {0.95f, "e095"},      {999.05f, "exit"}, {1000.5f, "remove"}, {1001.5f, "late"}};
    for (const auto& [time, action] : walk)
    {
        ra::AnimEvent event;
        event.name = Name("walk");
        event.time = time;
        event.action = dca::GetKey(action);
        ra::AddAnimEvent(events, event);
    }
    // Only while "speed" >= 5.
    ra::AnimEvent fast;
    fast.name = Name("walk");
    fast.time = 0.51f;
    fast.action = dca::GetKey("fast");
    dca::SubCondition atSpeed;
    atSpeed.type = dca::SubConditionType::VariableCompare;
    atSpeed.name = dca::GetKey("speed");
    atSpeed.value = 5.0f;
    atSpeed.op = static_cast<int32_t>(dca::CompareOp::GreaterEqual);
    fast.condition = {atSpeed};
    ra::AddAnimEvent(events, fast);
    if (chance)
    {
        // "late" at 0.3 on a sure chance: it runs, and draws once.
        ra::AnimEvent lucky;
        lucky.name = Name("walk");
        lucky.time = 0.3f;
        lucky.action = dca::GetKey("late");
        dca::SubCondition sure;
        sure.type = dca::SubConditionType::Chance;
        sure.value = 1.0f;
        lucky.condition = {sure};
        ra::AddAnimEvent(events, lucky);
    }
    if (tree)
    {
        ra::MotionTreeNode root;
        ra::MotionTreeNode idle;
        idle.name = Name("idle");
        idle.kind = ra::MotionTreeNode::kMotion;
        idle.marked = true;
        idle.motion.SetMotionName("walk");
        idle.motion.animationKeys = {dca::GetKey("a"), dca::GetKey("body")};
        idle.motion.length = 1.0f;
        root.AppendChild(idle);
        model->GetMotionTree().SetHierarchy(root);
    }
    ra::RenderModelPostLoad(*model);
    return Inv::RefBase(Inv::Warehouse::Instance().AddHiddenResource(
        model.release(), ra::RenderModelTypeInfo::Instance()));
}

ra::MotionReference State(const char* animation, const char* motionName = "", float length = 1.0f)
{
    ra::MotionReference d;
    d.SetMotionName(motionName);
    d.animationKeys = {dca::GetKey(animation), dca::GetKey("body")};
    d.length = length;
    return d;
}

class RenderModelInstanceTest : public ::testing::Test
{
protected:
    void TearDown() override { Inv::Warehouse::Instance().Flush(); }

    ra::PlayState* Insert(RenderModelInstance& instance, const ra::MotionReference& d,
                          float priority, PlayList::Handle* out = nullptr)
    {
        PlayList::Handle handle;
        ra::PlayState* state = instance.GetPlayList().Insert(d, priority, handle);
        if (out != nullptr)
        {
            *out = handle;
        }
        return state;
    }
    // The weight bytes of the state's slot in group "body".
    std::vector<uint8_t> Bytes(RenderModelInstance& instance, const PlayList::Handle& handle)
    {
        Havok::SkeletonBinding* binding =
            instance.GetSkeletonBindings().FindBinding(dca::GetKey("body"));
        const int32_t slot = binding->FindControlSlot(handle.sequence);
        return binding->TrackWeights(slot);
    }
};

// Two states on the same bones: the first in play-list order takes what its weight allows of
// each bone, the second what is left.
TEST_F(RenderModelInstanceTest, PoseBlendsByPriority)
{
    struct Case
    {
        float highWeight;
        float lowWeight;
        uint8_t highByte;
        uint8_t lowByte;
    };
    for (const Case& c : {Case{1.0f, 1.0f, 255, 0}, Case{0.5f, 1.0f, 127, 127}})
    {
        SCOPED_TRACE(c.highWeight);
        RenderModelInstance instance(MakeModel("blend"));
        PlayList::Handle high;
        PlayList::Handle low;
        Insert(instance, State("b"), 1.0f, &low)->weight = c.lowWeight;
        Insert(instance, State("a"), 2.0f, &high)->weight = c.highWeight;
        instance.ComputePose();
        EXPECT_EQ(instance.GetActiveGroupKeys(), std::vector<dca::Key>{dca::GetKey("body")});
        EXPECT_EQ(Bytes(instance, high), std::vector<uint8_t>(3, c.highByte));
        EXPECT_EQ(Bytes(instance, low), std::vector<uint8_t>(3, c.lowByte));
        EXPECT_EQ(instance.CountActiveLayers(), 2);
    }
}

// A pose with nothing the animation set knows binds nothing and retires the slots of the pose
// before.
TEST_F(RenderModelInstanceTest, PoseWithoutKnownAnimationsOnlyRetires)
{
    RenderModelInstance instance(MakeModel("retire"));
    PlayList::Handle handle;
    Insert(instance, State("a"), 1.0f, &handle);
    instance.ComputePose();
    Havok::SkeletonBinding* binding =
        instance.GetSkeletonBindings().FindBinding(dca::GetKey("body"));
    EXPECT_EQ(binding->CountActiveControls(), 1);

    instance.GetPlayList().Clear(dca::Key::INVALID);
    Insert(instance, State("unknown"), 1.0f);
    instance.ComputePose();
    EXPECT_TRUE(instance.GetActiveGroupKeys().empty());
    EXPECT_EQ(binding->CountActiveControls(), 0);
}

// 48 control slots a group: the 49th state is skipped with the trace line.
TEST_F(RenderModelInstanceTest, FortyNinthLayerIsSkippedWithTrace)
{
    RenderModelInstance instance(MakeModel("crowd"));
    for (int i = 0; i < 49; ++i)
    {
        Insert(instance, State(i % 2 == 0 ? "a" : "b"), static_cast<float>(i));
    }
    TraceCapture traces;
    instance.ComputePose();
    EXPECT_GE(traces.Count("The entity crowd has more than the limit of 48 active "
                           "animations. The lower priority animations will be skipped."),
              1u);
    EXPECT_EQ(
        instance.GetSkeletonBindings().FindBinding(dca::GetKey("body"))->CountActiveControls(), 48);
}

// A matrix animation plays one layer a member, each in its own slot (sequence + layer x 8192)
// at the state's weight times the layer's; all layers see the same remaining weights.
TEST_F(RenderModelInstanceTest, MatrixLayersShareTheStateWeight)
{
    ra::MatrixAnim matrix;
    ASSERT_TRUE(matrix.AddParameter("speed"));
    for (const auto& [path, at] : {std::pair<const char*, float>{"body\\a", 0.0f},
                                   std::pair<const char*, float>{"body\\b", 10.0f}})
    {
        ra::MatrixAnimLayer layer;
        layer.path = path;
        layer.position.push_back(at);
        layer.extent.push_back(10.0f);
        ASSERT_TRUE(matrix.AddLayer(layer));
    }
    RenderModelInstance instance(MakeModel("matrix"));
    instance.GetVariables().SetVariable(dca::GetKey("speed"), 2.5f);
    ra::MotionReference d;
    d.resolvedAnim = &matrix;
    d.motionType = ra::kMotionTypeMatrix;
    d.length = 1.0f;
    PlayList::Handle handle;
    ra::PlayState* state = Insert(instance, d, 1.0f, &handle);
    ASSERT_NE(state, nullptr);
    state->weight = 0.8f;
    instance.Update(0.1f, true);
    const std::vector<float>& layerWeights =
        static_cast<const ra::MatrixAnimInstance*>(state->animInstance)->GetWeights();
    ASSERT_EQ(layerWeights.size(), 2u);
    ASSERT_GT(layerWeights[0], 0.0f);
    ASSERT_GT(layerWeights[1], 0.0f);
    Havok::SkeletonBinding* binding =
        instance.GetSkeletonBindings().FindBinding(dca::GetKey("body"));
    for (uint32_t layer = 0; layer < 2; ++layer)
    {
        SCOPED_TRACE(layer);
        const int32_t slot = binding->FindControlSlot(handle.sequence + layer * 8192);
        EXPECT_EQ(binding->GetBoundKeys(slot).first, dca::GetKey(layer == 0 ? "a" : "b"));
        EXPECT_EQ(
            binding->TrackWeights(slot),
            std::vector<uint8_t>(3, static_cast<uint8_t>(0.8f * layerWeights[layer] * 255.0f)));
    }
    EXPECT_EQ(instance.CountActiveLayers(), 2);
}

TEST_F(RenderModelInstanceTest, UnknownMotionTypeIsFatal)
{
    RenderModelInstance instance(MakeModel("bad type"));
    ra::MotionReference d = State("a");
    d.motionType = 7;
    Insert(instance, d, 1.0f);
    EXPECT_EQ(FatalMessageOf([&] { instance.ComputePose(); }), "Invalid Motion Type");
}

// The bone matrices of the pose go into the bone members of the model's layout (the animation
// buffer the skinning reads): the reference pose without active layers, else the sampled one.
TEST_F(RenderModelInstanceTest, WritesReferencePoseBoneMatrices)
{
    Inv::RefBase ref = MakeModel("bones");
    RenderModelInstance instance(ref);
    Insert(instance, State("unknown"), 1.0f);
    const auto* model = static_cast<ra::RenderModel*>(ref.GetResourceData());
    RunTimeStruct::Buffer buffer;
    buffer.Setup(model->GetParameterLayout());
    instance.Update(0.0f, true);
    ASSERT_TRUE(instance.IsPoseChanged());
    // Nothing known plays: no group is active and nothing is written.
    instance.WriteBoneMatrices(model->GetParameterLayout(), buffer);
    EXPECT_FALSE(instance.IsPoseChanged());
    EXPECT_FALSE(instance.NeedsRecompute());
    instance.WriteDefaultBoneMatrices(model->GetParameterLayout(), buffer);
    Math::Matrix43f arm;
    ASSERT_TRUE(ra::RunTimeStructGetMatrix43f(arm, model->GetBoneMatrixRefs()[2], buffer));
    EXPECT_EQ(arm.Row(3).x, 1.0f);
    EXPECT_EQ(arm.Row(3).y, 1.0f);

    // "a" holds every bone at the origin (keys without translation): the sampled pose.
    Insert(instance, State("a"), 2.0f);
    instance.Update(0.1f, true);
    instance.WriteBoneMatrices(model->GetParameterLayout(), buffer);
    ASSERT_TRUE(ra::RunTimeStructGetMatrix43f(arm, model->GetBoneMatrixRefs()[2], buffer));
    EXPECT_EQ(arm.Row(3).x, 0.0f);
    EXPECT_EQ(arm.Row(3).y, 0.0f);
}

// While the held pose drives (a ragdoll writes it), the bone matrices are the binding's held
// pose, over the sampled animation too; switched off, the animation shows again.
TEST_F(RenderModelInstanceTest, TheHeldPoseDrivesTheBoneMatricesWhileSet)
{
    Inv::RefBase ref = MakeModel("bones");
    RenderModelInstance instance(ref);
    Insert(instance, State("a"), 2.0f);
    const auto* model = static_cast<ra::RenderModel*>(ref.GetResourceData());
    RunTimeStruct::Buffer buffer;
    buffer.Setup(model->GetParameterLayout());
    Havok::SkeletonBindingSet& bindings = instance.GetSkeletonBindings();
    Havok::SkeletonBinding* table = bindings.FindBinding(bindings.GetDefaultGroup());
    ASSERT_NE(table, nullptr);
    ASSERT_GT(table->GetPose().model.size(), 2u);
    table->GetPose().model[2].SetRow(3, {5.0f, -2.0f, 3.0f});

    struct Case
    {
        bool held;
        Math::Vector3f arm;
    };
    // "a" holds every bone at the origin; the held pose has the arm moved.
    for (const Case c : {Case{false, {0.0f, 0.0f, 0.0f}}, Case{true, {5.0f, -2.0f, 3.0f}},
                         Case{false, {0.0f, 0.0f, 0.0f}}})
    {
        instance.SetHeldPoseDrives(c.held);
        EXPECT_EQ(instance.IsHeldPoseDriving(), c.held);
        EXPECT_TRUE(instance.IsPoseChanged());
        instance.Update(0.1f, true);
        instance.WriteBoneMatrices(model->GetParameterLayout(), buffer);
        Math::Matrix43f arm;
        ASSERT_TRUE(ra::RunTimeStructGetMatrix43f(arm, model->GetBoneMatrixRefs()[2], buffer));
        EXPECT_EQ(arm.Row(3).x, c.arm.x) << c.held;
        EXPECT_EQ(arm.Row(3).y, c.arm.y) << c.held;
        EXPECT_EQ(arm.Row(3).z, c.arm.z) << c.held;
    }
}

// The bone matrices land in the members of the layout written, whichever it is: the model's,
// one of the same members in another order (written after the model's), and a buffer of
// another layout than the one given.
TEST_F(RenderModelInstanceTest, BoneMatricesFollowTheLayoutWritten)
{
    Inv::RefBase ref = MakeModel("layouts");
    RenderModelInstance instance(ref);
    const auto* model = static_cast<ra::RenderModel*>(ref.GetResourceData());
    const RunTimeStruct::Layout& own = model->GetParameterLayout();
    RunTimeStruct::Layout reversed;
    for (size_t m = own.GetMemberCount(); m-- > 0;)
    {
        const RunTimeStruct::Layout::Member& member = own.GetMember(m);
        ASSERT_TRUE(reversed.AddMember(member.name, member.type, member.count));
    }
    const std::vector<RunTimeStruct::Ref>& refs = model->GetBoneMatrixRefs();
    ASSERT_EQ(refs.size(), 3u);
    const Math::Vector3f at[3] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}};  // the reference pose
    struct Case
    {
        const char* what;
        const RunTimeStruct::Layout* written;
        const RunTimeStruct::Layout* buffer;
    };
    for (const Case& c : {Case{"own", &own, &own}, Case{"reversed", &reversed, &reversed},
                          Case{"own into reversed", &own, &reversed}, Case{"own", &own, &own}})
    {
        SCOPED_TRACE(c.what);
        RunTimeStruct::Buffer buffer;
        buffer.Setup(*c.buffer);
        instance.WriteDefaultBoneMatrices(*c.written, buffer);
        for (size_t bone = 0; bone < refs.size(); ++bone)
        {
            Math::Matrix43f written;
            ASSERT_TRUE(ra::RunTimeStructGetMatrix43f(written, refs[bone], buffer));
            EXPECT_EQ(written.Row(3), at[bone]) << bone;
        }
    }
}

// The instances of a model pose over the one reference pose its post-load step made.
TEST_F(RenderModelInstanceTest, InstancesShareTheModelsReferencePose)
{
    Inv::RefBase ref = MakeModel("shared pose");
    const auto* model = static_cast<ra::RenderModel*>(ref.GetResourceData());
    ASSERT_NE(model->GetReferencePose(), nullptr);
    EXPECT_EQ(model->GetReferencePose()->GetBoneCount(), 3u);
    RenderModelInstance first(ref);
    RenderModelInstance second(ref);
    EXPECT_EQ(&first.GetSkeletonBindings().GetReferencePose(), model->GetReferencePose().get());
    EXPECT_EQ(&second.GetSkeletonBindings().GetReferencePose(), model->GetReferencePose().get());
}

// Marker handles: alias table A (10000 +), table B (20000 +), local markers (1000 +), the
// model's indices otherwise; a name in table A wins over a local marker.
TEST_F(RenderModelInstanceTest, MarkerTables)
{
    Inv::RefBase ref = MakeModel("markers");
    RenderModelInstance instance(ref);
    Math::Matrix43f out;
    // No local markers: 1000 is a model index (past the bones: the identity).
    ASSERT_TRUE(instance.GetMarkerTransform(1000, out, nullptr));
    EXPECT_EQ(out.Row(3).z, 0.0f);

    ra::Marker tip;
    tip.name = Name("tip");
    tip.parentName = Name("arm");
    tip.transform = Translation(0, 2, 0);
    EXPECT_EQ(instance.AddMarker(tip), 1000);
    instance.SetMarkerAlias("grip", 0);      // the model's "hand"
    instance.SetMarkerAlias("point", 1000);  // the local "tip"
    instance.SetMarkerAlias("tip", 0);
    EXPECT_EQ(instance.FindMarker("grip"), 10000);
    EXPECT_EQ(instance.FindMarker("tip"), 10001);
    EXPECT_EQ(instance.FindMarker("point"), 20000);
    EXPECT_EQ(instance.FindMarker("hand"), 0);
    EXPECT_EQ(instance.FindMarker("spine"), 2);  // the model's bone 1
    instance.SetMarkerAlias("grip", 2);
    EXPECT_EQ(instance.FindMarker("grip"), 10000);

    // With the bone matrices of the reference pose: marker, then bone.
    const auto* model = static_cast<ra::RenderModel*>(ref.GetResourceData());
    RunTimeStruct::Buffer buffer;
    buffer.Setup(model->GetParameterLayout());
    instance.WriteDefaultBoneMatrices(model->GetParameterLayout(), buffer);
    struct Case
    {
        int32_t handle;
        float x, y, z;
    };
    for (const Case& c : {Case{20000, 1, 3, 0}, Case{1000, 1, 3, 0}, Case{10001, 1, 1, 0.5f},
                          Case{10000, 0, 1, 0}, Case{0, 1, 1, 0.5f}})
    {
        SCOPED_TRACE(c.handle);
        ASSERT_TRUE(instance.GetMarkerTransform(c.handle, out, &buffer));
        EXPECT_EQ(out.Row(3).x, c.x);
        EXPECT_EQ(out.Row(3).y, c.y);
        EXPECT_EQ(out.Row(3).z, c.z);
    }
    EXPECT_TRUE(instance.RemoveMarker(Name("tip")));
    EXPECT_FALSE(instance.RemoveMarker(Name("tip")));
}

// The context forwards to its instance: the radius of the box without y, FindMarker's empty
// text, StopAction (0).
TEST_F(RenderModelInstanceTest, ContextForwardsToItsInstance)
{
    RenderModelInstance instance(MakeModel("art\\context"));
    auto* context = dynamic_cast<ra::DCAContext*>(&instance.GetContext());
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(instance.OwnsContext());
    EXPECT_EQ(context->GetOwner(), &instance);
    // The unit box of a model without a mesh: half-extents 1, 1, 1 (y does not count).
    EXPECT_FLOAT_EQ(context->GetRadius(), std::sqrt(2.0f));
    EXPECT_STREQ(context->GetName(), "art\\context");
    EXPECT_EQ(context->FindMarker(""), -1);
    EXPECT_EQ(context->FindMarker("hand"), 0);
    Math::Matrix43f hand;
    EXPECT_TRUE(context->GetMarkerTransform(0, hand));
    EXPECT_FLOAT_EQ(hand.m[3][2], 0.5f);

    const dca::ActionHandle started = context->StartAction(dca::GetKey("e05"), 0, 0.0f, nullptr);
    EXPECT_EQ(started,
              (dca::ActionHandle{static_cast<int32_t>(RenderModelInstance::kFirstAutomaticActionId),
                                 Dictionary::Key::INVALID}));
    EXPECT_EQ(context->StartAction(dca::GetKey("nope"), 0, 0.0f, nullptr), dca::ActionHandle{});
    context->StopAction(0, Dictionary::Key::INVALID);
    EXPECT_EQ(instance.GetRunningActions().size(), 1u);
    context->StopAction(started.id, Dictionary::Key::INVALID);
    EXPECT_TRUE(instance.GetRunningActions().empty());
}

// Actions: automatic ids count up from 0x7FFFFFFF and are the owner tags of what they start;
// a failed start gives its id back and leaves no entry. The persistent flag makes the
// instance sustained, the transform is the instance's; the context's own settings come back.
TEST_F(RenderModelInstanceTest, ActionsTakeAutomaticIds)
{
    RecordingContext context;
    RenderModelInstance instance(MakeModel("actions"), &context);
    EXPECT_EQ(instance.StartAction(dca::GetKey("nope"), 0.0f, 0, Name("x"), false, nullptr),
              (std::pair<uint32_t, Dictionary::Key>{0, Dictionary::Key::INVALID}));
    const Math::Matrix43f at = Translation(1, 2, 3);
    const auto first = instance.StartAction(dca::GetKey("e05"), 0.0f, 0, Name("x"), true, &at);
    const auto second =
        instance.StartAction(dca::GetKey("e05"), 0.0f, 0, Name("y"), false, nullptr);
    EXPECT_EQ(first.first, 0x7FFFFFFFu);
    EXPECT_EQ(second.first, 0x80000000u);
    EXPECT_EQ(second.second, Name("y"));
    EXPECT_EQ(CountRunning(context, first.first), 1u);
    EXPECT_EQ(CountRunning(context, second.first), 1u);
    for (const dca::ActionInstance* running : context.GetRunning())
    {
        const bool isFirst = running->ownerTag == static_cast<int32_t>(first.first);
        EXPECT_EQ(running->sustained, isFirst);
        EXPECT_EQ(running->hasTransform, isFirst);
        if (isFirst)
        {
            EXPECT_FLOAT_EQ(running->transform.m[3][1], 2.0f);
        }
    }
    EXPECT_EQ(context.GetOwnerTag(), 0);
    EXPECT_FALSE(context.IsSustained());
    EXPECT_EQ(context.GetActionTransform(), nullptr);

    instance.StopAction(second.first);
    context.Update(0.0f);
    EXPECT_EQ(CountRunning(context, second.first), 0u);
    EXPECT_EQ(CountRunning(context, first.first), 1u);
    instance.StopAllActions();
    EXPECT_TRUE(instance.GetRunningActions().empty());
    context.Update(0.0f);
    EXPECT_EQ(context.GetRunningCount(), 0u);
}

// Instances sharing a context: stopping or destroying one leaves the other's actions running,
// and nothing of the destroyed one (which reads its data) outlives it.
TEST_F(RenderModelInstanceTest, ASharedContextKeepsTheOtherInstancesActions)
{
    RecordingContext context;
    auto first = std::make_unique<RenderModelInstance>(MakeModel("shared_a"), &context);
    RenderModelInstance second(MakeModel("shared_b"), &context);
    first->Start(false, true);
    second.Start(false, true);
    first->RaiseUpdateWindows("walk", 0.4f, 0.6f, 1.0f);
    ASSERT_EQ(CountRunning(context, first->GetSerial()), 2u);
    ASSERT_EQ(CountRunning(context, second.GetSerial()), 2u);
    ASSERT_EQ(context.GetRunningCount(), 5u);

    first->StopAllActions();
    context.Update(0.0f);
    EXPECT_EQ(CountRunning(context, first->GetSerial()), 0u);
    EXPECT_EQ(context.GetRunningCount(), 3u) << "the event's action is not a running action";
    first->StartAction(dca::GetKey("e05"), 0.0f, 0, Name("x"), false, nullptr);
    const dca::Data* gone = &first->GetData();
    first.reset();
    context.Update(0.1f);
    EXPECT_EQ(context.GetRunningCount(), 2u);
    EXPECT_EQ(CountRunning(context, second.GetSerial()), 2u);
    for (const dca::ActionInstance* running : context.GetRunning())
    {
        EXPECT_NE(running->data, gone);
    }
}

// Event windows: insertion raises the start windows, the update windows follow the time
// (through the end when it wrapped), exit and removal their windows; events past the length
// trace.
TEST_F(RenderModelInstanceTest, AnimationEventWindows)
{
    RecordingContext context;
    RenderModelInstance instance(MakeModel("events"), &context);
    EXPECT_EQ(context.GetOwner(), &instance);
    EXPECT_FALSE(instance.OwnsContext());

    instance.RaiseUpdateWindows("walk", 0.9f, 0.1f, 1.0f);
    EXPECT_EQ(context.log, (std::vector<std::string>{"e095", "e005"}));
    context.log.clear();
    instance.RaiseUpdateWindows("walk", 0.1f, 0.55f, 1.0f);
    EXPECT_EQ(context.log, (std::vector<std::string>{"e05"}));
    context.log.clear();
    instance.SetVariable(dca::GetKey("speed"), 7.0f);
    instance.RaiseUpdateWindows("walk", 0.1f, 0.55f, 1.0f);
    EXPECT_EQ(context.log, (std::vector<std::string>{"e05", "fast"}));
    instance.GetVariables().SetVariable(dca::GetKey("speed"), 0.0f);
    context.log.clear();
    {
        TraceCapture traces;
        instance.RaiseUpdateWindows("walk", 0.9f, 1.05f, 1.0f);
        EXPECT_GE(traces.Count("Anim [walk] length [1.000000] < endTime [1.050000]"), 1u);
        EXPECT_EQ(context.log, (std::vector<std::string>{"e095"}));
    }
    context.log.clear();

    // Through the play list.
    const size_t beforeState = CountRunning(context, 0);
    EXPECT_EQ(context.GetRunningCount(), beforeState);
    PlayList::Handle handle;
    ra::MotionReference d = State("a", "walk");
    d.playMode = 2;
    Insert(instance, d, 1.0f, &handle);
    EXPECT_EQ(context.log, (std::vector<std::string>{"ins_start", "ins"}));
    context.log.clear();
    instance.Update(0.3f, false);
    instance.Update(0.3f, false);
    EXPECT_EQ(context.log, (std::vector<std::string>{"e005", "e05"}));
    context.log.clear();
    // The state's events ran under its own owner tag, which its removal kills.
    EXPECT_EQ(context.GetRunningCount(), beforeState + 4);
    instance.GetPlayList().Remove(handle, true);
    instance.Update(0.0f, false);
    EXPECT_EQ(context.log, (std::vector<std::string>{"exit", "remove"}));
    // Its exit and removal events run under no state's tag.
    EXPECT_EQ(context.GetRunningCount(), beforeState + 2);
    EXPECT_EQ(CountRunning(context, 0), beforeState + 2);
    // An unknown name raises nothing.
    context.log.clear();
    instance.RaiseEventWindow("run", -2.0f, 2000.0f);
    EXPECT_TRUE(context.log.empty());
}

// Start runs the start actions under the instance's serial; a copy starts nothing and keeps
// the source's variables.
TEST_F(RenderModelInstanceTest, StartAndCopy)
{
    RecordingContext context;
    Inv::RefBase ref = MakeModel("start");
    RenderModelInstance instance(ref, &context);
    instance.Start(false, true);
    EXPECT_EQ(context.log, (std::vector<std::string>{"start_a", "start_b"}));
    ASSERT_NE(instance.GetSerial(), 0u);
    EXPECT_EQ(CountRunning(context, instance.GetSerial()), 2u);
    ASSERT_EQ(instance.GetRunningActions().size(), 1u);

    instance.GetVariables().SetVariable(dca::GetKey("speed"), 7.0f);
    RenderModelInstance copy(instance, 2);
    // The copy's variables reach its behaviours only, not its motion tree.
    EXPECT_EQ(instance.GetVariables().GetRegisteredCount(), 2u);
    EXPECT_EQ(copy.GetVariables().GetRegisteredCount(), 1u);
    EXPECT_NE(copy.GetSerial(), instance.GetSerial());
    EXPECT_EQ(copy.GetVariables().GetVariable(dca::GetKey("speed")), 7.0f);
    EXPECT_EQ(copy.GetMode(), 2);
    context.log.clear();
    copy.Start(true, false);
    EXPECT_TRUE(context.log.empty());
    EXPECT_EQ(copy.GetLocalMarkerCount(), 0u);
}

// Behaviours react to the instance's data changes through its context: the enter action under
// the behaviour's tag, the exit action when the condition ends; Start restarts those that hold.
// A copy takes the values without starting anything.
TEST_F(RenderModelInstanceTest, BehavioursFollowTheDataThroughTheContext)
{
    Inv::RefBase ref = MakeModel("behaving");
    auto* model = dynamic_cast<ra::RenderModel*>(ref.GetResourceData());
    ASSERT_NE(model, nullptr);
    dca::SubCondition atSpeed;
    atSpeed.type = dca::SubConditionType::VariableCompare;
    atSpeed.name = dca::GetKey("speed");
    atSpeed.value = 5.0f;
    atSpeed.op = static_cast<int32_t>(dca::CompareOp::GreaterEqual);
    model->GetModelData().behaviours.Add(
        {"fast", {atSpeed}, dca::GetKey("fast"), dca::GetKey("exit"), true});
    // An event and a state drive two more.
    dca::DataBP& declared = model->GetModelData().data;
    declared.AddEvent(dca::GetKey("hit"));
    declared.AddStateValue(dca::GetKey("stance"), dca::GetKey("stand"));
    declared.AddStateValue(dca::GetKey("stance"), dca::GetKey("crouch"));
    dca::SubCondition hit;
    hit.type = dca::SubConditionType::Event;
    hit.name = dca::GetKey("hit");
    dca::SubCondition crouching;
    crouching.type = dca::SubConditionType::State;
    crouching.name = dca::GetKey("stance");
    crouching.stateValue = dca::GetKey("crouch");
    model->GetModelData().behaviours.Add(
        {"hit", {hit}, dca::GetKey("ins"), dca::Key::INVALID, true});
    model->GetModelData().behaviours.Add(
        {"low", {crouching}, dca::GetKey("e005"), dca::Key::INVALID, true});
    dca::CompleteModelData(model->GetModelData());

    RecordingContext context;
    RenderModelInstance instance(ref, &context);
    instance.Start(true, true);
    context.log.clear();
    ASSERT_TRUE(instance.SetVariable(dca::GetKey("speed"), 7.0f));
    EXPECT_EQ(context.log, std::vector<std::string>{"fast"});
    EXPECT_EQ(testsupport::CountRunning(context, dca::Context::kBehaviourTagBase), 1u);

    context.log.clear();
    RenderModelInstance copy(instance, 1, &context);
    EXPECT_EQ(copy.GetData().GetVariable(dca::GetKey("speed")), 7.0f);
    EXPECT_TRUE(context.log.empty());

    instance.SetVariable(dca::GetKey("speed"), 0.0f);
    context.Update(0.0f);
    EXPECT_EQ(context.log, std::vector<std::string>{"exit"});
    EXPECT_EQ(testsupport::CountRunning(context, dca::Context::kBehaviourTagBase), 0u);
    context.log.clear();
    instance.TriggerEvent(dca::GetKey("hit"));
    instance.SetState(dca::GetKey("stance"), dca::GetKey("crouch"));
    EXPECT_EQ(context.log, (std::vector<std::string>{"ins", "e005"}));
    EXPECT_EQ(instance.GetData().GetState(dca::GetKey("stance")), dca::GetKey("crouch"));

    // Start restarts the behaviours whose conditions hold.
    RenderModelInstance fresh(ref, &context);
    fresh.GetData().SetVariable(dca::GetKey("speed"), 9.0f);
    context.log.clear();
    fresh.Start(true, true);
    EXPECT_EQ(context.log, (std::vector<std::string>{"fast", "start_a", "start_b"}));
}

// Each instance registers its sphere with object lighting for its lifetime.
TEST_F(RenderModelInstanceTest, RegistersWithObjectLighting)
{
    ASSERT_TRUE(LightManager::Create());
    {
        RenderModelInstance instance(MakeModel("lit"));
        RenderModelInstance copy(instance, 1);
        EXPECT_EQ(LightManager::Instance()->GetLitObjectCount(), 2u);
    }
    EXPECT_EQ(LightManager::Instance()->GetLitObjectCount(), 0u);
    LightManager::Destroy();
}

// A reload rebuilds in place: same context and ownership, variables kept, the old start
// actions stopped and started again from the new model.
TEST_F(RenderModelInstanceTest, ReloadKeepsContextAndVariables)
{
    for (bool owned : {true, false})
    {
        SCOPED_TRACE(owned);
        RecordingContext external;
        RenderModelInstance instance(MakeModel("reload"), owned ? nullptr : &external);
        dca::Context* context = &instance.GetContext();
        instance.Start(false, true);
        const uint32_t oldSerial = instance.GetSerial();
        using Running = std::vector<std::pair<uint32_t, Dictionary::Key>>;
        ASSERT_EQ(instance.GetRunningActions(), (Running{{oldSerial, Dictionary::Key::INVALID}}));
        EXPECT_EQ(CountRunning(*context, oldSerial), owned ? 0u : 2u);
        instance.GetVariables().SetVariable(dca::GetKey("speed"), 42.0f);
        Insert(instance, State("a", "walk"), 1.0f);

        instance.Reload(MakeModel("reload2", 3.0f), true);
        EXPECT_EQ(&instance.GetContext(), context);
        EXPECT_EQ(instance.OwnsContext(), owned);
        EXPECT_EQ(dynamic_cast<ra::DCAContext*>(context)->GetOwner(), &instance);
        EXPECT_STREQ(instance.GetModelRef().GetName(), "reload2");
        EXPECT_EQ(instance.GetVariables().GetVariable(dca::GetKey("speed")), 42.0f);
        EXPECT_EQ(instance.GetPlayList().GetCount(), 0u);
        EXPECT_NE(instance.GetSerial(), oldSerial);
        EXPECT_EQ(instance.GetRunningActions(),
                  (Running{{instance.GetSerial(), Dictionary::Key::INVALID}}));
        context->Update(0.0f);
        EXPECT_EQ(CountRunning(*context, instance.GetSerial()), owned ? 0u : 2u);
        EXPECT_EQ(CountRunning(*context, oldSerial), 0u);
        // Still wired: events reach the rebuilt instance, and the kept speed holds the
        // condition of "fast".
        instance.RaiseUpdateWindows("walk", 0.4f, 0.6f, 1.0f);
        if (!owned)
        {
            ASSERT_GE(external.log.size(), 2u);
            EXPECT_EQ(std::vector<std::string>(external.log.end() - 2, external.log.end()),
                      (std::vector<std::string>{"e05", "fast"}));
        }
    }
}

// The chance conditions of the events draw from the generator the owner gives, also after a
// reload.
TEST_F(RenderModelInstanceTest, EventChancesDrawFromTheOwnersGenerator)
{
    RecordingContext context;
    RenderModelInstance instance(MakeModel("chance", 0.0f, false, true), &context);
    Random random(5);
    instance.SetRandom(&random);
    instance.RaiseUpdateWindows("walk", 0.25f, 0.35f, 1.0f);
    EXPECT_EQ(context.log, std::vector<std::string>{"late"});
    EXPECT_EQ(random.GetIndex(), 1u);
    instance.Reload(MakeModel("chance2", 0.0f, false, true), false);
    instance.RaiseUpdateWindows("walk", 0.25f, 0.35f, 1.0f);
    EXPECT_EQ(random.GetIndex(), 2u);
    instance.SetRandom(nullptr);
    instance.RaiseUpdateWindows("walk", 0.25f, 0.35f, 1.0f);
    EXPECT_EQ(random.GetIndex(), 2u);
    EXPECT_EQ(context.log,
              (std::vector<std::string>{"late", "start_a", "start_b", "late", "late"}));
}

// Start plays the tree's roots; a reload tears the playing tree down and starts the new one.
TEST_F(RenderModelInstanceTest, StartPlaysTheMotionTree)
{
    RecordingContext context;
    RenderModelInstance instance(MakeModel("tree", 0.0f, true), &context);
    instance.Start(false, false);
    ASSERT_EQ(instance.GetPlayList().GetCount(), 1u);
    EXPECT_EQ(instance.GetMotionTreeInstance().GetActiveNodes().size(), 1u);
    EXPECT_EQ(context.log, (std::vector<std::string>{"start_a", "start_b", "ins_start", "ins"}));
    instance.Update(0.25f, true);
    EXPECT_EQ(instance.GetActiveGroupKeys(), std::vector<dca::Key>{dca::GetKey("body")});
    EXPECT_TRUE(instance.IsPoseChanged());

    context.log.clear();
    instance.Reload(MakeModel("tree2", 0.0f, true), true);
    // The old state left (its exit and removal raised on the old instance's listener is gone:
    // nothing), the new tree started.
    EXPECT_EQ(context.log, (std::vector<std::string>{"start_a", "start_b", "ins_start", "ins"}));
    EXPECT_EQ(instance.GetPlayList().GetCount(), 1u);
    instance.Update(0.25f, true);
    EXPECT_EQ(context.log.back(), "e005");
}

// Overrides: kept by id, replaced, released without deleting, applied only to a set-up buffer.
TEST_F(RenderModelInstanceTest, ModelOverrides)
{
    struct Counting : RenderModelInstance::ModelOverride
    {
        explicit Counting(std::vector<int>& log, int id) : log(log), id(id) {}
        void Apply(RunTimeStruct::Buffer&) override { log.push_back(id); }
        std::vector<int>& log;
        int id;
    };
    std::vector<int> log;
    RenderModelInstance instance(MakeModel("overrides"));
    RunTimeStruct::Buffer buffer;
    instance.WriteBoneMatrices(RunTimeStruct::Layout(), buffer);
    instance.SetModelOverride(5, std::make_unique<Counting>(log, 5));
    EXPECT_TRUE(instance.IsPoseChanged());
    instance.SetModelOverride(2, std::make_unique<Counting>(log, 2));
    instance.SetModelOverride(5, std::make_unique<Counting>(log, 50));
    instance.SetModelOverride(9, nullptr);
    instance.ApplyModelOverrides(buffer);
    EXPECT_TRUE(log.empty());
    buffer.Setup(static_cast<ra::RenderModel*>(instance.GetModelRef().GetResourceData())
                     ->GetParameterLayout());
    instance.ApplyModelOverrides(buffer);
    EXPECT_EQ(log, (std::vector<int>{2, 50}));
    std::unique_ptr<RenderModelInstance::ModelOverride> kept = instance.ReleaseModelOverride(2);
    ASSERT_NE(kept, nullptr);
    instance.RemoveModelOverride(5);
    EXPECT_EQ(instance.GetModelOverrideCount(), 0u);
}
}  // namespace
