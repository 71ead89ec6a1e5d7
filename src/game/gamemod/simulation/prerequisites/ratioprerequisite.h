#pragma once

// The requirement chosen by its values rather than its template: what the owner's player has
// against what it is about to make (the caller's subject). Modes:
// 0 count: at least B complete entities of the blueprint per A ("structure_name",
//   "entity_blueprint_name"); with only an entity type ("entity_type", a name of
//   "type_unit_class") the player's entities of that type, complete or not;
// 1 ratio: the subject while its count, with the one to be made, stays within A/B per complete
//   required structure;
// 2 squad cap: fewer than A squads of the blueprint ("squad_name", "max_squad_cap"), with
//   "check_teammates" counted over the players in the game on the owner's game team;
// 3 cap: fewer than A of the subject (entities, squads, or upgrades applied or in progress).
// With B 0 the test is C < A, else (C + 1) x B <= A x H. Records always hold.

#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"

class AttributesInterface;

class RatioPrerequisite final : public PrerequisiteTempl<PK_Ratio>
{
public:
    enum Mode : int32_t
    {
        kCount = 0,
        kRatio = 1,
        kSquadCap = 2,
        kCap = 3,
    };

    // Reads the keys in their order, each later group overriding the mode of an earlier one.
    explicit RatioPrerequisite(const AttributesInterface& attributes);

    // True when the current entry has the values that make it a ratio requirement.
    static bool IsRatioEntry(const AttributesInterface& attributes);

    bool IsSatisfiedByRecord(const PrerequisiteRecord& record, int32_t reasonFilter,
                             std::vector<LocString>* texts) const override;
    bool IsSatisfiedByOwner(const ConstOwnerPointer& owner, const PropertyBagGroup* subject,
                            int32_t reasonFilter, PrerequisiteCaller caller) const override;
    // Mode 0: the blueprint's screen name; mode 2: string 9109975 with A (a localised number)
    // and the squad's screen name;
    // mode 3: string 38074; otherwise the empty text.
    void GetFailureText(LocString& out, const ConstOwnerPointer& owner) const override;

    Mode GetMode() const { return m_mode; }
    int32_t GetCountA() const { return m_countA; }
    int32_t GetCountB() const { return m_countB; }
    const PropertyBagGroup* GetBlueprint() const { return m_blueprint; }
    // The index in "type_unit_class"; -1 for none.
    int32_t GetEntityType() const { return m_entityType; }
    // For requirements made in code.
    void SetBlueprint(const PropertyBagGroup* blueprint) { m_blueprint = blueprint; }

private:
    Mode m_mode = kCount;
    int32_t m_countA = 10000;
    const PropertyBagGroup* m_blueprint = nullptr;
    int32_t m_countB = 1;
    int32_t m_entityType = -1;
    bool m_checkTeammates = false;
};
