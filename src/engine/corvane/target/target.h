#pragma once

// What an order, a weapon or an action is aimed at: nothing, a position, a direction, an
// entity, a squad or a player. Objects are held by id and resolved through the world
// (g_World) at each question, so a target never dangles: once its object is gone the target
// answers kind TK_Invalid and keeps the position it last knew (set with the object, renewed by
// Refresh). A target also carries a one-byte mark that its users set for their own purposes
// (the ability states mark targets that may be anything); only Reset clears it. One class
// serves as Target and ConstTarget.

#include <cstdint>
#include <string>

#include "engine/math/vector.h"

class CRCBlock;
class Entity;
class Player;
class Squad;

namespace base
{
class ByteReader;
class ByteWriter;
}  // namespace base

class Target
{
public:
    enum Kind : uint8_t
    {
        TK_None = 0,
        TK_Invalid = 1,  // its object is gone; the last position is still readable
        TK_Position = 2,
        TK_Entity = 3,
        TK_Squad = 4,
        TK_Direction = 5,
        TK_Player = 6,
    };
    static constexpr uint8_t kMaxKind = TK_Player;

    Target() = default;

    void Reset();
    void SetPosition(const Math::Vector3f& position);
    void SetDirection(const Math::Vector3f& direction);
    void SetEntity(const Entity& entity);
    void SetSquad(const Squad& squad);
    void SetPlayer(const Player& player);
    // Kept by the Set functions; cleared by Reset.
    void SetMark(uint8_t mark) { m_mark = mark; }
    uint8_t GetMark() const { return m_mark; }
    // While the object exists: remembers its position. Once it is gone: becomes TK_Invalid.
    void Refresh();
    // A saved game's copy of the kept position of an entity, squad or player target (the
    // others keep theirs): the target goes on exactly as it was saved.
    void RestoreObjectPosition(const Math::Vector3f& position);

    // The kind now: an object kind whose object is gone answers TK_Invalid.
    Kind GetKind() const;
    // Neither TK_None nor TK_Invalid.
    bool IsSet() const;
    // An entity, squad or player: a kind that names an object of the world.
    static bool IsObjectKind(Kind kind)
    {
        return kind == TK_Entity || kind == TK_Squad || kind == TK_Player;
    }
    // The object's position while it exists (a squad's: the mean of its members), else the
    // position last known; a direction target's direction.
    Math::Vector3f GetPosition() const;
    // The position as the target keeps it (set, or taken at the last Refresh), which its sync
    // token shows.
    const Math::Vector3f& GetKeptPosition() const { return m_position; }
    Entity* GetEntity() const;
    Squad* GetSquad() const;
    Player* GetPlayer() const;
    uint32_t GetObjectID() const { return m_id; }

    // Same kind now, the same mark and the same object, or the same position or direction
    // (bits of the floats, so -0 and 0 differ); TK_Invalid targets compare id and position.
    friend bool operator==(const Target& a, const Target& b);

    // The section "Target": "Kind", "Mark", "ObjectID", "X", "Y", "Z".
    void GetSyncToken(CRCBlock& block) const;
    // "Target: kind <k> id <id> position <x> <y> <z>\n", numbers written in the C locale.
    std::string GetDebugString() const;

    // The packed form: the kind byte, the mark byte, then for positions and directions three
    // floats, for objects the 32-bit id, for TK_Invalid the id and three floats.
    void PackTarget(base::ByteWriter& writer) const;
    // Refuses (false, traced, target unchanged) an unknown kind, a truncated record and a
    // position that is not finite. Ids are resolved through the world: an object it does not
    // know gives TK_Invalid with that id and the origin as its last position.
    bool UnpackTarget(base::ByteReader& reader);

private:
    Kind m_kind = TK_None;
    uint8_t m_mark = 0;
    uint32_t m_id = 0;
    Math::Vector3f m_position;
};

using ConstTarget = Target;
