#pragma once

// A message that pops up over the battlefield: its text, its colour and the kind of kicker the
// UI shows it with. Actions and tuning blocks read it from a child node of their own.
//
//   kicker_message = { message = "Ambush!", message_colour = 4294967040,
//                      text_kicker_type = "default_kicker" },

#include <cstdint>
#include <string_view>

#include "engine/localizer/locstring.h"
#include "engine/util/dictionary.h"

class AttributesInterface;

struct KickerMessage
{
    static constexpr uint32_t kDefaultColour = 0xFFFFFF00u;

    LocString message;
    uint32_t colour = kDefaultColour;
    Dictionary::Key kickerType;
};

// Reads the child `childName` of the current node into `out`: "message", "message_colour"
// (the legacy colour number, default 0xFFFFFF00) and "text_kicker_type" (at most 255
// characters, default "default_kicker", as a key of the global dictionary). Without the name or
// the child `out` is left as it is; false then.
bool LoadKickerMessage(AttributesInterface& attributes, KickerMessage& out,
                       std::string_view childName);
