/*
 * Turns short codes from data files into row numbers by parsing the text and scanning a table of
 * codes parsed once. The event lookup collects every match from the category's first row on, while
 * the character lookup stops at the first.
 */
#include "game/gamemodui/speechlookups.h"

#include <array>

#include "engine/base/asciicase.h"
#include "game/gamemod/simulation/propertybags/speechcodelist.h"
#include "game/gamemodui/speechevents.h"

namespace
{
// The codes of both tables, parsed once.
const std::array<int32_t, kSpeechEventCount>& EventCodes()
{
    // A function-local static is filled on the first call, and the language makes that safe across
    // threads; later calls just return the reference.
    static const std::array<int32_t, kSpeechEventCount> codes = []
    {
        std::array<int32_t, kSpeechEventCount> parsed{};
        for (int32_t e = 0; e < kSpeechEventCount; ++e)
        {
            parsed[static_cast<size_t>(e)] = ParseSpeechCode(GetSpeechEventInfo(e).code);
        }
        return parsed;
    }();
    return codes;
}

const std::array<int32_t, kSpeechCharacterCount>& CharacterCodes()
{
    static const std::array<int32_t, kSpeechCharacterCount> codes = []
    {
        std::array<int32_t, kSpeechCharacterCount> parsed{};
        for (size_t c = 0; c < parsed.size(); ++c)
        {
            parsed[c] = ParseSpeechCode(GetSpeechCharacterCodes()[c]);
        }
        return parsed;
    }();
    return codes;
}

// Gives a start and no end: a scan for "EV" runs from row 15 through the rows of the later
// categories too.
int32_t FirstRowOf(std::string_view category)
{
    if (base::EqualsNoCase(category, "EV"))
    {
        return 15;
    }
    // Battle chatter begins at the last unit event: "aba" is found under "BC" too.
    if (base::EqualsNoCase(category, "BC"))
    {
        return 36;
    }
    if (base::EqualsNoCase(category, "IE"))
    {
        return 48;
    }
    return 0;
}
}  // namespace

bool FindSpeechEventIndices(std::string_view category, std::string_view text,
                            std::vector<uint32_t>& indices)
{
    const int32_t code = ParseSpeechCode(text);
    if (code != -1)
    {
        const auto& codes = EventCodes();
        for (int32_t e = FirstRowOf(category); e < kSpeechEventCount; ++e)
        {
            if (codes[static_cast<size_t>(e)] == code)
            {
                indices.push_back(static_cast<uint32_t>(e));
            }
        }
    }
    // The vector is not cleared first, so rows from an earlier call also make the answer true.
    return !indices.empty();
}

uint32_t FindSpeechCharacterIndex(std::string_view text)
{
    const int32_t code = ParseSpeechCode(text);
    const auto& codes = CharacterCodes();
    // The -1 test keeps a text without a code from matching a row whose own code failed to parse.
    for (size_t c = 0; code != -1 && c < codes.size(); ++c)
    {
        if (codes[c] == code)
        {
            return static_cast<uint32_t>(c);
        }
    }
    return static_cast<uint32_t>(kSpeechCharacterCount);
}
