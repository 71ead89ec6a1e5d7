/*
 * On each update this picks at most one unit, the selected entity or else the first member of a
 * squad, and keeps an arrow outline on the ground in step with its position, heading and firing
 * arc. Update decides whether an arc should show, ShowArcFor creates, rebuilds or moves the
 * outline, and RemoveArc destroys it and forgets its owner. The host's list owns the outline and
 * the binding keeps a bare pointer to it, so LiveOutline looks that pointer up in the list before
 * it is used.
 */
#include "game/gamemodui/bindings/bindingfacingupdate.h"

#include <memory>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemodui/areaoutline.h"
#include "game/gamemodui/bindings/bindingcoreactions.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindings/selectionkeyqueries.h"
#include "game/gamemodui/bindingupdatecontext.h"

namespace
{
constexpr int32_t kArcFlag = 1;

bool IsEnemyOfLocal(const BindingUpdateContext& context, uint32_t ownerId)
{
    return GetSelectionKeyQueries().GetRelationship(context.GetWorld(), ownerId,
                                                    context.GetLocalPlayer()) ==
           SelectionKeys::kRelationshipEnemy;
}
}  // namespace

BindingFacingUpdate::BindingFacingUpdate(BindingHost* host) : Binding(host) {}

FacingArc BindingFacingUpdate::ClampArc(const FacingArc& arc)
{
    FacingArc clamped = arc;
    // The test is at 90 while the replacement is 89: a left angle of -120 becomes -89, and -89.5
    // passes unchanged. The right side mirrors this.
    if (clamped.left <= -90.0f)
    {
        clamped.left = -kAngleLimit;
    }
    if (clamped.right >= 90.0f)
    {
        clamped.right = kAngleLimit;
    }
    return clamped;
}

const AreaOutlineArrow* BindingFacingUpdate::GetArcOutline() const
{
    return LiveOutline();
}

AreaOutlineArrow* BindingFacingUpdate::LiveOutline() const
{
    const AreaOutlineList* list = GetHost() != nullptr ? GetHost()->GetAreaOutlines() : nullptr;
    if (m_arcOutline == nullptr || list == nullptr)
    {
        return nullptr;
    }
    // Addresses are compared without touching m_arcOutline, because the list may have destroyed
    // the outline since the last update.
    for (const std::unique_ptr<AreaOutline>& outline : *list)
    {
        if (outline.get() == m_arcOutline)
        {
            return m_arcOutline;
        }
    }
    return nullptr;
}

void BindingFacingUpdate::Update(const BindingUpdateContext& context)
{
    const SelectionKeyQueries& queries = GetSelectionKeyQueries();
    if (const Entity* single = context.GetSelectedEntity())
    {
        if (IsEnemyOfLocal(context, single->GetOwnerID()) || queries.IsMoving(*single))
        {
            RemoveArc();
        }
        else
        {
            ShowArcFor(*single);
        }
        // A selected entity settles the matter alone; the squads below are not looked at, even
        // when it gets no arc.
        return;
    }
    const bool survival = GetCoreActionQueries().IsSurvivalGame();
    if (survival || !context.GetActiveSquads().empty())
    {
        // A survival game follows the local hero's squad even with nothing selected. Otherwise
        // front() relies on the check above that the list is not empty.
        const Squad* squad = survival
                                 ? GetCoreActionQueries().FindLocalHeroSquad(
                                       context.GetWorld(), CoreActions::GetLocalPlayer(context))
                                 : context.GetActiveSquads().front();
        const World* world = context.GetWorld();
        if (squad != nullptr && world != nullptr && !IsEnemyOfLocal(context, squad->GetOwnerID()))
        {
            const std::vector<uint32_t>& members = squad->GetMemberIDs();
            const Entity* first = members.empty() ? nullptr : world->GetEntityFromID(members[0]);
            if (first == nullptr || queries.IsMoving(*first) ||
                queries.HasHunkeringUnconsciousMember(*squad))
            {
                RemoveArc();
            }
            else
            {
                ShowArcFor(*first);
            }
        }
        return;
    }
    RemoveArc();
}

void BindingFacingUpdate::ShowArcFor(const Entity& entity)
{
    FacingArc arc;
    if (!GetSelectionKeyQueries().GetFacingArc(entity, arc))
    {
        RemoveArc();
        return;
    }
    // Clamping comes before the comparison below because the outline was made with clamped angles:
    // a raw 90 against a stored 89 would rebuild it on every update.
    arc = ClampArc(arc);
    AreaOutlineList* list = GetHost() != nullptr ? GetHost()->GetAreaOutlines() : nullptr;
    if (list == nullptr)
    {
        return;
    }
    AreaOutlineArrow* outline = LiveOutline();
    if (outline != nullptr && m_arcOwnerId != entity.GetID())
    {
        // Another unit's arc goes; this unit's comes in a later frame.
        RemoveArc();
        return;
    }
    // The outline keeps its angles from its creation: changed angles make a new one.
    if (outline != nullptr &&
        (outline->GetRange() != arc.range || outline->GetLeftAngle() != arc.left ||
         outline->GetRightAngle() != arc.right))
    {
        // After this removal the call goes on and builds the replacement at once, unlike the
        // change of owner above.
        RemoveArc();
        outline = nullptr;
    }
    if (outline == nullptr)
    {
        AreaOutline* made = CreateAreaOutline(GetSelectionKeyQueries().GetFacingArcBlueprint(),
                                              *list, kArcFlag, arc.range, arc.left, arc.right);
        outline = dynamic_cast<AreaOutlineArrow*>(made);
        if (outline == nullptr)
        {
            // A blueprint that describes no arrow shows nothing.
            DestroyAreaOutline(*list, made);
            return;
        }
        m_arcOutline = outline;
        m_arcOwnerId = entity.GetID();
    }
    // Position and heading are refreshed on every call, so a turning unit keeps its outline. The
    // heading is scaled by the range: (0, 0, 1) with range 40 gives (0, 0, 40).
    outline->SetOrigin(entity.GetPosition());
    outline->SetDirection(entity.GetHeading() * arc.range);
}

void BindingFacingUpdate::RemoveArc()
{
    if (AreaOutlineList* list = GetHost() != nullptr ? GetHost()->GetAreaOutlines() : nullptr)
    {
        // Passing LiveOutline() instead of the stored pointer keeps an outline that already left
        // the list from being destroyed twice.
        DestroyAreaOutline(*list, LiveOutline());
    }
    m_arcOutline = nullptr;
    m_arcOwnerId = 0;
}
