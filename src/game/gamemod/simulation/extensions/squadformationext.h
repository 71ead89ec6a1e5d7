#pragma once

// A squad's formation (squad extension 7, on squads whose blueprint has "squad_formation_ext").
//
// The formation: the "formation_bag" of the squad's cover formation table entry for the cover
// type most members stand in (chosen again each step after the tuning's wait times), unless a
// formation blueprint is forced (SetForcedFormation, until ClearForcedFormation). Its spot rows
// give the offsets of each element's spots; a squad without a formation bag falls back to one fixed
// arrangement: slot 0 at the formation's point, slots 1, 2, ... in pairs behind it, left and
// right by turns, 2 units apart across and 2 units back per pair.
//
// The elements: DistributeElements spreads the members over the four elements by the squad's
// "squad_distribution_bag" row for its size and elects each element's leader and the squad
// leader (the members' element extensions keep the result). It runs when a member joins or
// leaves, and at the next step after a change asks for it.
//
// The formation angle: while the formation keeps its spots (a formation blueprint overrides
// the squad's own, SetForcedFormation) and a member moves, it follows the squad heading each step
// in steps of the formation's symmetry angle (a step renumbers the spots: preferred spots are
// reset) and then turns towards it at most at the formation's turn rate. The same steps set
// each member's spot speed multiplier from its distance to its preferred spot against the mean
// (SumSpotDistances): a member far from its spot catches up, the squad's front leader slows.
// Squad movement gives the members preferred spots and marks them assigned.
//
// A member that joins while the formation keeps its spots and nothing moves makes the squad
// form up where it stands (a squad move to its position and heading). A flank member killed as
// the last of its element sends game event 49 (ElementLostGameEvent).
//
// Sync token: "Type: SquadFormationExt", the base's entries, then "needs recalc", "form timer",
// "form want timer", "preserve formations spots", "formation angle" and "assigned formation
// spots". Saved (so that a resumed game goes on as the uninterrupted one) in the data chunk
// "SQFM" (version 4; version 1 has no override, version 2 none of the timers and the current
// formation, versions 2 and 3 keep the formation angle only while overridden and no assigned
// flag) with the same fields.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/corvane/controller/squadextension.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/formation/formationrecord.h"

class Entity;
class FormationBag;
class PropertyBagGroup;
struct SquadExtensionEntry;

// Game event 49: the killed member's player, its squad and the flank element (2 or 3) it was
// the last member of.
struct ElementLostGameEvent : GameEventSys::Event
{
    static constexpr int32_t kCode = 49;
    ElementLostGameEvent(const Player* owner, uint32_t squad, int32_t element)
        : Event(kCode, owner), squadID(squad), elementID(element)
    {
    }
    uint32_t squadID;
    int32_t elementID;
};

class SquadFormationExt : public SquadExtension, public FormationRecord
{
public:
    explicit SquadFormationExt(SquadController& controller);
    static std::unique_ptr<Extension> Make(SquadController& controller,
                                           const SquadExtensionEntry& entry);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "SquadFormationExt"; }
    // Events 4 (the step), 5 and 6 (a member joined or left), 11.
    void OnEvent(const SimEvent& event) override;
    void GetSyncToken(CRCBlock& block) const override;
    void SaveExt(fs::Chunky& chunky) const override;
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    // The heading on x and z, normalised; (0, 1) until it is first turned.
    const Math::Vector2f& GetHeading() const { return m_heading; }
    // Turns the formation to the heading; a heading not finite or of length 0 is ignored.
    void SetHeading(const Math::Vector2f& heading);
    // The heading's angle from +z towards +x, in [0, 2 pi).
    float GetHeadingAngle() const;
    bool GetPreserveFormationSpots() const { return m_preserveSpots; }
    void SetPreserveFormationSpots(bool preserve) { m_preserveSpots = preserve; }
    // The formation is set up: it keeps its spots (FormationRecord: members' speed multipliers
    // apply).
    bool IsFormationActive() const override { return m_preserveSpots; }
    bool GetAssignedFormationSpots() const { return m_assignedSpots; }
    void SetAssignedFormationSpots(bool assigned) { m_assignedSpots = assigned; }
    // The members keep their preferred spots: assigned and preserved.
    bool IsSpotAssignmentActive() const { return m_assignedSpots && m_preserveSpots; }
    // Every member's preferred spot -1 and spot speed multiplier 1; not assigned.
    void ResetPreferredSpots();
    // The formation angle in radians (turned offsets: formationplacement.h).
    float GetFormationAngle() const { return m_formationAngle; }

    // Forces a formation blueprint (null: clears it). Both ask for a new spread, free the form
    // timer, take the heading's angle as the formation angle and send
    // SimEvent::SE_FormationChanged; a change of the forced state goes to OnOverrideChanged.
    void SetForcedFormation(const PropertyBagGroup* formation);
    // Back to the squad's own formation, as above (also when none was forced).
    void ClearForcedFormation();
    const PropertyBagGroup* GetOverrideFormation() const { return m_override; }
    bool IsOverridden() const { return m_override != nullptr; }
    // The override flag changed: the formation keeps its spots while overridden (preferred
    // spots are reset when that changes).
    void OnOverrideChanged();
    // A squad move to the squad's position facing its heading, so that it forms up in place.
    void IssueReformOrder();

    // The squad's formation extension (spawnhelpers.h's GetSquadFormationExt), else null.
    static SquadFormationExt* OfSquad(const Squad* squad);

    // The formation the squad stands in: the override's bag when set, else the current one;
    // null when the squad has no formation bag.
    const FormationBag* GetFormation() const;
    const PropertyBagGroup* GetCurrentFormationGroup() const { return m_current; }
    // The formation group of the cover type (the override when set); null when none has a bag.
    const PropertyBagGroup* GetFormationGroupForCoverType(int32_t coverType) const;
    // Its formation bag.
    const FormationBag* GetFormationForCoverType(int32_t coverType) const;
    // The formation group for the area at a point: the cover type there (the installed cover
    // queries; none counts as the default cover type) chooses it, the override when set.
    const PropertyBagGroup* GetFormationGroupForArea(const Math::Vector2f& point) const;

    // Spreads the members over the elements and elects the leaders.
    void DistributeElements();
    bool GetNeedsRecalc() const { return m_needsRecalc; }
    void SetNeedsRecalc() { m_needsRecalc = true; }
    static constexpr int32_t kFormTimerIdle = 2147483647;
    int32_t GetFormTimer() const { return m_formTimer; }
    // The step's formation choice by the members' prevailing cover type.
    void UpdateFormationChoice();
    // The step's turn of the formation angle towards the squad heading.
    void UpdateFormationAngle();
    // The step's spot speed multipliers of the members with a preferred spot.
    void UpdateSpotSpeedMultipliers();
    // Exchanges the flanks (and core and support) when the facing (a, b) from `point` finds
    // every flank member on the wrong side; without flank members core and support are
    // exchanged when every support member stands ahead of every core member. Nothing while
    // the formation keeps its spots.
    void FlipElements(const Math::Vector2f& point, const Math::Vector2f& direction);
    // A member was killed (still a member): the last of a flank sends game event 49.
    void OnMemberKilled(const Entity& member);

    // The offset of a slot from the formation's point on x and z, turned to the heading.
    Math::Vector2f GetSlotOffset(uint32_t slot) const;
    // The same offset in formation space (+y forward, +x right), not turned.
    Math::Vector2f GetFormationSpaceOffset(uint32_t slot) const;
    // The first `count` offsets of the element's spots in formation space: the anchor, then
    // each further spot relative to it; the fixed arrangement's slots for element 0 without a
    // formation bag, none for other elements then. Valid until the next call or a change of
    // the formation.
    std::span<const Math::Vector2f> GetElementOffsets(int32_t element, size_t count) const;

private:
    Math::Vector2f m_heading{0.0f, 1.0f};
    bool m_preserveSpots = false;
    bool m_assignedSpots = false;
    float m_formationAngle = 0.0f;
    const PropertyBagGroup* m_override = nullptr;
    bool m_needsRecalc = false;
    int32_t m_formTimer = kFormTimerIdle;
    int32_t m_formWantTimer = 0;
    const PropertyBagGroup* m_current = nullptr;

    // Scratch of the step, reused so that it takes no heap memory once warm; not saved and no
    // part of the sync token: the members per cover type, the fixed arrangement's offsets.
    std::vector<int32_t> m_coverTypeCounts;
    mutable std::vector<Math::Vector2f> m_fixedOffsets;
};
