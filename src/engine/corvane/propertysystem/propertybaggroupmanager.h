#pragma once

// The blueprint database: every blueprint group of the mod, by group type and id and by name.
//
// Set-up: a base path (an aliased folder, "Attrib:Simulation\Attrib\") and one folder per
// group type below it. LoadAll lists every ".attr" (text) and ".attrb" (binary) file below the
// base path; a file belongs to the type whose folder is the longest prefix of its path (without
// case); files outside every folder are not blueprints. A group's canonical name is its path
// below the base path in lower case with '\' and without extension
// ("weapons\weapon_damage\flame"); lookups ignore case and take '/' too. Ids are indices in the
// type's list sorted by canonical name, so the same files give the same ids on every machine,
// whatever order the file system lists them in; ids travel in commands and replays.
//
// Loading never stops the program. What is wrong is listed (GetLoadErrors, and each as a
// content error) and makes LoadAll false:
// - a file that does not read (named with line and column): its group is kept without bags and
//   with "loaded without problems" clear;
// - a required bag missing from a group (named with the file and the key): the group gets the
//   bag with every value its default;
// - two files that name the same blueprint: both are refused; when they are the text and the
//   binary form of one blueprint, the text is loaded.
// With a file that did not read, the bags' PostLoadValidate is not run: it fetches required
// bags of other groups (the tuning blueprint's), which would stop the program on a group
// without bags.
//
// The database's sync token folds each group's name and content checksum, in (type, id)
// order: replays and matches compare it, so every machine must have the same blueprint data.
// Main thread; read-only between LoadAll and Clear.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/corvane/propertysystem/pbfrinternal.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"

class CRCBlock;
class Entity;
class Squad;

class PropertyBagGroupManager
{
public:
    static constexpr int32_t kNoType = -1;
    // The id GetEmptyGroupStartingID answers: no group has it.
    static constexpr uint32_t kEmptyGroupStartingID = 0x7FFFFFFFu;

    // The database of the running mod; null before Create and after Destroy.
    static PropertyBagGroupManager* Instance();
    static PropertyBagGroupManager& Create();
    static void Destroy();

    PropertyBagGroupManager();
    ~PropertyBagGroupManager();
    PropertyBagGroupManager(const PropertyBagGroupManager&) = delete;
    PropertyBagGroupManager& operator=(const PropertyBagGroupManager&) = delete;

    // Set-up
    void SetBasePath(std::string path);
    const std::string& GetBasePath() const { return m_basePath; }
    void AddTypeMapping(std::string_view folder, int32_t type);
    // The type of a path below the base path (longest folder prefix), kNoType for none.
    int32_t GetTypeForPath(std::string_view relativePath) const;
    // Lower case, '\' between parts, without a ".attr" or ".attrb" extension.
    static std::string CanonicalName(std::string_view path);
    // Keep each group's tree and the record of which of its nodes the bags read (attribtool).
    void SetKeepTrees(bool keep) { m_keepTrees = keep; }

    // Loading
    bool LoadAll();
    // Frees every group (and with them the bags); the set-up stays.
    void Clear();
    const std::vector<std::string>& GetLoadErrors() const { return m_loadErrors; }
    // Lists an error (also as a content error): LoadAll answers false. Bags call it from
    // PostLoadValidate for data the mod cannot run with.
    void AddLoadError(const std::string& source, const std::string& text);
    // Reads one group's file again (a developer's edit while the game runs) and puts the new
    // bags in place of the old, so that everything holding the group sees the new values; the
    // group keeps its name, type and id, and its content checksum follows the file, so the
    // database's sync token changes. Null for an unknown name, and, with the errors listed,
    // for a file that does not read or lacks a required bag: the group is then left as it was.
    // Pointers to the group's former bags are no longer valid afterwards.
    const PropertyBagGroup* ReloadGroup(std::string_view name);

    // Lookups
    size_t GetGroupCount() const { return m_byName.size(); }
    size_t GetGroupCount(int32_t type) const;
    // The group types that have groups, ascending.
    std::vector<int32_t> GetTypes() const;
    // Null when absent.
    const PropertyBagGroup* GetGroup(int32_t type, uint32_t id) const;
    const PropertyBagGroup* GetGroup(std::string_view name) const;
    static uint32_t GetEmptyGroupStartingID() { return kEmptyGroupStartingID; }
    // The blueprint an entity or a squad was made from; null for null or none. (Defined with
    // the objects, in entity/objectblueprint.cpp: the database knows nothing of them.)
    static const PropertyBagGroup* GetPropertyBagGroup(const Entity* entity);
    static const PropertyBagGroup* GetPropertyBagGroup(const Squad* squad);

    // A blueprint file's bytes through the file system (archives included), at most 16 MiB;
    // false with the reason otherwise.
    static bool ReadSourceFile(const std::string& path, std::vector<uint8_t>& bytes,
                               std::string& error);

    // Sync
    // Per group in (type, id) order: a comment with its name, then "Type", "ID", "Name" (the
    // CRC-32 of the canonical name) and "Content" (its content checksum).
    void GetSyncToken(CRCBlock& block) const;
    // The checksum of a block holding only the sync token.
    uint32_t ComputeSyncChecksum() const;

private:
    struct TypeMapping
    {
        std::string folder;  // canonical: lower case, '\' between parts, ending in '\'
        int32_t type = 0;
    };
    struct Source
    {
        std::string path;
        std::string name;
        bool binary = false;
        int32_t type = 0;
        PropertyBagGroup* group = nullptr;
    };

    // Makes the groups (named, typed, with their ids) of the files below the base path.
    std::vector<Source> ListGroups();
    void LoadGroup(PropertyBagGroup& group, bool binary);
    // A required bag missing from a group that read is listed as an error and then made from
    // an empty table, so that the bags' checks, which fetch required bags of other groups (the
    // tuning blueprint's), never stop the program on it.
    void AddDefaultBag(PropertyBagGroup& group, const PBFRInternal::BagKind& kind);

    std::string m_basePath;
    std::vector<TypeMapping> m_mappings;
    bool m_keepTrees = false;
    std::map<int32_t, std::vector<std::unique_ptr<PropertyBagGroup>>> m_groups;
    std::map<std::string, PropertyBagGroup*, std::less<>> m_byName;
    std::vector<std::string> m_loadErrors;
    // Groups of the last LoadAll that did not read or lack a required bag.
    size_t m_unreadGroups = 0;
};
