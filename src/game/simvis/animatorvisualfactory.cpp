#include "game/simvis/animatorvisualfactory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/debug/fatal.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/pathutil.h"
#include "engine/math/transform.h"
#include "game/simvis/animatorvisual.h"

namespace
{
constexpr float kOrthonormalTolerance = 2e-6f;

// The first path part, before '\' or '/'.
std::string_view FirstPart(std::string_view name, std::string_view& rest)
{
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

// Keys are written by their text, in the order of that text, so that the bytes do not depend
// on the order in which this process first met the names.
template <class Item, class NameOf>
std::vector<const Item*> SortedByName(const std::vector<Item>& items, NameOf nameOf)
{
    std::vector<const Item*> sorted;
    sorted.reserve(items.size());
    for (const Item& item : items)
    {
        if (nameOf(item) != dca::Key::INVALID)
        {
            sorted.push_back(&item);
        }
    }
    std::stable_sort(
        sorted.begin(), sorted.end(),
        [&](const Item* a, const Item* b)
        { return std::strcmp(dca::GetString(nameOf(*a)), dca::GetString(nameOf(*b))) < 0; });
    return sorted;
}

AnimatorVisual& RequireAnimatorVisual(Viz::Object* object, const char* message)
{
    if (object == nullptr || !object->IsAnimatorVisual())
    {
        dbFatalf("%s", message);
    }
    return *static_cast<AnimatorVisual*>(object);
}
}  // namespace

bool AnimatorVisualFactory::IsArtName(std::string_view name)
{
    std::string_view rest;
    const std::string_view first = FirstPart(name, rest);
    if (!fs::EqualsNoCase(first, "art"))
    {
        return false;
    }
    // At least one further part that is not only separators.
    return rest.find_first_not_of("\\/") != std::string_view::npos;
}

AnimatorVisual* AnimatorVisualFactory::Make(std::string_view name, int32_t id,
                                            const Math::Matrix43f& transform)
{
    auto* visual = new AnimatorVisual(id, std::string(name), 0);
    visual->SetSimulationTransform(transform);
    return visual;
}

AnimatorVisual* AnimatorVisualFactory::Copy(const AnimatorVisual& source, int32_t id)
{
    AnimatorVisual* copy = Make(source.GetArtName(), id, source.GetTransform());
    copy->SetHalfExtents(source.GetHalfExtents());
    for (const AnimatorVisual::Variable& variable : source.GetVariables())
    {
        copy->SetVariable(variable.name, variable.value);
    }
    for (const AnimatorVisual::State& state : source.GetStates())
    {
        copy->SetState(state.name, state.value);
    }
    copy->SetVisible(source.IsVisible());
    return copy;
}

Viz::Object* AnimatorVisualFactory::CreateObject(const char* path, int32_t id, int32_t /*flags*/,
                                                 void* userData)
{
    if (path == nullptr || !IsArtName(path) || std::strlen(path) > kMaxNameLength)
    {
        return nullptr;
    }
    const auto* transform = static_cast<const Math::Matrix43f*>(userData);
    return Make(path, id, transform != nullptr ? *transform : Math::Matrix43f::Identity());
}

Viz::Object* AnimatorVisualFactory::CloneObject(Viz::Object* source, int32_t id, int32_t /*arg*/)
{
    return CloneObject(source, id);
}

Viz::Object* AnimatorVisualFactory::CloneObject(Viz::Object* source, int32_t id)
{
    if (source == nullptr || !source->IsAnimatorVisual())
    {
        return nullptr;
    }
    return Copy(*static_cast<AnimatorVisual*>(source), id);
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
    const auto variables = SortedByName(visual.GetVariables(),
                                        [](const AnimatorVisual::Variable& v) { return v.name; });
    const auto states =
        SortedByName(visual.GetStates(), [](const AnimatorVisual::State& s) { return s.name; });

    chunky.WriteDataChunk(kChunkId, kChunkVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteString(visual.GetArtName());
    out.WriteUInt32(visual.GetHandleID());
    WriteTransform(out, visual.GetTransform());
    const Math::Vector3f& half = visual.GetHalfExtents();
    out.WriteFloat(half.x);
    out.WriteFloat(half.y);
    out.WriteFloat(half.z);
    out.WriteBool(visual.IsPersistent());
    out.WriteBool(visual.IsVisible());
    out.WriteUInt32(static_cast<uint32_t>(variables.size()));
    for (const AnimatorVisual::Variable* variable : variables)
    {
        out.WriteString(dca::GetString(variable->name));
        out.WriteFloat(variable->value);
    }
    out.WriteUInt32(static_cast<uint32_t>(states.size()));
    for (const AnimatorVisual::State* state : states)
    {
        out.WriteString(dca::GetString(state->name));
        out.WriteString(dca::GetString(state->value));
    }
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
    if (header.GetVersion() != kChunkVersion)
    {
        throw fs::Chunky::Exception("ANIM: unknown version " + std::to_string(header.GetVersion()));
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const std::string name = ReadName(in, false, "art");
    const uint32_t handleID = in.ReadUInt32();
    Math::Matrix43f transform;
    for (auto& row : transform.m)
    {
        for (float& value : row)
        {
            value = ReadFiniteFloat(in, "the transform");
        }
    }
    Math::Vector3f half;
    half.x = ReadFiniteFloat(in, "the half extents");
    half.y = ReadFiniteFloat(in, "the half extents");
    half.z = ReadFiniteFloat(in, "the half extents");
    const bool persist = in.ReadBool();
    const bool visible = in.ReadBool();

    struct NamedValue
    {
        std::string name;
        float value;
    };
    struct NamedState
    {
        std::string name;
        std::string value;
    };
    // A variable is at least a string length and a float; a state two string lengths.
    const uint32_t variableCount = chunky.ReadCount(8, "ANIM variables");
    std::vector<NamedValue> variables;
    variables.reserve(variableCount);
    for (uint32_t i = 0; i < variableCount; ++i)
    {
        NamedValue variable;
        variable.name = ReadName(in, false, "variable");
        variable.value = ReadFiniteFloat(in, "a variable");
        variables.push_back(std::move(variable));
    }
    const uint32_t stateCount = chunky.ReadCount(8, "ANIM states");
    std::vector<NamedState> states;
    states.reserve(stateCount);
    for (uint32_t i = 0; i < stateCount; ++i)
    {
        NamedState state;
        state.name = ReadName(in, false, "state");
        state.value = ReadName(in, true, "state value");
        states.push_back(std::move(state));
    }
    chunky.PopChunk();

    if (!IsArtName(name))
    {
        return nullptr;
    }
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

    AnimatorVisual* visual = Make(name, id, transform);
    visual->SetHandleID(handleID);
    visual->SetHalfExtents(half);
    visual->SetPersistent(persist);
    visual->SetVisible(visible);
    for (const NamedValue& variable : variables)
    {
        visual->SetVariable(dca::GetKey(variable.name), variable.value);
    }
    for (const NamedState& state : states)
    {
        visual->SetState(dca::GetKey(state.name), dca::GetKey(state.value));
    }
    return visual;
}

bool AnimatorVisualFactory::GetBlueprintName(Viz::Object* object, std::string& out)
{
    out = RequireAnimatorVisual(
              object, "non-AnimatorVisual passed to AnimatorVisualFactory::GetBlueprintName()")
              .GetArtName();
    return true;
}
