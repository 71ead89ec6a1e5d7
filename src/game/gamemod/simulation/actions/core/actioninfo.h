#pragma once

// Action descriptions: the blueprint form of what abilities, upgrades and weapons do to their
// targets. Each is created once, from its template path through the creator table, when the
// blueprint naming it loads; the registry owns every description, and action lists only point
// into it. The concrete descriptions register their creators; a template path without one is
// reported and its entry skipped. Descriptions live in the memory pool "PBGM_ActionInfo_Region".
//
// Executing a description may leave a running action (Action); a list run hands each one to
// an updater (actionrunrecord.h), so every running action is owned by exactly one updater.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/corvane/target/ownerpointer.h"
#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/actions/core/action.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"

class ActionExecuteContext;
class AttributesInterface;
namespace fs
{
class Chunky;
}  // namespace fs
class IPBGDependencyCollector;
class MemPool;
class PropertyBagGroup;
class ActionInfo;
class Entity;
class Modifier;
class Squad;

// A walk over the descriptions of composite descriptions.
class IActionInfoCallback
{
public:
    virtual ~IActionInfoCallback() = default;
    // False stops the walk.
    virtual bool Visit(const ActionInfo& info) = 0;
};

// The pool every description is allocated from; made on first use, kept until exit.
MemPool* GetActionInfoPool();

// What blueprint code may ask an action description (Gather); each kind has its output record.
enum ActionQueryKind : int32_t
{
    AQ_Item = 0,        // const PropertyBagGroup*: the slot item the action uses
    AQ_Range = 1,       // ActionRangeQuery: the smallest maximum range
    AQ_MinRange = 2,    // ActionRangeQuery: the largest minimum range
    AQ_Refusal = 3,     // int32_t: whether the owner may use the action (0: refused)
    AQ_Population = 4,  // PopulationPair, or ActionSpawnQuery to list what is spawned too
    AQ_UseCount = 5,    // RunningMinimum
    AQ_Wargear = 6,     // std::vector<const PropertyBagGroup*>: the wargear an action equips
    AQ_Modifiers = 7,   // std::vector<const Modifier*>: the modifiers an action applies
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

// The output of an AQ_Population query that also lists what the actions spawn: the population
// totals and the spawned blueprints, in list order.
struct ActionSpawnQuery
{
    PopulationPair population;
    std::vector<const PropertyBagGroup*> blueprints;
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
    std::variant<ActionRangeQuery*, PopulationPair*, RunningMinimum*, int32_t*,
                 std::vector<const Modifier*>*, const PropertyBagGroup**,
                 std::vector<const PropertyBagGroup*>*, ActionSpawnQuery*>;
// Adds a spawned blueprint's population to an AQ_Population output, and lists the blueprint
// when the output is an ActionSpawnQuery; nothing for another output or a null one.
void AddSpawnedToQuery(const ActionQueryOutput& output, const PropertyBagGroup* blueprint,
                       const PopulationPair& population);

class ActionInfo
{
public:
    virtual ~ActionInfo() = default;

    // From the description pool; null (the creation fails) when the pool refuses.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block) noexcept;

    // Whether the effect can be carried out now.
    virtual bool CanExecute(const ConstOwnerPointer&, const Target&) const { return true; }
    // The running action of a queued upgrade; none by default.
    virtual std::unique_ptr<Action> CreateQueued(const ConstOwnerPointer& owner,
                                                 const Target& target) const;
    // True for a description whose running action runs apart from its list's group.
    virtual bool IsTargetAction() const { return false; }
    // Whether the owner may apply the description to the target (by default: CheckOwner).
    virtual bool CheckTarget(const ConstOwnerPointer& owner, const Target&) const
    {
        return CheckOwner(owner);
    }
    // Whether the owner may use the description at all.
    virtual bool CheckOwner(const ConstOwnerPointer&) const { return true; }
    // Composite descriptions visit their children in list order; false as soon as a visit
    // answers false.
    virtual bool VisitChildren(IActionInfoCallback&) const { return true; }
    // The blueprint groups the description refers to.
    virtual void CollectDependencies(IPBGDependencyCollector&) const {}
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
    // Execute with an extra value, which the default drops.
    virtual std::unique_ptr<Action> ExecuteWithFlags(const ConstOwnerPointer& owner,
                                                     const Target& target, int32_t extra,
                                                     const ActionExecuteContext& context) const;
    // Runs the description once for the owner against the target; the running action it
    // leaves, or none (the default).
    virtual std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                            const ActionExecuteContext& context) const;
    // Runs the description once on the target alone (a run without an owner); none by
    // default.
    virtual std::unique_ptr<Action> ExecuteOnTarget(const Target& target) const;

    // A running action of a saved game, made by this description, with its saved owner and
    // target and the state its SaveState wrote; none by default (the description's running
    // actions have no saved form). Throws fs::Chunky::Exception on damaged state.
    virtual std::unique_ptr<Action> RestoreRunning(const Target& owner, const Target& target,
                                                   fs::Chunky& chunky) const;
    // The number the registry gave the description when it made it (0 for one made outside
    // it); saved games name descriptions by it.
    uint32_t GetSavedID() const { return m_savedID; }

private:
    friend class ActionInfoRegistry;
    uint32_t m_savedID = 0;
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
    // Deletes every description (the mod's shutdown); lists that point into the registry must
    // be gone or emptied first.
    void DestroyAll();

    size_t GetCount() const { return m_infos.size(); }
    bool Owns(const ActionInfo* info) const;
    // The description of a saved id, or null. Ids count 1, 2, 3, ... in creation order, so the
    // same blueprint data loaded the same way gives every description the same id.
    const ActionInfo* FindBySavedID(uint32_t id) const;

    ActionInfoRegistry();
    ActionInfoRegistry(const ActionInfoRegistry&) = delete;
    ActionInfoRegistry& operator=(const ActionInfoRegistry&) = delete;
    ~ActionInfoRegistry();

private:
    std::vector<std::unique_ptr<ActionInfo>> m_infos;  // in ascending saved id
    uint32_t m_nextSavedID = 1;
};

// How deep composite descriptions may nest their lists, and how long a template path may be.
inline constexpr int32_t kMaxActionListDepth = 32;
inline constexpr size_t kMaxTemplatePathLength = 1023;

// Empties the list when asked, then appends a description for every child reference of the
// current table, in order. A list nested deeper than kMaxActionListDepth inside the lists of
// composite descriptions is reported and left empty; a reference longer than
// kMaxTemplatePathLength is refused like an unknown one.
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
// Whether every description accepts the owner (the target); true for an empty list.
bool ActionListCheckOwner(const ActionList& list, const ConstOwnerPointer& owner);
bool ActionListCheckTarget(const ActionList& list, const ConstOwnerPointer& owner,
                           const Target& target);
// Runs every description of the list once, in order, for the owner against the target (on the
// target alone when the owner is none), with the context. A description is skipped
// when the target is none or gone, or when its execution mask shares no bit with `flags`;
// true when any description ran. Running actions go to the world's updater, each wrapped in
// a group of its own.
bool ExecuteActionList(const ActionExecuteContext& context, const ActionList& list,
                       const ConstOwnerPointer& owner, const Target& target, uint32_t flags);
// ExecuteActionList without an owner, with flags 3 and the default context.
bool ExecuteActionListOnTarget(const ActionList& list, const Target& target);
// ExecuteActionList with flags 3 and the default context on every entity that is alive and
// spawned (others are skipped); the squad form over the members of every squad.
void ExecuteActionListOnEntities(const std::vector<Entity*>& entities, const ActionList& list,
                                 const ConstOwnerPointer& owner);
void ExecuteActionListOnSquads(const std::vector<Squad*>& squads, const ActionList& list,
                               const ConstOwnerPointer& owner);
// The one context of callers that have none.
const ActionExecuteContext& DefaultActionExecuteContext();
// True when a description of the list acts globally.
bool ActionListHasGlobalAction(const ActionList& list);
// Asks the descriptions in order (mode AGM_First) and stops at the first that answers; false
// when none does.
bool GatherFirstFromActionList(const ActionList& list, const ConstOwnerPointer& owner,
                               int32_t queryKind, const ActionQueryOutput& output);
// True when every description of the list can run for the owner on the target.
bool CheckActionListExecutable(const ActionList& list, const ConstOwnerPointer& owner,
                               const Target& target);
// Asks every description (mode AGM_All); true when any answered.
bool GatherAllFromActionList(const ActionList& list, const ConstOwnerPointer& owner,
                             int32_t queryKind, const ActionQueryOutput& output);
// The range the list's descriptions report (an AQ_Range query of every one, starting from
// `range` and bounded by none): the smallest they give, `range` when none answers.
float GatherRangeFromActionList(const ActionList& list, const ConstOwnerPointer& owner,
                                float range);
// How composite descriptions answer Gather over their list: mode AGM_First through
// GatherFirstFromActionList, AGM_All through GatherAllFromActionList, false for other modes.
bool GatherFromActionList(const ActionList& list, const ConstOwnerPointer& owner, int32_t queryKind,
                          const ActionQueryOutput& output, int32_t mode);
// Visits the descriptions in order; false as soon as a visit answers false.
bool VisitActionList(const ActionList& list, IActionInfoCallback& callback);
