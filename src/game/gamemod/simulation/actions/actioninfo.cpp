/*
 * Builds action descriptions from template paths, fills lists with them, and runs or queries those
 * lists. Creators sit in a process-wide table under a mutex; the descriptions belong to a
 * registry, whose own vector has no lock. Lists hold raw pointers, so a description must leave its
 * lists before the registry destroys it. Loading moves a cursor through the attribute tables, so
 * every enter needs its matching leave.
 */
#include "game/gamemod/simulation/actions/actioninfo.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <string>

#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/actionexecutecontext.h"

namespace
{
constexpr size_t kMaxTemplatePathLength = 1023;

std::string Lowered(std::string_view text)
{
    std::string lowered(text);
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
    // Built on first use, so creators registered during static initialization find the table ready
    // whatever the order of the source files.
    static CreatorTable table;
    return table;
}
}  // namespace

bool ActionInfo::Gather(const ConstOwnerPointer&, int32_t, const ActionQueryOutput&, int32_t) const
{
    return false;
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
    // emplace keeps an existing entry: a second registration that differs only in case returns
    // false and the first creator stays.
    return table.creators.emplace(Lowered(templatePath), std::move(creator)).second;
}

ActionInfo* ActionInfoRegistry::CreateActionInfo(std::string_view templatePath,
                                                 AttributesInterface* attributes)
{
    if (templatePath.empty())
    {
        return nullptr;
    }
    // Copied under the lock but called after its release. A creator or Load that comes back for
    // another description would otherwise lock the same non-recursive mutex twice.
    Creator creator;
    {
        CreatorTable& table = Creators();
        std::lock_guard<std::mutex> lock(table.mutex);
        const auto found = table.creators.find(Lowered(templatePath));
        if (found != table.creators.end())
        {
            creator = found->second;
        }
    }
    // A string_view need not end in a null character, which the %s in the warnings relies on.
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
    // Without attributes Load is not called and the description keeps its constructed settings.
    // When Load fails, the unique_ptr deletes the object before the registry has taken it.
    if (attributes != nullptr && !info->Load(*attributes))
    {
        prop::Warning(*attributes, "Action '%s' - unable to load action!", path.c_str());
        return nullptr;
    }
    // Growing the vector moves only the unique_ptrs, not the descriptions, so pointers already in
    // action lists stay valid.
    m_infos.push_back(std::move(info));
    return m_infos.back().get();
}

bool ActionInfoRegistry::Destroy(const ActionInfo* info)
{
    // Compares addresses without dereferencing info, so an unknown or null pointer just yields
    // false. Action lists are not searched; the caller removes the pointer there first.
    const auto found = std::find_if(m_infos.begin(), m_infos.end(),
                                    [info](const auto& owned) { return owned.get() == info; });
    if (found == m_infos.end())
    {
        return false;
    }
    m_infos.erase(found);
    return true;
}

void LoadActionList(ActionList& list, AttributesInterface& attributes, ActionInfoRegistry& registry,
                    bool clearFirst)
{
    if (clearFirst)
    {
        list.clear();
    }
    const size_t count = attributes.GetChildCount();
    for (size_t i = 0; i < count; ++i)
    {
        attributes.EnterChild(i);
        std::string path;
        attributes.GetString(AttributesInterface::GetReferenceAttributeName(), path,
                             kMaxTemplatePathLength);
        // A failed entry leaves no hole: of three children with the second unknown, the list gets
        // two, so list positions need not match child positions.
        if (ActionInfo* info = registry.CreateActionInfo(path, &attributes))
        {
            list.push_back(info);
        }
        attributes.LeaveTable();
    }
}

void ValidateActionList(ActionInfoRegistry& registry, const PropertyBagGroup& group,
                        ActionList& list)
{
    // The index advances only past a description that stays. After a removal the next one has
    // moved to i: if the first of three fails, the second is checked at 0.
    for (size_t i = 0; i < list.size();)
    {
        if (list[i]->PostLoadValidate(group))
        {
            ++i;
            continue;
        }
        ActionInfo* failed = list[i];
        // Taken out of the list before it is deleted, so the list never holds a dangling pointer.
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
    list.clear();
    attributes.EnterTable(tableName);
    for (const char* group : {"ability_actions", "critical_actions", "upgrade_actions"})
    {
        attributes.EnterTable(group);
        // Must not clear here, or each group would discard the ones read before it.
        LoadActionList(list, attributes, registry, false);
        attributes.LeaveTable();
    }
    attributes.LeaveTable();
}

void ActionInfo::Execute(const ConstOwnerPointer&, const Target&, const ActionExecuteContext&) const
{
}

void ActionInfo::ExecuteOnTarget(const Target&) const {}

bool ExecuteActionList(const ActionExecuteContext& context, const ActionList& list,
                       const ConstOwnerPointer& owner, const Target& target, uint32_t flags)
{
    bool executed = false;
    for (const ActionInfo* info : list)
    {
        // The target is tested again for each entry, so if one description makes it go away, the
        // rest are skipped. A mask of 1 with flags 3 shares a bit and runs; a mask of 4 does not.
        if (info == nullptr || !target.IsSet() || (info->GetExecutionMask() & flags) == 0)
        {
            continue;
        }
        if (owner.GetKind() != OwnerPointer::OP_None)
        {
            info->Execute(owner, target, context);
        }
        else
        {
            info->ExecuteOnTarget(target);
        }
        executed = true;
    }
    return executed;
}

bool ExecuteActionListOnTarget(const ActionList& list, const Target& target)
{
    return ExecuteActionList(ActionExecuteContext(), list, ConstOwnerPointer(), target, 3);
}

bool ActionListHasGlobalAction(const ActionList& list)
{
    // Entries must not be null here or in the gather functions, unlike in ExecuteActionList;
    // LoadActionList appends none.
    return std::any_of(list.begin(), list.end(),
                       [](const ActionInfo* info) { return info->IsTargetAction(); });
}

bool GatherFirstFromActionList(const ActionList& list, const ConstOwnerPointer& owner,
                               int32_t queryKind, const ActionQueryOutput& output)
{
    // any_of stops at the first true, so list order decides which description answers.
    return std::any_of(list.begin(), list.end(),
                       [&](const ActionInfo* info)
                       { return info->Gather(owner, queryKind, output, AGM_First); });
}

bool GatherAllFromActionList(const ActionList& list, const ConstOwnerPointer& owner,
                             int32_t queryKind, const ActionQueryOutput& output)
{
    bool answered = false;
    for (const ActionInfo* info : list)
    {
        // Gather stands left of the || on purpose: the other way round, the first answer would
        // keep later descriptions from being asked.
        answered = info->Gather(owner, queryKind, output, AGM_All) || answered;
    }
    return answered;
}
