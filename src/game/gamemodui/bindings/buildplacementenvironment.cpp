/*
 * Adapts the placement interface to the running game, with each call going to the simulation
 * checks, the animator dispatch, the ghost manager or the host's event cues. A ghost starts in
 * CreateGhostVisual, is moved, coloured and shown through its handle, and ends either in
 * ReleaseGhostVisual or as a plan of the ghost manager. The object holds no ghosts itself, so the
 * caller has to keep the handle and see that it is handed on or released. The UI singleton is
 * looked up on each call that needs it, and its absence is handled there.
 */
#include "game/gamemodui/bindings/buildplacementenvironment.h"

#include <cstdio>
#include <string>
#include <utility>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/scopedcontrollogdisabler.h"
#include "game/gamemod/mod/constructionchecks.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/structureplacement.h"
#include "game/gamemod/mod/visibilityhelpers.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/animator/modactor.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/constructionextinfo.h"
#include "game/gamemod/simulation/propertybags/uiinfo.h"
#include "game/gamemodui/bindings/bindingeventcues.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/commandproxy.h"
#include "game/gamemodui/modghostmanager.h"
#include "game/gamemodui/modui.h"
#include "game/gamemodui/newselectioncl.h"

namespace
{
// Ghost visuals are presentation handles of the animator dispatch (32-bit ids).
bool IsDispatchHandle(uint64_t ghost)
{
    // Handles are passed as 64 bits but the dispatch takes 32. Without the upper limit 0x100000005
    // would be cut down to 5 and act on some other visual. Calls with a handle that fails this
    // test do nothing.
    return ghost != 0 && ghost <= UINT32_MAX;
}

class GameBuildPlacementEnvironment final : public BuildPlacementEnvironment
{
public:
    GameBuildPlacementEnvironment(BindingHost* host, std::function<bool(Math::Vector3f&)> cursor)
        : m_host(host), m_cursor(std::move(cursor))
    {
    }

    bool GetCursorPosition(Math::Vector3f& out) const override
    {
        // A given cursor function replaces the selection entirely: when it returns false there is
        // no second try through the UI.
        if (m_cursor != nullptr)
        {
            return m_cursor(out);
        }
        ModUI* ui = ModUI::Instance();
        NewSelectionCL* selection = ui != nullptr ? ui->GetSelection() : nullptr;
        return selection != nullptr && selection->GroundPointUnderCursor(out);
    }

    int32_t CheckPlacement(const PropertyBagGroup& structure, const ModPlayer* player,
                           const Math::Matrix43f& transform, bool global, bool revealed,
                           const Entity* builder) override
    {
        // Lives until the function returns, so it covers the whole check. The same holds in
        // PlanLine and CheckConstruction.
        const ScopedControlLogDisabler unlogged;
        // The check works on a local copy, so the caller's transform stays as it was whatever the
        // check does with it.
        Math::Matrix43f at = transform;
        return CheckBlueprintPlacement(&structure, {}, player, at, global, revealed, nullptr,
                                       builder);
    }

    bool IsRevealed(const ModPlayer* player, const Math::Vector3f& position) const override
    {
        // Without a player nothing counts as revealed.
        return player != nullptr && IsPositionVisibleToPlayerUnlogged(player, position);
    }

    void PlanLine(const PropertyBagGroup& structure, const ModPlayer* player,
                  const Math::Vector3f& from, const Math::Vector3f& to,
                  std::vector<BuildPlacementSpot>& out) override
    {
        const ScopedControlLogDisabler unlogged;
        std::vector<PlacementRecord> records;
        PlanLinePlacement(from, structure, player, to, true, records);
        // Spots that fail are passed on too, with ok false, so the caller gets the whole line.
        // Entries already in the output stay.
        for (const PlacementRecord& record : records)
        {
            out.push_back({record.transform, record.ok});
        }
    }

    bool CheckConstruction(const CommandIssueProxy* proxy, const ModPlayer* player,
                           const Squad* squad, const Entity* entity,
                           const PropertyBagGroup& structure,
                           std::vector<int32_t>& reasons) override
    {
        const ScopedControlLogDisabler unlogged;
        ConstructionSnapshot snapshot;
        // Stays null without a proxy, which tells the validators that there is no prediction.
        // Otherwise it points at the local snapshot, so it is valid only during this call.
        const ConstructionSnapshot* predicted = nullptr;
        if (proxy != nullptr)
        {
            snapshot.resources = proxy->GetPredictedResources();
            snapshot.population = proxy->GetPredictedPopulation();
            predicted = &snapshot;
        }
        ConstructionReasons found;
        bool ok = false;
        // The squad wins when both a squad and an entity are given; the player's own check runs
        // only when both are null.
        if (squad != nullptr)
        {
            ok = ValidateSquadConstruction(player, squad, &structure, 1, predicted, found);
        }
        else if (entity != nullptr)
        {
            ok = ValidateEntityConstruction(player, entity, &structure, 1, predicted, found);
        }
        else
        {
            ok = ValidateSelfConstruction(player, &structure, 1, predicted, found);
        }
        // Copied whatever the result, so the caller should go by the return value and not by
        // whether the list is empty.
        for (const int32_t code : found)
        {
            reasons.push_back(code);
        }
        return ok;
    }

    uint64_t CreateGhostVisual(const PropertyBagGroup& structure) override
    {
        std::string art;
        // Checked before an id is taken, so a structure without art uses up none.
        if (!ModActor::GetAnimatorName(&structure, art) || art.empty())
        {
            return 0;
        }
        AnimatorDispatch& dispatch = AnimatorDispatch::Instance();
        const uint32_t visual = dispatch.TakePresentationID();
        dispatch.VisualCreate(visual, art, Math::Matrix43f::Identity(), false, {});
        return visual;
    }

    void SetGhostTransform(uint64_t ghost, const Math::Matrix43f& transform) override
    {
        if (IsDispatchHandle(ghost))
        {
            AnimatorDispatch::Instance().SetTransform(static_cast<uint32_t>(ghost), transform,
                                                      false, 0.0f);
        }
    }

    bool SetGhostColour(uint64_t ghost, uint32_t argb) override
    {
        if (!IsDispatchHandle(ghost))
        {
            return false;
        }
        char text[16];
        // Always ten characters and a terminator, which fits the 16 bytes. The zero padding keeps
        // the alpha digits in place: 0xFF becomes 0x000000FF.
        std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(argb));
        AnimatorDispatch::Instance().SetTextVariable(static_cast<uint32_t>(ghost), "ghost_colour",
                                                     text);
        // True means that the handle was valid and the variable was sent, not that the animator
        // reacted to it.
        return true;
    }

    void SetGhostVisible(uint64_t ghost, bool visible) override
    {
        if (IsDispatchHandle(ghost))
        {
            AnimatorDispatch::Instance().SetVisibility(static_cast<uint32_t>(ghost), !visible,
                                                       0xFFFFFFFFu);
        }
    }

    void SetGhostState(uint64_t ghost, const PropertyBagGroup& structure) override
    {
        const ConstructionExtInfo* construction = QueryConstructionExtInfo(structure);
        // A structure without construction info has no state machine or placement state to name,
        // so its ghost keeps the state it has.
        if (IsDispatchHandle(ghost) && construction != nullptr)
        {
            AnimatorDispatch::Instance().SetState(static_cast<uint32_t>(ghost),
                                                  construction->stateMachineName,
                                                  construction->placementState, 0.0f);
        }
    }

    void ReleaseGhostVisual(uint64_t ghost) override
    {
        if (IsDispatchHandle(ghost))
        {
            AnimatorDispatch::Instance().VisualDestroy(static_cast<uint32_t>(ghost));
        }
    }

    // True means that the caller is done with the visual, not that a plan exists: it is also
    // returned when the visual was released here for want of a manager or for another player.
    // False is left for one case, the manager's own player with no plan found for the visual, and
    // nothing is released here then.
    bool AddPlannedStructure(uint32_t player, const PropertyBagGroup& structure, uint64_t ghost,
                             const Math::Matrix43f& transform) override
    {
        ModUI* ui = ModUI::Instance();
        NewModGhostManager* ghosts = ui != nullptr ? ui->GetGhostManager() : nullptr;
        if (ghosts == nullptr)
        {
            // Nobody keeps plans: the visual goes back at once.
            ReleaseGhostVisual(ghost);
            return true;
        }
        ghosts->AddPlannedStructure(player, structure.GetID(), ghost,
                                    GhostTransformFromMatrix(transform));
        // Looking the visual up again is how the outcome is learned; the add call itself is not
        // asked for a result.
        if (ghosts->FindGhostByVisual(ghost) != nullptr)
        {
            return true;
        }
        // Refused outright (another player, a visual in use): it is still the caller's, and
        // nobody else will hand it back.
        if (player != ghosts->GetLocalPlayer())
        {
            ReleaseGhostVisual(ghost);
            return true;
        }
        return false;
    }

    bool AreGhostsHidden() const override
    {
        const ModUI* ui = ModUI::Instance();
        // Without a UI the ghosts count as shown.
        return ui != nullptr && ui->AreGhostsHidden();
    }

    void RaiseEventCue(int32_t cueType) override
    {
        // The cast gives null both for an empty field and for a binding of another type, and the
        // cue is then dropped.
        auto* cues = m_host != nullptr ? dynamic_cast<BindingEventCues*>(
                                             m_host->GetFieldBinding(BindingHostField::EventCues))
                                       : nullptr;
        if (cues == nullptr)
        {
            return;
        }
        EventCueRequest request;
        const ModTuning::UIInfo* tuning = GetUITuningBag();
        if (tuning != nullptr)
        {
            request.info = tuning->GetEventCue(cueType);
        }
        // Set after the tuning entry is copied, so the id is the requested type whatever the entry
        // holds. Without tuning the cue goes out with default info and this id.
        request.info.id = cueType;
        cues->AddCue(request);
    }

private:
    // Not owned, and may be null. Only RaiseEventCue uses it, so the host has to be alive whenever
    // a cue is raised.
    BindingHost* m_host;
    std::function<bool(Math::Vector3f&)> m_cursor;
};
}  // namespace

std::unique_ptr<BuildPlacementEnvironment> MakeDefaultBuildPlacementEnvironment(
    BindingHost* host, std::function<bool(Math::Vector3f&)> cursor)
{
    return std::make_unique<GameBuildPlacementEnvironment>(host, std::move(cursor));
}
