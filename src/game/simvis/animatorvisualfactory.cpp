/*
 * Creates, clones, destroys, saves and loads AnimatorVisual objects that callers hold as plain
 * Viz::Object pointers, so the entry points taking an object check its kind before casting.
 * Creation and loading both test the name with IsArtName and end in Make, which fetches the
 * blueprint and builds the visual. Loading runs from LoadObject into ReadObject, which reads
 * either chunk version, repairs the transform if needed and sets the two flags after construction.
 * The code keeps no state of its own between calls.
 */
#include "game/simvis/animatorvisualfactory.h"

#include <cmath>
#include <cstring>

#include "engine/debug/fatal.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/pathutil.h"
#include "engine/math/transform.h"
#include "engine/util/resource/refbase.h"
#include "engine/util/resource/warehouse.h"
#include "game/simvis/animatorblueprint.h"
#include "game/simvis/animatorvisual.h"

namespace
{
// Allowed distance of the axes' determinant from 1. For unit axes with one pair 0.1 degree off
// square the determinant is about 0.9999985, which passes; at 1 degree it is about 0.99985, which
// does not.
constexpr float kOrthonormalTolerance = 2e-6f;

// The first path part, before '\' or '/'.
std::string_view FirstPart(std::string_view name, std::string_view& rest)
{
    // Both results are views into the caller's text, so they last only as long as it does.
    // "art/troops/soldier" gives "art" with rest "troops/soldier"; "/art" gives an empty first
    // part; "art" alone leaves rest empty.
    const size_t end = name.find_first_of("\\/");
    if (end == std::string_view::npos)
    {
        rest = {};
        return name;
    }
    rest = name.substr(end + 1);
    return name.substr(0, end);
}

float ReadFiniteFloat(fs::ByteStreamAdapter& in, const char* what)
{
    // Infinity and NaN are refused here because later checks would miss some: an infinite
    // translation beside orthonormal axes never reaches the repair step and its finiteness test.
    const float value = in.ReadFloat();
    if (!std::isfinite(value))
    {
        throw fs::Chunky::Exception(std::string("ANIM: not a finite number in ") + what);
    }
    return value;
}

// A name of at most the factory's limit; longer or (when not allowed) empty ones are damage,
// and so is a zero byte, which would cut the name short once it is a key's text.
std::string ReadName(fs::ByteStreamAdapter& in, bool allowEmpty, const char* what)
{
    std::string name;
    in.ReadString(name);
    if (name.size() > AnimatorVisualFactory::kMaxNameLength || (!allowEmpty && name.empty()) ||
        name.find('\0') != std::string::npos)
    {
        throw fs::Chunky::Exception(std::string("ANIM: bad ") + what + " name");
    }
    return name;
}

void WriteTransform(fs::ByteStreamAdapter& out, const Math::Matrix43f& transform)
{
    for (const auto& row : transform.m)
    {
        out.WriteArray(row, 3);
    }
}

Math::Matrix43f ReadTransform(fs::ByteStreamAdapter& in)
{
    Math::Matrix43f transform;
    for (auto& row : transform.m)
    {
        for (float& value : row)
        {
            value = ReadFiniteFloat(in, "the transform");
        }
    }
    return transform;
}

// The rest of an earlier chunk: half extents, persist and visible (kept), then the variables
// and states, which are checked and dropped.
void ReadVersion1Rest(fs::Chunky& chunky, bool& persist, bool& visible)
{
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    // These values must be read although they are dropped, since the flags follow them in the
    // stream. Persist comes before visible here, the reverse of version 2.
    for (int i = 0; i < 3; ++i)
    {
        ReadFiniteFloat(in, "the half extents");
    }
    persist = in.ReadBool();
    visible = in.ReadBool();
    // A variable is at least a string length and a float; a state two string lengths.
    const uint32_t variableCount = chunky.ReadCount(8, "ANIM variables");
    for (uint32_t i = 0; i < variableCount; ++i)
    {
        ReadName(in, false, "variable");
        ReadFiniteFloat(in, "a variable");
    }
    const uint32_t stateCount = chunky.ReadCount(8, "ANIM states");
    for (uint32_t i = 0; i < stateCount; ++i)
    {
        ReadName(in, false, "state");
        ReadName(in, true, "state value");
    }
}

AnimatorVisual& RequireAnimatorVisual(Viz::Object* object, const char* message)
{
    // The cast below is valid only past this check, so the function counts on dbFatalf not
    // returning.
    if (object == nullptr || !object->IsAnimatorVisual())
    {
        dbFatalf("%s", message);
    }
    return *static_cast<AnimatorVisual*>(object);
}
}  // namespace

bool AnimatorVisualFactory::IsArtName(std::string_view name)
{
    // "Art\soldier" passes; "art" and "art//" fail because their rest is empty or only "/", and
    // "artillery/gun" fails because the whole first part is compared.
    std::string_view rest;
    const std::string_view first = FirstPart(name, rest);
    if (!fs::EqualsNoCase(first, "art"))
    {
        return false;
    }
    // At least one further part that is not only separators.
    return rest.find_first_not_of("\\/") != std::string_view::npos;
}

AnimatorVisual* AnimatorVisualFactory::Make(const char* name, int32_t id,
                                            const Math::Matrix43f& transform, uint32_t handleID)
{
    const Inv::RefBase blueprint(Inv::Warehouse::Instance().GetResource(
        name, GetAnimatorBlueprintType(), Inv::Warehouse::kGetImmediate));
    return new AnimatorVisual(id, blueprint, transform, handleID);
}

Viz::Object* AnimatorVisualFactory::CreateObject(const char* path, int32_t id, int32_t flags,
                                                 void* userData)
{
    if (path == nullptr || !IsArtName(path) || std::strlen(path) > kMaxNameLength)
    {
        return nullptr;
    }
    // With the flag set but userData null, control falls through to the plain transform path and
    // gives the identity and handle id 0.
    if ((flags & kWithCreateInfo) != 0 && userData != nullptr)
    {
        const auto* info = static_cast<const CreateInfo*>(userData);
        return Make(path, id, info->transform, info->handleID);
    }
    const auto* transform = static_cast<const Math::Matrix43f*>(userData);
    return Make(path, id, transform != nullptr ? *transform : Math::Matrix43f::Identity(), 0);
}

Viz::Object* AnimatorVisualFactory::CloneObject(Viz::Object* source, int32_t id, int32_t flag)
{
    if (source == nullptr || !source->IsAnimatorVisual())
    {
        return nullptr;
    }
    return new AnimatorVisual(id, *static_cast<AnimatorVisual*>(source), 2, flag);
}

Viz::Object* AnimatorVisualFactory::CloneObject(Viz::Object* source, int32_t id)
{
    if (source == nullptr || !source->IsAnimatorVisual())
    {
        return nullptr;
    }
    return new AnimatorVisual(id, *static_cast<AnimatorVisual*>(source), 1, 0);
}

void AnimatorVisualFactory::DestroyObject(Viz::Object* object)
{
    if (object != nullptr && object->IsAnimatorVisual())
    {
        delete static_cast<AnimatorVisual*>(object);
    }
}

void AnimatorVisualFactory::SaveObject(fs::Chunky& chunky, Viz::Object* object)
{
    AnimatorVisual& visual = RequireAnimatorVisual(
        object, "non-AnimatorVisual passed to AnimatorVisualFactory::SaveObject()");
    // A change to the fields below needs a new kChunkVersion and another branch in ReadObject,
    // which picks its layout by the version alone.
    chunky.WriteDataChunk(kChunkId, kChunkVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteString(visual.GetName());
    WriteTransform(out, visual.GetTransform());
    out.WriteUInt32(visual.GetHandleID());
    out.WriteBool(visual.IsVisible());
    out.WriteBool(visual.IsPersistent());
    chunky.PopChunk();
}

Viz::Object* AnimatorVisualFactory::LoadObject(fs::Chunky& chunky, int32_t id)
{
    try
    {
        return ReadObject(chunky, id);
    }
    catch (const fs::Chunky::Exception&)
    {
        // Handlers are tried in order, so a chunk error leaves here with its message unchanged and
        // without a second "ANIM: " prefix.
        throw;
    }
    catch (const fs::ByteStream::Exception& error)
    {
        // A value cut short inside the chunk is damage of the chunk.
        throw fs::Chunky::Exception(std::string("ANIM: ") + error.what());
    }
}

AnimatorVisual* AnimatorVisualFactory::ReadObject(fs::Chunky& chunky, int32_t id)
{
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk(kChunkId, kChunkVersion);
    const uint32_t version = header.GetVersion();
    if (version < kOldestChunkVersion || version > kChunkVersion)
    {
        throw fs::Chunky::Exception("ANIM: unknown version " + std::to_string(version));
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const std::string name = ReadName(in, false, "art");
    uint32_t handleID = 0;
    Math::Matrix43f transform;
    bool persist = true;
    bool visible = true;
    if (version == 1)
    {
        handleID = in.ReadUInt32();
        transform = ReadTransform(in);
        ReadVersion1Rest(chunky, persist, visible);
    }
    else
    {
        transform = ReadTransform(in);
        handleID = in.ReadUInt32();
        visible = in.ReadBool();
        persist = in.ReadBool();
    }
    // Popped before the name is judged, so a null result for a name that is no art name still
    // leaves the chunk closed for the caller.
    chunky.PopChunk();

    if (!IsArtName(name))
    {
        return nullptr;
    }
    // Both tests are needed: axes of lengths 2, 0.5 and 1 at right angles have determinant 1 and
    // only the length test catches them, while unit axes that are skewed or mirrored fail only the
    // determinant test (a mirrored set gives -1).
    const bool normal = transform.HasUnitAxes();
    const bool orthogonal =
        std::fabs(Math::Matrix33Determinant(transform.Get33()) - 1.0f) <= kOrthonormalTolerance;
    if (!normal || !orthogonal)
    {
        dbTracef(
            "AnimatorVisualFactory -- Loaded a non-orthonormal matrix! Model: [%s] -- "
            "(normal: %d, orthogonal: %d)",
            name.c_str(), normal ? 1 : 0, orthogonal ? 1 : 0);
        transform.Orthonormalize();
        // Axes too short to give a direction (zero, or so small that their squares vanish)
        // leave no rotation to repair.
        for (const auto& row : transform.m)
        {
            for (float value : row)
            {
                if (!std::isfinite(value))
                {
                    throw fs::Chunky::Exception("ANIM: a transform without a rotation");
                }
            }
        }
    }

    AnimatorVisual* visual = Make(name.c_str(), id, transform, handleID);
    // Make takes neither flag, so both are set on the finished visual before the caller sees it.
    visual->SetPersistent(persist);
    visual->SetVisible(visible);
    return visual;
}

void AnimatorVisualFactory::PrecacheObject(const char* name)
{
    if (name == nullptr || *name == '\0')
    {
        return;
    }
    const Inv::RefBase blueprint(Inv::Warehouse::Instance().GetResource(
        name, GetAnimatorBlueprintType(), Inv::Warehouse::kGetImmediate));
}

bool AnimatorVisualFactory::GetBlueprintName(Viz::Object* object, std::string& out)
{
    const char* name =
        RequireAnimatorVisual(
            object, "non-AnimatorVisual passed to AnimatorVisualFactory::GetBlueprintName()")
            .GetName();
    // Assigning a null pointer to std::string is undefined, so a missing name becomes empty text;
    // the result is true either way.
    out = name != nullptr ? name : "";
    return true;
}
