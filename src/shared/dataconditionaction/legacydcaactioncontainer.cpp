/*
 * Keeps a list of actions, each a key with commands and their arguments, runs one by key against a
 * context, and stores the list in chunks. Running goes from Find through a local copy of the
 * definition to ExecuteCommand, in declaration order. Storage is a folder chunk holding one data
 * chunk per action, with keys written as text and turned back into keys on reading. SaveAction and
 * LoadAction must agree on the field order, since the data carries no field tags.
 */
#include "shared/dataconditionaction/legacydcaactioncontainer.h"

#include <string>

#include "engine/debug/fatal.h"
#include "engine/filesystem/chunky.h"
#include "shared/dataconditionaction/legacydcacontext.h"

namespace dca::legacy
{
namespace
{
constexpr fs::ChunkId kActionChunk("ACTN");
constexpr fs::ChunkId kContainerChunk("ACTC");
constexpr uint32_t kContainerVersion = 1;
constexpr uint32_t kActionVersion = 1;
// The least a command takes (name length, argument count) and an argument (two lengths).
constexpr uint64_t kCommandBytes = 8;
// Passed to ReadCount before memory is reserved for the items; an argument with two empty strings
// still takes its two lengths.
constexpr uint64_t kArgumentBytes = 8;

Key ReadKey(fs::ByteStreamAdapter& in)
{
    std::string text;
    in.ReadString(text);
    return GetKey(text);
}
}  // namespace

bool ActionDefinition::UsesCommand(Key command) const
{
    for (const CommandEntry& entry : commands)
    {
        if (entry.command == command)
        {
            return true;
        }
    }
    return false;
}

// With three actions, 0 to 2 pass and 3 is fatal; an empty container accepts no index.
void ActionContainer::CheckIndex(size_t index) const
{
    if (index >= m_actions.size())
    {
        dbFatalf("Invalid index for ActionContainer.");
    }
}

const ActionDefinition& ActionContainer::Get(size_t index) const
{
    CheckIndex(index);
    return m_actions[index];
}

void ActionContainer::Replace(size_t index, ActionDefinition definition)
{
    CheckIndex(index);
    m_actions[index] = std::move(definition);
}

// Later actions move down by one: after removing 1 of four, the former 2 and 3 are found at 1 and
// 2. Indexes kept from before may name another action.
void ActionContainer::Remove(size_t index)
{
    CheckIndex(index);
    m_actions.erase(m_actions.begin() + static_cast<std::ptrdiff_t>(index));
}

// Linear search; when a key occurs twice, the lower index wins.
int32_t ActionContainer::Find(Key key) const
{
    for (size_t i = 0; i < m_actions.size(); ++i)
    {
        if (m_actions[i].key == key)
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

bool ActionContainer::StartAction(Key key, Context& context, float delay) const
{
    return StartAction(key, context, nullptr, delay);
}

bool ActionContainer::StartAction(Key key, Context& context, VariableSet* variables,
                                  float /*time*/) const
{
    // An invalid or absent key returns false before the context is touched.
    const int32_t index = key.IsValid() ? Find(key) : -1;
    if (index < 0)
    {
        return false;
    }
    // Read once, so BeginAction and BeginExecuting are given the same id.
    const uint32_t actionId = context.GetCurrentActionId();
    context.BeginAction(actionId, key);
    // A copy: a command may change this container's owner or the context's running list.
    const ActionDefinition definition = m_actions[static_cast<size_t>(index)];
    // The commands run between BeginExecuting and EndExecuting, in stored order.
    context.BeginExecuting(actionId);
    for (const CommandEntry& command : definition.commands)
    {
        context.ExecuteCommand(command, 0.0f, variables);
    }
    context.EndExecuting();
    return true;
}

void ActionContainer::SaveAction(fs::Chunky& chunky, const ActionDefinition& definition)
{
    chunky.WriteDataChunk(kActionChunk, kActionVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteString(GetString(definition.key));
    // The counts precede their items because LoadAction relies on them to know where a list ends.
    out.WriteUInt32(static_cast<uint32_t>(definition.commands.size()));
    for (const CommandEntry& entry : definition.commands)
    {
        out.WriteString(GetString(entry.command));
        out.WriteUInt32(static_cast<uint32_t>(entry.arguments.size()));
        for (const auto& [name, value] : entry.arguments)
        {
            out.WriteString(GetString(name));
            out.WriteString(GetString(value));
        }
    }
    chunky.PopChunk();
}

ActionDefinition ActionContainer::LoadAction(fs::Chunky& chunky)
{
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk(kActionChunk, kActionVersion);
    // Versions must match exactly; the fields are not read otherwise.
    if (header.GetVersion() != kActionVersion)
    {
        throw fs::Chunky::Exception("action definition of unknown version " +
                                    std::to_string(header.GetVersion()));
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    ActionDefinition definition;
    definition.key = ReadKey(in);
    const uint32_t commandCount = chunky.ReadCount(kCommandBytes, "action definition: command");
    definition.commands.reserve(commandCount);
    for (uint32_t c = 0; c < commandCount; ++c)
    {
        CommandEntry entry;
        entry.command = ReadKey(in);
        const uint32_t argumentCount =
            chunky.ReadCount(kArgumentBytes, "action definition: argument");
        entry.arguments.reserve(argumentCount);
        for (uint32_t a = 0; a < argumentCount; ++a)
        {
            // Read into a local first: C++ leaves the evaluation order of function arguments open,
            // so two ReadKey calls inside emplace_back could swap name and value.
            const Key name = ReadKey(in);
            entry.arguments.emplace_back(name, ReadKey(in));
        }
        definition.commands.push_back(std::move(entry));
    }
    chunky.PopChunk();
    return definition;
}

void ReadActionContainer(fs::Chunky& chunky, ActionContainer& out)
{
    const fs::Chunky::ChunkHeader header =
        chunky.ReadFolderChunk(kContainerChunk, kContainerVersion);
    if (header.GetVersion() != kContainerVersion)
    {
        throw fs::Chunky::Exception("action container of unknown version " +
                                    std::to_string(header.GetVersion()));
    }
    // Works on a copy that starts with the actions already in out, so the chunk's actions are
    // added to them and an exception midway leaves out unchanged.
    ActionContainer read = out;
    fs::Chunky::ChunkHeader next;
    while (chunky.PeekNextChunk(next))
    {
        // Other chunks, including a folder with the action id, are skipped rather than refused.
        if (next.GetId() == kActionChunk && !next.IsFolder())
        {
            read.Add(ActionContainer::LoadAction(chunky));
        }
        else
        {
            chunky.SkipNextChunk();
        }
    }
    chunky.PopChunk();
    out = std::move(read);
}

void WriteActionContainer(fs::Chunky& chunky, const ActionContainer& actions)
{
    chunky.WriteFolderChunk(kContainerChunk, kContainerVersion);
    // Index order is the file order, and reading adds the actions in that same order.
    for (size_t i = 0; i < actions.GetCount(); ++i)
    {
        ActionContainer::SaveAction(chunky, actions.Get(i));
    }
    chunky.PopChunk();
}
}  // namespace dca::legacy
