#pragma once

// The strategic points a player holds, kept by their extensions as points change hands: every
// player of the owning game team lists the point, in the order it came to them. The first to
// take an unowned point becomes its owner, with the structures attached to it; the owner that
// loses it gives it up, and the attached structures leave their owners. The mod's player
// implements it; the simulation reaches it through Of.

#include <cstdint>
#include <vector>

class Entity;
class Player;

class PlayerCapturedPoints
{
public:
    virtual ~PlayerCapturedPoints() = default;

    // Nothing when the player lists the point already. A point without owner goes to the
    // player (when it is not killed), and so does every structure attached to the point; the
    // point is then listed. A player without a list (a core player) only takes ownership.
    static void AddCapturedPoint(Player& player, Entity& point);
    // The point leaves the player's list; when the player owns it, it gives it up, and every
    // attached structure that has an owner leaves it.
    static void RemoveCapturedPoint(Player& player, Entity& point);
    bool HasCapturedPoint(uint32_t pointID) const;
    // The listed points still in the world, in the order they came.
    std::vector<uint32_t> GetCapturedPointIDs() const;
    // How many of them there are (the sync token's count, taken without a list).
    uint32_t CountCapturedPoints() const;
    void ClearCapturedPoints() { m_capturedPoints.clear(); }
    // A load's list, kept as read.
    void SetCapturedPointIDs(std::vector<uint32_t> ids) { m_capturedPoints = std::move(ids); }

    // The player's list, or null (a null player, or one of another kind).
    static PlayerCapturedPoints* Of(const Player* player);

private:
    std::vector<uint32_t> m_capturedPoints;  // point entity ids
};
