#pragma once

// What a model description file says (docs/formats/modelmake.md): a list of models, each with
// its materials, the shapes its meshes are made of, the groups of parts (a shape drawn with a
// material) that make its detail levels, and its attributes. Reading checks every field against
// its limits and refuses the whole file on the first fault, naming the model and the field.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/quaternion.h"
#include "engine/math/vector.h"

namespace modelmake
{
// One bone a shape's vertices follow and its share of them (the shares of a shape add to 1).
struct SkinInfluence
{
    std::string bone;
    float weight = 1.0f;
};

// One shape: a box, a cylinder, a flat grid or a sphere, with outward normals (a sphere's may
// face inward) and one UV set.
struct ShapeDescription
{
    enum class Kind
    {
        Box,       // `size` x, y, z round `centre`; `divisions` quads a side along each edge
        Cylinder,  // `radius`, `height` along y round `centre`; `sides` facets, optional caps
        Grid,      // `size` x by z at the height of `centre`, facing +y; `divisions` x, z
        Sphere,    // `radius` round `centre`; `rings` bands from pole to pole, `sides` round
    };
    // Box faces, one bit each.
    static constexpr uint32_t kFacePlusX = 1u << 0;
    static constexpr uint32_t kFaceMinusX = 1u << 1;
    static constexpr uint32_t kFacePlusY = 1u << 2;
    static constexpr uint32_t kFaceMinusY = 1u << 3;
    static constexpr uint32_t kFacePlusZ = 1u << 4;
    static constexpr uint32_t kFaceMinusZ = 1u << 5;
    static constexpr uint32_t kAllFaces = 0x3Fu;

    // Limits that keep every shape within 16-bit indices.
    static constexpr int32_t kMaxBoxDivisions = 64;
    static constexpr int32_t kMaxGridDivisions = 128;
    static constexpr int32_t kMaxCylinderSides = 256;
    static constexpr int32_t kMaxSphereRings = 128;
    static constexpr float kMaxExtent = 10000.0f;

    std::string name;
    Kind kind = Kind::Box;
    Math::Vector3f centre{0.0f, 0.0f, 0.0f};
    Math::Vector3f size{1.0f, 1.0f, 1.0f};  // box: x, y, z; grid: x, -, z
    int32_t divisionsX = 1;                 // box: along every edge; grid: along x
    int32_t divisionsZ = 1;                 // grid: along z
    uint32_t faces = kAllFaces;             // box
    float radius = 0.5f;                    // cylinder
    float height = 1.0f;                    // cylinder
    int32_t sides = 12;                     // cylinder, sphere
    bool caps = true;                       // cylinder
    int32_t rings = 8;                      // sphere
    bool inward = false;                    // sphere: seen from inside (a sky dome)
    Math::Vector2f uvScale{1.0f, 1.0f};     // multiplies every UV
    // 1 to 4 bones every vertex follows, in blend-slot order; empty: not skinned.
    std::vector<SkinInfluence> skin;
};

// A shader variable's value: a number, a boolean or a list of 2, 3, 4 or 16 numbers.
struct VariableDescription
{
    enum class Kind
    {
        Number,
        Boolean,
        Numbers,
    };
    std::string name;
    Kind kind = Kind::Number;
    std::vector<double> numbers;  // one for Number
    bool boolean = false;
};

struct MaterialDescription
{
    std::string name;
    std::string shader;
    // (texture variable, texture set name under the data root), in name order.
    std::vector<std::pair<std::string, std::string>> textures;
    std::vector<VariableDescription> variables;  // in name order
};

// A shape drawn with a material: one triangle mesh of a group, in the node of the main mesh
// group `node` names (empty: the model's own node), which a mesh selector can show and hide.
struct PartDescription
{
    std::string shape;
    std::string material;
    std::string node;
};

// The parts of one detail level (one mesh model).
struct GroupDescription
{
    std::string name;
    std::vector<PartDescription> parts;
};

struct AttributeDescription
{
    enum class Type
    {
        Int,
        Float,
        Bool,
        Text,
        Vector2,
        Vector3,
        Vector4,
    };
    std::string name;
    Type type = Type::Int;
    std::vector<double> numbers;  // Int, Float: one; VectorN: N
    bool boolean = false;
    std::string text;
};

// A frame relative to a parent: a rotation (given as an axis and an angle in degrees,
// Math::Matrix33FromAxisAngle's sense) and a position, the rotation applied first.
struct FrameDescription
{
    Math::Quaternionf rotation;
    Math::Vector3f position{0.0f, 0.0f, 0.0f};
};

// One bone of the skeleton: its parent comes before it (empty: a root bone); `rest` is its
// local transform relative to the parent.
struct BoneDescription
{
    std::string name;
    std::string parent;
    FrameDescription rest;
};

// A marker on a bone (empty: on the model), `frame` relative to it.
struct MarkerDescription
{
    std::string name;
    std::string bone;
    FrameDescription frame;
};

struct MarkerGroupDescription
{
    std::string name;
    std::vector<std::string> members;  // marker names
};

// One key frame of a track: the bone's local rotation and position at `time` (seconds); what a
// key leaves out is the bone's rest value.
struct KeyFrameDescription
{
    float time = 0.0f;
    bool hasRotation = false;
    bool hasPosition = false;
    FrameDescription frame;
};

// The key frames of one bone, in time order (no two at one time).
struct TrackDescription
{
    std::string bone;
    std::vector<KeyFrameDescription> keys;
};

// A key-framed animation of the model's group, sampled by the tool at 30 keys a second.
struct AnimationDescription
{
    static constexpr float kMaxLength = 60.0f;
    std::string name;
    float length = 1.0f;  // seconds
    std::vector<TrackDescription> tracks;
};

// A matrix animation: key-framed animations of the model placed in a space of 1 to 3 dca
// variables, each at a point with a radius per variable.
struct MatrixAnimationDescription
{
    struct Layer
    {
        std::string animation;
        std::vector<float> position;  // one per parameter
        std::vector<float> extent;    // one per parameter
    };
    std::string name;
    std::vector<std::string> parameters;
    std::vector<Layer> layers;
};

// A discontinuous animation: key-framed animations of the model placed on one time line.
struct DiscontinuousDescription
{
    struct Entry
    {
        std::string animation;
        float start = 0.0f;  // seconds
    };
    std::string name;
    std::vector<Entry> entries;
};

// Which ragdoll goes with a key-framed animation (docs/formats/animation.md): the animation's
// name, the ragdoll's name (its blueprint lies in "animations\<ragdoll>\ragdoll.phyb" beside
// the model) and the record's flag.
struct RagdollRecordDescription
{
    std::string name;  // the animation
    std::string ragdoll;
    int32_t flag = 1;
};

// One test of a condition: a declared variable compared with a value, a declared state that has
// a value, or a declared event being triggered. The tests of group 0 must all hold; of the tests
// of the other groups at least one must (when there are any).
struct ConditionTest
{
    enum class Kind
    {
        Variable,
        State,
        Event,
    };
    enum class Op
    {
        Equal,
        NotEqual,
        Less,
        Greater,
        LessEqual,
        GreaterEqual,
    };
    Kind kind = Kind::Variable;
    std::string variable;  // the variable, state or event
    Op op = Op::Equal;
    float value = 0.0f;
    std::string stateValue;
    int32_t group = 0;
};
// Empty: always holds.
using ConditionDescription = std::vector<ConditionTest>;

// A declared variable of the model's data-condition-action data.
struct DataVariableDescription
{
    std::string name;
    float defaultValue = 0.0f;
    float minimum = 0.0f;
    float maximum = 100.0f;
    bool wraps = false;
};

// A declared state: its allowed values and the default (one of them; the first when not given).
struct DataStateDescription
{
    std::string name;
    std::vector<std::string> values;
    std::string defaultValue;
};

// A behaviour: while its condition holds its enter action runs; when it stops holding, its exit
// action starts (either may be empty).
struct BehaviourDescription
{
    std::string name;
    ConditionDescription when;
    std::string enter;
    std::string exit;
};

// An action: its commands, each a command name and named text arguments (in name order).
struct ActionDescription
{
    struct Command
    {
        std::string command;
        std::vector<std::pair<std::string, std::string>> arguments;
    };
    std::string name;
    std::vector<Command> commands;
};

// A node of the motion tree: a motion (plays `motion`, an animation of the model of any kind),
// a group of nodes, or a random choice among its children (by their weights).
struct MotionNodeDescription
{
    enum class Kind
    {
        Motion,
        Group,
        Random,
    };
    enum class Mode
    {
        Once = 0,
        Hold = 1,
        Loop = 2,
    };
    std::string name;
    Kind kind = Kind::Motion;
    std::string motion;
    Mode mode = Mode::Loop;
    float speed = 1.0f;
    bool marked = false;
    float weight = 1.0f;
    ConditionDescription when;
    std::vector<MotionNodeDescription> children;
};

// A transition between two nodes named by their paths ("rifle|idle": the names from the top of
// the tree, joined by '|').
struct TransitionDescription
{
    enum class Kind
    {
        Step = 0,
        Linear = 1,
        Slow = 2,
        Fast = 3,
        Overlay = 4,
        Anim = 5,
        SmoothStep = 6,
    };
    std::string from;
    std::string to;
    Kind kind = Kind::Step;
    float time = 0.0f;
    float secondTime = 0.0f;  // Anim: the fade-out of its own motion
    bool sync = false;
    std::string motion;  // Anim: the motion it plays
    ConditionDescription when;
};

// An animation event: while a play state of `animation` passes `time`, or in one of the
// lifecycle windows, `action` starts when `when` holds.
struct EventDescription
{
    // The times that stand for the lifecycle windows.
    static constexpr float kStartTime = -2.0f;
    static constexpr float kInsertTime = -1.0f;
    static constexpr float kExitTime = 999.0f;
    static constexpr float kRemoveTime = 1000.0f;
    std::string animation;
    float time = 0.0f;
    std::string action;
    ConditionDescription when;
};

// A mesh selector: the parts of `nodes` (in every group) shown while `when` holds.
struct MeshSelectorDescription
{
    std::string name;
    std::vector<std::string> nodes;
    ConditionDescription when;
};

struct ModelDescription
{
    // Limits of what a description may ask for.
    static constexpr size_t kMaxModels = 64;
    static constexpr size_t kMaxEntries = 64;  // materials, shapes, groups, parts, attributes
    static constexpr size_t kMaxLevels = 5;
    static constexpr size_t kMaxName = 79;
    static constexpr size_t kMaxPath = 250;
    static constexpr size_t kMaxFileBytes = 1u << 20;
    static constexpr size_t kMaxBones = 55;  // what the skinning palette holds
    static constexpr size_t kMaxKeys = 256;  // key frames of one track

    // A relative path of letters, digits, '_', '-' and '.', parts separated by '/' ("art/props/
    // crate"): the file is <name>.model, the model's own name uses '\' ("art\props\crate").
    std::string name;
    std::vector<MaterialDescription> materials;
    std::vector<ShapeDescription> shapes;
    std::vector<GroupDescription> groups;
    std::vector<std::string> levels;  // group names, detail level 0 first
    std::vector<AttributeDescription> attributes;
    // Animation: the skeleton (parents first), markers and marker groups, key-framed, matrix
    // and discontinuous animations. All empty for a still model.
    std::vector<BoneDescription> bones;
    std::vector<MarkerDescription> markers;
    std::vector<MarkerGroupDescription> markerGroups;
    std::vector<AnimationDescription> animations;
    std::vector<MatrixAnimationDescription> matrixAnimations;
    std::vector<DiscontinuousDescription> discontinuousAnimations;
    std::vector<RagdollRecordDescription> ragdolls;
    // What drives the animation: declared variables, states and events, actions, the actions
    // an instance starts with, the motion tree (the nodes under its root, and the
    // transitions), animation events, mesh selectors and behaviours.
    std::vector<DataVariableDescription> variables;
    std::vector<DataStateDescription> states;
    std::vector<std::string> dcaEvents;
    std::vector<ActionDescription> actions;
    std::vector<std::string> startActions;
    std::vector<MotionNodeDescription> motionNodes;
    std::vector<TransitionDescription> transitions;
    std::vector<EventDescription> events;
    std::vector<MeshSelectorDescription> meshSelectors;
    std::vector<BehaviourDescription> behaviours;

    // "<name>.model", relative to the output folder.
    std::string GetFileName() const;
    // The name with '\' separators, as the warehouse asks for the model.
    std::string GetModelName() const;
    // The last part of the name.
    std::string GetShortName() const;
    const ShapeDescription* FindShape(std::string_view shapeName) const;
    const MaterialDescription* FindMaterial(std::string_view materialName) const;
    const GroupDescription* FindGroup(std::string_view groupName) const;
    // The node names the parts give: "" (the model's own node) first when a part is in it, then
    // the others in the order of first use (levels in order, parts in order).
    std::vector<std::string> GetNodeNames() const;
    // -1 when there is no bone of that name.
    int32_t FindBoneIndex(std::string_view boneName) const;
    const AnimationDescription* FindAnimation(std::string_view animationName) const;
    // The group key of the model's key-framed animations, "\<last part>" ("\soldier"), and
    // the path that names animation `n` in matrix layers and motions: the model's name with '\'
    // separators, then "\<n>.anim" ("art\troops\soldier\idle.anim"; Havok::
    // AnimationKeysFromPath splits it into "idle" and "\soldier").
    std::string GetAnimationGroup() const;
    std::string GetAnimationPath(std::string_view animationName) const;
    // The motion name that plays the animation of that name (of any kind): a key-framed one's
    // path, a discontinuous one "<group>\<name>" ("\soldier\combo"), a matrix one its
    // name; the name itself when the model has no animation of it.
    std::string GetMotionName(std::string_view animationName) const;

    // Runs `text` (Lua, no libraries, bounded time and memory) and reads its table "models".
    // False with `error` set, and `out` untouched, on any fault.
    static bool Parse(std::string_view text, const char* chunkName,
                      std::vector<ModelDescription>& out, std::string& error);
    // The same over a file on disk (at most kMaxFileBytes); errors start with the path.
    static bool ReadFile(const std::string& path, std::vector<ModelDescription>& out,
                         std::string& error);
};

// The local frame of `bone` (its rest frame `rest`) at `time` in the track: before the first key
// the first, after the last the last, between two keys their rotations slerped
// (Math::QuaternionSlerp) and positions lerped; a key without a rotation (position) takes the
// rest one. The tool samples every track with it at f / 30 s.
FrameDescription SampleTrack(const TrackDescription& track, const FrameDescription& rest,
                             float time);
}  // namespace modelmake
