#pragma once

// Action descriptions: the blueprint form of what abilities, upgrades and weapons do to their
// targets. Each is created once, from its template path through the creator table, when the
// blueprint naming it loads; the registry owns every description, and action lists only point
// into it. The concrete descriptions register their creators; a template path without one is
// reported and its entry skipped.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/corvane/target/ownerpointer.h"
#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"

class ActionExecuteContext;
class AttributesInterface;
class PropertyBagGroup;

// What blueprint code may ask an action description (Gather); each kind has its output record.
enum ActionQueryKind : int32_t
{
    AQ_Range = 1,       // ActionRangeQuery
    AQ_Refusal = 3,     // int32_t: whether the owner may use the action (0: refused)
    AQ_Population = 4,  // PopulationPair
    AQ_UseCount = 5,    // RunningMinimum
};
// How a composite description asks its children: stop at the first answer, or ask them all.
enum ActionGatherMode : int32_t
{
    AGM_First = 0,
    AGM_All = 1,
};

// The output of an AQ_Range query: the range an ability's actions reach.
struct ActionRangeQuery
{
    float targetedRange = 0.0f;
    float upperBound = 0.0f;
    float result = 0.0f;
};

// The smallest of the values added; a negative value means none yet.
class RunningMinimum
{
public:
    void Add(int32_t value)
    {
        if (m_value < 0 || value < m_value)
        {
            m_value = value;
        }
    }
    bool HasValue() const { return m_value >= 0; }
    int32_t Get() const { return m_value; }

private:
    int32_t m_value = -1;
};

// The output record of a query, one alternative per kind.
using ActionQueryOutput =
    std::variant<ActionRangeQuery*, PopulationPair*, RunningMinimum*, int32_t*>;

class ActionInfo
{
public:
    virtual ~ActionInfo() = default;

    // True for a description whose running action runs apart from its list's group.
    virtual bool IsTargetAction() const { return false; }
    // Whether the owner may apply the description to the target (by default: CheckOwner).
    virtual bool CheckTarget(const ConstOwnerPointer& owner, const Target&) const
    {
        return CheckOwner(owner);
    }
    // Whether the owner may use the description at all.
    virtual bool CheckOwner(const ConstOwnerPointer&) const { return true; }
    // Called once after the owning blueprint loaded; false removes the description.
    virtual bool PostLoadValidate(const PropertyBagGroup&) { return true; }
    // Whether an ability's squad caster type may run the description.
    virtual bool AcceptsOwnerType(int32_t) const { return true; }
    // Answers a query about the description for the owner into `output`, the record of the
    // query kind; false when it has no answer.
    virtual bool Gather(const ConstOwnerPointer& owner, int32_t queryKind,
                        const ActionQueryOutput& output, int32_t mode) const;
    // Reads the description's settings from its blueprint node.
    virtual bool Load(AttributesInterface& attributes) = 0;
    // The execution flags under which the description runs: a run's flags must share a bit.
    virtual uint32_t GetExecutionMask() const { return 1; }
    // Runs the description once for the owner against the target; nothing by default.
    virtual void Execute(const ConstOwnerPointer& owner, const Target& target,
                         const ActionExecuteContext& context) const;
    // Runs the description once on the target alone (a run without an owner); nothing by
    // default.
    virtual void ExecuteOnTarget(const Target& target) const;
};

using ActionList = std::vector<ActionInfo*>;

class ActionInfoRegistry
{
public:
    using Creator = std::function<std::unique_ptr<ActionInfo>()>;

    // The registry the blueprint readers use; it lives for the whole process.
    static ActionInfoRegistry& Global();

    // The creator table, keyed by template path (compared ignoring case); false when the path
    // has a creator already.
    static bool RegisterCreator(std::string_view templatePath, Creator creator);

    // A new description of the path, loaded from the attributes when given, owned by the
    // registry; null for an empty or unknown path (reported when attributes were given) and
    // for one whose load fails (reported).
    ActionInfo* CreateActionInfo(std::string_view templatePath, AttributesInterface* attributes);
    // Deletes the description (first occurrence); false when the registry does not own it.
    bool Destroy(const ActionInfo* info);

    size_t GetCount() const { return m_infos.size(); }

private:
    std::vector<std::unique_ptr<ActionInfo>> m_infos;
};

// Empties the list when asked, then appends a description for every child reference of the
// current table, in order.
void LoadActionList(ActionList& list, AttributesInterface& attributes, ActionInfoRegistry& registry,
                    bool clearFirst);
// Removes (and deletes) every description whose post-load check fails; the others keep their
// order.
void ValidateActionList(ActionInfoRegistry& registry, const PropertyBagGroup& group,
                        ActionList& list);
// LoadActionList inside the table `tableName` of the current table, emptying the list first.
void LoadActionListInTable(ActionList& list, AttributesInterface& attributes,
                           ActionInfoRegistry& registry, std::string_view tableName);
// The lists "ability_actions", "critical_actions" and "upgrade_actions" of the table
// `tableName`, read one after the other into the one list (emptied first).
void LoadActionGroups(ActionList& list, AttributesInterface& attributes,
                      ActionInfoRegistry& registry, std::string_view tableName);
// Runs every description of the list once, in order, for the owner against the target (on the
// target alone when the owner is none), with the context. A description is skipped
// when the target is none or gone, or when its execution mask shares no bit with `flags`;
// true when any description ran.
bool ExecuteActionList(const ActionExecuteContext& context, const ActionList& list,
                       const ConstOwnerPointer& owner, const Target& target, uint32_t flags);
// ExecuteActionList without an owner, with flags 3 and an empty context.
bool ExecuteActionListOnTarget(const ActionList& list, const Target& target);
// True when a description of the list acts globally.
bool ActionListHasGlobalAction(const ActionList& list);
// Asks the descriptions in order (mode AGM_First) and stops at the first that answers; false
// when none does.
bool GatherFirstFromActionList(const ActionList& list, const ConstOwnerPointer& owner,
                               int32_t queryKind, const ActionQueryOutput& output);
// Asks every description (mode AGM_All); true when any answered.
bool GatherAllFromActionList(const ActionList& list, const ConstOwnerPointer& owner,
                             int32_t queryKind, const ActionQueryOutput& output);
