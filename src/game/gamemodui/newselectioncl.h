#pragma once

// The in-game selection: what the player has selected, its active part (the sub-selection), the
// unit under the pointer, the preview of a drag box or click, and the ten control groups with
// the scripts' squad-to-group requests. It works on visuals and keeps the matching UI entities,
// UI squads and entity ids, so that the HUD, the speech manager and scripts can ask about it.
//
// The visual groups are used on the main thread; the id lists (selected, sub-selected, the
// control groups' ids, the scripts' requests, the queue of new entities) and the followed squad
// are guarded by a recursive lock, since scripts and the speech manager read them too. The
// control groups' ids live in the ControlGroups given at construction, which saved games keep.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "engine/base/observable.h"
#include "engine/math/shapes.h"
#include "engine/math/vector.h"
#include "engine/platform/recursivemutex.h"
#include "game/gamemodui/localselection.h"
#include "game/gamemodui/newcamerahittesting.h"
#include "game/gamemodui/uigroups.h"

class CameraInterface;
class ControlGroups;
class UIEntity;
class UIEntityFilter;
class UISquad;
class UIWorld;

namespace Dirt
{
class HeightMirror;
}

// The hit-testing filter that picks the unit under the pointer: the entity filter's best-ranked
// candidate, the nearest among equals, exact hits before inexact ones.
class SelectionFilter : public NewCameraHitTesting::CameraHitTestingFilter
{
public:
    SelectionFilter(UIEntityFilter* filter, float limit) : m_filter(filter), m_bestDistance(limit)
    {
    }

    int32_t Classify(const Visual& visual) override;
    // Whether the candidate became the best.
    bool Consider(const Visual* visual, bool exact, float distance);
    bool Accept(const Visual& visual, int32_t kind, float distance) override
    {
        return Consider(&visual, kind == NewCameraHitTesting::kPreciseRay, distance);
    }
    ~SelectionFilter() override = default;

    Visual* GetBest() const { return m_best; }

private:
    UIEntityFilter* m_filter;
    float m_bestDistance;
    int32_t m_bestRank = -1;
    Visual* m_best = nullptr;
    bool m_bestExact = true;
};

class NewSelectionCL : public LocalSelection,
                       public ast::Observable<INewSelectionObserver>,
                       public ast::ContainerObserver<const Visual*>
{
public:
    static constexpr size_t kControlGroupCount = 10;
    // Updates a script's squad-to-group request waits for its squad.
    static constexpr uint32_t kPreAssignmentWait = 1200;
    // Two recalls of an already selected group closer than this centre the camera on it.
    static constexpr double kRecallCentreSeconds = 0.25;

    using Visuals = std::span<Visual* const>;

    // Any of the pointers may be null: without a hit tester or camera nothing is picked.
    NewSelectionCL(NewCameraHitTesting::Record* hitTester, CameraInterface* camera,
                   UIEntityFilter* filter, UIWorld* uiWorld, ControlGroups& groupIds);
    ~NewSelectionCL() override;
    NewSelectionCL(const NewSelectionCL&) = delete;
    NewSelectionCL& operator=(const NewSelectionCL&) = delete;

    // Hooks of the surroundings: the UI clock in seconds (a steady clock by default; never the
    // simulation's), the camera move onto a point (with interpolation), the pointer's screen
    // position (0 to 1) and the terrain that picking rays stop at.
    void SetClock(std::function<double()> nowSeconds) { m_clock = std::move(nowSeconds); }
    void SetCentreCamera(std::function<void(const Math::Vector3f&)> centre)
    {
        m_centreCamera = std::move(centre);
    }
    void SetPointer(const Math::Vector2f& screen) { m_pointer = screen; }
    // The mean position of the selected units; false when none has a position.
    bool GetSelectionCentre(Math::Vector3f& out) const;
    void SetGround(const Dirt::HeightMirror* ground) { m_ground = ground; }
    void SetPickingEnabled(bool enabled) { m_pickingEnabled = enabled; }
    void SetAdvancedSubSelection(bool on) { m_advancedSubSelection = on; }
    bool IsAdvancedSubSelection() const { return m_advancedSubSelection; }

    // Changes of the selection
    void Select(Visuals visuals);
    void SelectEntities(const ConstUIEntityGroupTemp& entities);
    void SubSelect(Visuals visuals);
    void SubSelectEntities(const ConstUIEntityGroupTemp& entities);
    void AddEntity(const UIEntity* entity);
    void AddSquad(const UISquad* squad);
    void RemoveEntity(const UIEntity* entity);
    void RemoveSquad(const UISquad* squad);
    // True when it added the squad.
    bool ToggleSquad(const UISquad* squad);
    void SelectSameTypeOnScreen(Visual* visual);
    void ClearSelection();

    // The preview of a click or drag box; each answers whether the preview holds anything.
    bool PreviewVisual(Visual* visual);
    bool PreviewBox(const Math::Rect2f& screenRect);
    void CommitPreview(bool replace);
    void ClearPreview() { m_preview.Clear(); }
    const ConstVisualGroupObs& GetPreview() const { return m_preview; }

    // Picking. Virtual so that a view without a camera can answer for the pointer.
    virtual Visual* PickUnderCursor(int32_t mode);
    virtual bool GroundPointUnderCursor(Math::Vector3f& point);
    const ConstVisualGroupObs& GetOnScreenVisuals();

    // Queries; gone objects answer false or nothing.
    const ConstVisualGroupObs& GetSelection() const { return m_selection; }
    const ConstVisualGroupObs& GetSubSelection() const { return m_subSelection; }
    bool IsSelected(const Visual* visual) const;
    bool IsSquadSelected(const UISquad* squad) const;
    bool IsGroupSelected(const ConstVisualGroupTemp& group) const;
    bool IsEntitySubSelected(const UIEntity* entity) const;
    bool IsSquadSubSelected(const UISquad* squad) const;
    bool IsIDSelected(uint32_t entityID) const;
    const ConstUIEntityGroupObs& GetSelectedUIEntities() const { return m_selectedEntities; }
    const ConstUISquadGroupObs& GetSelectedUISquads() const { return m_selectedSquads; }
    const ConstUIEntityGroupObs& GetSelectedLoners() const { return m_selectedLoners; }
    std::vector<int32_t> GetControlGroupsOfSquad(const UISquad* squad) const;
    const Visual* GetHoveredVisual() const { return m_hover.Get(); }
    uint32_t GetHoveredEntityID() const;

    // LocalSelection (copies taken under the lock)
    std::vector<uint32_t> GetSelectedSquadIDs() const override;
    std::vector<uint32_t> GetSelectedEntityIDs() const override;
    int32_t GetSelectedUnitCount() const override;

    // Control groups
    void AssignControlGroup(size_t index, Visuals visuals);
    void AssignControlGroup(size_t index, std::span<const uint32_t> entityIDs);
    void RecallControlGroup(size_t index);
    // The group, or an empty group for an index beyond the groups.
    const ConstVisualGroupObs& GetControlGroup(size_t index) const;
    size_t GetControlGroupCount() const { return m_groups.size(); }
    // Tried 1 to 9, then 0: the first without members that no script request names; -1 none.
    int32_t FindFreeControlGroup() const;
    // A script's request to put the squad into the group as soon as it exists.
    void SetSquadControlGroup(uint32_t squadID, int32_t index);
    size_t GetPreAssignmentCount() const;

    // The squad joins the selection once it is in the mirror, until all of it is selected.
    void SelectSquadWhenReady(uint32_t squadID);
    // An entity that just appeared: placed into the selection and groups that name it.
    void QueueNewEntity(uint32_t entityID);
    // After a saved game was loaded: the saved groups come back once the mirror has entities.
    void RequestControlGroupRestore() { m_pendingRestore = true; }

    // Per frame, on the main thread.
    void Update();
    // Empties the selection and sub-selection, then updates.
    void Halt();

    // ast::ContainerObserver: the selection's and the sub-selection's changes.
    void OnElementAdded(const Visual* visual) override;
    void OnElementRemoved(const Visual* visual) override;

protected:
    // The unit visuals inside a screen rectangle (0 to 1) through the camera, as the drag box
    // sees them; nothing without a camera. Virtual for a view without one.
    virtual void CollectBoxVisuals(const Math::Rect2f& screenRect, VisualGroupTemp& out);

private:
    struct PreAssignment
    {
        uint32_t squadID;
        int32_t group;
        uint32_t wait;
    };

    void PlaceNewEntities();
    void MarkGroup(VisualGroupObs& group, int32_t mode);
    void RebuildDerived();
    void KeepSubSelectionValid();
    void UpdateHover();
    void RestoreControlGroups();
    void SetGroupVisuals(size_t index, Visuals visuals);
    void StoreGroupIDs(size_t index);
    void AddSquadVisuals(const UISquad* squad, VisualGroupTemp& out) const;
    Visual* VisualOfID(uint32_t entityID) const;
    void NotifyReplaced(bool nonEmpty);
    void NotifyChanged(bool nonEmpty);

    NewCameraHitTesting::Record* m_hitTester;
    CameraInterface* m_camera;
    UIEntityFilter* m_filter;
    UIWorld* m_uiWorld;
    ControlGroups& m_groupIds;

    VisualGroupObs m_selection;
    VisualGroupObs m_subSelection;
    VisualGroupObs m_preview;
    VisualGroupObs m_onScreen;
    bool m_onScreenStale = true;
    VisualGroupTemp m_exclusion;
    VisualPointerObs m_hover;
    UIEntityGroupObs m_selectedEntities;
    UISquadGroupObs m_selectedSquads;
    UIEntityGroupObs m_selectedLoners;
    std::vector<std::shared_ptr<VisualGroupObs>> m_groups;
    double m_lastRecall = -1.0e9;
    bool m_pickingEnabled = true;
    bool m_advancedSubSelection = false;

    mutable Plat::RecursiveMutex m_mutex;  // guards the members below
    std::vector<uint32_t> m_selectedIDs;
    std::vector<uint32_t> m_selectedSquadIDs;
    std::vector<uint32_t> m_subSelectedIDs;
    std::vector<PreAssignment> m_preAssignments;
    std::vector<uint32_t> m_newEntities;
    uint32_t m_hoveredEntity;
    uint32_t m_followedSquad;
    bool m_follow = false;

    bool m_pendingRestore = false;
    std::function<double()> m_clock;
    std::function<void(const Math::Vector3f&)> m_centreCamera;
    Math::Vector2f m_pointer{0.5f, 0.5f};
    const Dirt::HeightMirror* m_ground = nullptr;
};
