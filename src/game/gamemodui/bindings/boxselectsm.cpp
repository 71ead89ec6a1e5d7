/*
 * Selection works in two steps: a preview held by the selection object follows the pointer or the
 * box, and a release commits that preview. The state goes from idle to pressed to dragging and
 * back to idle, and a click skips the dragging step. Update refreshes the preview while idle or
 * dragging but not while pressed, which is why a plain click commits what was under the pointer at
 * the press. BeginDrag and EndDrag also suspend and resume movie input, so a drag has to finish
 * through EndDrag.
 */
#include "game/gamemodui/bindings/boxselectsm.h"

#include <algorithm>
#include <vector>

#include "engine/corvane/player.h"
#include "engine/debug/trace.h"
#include "game/gamemodui/bindings/worldviewactionmap.h"
#include "game/gamemodui/bindings/worldviewcontext.h"
#include "game/gamemodui/newselectioncl.h"
#include "game/gamemodui/uigroupconversions.h"
#include "game/gamemodui/uiplayer.h"
#include "game/gamemodui/uisquad.h"

namespace
{
// The largest finite float, used by EmptyBox as a bound that screen coordinates do not reach.
constexpr float kLargest = 3.4028235e38f;
}  // namespace

BoxSelectSM::BoxSelectSM(const WorldViewContext& context) : m_context(context) {}

// The order is min x, max x, min y, max y. Each minimum is above its maximum, so the box contains
// no point, unlike a box of zeros, which would still hold the origin.
Math::Rect2f BoxSelectSM::EmptyBox()
{
    return {kLargest, -kLargest, kLargest, -kLargest};
}

bool BoxSelectSM::Held(int32_t action) const
{
    return m_context.actions != nullptr && m_context.actions->IsActionHeld(action);
}

bool BoxSelectSM::Is(int32_t action, const Plat::InputEvent& event) const
{
    return m_context.actions != nullptr && m_context.actions->IsActionEvent(action, event);
}

bool BoxSelectSM::OnInput(const Plat::InputEvent& event)
{
    NewSelectionCL* selection = m_context.selection;
    switch (event.type)
    {
        case Plat::InputEvent_KeyPress:
            // Only an idle machine takes a press. A further select press while pressed or dragging
            // is left unconsumed.
            if (m_state == kIdle && Is(WorldViewActionMap::kSelect, event))
            {
                m_state = kPressed;
                return true;
            }
            return false;
        case Plat::InputEvent_DragBegin:
            if (m_state == kPressed && Held(WorldViewActionMap::kSelect))
            {
                Math::Vector2f start;
                // The drag event comes after the pointer has already moved, so the recorded start
                // is preferred; the current cursor position is only the fallback.
                if (!Plat::Input::GetDragStart(event.key, start.x, start.y))
                {
                    Plat::Input::GetCursorPos(start.x, start.y);
                }
                BeginDrag(start);
                return true;
            }
            return false;
        case Plat::InputEvent_MouseMove:
            if (m_state == kDragging)
            {
                UpdateBox();
                return true;
            }
            return false;
        case Plat::InputEvent_KeyRelease:
            return OnRelease(event);
        case Plat::InputEvent_DoubleClick:
            if (Is(WorldViewActionMap::kSelect, event))
            {
                // A double-click on nothing selectable keeps the selection.
                if (Visual* visual = WorldView::GetMouseOver(selection))
                {
                    selection->SelectSameTypeOnScreen(visual);
                }
                // Back to idle, so the release that follows the double-click finds no press to
                // finish and does not commit the preview over the new selection.
                m_state = kIdle;
                return true;
            }
            return false;
        default:
            return false;
    }
}

bool BoxSelectSM::OnRelease(const Plat::InputEvent& event)
{
    NewSelectionCL* selection = m_context.selection;
    // The modifier counts as it is at the release, not as it was at the press.
    const bool modifier = Held(WorldViewActionMap::kSelectModifier);
    if (m_state == kPressed && Is(WorldViewActionMap::kSelect, event))
    {
        if (modifier)
        {
            // With the modifier the preview is not used: the unit under the pointer now is
            // toggled, so a selected one is removed and another one added.
            const Visual* visual = WorldView::GetMouseOver(selection);
            const UIEntity* entity = GetUIEntityOfVisual(visual);
            if (entity != nullptr)
            {
                if (selection->IsSelected(visual))
                {
                    selection->RemoveEntity(entity);
                }
                else
                {
                    selection->AddEntity(entity);
                }
            }
            SubSelectAll();
        }
        else
        {
            Commit(true);
        }
        m_state = kIdle;
        return true;
    }
    if (m_state != kDragging)
    {
        return false;
    }
    if (Is(WorldViewActionMap::kSelect, event))
    {
        // Brings the box and its preview up to the final cursor position before the commit, as no
        // mouse move need have come just before the release.
        UpdateBox();
        const bool committed = Commit(!modifier);
        if (modifier)
        {
            SubSelectAll();
        }
        EndDrag();
        if (committed)
        {
            TraceBoxCommit();
        }
        return true;
    }
    if (Is(WorldViewActionMap::kCancelDrag, event))
    {
        EndDrag();
        // EndDrag leaves the preview alone, so a cancelled box has to drop it here or its units
        // would stay previewed.
        if (selection != nullptr)
        {
            selection->ClearPreview();
        }
        return true;
    }
    return false;
}

bool BoxSelectSM::Commit(bool replace)
{
    NewSelectionCL* selection = m_context.selection;
    // With sticky selection on, a box over empty ground returns false here and the old selection
    // stays. With it off, the empty preview is committed like any other.
    if (selection == nullptr || (m_stickySelection && selection->GetPreview().empty()))
    {
        return false;
    }
    selection->CommitPreview(replace);
    return true;
}

void BoxSelectSM::SubSelectAll()
{
    NewSelectionCL* selection = m_context.selection;
    if (selection == nullptr || !selection->IsAdvancedSubSelection())
    {
        return;
    }
    std::vector<Visual*> all;
    for (const Visual* visual : selection->GetSelection())
    {
        // GetSelection hands out const visuals while SubSelect is given mutable ones; the copy
        // also keeps the loop apart from the change that SubSelect makes.
        all.push_back(const_cast<Visual*>(visual));
    }
    selection->SubSelect(all);
}

// Counts the local player's squads in the whole selection after the commit, not just those in the
// box: with two squads selected and three more joined by the modifier, it reports five. Without a
// local player it reports 0 squads of player 0.
void BoxSelectSM::TraceBoxCommit() const
{
    const uint32_t playerID = m_context.localPlayer != nullptr ? m_context.localPlayer->GetID() : 0;
    int32_t squads = 0;
    if (m_context.selection != nullptr && m_context.localPlayer != nullptr)
    {
        for (const UISquad* squad : m_context.selection->GetSelectedUISquads())
        {
            squads +=
                squad->GetOwner() != nullptr && squad->GetOwner()->GetID() == playerID ? 1 : 0;
        }
    }
    dbTracef("UI -- box selected %d squads of player %u", squads, playerID);
}

void BoxSelectSM::Update()
{
    NewSelectionCL* selection = m_context.selection;
    if (selection == nullptr)
    {
        return;
    }
    // The pressed state is left out on purpose of the click rule: refreshing the preview here
    // would let it drift to another unit before the release.
    if (m_state == kIdle)
    {
        selection->PreviewVisual(WorldView::GetMouseOver(selection));
    }
    else if (m_state == kDragging)
    {
        UpdateBox();
    }
}

void BoxSelectSM::BeginDrag(const Math::Vector2f& start)
{
    m_dragStart = start;
    // A box of no size at the start point; it grows with the first UpdateBox.
    m_box = {start.x, start.x, start.y, start.y};
    WorldView::SuspendMovieInput(true);
    m_state = kDragging;
}

void BoxSelectSM::UpdateBox()
{
    if (m_state != kDragging)
    {
        return;
    }
    Math::Vector2f cursor;
    Plat::Input::GetCursorPos(cursor.x, cursor.y);
    // Sorted on each axis, so a drag in any direction gives a proper box. From (0.6, 0.2) to (0.3,
    // 0.5) it becomes {0.3, 0.6, 0.2, 0.5}.
    m_box = {std::min(m_dragStart.x, cursor.x), std::max(m_dragStart.x, cursor.x),
             std::min(m_dragStart.y, cursor.y), std::max(m_dragStart.y, cursor.y)};
    if (m_context.selection != nullptr)
    {
        m_context.selection->PreviewBox(m_box);
    }
}

// May also be called when no drag is running, as the wargear binding does on a release: the box is
// then emptied again and the state set to idle, which drops a pending press too.
void BoxSelectSM::EndDrag()
{
    m_box = EmptyBox();
    m_state = kIdle;
    WorldView::SuspendMovieInput(false);
}
