/*
 * Keeps a squad's armour type and rating current for the computer player; validity is read live,
 * while Update leaves the last values standing once the squad or its blueprint is gone.
 */
#include "game/gamemod/ai/aistatssquad.h"

#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"

AIStatsSquad::AIStatsSquad(const Squad& squad, const Player& owner)
    : AIStatsObject(squad.GetID()), m_owner(owner), m_squad(&squad)
{
    Update();
}

bool AIStatsSquad::IsValid() const
{
    const Squad* squad = m_squad.Get();
    // Changing hands invalidates the record too.
    return squad != nullptr && squad->GetMemberCount() > 0 &&
           squad->GetOwnerID() == m_owner.GetID();
}

void AIStatsSquad::Update()
{
    if (const Squad* squad = m_squad.Get(); squad != nullptr && squad->GetBlueprint() != nullptr)
    {
        m_primaryArmourType = ::GetPrimaryArmourType(*squad->GetBlueprint());
        m_rating = ComputeSquadClassRating(*squad);
    }
}
