/*
 * Shared reading and checking for the area outline blueprints. The two readers replace a list's
 * contents from a table, and the validator later compares the finished elements with the texture
 * count. It only reports: the list is const, so a bad element stays in place and users of the list
 * can still meet it.
 */
#include "game/gamemod/simulation/propertybags/areaoutlineelements.h"

#include <string>

#include "engine/debug/content.h"
#include "engine/util/attrib/propreaders.h"

namespace
{
// Applied twice to a texture: to the name as read and to the path with its prefix.
constexpr size_t kMaxTexturePathLength = 127;
constexpr float kSmallestSize = 1e-6f;
}  // namespace

void ReadAreaOutlineElements(AreaOutlineElementList& list, AttributesInterface& attributes,
                             std::string_view tableName)
{
    // Clearing first means a repeated load replaces the elements instead of appending to them.
    list.clear();
    attributes.EnterTable(tableName);
    for (size_t i = 0; i < attributes.GetChildCount(); ++i)
    {
        AreaOutlineElement element;
        attributes.EnterChild(i);
        prop::GetIntWithDefault(attributes, "count", 1, element.count);
        prop::GetFloatWithDefault(attributes, "size_height", 0.5f, element.sizeHeight);
        prop::GetFloatWithDefault(attributes, "size_width", 0.5f, element.sizeWidth);
        prop::GetIntWithDefault(attributes, "texture_index", 0, element.textureIndex);
        // Closes the child before the next pass, because EnterChild and GetChildCount must work on
        // the list table again.
        attributes.LeaveTable();
        list.push_back(element);
    }
    attributes.LeaveTable();
}

void ReadAreaOutlineTextures(AreaOutlineTextureList& list, AttributesInterface& attributes)
{
    list.clear();
    attributes.EnterTable("texture_list");
    for (size_t i = 0; i < attributes.GetChildCount(); ++i)
    {
        std::string name;
        prop::GetStringAtIndexWithDefault(attributes, i, "", kMaxTexturePathLength, name);
        std::string path = "DATA:ui/textures/" + name;
        // The prefix takes 17 bytes, so a name of 127 bytes makes a path of 144 and only its first
        // 110 bytes at most survive.
        CutUtf8(path, kMaxTexturePathLength);
        list.push_back(std::move(path));
    }
    attributes.LeaveTable();
}

void ValidateAreaOutlineElements(const AreaOutlineElementList& list, size_t textureCount,
                                 const char* fileName, std::string_view listName)
{
    // "... in element 3 of element list shaft_element_list ..." or "... in element 3 ...".
    const std::string where =
        listName.empty() ? std::string() : " of element list " + std::string(listName);
    // The four checks are independent, so one element can log several messages. The index reported
    // counts from 0.
    for (size_t i = 0; i < list.size(); ++i)
    {
        const AreaOutlineElement& element = list[i];
        const auto index = static_cast<int32_t>(i);
        if (element.count < 1)
        {
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, fileName,
                                  "Count '%d' in element %d%s is too small.", element.count, index,
                                  where.c_str());
        }
        // Written as a negated "greater than" so that a NaN size, which fails every comparison, is
        // reported too.
        if (!(element.sizeHeight > kSmallestSize))
        {
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, fileName,
                                  "Height '%f' in element %d%s is too small.",
                                  static_cast<double>(element.sizeHeight), index, where.c_str());
        }
        if (!(element.sizeWidth > kSmallestSize))
        {
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, fileName,
                                  "Width '%f' in element %d%s is too small.",
                                  static_cast<double>(element.sizeWidth), index, where.c_str());
        }
        // The sign is tested before the cast, since -1 as size_t would become a huge number. With
        // no textures even the default index 0 is reported.
        if (element.textureIndex < 0 || static_cast<size_t>(element.textureIndex) >= textureCount)
        {
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, fileName,
                                  "Texture index '%d' in element %d%s is out of range.",
                                  element.textureIndex, index, where.c_str());
        }
    }
}
