/*
 * Keeps the player's selection and everything derived from it: sub-selection, control groups,
 * hover, and lists of entities, squads and ids. Cursor and box queries run hit tests under a
 * temporary filter mode, and their results reach the selection through Select or by way of a
 * preview and CommitPreview. Changes then go through Update, whose steps run in a fixed order
 * because later ones read what earlier ones built. Groups of visuals serve drawing and queries,
 * while id lists under m_mutex let other threads ask what is selected and let members rejoin when
 * their visuals appear.
 */
#include "game/gamemodui/newselectioncl.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/math/camera.h"
#include "game/gameengine/ui/camerainterface.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/uiextinfo.h"
#include "game/gamemodui/controlgroups.h"
#include "game/gamemodui/uianimator.h"
#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uientityfilter.h"
#include "game/gamemodui/uigroupconversions.h"
#include "game/gamemodui/uisquad.h"
#include "game/gamemodui/uiworld.h"

namespace
{
// The largest finite float, used as the pick distance when the ray meets no terrain.
constexpr float kNoLimit = 3.4028235e38f;

// Sets the filter's mode for one query and puts the previous one back.
class FilterMode
{
public:
    // The mode holds for the lifetime of this object, so it must outlive the query it serves.
    // Scopes should not be nested on one filter: the inner destructor calls ResetMode, which in
    // NewModEntityFilter sets Mode_None and not the outer mode.
    FilterMode(UIEntityFilter* filter, int32_t mode) : m_filter(filter)
    {
        if (m_filter != nullptr)
        {
            m_filter->SetMode(mode);
        }
    }
    ~FilterMode()
    {
        if (m_filter != nullptr)
        {
            m_filter->ResetMode();
        }
    }
    FilterMode(const FilterMode&) = delete;
    FilterMode& operator=(const FilterMode&) = delete;

private:
    UIEntityFilter* m_filter;
};

Visual* VisualOfEntity(const UIEntity* entity)
{
    return entity != nullptr && entity->GetAnimator() != nullptr
               ? entity->GetAnimator()->GetVisual()
               : nullptr;
}

bool IsAlive(const UIEntity& entity)
{
    return (entity.GetState().flags & Entity::EF_Alive) != 0;
}

// Refers to the group's own elements, so the group must outlive the result and stay unchanged
// while it is read.
template <class Group>
NewSelectionCL::Visuals AsVisuals(const Group& group)
{
    return {group.begin(), group.size()};
}

void Fill(VisualGroupTemp& out, NewSelectionCL::Visuals visuals)
{
    out.Clear();
    for (Visual* visual : visuals)
    {
        out.Add(visual);
    }
}

// A linear search, since these id lists keep their order of arrival and are not sorted.
bool Contains(const std::vector<uint32_t>& ids, uint32_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Visuals without an entity are left out, so the result can be shorter than the input.
std::vector<uint32_t> IDsOfVisuals(const ast::ObservableContainer<const Visual*>& visuals)
{
    std::vector<uint32_t> ids;
    for (const Visual* visual : visuals)
    {
        if (const UIEntity* entity = GetUIEntityOfVisual(visual))
        {
            ids.push_back(entity->GetID());
        }
    }
    return ids;
}
}  // namespace

// Tells the hit tester which shape to test for a visual. The filter is asked first, so a refused
// visual costs no geometry test; one without an entity gets the precise ray, and an entity without
// UI info is skipped.
int32_t SelectionFilter::Classify(const Visual& visual)
{
    if (m_filter != nullptr && !m_filter->AcceptVisual(&visual))
    {
        return NewCameraHitTesting::kSkip;
    }
    const UIEntity* entity = GetUIEntityOfVisual(&visual);
    if (entity == nullptr)
    {
        return NewCameraHitTesting::kPreciseRay;
    }
    const UIExtInfo* info = GetUIExtInfoOrNull(entity->GetBlueprint());
    if (info == nullptr)
    {
        return NewCameraHitTesting::kSkip;
    }
    // Multi-unit kinds are found by their footprint, single units by their box.
    switch (info->selectionType)
    {
        case 1:
            return NewCameraHitTesting::kBoundingBox;
        case 2:
            return NewCameraHitTesting::kGroundFootprint;
        default:
            return NewCameraHitTesting::kPreciseRay;
    }
}

bool SelectionFilter::Consider(const Visual* visual, bool exact, float distance)
{
    // Until a candidate has been taken, m_bestDistance acts as a reach limit, and anything beyond
    // it is turned away before it is ranked.
    if (visual == nullptr || (m_best == nullptr && distance > m_bestDistance))
    {
        return false;
    }
    const int32_t rank = m_filter != nullptr ? m_filter->GetSelectionRank(visual) : 0;
    // A higher rank wins whatever the distance: rank 30 at 35 units displaces rank 10 at 20 units.
    bool take = rank > m_bestRank;
    if (!take)
    {
        take = exact ? m_bestExact && distance <= m_bestDistance
                     : m_bestExact || distance < m_bestDistance;
    }
    if (take)
    {
        m_best = const_cast<Visual*>(visual);
        m_bestRank = rank;
        m_bestDistance = distance;
        m_bestExact = exact;
    }
    return take;
}

NewSelectionCL::NewSelectionCL(NewCameraHitTesting::Record* hitTester, CameraInterface* camera,
                               UIEntityFilter* filter, UIWorld* uiWorld, ControlGroups& groupIds)
    : m_hitTester(hitTester),
      m_camera(camera),
      m_filter(filter),
      m_uiWorld(uiWorld),
      m_groupIds(groupIds),
      m_hoveredEntity(Entity::InvalidID),
      m_followedSquad(Squad::InvalidID),
      m_clock(
          []
          {
              // A steady clock cannot jump back when the system time is changed, so the gap
              // between two recalls is never negative.
              return std::chrono::duration<double>(
                         std::chrono::steady_clock::now().time_since_epoch())
                  .count();
          })
{
    // The standard groups exist from the start; SetGroupVisuals appends more if a higher index is
    // assigned.
    for (size_t i = 0; i < kControlGroupCount; ++i)
    {
        m_groups.push_back(std::make_shared<VisualGroupObs>());
    }
    // Both groups report to the same two callbacks, OnElementAdded and OnElementRemoved.
    m_selection.AttachObserver(this);
    m_subSelection.AttachObserver(this);
}

NewSelectionCL::~NewSelectionCL()
{
    // Detaches while the object is still whole, so that the groups hold no pointer to it during
    // their own destruction.
    m_selection.DetachObserver(this);
    m_subSelection.DetachObserver(this);
}

// Averages over entities, so visuals without one do not count. Read `out` only when the answer is
// true.
bool NewSelectionCL::GetSelectionCentre(Math::Vector3f& out) const
{
    ConstUIEntityGroupTemp entities;
    for (const Visual* visual : GetSelection())
    {
        if (const UIEntity* entity = GetUIEntityOfVisual(visual))
        {
            entities.Add(entity);
        }
    }
    return GetMeanPosition(entities, out);
}

void NewSelectionCL::OnElementAdded(const Visual* visual)
{
    Notify([visual](INewSelectionObserver& o) { o.OnVisualSelected(visual); });
}

void NewSelectionCL::OnElementRemoved(const Visual* visual)
{
    Notify([visual](INewSelectionObserver& o) { o.OnVisualDeselected(visual); });
}

void NewSelectionCL::NotifyReplaced(bool nonEmpty)
{
    Notify([nonEmpty](INewSelectionObserver& o) { o.OnSelectionReplaced(nonEmpty); });
}

void NewSelectionCL::NotifyChanged(bool nonEmpty)
{
    Notify([nonEmpty](INewSelectionObserver& o) { o.OnSelectionChanged(nonEmpty); });
    // Observers of other threads (the speech manager) attach to the local selection's list.
    NotifySelectionChanged(nonEmpty);
}

Visual* NewSelectionCL::VisualOfID(uint32_t entityID) const
{
    return m_uiWorld != nullptr ? VisualOfEntity(m_uiWorld->FindUIEntity(entityID)) : nullptr;
}

// Replaces the whole selection. `visuals` must not be a view of m_selection or m_subSelection,
// which are cleared here; callers pass a temporary copy.
void NewSelectionCL::Select(Visuals visuals)
{
    m_selection.Clear();
    for (Visual* visual : visuals)
    {
        m_selection.Add(visual);
    }
    m_subSelection.Clear();
    // Runs before the notification, so observers already find the derived lists and the new
    // default sub-selection in place.
    Update();
    NotifyReplaced(!visuals.empty());
}

void NewSelectionCL::SelectEntities(const ConstUIEntityGroupTemp& entities)
{
    VisualGroupTemp visuals;
    CollectVisualsOfUIEntities(entities, visuals);
    Select(AsVisuals(visuals));
}

// Does not call Update, which lets KeepSubSelectionValid use it from inside Update without
// recursion. `visuals` must not be a view of m_subSelection, as that is emptied first.
void NewSelectionCL::SubSelect(Visuals visuals)
{
    m_subSelection.Clear();
    for (Visual* visual : visuals)
    {
        m_subSelection.Add(visual);
    }
    {
        // The ids are published before observers are told, and the lock is released by then.
        const std::lock_guard lock(m_mutex);
        m_subSelectedIDs = IDsOfVisuals(m_subSelection);
    }
    NotifyChanged(!visuals.empty());
}

void NewSelectionCL::SubSelectEntities(const ConstUIEntityGroupTemp& entities)
{
    VisualGroupTemp visuals;
    CollectVisualsOfUIEntities(entities, visuals);
    SubSelect(AsVisuals(visuals));
}

// Update runs even if the entity has no visual. For a squad member it also brings in the living
// squadmates, through MarkGroup.
void NewSelectionCL::AddEntity(const UIEntity* entity)
{
    if (Visual* visual = VisualOfEntity(entity))
    {
        m_selection.Add(visual);
    }
    Update();
}

void NewSelectionCL::AddSquadVisuals(const UISquad* squad, VisualGroupTemp& out) const
{
    if (squad == nullptr)
    {
        return;
    }
    for (const UIEntity* member : squad->GetMembers())
    {
        if (Visual* visual = VisualOfEntity(member))
        {
            out.Add(visual);
        }
    }
}

void NewSelectionCL::AddSquad(const UISquad* squad)
{
    VisualGroupTemp visuals;
    AddSquadVisuals(squad, visuals);
    bool added = false;
    for (Visual* visual : visuals)
    {
        // Add has to stand on the left: with the operands swapped, the first success would
        // short-circuit the rest and leave the other members out.
        added = m_selection.Add(visual) || added;
    }
    if (added)
    {
        Update();
    }
}

void NewSelectionCL::RemoveEntity(const UIEntity* entity)
{
    if (entity == nullptr)
    {
        return;
    }
    // A squad member takes its whole squad along, because Update would complete the squad again
    // from any member left behind.
    if (entity->GetSquad() != nullptr)
    {
        RemoveSquad(entity->GetSquad());
        return;
    }
    if (Visual* visual = VisualOfEntity(entity))
    {
        m_selection.Remove(visual);
    }
    Update();
}

void NewSelectionCL::RemoveSquad(const UISquad* squad)
{
    if (squad == nullptr)
    {
        return;
    }
    // The survivors are collected apart, since Select empties m_selection before it reads its
    // argument. Going through Select also resets the sub-selection and reports a replacement.
    VisualGroupTemp kept;
    bool removed = false;
    for (Visual* visual : m_selection)
    {
        const UIEntity* entity = GetUIEntityOfVisual(visual);
        if (entity != nullptr && entity->GetSquad() == squad)
        {
            removed = true;
        }
        else
        {
            kept.Add(visual);
        }
    }
    if (removed)
    {
        Select(AsVisuals(kept));
    }
}

// Answers whether the squad was added. A partly selected squad counts as not selected, so the
// first toggle completes it and the next one removes it.
bool NewSelectionCL::ToggleSquad(const UISquad* squad)
{
    if (squad == nullptr)
    {
        return false;
    }
    if (IsSquadSelected(squad))
    {
        RemoveSquad(squad);
        return false;
    }
    AddSquad(squad);
    return true;
}

void NewSelectionCL::SelectSameTypeOnScreen(Visual* visual)
{
    VisualGroupTemp set;
    const Math::Camera* camera = m_camera != nullptr ? m_camera->GetCamera() : nullptr;
    if (camera != nullptr)
    {
        // Mode 2 limits the set to the local player's own selectable entities; the scope ends
        // before mode 3 is set below.
        const FilterMode mode(m_filter, 2);
        NewCameraHitTesting::SelectInRect({0.0f, 1.0f, 0.0f, 1.0f}, *camera, m_filter, set);
    }
    if (visual != nullptr && set.Contains(visual))
    {
        std::vector<Visual*> order(set.begin(), set.end());
        // FilterBoxResult compares everything with the first entry in mode 3, so the given visual
        // is moved there: {A, B, C} with C given becomes {C, B, A}.
        std::iter_swap(order.begin(), std::find(order.begin(), order.end(), visual));
        Fill(set, order);
        if (m_filter != nullptr)
        {
            const FilterMode mode(m_filter, 3);
            m_filter->FilterBoxResult(set);
        }
    }
    else
    {
        // A visual outside the on-screen set is selected alone, and a null one clears the
        // selection.
        set.Clear();
        if (visual != nullptr)
        {
            set.Add(visual);
        }
    }
    Select(AsVisuals(set));
}

void NewSelectionCL::ClearSelection()
{
    m_selection.Clear();
    m_subSelection.Clear();
    Update();
}

bool NewSelectionCL::PreviewVisual(Visual* visual)
{
    m_preview.Clear();
    if (visual != nullptr)
    {
        m_preview.Add(visual);
        const UIEntity* entity = GetUIEntityOfVisual(visual);
        const UIExtInfo* info =
            entity != nullptr ? GetUIExtInfoOrNull(entity->GetBlueprint()) : nullptr;
        // An entity of selection type 0 is not previewed, while a visual without an entity is.
        if (info != nullptr && info->selectionType == 0)
        {
            m_preview.Clear();
        }
    }
    return !m_preview.empty();
}

bool NewSelectionCL::PreviewBox(const Math::Rect2f& screenRect)
{
    m_preview.Clear();
    VisualGroupTemp box;
    CollectBoxVisuals(screenRect, box);
    for (Visual* visual : box)
    {
        m_preview.Add(visual);
    }
    return !m_preview.empty();
}

void NewSelectionCL::CollectBoxVisuals(const Math::Rect2f& screenRect, VisualGroupTemp& out)
{
    out.Clear();
    const Math::Camera* camera = m_camera != nullptr ? m_camera->GetCamera() : nullptr;
    if (camera != nullptr)
    {
        // Mode 1 is the drag-box mode. Without a camera the result stays empty.
        const FilterMode mode(m_filter, 1);
        NewCameraHitTesting::SelectInRect(screenRect, *camera, m_filter, out);
    }
}

void NewSelectionCL::CommitPreview(bool replace)
{
    VisualGroupTemp preview;
    // Copied first, because m_preview is cleared before its content is used.
    Fill(preview, AsVisuals(m_preview));
    m_preview.Clear();
    if (replace)
    {
        Select(AsVisuals(preview));
        return;
    }
    // The merge works on a copy, which then replaces the selection. Unlike Select, this path keeps
    // the sub-selection, from which Update drops what is no longer selected. Without a filter the
    // current selection is put back unchanged.
    VisualGroupTemp current;
    Fill(current, AsVisuals(m_selection));
    if (m_filter != nullptr)
    {
        m_filter->MergeSelection(current, preview);
    }
    m_selection.Clear();
    for (Visual* visual : current)
    {
        m_selection.Add(visual);
    }
    Update();
}

// Finds terrain first and uses its distance as the reach for visuals, so the ground can hide what
// lies behind it. The result comes from the SelectionFilter, not from the list of hits.
Visual* NewSelectionCL::PickUnderCursor(int32_t mode)
{
    const Math::Camera* camera = m_camera != nullptr ? m_camera->GetCamera() : nullptr;
    if (!m_pickingEnabled || camera == nullptr || m_hitTester == nullptr)
    {
        return nullptr;
    }
    Math::Rayf ray;
    ray.origin = camera->GetPosition();
    ray.direction = camera->ScreenToWorldDirection(m_pointer);
    bool hit = false;
    Math::Vector3f ground;
    NewCameraHitTesting::PickTerrain(*camera, m_pointer, *m_hitTester, m_ground, hit, ground);
    float limit = kNoLimit;
    if (hit)
    {
        const float dx = ground.x - ray.origin.x;
        const float dy = ground.y - ray.origin.y;
        const float dz = ground.z - ray.origin.z;
        // The straight distance from the camera: an offset of (3, 4, 12) gives the root of 9 + 16
        // + 144, which is 13.
        limit = std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    SelectionFilter filter(m_filter, limit);
    // Must live until PickVisuals is done, as the filter is asked during that call to accept and
    // rank each candidate.
    const FilterMode filterMode(m_filter, mode);
    VisualGroupTemp hits;
    NewCameraHitTesting::PickVisuals(*m_hitTester, ray, hit ? &ground : nullptr, hits, &filter);
    return filter.GetBest();
}

bool NewSelectionCL::GroundPointUnderCursor(Math::Vector3f& point)
{
    // Zeroed up front, so `point` is defined even when picking is disabled or there is no camera.
    point = {};
    const Math::Camera* camera = m_camera != nullptr ? m_camera->GetCamera() : nullptr;
    if (!m_pickingEnabled || camera == nullptr || m_hitTester == nullptr)
    {
        return false;
    }
    bool hit = false;
    NewCameraHitTesting::PickTerrain(*camera, m_pointer, *m_hitTester, m_ground, hit, point);
    return hit;
}

// The list is cached and collected again on the first request after an Update. It is unfiltered.
// Without a camera the last list is returned and stays marked as stale.
const ConstVisualGroupObs& NewSelectionCL::GetOnScreenVisuals()
{
    const Math::Camera* camera = m_camera != nullptr ? m_camera->GetCamera() : nullptr;
    if (m_onScreenStale && camera != nullptr)
    {
        VisualGroupTemp all;
        NewCameraHitTesting::SelectInRect({0.0f, 1.0f, 0.0f, 1.0f}, *camera, nullptr, all);
        m_onScreen.Clear();
        for (Visual* visual : all)
        {
            m_onScreen.Add(visual);
        }
        m_onScreenStale = false;
    }
    return m_onScreen;
}

bool NewSelectionCL::IsSelected(const Visual* visual) const
{
    return visual != nullptr && m_selection.Contains(visual);
}

// Needs every member selected, so a member without a visual makes the answer false. A squad
// without members is not selected either.
bool NewSelectionCL::IsSquadSelected(const UISquad* squad) const
{
    if (squad == nullptr || squad->GetMembers().empty())
    {
        return false;
    }
    for (const UIEntity* member : squad->GetMembers())
    {
        if (!IsSelected(VisualOfEntity(member)))
        {
            return false;
        }
    }
    return true;
}

bool NewSelectionCL::IsGroupSelected(const ConstVisualGroupTemp& group) const
{
    // The emptiness test matters, since all_of answers true for an empty range.
    return !group.empty() && std::all_of(group.begin(), group.end(),
                                         [this](const Visual* v) { return IsSelected(v); });
}

bool NewSelectionCL::IsEntitySubSelected(const UIEntity* entity) const
{
    const Visual* visual = VisualOfEntity(entity);
    return visual != nullptr && m_subSelection.Contains(visual);
}

bool NewSelectionCL::IsSquadSubSelected(const UISquad* squad) const
{
    if (squad == nullptr)
    {
        return false;
    }
    // One member is enough here, whereas IsSquadSelected asks for all of them.
    return std::any_of(squad->GetMembers().begin(), squad->GetMembers().end(),
                       [this](const UIEntity* member) { return IsEntitySubSelected(member); });
}

bool NewSelectionCL::IsIDSelected(uint32_t entityID) const
{
    // Reads the id list and not the visuals, so the mutex is all a caller from another thread
    // needs.
    const std::lock_guard lock(m_mutex);
    return Contains(m_selectedIDs, entityID);
}

std::vector<int32_t> NewSelectionCL::GetControlGroupsOfSquad(const UISquad* squad) const
{
    std::vector<int32_t> out;
    if (squad == nullptr)
    {
        return out;
    }
    for (size_t i = 0; i < m_groups.size(); ++i)
    {
        for (const UIEntity* member : squad->GetMembers())
        {
            const Visual* visual = VisualOfEntity(member);
            if (visual != nullptr && m_groups[i]->Contains(visual))
            {
                out.push_back(static_cast<int32_t>(i));
                // One member is enough to list a group, and leaving the loop keeps its index from
                // appearing twice.
                break;
            }
        }
    }
    return out;
}

uint32_t NewSelectionCL::GetHoveredEntityID() const
{
    const std::lock_guard lock(m_mutex);
    return m_hoveredEntity;
}

std::vector<uint32_t> NewSelectionCL::GetSelectedSquadIDs() const
{
    // Returns a copy made under the lock, so the caller's list is not affected by a later Update.
    const std::lock_guard lock(m_mutex);
    return m_selectedSquadIDs;
}

std::vector<uint32_t> NewSelectionCL::GetSelectedEntityIDs() const
{
    const std::lock_guard lock(m_mutex);
    return m_selectedIDs;
}

int32_t NewSelectionCL::GetSelectedUnitCount() const
{
    const std::lock_guard lock(m_mutex);
    return static_cast<int32_t>(m_selectedIDs.size());
}

// Call with m_mutex held. It overwrites the stored ids with those of the group's present visuals,
// so ids without a visual are lost.
void NewSelectionCL::StoreGroupIDs(size_t index)
{
    m_groupIds.SetGroup(index, IDsOfVisuals(*m_groups[index]));
}

// `visuals` must not be a view of one of the control groups, since the target is cleared and the
// others are changed while it is read. The target's stored ids are left to the caller, because the
// two AssignControlGroup overloads keep different lists.
void NewSelectionCL::SetGroupVisuals(size_t index, Visuals visuals)
{
    // Appends groups up to the index: with 10 groups, index 12 adds three.
    while (m_groups.size() <= index)
    {
        m_groups.push_back(std::make_shared<VisualGroupObs>());
    }
    VisualGroupObs& group = *m_groups[index];
    group.Clear();
    for (Visual* visual : visuals)
    {
        group.Add(visual);
    }
    // A visual belongs to one group at most.
    for (size_t i = 0; i < m_groups.size(); ++i)
    {
        if (i == index)
        {
            continue;
        }
        const size_t before = m_groups[i]->size();
        for (Visual* visual : visuals)
        {
            m_groups[i]->Remove(visual);
        }
        // Ids are rewritten just for groups that lost a visual, so the others keep ids whose
        // visuals are absent.
        if (m_groups[i]->size() != before)
        {
            const std::lock_guard lock(m_mutex);
            StoreGroupIDs(i);
        }
    }
}

void NewSelectionCL::AssignControlGroup(size_t index, Visuals visuals)
{
    // SetGroupVisuals can lock m_mutex again below this, and PlaceNewEntities calls in with it
    // held, so the mutex has to be recursive.
    const std::lock_guard lock(m_mutex);
    SetGroupVisuals(index, visuals);
    StoreGroupIDs(index);
}

void NewSelectionCL::AssignControlGroup(size_t index, std::span<const uint32_t> entityIDs)
{
    const std::lock_guard lock(m_mutex);
    VisualGroupTemp visuals;
    std::vector<uint32_t> ids;
    for (uint32_t id : entityIDs)
    {
        // Drops repeated ids and keeps the order of first appearance: {4, 7, 4} is stored as {4,
        // 7}.
        if (Contains(ids, id))
        {
            continue;
        }
        ids.push_back(id);
        if (Visual* visual = VisualOfID(id))
        {
            visuals.Add(visual);
        }
    }
    SetGroupVisuals(index, AsVisuals(visuals));
    // Members not in the mirror yet keep their place and join when they appear.
    m_groupIds.SetGroup(index, std::move(ids));
}

// Selects a group, or centres the camera on it if it is already selected and the previous recall
// was recent. Members are found by stored id, and squads are extended to their living members.
void NewSelectionCL::RecallControlGroup(size_t index)
{
    if (index >= m_groups.size())
    {
        return;
    }
    const double now = m_clock();
    const double since = now - m_lastRecall;
    // Updated on each valid recall, whichever group it is for, so the gap runs from the last
    // recall of any group.
    m_lastRecall = now;

    VisualGroupTemp visuals;
    UIEntityGroupTemp members;
    {
        const std::lock_guard lock(m_mutex);
        std::vector<uint32_t> squads;
        for (uint32_t id : m_groupIds.GetGroup(index))
        {
            UIEntity* entity = m_uiWorld != nullptr ? m_uiWorld->FindUIEntity(id) : nullptr;
            Visual* visual = VisualOfEntity(entity);
            if (entity == nullptr || visual == nullptr || !IsAlive(*entity))
            {
                continue;
            }
            if (m_filter != nullptr)
            {
                // The filter judges just the stored member. Its living squadmates follow below
                // without being asked for.
                const FilterMode mode(m_filter, 6);
                if (!m_filter->AcceptVisual(visual))
                {
                    continue;
                }
            }
            const UISquad* squad = entity->GetSquad();
            if (squad == nullptr)
            {
                visuals.Add(visual);
                members.Add(entity);
            }
            else if (!Contains(squads, squad->GetID()))
            {
                // Remembers the squad so that further ids from it do not collect its members
                // again. It is noted after the filter test, so a refused member does not stop an
                // accepted one from bringing the squad in.
                squads.push_back(squad->GetID());
                for (const UIEntity* member : squad->GetMembers())
                {
                    Visual* memberVisual = VisualOfEntity(member);
                    if (memberVisual != nullptr && IsAlive(*member))
                    {
                        visuals.Add(memberVisual);
                        members.Add(const_cast<UIEntity*>(member));
                    }
                }
            }
        }
    }
    // The lock has ended here, so the camera callback runs without this function holding it.
    if (!visuals.empty() && IsGroupSelected(visuals) && since < kRecallCentreSeconds)
    {
        Math::Vector3f centre;
        if (m_centreCamera && GetMeanPosition(members, centre))
        {
            m_centreCamera(centre);
        }
        return;
    }
    // A group with nobody left to recall gives an empty set, which clears the selection.
    Select(AsVisuals(visuals));
}

const ConstVisualGroupObs& NewSelectionCL::GetControlGroup(size_t index) const
{
    // A shared empty group, so that a reference can be returned for an index out of range.
    static const VisualGroupObs s_empty;
    return index < m_groups.size() ? *m_groups[index] : s_empty;
}

int32_t NewSelectionCL::FindFreeControlGroup() const
{
    const std::lock_guard lock(m_mutex);
    for (int32_t step = 1; step <= 10; ++step)
    {
        // Tries 1 to 9 and then 0, as step 10 gives 10 % 10 = 0.
        const int32_t index = step % 10;
        // A group that a pending pre-assignment names counts as taken, though its squad has not
        // joined it yet.
        const bool named =
            std::any_of(m_preAssignments.begin(), m_preAssignments.end(),
                        [index](const PreAssignment& p) { return p.group == index; });
        if (!named && static_cast<size_t>(index) < m_groups.size() &&
            m_groups[static_cast<size_t>(index)]->empty())
        {
            return index;
        }
    }
    return -1;
}

// A squad has one pre-assignment at most; a second call changes the group but keeps the wait
// already counted. With a negative index the entry is dropped, without an assignment, once the
// squad is found.
void NewSelectionCL::SetSquadControlGroup(uint32_t squadID, int32_t index)
{
    const std::lock_guard lock(m_mutex);
    for (PreAssignment& p : m_preAssignments)
    {
        if (p.squadID == squadID)
        {
            p.group = index;
            return;
        }
    }
    m_preAssignments.push_back({squadID, index, 0});
}

size_t NewSelectionCL::GetPreAssignmentCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_preAssignments.size();
}

void NewSelectionCL::SelectSquadWhenReady(uint32_t squadID)
{
    const std::lock_guard lock(m_mutex);
    // One squad is followed at a time, so a later call replaces an earlier one. Update adds its
    // members until the whole squad is selected.
    m_followedSquad = squadID;
    m_follow = true;
}

void NewSelectionCL::QueueNewEntity(uint32_t entityID)
{
    const std::lock_guard lock(m_mutex);
    m_newEntities.push_back(entityID);
}

// Puts newly arrived visuals back where their ids are already listed, then serves the
// pre-assignments. Runs at the start of Update, before the id lists are rebuilt from the visuals.
void NewSelectionCL::PlaceNewEntities()
{
    const std::lock_guard lock(m_mutex);
    for (uint32_t id : m_newEntities)
    {
        Visual* visual = VisualOfID(id);
        if (visual == nullptr)
        {
            // The queue is emptied after the loop, so an id without a visual is not tried again
            // unless it is queued anew.
            continue;
        }
        if (Contains(m_selectedIDs, id))
        {
            m_selection.Add(visual);
        }
        if (Contains(m_subSelectedIDs, id))
        {
            m_subSelection.Add(visual);
        }
        for (size_t i = 0; i < m_groups.size(); ++i)
        {
            if (Contains(m_groupIds.GetGroup(i), id))
            {
                m_groups[i]->Add(visual);
            }
        }
    }
    m_newEntities.clear();

    for (size_t i = 0; i < m_preAssignments.size();)
    {
        PreAssignment& p = m_preAssignments[i];
        // Counts this pass before the test below, so an entry whose squad does not appear is
        // dropped on pass number kPreAssignmentWait.
        ++p.wait;
        const UISquad* squad = m_uiWorld != nullptr ? m_uiWorld->FindUISquad(p.squadID) : nullptr;
        if (squad != nullptr && p.group >= 0)
        {
            VisualGroupTemp visuals;
            AddSquadVisuals(squad, visuals);
            AssignControlGroup(static_cast<size_t>(p.group), AsVisuals(visuals));
            // The next entry moves into this index, so `i` advances only when nothing was erased.
            m_preAssignments.erase(m_preAssignments.begin() + static_cast<std::ptrdiff_t>(i));
        }
        else if (squad != nullptr || p.wait >= kPreAssignmentWait)
        {
            m_preAssignments.erase(m_preAssignments.begin() + static_cast<std::ptrdiff_t>(i));
        }
        else
        {
            ++i;
        }
    }
}

void NewSelectionCL::MarkGroup(VisualGroupObs& group, int32_t mode)
{
    if (m_filter == nullptr || group.empty())
    {
        return;
    }
    // Completes the group to whole squads: a selected squad's new members join it.
    const FilterMode filterMode(m_filter, mode);
    // Works on a copy, and just additions are carried back: a visual that CompleteGroup removes
    // from the copy stays in the group.
    VisualGroupTemp complete;
    Fill(complete, AsVisuals(group));
    m_filter->CompleteGroup(complete);
    for (Visual* visual : complete)
    {
        group.Add(visual);
    }
}

// Rebuilds the entity, squad and loner groups from the selected visuals. The ids are written last
// under the lock, so other threads wait only for that part.
void NewSelectionCL::RebuildDerived()
{
    UIEntityGroupTemp entities;
    for (Visual* visual : m_selection)
    {
        if (UIEntity* entity = GetUIEntityOfVisual(visual))
        {
            entities.Add(entity);
        }
    }
    UISquadGroupTemp squads;
    UIEntityGroupTemp loners;
    SplitUIEntitiesBySquad(entities, &squads, &loners);
    m_selectedEntities.Clear();
    for (UIEntity* entity : entities)
    {
        m_selectedEntities.Add(entity);
    }
    m_selectedSquads.Clear();
    for (UISquad* squad : squads)
    {
        m_selectedSquads.Add(squad);
    }
    m_selectedLoners.Clear();
    for (UIEntity* entity : loners)
    {
        m_selectedLoners.Add(entity);
    }
    const std::lock_guard lock(m_mutex);
    m_selectedIDs = CollectUIEntityIds(entities);
    m_selectedSquadIDs.clear();
    for (const UISquad* squad : squads)
    {
        m_selectedSquadIDs.push_back(squad->GetID());
    }
}

void NewSelectionCL::KeepSubSelectionValid()
{
    const bool hadMembers = !m_subSelection.empty();
    // Visuals are gathered first, because removing them inside the loop would change the group
    // being walked.
    std::vector<const Visual*> gone;
    for (const Visual* visual : m_subSelection)
    {
        if (!m_selection.Contains(visual))
        {
            gone.push_back(visual);
        }
    }
    for (const Visual* visual : gone)
    {
        m_subSelection.Remove(visual);
    }
    if (!gone.empty() || hadMembers)
    {
        const std::lock_guard lock(m_mutex);
        m_subSelectedIDs = IDsOfVisuals(m_subSelection);
    }
    // A default is chosen only when something is selected and nothing of the sub-selection
    // remains.
    if (m_selection.empty() || !m_subSelection.empty())
    {
        return;
    }
    VisualGroupTemp sub;
    if (!m_advancedSubSelection && !m_selectedSquads.empty())
    {
        // By default the first selected squad is sub-selected, which is why RebuildDerived has to
        // run first. Members outside the selection are filtered out, as AddSquadVisuals also
        // returns those.
        AddSquadVisuals(m_selectedSquads[0], sub);
        VisualGroupTemp selected;
        for (Visual* visual : sub)
        {
            if (m_selection.Contains(visual))
            {
                selected.Add(visual);
            }
        }
        SubSelect(AsVisuals(selected));
        return;
    }
    // With advanced sub-selection, or with no squad selected, the whole selection becomes the
    // sub-selection.
    Fill(sub, AsVisuals(m_selection));
    SubSelect(AsVisuals(sub));
}

void NewSelectionCL::UpdateHover()
{
    // Two picks are made: mode 0 finds what could be selected, while mode 4 skips the
    // selectability tests, so the hovered id can name an entity that cannot be selected.
    m_hover.Set(PickUnderCursor(0));
    const UIEntity* entity = GetUIEntityOfVisual(PickUnderCursor(4));
    // Taken after both picks, so the lock covers just the store that GetHoveredEntityID reads.
    const std::lock_guard lock(m_mutex);
    m_hoveredEntity = entity != nullptr ? entity->GetID() : Entity::InvalidID;
}

void NewSelectionCL::RestoreControlGroups()
{
    // Waits until the world holds entities, so that the saved ids can be matched to visuals.
    if (!m_pendingRestore || m_uiWorld == nullptr || m_uiWorld->GetLookup().GetEntityCount() == 0)
    {
        return;
    }
    ControlGroups::Groups& saved = ControlGroups::GetPending();
    for (size_t i = 0; i < saved.size(); ++i)
    {
        if (!saved[i].empty())
        {
            AssignControlGroup(i, std::span<const uint32_t>(saved[i]));
        }
    }
    // The saved groups are shared static data; clearing them and the flag makes this happen once.
    saved.clear();
    m_pendingRestore = false;
}

// New visuals and the followed squad come in first, then squads are completed, and then the
// derived lists are built from the result. The sub-selection needs those lists.
void NewSelectionCL::Update()
{
    PlaceNewEntities();
    {
        const std::lock_guard lock(m_mutex);
        if (m_follow && m_uiWorld != nullptr)
        {
            VisualGroupTemp visuals;
            AddSquadVisuals(m_uiWorld->FindUISquad(m_followedSquad), visuals);
            // Adds whichever members have visuals by now, and repeats on later updates while the
            // squad is incomplete.
            for (Visual* visual : visuals)
            {
                m_selection.Add(visual);
            }
        }
    }
    MarkGroup(m_selection, 0);
    {
        const std::lock_guard lock(m_mutex);
        const UISquad* followed =
            m_follow && m_uiWorld != nullptr ? m_uiWorld->FindUISquad(m_followedSquad) : nullptr;
        // Tested after MarkGroup, which may have added the last members. Following ends once every
        // member is selected.
        if (followed != nullptr && IsSquadSelected(followed))
        {
            m_followedSquad = Squad::InvalidID;
            m_follow = false;
        }
    }
    RebuildDerived();
    KeepSubSelectionValid();
    m_onScreenStale = true;
    UpdateHover();
    RestoreControlGroups();
}

// Empties the selection and sub-selection and lets Update bring the rest in line; the control
// groups are not cleared.
void NewSelectionCL::Halt()
{
    m_selection.Clear();
    m_subSelection.Clear();
    Update();
}
