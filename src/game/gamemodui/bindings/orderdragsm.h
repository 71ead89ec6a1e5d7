#pragma once

// The world view's order action (the second mouse button). A click orders the selection onto
// what was under the pointer at the press (a unit, a squad or the ground); a press on the
// ground dragged beyond 0.05 of the screen orders a move to the press point facing the drag,
// while a facing arrow on the ground shows the direction (only for selections that may take
// a facing). The HUD movies' input is suspended from the press to the end; a pointer that
// reaches the HUD before the drag threshold turns the press into a plain order at once.
// Plain record of the world view; UI thread.

#include <cstdint>

#include "engine/math/vector.h"
#include "engine/platform/input.h"
#include "game/gamemodui/uigroups.h"
#include "game/gamemodui/uitarget.h"

class AreaOutline;
class AreaOutlineArrow;
class UISquad;
struct WorldViewContext;

class OrderDragSM
{
public:
    enum State : int32_t
    {
        kIdle = 0,
        kPressed = 1,            // no facing possible
        kPressedWithFacing = 2,  // a facing possible once the pointer moves far enough
        kDraggingFacing = 3,
    };
    // A drag longer than 0.05 of the screen, squared.
    static constexpr float kDragThresholdSq = 0.0025f;

    // The context outlives the sub-machine.
    explicit OrderDragSM(const WorldViewContext& context);
    ~OrderDragSM();
    OrderDragSM(const OrderDragSM&) = delete;
    OrderDragSM& operator=(const OrderDragSM&) = delete;

    // True when the event was consumed; a press on nothing that may be targeted is not.
    bool OnInput(const Plat::InputEvent& event);
    // Per frame, in every state of the world view.
    void Update();
    // Back to idle (resuming movie input when a press was running) and the arrow removed; the
    // press's target is kept until the next press.
    void End();
    bool IsActive() const { return m_state != kIdle; }
    int32_t GetState() const { return m_state; }
    const AreaOutline* GetFacingArrow() const;
    // The move the cover preview shows: outside a facing drag the position of what an order
    // would target now (only inside the world) and no facing; while a facing is dragged, the
    // press point and the vector from it to the ground under the pointer. False without one.
    bool GetMovePreviewTarget(Math::Vector3f& point, Math::Vector3f& facing) const;

    // The order of a release without a facing: the press's target (or, when that is gone,
    // whatever is under the pointer now), posted only inside the world; then End.
    void IssuePlainOrder();
    // Dragging a facing: the press point and the unit direction towards the pointer's world
    // point (false when the pointer is off the world). Otherwise the target under the pointer
    // inside the world and no direction.
    bool ComputeOrder(Math::Vector3f& position, Math::Vector3f& direction);
    // Whether the selected squads may be given a facing: every one the local player's, and
    // one mobile that either is ordered onto itself or none of whose members has the moving
    // default capability 1. Always in the survival mode; never without a local player.
    bool CanOrderWithFacing(const ConstGroupTemp<UISquad>& squads, bool targetInSelection) const;
    void CreateFacingArrow();
    void UpdateFacingArrow();
    void RemoveFacingArrow();

    const ConstUITarget& GetTarget() const { return m_target; }
    const Math::Vector2f& GetPressPoint() const { return m_pressPoint; }
    const Math::Vector3f& GetPressWorld() const { return m_pressWorld; }
    bool IsTargetInSelection() const { return m_targetInSelection; }

private:
    // The order target under the pointer, built into `target` (which keeps its value where
    // the pointer shows nothing new); true when it is a point, entity or squad.
    bool BuildCursorTarget(UITarget& target) const;
    // The squad whose weapon shapes the facing arrow: the hero squad in the survival mode,
    // else the last selected squad when one object is selected.
    const UISquad* FacingSquad() const;

    const WorldViewContext& m_context;
    int32_t m_state = kIdle;
    Math::Vector2f m_pressPoint;
    Math::Vector3f m_pressWorld;
    UITarget m_target;
    bool m_targetInSelection = false;
    AreaOutlineArrow* m_facingArrow = nullptr;  // owned by the outline list
};
