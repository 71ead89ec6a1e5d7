/*
 * Holds the out-of-line parts of a group: the checked bag lookup, the lazily interned sync name
 * and the steps by which a load or reload fills the group. A loader adds the bags and then marks
 * the group complete; until that mark is set, FindBag treats a query as a fatal error. Bags are
 * owned here, while their keys are borrowed pointers that must outlive the group.
 */
#include "engine/corvane/propertysystem/propertybaggroup.h"

#include "engine/debug/fatal.h"
#include "engine/util/crc/crcentry.h"

PropertyBagGroup::PropertyBagGroup(std::string name, std::string sourcePath, int32_t type,
                                   uint32_t id)
    : m_name(std::move(name)), m_sourcePath(std::move(sourcePath)), m_type(type), m_id(id)
{
}

Dictionary::Key PropertyBagGroup::GetSyncName() const
{
    // Relaxed order is enough because this integer is the entire cached result and publishes no
    // other data.
    uint32_t key = m_syncName.load(std::memory_order_relaxed);
    if (key == 0 && !m_name.empty())
    {
        key = keyedCRCEntry::s_dictionary.GetKey(std::string_view(m_name)).GetValue();
        m_syncName.store(key, std::memory_order_relaxed);
    }
    return Dictionary::Key(key);
}

PropertyBagGroup::~PropertyBagGroup() = default;

const PropertyBag* PropertyBagGroup::FindBag(const PropertyBagKey& key, int32_t kindType,
                                             bool required) const
{
    if (m_type != kindType)
    {
        dbFatalf(
            "SIM -- Attempting to query bag not associated with this group type.\nGroup is of "
            "type %d.  Query is for type %d.  Group name: '%s'",
            m_type, kindType, m_name.c_str());
    }
    if (!m_loadComplete)
    {
        dbFatalf(
            "SIM -- Attempting to query a bag on a group that hasn't been loaded yet.  Bag "
            "Query's aren't allowed during load, unless its for the group you are being loaded "
            "into.  The bag querry code must move to post-load validate.");
    }
    // Keys are matched by address and not by text, so a query must pass the very key object given
    // to AddBag.
    for (const auto& [bagKey, bag] : m_bags)
    {
        if (bagKey == &key)
        {
            return bag.get();
        }
    }
    if (required)
    {
        dbFatalf("SIM -- Required PropertyBag is missing from group: '%s'", m_name.c_str());
    }
    return nullptr;
}

void PropertyBagGroup::AddBag(const PropertyBagKey& key, std::unique_ptr<PropertyBag> bag)
{
    m_bags.emplace_back(&key, std::move(bag));
}

void PropertyBagGroup::KeepTree(std::unique_ptr<AttributeTree> tree, std::vector<uint8_t> readLog)
{
    m_tree = std::move(tree);
    m_readLog = std::move(readLog);
}

void PropertyBagGroup::ReplaceContent(PropertyBagGroup& reloaded)
{
    // Swapping leaves the old bags in `reloaded`, so they live until the caller destroys it. The
    // name, path, type, id and cached sync key are not touched, which keeps pointers to this group
    // valid.
    m_bags.swap(reloaded.m_bags);
    m_tree.swap(reloaded.m_tree);
    m_readLog.swap(reloaded.m_readLog);
    m_contentChecksum = reloaded.m_contentChecksum;
    m_loadedWithoutProblems = reloaded.m_loadedWithoutProblems;
    m_loadComplete = reloaded.m_loadComplete;
}
