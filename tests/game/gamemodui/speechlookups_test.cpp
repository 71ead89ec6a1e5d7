// The speech event and speaker lookups: the first row of each category, the scan that runs on
// past a category's rows, codes of the first three letters in either case, and the answers for
// an empty code and an unknown speaker.

#include "game/gamemodui/speechlookups.h"

#include <gtest/gtest.h>

#include "game/gamemodui/speechevents.h"

namespace
{
struct EventCase
{
    const char* category;
    const char* text;
    std::vector<uint32_t> rows;
};

TEST(SpeechLookupsTest, EventIndicesByCategoryAndCode)
{
    const EventCase cases[] = {
        {"EV", "cap", {17, 48, 67}},
        {"IE", "cap", {48, 67}},
        {"", "cap", {5, 17, 48, 67}},
        {"bc", "cat", {37}},
        {"BC", "aba", {36}},
        {"ev", "aba", {36}},
        {"IE", "aba", {}},
        {"EV", "Capture", {17, 48, 67}},
        {"", "CAP", {5, 17, 48, 67}},
        {"OC", "sel", {11}},  // no such category: the whole table
        {"EVX", "abt", {0, 15}},
        {"IE", "", {}},
        {"", "zzz", {}},
        {"", "tra", {8, 13}},
    };
    for (const EventCase& c : cases)
    {
        std::vector<uint32_t> rows;
        const bool found = FindSpeechEventIndices(c.category, c.text, rows);
        EXPECT_EQ(rows, c.rows) << c.category << " " << c.text;
        EXPECT_EQ(found, !c.rows.empty()) << c.category << " " << c.text;
    }
}

TEST(SpeechLookupsTest, EventIndicesAppendToTheCallersList)
{
    std::vector<uint32_t> rows = {99};
    EXPECT_TRUE(FindSpeechEventIndices("IE", "zzz", rows));  // the list was not empty
    EXPECT_TRUE(FindSpeechEventIndices("IE", "kst", rows));
    EXPECT_EQ(rows, (std::vector<uint32_t>{99, 71}));
}

TEST(SpeechLookupsTest, CharacterIndexByCode)
{
    const auto& codes = GetSpeechCharacterCodes();
    EXPECT_EQ(FindSpeechCharacterIndex(codes[0]), 0u);
    EXPECT_EQ(FindSpeechCharacterIndex(codes[kSpeechCharacterAnnouncer]),
              static_cast<uint32_t>(kSpeechCharacterAnnouncer));
    EXPECT_EQ(FindSpeechCharacterIndex(codes[kSpeechCharacterCount - 1]),
              static_cast<uint32_t>(kSpeechCharacterCount - 1));
    EXPECT_EQ(FindSpeechCharacterIndex(std::string(codes[0]) + "eant"), 0u);
    EXPECT_EQ(FindSpeechCharacterIndex("zzz"), 133u);
    EXPECT_EQ(FindSpeechCharacterIndex(""), 133u);
}
}  // namespace
