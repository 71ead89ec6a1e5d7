#pragma once

// Between the computer player's decisions and its command proxy: a queue of AI commands for one
// owner (an entity, a squad or the player). A new command replaces what is queued (behind an
// unload, when the owner is a squad in a hold and the sender unloads first); Update executes
// the first command that is not complete while it has not started, at least kSendInterval
// world ticks after the last send and never while the pause predicate holds. Completed
// commands stay queued until they are replaced or cleared.
//
// The computer player has one sender for itself, every AI production queue one for its
// producer and every AI squad two. Simulation thread, inside the computer player's step.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/corvane/target/ownerpointer.h"

class AICommand;
class CommandProxy;

class AICommandSender
{
public:
    virtual ~AICommandSender() = default;

    // Takes the command; replaces what was queued and tries to send at once.
    virtual void AddCommand(std::unique_ptr<AICommand> command) = 0;
    // Deletes the queued commands; with `stopOwner`, an entity or squad owner is ordered to
    // stop (a player owner gets nothing).
    virtual void ClearCommands(bool stopOwner) = 0;
    virtual void Update() = 0;
    // The last queued command, null when the queue is empty.
    virtual AICommand* GetLastCommand() const = 0;
};

class AICommandSenderImp final : public AICommandSender
{
public:
    static constexpr uint32_t kSendInterval = 10;

    // While it answers true the sender sends nothing.
    class PauseCommandSendingPred
    {
    public:
        virtual ~PauseCommandSendingPred() = default;
        virtual bool IsPaused() const = 0;
    };

    // The proxy is the computer player's; not owned.
    AICommandSenderImp(const ConstOwnerPointer& owner, CommandProxy& proxy);
    ~AICommandSenderImp() override;
    AICommandSenderImp(const AICommandSenderImp&) = delete;
    AICommandSenderImp& operator=(const AICommandSenderImp&) = delete;

    void AddCommand(std::unique_ptr<AICommand> command) override;
    void ClearCommands(bool stopOwner) override;
    void Update() override;
    AICommand* GetLastCommand() const override;

    // Not owned; null: never paused.
    void SetPausePredicate(const PauseCommandSendingPred* predicate) { m_pause = predicate; }
    // A command for a squad in a hold is then preceded by an unload.
    void SetUnloadFirst(bool unloadFirst) { m_unloadFirst = unloadFirst; }

    const ConstOwnerPointer& GetOwner() const { return m_owner; }
    size_t GetQueuedCount() const { return m_queue.size(); }
    uint32_t GetLastSendTick() const { return m_lastSendTick; }
    // The next Update may send at once.
    void ResetLastSendTick() { m_lastSendTick = 0; }

private:
    ConstOwnerPointer m_owner;
    CommandProxy* m_proxy;
    const PauseCommandSendingPred* m_pause = nullptr;
    bool m_unloadFirst = false;
    std::vector<std::unique_ptr<AICommand>> m_queue;
    uint32_t m_lastSendTick = 0;
};
