/*
 * Fills a UIInfoData from blueprint attributes; a missing icon or hotkey name becomes empty, and
 * the table position is the same on return as on entry.
 */
#include "game/gamemod/simulation/propertybags/uiinfodata.h"

#include "engine/util/attrib/propreaders.h"

void ReadUIInfoTexts(UIInfoData& block, AttributesInterface& attributes, std::string_view tableName)
{
    if (!tableName.empty())
    {
        attributes.EnterTable(tableName);
    }
    block.screenName = prop::GetLocString(attributes, "screen_name");
    block.briefText = prop::GetLocString(attributes, "brief_text");
    block.helpText = prop::GetLocString(attributes, "help_text");
    block.extraText = prop::GetLocString(attributes, "extra_text");
    prop::GetStringWithDefault(attributes, "icon_name", "", UIInfoData::kMaxNameLength,
                               block.iconName);
    prop::GetStringWithDefault(attributes, "hotkey_name", "", UIInfoData::kMaxNameLength,
                               block.hotkeyName);
    // Must test the same condition as the entry above, or an empty name would leave the caller's
    // own table.
    if (!tableName.empty())
    {
        attributes.LeaveTable();
    }
}
