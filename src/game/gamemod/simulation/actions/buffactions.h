#pragma once

// What the wargear and weapon buffs share while they compile into actions and write their help
// lines: content reports, the action factory, a probability wrapper, the shared buff modifiers
// and the localised lines with their number formats.

#include <cstdint>
#include <string>

#include "engine/localizer/localizer.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/propertybags/wargear.h"

class Modifier;

namespace BuffActions
{
// A content error with the source.
void Report(const std::string& source, const std::string& message);
// A description of the template path from the global registry, unloaded; null when refused.
ActionInfo* CreateAction(const char* path);
// A probability action running `subActions` with the chance; null (reported with `missing`)
// when the factory gives none.
ActionInfo* MakeChance(float chance, ActionList subActions, const std::string& source,
                       const char* missing = "Missing probability_action.");
// The shared modifier of the path with the value and types (exclusive type "tp_modifier");
// null, reported, when the path names no modifier or there is no manager.
const Modifier* MakeBuffModifier(const char* path, float value, int32_t application, int32_t usage,
                                 bool exclusive = false);

// Cut toward zero; cut to one decimal.
int32_t Whole(float value);
float OneDecimal(float value);

// Appends the localised line of `id` with the numbered arguments, within the buff text limit.
template <typename... Args>
void AppendLine(std::u16string& out, uint32_t id, const Args&... args)
{
    LocString line;
    Localizer::FormatText(line, id, args...);
    AppendCappedText(out, line.GetText(), kWargearMaxTextLength);
}
}  // namespace BuffActions
