// Fuzz target: the army metadata a peer publishes for his match slot (chapter, colours, badge,
// the race and hero drawn for a random choice, rank), followed in the survival mode by his
// hero's loadout, read from arbitrary bytes. A record that does not read is the empty record;
// one that reads keeps its names within their limits and writes back to exactly the bytes it
// was read from. Seeds in fuzz/corpus/fuzz_slot_army_metadata: a whole record, one with a
// loadout, one cut inside the badge and one whose chapter claims 0xFFFFFFFF units.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzzcheck.h"
#include "game/game/src/app/gameinfo/gameinfoslotmetadata.h"
#include "shared/assist/messagebuffer.h"

namespace
{
using fuzzsupport::Check;

bool IsNone(const SlotMetaData& metaData)
{
    return metaData.colours == ArmyColours() && metaData.randomRaceId == 255 &&
           metaData.randomHeroIndex == 255 && metaData.onlineLevel == 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> payload(data, data + size);
    MessageBuffer buffer(payload);
    // Start from a filled record: a refused one must not keep any of it.
    SlotMetaData metaData;
    metaData.colours.chapterName = u"held";
    metaData.colours.badgeName = "held";
    metaData.colours.paints = {1, 2, 3, 4, 5};
    metaData.colours.value = 6;
    metaData.randomRaceId = 7;
    metaData.randomHeroIndex = 8;
    metaData.onlineLevel = 9;
    if (!ReadSlotArmyColours(buffer, metaData))
    {
        Check(IsNone(metaData));
        return 0;
    }
    Check(metaData.colours.chapterName.size() <= ArmyColours::kMaxChapterNameLength);
    Check(metaData.colours.badgeName.size() <= ArmyColours::kMaxBadgeNameLength);
    const size_t used = buffer.GetPosition();
    Check(used <= payload.size());
    MessageBuffer written;
    Check(WriteSlotArmyColours(written, metaData));
    Check(written.GetBytes() ==
          std::vector<uint8_t>(payload.begin(), payload.begin() + static_cast<ptrdiff_t>(used)));

    SlotHeroLoadout loadout;
    ReadSlotHeroLoadout(buffer, loadout);
    Check(buffer.GetPosition() <= payload.size());
    return 0;
}
