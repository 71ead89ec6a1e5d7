/*
 * Reads strings from an attribute table and resolves them to groups through the running database.
 * Both readers end in ResolveGroup, which looks up the name, compares the group's type and reports
 * a failure with the path of the key. The pointers returned are borrowed: they survive
 * ReloadGroup, which swaps content inside the group, but not Clear or another LoadAll.
 */
#include "engine/corvane/propertysystem/propgroupreaders.h"

#include <string>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

namespace prop
{
namespace
{
constexpr size_t kMaxNameLength = 1023;

const PropertyBagGroup* ResolveGroup(const AttributesInterface& attributes, std::string_view key,
                                     const std::string& name, int32_t expectedType)
{
    const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
    // An empty name means that no reference was given, so it yields null without a message, as
    // does the lack of a database.
    if (name.empty() || manager == nullptr)
    {
        return nullptr;
    }
    const PropertyBagGroup* group = manager->GetGroup(name);
    // Builds the place named in the message. Below table 'a.b', key 'flame' gives 'a.b.flame' and
    // list key '[2]' gives 'a.b[2]'; with an empty table path the key stands alone. The key must
    // not be empty, since its first character is examined.
    std::string where = attributes.GetTablePath();
    where += (where.empty() || key.front() == '[') ? "" : ".";
    where += key;
    if (group == nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(),
                              "%s: no blueprint is named '%s' (one of group type %d is expected)",
                              where.c_str(), name.c_str(), expectedType);
        return nullptr;
    }
    // The type is checked here because a later Require or Query on a group of the wrong type would
    // be fatal.
    if (group->GetType() != expectedType)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(),
                              "%s: '%s' is a blueprint of group type %d, not of type %d",
                              where.c_str(), name.c_str(), group->GetType(), expectedType);
        return nullptr;
    }
    return group;
}
}  // namespace

const PropertyBagGroup* GetPropertyBagGroup(const AttributesInterface& attributes,
                                            std::string_view name, int32_t expectedType)
{
    std::string text;
    GetStringWithDefault(attributes, name, "", kMaxNameLength, text);
    return ResolveGroup(attributes, name, text, expectedType);
}

void LoadPropertyBagGroupList(AttributesInterface& attributes, std::string_view tableName,
                              int32_t expectedType, std::vector<const PropertyBagGroup*>& list)
{
    attributes.EnterTable(tableName);
    const size_t count = attributes.GetChildCount();
    // The capacity counts what the list already holds, since entries are appended.
    list.reserve(list.size() + count);
    for (size_t i = 0; i < count; ++i)
    {
        std::string text;
        GetStringAtIndexWithDefault(attributes, i, "", kMaxNameLength, text);
        // The index is the one in the table, not in the list: if the second of three entries is
        // unknown, the message names '[1]' and the list grows by two.
        const PropertyBagGroup* group =
            ResolveGroup(attributes, "[" + std::to_string(i) + "]", text, expectedType);
        if (group != nullptr)
        {
            list.push_back(group);
        }
    }
    attributes.LeaveTable();
}
}  // namespace prop
