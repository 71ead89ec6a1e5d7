#pragma once

// One blueprint group: the bags read from one blueprint file of one group type. The database
// (PropertyBagGroupManager) makes every group first, with its name, type and id, then loads
// them; once all are loaded they are read-only.
//
// Bags are fetched with Require<Bag> (a bag every group of the type has: never null) and
// Query<Bag> (null when the group has none). Both stop the program with a fatal message when
// the group is of another type than the bag kind's or has not finished loading, and Require
// when the bag is missing: programming errors, since the database checks every required bag
// when the mod loads.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/corvane/propertysystem/propertybag.h"
#include "engine/util/attrib/attributetree.h"
#include "engine/util/dictionary.h"

class PropertyBagGroup
{
public:
    // `name` is the canonical name ("weapons\weapon_damage\flame"), `sourcePath` the file read.
    PropertyBagGroup(std::string name, std::string sourcePath, int32_t type, uint32_t id);
    ~PropertyBagGroup();
    PropertyBagGroup(const PropertyBagGroup&) = delete;
    PropertyBagGroup& operator=(const PropertyBagGroup&) = delete;

    // Identity
    const std::string& GetFilename() const { return m_name; }
    const std::string& GetSourcePath() const { return m_sourcePath; }
    int32_t GetType() const { return m_type; }
    // The index of the group among the groups of its type, in canonical-name order.
    uint32_t GetID() const { return m_id; }
    // The name's key in the sync token's dictionary (keyedCRCEntry::s_dictionary), interned on
    // the first call: tokens log blueprint names every frame. Invalid for an empty name.
    Dictionary::Key GetSyncName() const;

    // Loading state
    bool IsLoadedWithoutProblems() const { return m_loadedWithoutProblems; }
    bool IsLoadComplete() const { return m_loadComplete; }
    // The CRC-32 of the file's canonical content (of its bytes when it did not read).
    uint32_t GetContentChecksum() const { return m_contentChecksum; }

    // Bags, in (key text) order of their kinds
    size_t GetBagCount() const { return m_bags.size(); }
    const PropertyBagKey& GetBagKey(size_t index) const { return *m_bags[index].first; }
    const PropertyBag& GetBag(size_t index) const { return *m_bags[index].second; }
    // The checks of Require and Query, then the bag of the key or null (Query).
    const PropertyBag* FindBag(const PropertyBagKey& key, int32_t kindType, bool required) const;

    // The tree the group was read from and which of its nodes were read; kept only when the
    // database was told to keep them (attribtool).
    const AttributeTree* GetTree() const { return m_tree.get(); }
    const std::vector<uint8_t>& GetReadLog() const { return m_readLog; }

    // Filled in by the database while it loads.
    void AddBag(const PropertyBagKey& key, std::unique_ptr<PropertyBag> bag);
    PropertyBag& GetMutableBag(size_t index) { return *m_bags[index].second; }
    void SetContentChecksum(uint32_t checksum) { m_contentChecksum = checksum; }
    void SetLoadedWithoutProblems(bool clean) { m_loadedWithoutProblems = clean; }
    void SetLoadComplete() { m_loadComplete = true; }
    void KeepTree(std::unique_ptr<AttributeTree> tree, std::vector<uint8_t> readLog);
    // A reload: the bags, checksum, load state and tree of `reloaded` (a group of the same
    // name, type and id read anew) take the place of this group's; the old bags are freed.
    void ReplaceContent(PropertyBagGroup& reloaded);

private:
    std::string m_name;
    std::string m_sourcePath;
    int32_t m_type = 0;
    uint32_t m_id = 0;
    bool m_loadedWithoutProblems = false;
    bool m_loadComplete = false;
    uint32_t m_contentChecksum = 0;
    std::vector<std::pair<const PropertyBagKey*, std::unique_ptr<PropertyBag>>> m_bags;
    std::unique_ptr<AttributeTree> m_tree;
    std::vector<uint8_t> m_readLog;
    mutable std::atomic<uint32_t> m_syncName{0};  // GetSyncName's key; 0 until asked for
};

template <class Bag>
const Bag* Require(const PropertyBagGroup& group)
{
    return static_cast<const Bag*>(group.FindBag(Bag::kKey, Bag::kGroupType, true));
}

template <class Bag>
const Bag* Query(const PropertyBagGroup& group)
{
    return static_cast<const Bag*>(group.FindBag(Bag::kKey, Bag::kGroupType, false));
}
