/*
 * Makes action descriptions from blueprint tables, owns them in a registry and runs lists of them.
 * Creators are registered under a template path; LoadActionList reads each child's reference, has
 * the registry create and load the description, and keeps a plain pointer to it.
 * ValidateActionList then drops those that refuse their group. A run packs owner, target, flags
 * and context into an ActionRunRecord, passes each description through ExecuteActionRequest and
 * gives an action that goes on to RunActionState, which picks its holder. The check and gather
 * helpers walk the same lists without running them.
 */
#include "game/gamemod/simulation/actions/core/actioninfo.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <map>
#include <mutex>
#include <string>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/memory/memorypoolobj.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/core/action.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/actionrunrecord.h"
#include "game/gamemod/simulation/actions/core/actionupdater.h"
#include "game/gamemod/simulation/actions/core/actionworld.h"

namespace
{
// How deep LoadActionList runs inside itself (composite descriptions load their lists inside
// their own Load); per thread, since loader threads read blueprints side by side.
thread_local int32_t t_listDepth = 0;

// Holds one level of nesting while it lives, so the count drops again however LoadActionList is
// left, an exception included.
class ListDepthScope
{
public:
    ListDepthScope() { ++t_listDepth; }
    ~ListDepthScope() { --t_listDepth; }
    ListDepthScope(const ListDepthScope&) = delete;
    ListDepthScope& operator=(const ListDepthScope&) = delete;
};

std::string Lowered(std::string_view text)
{
    std::string lowered(text);
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char may hold.
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered;
}

struct CreatorTable
{
    std::mutex mutex;
    std::map<std::string, ActionInfoRegistry::Creator> creators;  // lowered path -> creator
};

CreatorTable& Creators()
{
    static CreatorTable table;
    return table;
}
}  // namespace

MemPool* GetActionInfoPool()
{
    static MemoryPoolObj pool("PBGM_ActionInfo_Region", kMemPoolRegion, 0x200000, true, 0);
    return pool.Get();
}

// As this is noexcept, a null from MemPoolAlloc makes the new-expression yield null without
// running a constructor, instead of throwing; CreateActionInfo tests for null.
void* ActionInfo::operator new(size_t size) noexcept
{
    return MemPoolAlloc(GetActionInfoPool(), size);
}

void ActionInfo::operator delete(void* block) noexcept
{
    MemPoolFree(GetActionInfoPool(), block);
}

bool ActionInfo::Gather(const ConstOwnerPointer&, int32_t, const ActionQueryOutput&, int32_t) const
{
    return false;
}

std::unique_ptr<Action> ActionInfo::CreateQueued(const ConstOwnerPointer&, const Target&) const
{
    return nullptr;
}

std::unique_ptr<Action> ActionInfo::ExecuteWithFlags(const ConstOwnerPointer& owner,
                                                     const Target& target, int32_t,
                                                     const ActionExecuteContext& context) const
{
    return Execute(owner, target, context);
}

// Null means that nothing is left to go on, not that the run failed: ExecuteActionRequest still
// returns true.
std::unique_ptr<Action> ActionInfo::Execute(const ConstOwnerPointer&, const Target&,
                                            const ActionExecuteContext&) const
{
    return nullptr;
}

std::unique_ptr<Action> ActionInfo::ExecuteOnTarget(const Target&) const
{
    return nullptr;
}

std::unique_ptr<Action> ActionInfo::RestoreRunning(const Target&, const Target&, fs::Chunky&) const
{
    return nullptr;
}

// The pool is made first, so that it outlives the registry's descriptions at exit.
ActionInfoRegistry::ActionInfoRegistry()
{
    GetActionInfoPool();
}

ActionInfoRegistry::~ActionInfoRegistry()
{
    DestroyAll();
}

ActionInfoRegistry& ActionInfoRegistry::Global()
{
    static ActionInfoRegistry registry;
    return registry;
}

bool ActionInfoRegistry::RegisterCreator(std::string_view templatePath, Creator creator)
{
    CreatorTable& table = Creators();
    std::lock_guard<std::mutex> lock(table.mutex);
    // emplace keeps an entry that is already there, so a second creator for the same path, in
    // whatever case, is refused with false.
    return table.creators.emplace(Lowered(templatePath), std::move(creator)).second;
}

// Null comes back for an empty or unknown path, a creator that makes nothing and a failed load.
// Otherwise the registry keeps ownership, and the pointer holds until Destroy or DestroyAll.
ActionInfo* ActionInfoRegistry::CreateActionInfo(std::string_view templatePath,
                                                 AttributesInterface* attributes)
{
    if (templatePath.empty())
    {
        return nullptr;
    }
    Creator creator;
    {
        CreatorTable& table = Creators();
        std::lock_guard<std::mutex> lock(table.mutex);
        const auto found = table.creators.find(Lowered(templatePath));
        if (found != table.creators.end())
        {
            // Copied out so that the lock is gone before the creator and Load run: Load may come
            // back here for a nested list, and locking a std::mutex twice on one thread is
            // undefined.
            creator = found->second;
        }
    }
    const std::string path(templatePath);
    if (!creator)
    {
        if (attributes != nullptr)
        {
            prop::Warning(*attributes, "Action '%s' - unable to find in action info manager!",
                          path.c_str());
        }
        return nullptr;
    }
    std::unique_ptr<ActionInfo> info = creator();
    if (info == nullptr)
    {
        return nullptr;
    }
    if (attributes != nullptr && !info->Load(*attributes))
    {
        prop::Warning(*attributes, "Action '%s' - unable to load action!", path.c_str());
        return nullptr;
    }
    // Numbered only after Load, together with the push, so m_infos stays sorted by id.
    // Descriptions made inside Load get lower ids than their holder: when the next id is 1, a
    // composite that creates two children numbers them 1 and 2 and itself 3.
    info->m_savedID = m_nextSavedID++;
    m_infos.push_back(std::move(info));
    return m_infos.back().get();
}

const ActionInfo* ActionInfoRegistry::FindBySavedID(uint32_t id) const
{
    // The binary search relies on ids growing along m_infos; Destroy leaves gaps but keeps the
    // order. With ids 1, 2 and 4, a search for 3 lands on 4, and the comparison below turns that
    // into null.
    const auto found = std::lower_bound(m_infos.begin(), m_infos.end(), id,
                                        [](const auto& owned, uint32_t wanted)
                                        { return owned->m_savedID < wanted; });
    return found != m_infos.end() && (*found)->m_savedID == id ? found->get() : nullptr;
}

// Lists do not own their descriptions, so a list that holds this one must drop the pointer, as
// ValidateActionList does.
bool ActionInfoRegistry::Destroy(const ActionInfo* info)
{
    const auto found = std::find_if(m_infos.begin(), m_infos.end(),
                                    [info](const auto& owned) { return owned.get() == info; });
    if (found == m_infos.end())
    {
        return false;
    }
    m_infos.erase(found);
    return true;
}

void ActionInfoRegistry::DestroyAll()
{
    // Last first, each taken out before it goes.
    while (!m_infos.empty())
    {
        // Its destructor runs at the end of this pass, when the vector no longer holds it. Going
        // backwards, a composite goes before the children created during its Load.
        std::unique_ptr<ActionInfo> info = std::move(m_infos.back());
        m_infos.pop_back();
    }
    // Blueprints loaded again number their descriptions as the first load did.
    m_nextSavedID = 1;
}

bool ActionInfoRegistry::Owns(const ActionInfo* info) const
{
    return std::any_of(m_infos.begin(), m_infos.end(),
                       [info](const auto& owned) { return owned.get() == info; });
}

// Appends the descriptions made from the children of the table the attributes stand in, so the
// caller enters that table first. A child that yields no description is left out and the rest
// still load.
void LoadActionList(ActionList& list, AttributesInterface& attributes, ActionInfoRegistry& registry,
                    bool clearFirst)
{
    if (clearFirst)
    {
        list.clear();
    }
    // Tested after the clearing, so a refused list ends empty when clearFirst is set. Were the
    // limit 4, lists at depths 0 to 3 would load and a fifth level would be skipped.
    if (t_listDepth >= kMaxActionListDepth)
    {
        prop::Warning(attributes, "Action lists nested deeper than %d levels - list skipped",
                      kMaxActionListDepth);
        return;
    }
    const ListDepthScope depth;
    const size_t count = attributes.GetChildCount();
    for (size_t i = 0; i < count; ++i)
    {
        attributes.EnterChild(i);
        // The reference as it stands: one too long for a template path is refused whole,
        // never cut to a shorter path that might name another action.
        const AttrNode* reference =
            attributes.FindValue(AttributesInterface::GetReferenceAttributeName());
        // A missing or non-string reference becomes an empty path, which CreateActionInfo turns
        // into null without a warning.
        const std::string_view path = reference != nullptr && reference->kind == AttrKind::String
                                          ? attributes.GetText(*reference)
                                          : std::string_view();
        if (path.size() > kMaxTemplatePathLength)
        {
            std::string shown(path.substr(0, 64));
            CutUtf8(shown, 64);
            shown += "...";
            prop::Warning(attributes, "Action '%s' - unable to find in action info manager!",
                          shown.c_str());
        }
        else if (ActionInfo* info = registry.CreateActionInfo(path, &attributes))
        {
            list.push_back(info);
        }
        attributes.LeaveTable();
    }
}

// The index moves on only past a description that stays, since erase shifts the next one into the
// freed slot: if B of A, B, C refuses, C moves to index 1 and is tested there.
void ValidateActionList(ActionInfoRegistry& registry, const PropertyBagGroup& group,
                        ActionList& list)
{
    for (size_t i = 0; i < list.size();)
    {
        if (list[i]->PostLoadValidate(group))
        {
            ++i;
            continue;
        }
        ActionInfo* failed = list[i];
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        registry.Destroy(failed);
    }
}

void LoadActionListInTable(ActionList& list, AttributesInterface& attributes,
                           ActionInfoRegistry& registry, std::string_view tableName)
{
    attributes.EnterTable(tableName);
    LoadActionList(list, attributes, registry, true);
    attributes.LeaveTable();
}

void LoadActionGroups(ActionList& list, AttributesInterface& attributes,
                      ActionInfoRegistry& registry, std::string_view tableName)
{
    // Cleared once here and not by the calls below, so that each group is appended to the ones
    // before it.
    list.clear();
    attributes.EnterTable(tableName);
    for (const char* group : {"ability_actions", "critical_actions", "upgrade_actions"})
    {
        attributes.EnterTable(group);
        LoadActionList(list, attributes, registry, false);
        attributes.LeaveTable();
    }
    attributes.LeaveTable();
}

const ActionExecuteContext& DefaultActionExecuteContext()
{
    static const ActionExecuteContext context;
    return context;
}

// True means the description was run; false means the target is unset or the mask shares no bit
// with the flags. Flags 3 let a mask of 2 through, flags 1 do not.
bool ExecuteActionRequest(ActionRunRecord& record, const ActionInfo& info)
{
    if (!record.target.IsSet() || (info.GetExecutionMask() & record.flags) == 0)
    {
        return false;
    }
    std::unique_ptr<Action> running;
    if (record.owner.GetKind() != OwnerPointer::OP_None)
    {
        running = record.extra != 0 ? info.ExecuteWithFlags(record.owner, record.target,
                                                            record.extra, record.context)
                                    : info.Execute(record.owner, record.target, record.context);
    }
    else
    {
        // Without an owner the record's extra and context are not passed on.
        running = info.ExecuteOnTarget(record.target);
    }
    if (running != nullptr)
    {
        RunActionState(record.updater, std::move(running), record.handle, info.IsTargetAction());
    }
    return true;
}

// Gives the action away in each branch. A detached one goes to the world even when there is an
// updater.
void RunActionState(ActionUpdater* updater, std::unique_ptr<Action> action, int32_t handle,
                    bool detached)
{
    if (detached)
    {
        AddActionToWorld(std::move(action));
    }
    else if (updater != nullptr)
    {
        updater->AddActionToGroup(handle, std::move(action));
    }
    else
    {
        AddRunningActionToWorld(std::move(action));
    }
}

bool RunActionList(ActionRunRecord& record, const ActionList& list)
{
    bool executed = false;
    for (const ActionInfo* info : list)
    {
        if (info != nullptr)
        {
            // The call stands left of the ||, so it is made even after an earlier description has
            // run; the other way round, short-circuiting would skip the rest.
            executed = ExecuteActionRequest(record, *info) || executed;
        }
    }
    return executed;
}

bool ExecuteActionList(const ActionExecuteContext& context, const ActionList& list,
                       const ConstOwnerPointer& owner, const Target& target, uint32_t flags)
{
    ActionRunRecord record;
    record.context = context;
    record.owner = owner;
    record.target = target;
    record.flags = flags;
    return RunActionList(record, list);
}

bool ExecuteActionListOnTarget(const ActionList& list, const Target& target)
{
    return ExecuteActionList(DefaultActionExecuteContext(), list, ConstOwnerPointer(), target, 3);
}

void ExecuteActionListOnEntities(const std::vector<Entity*>& entities, const ActionList& list,
                                 const ConstOwnerPointer& owner)
{
    for (const Entity* entity : entities)
    {
        if (entity == nullptr || !entity->IsAliveAndSpawned())
        {
            continue;
        }
        Target target;
        target.SetEntity(*entity);
        ExecuteActionList(DefaultActionExecuteContext(), list, owner, target, 3);
    }
}

void ExecuteActionListOnSquads(const std::vector<Squad*>& squads, const ActionList& list,
                               const ConstOwnerPointer& owner)
{
    for (const Squad* squad : squads)
    {
        if (squad == nullptr || g_World == nullptr)
        {
            continue;
        }
        // Gathered before anything runs, so an action that changes the squad does not disturb the
        // loop over its ids. Null entries are skipped by ExecuteActionListOnEntities.
        std::vector<Entity*> members;
        for (const uint32_t id : squad->GetMemberIDs())
        {
            members.push_back(g_World->GetEntityFromID(id));
        }
        ExecuteActionListOnEntities(members, list, owner);
    }
}

// An empty list passes. Entries must not be null here, unlike in RunActionList, which skips them.
bool ActionListCheckOwner(const ActionList& list, const ConstOwnerPointer& owner)
{
    return std::all_of(list.begin(), list.end(),
                       [&](const ActionInfo* info) { return info->CheckOwner(owner); });
}

bool ActionListCheckTarget(const ActionList& list, const ConstOwnerPointer& owner,
                           const Target& target)
{
    return std::all_of(list.begin(), list.end(),
                       [&](const ActionInfo* info) { return info->CheckTarget(owner, target); });
}

bool ActionListHasGlobalAction(const ActionList& list)
{
    return std::any_of(list.begin(), list.end(),
                       [](const ActionInfo* info) { return info->IsTargetAction(); });
}

// Stops at the first description that answers and leaves the rest unasked.
bool GatherFirstFromActionList(const ActionList& list, const ConstOwnerPointer& owner,
                               int32_t queryKind, const ActionQueryOutput& output)
{
    return std::any_of(list.begin(), list.end(),
                       [&](const ActionInfo* info)
                       { return info->Gather(owner, queryKind, output, AGM_First); });
}

bool CheckActionListExecutable(const ActionList& list, const ConstOwnerPointer& owner,
                               const Target& target)
{
    return std::all_of(list.begin(), list.end(),
                       [&](const ActionInfo* info) { return info->CanExecute(owner, target); });
}

// Adds to whichever output the caller passed: bare totals, or a spawn query that also collects the
// blueprint. Other kinds of output and null pointers are left alone.
void AddSpawnedToQuery(const ActionQueryOutput& output, const PropertyBagGroup* blueprint,
                       const PopulationPair& population)
{
    if (PopulationPair* const* totals = std::get_if<PopulationPair*>(&output);
        totals != nullptr && *totals != nullptr)
    {
        **totals = AddPopulation(**totals, population);
    }
    else if (ActionSpawnQuery* const* query = std::get_if<ActionSpawnQuery*>(&output);
             query != nullptr && *query != nullptr)
    {
        (*query)->population = AddPopulation((*query)->population, population);
        (*query)->blueprints.push_back(blueprint);
    }
}

bool GatherAllFromActionList(const ActionList& list, const ConstOwnerPointer& owner,
                             int32_t queryKind, const ActionQueryOutput& output)
{
    bool answered = false;
    for (const ActionInfo* info : list)
    {
        // Gather comes first here too, so that each description is asked.
        answered = info->Gather(owner, queryKind, output, AGM_All) || answered;
    }
    return answered;
}

float GatherRangeFromActionList(const ActionList& list, const ConstOwnerPointer& owner, float range)
{
    ActionRangeQuery query;
    query.targetedRange = range;
    query.upperBound = FLT_MAX;
    query.result = range;
    if (!GatherAllFromActionList(list, owner, AQ_Range, &query))
    {
        return range;
    }
    // The bound caps the result whatever the order of the answers: with a result of 45 and a bound
    // of 40 the range is 40. An untouched bound of FLT_MAX caps nothing.
    return std::min(query.result, query.upperBound);
}

bool GatherFromActionList(const ActionList& list, const ConstOwnerPointer& owner, int32_t queryKind,
                          const ActionQueryOutput& output, int32_t mode)
{
    switch (mode)
    {
        case AGM_First:
            return GatherFirstFromActionList(list, owner, queryKind, output);
        case AGM_All:
            return GatherAllFromActionList(list, owner, queryKind, output);
        default:
            return false;
    }
}

// Ends the walk with false at the first description whose Visit returns false; an empty list gives
// true.
bool VisitActionList(const ActionList& list, IActionInfoCallback& callback)
{
    return std::all_of(list.begin(), list.end(),
                       [&](const ActionInfo* info) { return callback.Visit(*info); });
}
