/*
 * Keeps a player's list of captured points in step with who owns the points in the world. Adding
 * and removing work on two things at once: the list of the player, and the owner of the point with
 * its attached structures. Several players can list the same point, but only one owns it, so the
 * ownership part runs under its own conditions. Ids of points that have left the world stay listed
 * and are filtered out when the list is read.
 */
#include "game/gamemod/simulation/player/playercapturedpoints.h"

#include <algorithm>
#include <iterator>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/player/strategicpointrecord.h"

namespace
{
bool IsInWorld(uint32_t id)
{
    // Without a world no id counts as present.
    return g_World != nullptr && g_World->GetEntityFromID(id) != nullptr;
}

// The structures attached to the point (its add-ons), those still in the world.
std::vector<Entity*> AttachedStructures(Entity& point)
{
    std::vector<Entity*> structures;
    const StrategicPointRecord* strategic = StrategicPointRecord::Of(point);
    if (strategic == nullptr || g_World == nullptr)
    {
        return structures;
    }
    for (uint32_t id : strategic->GetAddonIDs())
    {
        if (Entity* structure = g_World->GetEntityFromID(id))
        {
            structures.push_back(structure);
        }
    }
    return structures;
}
}  // namespace

void PlayerCapturedPoints::AddCapturedPoint(Player& player, Entity& point)
{
    PlayerCapturedPoints* list = Of(&player);
    if (list != nullptr && list->HasCapturedPoint(point.GetID()))
    {
        return;
    }
    // A second player adding the same point finds it owned already, so ownership stays put and the
    // point is only listed.
    if (point.GetOwnerID() == Player::InvalidID && !player.IsKilled() && g_World != nullptr)
    {
        g_World->ChangeEntityOwner(point, player.GetID());
        // The structures are gathered into a separate vector before the loop changes any owner.
        for (Entity* structure : AttachedStructures(point))
        {
            if (structure->GetOwnerID() != player.GetID())
            {
                g_World->ChangeEntityOwner(*structure, player.GetID());
            }
        }
    }
    if (list != nullptr)
    {
        list->m_capturedPoints.push_back(point.GetID());
    }
}

void PlayerCapturedPoints::RemoveCapturedPoint(Player& player, Entity& point)
{
    if (PlayerCapturedPoints* list = Of(&player))
    {
        std::vector<uint32_t>& points = list->m_capturedPoints;
        // Closes the gap without reordering, so the remaining points keep the order in which they
        // came.
        points.erase(std::remove(points.begin(), points.end(), point.GetID()), points.end());
    }
    // A player who merely listed the point stops here, and the owner keeps it.
    if (point.GetOwnerID() != player.GetID() || g_World == nullptr)
    {
        return;
    }
    g_World->ChangeEntityOwner(point, Player::InvalidID);
    for (Entity* structure : AttachedStructures(point))
    {
        // Tests for any owner, not just this player, so a structure held by someone else is
        // released too.
        if (structure->GetOwnerID() != Player::InvalidID)
        {
            g_World->ChangeEntityOwner(*structure, Player::InvalidID);
        }
    }
}

bool PlayerCapturedPoints::HasCapturedPoint(uint32_t pointID) const
{
    return std::find(m_capturedPoints.begin(), m_capturedPoints.end(), pointID) !=
           m_capturedPoints.end();
}

std::vector<uint32_t> PlayerCapturedPoints::GetCapturedPointIDs() const
{
    std::vector<uint32_t> present;
    std::copy_if(m_capturedPoints.begin(), m_capturedPoints.end(), std::back_inserter(present),
                 IsInWorld);
    return present;
}

uint32_t PlayerCapturedPoints::CountCapturedPoints() const
{
    return static_cast<uint32_t>(
        std::count_if(m_capturedPoints.begin(), m_capturedPoints.end(), IsInWorld));
}

PlayerCapturedPoints* PlayerCapturedPoints::Of(const Player* player)
{
    // The cast goes sideways from Player to a class it is not declared with here, so it is
    // resolved at run time and gives null when the object has no such part.
    return dynamic_cast<PlayerCapturedPoints*>(const_cast<Player*>(player));
}
