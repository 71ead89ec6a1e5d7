/*
 * Checks that a camera card survives being written to chunks and read back, and pins down the
 * layout of those chunks. Cards come either from the real writer or from a hand-written folder
 * whose name and versions can be chosen freely. They are read into a card that starts with wrong
 * contents, and the round trip runs for both platform settings. The refusal cases check that a
 * throw leaves the caller's card as it was.
 */
#include "game/nis/cameracard.h"

#include <gtest/gtest.h>

#include <string>

#include "support/chunkbytes.h"

namespace
{
using testsupport::Bytes;

// Apart from the name and keepAspect, which the tests vary, the seven numbers all differ, so two
// fields swapped between writing and reading would show as unequal cards.
NIS::CameraCard MakeCard(std::string name, bool keepAspect)
{
    NIS::CameraCard card;
    card.name = std::move(name);
    card.centreX = -0.25f;
    card.centreY = 0.5f;
    card.widthFactor = 0.3f;
    card.heightFactor = 0.2f;
    card.startOpacity = 0.0f;
    card.endOpacity = 0.75f;
    card.fadeTime = 1.5f;
    card.keepAspect = keepAspect;
    return card;
}

NIS::CameraCard ReadBack(const Bytes& bytes, int32_t platform)
{
    NIS::CameraCard card;
    // Wrong contents on purpose: a reader that skipped the name or centreX would leave these
    // behind and the comparison with the saved card would fail.
    card.name = "not read";
    card.centreX = 99.0f;
    testsupport::Read(
        bytes, [&](fs::Chunky& chunky) { EXPECT_TRUE(NIS::ReadCameraCard(card, chunky)); },
        platform);
    return card;
}

// Writes a card folder by hand, with any name and versions.
Bytes WriteRawCard(const std::string& name, uint32_t folderVersion, uint32_t dataVersion)
{
    return testsupport::Write(
        [&](fs::Chunky& chunky)
        {
            // The data chunk lies inside the folder, so the two PopChunk calls below close the
            // data chunk first and then the folder.
            chunky.WriteFolderChunk("CARD", folderVersion);
            chunky.WriteDataChunk("DATA", dataVersion);
            fs::ByteStreamAdapter& out = chunky.GetAdapter();
            out.WriteString(name);
            // One float for each of the seven that MakeCard sets. As all are 0.5, a test can check
            // one of them without depending on their order.
            for (int i = 0; i < 7; ++i)
            {
                out.WriteFloat(0.5f);
            }
            out.WriteBool(false);
            chunky.PopChunk();
            chunky.PopChunk();
        });
}

TEST(CameraCardTest, SavedCardsReadBackEqualAndSaveToTheSameBytes)
{
    const NIS::CameraCard cards[] = {
        NIS::CameraCard{},
        MakeCard("art/cinematics/card", true),
        MakeCard(std::string(255, 'n'), false),
        MakeCard("", false),
    };
    for (const int32_t platform : {fs::Chunky::kPlatformNative, fs::Chunky::kPlatformSwapped})
    {
        for (const NIS::CameraCard& card : cards)
        {
            const Bytes bytes = testsupport::Write(
                [&](fs::Chunky& chunky) { NIS::WriteCameraCard(card, chunky); }, platform);
            const NIS::CameraCard read = ReadBack(bytes, platform);
            EXPECT_EQ(read, card) << card.name << " platform " << platform;
            // A field left out of the card comparison would slip through the check above; saving
            // the card that was read and comparing bytes catches it.
            EXPECT_EQ(
                testsupport::Write([&](fs::Chunky& chunky) { NIS::WriteCameraCard(read, chunky); },
                                   platform),
                bytes);
        }
    }
}

TEST(CameraCardTest, KeepAspectIsTheLastByteAndBothChunksAreVersion1000)
{
    for (const bool keepAspect : {false, true})
    {
        const Bytes bytes = testsupport::Write(
            [&](fs::Chunky& chunky) { NIS::WriteCameraCard(MakeCard("a", keepAspect), chunky); });
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes.back(), keepAspect ? 1 : 0);
        testsupport::Read(bytes,
                          [](fs::Chunky& chunky)
                          {
                              EXPECT_EQ(chunky.ReadFolderChunk("CARD", 1000).GetVersion(), 1000u);
                              const fs::Chunky::ChunkHeader data =
                                  chunky.ReadDataChunk("DATA", 1000);
                              EXPECT_EQ(data.GetVersion(), 1000u);
                              EXPECT_EQ(data.GetMinReaderVersion(), 1000);
                          });
    }
}

TEST(CameraCardTest, StoredNameIsCutToItsFirst255Characters)
{
    // 300 characters: a 'b' in the result would mean the cut came too late, a missing 'a' too
    // early.
    const std::string longName = std::string(255, 'a') + std::string(45, 'b');
    const NIS::CameraCard read =
        ReadBack(WriteRawCard(longName, 1000, 1000), fs::Chunky::kPlatformNative);
    EXPECT_EQ(read.name, std::string(255, 'a'));
    // The fields behind the name still read correctly, so the whole stored string is consumed and
    // just the kept copy is cut. A reader that stopped after 255 characters would take its floats
    // from the rest of the name.
    EXPECT_EQ(read.fadeTime, 0.5f);
    EXPECT_FALSE(read.keepAspect);
}

TEST(CameraCardTest, MalformedCardsAreRefusedAndLeaveTheCardAlone)
{
    const NIS::CameraCard before = MakeCard("kept", true);
    const Bytes good =
        testsupport::Write([&](fs::Chunky& chunky) { NIS::WriteCameraCard(before, chunky); });
    testsupport::ExpectEveryTruncationFails(good,
                                            [](fs::Chunky& chunky)
                                            {
                                                NIS::CameraCard card;
                                                NIS::ReadCameraCard(card, chunky);
                                            });
    // A folder version one above 1000, a data version one below it, and a folder of another name.
    for (const Bytes& bad : {WriteRawCard("x", 1001, 1000), WriteRawCard("x", 1000, 999),
                             testsupport::Write(
                                 [](fs::Chunky& chunky)
                                 {
                                     chunky.WriteFolderChunk("CRDS", 1000);
                                     chunky.PopChunk();
                                 })})
    {
        // A fresh copy for each bad file, so damage done by one cannot carry over to the next.
        NIS::CameraCard card = before;
        EXPECT_THROW(
            testsupport::Read(bad, [&](fs::Chunky& chunky) { NIS::ReadCameraCard(card, chunky); }),
            std::runtime_error);
        EXPECT_EQ(card, before);
    }
}
}  // namespace
