/*
 * Decides which casters still have to walk before the squad's ability can start, and orders their
 * move. HasWorkFor judges a member by the target, the caster list and the radii; Update then
 * orders the newcomers and hands over to the base update. The two share no flag: m_ordered,
 * emptied on Enter, is what keeps Update from ordering a member twice while reissue is off. The
 * caster list is borrowed, and without it no member is claimed.
 */
#include "game/gamemod/simulation/states/abilitymovetostate.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/state/savedmembers.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/combat/lineoffire.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/statemove.h"

namespace
{
// A squad target with no members left counts as empty although it is still set. The set test comes
// first because the second test reads through the target's squad.
bool IsEmptyTarget(const Target& target)
{
    if (!target.IsSet())
    {
        return true;
    }
    return target.GetKind() == Target::TK_Squad && target.GetSquad()->GetMemberCount() == 0;
}
}  // namespace

void AbilityMoveToState::AddOrdered(uint32_t id)
{
    if (std::find(m_ordered.begin(), m_ordered.end(), id) == m_ordered.end())
    {
        m_ordered.push_back(id);
    }
}

bool AbilityMoveToState::IsCaster(uint32_t id) const
{
    return m_casters != nullptr &&
           std::find(m_casters->begin(), m_casters->end(), id) != m_casters->end();
}

void AbilityMoveToState::Enter()
{
    CommonMoveToState::Enter();
    for (const Entity* member : GetSquadMembers(&m_squad, false))
    {
        if (auto* move = ExtensionCast<StateMove*>(member->GetController()->QIState(ESID_Move)))
        {
            move->SetStale(true);
        }
    }
    // Ids added through AddOrdered before Enter are lost here, so they have to be added after it.
    m_ordered.clear();
}

bool AbilityMoveToState::HasWorkFor(const Entity& member) const
{
    const Target& target = GetTarget();
    if (IsEmptyTarget(target) || m_casters == nullptr || !IsCaster(member.GetID()))
    {
        return false;
    }
    // This test comes before both radius tests, so a blocked line of fire can claim a caster at
    // any distance. A true result from CheckLineOfFire means blocked; the line starts at the
    // member's position raised by its size along y.
    if (m_lineOfFire)
    {
        Math::Vector3f sight = member.GetPosition();
        sight.y += member.GetSize().y;
        if (CheckLineOfFire(&member, sight, target, nullptr))
        {
            return ClaimsEntity(member, target);
        }
    }
    // Distances stay squared. With inner radius 5 and outer radius 20, a caster 12 away gives 144:
    // more than 25, so it goes on, but not more than 400, so it is not claimed.
    float distanceSq = Math::LengthSq(member.GetPosition() - target.GetPosition());
    if (distanceSq <= GetInnerRadius() * GetInnerRadius())
    {
        return false;
    }
    // For a squad ability the outer test measures from the squad's position instead of the
    // member's, so one straggler does not decide by its own distance. The inner test above has
    // already used the member's own.
    if (m_squadAbility)
    {
        Target squad;
        squad.SetSquad(m_squad);
        distanceSq = Math::LengthSq(squad.GetPosition() - target.GetPosition());
    }
    return distanceSq > GetOuterRadiusSqr() && ClaimsEntity(member, target);
}

void AbilityMoveToState::Update(const std::vector<Entity*>& members)
{
    std::vector<uint32_t> newcomers;
    // With reissue off and 4 already in m_ordered, newcomers 4 and 7 give an order for 7 alone,
    // and m_ordered becomes 4, 7. With reissue on both are ordered and the list stays as it was.
    for (uint32_t id : GetNewcomers())
    {
        if (GetReissue() || std::find(m_ordered.begin(), m_ordered.end(), id) == m_ordered.end())
        {
            newcomers.push_back(id);
        }
    }
    if (!GetReissue())
    {
        for (uint32_t id : newcomers)
        {
            AddOrdered(id);
        }
    }
    if (!newcomers.empty())
    {
        OrderMove(newcomers, GetTarget(), 0.0f);
    }
    CommonMoveToState::Update(members);
}

void AbilityMoveToState::SaveTo(WorldCommandWriteStream& stream) const
{
    CommonMoveToState::SaveTo(stream);
    stream.Transfer(GetTarget(), GetReissue(), GetInnerRadius(), GetOuterRadius(), m_squadAbility,
                    m_lineOfFire, savedmembers::Wrap<savedmembers::Id>(m_ordered));
}

void AbilityMoveToState::LoadFrom(WorldCommandReadStream& stream)
{
    CommonMoveToState::LoadFrom(stream);
    Target target;
    bool reissue = false;
    float inner = 0.0f;
    float outer = 0.0f;
    std::vector<savedmembers::Id> ordered;
    // The order of the fields must match SaveTo. The base's values pass through locals because
    // they are reached by its setters.
    stream.Transfer(target, reissue, inner, outer, m_squadAbility, m_lineOfFire, ordered);
    SetTarget(target);
    SetReissue(reissue);
    SetRadii(outer);
    SetInnerRadius(inner);
    m_ordered = savedmembers::Unwrap<uint32_t>(ordered);
}

void AbilityMoveToState::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("AbilityMoveToState");
    static const Dictionary::Key s_casters = keyedCRCEntry::s_dictionary.GetKey("Casters");
    static const Dictionary::Key s_id = keyedCRCEntry::s_dictionary.GetKey("Ent ID");
    static const Dictionary::Key s_squad = keyedCRCEntry::s_dictionary.GetKey("Squad Abil");
    PushCRCSection(block, s_section);
    CommonMoveToState::GetSyncToken(block);
    if (m_casters != nullptr)
    {
        PushCRCSection(block, s_casters);
        for (uint32_t id : *m_casters)
        {
            AddCRCValue(block, s_id, id);
        }
        PopCRCSection(block);
    }
    else
    {
        AddCRCComment(block, "No Casters");
    }
    AddCRCValue(block, s_squad, m_squadAbility);
    PopCRCSection(block);
}
