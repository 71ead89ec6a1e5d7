#pragma once

// The players of a world, owned and kept in ascending id order: GetPlayerAt(0) is the player
// with the lowest id, and every loop over players follows that order.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CRCBlock;
class Player;

class PlayerManager
{
public:
    PlayerManager();
    virtual ~PlayerManager();
    PlayerManager(const PlayerManager&) = delete;
    PlayerManager& operator=(const PlayerManager&) = delete;

    // Takes the player. False (and the player destroyed) for a null player, an id outside
    // Player::IsValidID or an id already present.
    bool AddPlayer(std::unique_ptr<Player> player);
    // Removes and destroys the player; false when there is none of that id.
    bool RmvPlayer(uint32_t id);

    Player* GetPlayerFromID(uint32_t id) const;
    size_t GetPlayerCount() const { return m_players.size(); }
    // Null when the index is out of range.
    Player* GetPlayerAt(size_t index) const;

    // The slot that a successful concession names as the winner; -1 until one does.
    void SetConcessionWinningPlayerSlot(int32_t slot) { m_concessionWinningSlot = slot; }
    int32_t GetConcessionWinningPlayerSlot() const { return m_concessionWinningSlot; }

    // The section "PlayerManager": "PlayerCount", then each player's token in id order.
    void GetPlayerSyncToken(CRCBlock& block) const;

protected:
    // Told after a player joined and before one leaves.
    virtual void OnPlayerAdded(Player& player);
    virtual void OnPlayerRemoved(Player& player);

private:
    std::vector<std::unique_ptr<Player>> m_players;
    int32_t m_concessionWinningSlot = -1;
};
