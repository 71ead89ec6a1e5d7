#pragma once

// The validations that test what an entity is: its armour type, one of its unit types, its
// race. A squad passes when every member does (an empty squad passes); other target kinds and
// an unknown type or race fail. The owner plays no part.
//
//   <types\targets\has_unit_type> { unit_type = "hero" }          -- family "type_unit_class"
//   <types\targets\has_armour_type> { armour_type = "vehicle" }   -- family "type_armour"
//   <types\targets\has_race_type> { race = "racebps\vendrake" }   -- a race blueprint

#include <cstdint>
#include <string_view>

#include "game/gamemod/simulation/actions/targetvalidation.h"

class PropertyBagGroup;

class HasArmourTypeTargetValidation : public TargetValidation
{
public:
    static constexpr size_t kMaxNameLength = 63;

    HasArmourTypeTargetValidation() : TargetValidation(TV_HasArmourType) {}
    // The armour type of that index (blueprint loaders build it so).
    explicit HasArmourTypeTargetValidation(int32_t armourType)
        : TargetValidation(TV_HasArmourType), m_armourType(armourType)
    {
    }

    // The entity's TypeExt carries the armour type.
    bool Check(const ConstOwnerPointer& owner, const ConstTarget& target) const override;
    // "armour_type"; an unknown name leaves -1 without a message.
    void Load(AttributesInterface& attributes, uint32_t depth) override;

    int32_t GetArmourType() const { return m_armourType; }

private:
    int32_t m_armourType = -1;
};

class HasUnitTypeTargetValidation : public TargetValidation
{
public:
    static constexpr size_t kMaxNameLength = 63;

    HasUnitTypeTargetValidation() : TargetValidation(TV_HasUnitType) {}

    // The entity's blueprint "type_ext" lists the unit type.
    bool Check(const ConstOwnerPointer& owner, const ConstTarget& target) const override;
    // "unit_type"; an unknown name leaves -1 with the content error "unit_type %s doesn't
    // exist".
    void Load(AttributesInterface& attributes, uint32_t depth) override;

    int32_t GetUnitType() const { return m_unitType; }

private:
    int32_t m_unitType = -1;
};

class HasRaceTypeTargetValidation : public TargetValidation
{
public:
    HasRaceTypeTargetValidation() : TargetValidation(TV_HasRaceType) {}
    // The race blueprint of that name in the blueprint database; the content error "Invalid
    // race name instance %s" when there is none or it has no bag.
    explicit HasRaceTypeTargetValidation(std::string_view raceName);

    // The entity's blueprint "type_ext" names the race.
    bool Check(const ConstOwnerPointer& owner, const ConstTarget& target) const override;
    // "race", a blueprint reference.
    void Load(AttributesInterface& attributes, uint32_t depth) override;

    const PropertyBagGroup* GetRace() const { return m_race; }

private:
    const PropertyBagGroup* m_race = nullptr;
};
