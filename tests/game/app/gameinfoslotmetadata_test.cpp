// The slot metadata each player publishes: its byte layout and hostile records.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/game/src/app/gameinfo/gameinfoslotmetadata.h"
#include "shared/assist/messagebuffer.h"
#include "shared/network/internal/interfaces/matchslotinfo.h"

namespace
{
// Chapter "Ab", paints 1 to 4, badge "xy", value 0x11223344, paint 5, random race 7, random
// hero 1, level 12; then the loadout: wargear 1 to 7, experience 1000, race 0xAA, prestige 2.
const std::vector<uint8_t> kColourBytes = {
    0x02, 0x00, 0x00, 0x00, 0x41, 0x00, 0x62, 0x00,  // chapter
    0x01, 0x02, 0x03, 0x04,                          // paints 0 to 3
    0x02, 0x00, 0x00, 0x00, 0x78, 0x79,              // badge
    0x44, 0x33, 0x22, 0x11,                          // value
    0x05, 0x07, 0x01, 0x0C,                          // paint 4, race, hero, level
};
const std::vector<uint8_t> kLoadoutBytes = {
    0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00, 0x05,
    0x00, 0x06, 0x00, 0x07, 0x00, 0xE8, 0x03, 0x00, 0x00,  // experience
    0xAA,                                                  // race id
    0x02, 0x00, 0x00, 0x00,                                // prestige
};

SlotMetaData MakeMetaData()
{
    SlotMetaData metaData;
    metaData.colours.chapterName = u"Ab";
    metaData.colours.paints = {1, 2, 3, 4, 5};
    metaData.colours.badgeName = "xy";
    metaData.colours.value = 0x11223344;
    metaData.randomRaceId = 7;
    metaData.randomHeroIndex = 1;
    metaData.onlineLevel = 12;
    return metaData;
}

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(SlotMetaData, WriterLaysOutTheColoursByteForByte)
{
    MessageBuffer buffer;
    EXPECT_TRUE(WriteSlotArmyColours(buffer, MakeMetaData()));
    EXPECT_EQ(buffer.GetBytes(), kColourBytes);
}

TEST(SlotMetaData, ReadersTakeColoursThenLoadout)
{
    const std::vector<uint8_t> bytes = Concat(kColourBytes, kLoadoutBytes);
    MessageBuffer buffer(bytes);
    SlotMetaData metaData;
    SlotHeroLoadout loadout;
    ASSERT_TRUE(ReadSlotArmyColours(buffer, metaData));
    ASSERT_TRUE(ReadSlotHeroLoadout(buffer, loadout));
    EXPECT_EQ(metaData.colours, MakeMetaData().colours);
    EXPECT_EQ(metaData.randomRaceId, 7);
    EXPECT_EQ(metaData.randomHeroIndex, 1);
    EXPECT_EQ(metaData.onlineLevel, 12);
    EXPECT_EQ(loadout.wargear, (std::array<uint16_t, 7>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(loadout.experience, 1000u);
    EXPECT_EQ(loadout.raceId, 0xAA);
    EXPECT_EQ(loadout.prestigeLevel, 2);
    EXPECT_EQ(buffer.GetRemaining(), 0u);
}

// A peer's record cut anywhere (inside the chapter, the colours, the badge, the value, before
// the race or the hero) reads as none: false and the empty record, whatever the output held.
TEST(SlotMetaData, ShortRecordsReadAsNone)
{
    const SlotMetaData none;
    for (size_t cut = 0; cut < kColourBytes.size(); ++cut)
    {
        SCOPED_TRACE(cut);
        const std::vector<uint8_t> bytes(kColourBytes.begin(),
                                         kColourBytes.begin() + static_cast<std::ptrdiff_t>(cut));
        MessageBuffer buffer(bytes);
        SlotMetaData metaData = MakeMetaData();
        EXPECT_FALSE(ReadSlotArmyColours(buffer, metaData));
        EXPECT_EQ(metaData.colours, none.colours);
        EXPECT_EQ(metaData.randomRaceId, Net::kNoRace);
        EXPECT_EQ(metaData.randomHeroIndex, Net::kNoRace);
        EXPECT_EQ(metaData.onlineLevel, 0);
    }

    // A loadout that ends after two wargear ids.
    const std::vector<uint8_t> shortLoadout(kLoadoutBytes.begin(), kLoadoutBytes.begin() + 4);
    MessageBuffer loadoutBuffer(shortLoadout);
    SlotHeroLoadout loadout;
    EXPECT_FALSE(ReadSlotHeroLoadout(loadoutBuffer, loadout));
    EXPECT_EQ(loadout.wargear[1], 2);
    EXPECT_EQ(loadout.wargear[2], SlotHeroLoadout::kNoWargear);
    EXPECT_EQ(loadout.experience, 0u);
    EXPECT_EQ(loadout.raceId, 255);
    EXPECT_EQ(loadout.prestigeLevel, 0);
}

TEST(SlotMetaData, NamesAboveTheirLimitsAreRefused)
{
    // A chapter of 256 units, all of them present.
    MessageBuffer longChapter;
    longChapter.WritePrefixedWideString(std::u16string(256, u'c'));
    SlotMetaData metaData;
    MessageBuffer chapterReader(longChapter.GetBytes());
    EXPECT_FALSE(ReadSlotArmyColours(chapterReader, metaData));
    EXPECT_EQ(metaData.colours.chapterName, u"");

    // A chapter that claims more units than the record holds.
    const std::vector<uint8_t> hugeCount = {0xFF, 0xFF, 0xFF, 0xFF, 0x41, 0x00};
    MessageBuffer hugeReader(hugeCount);
    EXPECT_FALSE(ReadSlotArmyColours(hugeReader, metaData));

    // A badge path of 256 bytes after a good chapter and paints.
    MessageBuffer longBadge;
    longBadge.WritePrefixedWideString(u"Ab");
    for (int i = 0; i < 4; ++i)
    {
        longBadge.WriteUInt8(1);
    }
    longBadge.WriteByteArray(std::string(256, 'b'));
    longBadge.WriteUInt32(5);
    MessageBuffer badgeReader(longBadge.GetBytes());
    EXPECT_FALSE(ReadSlotArmyColours(badgeReader, metaData));
    EXPECT_EQ(metaData.colours.chapterName, u"");  // the record reads as none
    EXPECT_EQ(metaData.colours.badgeName, "");
    EXPECT_EQ(metaData.colours.value, 0);

    // The writer refuses what a reader would refuse.
    SlotMetaData tooLong = MakeMetaData();
    tooLong.colours.badgeName.assign(256, 'b');
    MessageBuffer out;
    EXPECT_FALSE(WriteSlotArmyColours(out, tooLong));
    tooLong = MakeMetaData();
    tooLong.colours.chapterName.assign(256, u'c');
    EXPECT_FALSE(WriteSlotArmyColours(out, tooLong));
}
// The seeds of the colour-record fuzz target are what the writer writes (with
// AFL2_WRITE_FUZZ_SEEDS set they are written instead).
TEST(SlotMetaDataTest, ColourRecordSeedsAreWhatTheWriterWrites)
{
    const char* source = std::getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const bool write = std::getenv("AFL2_WRITE_FUZZ_SEEDS") != nullptr;
    struct Seed
    {
        const char* file;
        std::u16string chapter;
        std::array<uint8_t, 5> paints;
        const char* badge;
    };
    const Seed seeds[] = {
        {"sample.record",
         u"ordovar_iron_guard",
         {0, 3, 2, 3, 1},
         "data:art\\badges\\units\\ordovar_crest"},
        {"outofrange.record", u"peer", {9, 255, 4, 0, 77}, "c:\\elsewhere\\badge.tga"},
        {"nobadge.record", u"", {1, 1, 1, 1, 0}, ArmyColours::kNoBadge},
    };
    for (const Seed& seed : seeds)
    {
        SlotMetaData metaData;
        metaData.colours.chapterName = seed.chapter;
        metaData.colours.paints = seed.paints;
        metaData.colours.badgeName = seed.badge;
        MessageBuffer buffer;
        ASSERT_TRUE(WriteSlotArmyColours(buffer, metaData));
        const std::vector<uint8_t>& bytes = buffer.GetBytes();
        const std::filesystem::path path =
            std::filesystem::path(source) / "fuzz/corpus/fuzz_colourrecord" / seed.file;
        if (write)
        {
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
            continue;
        }
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> stored((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
        EXPECT_EQ(stored, bytes) << path;
    }
}
}  // namespace
