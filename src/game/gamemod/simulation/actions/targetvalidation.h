#pragma once

// Target validation: a small predicate tree read from blueprint data that decides whether a
// target may be affected for an owner (enemy squads, own units with health, anything but a
// building...). Besides answering for one target it tells whether everything it accepts is of
// one simple class (IsRestrictedTo), which the area search uses to narrow its collision query.
//
// A node names its type by template path ("types\targets\enemy"); the types with settings have
// subclasses (typetargetvalidation.h, compositetargetvalidation.h), every other type is a plain
// TargetValidation. A validation is owned by whatever loaded it; composites own their children.
// Blueprint data nests composites at most kMaxNesting levels deep: a deeper node is reported
// (blueprint and table path) and skipped, so that no data can exhaust the stack.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/corvane/target/ownerpointer.h"
#include "engine/corvane/target/target.h"

class AttributesInterface;

enum TargetValidationType : int32_t
{
    TV_All = 0,
    TV_Never = 1,
    TV_Own = 2,
    TV_Allied = 3,
    TV_Enemy = 4,
    TV_HasArmourType = 5,
    TV_HasUnitType = 6,
    TV_IsEntity = 7,
    TV_IsSquad = 8,
    TV_IsPosition = 9,
    TV_IsMoving = 10,
    TV_IsAttacking = 11,
    TV_HasHealthExt = 12,
    TV_HasConstructionExt = 13,
    TV_IsSelf = 14,
    TV_IsSelfRelaxed = 15,
    TV_BinaryExpr = 16,
    TV_UnaryExpr = 17,
    TV_IsBuilding = 18,
    TV_MeleeTarget = 19,
    TV_RangedTarget = 20,
    TV_HasRaceType = 21,
    TV_IsConscious = 22,
    TV_IsInHold = 23,
    TV_Invalid = 24,  // never stored in a validation
};

class TargetValidation
{
public:
    // Composite levels blueprint data may nest; the node below the last is skipped.
    static constexpr uint32_t kMaxNesting = 32;
    // Ticks within which an attack counts for "is_attacking".
    static constexpr int32_t kAttackingWindow = 5;

    // Which validation types a caller cares about (IsRestrictedTo).
    class FilterFunctor
    {
    public:
        virtual ~FilterFunctor() = default;
        virtual bool Accepts(int32_t type) const = 0;
    };
    // Accepts exactly one type; instances for own, allied, enemy, has_health_ext, is_building.
    class SimpleFilterType : public FilterFunctor
    {
    public:
        explicit constexpr SimpleFilterType(int32_t type) : m_type(type) {}
        bool Accepts(int32_t type) const override { return type == m_type; }

        static const SimpleFilterType& Own();
        static const SimpleFilterType& Allied();
        static const SimpleFilterType& Enemy();
        static const SimpleFilterType& HasHealthExt();
        static const SimpleFilterType& IsBuilding();

    private:
        int32_t m_type;
    };

    explicit TargetValidation(int32_t type) : m_type(type) {}
    virtual ~TargetValidation() = default;
    TargetValidation(const TargetValidation&) = delete;
    TargetValidation& operator=(const TargetValidation&) = delete;

    int32_t GetValidationType() const { return m_type; }

    // Whether the owner may affect the target. A target of kind none or invalid fails every
    // plain type; an owner that is none or gone counts as invalid.
    virtual bool Check(const ConstOwnerPointer& owner, const ConstTarget& target) const;
    // Whether everything the validation accepts is of the filter's class.
    virtual bool IsRestrictedTo(const FilterFunctor& filter) const;
    // Reads the node's settings; `depth` is the number of composites above it. The base reads
    // nothing.
    virtual void Load(AttributesInterface& attributes, uint32_t depth);

private:
    int32_t m_type;
};

// Accepts allied and enemy: whatever has a player relationship.
class NonNeutralFilterType : public TargetValidation::FilterFunctor
{
public:
    bool Accepts(int32_t type) const override { return type == TV_Allied || type == TV_Enemy; }
};

// The owner is an entity, squad or player that still exists.
bool IsOwnerValid(const ConstOwnerPointer& owner);

// Reads the node the attributes stand on: its template reference (at most 255 bytes, default
// "types\targets\all") names the type. Null, with the warnings, for an unknown type, and for a
// node more than kMaxNesting composites deep.
std::unique_ptr<TargetValidation> LoadTargetValidation(AttributesInterface& attributes,
                                                       uint32_t depth = 0);
// The type of a template path, ignoring case; TV_Invalid with the warning (when attributes are
// given) for none.
int32_t FindTargetValidationType(std::string_view name, const AttributesInterface* attributes);
// The template path of a type; empty for TV_Invalid and above.
std::string GetTargetValidationTypeName(int32_t type);
// A validation of the type with empty settings; null for TV_Invalid and out-of-range types.
std::unique_ptr<TargetValidation> CreateTargetValidation(int32_t type);
