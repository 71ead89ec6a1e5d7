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
#include <vector>

class AttributesInterface;
class PropertyBagGroup;

class ActionInfo
{
public:
    virtual ~ActionInfo() = default;

    // True for a description whose running action runs apart from its list's group.
    virtual bool IsTargetAction() const { return false; }
    // Called once after the owning blueprint loaded; false removes the description.
    virtual bool PostLoadValidate(const PropertyBagGroup&) { return true; }
    // Whether an ability's squad caster type may run the description.
    virtual bool AcceptsOwnerType(int32_t) const { return true; }
    // Reads the description's settings from its blueprint node.
    virtual bool Load(AttributesInterface& attributes) = 0;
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
// True when a description of the list acts globally.
bool ActionListHasGlobalAction(const ActionList& list);
