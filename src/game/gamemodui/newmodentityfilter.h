#pragma once

// Which unit visuals the in-game UI may pick, hover and select: the modes the selection sets
// before each query, the narrowing of a drag-box result to its best-ranked candidates, the
// merge of a new selection into the current one and the completion of a group to whole squads.
// Scripts make entities and squads unselectable; those flags are kept by id and dropped once
// their object has left the mirror. UI thread.

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "engine/math/vector.h"
#include "engine/platform/recursivemutex.h"
#include "game/gamemodui/selectionvisibility.h"
#include "game/gamemodui/uientityfilter.h"

class UIEntity;
class UIPlayer;
class UIWorldLookup;
class Visual;
class VisualGroupTemp;

class NewModEntityFilter : public UIEntityFilter
{
public:
    // The modes as the selection sets them.
    enum Mode : int32_t
    {
        Mode_MarkSelection = 0,
        Mode_DragBox = 1,
        Mode_OnScreenOwn = 2,
        Mode_SameType = 3,
        Mode_UnderPointer = 4,
        Mode_PickTarget = 5,
        Mode_ControlGroup = 6,
        Mode_None = 8,
    };

    // `lookup` resolves strategic points and tells which flagged objects still exist.
    NewModEntityFilter(const UIWorldLookup* lookup, SelectionWorldView world);

    // The local player's record; null for an observer.
    void SetLocalPlayer(const UIPlayer* player) { m_localPlayer = player; }
    // Whether the simulation's squad of that id has an unconscious member (checked between
    // steps); unset answers false.
    void SetUnconsciousTest(std::function<bool(uint32_t squadID)> test);
    // The allied band-box switch of the UI script state; scripts set it from their threads.
    void SetAlliedBandBoxSelection(bool on);
    bool IsAlliedBandBoxSelection() const;

    // Script flags: selectable false adds the id, true removes it.
    void SetEntitySelectable(uint32_t entityID, bool selectable);
    void SetSquadSelectable(uint32_t squadID, bool selectable);
    bool IsEntityFlaggedUnselectable(uint32_t entityID) const;
    bool IsSquadFlaggedUnselectable(uint32_t squadID) const;
    // Drops the flags of objects the mirror no longer holds; SetMode does it too.
    void DropGoneFlags();
    size_t GetFlagCount() const
    {
        return m_unselectableEntities.size() + m_unselectableSquads.size();
    }

    // UIEntityFilter
    void SetMode(int32_t mode) override;
    void ResetMode() override { m_mode = Mode_None; }
    int32_t GetMode() const { return m_mode; }
    void SetLineOfSightTest(bool enabled) override { m_lineOfSightTest = enabled; }
    void SetViewPoint(const Math::Vector3f& position) override { m_viewPoint = position; }
    bool AcceptVisual(const Visual* visual) const override;
    int32_t GetSelectionRank(const Visual* visual) const override;
    void FilterBoxResult(VisualGroupTemp& group) const override;
    void MergeSelection(VisualGroupTemp& current, const VisualGroupTemp& fresh) const override;
    void CompleteGroup(VisualGroupTemp& group) const override;
    void SetKeepAllRanks(bool keep) override { m_keepAllRanks = keep; }

    // Erases the group's entries [from, to) one at a time at `from`, telling its observers;
    // answers `from`. A range outside the group is a fatal invariant.
    static size_t EraseFilterCandidates(size_t from, size_t to, VisualGroupTemp& group);

private:
    bool IsSelectable(const UIEntity& entity, bool ownerCheck, bool strictFlags) const;
    bool IsExclusive(const VisualGroupTemp& group) const;
    bool Less(const Visual* a, const Visual* b) const;

    const UIPlayer* m_localPlayer = nullptr;
    int32_t m_mode = Mode_None;
    // Sorted ids of the script's unselectable entities and squads.
    std::vector<uint32_t> m_unselectableEntities;
    std::vector<uint32_t> m_unselectableSquads;
    Math::Vector3f m_viewPoint;
    bool m_lineOfSightTest = false;
    bool m_keepAllRanks = false;

    const UIWorldLookup* m_lookup;
    SelectionWorldView m_world;
    std::function<bool(uint32_t)> m_unconscious;
    bool m_alliedBandBox = false;  // guarded by m_alliedMutex
    mutable Plat::RecursiveMutex m_alliedMutex;
};
