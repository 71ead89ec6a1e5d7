#pragma once

// Our physics blueprint file (docs/formats/physicsblueprint.md): the kit-independent
// description of an asset's rigid bodies, constraints, physics systems and ragdoll, as a
// `fs::Chunky` file. The reader is bounded: every count is checked against the bytes left,
// names are at most kMaxNameBytes, every number is finite and within +-kMaxMagnitude, a convex
// shape holds at most kMaxConvexPoints; anything else throws, so a damaged file adds nothing.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"

namespace Phy
{
inline constexpr size_t kMaxNameBytes = 259;
inline constexpr size_t kMaxVariableValueBytes = 4096;
inline constexpr float kMaxMagnitude = 1.0e6f;
inline constexpr size_t kMaxConvexPoints = 256;
inline constexpr size_t kMaxBluePrintFileBytes = size_t{16} << 20;
inline constexpr uint32_t kBluePrintFileVersion = 1;
// The environment variable that names the systems, colon-separated ("healthy:ragdoll").
inline constexpr const char* kSystemNamesVariable = "SYSTEM_NAMES";

enum class ShapeKind : uint32_t
{
    Box = 0,      // half extents
    Sphere = 1,   // radius
    Capsule = 2,  // along the body's y axis: radius and half height of the straight part
    Convex = 3,   // the hull of the points
};

// One rigid body as the file describes it. Its shape is in the body's own frame, centred on
// the body; the body's position and rotation place it in the asset's space.
struct BodyDescription
{
    std::string name;  // as stored, with a "KFRB_" prefix when keyframed
    ShapeKind shape = ShapeKind::Box;
    Math::Vector3f halfExtents{0.5f, 0.5f, 0.5f};  // box
    float radius = 0.5f;                           // sphere, capsule
    float halfHeight = 0.5f;                       // capsule
    std::vector<Math::Vector3f> points;            // convex
    float mass = 1.0f;                             // 0 is a fixed body
    float friction = 0.5f;
    float restitution = 0.4f;
    Math::Vector3f position{0.0f, 0.0f, 0.0f};
    Math::Quaternionf rotation;

    friend bool operator==(const BodyDescription&, const BodyDescription&) = default;
};

enum class ConstraintKind : uint32_t
{
    Ball = 0,
    Hinge = 1,
    LimitedHinge = 2,
    ConeTwist = 3,
};

// One joint between bodies A and B, named by their stored names. Pivots and axes are in each
// body's own frame; angles are radians.
struct ConstraintDescription
{
    std::string name;
    std::string bodyA;
    std::string bodyB;
    ConstraintKind kind = ConstraintKind::Ball;
    Math::Vector3f pivotA{0.0f, 0.0f, 0.0f};
    Math::Vector3f pivotB{0.0f, 0.0f, 0.0f};
    Math::Vector3f axisA{0.0f, 0.0f, 1.0f};  // hinge axis, cone-twist twist axis
    Math::Vector3f axisB{0.0f, 0.0f, 1.0f};
    float minAngle = 0.0f;  // limited hinge, minAngle not above maxAngle
    float maxAngle = 0.0f;
    float swingSpan1 = 0.0f;  // cone-twist, each from 0 to pi
    float swingSpan2 = 0.0f;
    float twistSpan = 0.0f;

    friend bool operator==(const ConstraintDescription&, const ConstraintDescription&) = default;
};

// One physics system: its bodies, then its constraints.
struct SystemDescription
{
    std::vector<BodyDescription> bodies;
    std::vector<ConstraintDescription> constraints;

    friend bool operator==(const SystemDescription&, const SystemDescription&) = default;
};

// One entry of a bone-to-body mapping: a skeleton bone and a ragdoll body.
struct BoneBodyPair
{
    std::string bone;
    std::string body;

    friend bool operator==(const BoneBodyPair&, const BoneBodyPair&) = default;
};

// The ragdoll: its bodies and constraints, and the two mappings (the animation skeleton's bones
// onto the bodies, and the bodies back onto the bones).
struct RagdollDescription
{
    SystemDescription system;
    std::vector<std::vector<BoneBodyPair>> mappings;  // the file may hold fewer than two

    friend bool operator==(const RagdollDescription&, const RagdollDescription&) = default;
};

struct EnvironmentVariable
{
    std::string name;
    std::string value;

    friend bool operator==(const EnvironmentVariable&, const EnvironmentVariable&) = default;
};

// A whole file. Each part the file may leave out has a flag.
struct BluePrintFile
{
    bool hasEnvironment = false;
    std::vector<EnvironmentVariable> environment;
    bool hasPhysicsData = false;
    std::vector<SystemDescription> systems;
    bool hasRagdoll = false;
    RagdollDescription ragdoll;

    friend bool operator==(const BluePrintFile&, const BluePrintFile&) = default;
};

// The body's place in the asset's space: its rotation and position.
Math::Matrix43f BodyTransformOf(const BodyDescription& body);

// The file's bytes; throws std::invalid_argument for a description the reader would refuse.
std::vector<uint8_t> WriteBluePrintFile(const BluePrintFile& file);
// Throws (fs::Chunky::Exception, fs::ByteStream::Exception) on anything malformed or out of
// bounds; `out` is only assigned when the whole file read.
void ReadBluePrintFile(const uint8_t* bytes, size_t size, BluePrintFile& out);

// The value of a variable of the environment; false when it has none of that name.
bool FindEnvironmentVariable(const BluePrintFile& file, const std::string& name,
                             std::string& value);
// Splits at every colon, keeping empty pieces: "a::b" gives three names, "" one empty name.
std::vector<std::string> SplitSystemNames(const std::string& value);
}  // namespace Phy
