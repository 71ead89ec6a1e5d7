#pragma once

// A squad's formation (squad extension 7, on squads whose blueprint has "squad_formation_ext"),
// in its least form until the movement subsystem brings real formations: the heading the
// formation is turned to, the mark that keeps the destination spots of the members, and one
// fixed arrangement. Slot 0 (the leader) stands at the formation's point; slots 1, 2, ... stand
// in pairs behind it, left and right by turns, 2 units apart across and 2 units back per pair.
//
// A formation blueprint can override the squad's own (SetFormation, until ResetFormation): the
// extension keeps the formation group and the heading angle it was set at, and tells the
// squad (event 16) so that a moving squad re-forms.
//
// Sync token: the base's entries, then "Type: SquadFormationExt": "Heading.x", "Heading.z",
// "PreserveSpots", and while an override is set "OverrideFormation" (the group's id) and
// "OverrideAngle". Saved in the data chunk "SQFM" (version 2; version 1 has no override) with
// the same fields: the override's group id (0xFFFFFFFF for none) and angle.

#include <cstdint>
#include <memory>

#include "engine/corvane/controller/squadextension.h"
#include "engine/math/vector.h"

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

    // The offset of a slot from the formation's point on x and z, turned to the heading.
    Math::Vector2f GetSlotOffset(uint32_t slot) const;
    // The same offset in formation space (+y forward, +x right), not turned.
    Math::Vector2f GetFormationSpaceOffset(uint32_t slot) const;
    // The heading's angle from +z towards +x, in [0, 2 pi).
    float GetFormationAngle() const;

private:
    Math::Vector2f m_heading{0.0f, 1.0f};
    bool m_preserveSpots = false;
    const PropertyBagGroup* m_override = nullptr;
    float m_overrideAngle = 0.0f;
};
