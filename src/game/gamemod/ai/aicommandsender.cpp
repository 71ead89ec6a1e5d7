/*
 * Feeds one owner's AI commands to the command proxy, one at a time. AddCommand swaps the queue's
 * contents, resets the last send tick and calls Update, so a new order normally goes out in the
 * same call. Later Update calls walk past completed commands and execute the next one. Clearing
 * drops the queue and, if asked, sends a stop order through the same proxy.
 */
#include "game/gamemod/ai/aicommandsender.h"

#include <utility>

#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/ai/aicommand.h"
#include "game/gamemod/ai/aisquadcombatstatus.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemodui/commandproxy.h"

namespace
{
uint32_t CurrentTick()
{
    return g_World != nullptr ? g_World->GetTick() : 0;
}
}  // namespace

AICommandSenderImp::AICommandSenderImp(const ConstOwnerPointer& owner, CommandProxy& proxy)
    : m_owner(owner), m_proxy(&proxy)
{
}

AICommandSenderImp::~AICommandSenderImp()
{
    ClearCommands(false);
}

void AICommandSenderImp::AddCommand(std::unique_ptr<AICommand> command)
{
    if (command == nullptr)
    {
        return;
    }
    if (!m_queue.empty())
    {
        ClearCommands(false);
    }
    if (m_unloadFirst)
    {
        AddUnloadBeforeCommand(m_owner, std::move(command), m_queue);
    }
    else
    {
        m_queue.push_back(std::move(command));
    }
    m_lastSendTick = 0;
    Update();
}

void AICommandSenderImp::ClearCommands(bool stopOwner)
{
    m_queue.clear();
    if (!stopOwner)
    {
        return;
    }
    const Player* player = m_owner.GetOwningPlayer();
    std::unique_ptr<WorldCommand> stop;
    if (const Entity* entity = m_owner.GetEntity())
    {
        stop = WorldDoCommandEntity(CMD_Stop, false, player, *entity);
    }
    else if (const Squad* squad = m_owner.GetSquad())
    {
        stop = WorldDoCommandSquad(SCMD_Stop, false, player, *squad);
    }
    if (stop != nullptr)
    {
        m_proxy->Send(std::move(stop));
    }
}

void AICommandSenderImp::Update()
{
    if (m_queue.empty())
    {
        return;
    }
    const bool paused = m_pause != nullptr && m_pause->IsPaused();
    const uint32_t now = CurrentTick();
    // After a send at tick 100, ticks 101 to 109 return here and 110 may send. A last send tick of
    // 0 lets the command through from tick 10 on.
    if (now - m_lastSendTick < kSendInterval)
    {
        return;
    }
    AICommand* next = nullptr;
    for (const std::unique_ptr<AICommand>& command : m_queue)
    {
        if (!command->IsComplete(m_owner))
        {
            next = command.get();
            break;
        }
    }
    // A command that has started but is not complete holds back those behind it, so an unload
    // finishes before the order it precedes goes out.
    if (next == nullptr || next->HasStarted(m_owner) || paused)
    {
        return;
    }
    next->Execute(*m_proxy, m_owner);
    m_lastSendTick = now;
}

AICommand* AICommandSenderImp::GetLastCommand() const
{
    return m_queue.empty() ? nullptr : m_queue.back().get();
}
