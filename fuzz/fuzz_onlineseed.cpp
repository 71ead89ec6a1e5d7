// Fuzz target: the online service's seed file reader over arbitrary text. A refused file names
// its line and leaves the seed as it was; an accepted one holds only users of valid names and
// statements that name users it declares.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "fuzzcheck.h"
#include "services/afl2online/namefolding.h"
#include "services/afl2online/seedfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Afl2Online::Seed seed;
    seed.quotaBytes = 1;
    std::string error;
    if (!Afl2Online::ParseSeed(text, seed, error))
    {
        Check(error.rfind("line ", 0) == 0 && seed.quotaBytes == 1 && seed.users.empty());
        return 0;
    }
    Check(error.empty() && seed.quotaBytes > 0);
    std::set<std::string> names;
    for (const Afl2Online::SeedUser& user : seed.users)
    {
        const auto key = Afl2Online::FoldName(user.name);
        Check(key.has_value() && !user.name.empty() && names.insert(*key).second);
    }
    const auto declared = [&](const std::string& name)
    {
        const auto key = Afl2Online::FoldName(name);
        return key.has_value() && names.count(*key) != 0;
    };
    for (const Afl2Online::SeedRelationship& pair : seed.relationships)
    {
        Check(declared(pair.first) && declared(pair.second));
    }
    for (const Afl2Online::SeedClan& clan : seed.clans)
    {
        Check(clan.id != 0);
        for (const std::string& member : clan.members)
        {
            Check(declared(member));
        }
    }
    return 0;
}
