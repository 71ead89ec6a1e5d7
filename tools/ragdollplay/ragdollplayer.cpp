/*
 * Simulates a ragdoll falling from a leaning stance onto the terrain and records, frame by frame,
 * where its boxes and bones are. A run goes through PlayRagdollFrames, which starts a player,
 * steps it at a fixed rate, optionally draws and saves the picture, and notes when the bodies
 * became slow and when the ragdoll froze. The player keeps the physics world, blueprint and pose
 * table together in one Bodies object that lives from one Start to the next. The current physics
 * world and the debug drawing's proxy are program-wide state, set up and taken down by scoped
 * objects, so runs go one after another.
 */
#include "ragdollplay/ragdollplayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <utility>

#include "engine/math/matrix.h"
#include "engine/math/rotation.h"
#include "engine/math/transform.h"
#include "engine/prismel/pngfile.h"
#include "engine/util/debugrender.h"
#include "engine/util/dictionary.h"
#include "engine/util/resource/refbase.h"
#include "fxplay/effectplayer.h"
#include "game/dirt/heightmirror.h"
#include "game/dirt/heightmirrorphysics.h"
#include "modeldescription.h"
#include "shared/havok/havokblueprintnodes.h"
#include "shared/havok/havokphyblueprint.h"
#include "shared/havok/phyentity.h"
#include "shared/havok/physics/havokentity.h"
#include "shared/havok/physics/havokragdoll.h"
#include "shared/havok/physics/phyworld.h"
#include "shared/userinterfaceproxies/debugrenderproxyimp.h"
#include "terrainshot/groundscene.h"

namespace ragdollplay
{
// The settling time reported here is only comparable with the ragdoll's own freezing if both use
// the same threshold, so a change to one alone stops the build.
static_assert(kSlowSpeed == Havok::HavokRagdoll::kSlowSpeed, "the ragdoll's own slow speed");

namespace
{
// The feet stand this much above the ground, so the leaning soles start clear of it.
constexpr float kFeetClearance = 0.03f;
// The view: the point looked at, from the feet, and the eye from that point.
constexpr Math::Vector3f kTargetOffset = {0.0f, 0.5f, 0.8f};
// Added to the target offset this puts the eye at feet + (6.5, 2.5, 0.3): off to the side on x, so
// the fall towards +z runs across the picture.
constexpr Math::Vector3f kEyeOffset = {6.5f, 2.0f, -0.5f};

// The standing transform: upright at the feet, leaning about x so the top goes towards +z.
Math::Matrix43f StandingAt(const Math::Vector3f& feet, float lean)
{
    // The rows are the images of the local axes, with the translation last. At a lean of 0.1 rad a
    // point 1 m up the body lands about 0.995 m above the feet and 0.1 m towards +z.
    Math::Matrix43f m;
    m.SetRow(0, {1.0f, 0.0f, 0.0f});
    m.SetRow(1, {0.0f, std::cos(lean), std::sin(lean)});
    m.SetRow(2, {0.0f, -std::sin(lean), std::cos(lean)});
    m.SetRow(3, feet);
    return m;
}

// Turns a body's half extents into world corners. Corners 0 to 3 go round the bottom face and
// corner i + 4 lies directly above corner i; the edge table in DrawBoxes relies on this order.
BodyBox BoxOf(const Phy::Entity& entity, const Math::Vector3f& half)
{
    Math::Matrix43f transform;
    entity.GetTransform(transform);
    BodyBox box;
    const float xs[4] = {-half.x, half.x, half.x, -half.x};
    const float zs[4] = {-half.z, -half.z, half.z, half.z};
    for (int32_t i = 0; i < 4; ++i)
    {
        box.corners[static_cast<size_t>(i)] =
            Math::TransformPoint43({xs[i], -half.y, zs[i]}, transform);
        box.corners[static_cast<size_t>(i) + 4] =
            Math::TransformPoint43({xs[i], half.y, zs[i]}, transform);
    }
    box.centre = transform.Row(3);
    box.transform = transform;
    Math::Vector3f velocity;
    entity.GetLinearVelocity(velocity);
    // Linear velocity only: a body spinning in place counts as slow.
    box.speed = Math::Length(velocity);
    return box;
}

// Takes the debug drawing to the program's proxy for a run, and back.
class ProxyScope
{
public:
    // The address of a member is registered, hence no copying; the destructor unregisters it
    // before the member itself goes away.
    ProxyScope() { DebugRender::Register(&m_proxy); }
    ~ProxyScope()
    {
        DebugRender::Clear(kDebugFrame);
        DebugRender::Unregister(&m_proxy);
    }
    ProxyScope(const ProxyScope&) = delete;
    ProxyScope& operator=(const ProxyScope&) = delete;

private:
    DebugRenderProxyImp m_proxy;
};
}  // namespace

// The world over the ground and the free ragdoll of the blueprint in it, with the slot table of
// the skeleton whose pose the ragdoll starts from and writes back.
class RagdollPlayer::Bodies
{
public:
    Bodies(const Dirt::HeightMirror& mirror, std::shared_ptr<const Havok::ReferencePose> skeleton)
        : m_ground(mirror), m_table(std::move(skeleton))
    {
        // The world is made current and given its ground before Create puts a ragdoll in it. The
        // ground is passed by address, which is why this object must not be copied.
        m_world = Phy::CreatePhysicsWorld();
        Phy::SetCurrentWorld(m_world);
        Phy::SetTerrainPhysics(&m_ground);
    }
    ~Bodies()
    {
        // The ragdoll belongs to the world, so it is destroyed through it and the pending removal
        // flushed while the world still exists. The blueprint and the table are members and
        // outlast both.
        if (m_world != nullptr && m_ragdoll != nullptr)
        {
            m_world->DestroyRagdoll(m_ragdoll);
            m_world->FlushPendingChanges();
        }
        Phy::DestroyPhysicsWorld();
        Phy::SetCurrentWorld(nullptr);
    }
    Bodies(const Bodies&) = delete;
    Bodies& operator=(const Bodies&) = delete;

    bool Create(const std::string& bluePrint, const Math::Matrix43f& standing, std::string& error)
    {
        if (m_world == nullptr)
        {
            error = "the physics world did not start";
            return false;
        }
        if (!m_bluePrint.LoadFromFile(bluePrint))
        {
            error = "the physics blueprint " + bluePrint + " does not load";
            return false;
        }
        // The description is looked up before the world is asked for a ragdoll, because the box
        // sizes below are read from it and an empty body list is refused here.
        const Phy::RagdollNode* node = m_bluePrint.GetRagdoll();
        const Phy::RagdollDescription* ragdoll =
            node != nullptr ? Havok::FindRagdollDescription(*node) : nullptr;
        if (ragdoll == nullptr || ragdoll->system.bodies.empty())
        {
            error = "the physics blueprint " + bluePrint + " has no ragdoll";
            return false;
        }
        m_world->CreateRagdoll(node, Inv::RefBase(), m_ragdoll);
        if (m_ragdoll == nullptr)
        {
            error = "the physics world made no ragdoll of " + bluePrint;
            return false;
        }
        const Havok::RagdollInstance& instance = m_ragdoll->GetRagdollInstance();
        // Sizes are matched by body name, not by position, so the instance may order its bodies
        // differently from the description. One entry is pushed per instance body even without a
        // match (zero extents, a box shrunk to a point), which keeps the indices of m_halfExtents
        // in step with GetBody.
        for (size_t i = 0; i < instance.GetBodyCount(); ++i)
        {
            Math::Vector3f half{0.0f, 0.0f, 0.0f};
            for (const Phy::BodyDescription& body : ragdoll->system.bodies)
            {
                half = body.name == instance.GetBodyName(i) ? body.halfExtents : half;
            }
            m_halfExtents.push_back(half);
        }
        // Kept because Update, WritePose and GetBones must use the same transform the ragdoll was
        // started with; the table's pose is relative to it.
        m_standing = standing;
        m_ragdoll->StartFromPose(m_standing, m_table);
        return true;
    }

    // The world's step, then the ragdoll's, its pose written into the table; false once it
    // froze (it is not updated again).
    bool Update(float dt)
    {
        // The world goes on stepping after the freeze; only the ragdoll's own update stops. On the
        // freezing frame the pose is still written once, so the table holds the final position.
        m_world->Update(dt);
        if (!m_active)
        {
            return false;
        }
        m_active = m_ragdoll->Update(m_standing, m_table, dt);
        m_ragdoll->WritePose(m_standing, m_table);
        return m_active;
    }

    // Needs a successful Create, as m_ragdoll is used unchecked; Start discards the object when
    // Create fails.
    std::vector<BodyBox> GetBoxes() const
    {
        std::vector<BodyBox> boxes;
        const Havok::RagdollInstance& instance = m_ragdoll->GetRagdollInstance();
        for (size_t i = 0; i < instance.GetBodyCount() && i < m_halfExtents.size(); ++i)
        {
            boxes.push_back(BoxOf(*instance.GetBody(i), m_halfExtents[i]));
        }
        return boxes;
    }

    // The fourth row of a model matrix is the bone's origin in the ragdoll's own space, and the
    // standing transform carries it into the world.
    std::vector<Math::Vector3f> GetBones() const
    {
        std::vector<Math::Vector3f> bones;
        for (const Math::Matrix43f& model : m_table.GetPose().model)
        {
            bones.push_back(Math::TransformPoint43(model.Row(3), m_standing));
        }
        return bones;
    }

private:
    Dirt::HeightMirrorPhysicsTerrain m_ground;
    Phy::World* m_world = nullptr;
    Havok::HavokPhyBluePrint m_bluePrint;
    Havok::HavokEntitySlotTable m_table;
    Havok::IHavokRagdoll* m_ragdoll = nullptr;  // the world's, destroyed through it
    Math::Matrix43f m_standing;
    // Once false it stays false, so a frozen ragdoll is not woken by later updates.
    bool m_active = true;
    std::vector<Math::Vector3f> m_halfExtents;  // per body of the ragdoll instance
};

// Only the address is kept, so the mirror must outlive the player.
RagdollPlayer::RagdollPlayer(const Dirt::HeightMirror& mirror) : m_mirror(&mirror) {}

// Defined here, where Bodies is a complete type, as its owning pointer needs that to delete it.
RagdollPlayer::~RagdollPlayer() = default;

bool RagdollPlayer::Start(const std::string& bluePrint,
                          std::shared_ptr<const Havok::ReferencePose> skeleton, float x, float z,
                          std::string& error)
{
    // The old bodies must go before new ones are made. Assigning over them would build the new
    // world first, and the old destructor would then destroy the physics world and set the current
    // one to null.
    m_bodies.reset();
    if (skeleton == nullptr || skeleton->GetBoneCount() == 0)
    {
        error = "the skeleton has no bones";
        return false;
    }
    m_bodies = std::make_unique<Bodies>(*m_mirror, std::move(skeleton));
    m_feet = StandingFeet(*m_mirror, x, z);
    m_frame = 0;
    // Negative means not frozen yet; Step and the run's result both test for that.
    m_frozenAt = -1.0f;
    if (!m_bodies->Create(bluePrint, StandingAt(m_feet, kStartLean), error))
    {
        m_bodies.reset();
        return false;
    }
    return true;
}

RagdollFrame RagdollPlayer::Step()
{
    RagdollFrame out;
    out.frame = ++m_frame;
    // Computed from the frame number rather than summed, so rounding errors do not build up.
    // Frames count from 1: at 30 a second, frame 45 is 1.5 s.
    out.seconds = static_cast<float>(m_frame) * kFrameSeconds;
    if (m_bodies == nullptr)
    {
        out.active = false;
        return out;
    }
    // Update stands first in the condition so that it runs on frames after the freeze too; the
    // second test keeps the time of the first frozen frame.
    if (!m_bodies->Update(kFrameSeconds) && m_frozenAt < 0.0f)
    {
        m_frozenAt = out.seconds;
    }
    out.active = m_frozenAt < 0.0f;
    out.boxes = m_bodies->GetBoxes();
    out.bones = m_bodies->GetBones();
    return out;
}

std::vector<BodyBox> RagdollPlayer::GetBoxes() const
{
    return m_bodies != nullptr ? m_bodies->GetBoxes() : std::vector<BodyBox>{};
}

std::vector<Math::Vector3f> RagdollPlayer::GetBones() const
{
    return m_bodies != nullptr ? m_bodies->GetBones() : std::vector<Math::Vector3f>{};
}

std::shared_ptr<const Havok::ReferencePose> ReadSkeleton(const std::string& descriptionFile,
                                                         const std::string& model,
                                                         std::string& error)
{
    std::vector<modelmake::ModelDescription> models;
    if (!modelmake::ModelDescription::ReadFile(descriptionFile, models, error))
    {
        return nullptr;
    }
    const auto found =
        std::find_if(models.begin(), models.end(),
                     [&](const modelmake::ModelDescription& m) { return m.name == model; });
    if (found == models.end() || found->bones.empty())
    {
        error = "no model " + model + " with bones in " + descriptionFile;
        return nullptr;
    }
    auto pose = std::make_shared<Havok::ReferencePose>();
    for (const modelmake::BoneDescription& bone : found->bones)
    {
        // Parents come first, so the parent's index is already known.
        int32_t parent = -1;
        // Searches only the bones already added. Bones a, b (parent a) and c (parent b) give -1, 0
        // and 1; an empty parent name, or one not found among the earlier bones, leaves -1.
        for (size_t i = 0; i < pose->parents.size() && !bone.parent.empty(); ++i)
        {
            parent = found->bones[i].name == bone.parent ? static_cast<int32_t>(i) : parent;
        }
        pose->parents.push_back(parent);
        pose->local.push_back(Math::Matrix43FromQuaternion(bone.rest.rotation, bone.rest.position));
        // The three lists grow together, so one index names the same bone in each. The key carries
        // a prefix: a bone "head" is looked up as "bone:head".
        pose->memberNames.push_back(Dictionary::Instance().GetKey("bone:" + bone.name));
    }
    return pose;
}

Math::Vector3f StandingFeet(const Dirt::HeightMirror& mirror, float x, float z)
{
    return {x, mirror.GetHeight(x, z) + kFeetClearance, z};
}

Math::Camera MakeRagdollCamera(const Math::Vector3f& feet)
{
    const Math::Vector3f target = feet + kTargetOffset;
    return fxplay::MakeViewCamera(target + kEyeOffset, target);
}

// Only hands the shapes to the debug drawing; the caller has to render and clear them, with a
// proxy registered.
void DrawBoxes(const std::vector<BodyBox>& boxes)
{
    // The bottom face's edges, the top face's, then the four between them.
    constexpr int32_t kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                       {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const BodyBox& box : boxes)
    {
        DebugRender::Cube cube;
        std::copy(box.corners.begin(), box.corners.end(), cube.corners);
        cube.colour = kBoxColour;
        cube.filled = true;
        DebugRender::Draw(cube, kDebugFrame);
        for (const auto& edge : kEdges)
        {
            DebugRender::Draw(
                DebugRender::Line{box.corners[static_cast<size_t>(edge[0])],
                                  box.corners[static_cast<size_t>(edge[1])], kEdgeColour},
                kDebugFrame);
        }
    }
}

std::string FramePath(const std::string& folder, int32_t frame)
{
    char name[32];
    // Zero padding keeps the files in playing order when sorted by name: frame 7 becomes
    // ragdoll_007.png.
    std::snprintf(name, sizeof(name), "ragdoll_%03d.png", static_cast<int>(frame));
    return (std::filesystem::path(folder) / name).string();
}

// A null scene plays the physics without drawing, and an empty folder draws without saving. True
// means the run was played, not that the ragdoll froze: the caller tells that from run.frozenAt,
// negative if it never did.
bool PlayRagdollFrames(const Dirt::HeightMirror& mirror, terrainshot::GroundScene* scene,
                       const std::string& bluePrint,
                       const std::shared_ptr<const Havok::ReferencePose>& skeleton, float x,
                       float z, const std::string& folder, const FrameCheck& check, RagdollRun& run,
                       std::string& error)
{
    run = {};
    const ProxyScope proxy;
    RagdollPlayer player(mirror);
    if (!player.Start(bluePrint, skeleton, x, z, error))
    {
        return false;
    }
    // Taken once from the starting feet, so the view stays still while the ragdoll moves.
    const Math::Camera camera = MakeRagdollCamera(player.GetFeet());
    // Rounded, as a float product just under a whole number would lose a frame if cut off; 6 s at
    // 30 frames a second gives 180.
    const auto lastFrame = static_cast<int32_t>(std::lround(kMaxSeconds * kFramesPerSecond));
    for (int32_t i = 0; i < lastFrame; ++i)
    {
        const RagdollFrame record = player.Step();
        terrainshot::Frame frame;
        const terrainshot::Overlay boxes = [&record]()
        {
            DrawBoxes(record.boxes);
            DebugRender::Render(false);
            // Cleared after rendering so that this frame's boxes are not drawn again in the next.
            DebugRender::Clear(kDebugFrame);
        };
        if (scene != nullptr &&
            !scene->Draw(
                camera, frame,
                terrainshot::GroundScene::kWorldPass | terrainshot::GroundScene::kWaterPass, boxes))
        {
            error = "frame " + std::to_string(record.frame) + " was not drawn or not read back";
            return false;
        }
        if (scene != nullptr && !folder.empty())
        {
            const std::string path = FramePath(folder, record.frame);
            if (!pm::WritePNG(path, frame.pixels.data(), frame.width, frame.height))
            {
                error = path + " cannot be written";
                return false;
            }
        }
        run.frames = record.frame;
        const bool slow = std::all_of(record.boxes.begin(), record.boxes.end(),
                                      [](const BodyBox& box) { return box.speed < kSlowSpeed; });
        if (!slow)
        {
            // A single fast body restarts the count, so settledAt is the start of the latest
            // unbroken slow stretch. Slow in frames 40 to 44, fast in 45 and slow from 46 on gives
            // 46 / 30, about 1.53 s.
            run.settledAt = -1.0f;
        }
        else if (run.settledAt < 0.0f)
        {
            run.settledAt = record.seconds;
        }
        if (check)
        {
            // Without a scene the picture passed here was never drawn into, so a check can then
            // rely only on the record.
            check(record, frame);
        }
        run.frozenAt = player.GetFrozenAt();
        // Plays on for a while after the freeze to show the body at rest: with half a second, a
        // freeze at 3 s ends the run around frame 105.
        if (run.frozenAt >= 0.0f && record.seconds >= run.frozenAt + kAfterFreezeSeconds)
        {
            break;
        }
    }
    return true;
}
}  // namespace ragdollplay
