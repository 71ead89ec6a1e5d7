// Fuzz target: a peer's slot colour record read from arbitrary bytes and turned into a colour
// scheme by the team-colour manager's checks over the sample configuration. A record that
// reads must give paint indices inside the paint list, a pattern some default chapter uses (or
// 0) and a default badge or the no-badge texture, and its scheme must survive the round trip
// through the colour record unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzzcheck.h"
#include "game/game/src/app/gameinfo/gameinfoslotmetadata.h"
#include "game/gamemod/mod/teamcolourmanager.h"
#include "shared/assist/messagebuffer.h"

namespace
{
using fuzzsupport::Check;

uint8_t Race(std::string_view name)
{
    return name == "ordovar" ? 0 : name == "vendrake" ? 1 : TeamColourManager::kUnknownRace;
}

const TeamColourManager& Manager()
{
    static TeamColourManager* manager = []
    {
        auto* made = new TeamColourManager();
        const std::string folder = AFL2_SAMPLE_CONFIG;
        made->LoadConfiguration(folder + "/armyPainterColours.lua",
                                folder + "/defaultChapterColours.lua", &Race);
        Check(made->GetPaintCount() > 0);
        return made;
    }();
    return *manager;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TeamColourManager& manager = Manager();
    const std::vector<uint8_t> payload(data, data + size);
    MessageBuffer buffer(payload);
    SlotMetaData metaData;
    if (!ReadSlotArmyColours(buffer, metaData))
    {
        return 0;
    }
    const Chapter chapter = manager.ChapterFromColourRecord(metaData.colours);
    for (const int32_t index : chapter.paintIndex)
    {
        Check(index >= 0 && static_cast<size_t>(index) < manager.GetPaintCount());
    }
    bool knownPattern = chapter.pattern == 0;
    for (uint8_t race = 0; race < 2; ++race)
    {
        for (const Chapter& known : manager.GetDefaultChapterList(race))
        {
            knownPattern = knownPattern || known.pattern == chapter.pattern;
        }
    }
    Check(knownPattern);
    bool knownBadge = chapter.badgePath == ArmyColours::kNoBadge;
    for (const Badge& badge : manager.GetDefaultBadges())
    {
        knownBadge = knownBadge || badge.path == chapter.badgePath;
    }
    Check(knownBadge);
    Check(manager.ChapterFromColourRecord(manager.ToColourRecord(chapter)) == chapter);
    return 0;
}
