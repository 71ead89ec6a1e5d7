#pragma once

// The process's hint points: what scenario scripts point the player at. A hint point marks a
// unit, the first shown member of a scripted group of entities or squads, or a place on the
// ground, optionally with an objective text beside the marker. Besides them the manager keeps
// the blueprint hints, three lists by hint type (0 to 2) of {blueprint, remaining seconds},
// which highlight the HUD button that offers the blueprint (the build-tech binding reads type
// 2 for its squad slots), and the anonymous hint, a timed flag the unload button shows.
//
// Scripts may call from other threads than the UI's: every operation takes the manager's lock
// and a script's wish is only recorded in the hint point's state; the markers are started and
// stopped by Update on the UI thread, once after each simulation step.
//
// A marker on the ground is started and stopped as a terrain action of the running match. The
// rest of a shown marker is kept as a record on its hint point (the marker effect's key, the
// marked entity or squad, the place, the objective text and whether it is open), which the
// world decorators draw; nothing else reads it back.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/corvane/entity/ientityobserver.h"
#include "engine/localizer/locstring.h"
#include "engine/math/vector.h"
#include "engine/platform/recursivemutex.h"
#include "engine/velloc/velloc.h"

class Entity;
class GameInfo;
class ModWorld;
class PropertyBagGroup;
class World;

// The first of the entities (by id) that can carry a marker (spawned and alive): the group's
// leader first, then every member in order; null when none can.
Entity* FindFirstSpawnedEntity(const World& world, const std::vector<uint32_t>& ids);

// What a hint point marks; 3 and 4 are accepted and mark nothing.
enum class HintPointType : int32_t
{
    EGroup = 0,
    SGroup = 1,
    Position = 2,
    Entity = 5,
    Squad = 6,
};

class HintPoint : public IEntityObserver
{
public:
    // What the next update does with the hint point.
    enum State : int32_t
    {
        kNothingPending = 0,
        kRefresh = 1,  // hide, then show
        kShow = 2,
        kHide = 3,
    };
    // Where the objective text of a shown marker stands.
    enum class TextPlace : int32_t
    {
        None = 0,
        OnEntity,
        OnSquad,
        AtPosition,
    };
    // The objective text beside a marker, as the decorators show it.
    struct ObjectiveText
    {
        TextPlace place = TextPlace::None;
        uint32_t targetId = 0;  // entity or squad id
        Math::Vector3f position;
        LocString text;
        bool open = false;  // false once the marker is hidden: the kicker is closing
    };

    HintPoint(HintPointType type, uint32_t targetId, Velloc::RefBase callback, bool visible,
              LocString text, int32_t objectiveId, const Math::Vector3f& position,
              const Math::Vector3f& offset, uint32_t hintId);
    ~HintPoint() override;
    HintPoint(const HintPoint&) = delete;
    HintPoint& operator=(const HintPoint&) = delete;

    // Starts the marker; false (nothing shown) when there is nothing to mark.
    bool Show(ModWorld& world);
    // Stops the marker and closes its text; the hint point then marks nothing.
    void Hide(ModWorld& world);
    // Whether the target still exists (groups: not empty; units: some member alive and
    // spawned); positions always.
    bool IsTargetValid(ModWorld& world) const;

    // Notices of the marked entity.
    void EntityDestroy(Entity& entity) override;
    void EntityFlagChange(Entity& entity, uint32_t changedFlags) override;

    // The state exchange of the update, and the requests of the script side.
    int32_t TakeState() { return m_state.exchange(kNothingPending); }
    void SetState(int32_t state) { m_state.store(state); }
    int32_t GetState() const { return m_state.load(); }

    HintPointType GetType() const { return m_type; }
    uint32_t GetTargetId() const { return m_targetId; }
    uint32_t GetHintId() const { return m_hintId; }
    bool IsVisible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    const Velloc::RefBase& GetCallback() const { return m_callback; }
    const LocString& GetText() const { return m_text; }
    int32_t GetObjectiveId() const { return m_objectiveId; }
    const Math::Vector3f& GetPosition() const { return m_position; }
    const Math::Vector3f& GetOffset() const { return m_offset; }

    // The shown marker: a handle (0 while none plays), its effect key, what it marks and where.
    uint32_t GetMarkerHandle() const { return m_markerHandle; }
    bool IsMarkerPlaying() const { return m_markerHandle != 0; }
    const std::string& GetMarkerKey() const { return m_markerKey; }
    uint32_t GetMarkedEntityId() const { return m_markedEntityId; }
    uint32_t GetMarkedSquadId() const { return m_markedSquadId; }
    const Math::Vector3f& GetMarkerPosition() const { return m_markerPosition; }
    // The entity the hint point follows for its notices (0 none).
    uint32_t GetObservedEntityId() const { return m_observedEntityId.load(); }
    // The last objective text (kept after it closed, with open false).
    const ObjectiveText& GetObjectiveText() const { return m_objectiveText; }

    static bool MarksEntities(HintPointType type);

private:
    void MarkEntity(ModWorld& world, const Entity& entity);
    void OpenText(TextPlace place, uint32_t targetId, const Math::Vector3f& position);

    HintPointType m_type;
    uint32_t m_targetId;
    Velloc::RefBase m_callback;  // kept until the hint point is destroyed
    bool m_visible;
    LocString m_text;
    LocString m_extraTexts[2];  // always empty
    int32_t m_objectiveId;
    Math::Vector3f m_position;
    Math::Vector3f m_offset;
    uint32_t m_hintId;
    uint32_t m_markerHandle = 0;
    uint32_t m_markedEntityId = 0;
    uint32_t m_markedSquadId = 0;
    std::atomic<int32_t> m_state{kNothingPending};
    std::string m_markerKey;
    bool m_markerOnTerrain = false;  // the handle is a terrain action of the running match
    Math::Vector3f m_markerPosition;
    // Written by the notices of the simulation's side as well as by the update.
    std::atomic<uint32_t> m_observedEntityId{0};
    ObjectiveText m_objectiveText;
};

class HintPointManager
{
public:
    static constexpr int32_t kBlueprintHintTypes = 3;
    // The anonymous hint timer while the hint is off.
    static constexpr float kAnonymousHintOff = -12345674.0f;
    // The marker effects.
    static constexpr const char* kHintMarker = "UI/hint_point_00";
    static constexpr const char* kHintTerrainMarker = "UI/hint_point_terrain_00";
    static constexpr const char* kObjectiveMarker = "UI/objective_arrow_00";
    static constexpr const char* kObjectiveTerrainMarker = "UI/objective_arrow_terrain_00";

    // Created on first use, destroyed at exit.
    static HintPointManager& Instance();

    // Hint points (any thread)
    // A new hint point, shown at the next update when the show flag is set; returns its id.
    // No position gives the zero vector.
    uint32_t AddHintPoint(HintPointType type, uint32_t targetId, const Velloc::RefBase& callback,
                          bool visible, const LocString& text, int32_t objectiveId,
                          const std::optional<Math::Vector3f>& position,
                          const Math::Vector3f& offset);
    // Hidden and deleted at the next update; nothing for an unknown id.
    void RemoveHintPoint(uint32_t hintId);
    // Records the visibility wish; the marker follows at the next update.
    void SetHintPointVisible(uint32_t hintId, bool visible);
    void RemoveAllHintPoints();
    // Whether new hint points are shown at once (set initially).
    void SetShowFlag(bool show);
    // The active hint point of that id, null when none; for the decorators and tests. The
    // pointer holds until the next update or reset.
    const HintPoint* FindHintPoint(uint32_t hintId) const;
    HintPoint* FindHintPoint(uint32_t hintId);
    size_t GetHintPointCount() const;
    // The objective texts open beside the active markers, in creation order; a text that
    // closed is no longer among them.
    std::vector<HintPoint::ObjectiveText> GetOpenObjectiveTexts() const;

    // Blueprint hints (UI thread)
    // Updates the seconds of the blueprint's entry in the list of the type, or appends an
    // entry; then marks the build-tech binding for refresh. Nothing for a type outside 0 to 2
    // or a null blueprint. Entries of 0 seconds or less never expire.
    void SetBlueprintHint(int32_t type, const PropertyBagGroup* blueprint, float seconds);
    // Whether the list of the type has an entry for the blueprint.
    bool HasBlueprintHint(int32_t type, const PropertyBagGroup* blueprint) const;
    // Erases the blueprint's entry from the list of the type; nothing when there is none.
    void RemoveBlueprintHint(int32_t type, const PropertyBagGroup* blueprint);

    // Anonymous hint (UI thread)
    void SetAnonymousHintTimer(float seconds);
    float GetAnonymousHintTimer() const;
    bool IsAnonymousHintShown() const { return GetAnonymousHintTimer() != kAnonymousHintOff; }

    // The script tasks, with the script's checks: a bad argument throws the script error
    // (LuaBinding::Exception) with the script's message. "UI_DisplayHint" takes a blueprint
    // group id (-1 refused) that `blueprint` resolves; "UI_RemoveHint" erases the entry.
    void ScriptDisplayHint(int32_t type, int32_t groupId, const PropertyBagGroup* blueprint,
                           float seconds);
    void ScriptRemoveHint(int32_t type, int32_t groupId, const PropertyBagGroup* blueprint);
    void ScriptDisplayAnonymousHint(int32_t type, float seconds);

    // In-game UI (UI thread)
    // Once after each simulation step. The hint points' pending states are acted on only
    // while the match description is given and its HUD-notice switch is clear.
    void Update(ModWorld& world, const GameInfo* matchDescription);
    // When the in-game UI shuts down: every hint point hidden and deleted, every blueprint
    // hint and the anonymous hint gone.
    void Reset(ModWorld& world);

private:
    struct BlueprintHint
    {
        const PropertyBagGroup* blueprint = nullptr;
        float seconds = 0.0f;
    };
    using BlueprintHintList = std::vector<BlueprintHint>;

    HintPointManager() = default;
    BlueprintHintList* FindList(int32_t type);
    // Moves the hint point of that index of the active list to the removal list.
    void MoveToRemoval(size_t index);
    // Hides and deletes every hint point of the removal list.
    void FlushRemoved(ModWorld& world);

    mutable Plat::RecursiveMutex m_mutex;  // guards everything below
    uint32_t m_nextHintId = 1;
    std::vector<std::unique_ptr<HintPoint>> m_active;  // creation order
    bool m_showFlag = true;
    std::vector<std::unique_ptr<HintPoint>> m_removed;
    std::array<BlueprintHintList, kBlueprintHintTypes> m_blueprintHints;
    float m_anonymousHintTimer = kAnonymousHintOff;
};
