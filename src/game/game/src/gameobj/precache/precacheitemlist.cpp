/*
 * Keeps the pairs of item and group or action list that a match needs and follows their
 * dependencies until no new pair turns up. A new pair goes both on the permanent list and on a
 * pending list. CollectAllDependentPBGs empties the pending lists pass by pass and makes each
 * pair's item current before calling its dependency callback. The callback adds to this same
 * object, so whatever it finds inherits the level and chapter of the pair that needs it.
 */
#include "game/game/src/gameobj/precache/precacheitemlist.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/debug/trace.h"

namespace
{
constexpr size_t kMaxChapterChars = 255;

// Only the first 255 characters count: two names that differ from the 256th on are taken as the
// same chapter. Shorter names are compared whole.
bool SameChapter(const std::u16string& a, const std::u16string& b)
{
    return a.compare(0, kMaxChapterChars, b, 0, kMaxChapterChars) == 0;
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y)
                      {
                          return std::tolower(static_cast<unsigned char>(x)) ==
                                 std::tolower(static_cast<unsigned char>(y));
                      });
}

void BagDependencies(const PropertyBagGroup& group, IPBGDependencyCollector& collector)
{
    for (size_t i = 0; i < group.GetBagCount(); ++i)
    {
        group.GetBag(i).CollectDependencies(collector);
    }
}
}  // namespace

// The action callback stays empty here. The closure tests for that before each call, since calling
// an empty std::function throws.
PrecacheItemList::PrecacheItemList() : PrecacheItemList(&BagDependencies, {}) {}

PrecacheItemList::PrecacheItemList(GroupDependencies groups, ActionDependencies actions)
    : m_groupDependencies(std::move(groups)), m_actionDependencies(std::move(actions))
{
}

// A group of a type refused here never becomes pending either, so its dependencies are not
// followed through it.
bool PrecacheItemList::IsPrecachedType(int32_t type)
{
    switch (type)
    {
        case BGT_Entity:
        case BGT_Squad:
        case BGT_Upgrade:
        case BGT_Ability:
        case BGT_Weapon:
        case BGT_SlotItem:
        case BGT_Wargear:
        case BGT_ActionInstance:
            return true;
        default:
            return false;
    }
}

bool PrecacheItemList::IsExcludedEntity(const std::string& fileName)
{
    static const char* const kExcluded[] = {
        "ebps\\world_objects\\gameplay\\starting_position_pvp_menu",
        "ebps\\world_objects\\gameplay\\turret_position_pvp",
        "ebps\\world_objects\\gameplay\\starting_position_xp2_menu",
        "ebps\\world_objects\\gameplay\\spawner_position_xp2_menu",
        "ebps\\world_objects\\gameplay\\spawner_position_xp2_menu_sep",
        "ebps\\world_objects\\gameplay\\stratagem_foundry_xp2",
    };
    // The whole name has to match, not a prefix, which is why the "_menu" marker and its
    // "_menu_sep" variant each have an entry.
    return std::any_of(std::begin(kExcluded), std::end(kExcluded),
                       [&fileName](const char* name) { return EqualNoCase(fileName, name); });
}

template <typename T>
bool PrecacheItemList::Contains(const std::vector<Pair<T>>& pairs, const Item& item, const T* what)
{
    // The kind is not compared. A group first filed as kind 1 is not added again as kind 2 under
    // the same level and chapter, and it keeps kind 1.
    return std::any_of(pairs.begin(), pairs.end(),
                       [&](const Pair<T>& pair)
                       {
                           return pair.what == what && pair.item.onlineLevel == item.onlineLevel &&
                                  SameChapter(pair.item.chapterName, item.chapterName);
                       });
}

void PrecacheItemList::AddGroup(const PropertyBagGroup* group)
{
    // The null test has to stay first, as the tests after it read the group.
    if (group == nullptr || !IsPrecachedType(group->GetType()) ||
        (group->GetType() == BGT_Entity && IsExcludedEntity(group->GetFilename())) ||
        Contains(m_groups, m_current, group))
    {
        return;
    }
    m_groups.push_back({m_current, group});
    m_pendingGroups.push_back({m_current, group});
}

void PrecacheItemList::AddActionList(const void* actionList)
{
    if (actionList == nullptr || Contains(m_actions, m_current, actionList))
    {
        return;
    }
    m_actions.push_back({m_current, actionList});
    m_pendingActions.push_back({m_current, actionList});
}

bool PrecacheItemList::CollectAllDependentPBGs(int& passes)
{
    passes = 0;
    while (!m_pendingGroups.empty() || !m_pendingActions.empty())
    {
        // Tested before counting, so 100 passes do run and only work left after them is an error.
        // The groups left over are already on the permanent list; just their dependencies are
        // missing.
        if (passes == kMaxPasses)
        {
            dbTracef(
                "GAME -- Precache: the blueprint dependencies go deeper than %d passes; %u groups "
                "and %u action lists are not followed",
                kMaxPasses, static_cast<unsigned>(m_pendingGroups.size()),
                static_cast<unsigned>(m_pendingActions.size()));
            return false;
        }
        ++passes;
        // The pending lists are moved out because the callbacks add to them during the loops,
        // which would invalidate the iterators. With A needing B and B needing C, pass 1 finds B,
        // pass 2 finds C and pass 3 finds nothing, so passes ends at 3.
        std::vector<GroupPair> groups = std::move(m_pendingGroups);
        std::vector<ActionPair> actions = std::move(m_pendingActions);
        m_pendingGroups.clear();
        m_pendingActions.clear();
        for (const GroupPair& pair : groups)
        {
            // The item current before the closure is not restored, so a caller that adds more
            // afterwards has to set its own.
            m_current = pair.item;
            if (m_groupDependencies)
            {
                m_groupDependencies(*pair.what, *this);
            }
        }
        for (const ActionPair& pair : actions)
        {
            m_current = pair.item;
            if (m_actionDependencies)
            {
                m_actionDependencies(pair.what, *this);
            }
        }
    }
    return true;
}
