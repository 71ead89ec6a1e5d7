#pragma once

// The requirement family: what a blueprint asks of its owner before it may be built, researched,
// used or equipped. A requirement list is read from a table of entries, each naming a
// requirement template and holding that template's settings; every requirement carries the
// reasons it applies to (usage, display, produce) and a text for the player. Checks run either
// against a live owner or against the stored progress of a campaign or survival squad.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/corvane/target/ownerpointer.h"
#include "engine/localizer/locstring.h"

class AttributesInterface;
class AttributePoints;
class PropertyBagGroup;
class SimVarCont;

// Who asks for a live check. Only simulation code may move the synchronised random stream;
// checks made by the build menu, the command proxy or other screens pass kPresentation.
enum class PrerequisiteCaller : uint8_t
{
    kSimulation,
    kPresentation,
};

// The stored progress of a campaign or survival squad that IsSatisfiedByRecord checks.
struct PrerequisiteRecord
{
    const PropertyBagGroup* effectiveSquad = nullptr;
    const PropertyBagGroup* baseSquad = nullptr;
    // Wargear the record holds, by the caller's grouping.
    std::vector<const PropertyBagGroup*> wargear[3];
    int32_t level = 0;
    const AttributePoints* attributePoints = nullptr;
    // Upgrades the record has completed.
    std::vector<const PropertyBagGroup*> completedUpgrades;
    // Weapons the record's squad carries; null entries are skipped.
    std::vector<const PropertyBagGroup*> weapons;
    // The record's simulation variables; null when the builder keeps none.
    const SimVarCont* simVars = nullptr;
    int32_t reserved = 0;
};

class Prerequisite
{
public:
    // Reason bits; a mask of -1 applies to every reason.
    static constexpr int32_t kReasonUsage = 0x1;
    static constexpr int32_t kReasonDisplay = 0x2;
    static constexpr int32_t kReasonProduce = 0x4;
    static constexpr int32_t kReasonAll = -1;

    virtual ~Prerequisite() = default;

    // True when the record meets the requirement; failure texts go to `texts` when given.
    virtual bool IsSatisfiedByRecord(const PrerequisiteRecord& record, int32_t reasonFilter,
                                     std::vector<LocString>* texts) const = 0;
    // `subject` is what the caller is about to produce, build or use (may be null).
    virtual bool IsSatisfiedByOwner(const ConstOwnerPointer& owner, const PropertyBagGroup* subject,
                                    int32_t reasonFilter, PrerequisiteCaller caller) const = 0;
    // The kind bit (PrerequisiteKind).
    virtual uint32_t GetKindBit() const = 0;
    // The kind's own description of what it asks.
    virtual void GetFailureText(LocString& out, const ConstOwnerPointer& owner) const = 0;

    int32_t GetReasonMask() const { return m_reasonMask; }
    void SetReasonMask(int32_t mask) { m_reasonMask = mask; }
    // True when the mask shares a bit with the filter (every requirement for filter -1).
    bool AppliesTo(int32_t reasonFilter) const { return (m_reasonMask & reasonFilter) != 0; }
    const LocString& GetUIName() const { return m_uiName; }
    void SetUIName(LocString name) { m_uiName = std::move(name); }

private:
    int32_t m_reasonMask = kReasonAll;
    LocString m_uiName;
};

// The layer between Prerequisite and every kind: it answers the kind bit.
template <uint32_t KindBit>
class PrerequisiteTempl : public Prerequisite
{
public:
    static constexpr uint32_t kKindBit = KindBit;
    uint32_t GetKindBit() const final { return KindBit; }
};

// Elements may be null; every check skips them.
using PrerequisiteList = std::vector<std::shared_ptr<const Prerequisite>>;

// Empties the list and reads one requirement per entry of the table `tableName` of the current
// table. False, with a warning, when there is no such table.
bool LoadPrerequisites(AttributesInterface& attributes, std::string_view tableName,
                       PrerequisiteList& out);

// True when every requirement that applies to the filter is met by the owner; stops at the
// first failure.
// Callers outside the simulation pass PrerequisiteCaller::kPresentation; the simulation's checks
// are tallied by kind (PrerequisiteCheckCounts).
bool CheckPrerequisiteListForOwner(const PrerequisiteList& list, const PropertyBagGroup* subject,
                                   const ConstOwnerPointer& owner, int32_t reasonFilter,
                                   PrerequisiteCaller caller = PrerequisiteCaller::kSimulation);
// True when every requirement that applies to the filter and whose kind is not among
// `excludedKinds` is met by the record.
bool CheckPrerequisiteListForRecord(const PrerequisiteList& list, const PrerequisiteRecord& record,
                                    uint32_t excludedKinds, int32_t reasonFilter);
