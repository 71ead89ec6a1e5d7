#include "game/gamemod/simulation/dynamics/turnspecimp.h"

TurnSpecImp::TurnSpecImp(const TurnPlan::Entry& entry, const Entity& entity)
    : m_kind(entry.kind),
      m_value1(entry.value1),
      m_value2(entry.value2),
      m_angleThreshold(entry.angleThreshold),
      m_entity(&entity)
{
}

TurnSpecImp::~TurnSpecImp() = default;

bool TurnSpecImp::ShouldTurn(float angle, bool flag) const
{
    // Kinds 4 and 6 consult the entity. Its moving extension's turn flag and its recent combat
    // come with those extensions; until then an entity counts as turning allowed and not in
    // combat.
    if ((m_kind == 4 || m_kind == 6) && flag)
    {
        return false;
    }
    return angle <= m_angleThreshold;
}
