// Fuzz target: the readers of the two legacy progress files. The input is the file's bytes,
// given to both readers, once for the user id the file names (bytes 4-11) and once for another
// user. A file that is accepted must have exactly its reader's size, and it gives at most one
// value per faction the data has a race for; a refused one leaves the output as it was.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/base/bytereader.h"
#include "game/gamemod/contentmanagement/statlogging.h"
#include "game/gamemod/simulation/propertybags/factionraceids.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static StatLogging* const logging = []
    {
        FactionRaceIds::Set("qeshari", 1);
        FactionRaceIds::Set("ordovars", 2);
        FactionRaceIds::Set("ironmark", 6);
        auto* made = new StatLogging();
        made->SetLegacyExperienceTables({100, 300, 600}, {1000, 3000, 9000});
        return made;
    }();
    const std::span<const uint8_t> bytes(data, size);
    uint64_t named = 0;
    base::ByteReader header(bytes);
    uint32_t format = 0;
    uint32_t high = 0;
    uint32_t low = 0;
    if (header.ReadU32(format) && header.ReadU32(high) && header.ReadU32(low))
    {
        named = (static_cast<uint64_t>(high) << 32) | low;
    }
    for (const uint64_t user : {named, named + 1})
    {
        LegacyProgress progress;
        progress.experience = {{99, 99}};
        if (logging->ReadLegacyFile00(bytes, user, progress) &&
            (size != StatLogging::kLegacyFile00Size || progress.experience.size() > 2))
        {
            std::abort();
        }
        LegacyProgress current;
        current.experience = {{99, 99}};
        const bool accepted = StatLogging::ReadLegacyFile03(bytes, user, current);
        if (accepted ? (size != StatLogging::kLegacyFile03Size || current.experience.size() > 3)
                     : current.experience.size() != 1)
        {
            std::abort();
        }
    }
    return 0;
}
