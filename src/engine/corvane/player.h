#pragma once

// A participant of a match as the simulation knows it: id, name, the killed and won flags and
// the entities and squads it owns. It receives player commands. The game derives its player
// from it and calls the base first in each override.

#include <cstdint>
#include <vector>

#include "engine/corvane/worldcommandreceiver.h"
#include "engine/localizer/locstring.h"

class CRCBlock;
class Entity;
class Squad;

namespace fs
{
class Chunky;
}

class Player : public WorldCommandReceiver
{
public:
    // Player ids run from Base_PlayerID; a world holds at most kMaxPlayers players, so that the
    // offset of every id fits the 7 bits that an encoded command gives it.
    static constexpr uint32_t Base_PlayerID = 1000;
    static constexpr uint32_t kMaxPlayers = 127;
    static constexpr uint32_t InvalidID = 0xFFFFFFFF;

    explicit Player(uint32_t id);
    ~Player() override;
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // True for the ids a world accepts.
    static bool IsValidID(uint32_t id);

    // WorldCommandReceiver
    Type GetType() const override { return RT_Player; }
    uint32_t GetID() const override { return m_id; }
    // The core handles no player command.
    bool AcceptCommand(const WorldCommand& command) override;

    virtual void SetName(const LocString& name);
    const LocString& GetName() const { return m_name; }

    // Marks the player killed with the reason given (the game's kill reasons).
    virtual void KillPlayer(int32_t killType);
    bool IsKilled() const { return m_killed; }
    int32_t GetKillType() const { return m_killType; }

    // The player's part of the step (players step before squads and entities); nothing here.
    virtual void Simulate();

    // Out of the game: defeated or gone, though still in the world (its fog keeps updating).
    void SetOutOfGame(bool out) { m_outOfGame = out; }
    bool IsOutOfGame() const { return m_outOfGame; }

    // The entities the player owns, in the order they joined. An entity joins when it is made
    // for the player or passes to it, and leaves when it passes on, is deleted or its death is
    // announced (a body keeps its owner id, but belongs to nobody's list). Adding answers false
    // for an entity of another owner or one listed already, removing for one not listed.
    virtual bool AddEntity(Entity& entity);
    virtual bool RemoveEntity(Entity& entity);
    bool OwnsEntity(uint32_t entityID) const;
    const std::vector<uint32_t>& GetEntities() const { return m_entities; }
    // The list as a saved game had it, or empty at the world's teardown: nothing else runs.
    void RestoreEntities(std::vector<uint32_t> entityIDs);

    // The squads the player owns, in the order they joined: a squad joins when it is made for
    // the player or passes to it (World::ChangeSquadOwner) and leaves when it passes on or is
    // deleted. Adding answers false for a squad of another owner or one listed already,
    // removing for one not listed.
    virtual bool AddSquad(Squad& squad);
    virtual bool RemoveSquad(Squad& squad);
    bool OwnsSquad(uint32_t squadID) const;
    const std::vector<uint32_t>& GetSquads() const { return m_squads; }
    // Empties the list at the world's teardown: nothing else runs.
    void ClearSquads() { m_squads.clear(); }
    // Takes an id off a list and nothing else (one whose object is gone).
    void ForgetEntity(uint32_t entityID);
    void ForgetSquad(uint32_t squadID) { std::erase(m_squads, squadID); }

    virtual void SetPlayerWon();
    bool HasPlayerWon() const { return m_won; }

    // The outcome as a saved game carries it back: killed (with its reason), won, out of the
    // game. Sets the flags only; nothing of the kill or the win runs again.
    void RestoreOutcome(bool killed, int32_t killType, bool won, bool outOfGame);

    // The core player's chunk, data "PFLG": the outcome flags (killed, its reason, won, out of
    // the game). The id, name, entities and squads travel in the world's player records.
    void Save(fs::Chunky& chunky) const;
    // Reads a "PFLG" chunk when it is next (an older save has none and changes nothing).
    // Throws fs::Chunky::Exception for a version it does not know or a short chunk.
    void Load(fs::Chunky& chunky);

    // The section "Player": "ID", "IsKilled", "HasWon". Derived players append after it.
    virtual void GetSyncToken(CRCBlock& block) const;

private:
    uint32_t m_id;
    LocString m_name;
    bool m_killed = false;
    int32_t m_killType = -1;
    bool m_won = false;
    bool m_outOfGame = false;
    std::vector<uint32_t> m_entities;  // entity ids in the order they joined
    // The same ids in ascending order, for the ownership test (a world of thousands adds them
    // one by one as it loads); ids mostly join in ascending order, each then appended.
    std::vector<uint32_t> m_entityIndex;
    std::vector<uint32_t> m_squads;  // squad ids in the order they joined
};
