#pragma once

// The world view's selection by the select action (the first mouse button): a click selects
// what was under the pointer when the press began, with the modifier it adds or removes that
// unit's squad, a double-click selects every unit of its kind on screen, and a press held
// while the pointer moves draws a box whose contents replace the selection (or join it with
// the modifier). The cancel action during a box drops it. While a box is drawn the HUD movies'
// input is suspended. Plain record of the world view; UI thread.

#include <cstdint>

#include "engine/math/colour.h"
#include "engine/math/shapes.h"
#include "engine/math/vector.h"
#include "engine/platform/input.h"

struct WorldViewContext;

class BoxSelectSM
{
public:
    enum State : int32_t
    {
        kIdle = 0,
        kPressed = 1,  // no drag yet
        kDragging = 2,
    };

    // The context outlives the sub-machine.
    explicit BoxSelectSM(const WorldViewContext& context);

    // True when the event was consumed.
    bool OnInput(const Plat::InputEvent& event);
    // Per frame, while the world view is idle or drags a selection: the pre-selection follows
    // the pointer (idle) or the box (dragging).
    void Update();
    void BeginDrag(const Math::Vector2f& start);
    // Only while dragging: the box spans from the drag start to the cursor.
    void UpdateBox();
    // The box empties and movie input resumes; the pre-selection is left to the caller.
    void EndDrag();

    bool IsActive() const { return m_state != kIdle; }
    int32_t GetState() const { return m_state; }
    // Set: a click or box that pre-selects nothing leaves the selection as it is.
    void SetStickySelection(bool on) { m_stickySelection = on; }
    bool GetStickySelection() const { return m_stickySelection; }

    // What the world-view panel draws while dragging, in normalised screen coordinates.
    const Math::Rect2f& GetBox() const { return m_box; }
    const Math::Vector2f& GetDragStart() const { return m_dragStart; }
    const Math::Colour& GetBoxColour() const { return m_boxColour; }
    const Math::Colour& GetBoxFillColour() const { return m_boxFillColour; }
    // Kept here for the panel's own drawing; not read by the selection.
    const Math::Rect2f& GetViewRect() const { return m_viewRect; }
    void SetViewRect(const Math::Rect2f& rect) { m_viewRect = rect; }

private:
    static Math::Rect2f EmptyBox();
    bool OnRelease(const Plat::InputEvent& event);
    bool Held(int32_t action) const;
    bool Is(int32_t action, const Plat::InputEvent& event) const;
    // Unless sticky selection keeps the selection for an empty pre-selection; true when the
    // pre-selection went into the selection.
    bool Commit(bool replace);
    // With the advanced sub-selection every selected squad is active.
    void SubSelectAll();
    void TraceBoxCommit() const;

    const WorldViewContext& m_context;
    Math::Rect2f m_viewRect{0.0f, 1.0f, 0.0f, 1.0f};
    bool m_stickySelection = true;
    int32_t m_state = kIdle;
    Math::Colour m_boxColour{252, 236, 89, 255};   // 0xFF59ECFC
    Math::Colour m_boxFillColour{119, 98, 0, 38};  // 0x26006277
    Math::Vector2f m_dragStart;
    Math::Rect2f m_box = EmptyBox();
};
