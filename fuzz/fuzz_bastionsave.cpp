// Fuzz target: the survival save "Bastion.sav" over the sample blueprints. The input goes
// through the file's wrapper reader; an accepted wrapper must hold its payload inside the file
// and, wrapped again, read back to the same payload. The payload (or, for an input the wrapper
// refuses, the whole input) is then read into a survival state: a read never throws, and a
// state it accepts, written again, reads back and writes the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/ramstream.h"
#include "game/gamemod/contentmanagement/bastionsavefile.h"
#include "game/gamemod/contentmanagement/bastionstate.h"
#include "support/sampleblueprints.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
testsupport::SampleBlueprints& GetBlueprints()
{
    static testsupport::SampleBlueprints blueprints(AFL2_SAMPLE_DATA);
    return blueprints;
}

bool Read(BastionState& state, std::span<const uint8_t> bytes)
{
    fs::RamStream stream;
    stream.Attach(bytes.data(), bytes.size());
    fs::ByteStreamAdapter in(stream);
    return state.Deserialize(in);
}

std::vector<uint8_t> Write(const BastionState& state)
{
    fs::RamStream stream;
    stream.Open(4096);
    fs::ByteStreamAdapter out(stream);
    state.Serialize(out);
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GetBlueprints();
    const std::span<const uint8_t> input(data, size);
    std::vector<uint8_t> payload;
    if (BastionSaveFile::Unwrap(input, payload))
    {
        std::vector<uint8_t> again;
        if (payload.size() + 12 > size ||
            !BastionSaveFile::Unwrap(BastionSaveFile::Wrap(payload), again) || again != payload)
        {
            std::abort();
        }
    }
    else
    {
        payload.assign(input.begin(), input.end());
    }
    BastionState state;
    try
    {
        if (!Read(state, payload))
        {
            return 0;
        }
        const std::vector<uint8_t> written = Write(state);
        BastionState reread;
        if (!Read(reread, written) || Write(reread) != written)
        {
            std::abort();
        }
    }
    catch (const fs::ByteStream::Exception&)
    {
        std::abort();
    }
    return 0;
}
