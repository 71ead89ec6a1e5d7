#pragma once

// The collector of the match load's blueprint precache: every blueprint group and action list
// the match needs, each under the army item (online level, chapter, kind) it is needed for,
// and the closure over what they depend on.
//
// The closure works in passes on the pairs the previous pass found; duplicates are refused at
// collection, so a cyclic graph ends. A graph still growing after kMaxPasses passes is traced
// with what is left, not cut silently. Group file names are compared without case and are
// never turned into host paths.
//
// The thread that runs the game load.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/corvane/propertysystem/ipbgdependencycollector.h"

class PropertyBagGroup;

class PrecacheItemList : public IPBGDependencyCollector
{
public:
    static constexpr int kMaxPasses = 100;

    struct Item
    {
        int32_t onlineLevel = -1;
        std::u16string chapterName;
        int32_t kind = 3;  // 0 multiplayer army, 1 campaign, 2 survival core, 3 other
    };
    template <typename T>
    struct Pair
    {
        Item item;
        const T* what = nullptr;
    };
    using GroupPair = Pair<PropertyBagGroup>;
    using ActionPair = Pair<void>;

    // How a group or an action list hands over what it depends on; by default a group asks
    // each of its bags and an action list has none.
    using GroupDependencies =
        std::function<void(const PropertyBagGroup& group, IPBGDependencyCollector& collector)>;
    using ActionDependencies =
        std::function<void(const void* actionList, IPBGDependencyCollector& collector)>;

    PrecacheItemList();
    PrecacheItemList(GroupDependencies groups, ActionDependencies actions);

    void SetCurrent(const Item& item) { m_current = item; }
    const Item& GetCurrent() const { return m_current; }

    // IPBGDependencyCollector
    void AddGroup(const PropertyBagGroup* group) override;
    void AddActionList(const void* actionList) override;

    // The closure over the dependencies; the number of passes run. True when it completed
    // within kMaxPasses.
    bool CollectAllDependentPBGs(int& passes);

    const std::vector<GroupPair>& GetGroups() const { return m_groups; }
    const std::vector<ActionPair>& GetActions() const { return m_actions; }

    // The group types the precache takes (entity, squad, upgrade, ability, weapon, 12,
    // wargear, 29), and the menu and marker entities it never takes.
    static bool IsPrecachedType(int32_t type);
    static bool IsExcludedEntity(const std::string& fileName);

private:
    template <typename T>
    static bool Contains(const std::vector<Pair<T>>& pairs, const Item& item, const T* what);

    GroupDependencies m_groupDependencies;
    ActionDependencies m_actionDependencies;
    Item m_current;
    std::vector<GroupPair> m_groups;
    std::vector<GroupPair> m_pendingGroups;
    std::vector<ActionPair> m_actions;
    std::vector<ActionPair> m_pendingActions;
};
