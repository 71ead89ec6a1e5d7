/*
 * Keeps the ids of the entities and squads a player owns, and the player's outcome. Entity ids are
 * held twice, in joining order and in a sorted index that answers ownership by binary search, so
 * every change must touch both. Squad ids have one list, searched linearly. Save and Load carry
 * the outcome alone; entity ids are put back through RestoreEntities.
 */
#include "engine/corvane/player.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"

Player::Player(uint32_t id) : m_id(id) {}

Player::~Player() = default;

bool Player::IsValidID(uint32_t id)
{
    // The lower bound is tested first because the unsigned subtraction would wrap for a smaller
    // id. Valid ids run from Base_PlayerID to Base_PlayerID + kMaxPlayers - 1.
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

namespace
{
// The owned lists keep ids in the order they joined, each once.
bool Contains(const std::vector<uint32_t>& ids, uint32_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool Erase(std::vector<uint32_t>& ids, uint32_t id)
{
    const auto at = std::find(ids.begin(), ids.end(), id);
    if (at == ids.end())
    {
        return false;
    }
    ids.erase(at);
    return true;
}

// The entity index: the owned list's ids in ascending order (an id twice when a restored list
// had it twice, as the list itself does).
bool IndexContains(const std::vector<uint32_t>& index, uint32_t id)
{
    return std::binary_search(index.begin(), index.end(), id);
}

// An id above the last one is appended without a search; otherwise it goes to its sorted place.
// With 3 and 7 held, 9 is appended and 5 lands before 7.
void IndexInsert(std::vector<uint32_t>& index, uint32_t id)
{
    if (index.empty() || index.back() < id)
    {
        index.push_back(id);
        return;
    }
    index.insert(std::lower_bound(index.begin(), index.end(), id), id);
}

void IndexErase(std::vector<uint32_t>& index, uint32_t id)
{
    const auto at = std::lower_bound(index.begin(), index.end(), id);
    // lower_bound gives the first id not below the wanted one, which may be another id or the end,
    // so it is compared before erasing. One copy goes at most.
    if (at != index.end() && *at == id)
    {
        index.erase(at);
    }
}
}  // namespace

// The entity's owner must already be this player when it is added; a wrong owner or an id already
// held changes nothing and returns false.
bool Player::AddEntity(Entity& entity)
{
    if (entity.GetOwnerID() != m_id || OwnsEntity(entity.GetID()))
    {
        return false;
    }
    m_entities.push_back(entity.GetID());
    IndexInsert(m_entityIndex, entity.GetID());
    return true;
}

bool Player::RemoveEntity(Entity& entity)
{
    if (!IndexContains(m_entityIndex, entity.GetID()))
    {
        return false;
    }
    // One copy leaves the index and one leaves the list, so the two still match when a restored
    // list held the id twice.
    IndexErase(m_entityIndex, entity.GetID());
    return Erase(m_entities, entity.GetID());
}

bool Player::OwnsEntity(uint32_t entityID) const
{
    return IndexContains(m_entityIndex, entityID);
}

void Player::RestoreEntities(std::vector<uint32_t> entityIDs)
{
    m_entities = std::move(entityIDs);
    // The index is sorted as a copy, which leaves m_entities in the order it was given.
    m_entityIndex = m_entities;
    std::sort(m_entityIndex.begin(), m_entityIndex.end());
}

// Works from the id alone, without the entity, and drops every copy from both lists, where
// RemoveEntity takes one.
void Player::ForgetEntity(uint32_t entityID)
{
    std::erase(m_entities, entityID);
    const auto [first, last] =
        std::equal_range(m_entityIndex.begin(), m_entityIndex.end(), entityID);
    m_entityIndex.erase(first, last);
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
    return Erase(m_squads, squad.GetID());
}

bool Player::OwnsSquad(uint32_t squadID) const
{
    return Contains(m_squads, squadID);
}

void Player::SetPlayerWon()
{
    m_won = true;
}

void Player::RestoreOutcome(bool killed, int32_t killType, bool won, bool outOfGame)
{
    m_killed = killed;
    // A player who was not killed always gets kill type -1, whatever was passed: false with 3
    // stores -1.
    m_killType = killed ? killType : -1;
    m_won = won;
    m_outOfGame = outOfGame;
}

namespace
{
constexpr fs::ChunkId kOutcomeChunk("PFLG");
constexpr uint32_t kOutcomeVersion = 2000;
}  // namespace

// The four values are written without names, so Load must read them in this same order.
void Player::Save(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk(kOutcomeChunk, kOutcomeVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteBool(m_killed);
    out.WriteInt32(m_killType);
    out.WriteBool(m_won);
    out.WriteBool(m_outOfGame);
    chunky.PopChunk();
}

void Player::Load(fs::Chunky& chunky)
{
    fs::Chunky::ChunkHeader next;
    if (!chunky.PeekNextChunk(next) || next.GetId() != kOutcomeChunk || next.IsFolder())
    {
        // Without an outcome chunk next, nothing is consumed and the player keeps its present
        // outcome.
        return;
    }
    if (chunky.ReadDataChunk(kOutcomeChunk, kOutcomeVersion).GetVersion() != kOutcomeVersion)
    {
        throw fs::Chunky::Exception("PFLG: unknown version");
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const bool killed = in.ReadBool();
    const int32_t killType = in.ReadInt32();
    const bool won = in.ReadBool();
    const bool outOfGame = in.ReadBool();
    chunky.PopChunk();
    // Applied once all four values are read, and through RestoreOutcome so that its kill type rule
    // holds for loaded data too.
    RestoreOutcome(killed, killType, won, outOfGame);
}

// The token covers the id and the killed and won flags; the kill type, m_outOfGame and the owned
// lists do not enter it.
void Player::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_player = keyedCRCEntry::s_dictionary.GetKey("Player");
    static const Dictionary::Key s_id = keyedCRCEntry::s_dictionary.GetKey("ID");
    static const Dictionary::Key s_killed = keyedCRCEntry::s_dictionary.GetKey("IsKilled");
    static const Dictionary::Key s_won = keyedCRCEntry::s_dictionary.GetKey("HasWon");

    PushCRCSection(block, s_player);
    AddCRCValues(block, CRCField{s_id, m_id}, CRCField{s_killed, m_killed}, CRCField{s_won, m_won});
    PopCRCSection(block);
}
