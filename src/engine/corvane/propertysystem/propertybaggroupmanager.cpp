/*
 * Turns the files below the base path into groups, then answers lookups and sync checksums from
 * them. LoadAll drives the work: ListGroups makes an unfilled group per accepted blueprint,
 * LoadGroup fills each one, and all are marked complete before PostLoadValidate runs on their
 * bags. m_groups owns the groups and fixes their ids by position, while m_byName holds raw
 * pointers to the same objects. Problems go through AddLoadError, and the size of m_loadErrors is
 * how LoadGroup, ReloadGroup and LoadAll learn of them. The base path and the type mappings must
 * be set before LoadAll.
 */
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"

#include <algorithm>
#include <span>

#include "engine/base/asciicase.h"
#include "engine/base/crc.h"
#include "engine/corvane/propertysystem/pbfrinternal.h"
#include "engine/debug/content.h"
#include "engine/filesystem/filepath.h"
#include "engine/util/attrib/attrbinary.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/crc/synccheck.h"

namespace
{

std::unique_ptr<PropertyBagGroupManager> g_manager;

bool EndsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Lower case with '\' between parts.
std::string CanonicalPath(std::string_view path)
{
    // 'Weapons/Flame.ATTR' becomes 'weapons\flame.attr', so the extension and prefix tests on the
    // result need only one spelling.
    std::string canonical = base::ToLowerAscii(path);
    std::replace(canonical.begin(), canonical.end(), '/', '\\');
    return canonical;
}

}  // namespace

PropertyBagGroupManager* PropertyBagGroupManager::Instance()
{
    return g_manager.get();
}

PropertyBagGroupManager& PropertyBagGroupManager::Create()
{
    // A second call replaces the database: the new one is built first, then the old one is freed
    // with its groups, and pointers to those dangle.
    g_manager = std::make_unique<PropertyBagGroupManager>();
    return *g_manager;
}

void PropertyBagGroupManager::Destroy()
{
    g_manager.reset();
}

PropertyBagGroupManager::PropertyBagGroupManager() = default;

PropertyBagGroupManager::~PropertyBagGroupManager() = default;

void PropertyBagGroupManager::SetBasePath(std::string path)
{
    m_basePath = std::move(path);
}

void PropertyBagGroupManager::AddTypeMapping(std::string_view folder, int32_t type)
{
    std::string canonical = CanonicalPath(folder);
    // The closing separator makes the prefix test end at a folder boundary: 'weapons' is stored as
    // 'weapons\' and so does not claim 'weapons_old\flame.attr'.
    if (!canonical.empty() && canonical.back() != '\\')
    {
        canonical.push_back('\\');
    }
    m_mappings.push_back(TypeMapping{std::move(canonical), type});
}

int32_t PropertyBagGroupManager::GetTypeForPath(std::string_view relativePath) const
{
    const std::string canonical = CanonicalPath(relativePath);
    int32_t type = kNoType;
    size_t longest = 0;
    for (const TypeMapping& mapping : m_mappings)
    {
        // Only a strictly longer folder wins, so of two equal folders the first added keeps the
        // path, and an empty folder never matches. With 'weapons\' (8 characters) and
        // 'weapons\weapon_damage\' (22), the path 'weapons\weapon_damage\flame.attr' takes the
        // type of the second, whichever was added first.
        if (mapping.folder.size() > longest && canonical.starts_with(mapping.folder))
        {
            longest = mapping.folder.size();
            type = mapping.type;
        }
    }
    return type;
}

std::string PropertyBagGroupManager::CanonicalName(std::string_view path)
{
    std::string canonical = CanonicalPath(path);
    // At most one extension is removed: 'flame.attr.attrb' becomes 'flame.attr'. A name without
    // either passes through, so lookups accept both a blueprint name and its relative file path.
    if (EndsWith(canonical, ".attrb"))
    {
        canonical.resize(canonical.size() - 6);
    }
    else if (EndsWith(canonical, ".attr"))
    {
        canonical.resize(canonical.size() - 5);
    }
    return canonical;
}

void PropertyBagGroupManager::AddLoadError(const std::string& source, const std::string& text)
{
    m_loadErrors.push_back(source + ": " + text);
    // The text is an argument to "%s" and not the format itself, so a percent sign in a path is
    // printed as it stands.
    dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, source.c_str(), "%s",
                          text.c_str());
}

std::vector<PropertyBagGroupManager::Source> PropertyBagGroupManager::ListGroups()
{
    const std::string base = CanonicalPath(m_basePath);
    // The pattern is appended with nothing between, so m_basePath has to end in a separator.
    const fs::FilePath::FileSet files = fs::FilePath::FindFiles(m_basePath + "*.*", true);
    // Canonical name -> the files that have it, in the listing's (sorted) order.
    std::map<std::string, std::vector<Source>> byName;
    // A folder listing gives one of several files whose names differ only in case; they are
    // added, so that each such blueprint is refused as any other of two files.
    std::vector<std::string> paths = files.GetFullPaths();
    paths.insert(paths.end(), files.GetCaseClashes().begin(), files.GetCaseClashes().end());
    for (const std::string& path : paths)
    {
        const std::string canonical = CanonicalPath(path);
        if (!canonical.starts_with(base))
        {
            continue;
        }
        // The view points into `canonical`, which lives until the end of this pass; the name
        // stored below is a copy.
        const std::string_view relative = std::string_view(canonical).substr(base.size());
        const bool binary = EndsWith(relative, ".attrb");
        if (!binary && !EndsWith(relative, ".attr"))
        {
            continue;
        }
        const int32_t type = GetTypeForPath(relative);
        if (type == kNoType)
        {
            continue;
        }
        std::string name = CanonicalName(relative);
        byName[name].push_back(Source{path, name, binary, type, nullptr});
    }

    std::map<int32_t, std::vector<Source>> byType;
    for (auto& [name, sources] : byName)
    {
        size_t chosen = 0;
        // A text and binary pair is the one clash that still yields a group, though its error
        // makes LoadAll answer false all the same. Two text files, or three files of whatever
        // form, go to the next branch, where they get neither a group nor an id.
        if (sources.size() == 2 && sources[0].binary != sources[1].binary)
        {
            chosen = sources[0].binary ? 1 : 0;
            AddLoadError(name, "both '" + sources[0].path + "' and '" + sources[1].path +
                                   "' hold this blueprint; the text form is loaded");
        }
        else if (sources.size() > 1)
        {
            std::string paths;
            for (const Source& source : sources)
            {
                paths += (paths.empty() ? "'" : ", '") + source.path + "'";
            }
            AddLoadError(name,
                         "the files " + paths + " name the same blueprint; none of them is loaded");
            continue;
        }
        byType[sources[chosen].type].push_back(std::move(sources[chosen]));
    }

    std::vector<Source> listed;
    for (auto& [type, sources] : byType)
    {
        // byName was ordered by name, so each type's list is too: the index is the id.
        std::vector<std::unique_ptr<PropertyBagGroup>>& groups = m_groups[type];
        for (Source& source : sources)
        {
            // Position and id must agree, because GetGroup indexes this vector by id. LoadAll has
            // emptied m_groups beforehand, so the first name of a type gets 0 and the next gets 1.
            const auto id = static_cast<uint32_t>(groups.size());
            groups.push_back(
                std::make_unique<PropertyBagGroup>(source.name, source.path, type, id));
            // This pointer stays valid while the vector grows: growth moves the unique_ptrs, not
            // the groups they own.
            source.group = groups.back().get();
            m_byName.emplace(source.name, source.group);
            listed.push_back(std::move(source));
        }
    }
    return listed;
}

const PropertyBagGroup* PropertyBagGroupManager::ReloadGroup(std::string_view name)
{
    const auto found = name.empty() ? m_byName.end() : m_byName.find(CanonicalName(name));
    if (found == m_byName.end())
    {
        return nullptr;
    }
    PropertyBagGroup& group = *found->second;
    const std::string& path = group.GetSourcePath();
    const bool binary = EndsWith(CanonicalPath(path), ".attrb");
    // The file is read into a local group of the same identity, so the live group is not touched
    // until the swap at the end.
    PropertyBagGroup reloaded(group.GetFilename(), path, group.GetType(), group.GetID());
    const size_t errorsBefore = m_loadErrors.size();
    const size_t unreadBefore = m_unreadGroups;
    LoadGroup(reloaded, binary);
    // LoadGroup adds a failed read to m_unreadGroups; the old count is put back because it
    // describes the last LoadAll.
    m_unreadGroups = unreadBefore;
    // A missing required bag also adds an error, so the default bag LoadGroup makes for it is
    // discarded here together with `reloaded`.
    if (m_loadErrors.size() != errorsBefore)
    {
        return nullptr;
    }
    // Completion is set first, since PostLoadValidate may query the group it is given and FindBag
    // refuses an incomplete one. Errors listed during validation come after the comparison above
    // and do not hold back the swap.
    reloaded.SetLoadComplete();
    for (size_t i = 0; i < reloaded.GetBagCount(); ++i)
    {
        reloaded.GetMutableBag(i).PostLoadValidate(reloaded);
    }
    group.ReplaceContent(reloaded);
    return &group;
}

void PropertyBagGroupManager::LoadGroup(PropertyBagGroup& group, bool binary)
{
    const size_t errorsBefore = m_loadErrors.size();
    std::vector<uint8_t> bytes;
    std::string readError;
    auto tree = std::make_unique<AttributeTree>();
    AttrReadError error;
    if (!ReadSourceFile(group.GetSourcePath(), bytes, readError))
    {
        AddLoadError(group.GetFilename(), group.GetSourcePath() + ": " + readError);
        // The checksum covers whatever bytes were obtained, so a group that failed still has a
        // value to put in the sync token.
        group.SetContentChecksum(CRC32Update(0, bytes.data(), bytes.size()));
        // Only failed reads are counted. A missing required bag is not, because its default bag
        // lets the cross-checks in LoadAll go ahead.
        ++m_unreadGroups;
        return;
    }
    uint32_t checksum = 0;
    const bool read = AttrBinary::ReadFormWithChecksum(binary, bytes, *tree, checksum, error);
    if (!read)
    {
        AddLoadError(group.GetFilename(), error.Describe(group.GetSourcePath()));
        group.SetContentChecksum(CRC32Update(0, bytes.data(), bytes.size()));
        ++m_unreadGroups;
        return;
    }
    group.SetContentChecksum(checksum);

    std::vector<uint8_t> readLog;
    if (m_keepTrees)
    {
        // One zeroed byte per node. The attribute readers get a pointer to this local vector, so
        // it may be moved into the group only after the loop over the kinds.
        readLog.assign(tree->GetNodeCount(), 0);
    }
    for (const PBFRInternal::BagKind& kind : PBFRInternal::GetBagKinds())
    {
        if (kind.groupType != group.GetType())
        {
            continue;
        }
        // Each kind gets its own interface, so the table entered for one kind does not affect
        // where the next one looks, and no LeaveTable is needed.
        AttributesInterface attributes(*tree, group.GetFilename());
        if (m_keepTrees)
        {
            attributes.SetReadLog(&readLog);
        }
        // A kind that is absent and not required adds neither a bag nor an error; Query later
        // answers null for it.
        if (attributes.EnterTable(kind.key->text))
        {
            // Unless m_keepTrees is set, the tree is freed when this method returns, so a bag must
            // not keep views into it.
            group.AddBag(*kind.key, kind.factory(attributes, group));
            // The list is read after the factory has run. Each value continues the running CRC, so
            // the order of the values affects the checksum as well.
            for (const uint32_t added : attributes.GetAddedCRCs())
            {
                group.SetContentChecksum(
                    CRC32Update(group.GetContentChecksum(), &added, sizeof(added)));
            }
        }
        else if (kind.required)
        {
            AddLoadError(group.GetFilename(), std::string("the required bag '") + kind.key->text +
                                                  "' is missing from '" + group.GetSourcePath() +
                                                  "'");
            AddDefaultBag(group, kind);
        }
    }
    // The comparison covers just the errors added during this call, so problems in groups loaded
    // earlier do not mark this one.
    group.SetLoadedWithoutProblems(m_loadErrors.size() == errorsBefore);
    if (m_keepTrees)
    {
        group.KeepTree(std::move(tree), std::move(readLog));
    }
}

void PropertyBagGroupManager::AddDefaultBag(PropertyBagGroup& group,
                                            const PBFRInternal::BagKind& kind)
{
    // The bag read from an empty table of its key: every value its default.
    const std::string text = std::string("attrib 1\n[\"") + kind.key->text + "\"] = {}\n";
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    AttributeTree empty;
    AttrReadError error;
    // For a key 'x' the text is the line 'attrib 1' followed by '["x"] = {}', and `false` selects
    // the text form. The group's content checksum stays as the file gave it.
    if (!AttrBinary::ReadForm(false, bytes, empty, error))
    {
        return;
    }
    AttributesInterface attributes(empty, group.GetFilename());
    if (attributes.EnterTable(kind.key->text))
    {
        group.AddBag(*kind.key, kind.factory(attributes, group));
    }
}

bool PropertyBagGroupManager::LoadAll()
{
    // Clear leaves the error list and the unread count alone, so both are reset here; otherwise an
    // earlier failed load would make this one answer false.
    Clear();
    m_loadErrors.clear();
    m_unreadGroups = 0;
    // Every listed group exists before the first is filled, so a factory can resolve a reference
    // to a blueprint that is loaded later.
    const std::vector<Source> sources = ListGroups();
    for (const Source& source : sources)
    {
        LoadGroup(*source.group, source.binary);
    }
    // This is a pass of its own because one group's PostLoadValidate may query another, and
    // FindBag is fatal on a group not yet marked. Groups that did not read are marked too.
    for (auto& [type, groups] : m_groups)
    {
        for (const auto& group : groups)
        {
            group->SetLoadComplete();
        }
    }
    // The bags' cross-checks fetch required bags of the groups they name (the tuning
    // blueprint's above all), which a group whose file did not read does not have: with such a
    // group the mod cannot load, and its error is the one listed.
    if (m_unreadGroups != 0)
    {
        dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Blueprint, m_basePath.c_str(),
                              "%zu blueprint files did not read: the blueprints are not "
                              "checked against each other",
                              m_unreadGroups);
        return false;
    }
    for (auto& [type, groups] : m_groups)
    {
        for (const auto& group : groups)
        {
            for (size_t i = 0; i < group->GetBagCount(); ++i)
            {
                group->GetMutableBag(i).PostLoadValidate(*group);
            }
        }
    }
    // The list is tested only now because PostLoadValidate can add errors to it.
    return m_loadErrors.empty();
}

void PropertyBagGroupManager::Clear()
{
    // The name map holds raw pointers to groups owned by m_groups, so the two are emptied
    // together. Group pointers handed out by earlier lookups end here.
    m_byName.clear();
    m_groups.clear();
}

size_t PropertyBagGroupManager::GetGroupCount(int32_t type) const
{
    const auto found = m_groups.find(type);
    return found == m_groups.end() ? 0 : found->second.size();
}

std::vector<int32_t> PropertyBagGroupManager::GetTypes() const
{
    std::vector<int32_t> types;
    for (const auto& [type, groups] : m_groups)
    {
        // ListGroups creates an entry only for a type that has a group to put in it, so no type
        // returned here is empty.
        types.push_back(type);
    }
    return types;
}

const PropertyBagGroup* PropertyBagGroupManager::GetGroup(int32_t type, uint32_t id) const
{
    const auto found = m_groups.find(type);
    // The range test also covers kEmptyGroupStartingID, which gives null like any other id past
    // the end.
    if (found == m_groups.end() || id >= found->second.size())
    {
        return nullptr;
    }
    return found->second[id].get();
}

const PropertyBagGroup* PropertyBagGroupManager::GetGroup(std::string_view name) const
{
    if (name.empty())
    {
        return nullptr;
    }
    const auto found = m_byName.find(CanonicalName(name));
    return found == m_byName.end() ? nullptr : found->second;
}

void PropertyBagGroupManager::GetSyncToken(CRCBlock& block) const
{
    // The four field keys are interned once, on the first call, and reused for all groups and
    // later calls.
    static const Dictionary::Key s_type = keyedCRCEntry::s_dictionary.GetKey("Type");
    static const Dictionary::Key s_id = keyedCRCEntry::s_dictionary.GetKey("ID");
    static const Dictionary::Key s_name = keyedCRCEntry::s_dictionary.GetKey("Name");
    static const Dictionary::Key s_content = keyedCRCEntry::s_dictionary.GetKey("Content");
    for (const auto& [type, groups] : m_groups)
    {
        for (const auto& group : groups)
        {
            const std::string& name = group->GetFilename();
            AddCRCComment(block, name.c_str());
            // The name goes in as a CRC of its characters, without the terminating zero, and the
            // signed type is converted to unsigned to fit its field.
            AddCRCValues(block, CRCField{s_type, static_cast<uint32_t>(type)},
                         CRCField{s_id, group->GetID()},
                         CRCField{s_name, CRC32Update(0, name.data(), name.size())},
                         CRCField{s_content, group->GetContentChecksum()});
        }
    }
}

uint32_t PropertyBagGroupManager::ComputeSyncChecksum() const
{
    CRCBlock block;
    GetSyncToken(block);
    return block.GetCRCValue();
}

bool PropertyBagGroupManager::ReadSourceFile(const std::string& path, std::vector<uint8_t>& bytes,
                                             std::string& error)
{
    fs::ByteStreamProxy stream = fs::FilePath::OpenStream(path, fs::ByteStream::ModeRead);
    if (!stream.IsOpen())
    {
        error = "the file does not open";
        return false;
    }
    // The length is tested before reading, so an oversized file is not brought into memory; a file
    // of exactly the limit passes.
    if (stream.Length() > AttributeTree::kMaxFileBytes)
    {
        error = "the file is larger than 16 MiB";
        return false;
    }
    if (!stream.Get()->ReadRemaining(bytes))
    {
        error = "the file does not read to its end";
        return false;
    }
    return true;
}
