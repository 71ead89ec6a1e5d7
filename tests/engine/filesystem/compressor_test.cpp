/*
 * Checks that data survives compression and expansion, and that damaged data is refused. The
 * piecewise path starts a compressor, calls it repeatedly with a small output buffer, joins what
 * each call produced and hands the whole to an expander. The one-call forms work on whole vectors
 * instead. Input comes from a fixed seed, so a failing case repeats exactly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/filesystem/compressor.h"
#include "engine/filesystem/expander.h"

namespace
{
using fs::Compressor;
using fs::Expander;

// Makes either a pattern that repeats every 7 bytes and packs very small, or pseudo-random bytes
// that hardly pack at all. Bits 16 to 23 of the seed are taken because the low bits of such a
// generator repeat after short periods.
std::vector<uint8_t> Sample(size_t size, bool repetitive)
{
    std::vector<uint8_t> data(size);
    uint32_t seed = 99;
    for (size_t i = 0; i < size; ++i)
    {
        seed = seed * 1103515245u + 12345u;
        data[i] = repetitive ? static_cast<uint8_t>(i % 7) : static_cast<uint8_t>(seed >> 16);
    }
    return data;
}

// Compresses piece by piece as the terrain writer does: pieces of `piece` bytes until done.
std::vector<uint8_t> CompressInPieces(const std::vector<uint8_t>& source, size_t piece)
{
    Compressor compressor;
    EXPECT_TRUE(compressor.Start(source.data(), source.size(), Compressor::ModeNormal));
    std::vector<uint8_t> out;
    std::vector<uint8_t> buffer(piece);
    // The bound turns a compressor that stops making progress into a test failure instead of a
    // hang.
    for (int guard = 0; guard < 1000000; ++guard)
    {
        size_t produced = 0;
        const Compressor::Status status = compressor.Compress(buffer.data(), piece, produced);
        EXPECT_LE(produced, piece);
        // Only the first `produced` bytes belong to this call; whatever follows them in the buffer
        // is left over.
        out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(produced));
        if (status == Compressor::StatusDone)
        {
            return out;
        }
        EXPECT_EQ(status, Compressor::StatusOk);
    }
    ADD_FAILURE() << "compressor never finished";
    return out;
}

TEST(CompressorTest, RoundTripsInPiecesOfAnySize)
{
    // Size 0 must still give a stream that expands, and 4095 and 4096 sit just below and exactly
    // at the larger piece size.
    for (const size_t size : {size_t{0}, size_t{1}, size_t{4095}, size_t{4096}, size_t{100000}})
    {
        for (const bool repetitive : {false, true})
        {
            const std::vector<uint8_t> source = Sample(size, repetitive);
            for (const size_t piece : {size_t{7}, size_t{4096}})
            {
                const std::vector<uint8_t> packed = CompressInPieces(source, piece);
                std::vector<uint8_t> back(size);
                Expander expander(packed.data(), packed.size());
                size_t produced = 0;
                // The output buffer is exactly full when the data ends, so the expander must
                // report the end and not a full buffer.
                EXPECT_EQ(expander.Expand(back.data(), back.size(), produced), Expander::StatusDone)
                    << size << " " << piece;
                EXPECT_EQ(produced, size);
                EXPECT_EQ(back, source);
            }
        }
    }
}

TEST(CompressorTest, OneCallFormsAndBoundedExpansion)
{
    const std::vector<uint8_t> source = Sample(50000, true);
    std::vector<uint8_t> packed;
    ASSERT_TRUE(Compressor::Compress(source.data(), source.size(), packed, Compressor::ModeBest));
    // 50000 bytes of the 7-byte pattern must pack into fewer than 5000.
    EXPECT_LT(packed.size(), source.size() / 10);

    std::vector<uint8_t> back;
    EXPECT_TRUE(Expander::Expand(packed.data(), packed.size(), back, source.size()));
    EXPECT_EQ(back, source);
    std::vector<uint8_t> untouched = {1, 2, 3};
    // A limit one byte too small, 49999 for 50000, must fail and leave the caller's vector as it
    // was.
    EXPECT_FALSE(Expander::Expand(packed.data(), packed.size(), untouched, source.size() - 1));
    EXPECT_EQ(untouched, (std::vector<uint8_t>{1, 2, 3}));
}

TEST(CompressorTest, ExpanderHandsOutTheRestOnTheNextCall)
{
    const std::vector<uint8_t> source = Sample(10000, false);
    std::vector<uint8_t> packed;
    ASSERT_TRUE(Compressor::Compress(source.data(), source.size(), packed));
    Expander expander(packed.data(), packed.size());
    std::vector<uint8_t> back(source.size());
    size_t produced = 0;
    EXPECT_EQ(expander.Expand(back.data(), 6000, produced), Expander::StatusOutputFull);
    EXPECT_EQ(produced, 6000u);
    // Expansion goes on where the first call stopped: 10000 - 6000 leaves 4000 bytes. The count is
    // for this call alone, not a running total.
    EXPECT_EQ(expander.Expand(back.data() + 6000, 8000, produced), Expander::StatusDone);
    EXPECT_EQ(produced, 4000u);
    EXPECT_EQ(back, source);
    EXPECT_EQ(expander.Expand(back.data(), 1, produced), Expander::StatusDone);
    EXPECT_EQ(produced, 0u);
}

TEST(CompressorTest, CorruptOrTruncatedInputIsAnError)
{
    const std::vector<uint8_t> source = Sample(20000, false);
    std::vector<uint8_t> packed;
    ASSERT_TRUE(Compressor::Compress(source.data(), source.size(), packed));
    struct Case
    {
        const char* what;
        std::vector<uint8_t> data;
    };
    std::vector<uint8_t> flippedHeader = packed;
    flippedHeader[0] ^= 0xFF;
    std::vector<uint8_t> flippedBody = packed;
    flippedBody[packed.size() / 2] ^= 0x55;
    std::vector<uint8_t> flippedCheck = packed;
    // Only the last byte changes, so an expander that stopped looking once all 20000 bytes were
    // out would accept this stream.
    flippedCheck.back() ^= 0x01;
    const Case cases[] = {
        {"empty", {}},
        {"garbage", std::vector<uint8_t>(64, 0xC3)},
        {"bad header", flippedHeader},
        {"bad body", flippedBody},
        {"bad checksum", flippedCheck},
        {"truncated", std::vector<uint8_t>(packed.begin(), packed.end() - 10)},
        {"header only", std::vector<uint8_t>(packed.begin(), packed.begin() + 2)},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> back(source.size());
        Expander expander(c.data.data(), c.data.size());
        size_t produced = 0;
        const Expander::Status status = expander.Expand(back.data(), back.size(), produced);
        EXPECT_LE(produced, back.size());
        const bool accepted = status == Expander::StatusDone && back == source;
        EXPECT_FALSE(accepted) << c.what;
        EXPECT_EQ(status, Expander::StatusError) << c.what;
        std::vector<uint8_t> out;
        // The limit of 1048576 is far above the 20000 bytes needed, so a refusal here comes from
        // the data and not from the limit.
        EXPECT_FALSE(Expander::Expand(c.data.data(), c.data.size(), out, 1 << 20)) << c.what;
    }
}

TEST(CompressorTest, UnstartedCompressorReportsAnError)
{
    Compressor compressor;
    uint8_t out[16];
    // Starts at 1 so that the check for 0 proves the failing call sets the count.
    size_t produced = 1;
    EXPECT_EQ(compressor.Compress(out, sizeof(out), produced), Compressor::StatusError);
    EXPECT_EQ(produced, 0u);
    EXPECT_FALSE(compressor.Start(nullptr, 5));
}
}  // namespace
