#pragma once

// The interface's attachment of a visual: the link between the visual and the UI entity it
// shows. The visual owns it (Visual::SetUI); the mirror makes a new one when an entity's
// visual is registered or swapped and clears its entity before the entity goes.

#include "engine/math/matrix.h"
#include "game/viz/visual.h"

class UIEntity;

class UIAnimator : public Visual::UI
{
public:
    UIAnimator(Visual* visual, UIEntity* entity) : m_visual(visual), m_entity(entity) {}
    // Its entity's link is cleared when it is this one.
    ~UIAnimator() override;

    Visual* GetVisual() const { return m_visual; }
    UIEntity* GetEntity() const { return m_entity; }
    void ClearEntity() { m_entity = nullptr; }

    // The visual's current transform; `shown` is an animator visual's shown bit (0x4 of its
    // flags), true for any other visual.
    Math::Matrix43f GetTransform(bool& shown) const;
    // The link the visual carries; null when it carries none or another kind of attachment.
    static UIAnimator* Of(const Visual* visual);

private:
    Visual* m_visual;
    UIEntity* m_entity;
};
