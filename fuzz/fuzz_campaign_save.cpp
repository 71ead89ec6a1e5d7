// Fuzz target: a campaign saved game read over the sample blueprints and the sample campaign's
// data. The input is a framed state record (u32 payload length, payload, u32 check length,
// check block whose first four bytes are the payload's CRC-32); an input that does not frame is
// taken whole as a bare payload, as the co-operative host sends it. The whole input also goes
// through the manager's record reader, which compares the check; the payload is read whatever
// the check says, so that fuzzed payloads reach the reader. The payload is read in header mode
// and in full mode; a payload the full read accepts also passes the header read, and the
// accepted state, written again, reads back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/ramstream.h"
#include "engine/platform/clock.h"
#include "engine/platform/time.h"
#include "engine/util/random.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaigntuning.h"
#include "support/sampleblueprints.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
// The sample blueprints and data, loaded once, a manager with a fixed seed and a clock that
// stands still.
struct Fixture
{
    Fixture() : blueprints(AFL2_SAMPLE_DATA)
    {
        fs::FilePath::AddAlias("DATA", "sample campaign data", AFL2_SAMPLE_DATA, 0);
        tuning = std::make_unique<CampaignTuning>("data:campaign/tuning.lua");
        manager = std::make_unique<CampaignManager>(&kSeed);
        Plat::Time::SetClock(&clock);
    }
    static constexpr uint32_t kSeed = 4;
    testsupport::SampleBlueprints blueprints;
    std::unique_ptr<CampaignTuning> tuning;
    std::unique_ptr<CampaignManager> manager;
    Plat::VirtualClock clock;
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

struct Payload
{
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// Points `payload` at the record's payload when the input frames as a record with a check
// block of its own length; the manager's reader compares the check.
void ReadFrame(const uint8_t* data, size_t size, Payload& payload)
{
    fs::RamStream stream;
    stream.Attach(data, size);
    fs::ByteStreamAdapter in(stream);
    try
    {
        const uint32_t length = in.ReadUInt32();
        if (stream.Remaining() < 4 || length > stream.Remaining() - 4)
        {
            return;
        }
        const uint8_t* body = data + stream.Tell();
        stream.Seek(static_cast<int64_t>(stream.Tell() + length));
        if (in.ReadUInt32() == stream.Remaining())
        {
            payload = Payload{body, length};
        }
    }
    catch (const fs::ByteStream::Exception&)
    {
    }
}

// `random` must outlive a state kept.
bool Read(Fixture& fixture, Random& random, const uint8_t* data, size_t size, int32_t mode,
          std::unique_ptr<CampaignState>* keep = nullptr)
{
    fs::RamStream stream;
    stream.Attach(data, size);
    fs::ByteStreamAdapter in(stream);
    auto state = std::make_unique<CampaignState>(fixture.tuning.get(), &random, true);
    const bool accepted = CampaignState::ReadBinary(*state, in, mode);
    if (keep != nullptr)
    {
        *keep = std::move(state);
    }
    return accepted;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fixture& fixture = GetFixture();
    if (!fixture.blueprints.IsLoaded() || fixture.tuning == nullptr)
    {
        std::abort();  // the sample data must load
    }
    for (const bool summaryOnly : {true, false})
    {
        fs::RamStream record;
        record.Attach(data, size);
        fixture.manager->ReadStateRecord(record, summaryOnly);
    }
    Payload payload{data, size};
    ReadFrame(data, size, payload);

    Random random(4);
    const bool header =
        Read(fixture, random, payload.data, payload.size, CampaignState::kReadHeader);
    std::unique_ptr<CampaignState> state;
    if (!Read(fixture, random, payload.data, payload.size, CampaignState::kReadFull, &state))
    {
        return 0;
    }
    if (!header)
    {
        std::abort();  // a payload read whole must pass the header read
    }
    fs::RamStream written;
    written.Open(4096);
    fs::ByteStreamAdapter out(written);
    state->WriteBinary(out);
    if (!Read(fixture, random, written.GetBuffer(), written.GetBufferLength(),
              CampaignState::kReadFull))
    {
        std::abort();  // what the writer wrote, the reader refused
    }
    return 0;
}
