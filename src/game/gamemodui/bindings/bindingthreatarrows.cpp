/*
 * Stores a single wish for an arrow and copies it into the arrow panel on each Update. The setters
 * touch only the members, so a wish made between updates takes effect at the next one, and a newer
 * wish replaces the older target entirely. The target is kept as an id and resolved anew each
 * time, so no entity or squad pointer outlives a call.
 */
#include "game/gamemodui/bindings/bindingthreatarrows.h"

#include <utility>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/simulation/queries/squadleaderqueries.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/uigroupconversions.h"

namespace
{
// A function-local static is built on first use, so a finder can be set whatever the order of
// static initialisation. All bindings share it.
BindingThreatArrows::PanelFinder& Finder()
{
    static BindingThreatArrows::PanelFinder finder;
    return finder;
}
}  // namespace

BindingThreatArrows::BindingThreatArrows(BindingHost* host) : Binding(host) {}

void BindingThreatArrows::SetPanelFinder(PanelFinder finder)
{
    Finder() = std::move(finder);
}

bool BindingThreatArrows::IsActive(const BindingUpdateContext& /*context*/)
{
    return true;
}

void BindingThreatArrows::SetSquadArrow(uint32_t squadId, bool show, bool inward, bool blue)
{
    m_targetKind = kSquadTarget;
    m_targetId = squadId;
    m_active = show;
    m_inward = inward;
    m_blue = blue;
}

void BindingThreatArrows::SetEntityArrow(uint32_t entityId, bool inward, bool blue)
{
    m_targetKind = kEntityTarget;
    m_targetId = entityId;
    m_active = true;
    m_inward = inward;
    m_blue = blue;
}

// Writes out only when it returns true; the caller must not read the position otherwise.
bool BindingThreatArrows::FindTargetPosition(const BindingUpdateContext& context,
                                             Math::Vector3f& out) const
{
    const World* world = context.GetWorld();
    if (world == nullptr)
    {
        return false;
    }
    if (m_targetKind == kEntityTarget)
    {
        const Entity* entity = GetLiveEntityById(m_targetId, world);
        if (entity == nullptr)
        {
            return false;
        }
        out = entity->GetPosition();
        return true;
    }
    const Squad* squad = GetSquadById(m_targetId, world);
    if (squad == nullptr)
    {
        return false;
    }
    // A squad whose members are all gone has no place to point at: it counts as gone.
    for (const uint32_t member : squad->GetMemberIDs())
    {
        if (GetLiveEntityById(member, world) != nullptr)
        {
            out = GetSquadPosition(*squad);
            return true;
        }
    }
    return false;
}

void BindingThreatArrows::Update(const BindingUpdateContext& context)
{
    // The first call yields the stored function and the second pair of brackets runs it. The test
    // comes first because calling an empty std::function throws.
    ThreatArrowPanelTarget* panel = Finder() ? Finder()() : nullptr;
    if (panel == nullptr)
    {
        return;
    }
    if (m_active)
    {
        Math::Vector3f position;
        if (FindTargetPosition(context, position))
        {
            panel->SetArrowTarget(position);
            // The two flags are opposites, so one arrow is wanted at a time: blue asks for the
            // objective arrow, otherwise the threat arrow.
            panel->SetObjectiveWanted(m_blue);
            panel->SetInward(m_inward);
            panel->SetThreatWanted(!m_blue);
            return;
        }
        // The target is gone, so the objective arrow is cleared along with the threat arrow below.
        // m_active stays set, and the arrow returns if the id resolves again.
        panel->SetObjectiveWanted(false);
    }
    // Without a wish the objective arrow is the objectives binding's to set and clear.
    panel->SetInward(false);
    panel->SetThreatWanted(false);
}
