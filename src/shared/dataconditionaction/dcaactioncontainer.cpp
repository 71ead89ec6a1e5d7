/*
 * Owns a list of actions, each in its own heap object, so the list can grow or shift its slots
 * without moving an Action that a running instance may point at. Starting a name searches this
 * list first and turns to the global database only on a miss, so a local action hides a global one
 * of the same name. Reading parses the whole folder before it touches the list, and writing emits
 * the actions in list order, so their order survives a save and load.
 */
#include "shared/dataconditionaction/dcaactioncontainer.h"

#include <string>
#include <utility>

#include "engine/debug/fatal.h"
#include "engine/filesystem/chunky.h"
#include "shared/dataconditionaction/dcaactionchunk.h"
#include "shared/dataconditionaction/dcaactiondatabase.h"
#include "shared/dataconditionaction/dcachunkread.h"
#include "shared/dataconditionaction/dcacontext.h"

namespace dca
{
namespace
{
constexpr fs::ChunkId kContainerChunk("ACTC");
constexpr fs::ChunkId kActionChunk("ACTN");
constexpr uint32_t kContainerVersion = 1;

void ReadActions(fs::Chunky& chunky, std::vector<std::unique_ptr<Action>>& read)
{
    const fs::Chunky::ChunkHeader header =
        chunky.ReadFolderChunk(kContainerChunk, kContainerVersion);
    // Only version 1 passes; both 0 and 2 are refused.
    if (header.GetVersion() != kContainerVersion)
    {
        throw fs::Chunky::Exception("action container of unknown version " +
                                    std::to_string(header.GetVersion()));
    }
    fs::Chunky::ChunkHeader next;
    // Each pass must consume the chunk it peeked at, by reading or by skipping, or the loop would
    // meet the same one again. A folder with the id 'ACTN' is skipped too, since an action is a
    // data chunk.
    while (chunky.PeekNextChunk(next))
    {
        if (next.GetId() == kActionChunk && !next.IsFolder())
        {
            auto action = std::make_unique<Action>();
            ReadActionChunk(chunky, *action);
            read.push_back(std::move(action));
        }
        else
        {
            chunky.SkipNextChunk();
        }
    }
    chunky.PopChunk();
}
}  // namespace

ActionContainer::ActionContainer(const ActionContainer& other)
{
    m_actions.reserve(other.m_actions.size());
    for (const std::unique_ptr<Action>& action : other.m_actions)
    {
        m_actions.push_back(std::make_unique<Action>(*action));
    }
}

ActionContainer& ActionContainer::operator=(const ActionContainer& other)
{
    if (this != &other)
    {
        // The copy is complete before the old list is let go, so a failed allocation leaves this
        // container as it was.
        ActionContainer copy(other);
        m_actions = std::move(copy.m_actions);
    }
    return *this;
}

const Action& ActionContainer::Get(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_actions.size())
    {
        dbFatalf("Invalid index for ActionContainer.");
    }
    return *m_actions[static_cast<size_t>(index)];
}

// With duplicate names the lowest index wins; Add does not look for them.
int32_t ActionContainer::Find(Key name) const
{
    for (size_t i = 0; i < m_actions.size(); ++i)
    {
        if (m_actions[i]->name == name)
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

void ActionContainer::Add(const Action& action)
{
    m_actions.push_back(std::make_unique<Action>(action));
}

void ActionContainer::Remove(int32_t index)
{
    // Called for its range check alone: the erase below does none of its own.
    Get(index);
    m_actions.erase(m_actions.begin() + index);
}

// The old Action is destroyed here, so a reference from an earlier Get(index) must not be used
// afterwards; the other actions keep their addresses.
void ActionContainer::Replace(int32_t index, const Action& action)
{
    Get(index);
    m_actions[static_cast<size_t>(index)] = std::make_unique<Action>(action);
}

void ActionContainer::Assign(const std::vector<Action>& actions)
{
    m_actions.clear();
    for (const Action& action : actions)
    {
        Add(action);
    }
}

bool ActionContainer::StartAction(Key name, Context& context, Data* data, float startDelay) const
{
    if (!name.IsValid())
    {
        return false;
    }
    const int32_t index = Find(name);
    if (index >= 0)
    {
        context.StartActionInstance(*m_actions[static_cast<size_t>(index)], data, startDelay);
        return true;
    }
    ActionDatabase* database = ActionDatabase::Instance();
    return database != nullptr && database->StartAction(name, context, data, startDelay);
}

bool ActionContainer::PrecacheAll(const char* source) const
{
    bool all = true;
    for (const std::unique_ptr<Action>& action : m_actions)
    {
        // PrecacheAction stands to the left of && so that it runs for every action; the other way
        // round, the first failure would skip the rest.
        all = PrecacheAction(*action, source) && all;
    }
    return all;
}

bool ActionContainer::ReadFromChunk(fs::Chunky& chunky)
{
    // Parsed into a local list, so that a refusal after, say, two good actions adds neither of
    // them.
    std::vector<std::unique_ptr<Action>> read;
    if (!detail::ReadOrRefuse(chunky, [&] { ReadActions(chunky, read); }))
    {
        return false;
    }
    for (std::unique_ptr<Action>& action : read)
    {
        m_actions.push_back(std::move(action));
    }
    return true;
}

void ActionContainer::WriteToChunk(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunk(kContainerChunk, kContainerVersion);
    for (const std::unique_ptr<Action>& action : m_actions)
    {
        WriteAction(chunky, *action);
    }
    chunky.PopChunk();
}

bool operator==(const ActionContainer& a, const ActionContainer& b)
{
    if (a.m_actions.size() != b.m_actions.size())
    {
        return false;
    }
    for (size_t i = 0; i < a.m_actions.size(); ++i)
    {
        // Compares the actions themselves, since comparing the pointers would call two equal
        // copies different. Order counts: A, B is not equal to B, A.
        if (!(*a.m_actions[i] == *b.m_actions[i]))
        {
            return false;
        }
    }
    return true;
}
}  // namespace dca
