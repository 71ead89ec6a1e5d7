/*
 * Runs one pending concession at a time, described by its initiator and the list of players who
 * agreed. Local answers enter through Concede and remote ones through OnEvent; both pass through
 * Apply, which changes that state, and Evaluate compares the list with the initiator's present
 * allies. With human teammates, Concede only broadcasts and leaves evaluating to OnEvent or
 * Reevaluate.
 */
#include "game/game/src/gameobj/arbitrators/concessionarbitrator.h"

#include <algorithm>

#include "game/game/src/gameobj/messages/modmessage.h"
#include "shared/network/core/messageevent.h"

ConcessionArbitrator::ConcessionArbitrator(Host& host) : m_host(host) {}

// The first agreement makes its player the initiator, and a repeated one is dropped so the list
// holds no duplicates. A single refusal wipes the pending concession for everyone.
void ConcessionArbitrator::Apply(uint32_t playerId, bool agree)
{
    if (m_initiator == 0)
    {
        if (!agree)
        {
            return;
        }
        m_initiator = playerId;
        m_host.OnConcessionPending();
    }
    if (agree)
    {
        if (std::find(m_agreed.begin(), m_agreed.end(), playerId) == m_agreed.end())
        {
            m_agreed.push_back(playerId);
        }
    }
    else
    {
        m_initiator = 0;
        m_agreed.clear();
    }
}

void ConcessionArbitrator::Concede(uint32_t playerId, bool agree)
{
    if (m_initiator == 0 && !agree)
    {
        return;
    }
    Apply(playerId, agree);
    if (m_host.HasHumanTeammate())
    {
        ModMessage message;
        message.WriteConcede({playerId, agree});
        m_host.SendToAll(message);
    }
    else
    {
        Evaluate();
    }
}

void ConcessionArbitrator::OnEvent(const Net::Event& event)
{
    const Net::MessageEvent* received = Net::EventAs<Net::MessageEvent>(event);
    if (received == nullptr || received->channel != kModChannel)
    {
        return;
    }
    const ModMessage message(received->body);
    ModMessage::Concede concede;
    uint32_t sender = 0;
    // The claimed player id must match the player found for the sending station; otherwise the
    // message is dropped with no state change.
    if (message.GetTypeByte() != ModMessage::MODMT_Concede || !message.ReadConcede(concede) ||
        !m_host.FindStationPlayer(received->sender, sender) || sender != concede.playerId)
    {
        return;
    }
    if (m_initiator == 0 && !concede.agree)
    {
        return;
    }
    // Only the initiator's team takes part in its concession.
    if (m_initiator != 0 && !m_host.AreAllies(m_initiator, sender))
    {
        return;
    }
    Apply(sender, concede.agree);
    const uint32_t local = m_host.GetLocalPlayer();
    if (local != 0 && m_host.AreAllies(local, sender))
    {
        m_host.SendGameEvent(kGameEventTeammateAnswer, sender, concede.agree);
        if (!concede.agree)
        {
            m_host.ShowConcedeConfirmation(false);
        }
    }
    Evaluate();
}

void ConcessionArbitrator::Reevaluate()
{
    if (m_initiator != 0 && m_initiator == m_host.GetLocalPlayer())
    {
        Evaluate();
    }
}

void ConcessionArbitrator::Evaluate()
{
    const uint32_t local = m_host.GetLocalPlayer();
    if (m_initiator == 0 || local == 0 || m_conceded)
    {
        return;
    }
    // If players 1 and 2 are present allies and 1 starts, m_agreed is {1}, so 2 is asked on its
    // own machine and its agreement completes the list.
    bool all = true;
    for (const uint32_t ally : m_host.GetPresentHumanAllies(m_initiator))
    {
        if (std::find(m_agreed.begin(), m_agreed.end(), ally) == m_agreed.end())
        {
            all = false;
        }
    }
    if (all)
    {
        // An index of 0 leaves m_conceded unset, so a later evaluation can try again.
        const uint32_t enemy = m_host.FindEnemyIndex(m_initiator);
        if (enemy != 0)
        {
            m_conceded = true;
            m_host.IssueConcession(enemy);
        }
        return;
    }
    if (std::find(m_agreed.begin(), m_agreed.end(), local) == m_agreed.end() &&
        m_host.AreAllies(local, m_initiator))
    {
        m_host.ShowConcedeConfirmation(true);
    }
}
