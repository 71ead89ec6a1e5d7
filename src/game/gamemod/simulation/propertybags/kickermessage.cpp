/*
 * Reads one kicker message from a named child table, filling in defaults for the colour and the
 * kicker type and turning the type's name into a dictionary key.
 */
#include "game/gamemod/simulation/propertybags/kickermessage.h"

#include <string>

#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

namespace
{
constexpr size_t kMaxKickerTypeLength = 255;
}  // namespace

bool LoadKickerMessage(AttributesInterface& attributes, KickerMessage& out,
                       std::string_view childName)
{
    // Tested before the table is entered, so this early return has no EnterTable to undo and the
    // caller's position stays as it was.
    if (childName.empty() || !attributes.HasTable(childName))
    {
        return false;
    }
    attributes.EnterTable(childName);
    out.message = prop::GetLocString(attributes, "message");
    prop::LoadColourLegacy(attributes, "message_colour", KickerMessage::kDefaultColour, out.colour);
    std::string type;
    prop::GetStringWithDefault(attributes, "text_kicker_type", "default_kicker",
                               kMaxKickerTypeLength, type);
    out.kickerType = Dictionary::Instance().GetKey(type);
    attributes.LeaveTable();
    return true;
}
