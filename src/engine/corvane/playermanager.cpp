#include "engine/corvane/playermanager.h"

#include <algorithm>

#include "engine/corvane/entity/derivedvaluecache.h"
#include "engine/corvane/player.h"
#include "engine/debug/trace.h"
#include "engine/util/crc/synccheck.h"

namespace
{
// A player's id is its own, fixed when it is made, and no kind of player redefines it: the
// searches read it without a virtual call, as they run for every relationship test.
uint32_t IdOf(const std::unique_ptr<Player>& player)
{
    return player->Player::GetID();
}

bool IdLess(const std::unique_ptr<Player>& player, uint32_t id)
{
    return IdOf(player) < id;
}
}  // namespace

PlayerManager::PlayerManager() = default;

PlayerManager::~PlayerManager()
{
    // Highest id first. A derived world has gone by now, so nobody is told.
    while (!m_players.empty())
    {
        m_players.pop_back();
    }
    DerivedValueCache::Invalidate();
}

bool PlayerManager::AddPlayer(std::unique_ptr<Player> player)
{
    if (player == nullptr)
    {
        return false;
    }
    const uint32_t id = player->GetID();
    if (!Player::IsValidID(id))
    {
        dbTracef("SIM -- PlayerManager::AddPlayer - refused player id %u (valid ids %u to %u)", id,
                 Player::Base_PlayerID, Player::Base_PlayerID + Player::kMaxPlayers - 1);
        return false;
    }
    auto at = std::lower_bound(m_players.begin(), m_players.end(), id, IdLess);
    if (at != m_players.end() && (*at)->GetID() == id)
    {
        dbTracef("SIM -- PlayerManager::AddPlayer - refused player id %u: already present", id);
        return false;
    }
    Player& added = **m_players.insert(at, std::move(player));
    DerivedValueCache::Invalidate();
    OnPlayerAdded(added);
    return true;
}

bool PlayerManager::RmvPlayer(uint32_t id)
{
    auto at = std::lower_bound(m_players.begin(), m_players.end(), id, IdLess);
    if (at == m_players.end() || (*at)->GetID() != id)
    {
        return false;
    }
    OnPlayerRemoved(**at);
    // The hook may not add or remove players; find the player again all the same.
    at = std::lower_bound(m_players.begin(), m_players.end(), id, IdLess);
    if (at != m_players.end() && (*at)->GetID() == id)
    {
        m_players.erase(at);
    }
    DerivedValueCache::Invalidate();
    return true;
}

Player* PlayerManager::GetPlayerFromID(uint32_t id) const
{
    auto at = std::lower_bound(m_players.begin(), m_players.end(), id, IdLess);
    if (at == m_players.end() || IdOf(*at) != id)
    {
        return nullptr;
    }
    return at->get();
}

Player* PlayerManager::GetPlayerAt(size_t index) const
{
    return index < m_players.size() ? m_players[index].get() : nullptr;
}

void PlayerManager::GetPlayerSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("PlayerManager");
    static const Dictionary::Key s_count = keyedCRCEntry::s_dictionary.GetKey("PlayerCount");

    PushCRCSection(block, s_section);
    AddCRCValue(block, s_count, static_cast<uint32_t>(m_players.size()));
    for (const auto& player : m_players)
    {
        player->GetSyncToken(block);
    }
    PopCRCSection(block);
}

void PlayerManager::OnPlayerAdded(Player& /*player*/) {}

void PlayerManager::OnPlayerRemoved(Player& /*player*/) {}
