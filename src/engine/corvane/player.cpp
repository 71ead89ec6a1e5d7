#include "engine/corvane/player.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/util/crc/synccheck.h"

Player::Player(uint32_t id) : m_id(id) {}

Player::~Player() = default;

bool Player::IsValidID(uint32_t id)
{
    return id >= Base_PlayerID && id - Base_PlayerID < kMaxPlayers;
}

bool Player::AcceptCommand(const WorldCommand& /*command*/)
{
    return false;
}

void Player::SetName(const LocString& name)
{
    m_name = name;
}

void Player::KillPlayer(int32_t killType)
{
    m_killed = true;
    m_killType = killType;
}

void Player::Simulate() {}

bool Player::AddEntity(Entity& entity)
{
    if (entity.GetOwnerID() != m_id || OwnsEntity(entity.GetID()))
    {
        return false;
    }
    m_entities.push_back(entity.GetID());
    return true;
}

bool Player::RemoveEntity(Entity& entity)
{
    const auto at = std::find(m_entities.begin(), m_entities.end(), entity.GetID());
    if (at == m_entities.end())
    {
        return false;
    }
    m_entities.erase(at);
    return true;
}

bool Player::OwnsEntity(uint32_t entityID) const
{
    return std::find(m_entities.begin(), m_entities.end(), entityID) != m_entities.end();
}

bool Player::AddSquad(Squad& squad)
{
    if (squad.GetOwnerID() != m_id || OwnsSquad(squad.GetID()))
    {
        return false;
    }
    m_squads.push_back(squad.GetID());
    return true;
}

bool Player::RemoveSquad(Squad& squad)
{
    const auto at = std::find(m_squads.begin(), m_squads.end(), squad.GetID());
    if (at == m_squads.end())
    {
        return false;
    }
    m_squads.erase(at);
    return true;
}

bool Player::OwnsSquad(uint32_t squadID) const
{
    return std::find(m_squads.begin(), m_squads.end(), squadID) != m_squads.end();
}

void Player::SetPlayerWon()
{
    m_won = true;
}

void Player::RestoreOutcome(bool killed, int32_t killType, bool won, bool outOfGame)
{
    m_killed = killed;
    m_killType = killed ? killType : -1;
    m_won = won;
    m_outOfGame = outOfGame;
}

void Player::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_player = keyedCRCEntry::s_dictionary.GetKey("Player");
    static const Dictionary::Key s_id = keyedCRCEntry::s_dictionary.GetKey("ID");
    static const Dictionary::Key s_killed = keyedCRCEntry::s_dictionary.GetKey("IsKilled");
    static const Dictionary::Key s_won = keyedCRCEntry::s_dictionary.GetKey("HasWon");

    PushCRCSection(block, s_player);
    AddCRCValue(block, s_id, m_id);
    AddCRCValue(block, s_killed, m_killed);
    AddCRCValue(block, s_won, m_won);
    PopCRCSection(block);
}
