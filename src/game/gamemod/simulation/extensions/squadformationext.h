#pragma once

// A squad's formation (squad extension 7, on squads whose blueprint has "squad_formation_ext").
//
// The formation: the "formation_bag" of the squad's cover formation table entry for the cover
// type most members stand in (chosen again each step after the tuning's wait times), unless a
// formation blueprint overrides it (SetFormation, until ResetFormation). Its spot rows give the
// offsets of each element's spots; a squad without a formation bag falls back to one fixed
// arrangement: slot 0 at the formation's point, slots 1, 2, ... in pairs behind it, left and
// right by turns, 2 units apart across and 2 units back per pair.
//
// The elements: DistributeElements spreads the members over the four elements by the squad's
// "squad_distribution_bag" row for its size and elects each element's leader and the squad
// leader (the members' element extensions keep the result). It runs when a member joins or
// leaves, and at the next step after a change asks for it.
//
// The heading the formation is turned to is kept here; the override keeps its group and the
// heading angle it was set at and tells the squad (event 16) so that a moving squad re-forms.
//
// Sync token: the base's entries, then "Type: SquadFormationExt": "Heading.x", "Heading.z",
// "PreserveSpots", while an override is set "OverrideFormation" (the group's id) and
// "OverrideAngle", then "needs recalc", "form timer", "form want timer" and "CurrentFormation"
// (the group's id, 0xFFFFFFFF for none). Saved in the data chunk "SQFM" (version 3; version 1
// has no override, version 2 none of the last four) with the same fields.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/corvane/controller/squadextension.h"
#include "engine/math/vector.h"

class Entity;
class FormationBag;
class PropertyBagGroup;
struct SquadExtensionEntry;

class SquadFormationExt : public SquadExtension
{
public:
    explicit SquadFormationExt(SquadController& controller);
    static std::unique_ptr<Extension> Make(SquadController& controller,
                                           const SquadExtensionEntry& entry);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "SquadFormationExt"; }
    // Events 4 (the step), 5 and 6 (a member joined or left).
    void OnEvent(const SimEvent& event) override;
    void GetSyncToken(CRCBlock& block) const override;
    void SaveExt(fs::Chunky& chunky) const override;
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    // The heading on x and z, normalised; (0, 1) until it is first turned.
    const Math::Vector2f& GetHeading() const { return m_heading; }
    // Turns the formation to the heading; a heading not finite or of length 0 is ignored.
    void SetHeading(const Math::Vector2f& heading);
    bool GetPreserveFormationSpots() const { return m_preserveSpots; }
    void SetPreserveFormationSpots(bool preserve) { m_preserveSpots = preserve; }

    // The squad event that tells a formation change.
    static constexpr int32_t kFormationChangedEvent = 16;
    // Overrides the formation with a formation blueprint (group type 2) and sends the event;
    // the override flag's change is handed to OnOverrideChanged.
    void SetFormation(const PropertyBagGroup* formation);
    // Back to the squad's own formation.
    void ResetFormation();
    const PropertyBagGroup* GetOverrideFormation() const { return m_override; }
    bool IsOverridden() const { return m_override != nullptr; }
    float GetOverrideAngle() const { return m_overrideAngle; }
    // The override flag changed: the destination spots are laid out anew.
    void OnOverrideChanged();

    // The squad's formation extension (spawnhelpers.h's GetSquadFormationExt), else null.
    static SquadFormationExt* OfSquad(const Squad* squad);

    // The formation the squad stands in: the override's bag when set, else the current one;
    // null when the squad has no formation bag.
    const FormationBag* GetFormation() const;
    const PropertyBagGroup* GetCurrentFormationGroup() const { return m_current; }
    // The formation group of the cover type (the override when set); null when none has a bag.
    const PropertyBagGroup* GetFormationGroupForCoverType(int32_t coverType) const;

    // Spreads the members over the elements and elects the leaders.
    void DistributeElements();
    bool GetNeedsRecalc() const { return m_needsRecalc; }
    void SetNeedsRecalc() { m_needsRecalc = true; }
    static constexpr int32_t kFormTimerIdle = 2147483647;
    int32_t GetFormTimer() const { return m_formTimer; }
    // The step's formation choice by the members' prevailing cover type.
    void UpdateFormationChoice();

    // The offset of a slot from the formation's point on x and z, turned to the heading.
    Math::Vector2f GetSlotOffset(uint32_t slot) const;
    // The same offset in formation space (+y forward, +x right), not turned.
    Math::Vector2f GetFormationSpaceOffset(uint32_t slot) const;
    // The first `count` offsets of the element's spots in formation space: the anchor, then
    // each further spot relative to it; the fixed arrangement's slots for element 0 without a
    // formation bag, none for other elements then.
    std::vector<Math::Vector2f> GetElementOffsets(int32_t element, size_t count) const;
    // The heading's angle from +z towards +x, in [0, 2 pi).
    float GetFormationAngle() const;

private:
    Math::Vector2f m_heading{0.0f, 1.0f};
    bool m_preserveSpots = false;
    const PropertyBagGroup* m_override = nullptr;
    float m_overrideAngle = 0.0f;
    bool m_needsRecalc = false;
    int32_t m_formTimer = kFormTimerIdle;
    int32_t m_formWantTimer = 0;
    const PropertyBagGroup* m_current = nullptr;
};
