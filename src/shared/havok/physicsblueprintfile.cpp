/*
 * Turns a physics blueprint (environment variables, physics systems and one ragdoll) into a chunk
 * file in memory and back. Writing and reading are mirrored field by field, so each write helper
 * and its read helper must list the same fields in the same order. The reader peeks at every chunk
 * header and then either reads that chunk or skips it, which makes chunk order free and lets
 * unknown chunks pass. Values are checked as they are read, and the first bad one ends the load
 * with an exception. The writer checks nothing itself: it runs its finished bytes through the
 * reader before returning them.
 */
#include "shared/havok/physicsblueprintfile.h"

#include <cmath>
#include <stdexcept>

#include "engine/filesystem/bytestreamvector.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/math/rotation.h"

namespace Phy
{
namespace
{
// These tags are the file format. The reading loops skip a tag they don't know, so changing an
// inner one makes existing files lose that content without an error.
constexpr fs::ChunkId kFileChunk("PHYB");
constexpr fs::ChunkId kEnvironmentChunk("ENVR");
constexpr fs::ChunkId kPhysicsDataChunk("PHYD");
constexpr fs::ChunkId kSystemChunk("PSYS");
constexpr fs::ChunkId kBodyChunk("BODY");
constexpr fs::ChunkId kConstraintChunk("CNST");
constexpr fs::ChunkId kRagdollChunk("RGDL");
constexpr fs::ChunkId kMappingChunk("BMAP");
// Shared by every chunk below the top folder, for writing and reading alike; the top folder
// carries kBluePrintFileVersion instead.
constexpr uint32_t kChunkVersion = 1;
constexpr size_t kMaxMappings = 2;
constexpr float kPi = 3.14159274f;

// Never returns, and the callers count on it: code after a failed check uses the value as already
// proven good.
[[noreturn]] void Refuse(const std::string& what)
{
    throw fs::Chunky::Exception("physics blueprint: " + what);
}

// Writing

void WriteBody(fs::Chunky& chunky, const BodyDescription& body)
{
    // The shape kind goes out before its dimensions because ReadBody needs it to know which fields
    // follow. A sphere stores one float here, a capsule two, a box three.
    chunky.WriteDataChunk(kBodyChunk, kChunkVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteString(body.name);
    out.WriteUInt32(static_cast<uint32_t>(body.shape));
    switch (body.shape)
    {
        case ShapeKind::Box:
            fs::WriteVector3(out, body.halfExtents);
            break;
        case ShapeKind::Sphere:
            out.WriteFloat(body.radius);
            break;
        case ShapeKind::Capsule:
            out.WriteFloat(body.radius);
            out.WriteFloat(body.halfHeight);
            break;
        case ShapeKind::Convex:
            // The count comes first, since the reader has no other mark for where the points end
            // and the mass begins.
            out.WriteUInt32(static_cast<uint32_t>(body.points.size()));
            for (const Math::Vector3f& point : body.points)
            {
                fs::WriteVector3(out, point);
            }
            break;
    }
    out.WriteFloat(body.mass);
    out.WriteFloat(body.friction);
    out.WriteFloat(body.restitution);
    fs::WriteVector3(out, body.position);
    out.WriteFloat(body.rotation.x);
    out.WriteFloat(body.rotation.y);
    out.WriteFloat(body.rotation.z);
    out.WriteFloat(body.rotation.w);
    chunky.PopChunk();
}

// All fields are written for every kind, including those a kind has no use for, so the layout is
// fixed and the reader needs no branch on the kind.
void WriteConstraint(fs::Chunky& chunky, const ConstraintDescription& c)
{
    chunky.WriteDataChunk(kConstraintChunk, kChunkVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteString(c.name);
    out.WriteString(c.bodyA);
    out.WriteString(c.bodyB);
    out.WriteUInt32(static_cast<uint32_t>(c.kind));
    fs::WriteVector3(out, c.pivotA);
    fs::WriteVector3(out, c.pivotB);
    fs::WriteVector3(out, c.axisA);
    fs::WriteVector3(out, c.axisB);
    out.WriteFloat(c.minAngle);
    out.WriteFloat(c.maxAngle);
    out.WriteFloat(c.swingSpan1);
    out.WriteFloat(c.swingSpan2);
    out.WriteFloat(c.twistSpan);
    chunky.PopChunk();
}

// Bodies go out before constraints, each group in its vector order. The reader takes them in any
// mix, but files written here are always grouped this way.
void WriteSystemContents(fs::Chunky& chunky, const SystemDescription& system)
{
    for (const BodyDescription& body : system.bodies)
    {
        WriteBody(chunky, body);
    }
    for (const ConstraintDescription& constraint : system.constraints)
    {
        WriteConstraint(chunky, constraint);
    }
}

// Reading

std::string ReadName(fs::ByteStreamAdapter& in, const char* what)
{
    std::string name;
    in.ReadString(name);
    // The limit counts bytes, not characters, and a name of exactly kMaxNameBytes passes. An empty
    // name passes too; a caller that can't accept one checks for itself.
    if (name.size() > kMaxNameBytes)
    {
        Refuse(std::string(what) + " longer than " + std::to_string(kMaxNameBytes) + " bytes");
    }
    return name;
}

// Both bounds are inclusive. Without explicit bounds the value must lie within kMaxMagnitude on
// either side of 0.
float ReadNumber(fs::ByteStreamAdapter& in, const char* what, float low = -kMaxMagnitude,
                 float high = kMaxMagnitude)
{
    const float value = in.ReadFloat();
    // The finite test is needed for NaN, which compares false with both bounds and would otherwise
    // get through.
    if (!std::isfinite(value) || value < low || value > high)
    {
        Refuse(std::string(what) + " is not a finite number within its range");
    }
    return value;
}

Math::Vector3f ReadVector(fs::ByteStreamAdapter& in, const char* what)
{
    // Three separate statements fix the read order as x, y, z; as arguments of a single call their
    // order would be unspecified.
    Math::Vector3f v;
    v.x = ReadNumber(in, what);
    v.y = ReadNumber(in, what);
    v.z = ReadNumber(in, what);
    return v;
}

float ReadPositive(fs::ByteStreamAdapter& in, const char* what)
{
    const float value = ReadNumber(in, what, 0.0f, kMaxMagnitude);
    // ReadNumber has already turned away negatives, so this catches only zero, including -0.0,
    // which passes the range test because it equals 0.
    if (!(value > 0.0f))
    {
        Refuse(std::string(what) + " must be above 0");
    }
    return value;
}

// An exact comparison: a tiny but nonzero axis such as (0, 1e-20, 0) does not count as zero.
bool IsZero(const Math::Vector3f& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

BodyDescription ReadBody(fs::Chunky& chunky)
{
    chunky.ReadDataChunk(kBodyChunk, kChunkVersion);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    BodyDescription body;
    body.name = ReadName(in, "body name");
    if (body.name.empty())
    {
        Refuse("a body without a name");
    }
    const uint32_t shape = in.ReadUInt32();
    // Switching on the raw number keeps a value outside the enum from ever being stored as a
    // ShapeKind; the default case refuses it.
    switch (shape)
    {
        case static_cast<uint32_t>(ShapeKind::Box):
            body.shape = ShapeKind::Box;
            body.halfExtents.x = ReadPositive(in, "box half extent");
            body.halfExtents.y = ReadPositive(in, "box half extent");
            body.halfExtents.z = ReadPositive(in, "box half extent");
            break;
        case static_cast<uint32_t>(ShapeKind::Sphere):
            body.shape = ShapeKind::Sphere;
            body.radius = ReadPositive(in, "sphere radius");
            break;
        case static_cast<uint32_t>(ShapeKind::Capsule):
            body.shape = ShapeKind::Capsule;
            body.radius = ReadPositive(in, "capsule radius");
            body.halfHeight = ReadPositive(in, "capsule half height");
            break;
        case static_cast<uint32_t>(ShapeKind::Convex):
        {
            body.shape = ShapeKind::Convex;
            // The 12 matches the three 4-byte floats that ReadVector takes for each point.
            const uint32_t count = chunky.ReadCount(12, "convex points");
            // Checked before the reserve, so the count read from the file can't ask for more than
            // kMaxConvexPoints entries.
            if (count == 0 || count > kMaxConvexPoints)
            {
                Refuse("a convex shape holds 1 to " + std::to_string(kMaxConvexPoints) + " points");
            }
            body.points.reserve(count);
            for (uint32_t i = 0; i < count; ++i)
            {
                body.points.push_back(ReadVector(in, "convex point"));
            }
            break;
        }
        default:
            Refuse("unknown shape kind " + std::to_string(shape));
    }
    // Unlike the shape dimensions, mass, friction and restitution may be 0.
    body.mass = ReadNumber(in, "mass", 0.0f, kMaxMagnitude);
    body.friction = ReadNumber(in, "friction", 0.0f, kMaxMagnitude);
    body.restitution = ReadNumber(in, "restitution", 0.0f, kMaxMagnitude);
    body.position = ReadVector(in, "position");
    body.rotation.x = ReadNumber(in, "rotation", -1.0f, 1.0f);
    body.rotation.y = ReadNumber(in, "rotation", -1.0f, 1.0f);
    body.rotation.z = ReadNumber(in, "rotation", -1.0f, 1.0f);
    body.rotation.w = ReadNumber(in, "rotation", -1.0f, 1.0f);
    const Math::Quaternionf& q = body.rotation;
    // Compares the squared length, so lengths below 0.001 are refused. For example (0.0005, 0, 0,
    // 0) gives 2.5e-7 and fails, while (0, 0, 0, 1) gives 1 and passes. The quaternion is then
    // kept as read, with no normalising here.
    if (q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w < 1.0e-6f)
    {
        Refuse("a rotation of zero length");
    }
    chunky.PopChunk();
    return body;
}

ConstraintDescription ReadConstraint(fs::Chunky& chunky)
{
    chunky.ReadDataChunk(kConstraintChunk, kChunkVersion);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    ConstraintDescription c;
    c.name = ReadName(in, "constraint name");
    // The two bodies are held by name only; they are not looked up among the system's bodies here,
    // so a constraint may come before its bodies in the file.
    c.bodyA = ReadName(in, "constraint body name");
    c.bodyB = ReadName(in, "constraint body name");
    const uint32_t kind = in.ReadUInt32();
    // Relies on ConeTwist being the highest ConstraintKind and on the values below it having no
    // gaps. A kind added after it needs this bound moved, or files using it are refused.
    if (kind > static_cast<uint32_t>(ConstraintKind::ConeTwist))
    {
        Refuse("unknown constraint kind " + std::to_string(kind));
    }
    c.kind = static_cast<ConstraintKind>(kind);
    c.pivotA = ReadVector(in, "pivot");
    c.pivotB = ReadVector(in, "pivot");
    c.axisA = ReadVector(in, "axis");
    c.axisB = ReadVector(in, "axis");
    c.minAngle = ReadNumber(in, "angle limit");
    c.maxAngle = ReadNumber(in, "angle limit");
    // The upper bound is inclusive and kPi is the float nearest to pi, so a full span stored as a
    // float pi is accepted.
    c.swingSpan1 = ReadNumber(in, "swing span", 0.0f, kPi);
    c.swingSpan2 = ReadNumber(in, "swing span", 0.0f, kPi);
    c.twistSpan = ReadNumber(in, "twist span", 0.0f, kPi);
    // A ball joint may leave its axes at zero; every other kind needs both.
    if (c.kind != ConstraintKind::Ball && (IsZero(c.axisA) || IsZero(c.axisB)))
    {
        Refuse("constraint '" + c.name + "' has an axis of zero length");
    }
    // Equal limits are allowed. The order is checked for limited hinges alone, so other kinds may
    // carry any two finite angles within range.
    if (c.kind == ConstraintKind::LimitedHinge && c.minAngle > c.maxAngle)
    {
        Refuse("limited hinge '" + c.name + "' has its lower limit above its upper one");
    }
    chunky.PopChunk();
    return c;
}

// Pairs keep their file order, and neither duplicates nor empty names are filtered out.
std::vector<BoneBodyPair> ReadMapping(fs::Chunky& chunky)
{
    chunky.ReadDataChunk(kMappingChunk, kChunkVersion);
    const uint32_t count = chunky.ReadCount(8, "mapping entries");
    std::vector<BoneBodyPair> mapping;
    mapping.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        BoneBodyPair pair;
        pair.bone = ReadName(chunky.GetAdapter(), "bone name");
        pair.body = ReadName(chunky.GetAdapter(), "body name");
        mapping.push_back(std::move(pair));
    }
    chunky.PopChunk();
    return mapping;
}

// The bodies and constraints (and, for a ragdoll, the mappings) of the folder now entered;
// other chunks are passed over.
void ReadSystemContents(fs::Chunky& chunky, SystemDescription& system,
                        std::vector<std::vector<BoneBodyPair>>* mappings)
{
    // Each pass has to read or skip the chunk it peeked at, since that is what moves the loop on
    // to the next header.
    fs::Chunky::ChunkHeader header;
    while (chunky.PeekNextChunk(header))
    {
        // The tag alone is not enough: a folder chunk that happens to carry a body's tag is
        // skipped instead of being read as data.
        const bool data = !header.IsFolder();
        if (data && header.GetId() == kBodyChunk)
        {
            system.bodies.push_back(ReadBody(chunky));
        }
        else if (data && header.GetId() == kConstraintChunk)
        {
            // With a null mappings pointer, as for a plain system, a mapping chunk falls through
            // to the skip below.
            system.constraints.push_back(ReadConstraint(chunky));
        }
        else if (data && header.GetId() == kMappingChunk && mappings != nullptr)
        {
            // Tested before the read, so two mappings are accepted and the third one met is
            // refused, not skipped.
            if (mappings->size() == kMaxMappings)
            {
                Refuse("a ragdoll holds at most two mappings");
            }
            mappings->push_back(ReadMapping(chunky));
        }
        else
        {
            chunky.SkipNextChunk();
        }
    }
}

// The has-flags do two jobs: they tell the caller which sections were present, even if empty, and
// they make the first chunk of each kind win. A second environment chunk, say, fails the flag test
// and is skipped.
void ReadFileFolder(fs::Chunky& chunky, BluePrintFile& file)
{
    fs::Chunky::ChunkHeader header;
    while (chunky.PeekNextChunk(header))
    {
        const bool folder = header.IsFolder();
        if (!folder && header.GetId() == kEnvironmentChunk && !file.hasEnvironment)
        {
            file.hasEnvironment = true;
            chunky.ReadDataChunk(kEnvironmentChunk, kChunkVersion);
            const uint32_t count = chunky.ReadCount(8, "environment variables");
            for (uint32_t i = 0; i < count; ++i)
            {
                EnvironmentVariable variable;
                variable.name = ReadName(chunky.GetAdapter(), "variable name");
                chunky.GetAdapter().ReadString(variable.value);
                // Values have their own byte limit, separate from the one for names.
                if (variable.value.size() > kMaxVariableValueBytes)
                {
                    Refuse("a variable value longer than " +
                           std::to_string(kMaxVariableValueBytes) + " bytes");
                }
                file.environment.push_back(std::move(variable));
            }
            chunky.PopChunk();
        }
        else if (folder && header.GetId() == kPhysicsDataChunk && !file.hasPhysicsData)
        {
            file.hasPhysicsData = true;
            chunky.ReadFolderChunk(kPhysicsDataChunk, kChunkVersion);
            fs::Chunky::ChunkHeader system;
            while (chunky.PeekNextChunk(system))
            {
                // Inside the physics data only system folders count; anything else is skipped and
                // the loop goes on.
                if (!system.IsFolder() || system.GetId() != kSystemChunk)
                {
                    chunky.SkipNextChunk();
                    continue;
                }
                chunky.ReadFolderChunk(kSystemChunk, kChunkVersion);
                // The system is added first and filled in place. The reference stays valid because
                // nothing else is added to the vector until this system is done.
                file.systems.emplace_back();
                ReadSystemContents(chunky, file.systems.back(), nullptr);
                chunky.PopChunk();
            }
            chunky.PopChunk();
        }
        else if (folder && header.GetId() == kRagdollChunk && !file.hasRagdoll)
        {
            file.hasRagdoll = true;
            chunky.ReadFolderChunk(kRagdollChunk, kChunkVersion);
            ReadSystemContents(chunky, file.ragdoll.system, &file.ragdoll.mappings);
            chunky.PopChunk();
        }
        else
        {
            chunky.SkipNextChunk();
        }
    }
}
}  // namespace

// The has-flags, not the contents, decide what is written: systems in a file whose hasPhysicsData
// is false are left out, and an empty environment with its flag set is still written with a count
// of 0.
std::vector<uint8_t> WriteBluePrintFile(const BluePrintFile& file)
{
    fs::RamStream stream;
    stream.Open(1024);
    {
        // The inner block ends the chunk writer's life, with every chunk popped, before the buffer
        // is copied out below.
        fs::Chunky chunky(stream, fs::Chunky::kPlatformNative);
        chunky.WriteFolderChunk(kFileChunk, kBluePrintFileVersion);
        if (file.hasEnvironment)
        {
            chunky.WriteDataChunk(kEnvironmentChunk, kChunkVersion);
            chunky.GetAdapter().WriteUInt32(static_cast<uint32_t>(file.environment.size()));
            for (const EnvironmentVariable& variable : file.environment)
            {
                chunky.GetAdapter().WriteString(variable.name);
                chunky.GetAdapter().WriteString(variable.value);
            }
            chunky.PopChunk();
        }
        if (file.hasPhysicsData)
        {
            chunky.WriteFolderChunk(kPhysicsDataChunk, kChunkVersion);
            for (const SystemDescription& system : file.systems)
            {
                chunky.WriteFolderChunk(kSystemChunk, kChunkVersion);
                WriteSystemContents(chunky, system);
                chunky.PopChunk();
            }
            chunky.PopChunk();
        }
        if (file.hasRagdoll)
        {
            chunky.WriteFolderChunk(kRagdollChunk, kChunkVersion);
            WriteSystemContents(chunky, file.ragdoll.system);
            for (const std::vector<BoneBodyPair>& mapping : file.ragdoll.mappings)
            {
                chunky.WriteDataChunk(kMappingChunk, kChunkVersion);
                chunky.GetAdapter().WriteUInt32(static_cast<uint32_t>(mapping.size()));
                for (const BoneBodyPair& pair : mapping)
                {
                    chunky.GetAdapter().WriteString(pair.bone);
                    chunky.GetAdapter().WriteString(pair.body);
                }
                chunky.PopChunk();
            }
            chunky.PopChunk();
        }
        chunky.PopChunk();
    }
    std::vector<uint8_t> bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
    // What the reader would refuse is never written.
    BluePrintFile check;
    // A negative mass or a third mapping, for instance, is written into the bytes above and only
    // stopped here. The read-back result is thrown away; it is not compared with the input.
    try
    {
        ReadBluePrintFile(bytes.data(), bytes.size(), check);
    }
    catch (const std::exception& e)
    {
        // Gives the caller a different exception type for bad input to the writer than for a bad
        // file, with the reader's message kept.
        throw std::invalid_argument(e.what());
    }
    return bytes;
}

void ReadBluePrintFile(const uint8_t* bytes, size_t size, BluePrintFile& out)
{
    // Comes before any parsing; a file of exactly the maximum size is accepted.
    if (size > kMaxBluePrintFileBytes)
    {
        Refuse("the file is larger than " + std::to_string(kMaxBluePrintFileBytes) + " bytes");
    }
    fs::RamStream stream;
    stream.Attach(bytes, size);
    fs::Chunky chunky(stream, fs::Chunky::kPlatformNative);
    chunky.ReadFolderChunk(kFileChunk, kBluePrintFileVersion);
    // Parsing fills a local, and out is assigned only once everything has been read, so a failed
    // load leaves the caller's object as it was.
    BluePrintFile file;
    ReadFileFolder(chunky, file);
    chunky.PopChunk();
    out = std::move(file);
}

Math::Matrix43f BodyTransformOf(const BodyDescription& body)
{
    return Math::Matrix43FromQuaternion(body.rotation, body.position);
}

// The match is exact and case-sensitive, and the first of several equal names wins. On a miss,
// value keeps what the caller had in it.
bool FindEnvironmentVariable(const BluePrintFile& file, const std::string& name, std::string& value)
{
    for (const EnvironmentVariable& variable : file.environment)
    {
        if (variable.name == name)
        {
            value = variable.value;
            return true;
        }
    }
    return false;
}

// Splits at every colon and keeps empty pieces, so the result has one more entry than there are
// colons: "a:b" gives "a" and "b", "a::b" gives "a", "" and "b", and an empty value gives one
// empty name.
std::vector<std::string> SplitSystemNames(const std::string& value)
{
    std::vector<std::string> names;
    size_t start = 0;
    for (;;)
    {
        const size_t colon = value.find(':', start);
        if (colon == std::string::npos)
        {
            // After a trailing colon start equals the length, which substr accepts: "a:" has start
            // 2 and length 2, and adds an empty last name.
            names.push_back(value.substr(start));
            return names;
        }
        names.push_back(value.substr(start, colon - start));
        start = colon + 1;
    }
}
}  // namespace Phy
