/*
 * Loads and saves behaviours as nested chunks, and at run time turns changes of their conditions
 * into started and stopped actions. The container registers each non-empty condition under its
 * behaviour's index, and that index picks both the behaviour and its action source when a change
 * arrives. Start and Stop evaluate the conditions themselves and feed those that hold through
 * OnConditionChanged, the path variable changes also take. Without a context, before Start or
 * after Stop, changes are ignored.
 */
#include "shared/dataconditionaction/legacydcabehaviour.h"

#include <string>

#include "engine/filesystem/chunky.h"
#include "shared/dataconditionaction/legacydcaactioncontainer.h"
#include "shared/dataconditionaction/legacydcacontext.h"
#include "shared/dataconditionaction/legacyvariableset.h"

namespace dca::legacy
{
namespace
{
constexpr fs::ChunkId kContainerChunk("BBPC");
constexpr uint32_t kContainerVersion = 1;
constexpr fs::ChunkId kBehaviourChunk("BVBP");
constexpr uint32_t kBehaviourVersion = 1;
constexpr fs::ChunkId kBehaviourDataChunk("BBPD");
constexpr uint32_t kBehaviourDataVersion = 1;
constexpr size_t kNameBuffer = 256;

Key ReadName(fs::ByteStreamAdapter& in)
{
    std::string text;
    in.ReadString(text, kNameBuffer);
    // A text that reaches the limit counts as too long: 255 characters pass, 256 throw.
    if (text.size() >= kNameBuffer)
    {
        throw fs::Chunky::Exception("behaviour: an action name longer than its buffer");
    }
    return GetKey(text);
}

// The match is exact, so a lower version is refused just as a higher one is.
void CheckVersion(const fs::Chunky::ChunkHeader& header, uint32_t version, const char* what)
{
    if (header.GetVersion() != version)
    {
        throw fs::Chunky::Exception(std::string(what) + " of unknown version " +
                                    std::to_string(header.GetVersion()));
    }
}

// Reads in the order WriteBehaviourContainer writes: the folder with the name in its header, the
// condition chunk, then the data chunk with both action names and the sound flag. Changing one
// side means changing the other.
BehaviourBlueprint ReadBehaviour(fs::Chunky& chunky)
{
    const fs::Chunky::ChunkHeader header =
        chunky.ReadFolderChunk(kBehaviourChunk, kBehaviourVersion);
    CheckVersion(header, kBehaviourVersion, "behaviour");
    if (header.GetName().size() >= kNameBuffer)
    {
        throw fs::Chunky::Exception("behaviour: a name longer than its buffer");
    }
    BehaviourBlueprint behaviour;
    behaviour.name = header.GetName();
    ReadConditionBlueprint(chunky, behaviour.condition);
    CheckVersion(chunky.ReadDataChunk(kBehaviourDataChunk, kBehaviourDataVersion),
                 kBehaviourDataVersion, "behaviour actions");
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    behaviour.enterAction = ReadName(in);
    behaviour.exitAction = ReadName(in);
    behaviour.soundOnRestart = in.ReadUInt8() != 0;
    // The first pop leaves the data chunk and the second the behaviour's folder, so the caller's
    // loop goes on with the next sibling.
    chunky.PopChunk();
    chunky.PopChunk();
    return behaviour;
}
}  // namespace

void ReadBehaviourContainer(fs::Chunky& chunky, BehaviourData& out)
{
    CheckVersion(chunky.ReadFolderChunk(kContainerChunk, kContainerVersion), kContainerVersion,
                 "behaviour container");
    // Appending to a copy is what keeps `out` unchanged when a later chunk throws.
    BehaviourData read = out;
    fs::Chunky::ChunkHeader next;
    while (chunky.PeekNextChunk(next))
    {
        // A chunk with the behaviour id that is not a folder is skipped too.
        if (next.GetId() == kBehaviourChunk && next.IsFolder())
        {
            read.behaviours.push_back(ReadBehaviour(chunky));
        }
        else
        {
            chunky.SkipNextChunk();
        }
    }
    chunky.PopChunk();
    out = std::move(read);
}

void WriteBehaviourContainer(fs::Chunky& chunky, const BehaviourData& data)
{
    chunky.WriteFolderChunk(kContainerChunk, kContainerVersion);
    for (const BehaviourBlueprint& behaviour : data.behaviours)
    {
        chunky.WriteFolderChunkName(kBehaviourChunk, kBehaviourVersion, behaviour.name);
        WriteConditionBlueprint(chunky, behaviour.condition);
        chunky.WriteDataChunk(kBehaviourDataChunk, kBehaviourDataVersion);
        fs::ByteStreamAdapter& out = chunky.GetAdapter();
        // Keys are stored as their text, which ReadName turns back into keys.
        out.WriteString(GetString(behaviour.enterAction));
        out.WriteString(GetString(behaviour.exitAction));
        out.WriteUInt8(behaviour.soundOnRestart ? 1 : 0);
        chunky.PopChunk();
        chunky.PopChunk();
    }
    chunky.PopChunk();
}

BehaviourContainer::BehaviourContainer(VariableSet& variables, const BehaviourData& data,
                                       const ActionContainer& actions)
    : m_variables(variables), m_data(data), m_actions(actions)
{
    for (size_t i = 0; i < data.behaviours.size(); ++i)
    {
        // An empty condition holds always; such a behaviour never starts.
        if (!data.behaviours[i].condition.empty())
        {
            // The id is the index in the data, not the position in the condition table. With an
            // empty condition at 0 and a filled one at 1, the latter has table position 0 but id
            // 1, and OnConditionChanged must receive 1.
            Register(static_cast<int32_t>(i), data.behaviours[i].condition);
        }
    }
    Finish();
}

void BehaviourContainer::Start(Context& context)
{
    // Must be set before the loop, since OnConditionChanged returns at once without a context.
    m_context = &context;
    m_restarting = true;
    for (size_t i = 0; i < m_data.behaviours.size(); ++i)
    {
        const ConditionBP& condition = m_data.behaviours[i].condition;
        // EvaluateCondition gives true for an empty condition, so the empty test is needed to keep
        // such behaviours from starting here.
        if (!condition.empty() && EvaluateCondition(m_variables, condition))
        {
            OnConditionChanged(static_cast<int32_t>(i), true);
        }
    }
    m_restarting = false;
}

void BehaviourContainer::Stop()
{
    // A second Stop, or one without a Start, runs no exit actions.
    if (m_context == nullptr)
    {
        return;
    }
    for (size_t i = 0; i < m_data.behaviours.size(); ++i)
    {
        const ConditionBP& condition = m_data.behaviours[i].condition;
        if (!condition.empty() && EvaluateCondition(m_variables, condition))
        {
            OnConditionChanged(static_cast<int32_t>(i), false);
        }
    }
    // Cleared last because the exit actions above still run on it.
    m_context = nullptr;
}

void BehaviourContainer::OnConditionChanged(int32_t id, bool value)
{
    if (m_context == nullptr || id < 0 || static_cast<size_t>(id) >= m_data.behaviours.size())
    {
        return;
    }
    Context& context = *m_context;
    const BehaviourBlueprint& behaviour = m_data.behaviours[static_cast<size_t>(id)];
    // Behaviour 3 gets source 4099, the same number on start and stop, which is how its running
    // actions are found again.
    const uint32_t source = kBehaviourSourceBase + static_cast<uint32_t>(id);
    if (value)
    {
        // The enter action runs under a fresh action id; the caller's id is put back afterwards
        // because this may be called while another action is current.
        const uint32_t savedId = context.GetCurrentActionId();
        context.SetCurrentAction(context.AllocateActionId(), nullptr, false);
        context.SetActionSource(source, 0, 0, 1);
        // With the flag clear, the enter action is silent when Start triggers it but audible when
        // a later variable change does.
        context.SetAudible(m_restarting ? behaviour.soundOnRestart : true);
        // The result is ignored: a behaviour with no enter action simply starts nothing, and the
        // context is still put back below.
        m_actions.StartAction(behaviour.enterAction, context, &m_variables, 0.0f);
        context.SetAudible(true);
        context.ResetActionSource();
        context.SetCurrentAction(savedId, nullptr, false);
    }
    else
    {
        // Stopping comes before the exit action starts, so the exit action cannot be caught by
        // this stop. No source is set for it either; it runs under whichever one the context has.
        context.StopActionsBySource(source);
        const uint32_t savedId = context.GetCurrentActionId();
        context.SetCurrentAction(context.AllocateActionId(), nullptr, false);
        m_actions.StartAction(behaviour.exitAction, context, &m_variables, 0.0f);
        context.SetCurrentAction(savedId, nullptr, false);
    }
}
}  // namespace dca::legacy
