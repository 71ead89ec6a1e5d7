/*
 * Turns the press, move and release of the order button into a target order or a move with a
 * facing. OnInput drives the state: the press records the target and the press point and suspends
 * movie input, a long enough move starts the facing drag, and the release posts the order. Update
 * runs beside it each frame, drawing the arrow during a drag and ending a press early when a movie
 * took the last input. The state returns to idle only in End, which keeps the suspending and
 * resuming of movie input paired.
 */
#include "game/gamemodui/bindings/orderdragsm.h"

#include <vector>

#include "engine/corvane/player.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/dynamics/worldbounds.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "game/gamemod/simulation/propertybags/uiinfo.h"
#include "game/gamemodui/areaoutline.h"
#include "game/gamemodui/bindings/worldviewactionmap.h"
#include "game/gamemodui/bindings/worldviewcontext.h"
#include "game/gamemodui/commandrequests.h"
#include "game/gamemodui/newselectioncl.h"
#include "game/gamemodui/uianimator.h"
#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uiplayer.h"
#include "game/gamemodui/uisquad.h"
#include "game/gamemodui/uiworld.h"
#include "game/scaleform/sfmoviemanager.h"

namespace
{
// A squared length, so vectors up to 0.001 long count as having no direction.
constexpr float kNoDirectionSq = 0.000001f;
// The five flags combine to 31, passed to the context's leaveModes when a movie takes over the
// press.
constexpr int32_t kLeaveAllModes = 1 | 2 | 4 | 8 | 16;

bool IsInsideWorld(const Math::Vector3f& position)
{
    // The test is on the ground plane: x and z are used and the height y is dropped.
    return GroundDynamicsUtils::IsPointInsideWorld2D({position.x, position.z});
}

bool SelectionContains(const NewSelectionCL* selection, const UIEntity* entity)
{
    // The selection is asked by visual, so the entity is first mapped to one through its animator;
    // without an entity, animator or selection the answer is false.
    const UIAnimator* link = entity != nullptr ? entity->GetAnimator() : nullptr;
    return selection != nullptr && link != nullptr && selection->IsSelected(link->GetVisual());
}
}  // namespace

OrderDragSM::OrderDragSM(const WorldViewContext& context) : m_context(context) {}

// The arrow stays with the outline list, which owns it.
OrderDragSM::~OrderDragSM() = default;

const AreaOutline* OrderDragSM::GetFacingArrow() const
{
    return m_facingArrow;
}

bool OrderDragSM::GetMovePreviewTarget(Math::Vector3f& point, Math::Vector3f& facing) const
{
    // Cleared first, so a caller sees a zero facing on each path but a successful facing drag.
    facing = {};
    if (m_state == kDraggingFacing)
    {
        Math::Vector3f ground;
        if (!WorldView::PickWorldPoint(m_context.selection, ground))
        {
            return false;
        }
        point = m_pressWorld;
        // Left at its full length, unlike the unit direction ComputeOrder gives.
        facing = ground - m_pressWorld;
        return true;
    }
    UITarget target;
    if (!BuildCursorTarget(target) ||
        (target.GetKind() != UITarget::kPosition && target.GetKind() != UITarget::kEntity &&
         target.GetKind() != UITarget::kSquad))
    {
        return false;
    }
    point = target.GetPosition();
    // The point is written even when it lies outside the world, so callers must look at the result
    // before using it.
    return IsInsideWorld(point);
}

bool OrderDragSM::BuildCursorTarget(UITarget& target) const
{
    UIEntity* hovered = WorldView::GetHoveredUIEntity(m_context.selection);
    Math::Vector3f ground;
    // A ground point outside the world is passed on as null, as if the pointer had hit no ground.
    const bool onGround =
        WorldView::PickWorldPoint(m_context.selection, ground) && IsInsideWorld(ground);
    return CommandRequestContext::BuildCursorTarget(hovered, m_context.world,
                                                    onGround ? &ground : nullptr, target);
}

bool OrderDragSM::OnInput(const Plat::InputEvent& event)
{
    const WorldViewActionMap* actions = m_context.actions;
    switch (event.type)
    {
        case Plat::InputEvent_KeyPress:
        {
            if (actions == nullptr || !actions->IsActionEvent(WorldViewActionMap::kOrder, event))
            {
                return false;
            }
            // A press that arrives while another runs ends the old one first, so its suspension of
            // movie input is undone before a new one starts.
            if (m_state != kIdle)
            {
                End();
            }
            if (!BuildCursorTarget(m_target))
            {
                // Nothing has been suspended yet and the state is idle, so refusing the press here
                // leaves nothing to undo.
                return false;
            }
            m_pressPoint = {event.x, event.y};
            const bool hit = WorldView::PickWorldPoint(m_context.selection, m_pressWorld);
            // The facing order posts this point without a further world test, so it is brought
            // inside the world here.
            ClampPositionToWorld(m_pressWorld);
            // Decided at the press and kept, because both the facing test below and the order
            // posted at the release use it.
            m_targetInSelection = SelectionContains(m_context.selection, m_target.GetUIEntity());
            // A facing needs a ground point to turn about, so a press that hit no ground becomes
            // kPressed however the selection looks.
            const bool facing =
                hit && m_context.selection != nullptr &&
                CanOrderWithFacing(m_context.selection->GetSelectedUISquads(), m_targetInSelection);
            m_state = facing ? kPressedWithFacing : kPressed;
            WorldView::SuspendMovieInput(true);
            return true;
        }
        case Plat::InputEvent_MouseMove:
            if (m_state == kPressedWithFacing)
            {
                const Math::Vector2f moved = Math::Vector2f{event.x, event.y} - m_pressPoint;
                // Compares squares to save a root: a move of (0.03, 0.03) gives 0.0018 and stays a
                // press, (0.04, 0.04) gives 0.0032 and starts the drag. Once dragging, moving back
                // towards the press point does not return to kPressedWithFacing.
                if (Math::LengthSq(moved) > kDragThresholdSq)
                {
                    m_state = kDraggingFacing;
                }
                return true;
            }
            // Moves are consumed during a facing drag; in kIdle and kPressed they are left to
            // other handlers.
            return m_state == kDraggingFacing;
        case Plat::InputEvent_KeyRelease:
        {
            if (m_state == kIdle || actions == nullptr ||
                !actions->IsActionEvent(WorldViewActionMap::kOrder, event))
            {
                return false;
            }
            // End resumes the movies' input once the order is posted.
            Math::Vector3f position;
            Math::Vector3f direction;
            // When the pointer is off the world at the release, ComputeOrder fails and the press
            // falls back to a plain order on the target it recorded.
            if (m_state == kDraggingFacing && ComputeOrder(position, direction) &&
                Math::LengthSq(direction) > kNoDirectionSq)
            {
                if (m_context.requests != nullptr)
                {
                    const std::vector<uint32_t> ids = m_context.CommandEntities();
                    m_context.requests->PostMoveCommand(ids, m_pressWorld, direction,
                                                        m_targetInSelection);
                }
                End();
            }
            else
            {
                IssuePlainOrder();
            }
            return true;
        }
        default:
            return false;
    }
}

bool OrderDragSM::ComputeOrder(Math::Vector3f& position, Math::Vector3f& direction)
{
    if (m_state == kDraggingFacing)
    {
        Math::Vector3f point;
        if (!WorldView::PickWorldPoint(m_context.selection, point))
        {
            return false;
        }
        const Math::Vector3f d = point - m_pressWorld;
        // Scales to unit length: an offset of (3, 0, 4) has length 5 and gives (0.6, 0, 0.8). A
        // pointer back on the press point would mean dividing by zero, so the x axis stands in.
        direction = Math::LengthSq(d) > kNoDirectionSq ? d * (1.0f / Math::Length(d))
                                                       : Math::Vector3f{1.0f, 0.0f, 0.0f};
        position = m_pressWorld;
        return true;
    }
    UITarget target;
    if (!BuildCursorTarget(target) || !IsInsideWorld(target.GetPosition()))
    {
        return false;
    }
    position = target.GetPosition();
    direction = {};
    return true;
}

void OrderDragSM::IssuePlainOrder()
{
    if (m_context.requests != nullptr)
    {
        const std::vector<uint32_t> ids = m_context.CommandEntities();
        // The recorded target no longer names anything, so the pointer's present target is used,
        // and if there is none no order is posted.
        if (m_target.GetKind() == ConstUITarget::kNone ||
            m_target.GetKind() == ConstUITarget::kLost)
        {
            UITarget now;
            if (BuildCursorTarget(now))
            {
                m_context.requests->PostTargetCommand(ids, now);
            }
        }
        else if (IsInsideWorld(m_target.GetPosition()))
        {
            m_context.requests->PostTargetCommand(ids, m_target);
        }
    }
    // Reached even when no order was posted, since the press must still give the movies their
    // input back.
    End();
}

void OrderDragSM::End()
{
    // Only a running press has suspended the input, so calling End while idle must not resume it.
    // This makes End harmless to call twice.
    if (m_state != kIdle)
    {
        WorldView::SuspendMovieInput(false);
    }
    m_state = kIdle;
    RemoveFacingArrow();
}

void OrderDragSM::Update()
{
    switch (m_state)
    {
        case kPressedWithFacing:
        {
            const SFMovieManager* movies = SFMovieManager::Instance();
            // The pointer has reached the HUD before the drag began. Modes are left first, then
            // the order is posted; IssuePlainOrder also returns the state to idle, so this happens
            // once per press.
            if (movies != nullptr && movies->DidLastInputHitMovie())
            {
                if (m_context.leaveModes)
                {
                    m_context.leaveModes(kLeaveAllModes);
                }
                IssuePlainOrder();
            }
            break;
        }
        case kDraggingFacing:
            // Called each frame of the drag; it returns at once when the arrow already exists.
            CreateFacingArrow();
            UpdateFacingArrow();
            break;
        default:
            // Idle and plain presses show no arrow, so a leftover one is taken away here.
            RemoveFacingArrow();
            break;
    }
}

bool OrderDragSM::CanOrderWithFacing(const ConstGroupTemp<UISquad>& squads,
                                     bool targetInSelection) const
{
    if (m_context.localPlayer == nullptr)
    {
        return false;
    }
    // The survival mode accepts before any squad is looked at, so even an empty group passes;
    // outside it an empty group is refused.
    if (m_context.IsSurvival())
    {
        return true;
    }
    const uint32_t local = m_context.localPlayer->GetID();
    for (const UISquad* squad : squads)
    {
        if (squad->GetOwner() == nullptr || squad->GetOwner()->GetID() != local)
        {
            return false;
        }
        const UISquadState& state = squad->GetState();
        // Ordering onto the selection itself waives the capability test but not the mobile one: a
        // mobile squad with capability 1 qualifies only when targetInSelection is true.
        if (state.mobile != 0 && (targetInSelection || state.capability == 0))
        {
            return true;
        }
    }
    return false;
}

const UISquad* OrderDragSM::FacingSquad() const
{
    if (m_context.IsSurvival())
    {
        // The hero squad: in the survival mode the local player's orders go to it alone.
        const std::vector<uint32_t> ids = m_context.CommandEntities();
        const UIEntity* first = m_context.uiWorld != nullptr && !ids.empty()
                                    ? m_context.uiWorld->FindUIEntity(ids.front())
                                    : nullptr;
        return first != nullptr ? first->GetSquad() : nullptr;
    }
    const NewSelectionCL* selection = m_context.selection;
    // Squads and loners are counted together: one squad plus one loner makes 2 and gives null. A
    // single loner makes 1 but leaves the squad list empty, which the last test refuses.
    if (selection == nullptr ||
        selection->GetSelectedUISquads().size() + selection->GetSelectedLoners().size() != 1 ||
        selection->GetSelectedUISquads().empty())
    {
        return nullptr;
    }
    const ConstUISquadGroupObs& squads = selection->GetSelectedUISquads();
    return squads[squads.size() - 1];
}

void OrderDragSM::CreateFacingArrow()
{
    if (m_facingArrow != nullptr || m_context.outlines == nullptr)
    {
        return;
    }
    const ModTuning::UIInfo* tuning = GetUITuningBag();
    // The general arrow is the default; it stays in use, with the arc flag and all arc values at
    // 0, when no single squad decides the shape.
    const PropertyBagGroup* blueprint = tuning != nullptr ? tuning->moveFacingArrow : nullptr;
    int32_t arcFlag = 0;
    float range = 0.0f;
    float left = 0.0f;
    float right = 0.0f;
    if (const UISquad* squad = FacingSquad())
    {
        if (squad->GetMembers().empty())
        {
            return;
        }
        // The first member's weapon stands for the whole squad, which is why an empty squad gets
        // no arrow.
        const UIWeaponInfo& weapon = squad->GetMembers()[0]->GetState().weapon;
        // One positive tracking side is enough to switch the arc on; the range and both sides are
        // then passed together.
        if (weapon.trackingLeft > 0.0f || weapon.trackingRight > 0.0f)
        {
            arcFlag = 1;
            range = weapon.maxRange;
            left = weapon.trackingLeft;
            right = weapon.trackingRight;
            const PropertyBagGroup* squadBlueprint = squad->GetBlueprint();
            if (const SquadUIExtInfo* info =
                    squadBlueprint != nullptr ? Query<SquadUIExtInfo>(*squadBlueprint) : nullptr)
            {
                // Squad types with UI info bring their own arrow in place of the general one.
                blueprint = info->facingArrow;
            }
        }
    }
    m_facingArrow = dynamic_cast<AreaOutlineArrow*>(
        CreateAreaOutline(blueprint, *m_context.outlines, arcFlag, range, left, right));
}

void OrderDragSM::UpdateFacingArrow()
{
    Math::Vector3f point;
    // With the pointer off the world the arrow keeps its last direction instead of jumping.
    if (m_facingArrow == nullptr || !WorldView::PickWorldPoint(m_context.selection, point))
    {
        return;
    }
    m_facingArrow->SetOrigin(m_pressWorld);
    m_facingArrow->SetDirection(point - m_pressWorld);
}

void OrderDragSM::RemoveFacingArrow()
{
    if (m_facingArrow != nullptr && m_context.outlines != nullptr)
    {
        // The outline list owns the arrow, so it is destroyed through the list. The pointer is
        // cleared afterwards so that the next drag creates a new arrow.
        DestroyAreaOutline(*m_context.outlines, m_facingArrow);
    }
    m_facingArrow = nullptr;
}
