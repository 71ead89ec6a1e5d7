/*
 * Mirrors one player's dead flag per snapshot slot and keeps the group of its squads, where null
 * squads are ignored.
 */
#include "game/gamemodui/uiplayer.h"

#include "game/gamemodui/uisquad.h"

UIPlayer::UIPlayer(uint32_t id, const PropertyBagGroup* race, bool dead)
    : m_id(id), m_race(race), m_dead{}
{
    // Every slot gets the starting value, so IsDead gives it whichever slot is read first.
    m_dead.fill(dead ? 1 : 0);
}

UIPlayer::~UIPlayer() = default;

bool UIPlayer::IsDead() const
{
    return m_dead[UISnapshotSlots::Get().playerRead.load(std::memory_order_acquire) % kSlots] != 0;
}

void UIPlayer::AddSquad(UISquad* squad)
{
    if (squad != nullptr)
    {
        m_squads.Add(squad);
    }
}

void UIPlayer::RemoveSquad(UISquad* squad)
{
    if (squad != nullptr)
    {
        m_squads.Remove(squad);
    }
}
