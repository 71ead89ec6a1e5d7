#pragma once

// The threat arrow: scenario scripts mark one unit or squad as a threat (or, in blue, as a
// target of interest) and the screen-edge arrow panel points at it while it lies outside the
// view. The binding is always active; each frame it looks its target up by id and writes the
// arrow panel's target, its inward flag and which of its two arrows is wanted. A target that
// no longer exists hides the arrow and leaves the binding's wish as it was. Main thread.
//
// The arrow panel is reached through `ThreatArrowPanelTarget`: the finder set with
// SetPanelFinder answers the panel of the running HUD (null while there is none, and then the
// binding writes nothing).

#include <cstdint>
#include <functional>

#include "engine/math/vector.h"
#include "game/gamemodui/bindings/binding.h"

// What the threat arrow writes into the screen-edge arrow panel.
class ThreatArrowPanelTarget
{
public:
    virtual ~ThreatArrowPanelTarget() = default;
    virtual void SetArrowTarget(const Math::Vector3f& position) = 0;
    // The objective arrow clip (blue arrow).
    virtual void SetObjectiveWanted(bool wanted) = 0;
    virtual void SetInward(bool inward) = 0;
    // The threat arrow clip.
    virtual void SetThreatWanted(bool wanted) = 0;
};

class BindingThreatArrows : public Binding
{
public:
    enum TargetKind : int32_t
    {
        kEntityTarget = 0,
        kSquadTarget = 1,
    };
    using PanelFinder = std::function<ThreatArrowPanelTarget*()>;

    explicit BindingThreatArrows(BindingHost* host);

    // The finder of the arrow panel for every threat-arrow binding; an empty one finds none.
    static void SetPanelFinder(PanelFinder finder);

    // Binding
    // Always true.
    bool IsActive(const BindingUpdateContext& context) override;
    void Update(const BindingUpdateContext& context) override;

    // The scripts' wishes.
    // A squad's arrow: shown or not, inward or outward, blue or threat.
    void SetSquadArrow(uint32_t squadId, bool show, bool inward, bool blue);
    // An entity's arrow, shown.
    void SetEntityArrow(uint32_t entityId, bool inward, bool blue);
    // No arrow; the target is kept.
    void HideArrow() { m_active = false; }

    bool IsArrowActive() const { return m_active; }
    bool IsInward() const { return m_inward; }
    bool IsBlue() const { return m_blue; }
    int32_t GetTargetKind() const { return m_targetKind; }
    uint32_t GetTargetId() const { return m_targetId; }

private:
    // The target's position when it still exists.
    bool FindTargetPosition(const BindingUpdateContext& context, Math::Vector3f& out) const;

    bool m_active = false;
    bool m_inward = false;
    bool m_blue = false;
    int32_t m_targetKind = kEntityTarget;
    uint32_t m_targetId = 0;
};
