#pragma once

// The commands of one receiver (an entity's or a squad's controller): the current command (the
// one the running state took) and the queued commands that wait for it to complete. The world
// appends a queued command (WorldCommand::PT_Queued) while there is a current one and hands it
// on when the running state ends; an immediate command that is taken drops what was queued.
//
// Orders waiting for the receiver are "in flight": its own queued commands and, for the owner,
// the orders made inside the step that still wait in the world's step list. IsQueued and
// GetInflightCommand answer from both, the receiver's queue first.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/corvane/worldcommand.h"

class CRCBlock;
class WorldCommandReceiver;

class WorldCommandQueue
{
public:
    // A receiver holds no more than this many queued commands; more are refused.
    static constexpr size_t kMaxQueued = 64;

    // A copy of the command; false (traced) when the queue is full.
    bool Push(const WorldCommand& command);
    // The oldest queued command, none when none waits.
    std::optional<WorldCommand> PopNext();
    // Drops the queued commands (not the current one).
    void Clear() { m_queued.clear(); }
    // Moves the queued commands out, oldest first, leaving the queue empty; Restore puts them
    // back in front of anything queued since.
    std::vector<WorldCommand> TakeQueued();
    void RestoreQueued(std::vector<WorldCommand> commands);

    // The receiver whose queue this is (not owned); its orders waiting in the world's step list
    // count as queued too.
    void SetOwner(const WorldCommandReceiver* owner) { m_owner = owner; }
    // Waiting in this queue or, for the owner, in the world's list of orders made in the step.
    bool IsQueued(uint32_t commandID) const;
    size_t GetQueuedCount() const { return m_queued.size(); }
    // The queued commands, oldest first.
    const std::vector<WorldCommand>& GetQueued() const { return m_queued; }
    // The next order in flight: the oldest queued command, else the first order for the owner
    // in the world's step list; null when none waits. Valid until the queue or the list changes.
    const WorldCommand* GetInflightCommand() const;

    // The command the running state took; null when no state runs for a command.
    const WorldCommand* GetCurrentCommand() const { return m_current ? &*m_current : nullptr; }
    void SetCurrent(const WorldCommand& command);
    void ClearCurrent() { m_current.reset(); }

    // "QueuedCount", each queued command's id ("QueuedID"), "CurrentID" (0xFFFFFFFF none).
    void GetSyncToken(CRCBlock& block) const;

private:
    // Oldest first. A vector, not a deque: most receivers never queue, and an empty vector
    // costs no allocation when the receiver is made.
    std::vector<WorldCommand> m_queued;
    std::optional<WorldCommand> m_current;  // held in place, as each copy of a command is
    const WorldCommandReceiver* m_owner = nullptr;
};
