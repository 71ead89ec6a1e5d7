#pragma once

// Who owns an action, a production queue or a modifier: nothing, an entity, a squad or a
// player, held by id and resolved through the world (null once it is gone). One class serves
// as OwnerPointer and ConstOwnerPointer.

#include <cstdint>

class Entity;
class Player;
class Squad;

class OwnerPointer
{
public:
    enum Kind : uint8_t
    {
        OP_None = 0,
        OP_Entity = 1,
        OP_Squad = 2,
        OP_Player = 3,
    };

    OwnerPointer() = default;
    explicit OwnerPointer(const Entity* entity);
    explicit OwnerPointer(const Squad* squad);
    explicit OwnerPointer(const Player* player);

    Kind GetKind() const { return m_kind; }
    uint32_t GetID() const { return m_id; }
    // Null unless the kind matches and the object still exists.
    Entity* GetEntity() const;
    Squad* GetSquad() const;
    Player* GetPlayer() const;
    // The player who owns the object: the player itself, or the entity's or squad's owner.
    Player* GetOwningPlayer() const;

    friend bool operator==(const OwnerPointer& a, const OwnerPointer& b) = default;

private:
    Kind m_kind = OP_None;
    uint32_t m_id = 0;
};

using ConstOwnerPointer = OwnerPointer;
