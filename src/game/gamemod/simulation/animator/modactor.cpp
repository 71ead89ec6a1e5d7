#include "game/gamemod/simulation/animator/modactor.h"

#include <algorithm>

#include <string>

#include "engine/corvane/entity/entity.h"
#include "engine/filesystem/chunky.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"

ModActor::ModActor(AnimatorFactoryInterface* animator, const Entity& entity)
    : m_animator(animator),
      m_entity(&entity),
      m_entityID(entity.GetID()),
      m_entityAnimator(entity.GetID())
{
}

ModActor* ModActor::Of(const Entity& entity)
{
    return dynamic_cast<ModActor*>(entity.GetActor());
}

uint32_t ModActor::StartAction(dca::Key action, int32_t persist, float delaySeconds)
{
    return StartAction(action, action, persist, delaySeconds);
}

uint32_t ModActor::StartAction(dca::Key allyAction, dca::Key enemyAction, int32_t persist,
                               float delaySeconds)
{
    return m_entityAnimator.StartAction(allyAction, enemyAction, m_entity->GetOwnerID(), persist,
                                        delaySeconds);
}

void ModActor::StopAction(uint32_t handle)
{
    m_entityAnimator.StopAction(handle);
}

void ModActor::SetTargetVisual(std::string_view name, const ModActor& other)
{
    m_entityAnimator.SetTargetVisual(name, other.GetAnimator());
}

bool ModActor::TryStartAction(dca::Key allyAction, dca::Key enemyAction, float delaySeconds)
{
    return StartAction(allyAction, enemyAction, 0, delaySeconds) != 0;
}

void ModActor::StartTaggedAction(uint32_t tag, dca::Key action)
{
    StopTaggedAction(tag);
    if (const uint32_t handle = StartAction(action, 1, 0.0f); handle != 0)
    {
        m_taggedActions.emplace_back(tag, handle);
    }
}

void ModActor::StopTaggedAction(uint32_t tag)
{
    const auto at = std::find_if(m_taggedActions.begin(), m_taggedActions.end(),
                                 [tag](const auto& pair) { return pair.first == tag; });
    if (at != m_taggedActions.end())
    {
        StopAction(at->second);
        m_taggedActions.erase(at);
    }
}

bool ModActor::HasTaggedAction(uint32_t tag) const
{
    return std::any_of(m_taggedActions.begin(), m_taggedActions.end(),
                       [tag](const auto& pair) { return pair.first == tag; });
}

void ModActor::SetVariable(std::string_view name, float value)
{
    m_variables.insert_or_assign(std::string(name), value);
    AnimatorDispatch::Instance().SetVariable(m_entityID, name, value, false);
}

void ModActor::SetKeyVariable(std::string_view name, std::string_view value)
{
    m_keyVariables.insert_or_assign(std::string(name), std::string(value));
    AnimatorDispatch::Instance().SetTextVariable(m_entityID, name, value);
}

void ModActor::FireEvent(std::string_view name)
{
    AnimatorDispatch::Instance().FireEvent(m_entityID, name);
}

void ModActor::UpdateTransform(const Math::Vector3f& position, const Math::Vector3f& heading)
{
    m_position = position;
    m_heading = heading;
}

const float* ModActor::FindVariable(std::string_view name) const
{
    auto at = m_variables.find(name);
    return at != m_variables.end() ? &at->second : nullptr;
}

const std::string* ModActor::FindKeyVariable(std::string_view name) const
{
    auto at = m_keyVariables.find(name);
    return at != m_keyVariables.end() ? &at->second : nullptr;
}

namespace
{
constexpr fs::ChunkId kActorDataChunk("MACT");
constexpr uint32_t kActorDataVersion = 2001;
// Without the animator's data.
constexpr uint32_t kActorDataVersionWithoutAnimator = 2000;
constexpr uint32_t kMaxNameLength = 255;

}  // namespace

void ModActor::Save(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk(kActorDataChunk, kActorDataVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteUInt32(static_cast<uint32_t>(m_variables.size()));
    for (const auto& [name, value] : m_variables)
    {
        out.WriteString(name);
        out.WriteFloat(value);
    }
    out.WriteUInt32(static_cast<uint32_t>(m_keyVariables.size()));
    for (const auto& [name, value] : m_keyVariables)
    {
        out.WriteString(name);
        out.WriteString(value);
    }
    m_entityAnimator.Save(out);
    chunky.PopChunk();
}

void ModActor::Load(fs::Chunky& chunky)
{
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk(kActorDataChunk, kActorDataVersion);
    if (header.GetVersion() != kActorDataVersion &&
        header.GetVersion() != kActorDataVersionWithoutAnimator)
    {
        throw fs::Chunky::Exception("actor data of unknown version " +
                                    std::to_string(header.GetVersion()));
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    decltype(m_variables) variables;
    decltype(m_keyVariables) keyVariables;
    const uint32_t count = chunky.ReadCount(8, "actor data");
    for (uint32_t i = 0; i < count; ++i)
    {
        std::string name;
        in.ReadString(name, kMaxNameLength);
        variables.insert_or_assign(std::move(name), in.ReadFloat());
    }
    const uint32_t keyCount = chunky.ReadCount(8, "actor data");
    for (uint32_t i = 0; i < keyCount; ++i)
    {
        std::string name;
        std::string value;
        in.ReadString(name, kMaxNameLength);
        in.ReadString(value, kMaxNameLength);
        keyVariables.insert_or_assign(std::move(name), std::move(value));
    }
    if (header.GetVersion() == kActorDataVersion)
    {
        m_entityAnimator.Load(chunky);
    }
    chunky.PopChunk();
    m_variables = std::move(variables);
    m_keyVariables = std::move(keyVariables);
}
