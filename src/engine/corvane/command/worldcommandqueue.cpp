/*
 * Keeps a receiver's waiting commands in a vector, oldest at the front, beside the one command the
 * running state took. Popping does not touch the current command, so a caller that starts the
 * popped one must also pass it to SetCurrent. Lookups try the receiver's own queue and then the
 * world's step list, whereas the sync token covers only what is held here.
 */
#include "engine/corvane/command/worldcommandqueue.h"

#include <iterator>

#include "engine/corvane/world.h"
#include "engine/debug/trace.h"
#include "engine/util/crc/synccheck.h"

bool WorldCommandQueue::Push(const WorldCommand& command)
{
    if (m_queued.size() >= kMaxQueued)
    {
        dbTracef("SIM -- WorldCommandQueue::Push - queue full (%zu); command %u refused",
                 m_queued.size(), command.GetCommandID());
        return false;
    }
    m_queued.push_back(command);
    return true;
}

std::optional<WorldCommand> WorldCommandQueue::PopNext()
{
    if (m_queued.empty())
    {
        return std::nullopt;
    }
    // Moved out before the erase, which destroys the front element and shifts the others down.
    std::optional<WorldCommand> next(std::move(m_queued.front()));
    m_queued.erase(m_queued.begin());
    return next;
}

std::vector<WorldCommand> WorldCommandQueue::TakeQueued()
{
    std::vector<WorldCommand> taken;
    // The swap leaves m_queued empty and usable at once, so commands pushed while the caller holds
    // the list start a new queue.
    taken.swap(m_queued);
    return taken;
}

void WorldCommandQueue::RestoreQueued(std::vector<WorldCommand> commands)
{
    // With commands 1 and 2 taken out and 3 pushed since, 3 is appended to the restored list and
    // the queue becomes 1, 2, 3.
    commands.insert(commands.end(), std::make_move_iterator(m_queued.begin()),
                    std::make_move_iterator(m_queued.end()));
    m_queued = std::move(commands);
}

bool WorldCommandQueue::IsQueued(uint32_t commandID) const
{
    for (const WorldCommand& command : m_queued)
    {
        if (command.GetCommandID() == commandID)
        {
            return true;
        }
    }
    // Without an owner or a world, only the receiver's own queue counts.
    return m_owner != nullptr && g_World != nullptr &&
           g_World->IsStepCommandPending(*m_owner, commandID);
}

const WorldCommand* WorldCommandQueue::GetInflightCommand() const
{
    if (!m_queued.empty())
    {
        return &m_queued.front();
    }
    return m_owner != nullptr && g_World != nullptr ? g_World->FindStepCommand(*m_owner) : nullptr;
}

void WorldCommandQueue::SetCurrent(const WorldCommand& command)
{
    m_current = command;  // copied into the kept record, also when it is that record
}

void WorldCommandQueue::GetSyncToken(CRCBlock& block) const
{
    static const CRCRun s_idle{"QueuedCount", "CurrentID"};
    static const Dictionary::Key s_count = keyedCRCEntry::s_dictionary.GetKey("QueuedCount");
    static const Dictionary::Key s_queued = keyedCRCEntry::s_dictionary.GetKey("QueuedID");
    static const Dictionary::Key s_current = keyedCRCEntry::s_dictionary.GetKey("CurrentID");

    const uint32_t current = m_current.has_value() ? m_current->GetCommandID() : 0xFFFFFFFFu;
    if (m_queued.empty())
    {
        // An idle receiver adds its count of 0 and the current id as one run, under the same two
        // keys as the longer path below.
        s_idle.Add(block, uint32_t{0}, current);
        return;
    }
    AddCRCValue(block, s_count, static_cast<uint32_t>(m_queued.size()));
    for (const WorldCommand& command : m_queued)
    {
        AddCRCValue(block, s_queued, command.GetCommandID());
    }
    AddCRCValue(block, s_current, current);
}
