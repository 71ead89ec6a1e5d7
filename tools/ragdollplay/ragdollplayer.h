#pragma once

// The sample soldier's ragdoll played frame by frame over a map's ground: a physics world over
// the height mirror (the presentation's copy of the ground), the ragdoll of the soldier's
// physics blueprint started from a standing pose at a point, and each frame the world stepped
// and the ragdoll updated until it freezes. Each frame gives the boxes of the ragdoll's bodies
// in the world, which the player draws through the debug drawing (filled, with their edges).
// PlayRagdollFrames draws the frames over the ground as the effect frames do and writes them as
// PNG files. Shared by tools/ragdollplay and the ragdoll's picture test. Main thread; one player
// at a time (the physics world is the current one while it plays).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/camera.h"
#include "engine/math/matrix.h"
#include "engine/math/vector.h"

namespace Dirt
{
class HeightMirror;
}

namespace Havok
{
struct ReferencePose;
}

namespace terrainshot
{
class GroundScene;
struct Frame;
}  // namespace terrainshot

namespace ragdollplay
{
constexpr int32_t kFramesPerSecond = 30;
constexpr float kFrameSeconds = 1.0f / static_cast<float>(kFramesPerSecond);
// The soldier's physics blueprint under the mounted data, and its model in the models'
// description file (data/modelmake/soldier.lua), whose skeleton gives the standing pose.
constexpr const char* kSoldierBluePrint = "DATA:art/troops/soldier_physics.phyb";
constexpr const char* kSoldierModel = "art/troops/soldier";
// A level spot of ash_fields' ground, south of the ridge, with room in front to fall into.
constexpr float kLevelSpotX = 10.0f;
constexpr float kLevelSpotZ = 30.0f;
// The standing pose leans forward (towards +z) by this much, so the figure topples.
constexpr float kStartLean = 0.2f;  // radians
// Frames are played until the ragdoll froze, then this long more, and never past kMaxSeconds.
constexpr float kAfterFreezeSeconds = 0.5f;
constexpr float kMaxSeconds = 6.0f;
// The debug-drawing frame and the colours of the boxes (0xAARRGGBB).
constexpr const char* kDebugFrame = "ragdoll";
constexpr uint32_t kBoxColour = 0xFFE0601Cu;
constexpr uint32_t kEdgeColour = 0xFF301008u;

// One body's box in the world: corners 0..3 the bottom face (-y of the body), 4..7 the top
// one, i above i + 4 in the body's frame.
struct BodyBox
{
    std::array<Math::Vector3f, 8> corners;
    Math::Vector3f centre{0.0f, 0.0f, 0.0f};
    Math::Matrix43f transform;  // the body's, in the world
    float speed = 0.0f;         // of its centre of mass, m/s
};

// What one frame left.
struct RagdollFrame
{
    int32_t frame = 0;  // 1 for the first step
    float seconds = 0.0f;
    std::vector<BodyBox> boxes;  // in the blueprint's body order
    // Each bone of the skeleton in the world, as the ragdoll last wrote its pose.
    std::vector<Math::Vector3f> bones;
    bool active = true;  // false once the ragdoll froze
};

class RagdollPlayer
{
public:
    // Nothing started yet; the mirror must outlive the player.
    explicit RagdollPlayer(const Dirt::HeightMirror& mirror);
    // Destroys the ragdoll, then the world (which stops being the current one).
    ~RagdollPlayer();
    RagdollPlayer(const RagdollPlayer&) = delete;
    RagdollPlayer& operator=(const RagdollPlayer&) = delete;

    // Makes the world over the ground and the free ragdoll of the blueprint (a file name under
    // the mounted data) and starts it from the skeleton's reference pose, standing with its feet
    // on the ground at (x, z), facing +z and leaning forward. False with the reason when the
    // skeleton has no bones, or the blueprint does not load or has no ragdoll.
    bool Start(const std::string& bluePrint, std::shared_ptr<const Havok::ReferencePose> skeleton,
               float x, float z, std::string& error);
    // One frame: the world stepped by a frame's time, then (until it froze) the ragdoll updated
    // and its pose written into the skeleton's pose. The frame's boxes are read after it.
    RagdollFrame Step();
    // The boxes of the bodies as they stand now.
    std::vector<BodyBox> GetBoxes() const;
    // The bones of the skeleton in the world, from the pose the ragdoll last wrote.
    std::vector<Math::Vector3f> GetBones() const;
    // Where the feet were placed (on the ground).
    const Math::Vector3f& GetFeet() const { return m_feet; }
    // The time of the frame in which the ragdoll froze; negative while it has not.
    float GetFrozenAt() const { return m_frozenAt; }

private:
    class Bodies;

    const Dirt::HeightMirror* m_mirror;
    std::unique_ptr<Bodies> m_bodies;
    Math::Vector3f m_feet{0.0f, 0.0f, 0.0f};
    int32_t m_frame = 0;
    float m_frozenAt = -1.0f;
};

// The skeleton of the model of the description file (modelmake's): per bone its parent, its
// rest transform and its "bone:<name>" member; null with the reason when the file does not read
// or has no such model with bones.
std::shared_ptr<const Havok::ReferencePose> ReadSkeleton(const std::string& descriptionFile,
                                                         const std::string& model,
                                                         std::string& error);
// Where the feet stand at (x, z): a little above the ground, so the leaning soles start clear.
Math::Vector3f StandingFeet(const Dirt::HeightMirror& mirror, float x, float z);
// The view of the fall: from the figure's left (+x), a little above, looking at the ground in
// front of the feet where the figure comes to lie.
Math::Camera MakeRagdollCamera(const Math::Vector3f& feet);
// The boxes as debug drawing: each a filled cube in kBoxColour and its twelve edges in
// kEdgeColour, into kDebugFrame.
void DrawBoxes(const std::vector<BodyBox>& boxes);

// What a picture run did.
struct RagdollRun
{
    int32_t frames = 0;       // drawn (and written when a folder is given)
    float frozenAt = -1.0f;   // negative when it never froze
    float settledAt = -1.0f;  // the first time from which every body stayed below kSlowSpeed
};
// A body is slow below this speed (m/s), the speed under which the ragdoll counts its rest.
constexpr float kSlowSpeed = 0.7f;
// Called after each frame, with its record and its picture (empty without a scene).
using FrameCheck = std::function<void(const RagdollFrame&, const terrainshot::Frame&)>;
// Plays the ragdoll of the blueprint from the skeleton's pose at (x, z) over the ground of the
// mirror until it froze (and kAfterFreezeSeconds more) or kMaxSeconds passed. With a scene (whose
// mirror it must be), on the running GL device, each frame is drawn (the ground and water passes,
// then the boxes) with MakeRagdollCamera and, when the folder is not empty, written as
// <folder>/ragdoll_<frame>.png. False with the reason when the ragdoll does not start, a frame is
// not drawn or a file cannot be written.
bool PlayRagdollFrames(const Dirt::HeightMirror& mirror, terrainshot::GroundScene* scene,
                       const std::string& bluePrint,
                       const std::shared_ptr<const Havok::ReferencePose>& skeleton, float x,
                       float z, const std::string& folder, const FrameCheck& check, RagdollRun& run,
                       std::string& error);
// The file of a frame in the folder.
std::string FramePath(const std::string& folder, int32_t frame);
}  // namespace ragdollplay
