#pragma once

// The state of a structure while it is built (on every entity with "construction_ext"): the
// ticks of construction left (0 for a finished entity), the work builders added this step and
// not yet applied, who built in the last applied step, self-construction, whether its
// impassability is final ("ImpassTypeFinalized": until it is, only light crushers are stopped
// by it, see ModGatherCollisionAttributes), whether builders may add work
// ("ConstructionEnabled"), and the strategic point the structure was built onto, when it is an
// add-on of one. Saved in its own chunk "CNST" with its builders and squads, so that a loaded
// half-built structure goes on where it stood.
//
// Engineers add work (AddConstruction) in their construction state; the work is applied once a
// step (ApplyConstruction). The structure's own building state (StateStructureBuilding) applies
// it while it runs; a structure begun without it (a test, a structure not placed through the
// plans) has the step's work applied in the extension's own execution step, which runs from
// BeginConstruction until the construction is complete.
//
// Builders stand at construction spots: one per construction synch point of the blueprint's
// "marker_ext", each held by at most one builder (saved and in the sync token with the rest).

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/corvane/controller/entityextension.h"
#include "engine/math/matrix.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"

class PropertyBagGroup;
class Squad;

class ConstructionExt : public EntityExtension
{
public:
    explicit ConstructionExt(EntityController& controller);
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "ConstructionExt"; }
    // The step (4): self-construction's tick of work, then the step's work applied (see
    // above).
    void OnEvent(const SimEvent& event) override;
    // The base's entries, then "Type: ConstructionExt": "ConstructionLeft" (int),
    // "ConstructionToApply", "ConstructionEnabled", "SelfConstruct", "ImpassTypeFinalized".
    void GetSyncToken(CRCBlock& block) const override;
    void SaveExt(fs::Chunky& chunky) const override;
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    // Ticks of construction left; never below 0.
    float GetConstructionLeft() const { return m_constructionLeft; }
    void SetConstructionLeft(float left);
    bool HasConstructionLeft() const { return m_constructionLeft > 0.0f; }
    // Builders may add work only while construction is enabled (from its start to its end).
    bool IsConstructionEnabled() const { return m_constructionEnabled; }
    void SetConstructionEnabled(bool enabled) { m_constructionEnabled = enabled; }
    // Construction begun and work left: what engineers may still build on.
    bool IsConstructionInProgress() const { return m_constructionEnabled && HasConstructionLeft(); }

    // Building
    // The blueprint's "cost_ext" time (ticks) through entity modifier 4: 1 for at most 1, else
    // truncated; 0 without "cost_ext".
    int32_t GetBuildTime() const;
    // 1 when nothing is left or the build time is 0 or less; else 1 - left / build time.
    float GetProgress() const;
    // Enables construction with the whole build time left; a structure with health starts at
    // the "building_info" tuning's "start_health_percent" of its maximum and its weapons off.
    void BeginConstruction();
    // The structure builds itself at one tick a step.
    void StartSelfConstruction();
    // The structure takes over a construction under way: it builds itself from here on, from
    // where its builders left it.
    void SwitchToSelfConstruction();
    bool IsSelfConstructing() const { return m_selfConstruct; }
    // A builder's work for this step (null: self-construction). Ignored for no amount, a
    // structure not alive and spawned or not enabled. With "max_engineers" builders this step
    // already, a further one adds nothing; otherwise the n-th builder of the step (from 0) adds
    // amount × max(0, 1 − "build_decrease" × n). The owner's build-time cheat finishes at once.
    void AddConstruction(const Entity* builder, float amount);
    // The step's whole ticks of work taken off what is left (the fraction carried over);
    // health grows with it. True when construction is finished (or was already).
    bool ApplyConstruction();
    // Finishes the construction at once (a structure not in the world finishes when placed).
    void CompleteNow();
    float GetConstructionToApply() const { return m_constructionToApply; }
    // The builders of this step so far and those of the last applied step, by entity id.
    const std::vector<uint32_t>& GetCurrentBuilders() const { return m_currentBuilders; }
    const std::vector<uint32_t>& GetLastBuilders() const { return m_lastBuilders; }
    // A builder stops working; the last one leaving is told as game event 63 (its squad still
    // has a conscious member) or 84.
    void RemoveBuilder(const Entity& builder);
    // Whether an engineer of that blueprint builds structures of this one: one of the
    // structure's "construction_menus" is among the engineer's.
    static bool CanBlueprintBuild(const PropertyBagGroup* structure,
                                  const PropertyBagGroup* engineer);

    // The squad that placed the structure and the squad made with it from the bag's
    // "on_construction_squad" (set by the plan code); null when none or once gone.
    Squad* GetBuilderSquad() const;
    // Its id, kept after the squad is gone; Squad::InvalidID when none placed it.
    uint32_t GetBuilderSquadID() const { return m_builderSquadID; }
    void SetBuilderSquad(const Squad* squad);
    Squad* GetOnConstructionSquad() const;
    void SetOnConstructionSquad(const Squad* squad);
    // Killed while unfinished: the on-construction squad dies with it, and the owner gets the
    // cost back by progress (ComputeStructureRefund), the builder squad its slot item and its
    // energy by the same share, with game event 5.
    void RefundUnfinished();

    // Construction spots
    // The builder keeps a spot it holds while the spot's cell stays blocked for it; otherwise
    // it takes the free spot nearest to it whose cell has its clearance and no other occupant.
    // False when it gets none (or the structure has no spots).
    bool ClaimConstructionSpot(const Entity& builder);
    // Every spot the builder holds is free again.
    void ReleaseConstructionSpots(const Entity& builder);
    // The world transform of the builder's spot (the marker's, then the structure's); false when
    // it holds none.
    bool GetConstructionSpotTransform(const Entity& builder, Math::Matrix43f& out) const;
    size_t GetConstructionSpotCount() const { return m_spotBuilders.size(); }

    // The strategic point this structure is an add-on of; null when none or once it is gone.
    const Entity* GetTiedEntity() const;
    void SetTiedEntity(const Entity* point);

    // An entity made whole starts final; a building placed for construction clears it until
    // its footprint is settled. A change refreshes the entity's collision proxy.
    bool IsImpassTypeFinalized() const { return m_impassTypeFinalized; }
    void SetImpassTypeFinalized(bool finalized);

private:
    // The "Build" animator variable; the impassability becomes final once the progress reaches
    // the bag's "crushability_threshold".
    void SetConstructionProgress(float progress);
    // The bag's "on_construction_start_actions" (the first work) or "on_construction_actions"
    // (completed), on the structure by the structure.
    // The blueprint's state machine takes its construction state (`done`: the finished one).
    void SetConstructionAnimatorState(bool done) const;
    void RunActions(bool completed) const;
    // The blueprint's gift to the owner and, for a "retreat_target", the owner's preferred
    // retreat target.
    void GrantCompletionRewards() const;
    void OnConstructionComplete(bool silent);
    void SendEvent(int32_t code, uint32_t squad) const;
    // The spot's world position; false for an index without a marker.
    bool GetSpotPosition(size_t spot, Math::Vector3f& out) const;
    bool GetSpotTransform(size_t spot, Math::Matrix43f& out) const;
    // The spot's cell lets the builder stand there (its clearance, and no occupant: the builder
    // itself counts only with `builderCounts`); a cell outside the grid never does.
    bool IsSpotCellFree(size_t spot, const Entity& builder, bool builderCounts) const;

    float m_constructionLeft = 0.0f;
    bool m_impassTypeFinalized = true;
    bool m_constructionEnabled = false;
    bool m_selfConstruct = false;
    bool m_completePending = false;
    float m_constructionToApply = 0.0f;
    std::vector<uint32_t> m_currentBuilders;  // this step's, in order of their work
    std::vector<uint32_t> m_lastBuilders;     // the last applied step's
    uint32_t m_tiedEntityID = 0;              // Entity::InvalidID when tied to nothing
    uint32_t m_builderSquadID = 0;            // Squad::InvalidID when none
    uint32_t m_onConstructionSquadID = 0;     // Squad::InvalidID when none
    std::vector<uint32_t> m_spotBuilders;     // per spot, Entity::InvalidID when free
};

// The entity's ConstructionExt, or null.
const ConstructionExt* GetEntityConstructionExt(const Entity& entity);
ConstructionExt* GetEntityConstructionExt(Entity& entity);
// True when the entity's ConstructionExt has construction left; false without one.
bool IsEntityUnderConstruction(const Entity& entity);
// True when the entity has a ConstructionExt whose impassability is not final yet.
bool IsEntityImpassPending(const Entity& entity);
