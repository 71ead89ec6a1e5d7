#pragma once

// The UI texts many blueprints carry for a button or panel: icon and hotkey names and four
// localised texts.
//
//   ui_info = { icon_name = "vendrake_rifle", hotkey_name = "r", screen_name = loc(2101),
//               brief_text = loc(2102), help_text = loc(2103), extra_text = loc(2104) }

#include <string>

#include "engine/localizer/locstring.h"

class AttributesInterface;

struct UIInfoData
{
    static constexpr size_t kMaxNameLength = 127;

    std::string iconName;
    std::string hotkeyName;
    LocString screenName;
    LocString briefText;
    LocString helpText;
    LocString extraText;
};

// Reads the block from the table `tableName` of the current table, or from the current table
// itself when the name is empty.
void ReadUIInfoTexts(UIInfoData& block, AttributesInterface& attributes,
                     std::string_view tableName);
