// Speech files: the name form the index keeps, matching and weights, the weighted draw, the
// selector display's lines and colours, and the speech cache reader on good, truncated and
// garbage input.

#include "game/gamemodui/speechfileselector.h"

#include <gtest/gtest.h>

#include <map>

#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/debugrender.h"

namespace
{
// Turns texts into a code list in the order given: the first goes in through SetFirst and each
// later one through Append. That order matters to the weights, so {"inn", "snn"} makes inn the
// leading code and snn its fall-back.
SpeechCodeList Codes(std::initializer_list<const char*> texts)
{
    SpeechCodeList list;
    bool first = true;
    for (const char* text : texts)
    {
        if (first)
        {
            list.SetFirst(ParseSpeechCode(text));
            first = false;
        }
        else
        {
            list.Append(ParseSpeechCode(text));
        }
    }
    return list;
}

// Builds the request that the tests start from and then vary field by field. It keeps the address
// of t1, not a copy, so the list must outlive the request; pass a named list, never a temporary.
SpeechFileRequest Request(const SpeechCodeList& t1)
{
    SpeechFileRequest request;
    request.mood = 1;
    request.verbosity = 2;
    request.eventCode = ParseSpeechCode("sel");
    request.voice = ParseSpeechCode("sgt");
    request.race = ParseSpeechCode("ven");
    request.targetRace = ParseSpeechCode("a");
    request.tokens = {&t1, nullptr, nullptr, nullptr};
    return request;
}

TEST(SpeechFileSelectorTest, OnlyNamesOfTheFormAreIndexed)
{
    SpeechFileSelector selector;
    EXPECT_TRUE(selector.AddFile("100_sel_sgt_ven_xxx_inn_xxx_xxx_xxx_01"));
    EXPECT_TRUE(selector.AddFile("000_tic_ann_xxx_a--_xxx_wsl_xxx_own_02"));
    // Among these are a letter in the closing number, xxx as the event, a dash inside a code,
    // capitals and a third closing digit. The accepted names above show that xxx is fine in the
    // race field and that dashes may pad a short code at its end.
    for (const char* bad :
         {"", "readme", "310_sel_sgt_ven_xxx_inn_xxx_xxx_xxx_01",
          "120_sel_sgt_ven_xxx_inn_xxx_xxx_xxx_01", "110_sel_sgt_ven_xxx_inn_xxx_xxx_xxx_0a",
          "110_xxx_sgt_ven_xxx_inn_xxx_xxx_xxx_01", "110_sel_s-t_ven_xxx_inn_xxx_xxx_xxx_01",
          "110_sel_SGT_ven_xxx_inn_xxx_xxx_xxx_01", "110_sel_sgt_ven_xxx_inn_xxx_xxx_xxx_011"})
    {
        EXPECT_FALSE(selector.AddFile(bad)) << bad;
    }
    // Refused names leave the index as it was: eleven calls, two files.
    EXPECT_EQ(selector.GetFileCount(), 2u);
    EXPECT_EQ(SpeechFileSelector::CodeField(ParseSpeechCode("a")), "a--");
    // -1 stands for no code and gives the field xxx.
    EXPECT_EQ(SpeechFileSelector::CodeField(-1), "xxx");
}

TEST(SpeechFileSelectorTest, MatchingAndWeightedDraw)
{
    SpeechFileSelector selector;
    selector.AddFile("100_sel_sgt_ven_xxx_xxx_xxx_xxx_xxx_01");  // both races: 50
    // Comes to 12 in all, against 50 for the file above.
    selector.AddFile("100_sel_sgt_ven_a--_inn_xxx_xxx_xxx_02");  // target race 10 + token 2
    selector.AddFile("100_sel_sgt_ord_xxx_xxx_xxx_xxx_xxx_03");  // other race
    selector.AddFile("000_sel_sgt_ven_xxx_xxx_xxx_xxx_xxx_04");  // combat mood
    selector.AddFile("100_sel_sgt_ven_xxx_snn_xxx_xxx_xxx_05");  // the fall-back token: 1
    const SpeechCodeList t1 = Codes({"inn", "snn"});
    std::map<std::string, int> counts;
    std::string name;
    // With weights of 50, 12 and 1, file 05 gets about one draw in 63, so 620 draws should bring
    // it up about ten times.
    for (int i = 0; i < 620; ++i)
    {
        ASSERT_TRUE(selector.Select(Request(t1), name));
        // The closing number starts at 36: three digits and an underscore, then eight fields of
        // four characters each.
        ++counts[name.substr(36)];
    }
    EXPECT_EQ(counts.size(), 3u);  // 01, 02 and 05 (snn is the fall-back of the list)
    EXPECT_GT(counts["01"], counts["02"]);
    EXPECT_EQ(counts.count("03") + counts.count("04"), 0u);

    SpeechFileRequest other = Request(t1);
    other.voice = ParseSpeechCode("hvy");
    EXPECT_FALSE(selector.Select(other, name));
    SpeechFileRequest low = Request(t1);
    low.verbosity = 0;
    // Apart from its level this name equals file 01, so if it matched it would weigh 50 of 113 and
    // turn up in nearly half of the draws below.
    selector.AddFile("102_sel_sgt_ven_xxx_xxx_xxx_xxx_xxx_06");
    for (int i = 0; i < 50; ++i)
    {
        ASSERT_TRUE(selector.Select(low, name));
        EXPECT_NE(name.substr(36), "06");  // a level-2 file does not serve a level-0 request
    }
}

TEST(SpeechFileSelectorTest, DisplayShowsSharesAndColours)
{
    SpeechFileSelector selector;
    selector.AddFile("100_sel_sgt_ven_xxx_xxx_xxx_xxx_xxx_01");
    selector.AddFile("000_sel_sgt_ven_xxx_xxx_xxx_xxx_xxx_02");
    SetSpeechSelectorDisplay(selector, true);
    SpeechSelectorDebugInfo* first = selector.GetDebugInfo();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(DebugRender::GetDisplay("spch_select"));

    const SpeechCodeList t1;
    SpeechFileRequest request = Request(t1);
    request.bothRacesWeight = 0;  // total 0: every line at 0.0 in red
    std::string name;
    // File 01 matches, but with weight 0, so there is nothing to draw from and the call fails. The
    // display is still filled in.
    EXPECT_FALSE(selector.Select(request, name));
    auto texts = DebugRender::GetTexts("spch_select");
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].text, "**** SPEECH SELECTOR ****");
    // Searching backwards from position 0 can only match at the start, so this checks the prefix
    // and leaves the rest of the line open.
    EXPECT_EQ(texts[1].text.rfind("STATE=> mood 1", 0), 0u);
    EXPECT_EQ(texts[1].colour, 0xFF00FFFFu);
    EXPECT_EQ(texts[2].text, "0.0% - 100_sel_sgt_ven_xxx_xxx_xxx_xxx_xxx_01 [0/0]");
    EXPECT_EQ(texts[2].colour, 0xFFFF0000u);
    // A weight of -1 marks a file that does not match, here because of its mood, as opposed to a
    // match that weighs 0.
    EXPECT_EQ(texts[3].text, "0.0% - 000_sel_sgt_ven_xxx_xxx_xxx_xxx_xxx_02 [-1/0]");
    EXPECT_FLOAT_EQ(texts[3].y, 0.275f);

    // Weights 1 and 2 of 3: the chosen line yellow, the other white, with its share.
    SpeechFileSelector shares;
    shares.AddFile("100_sel_sgt_ven_xxx_xxx_xxx_xxx_xxx_01");
    shares.AddFile("100_sel_sgt_ven_xxx_inn_xxx_xxx_xxx_02");
    SetSpeechSelectorDisplay(shares, true);
    const SpeechCodeList inn = Codes({"inn"});
    SpeechFileRequest weighted = Request(inn);
    weighted.bothRacesWeight = 1;
    ASSERT_TRUE(shares.Select(weighted, name));
    texts = DebugRender::GetTexts("spch_select");
    // Both selectors write to the same debug frame, so the lines of the first one must be gone by
    // now: a heading, the state and two files.
    ASSERT_EQ(texts.size(), 4u);
    // The draw may pick either file, so the expected colours follow from the name it returned.
    const bool firstChosen = name.substr(36) == "01";
    EXPECT_EQ(texts[2].text, "33.3% - 100_sel_sgt_ven_xxx_xxx_xxx_xxx_xxx_01 [1/3]");
    EXPECT_EQ(texts[2].colour, firstChosen ? 0xFFFFFF00u : 0xFFFFFFFFu);
    EXPECT_EQ(texts[3].colour, firstChosen ? 0xFFFFFFFFu : 0xFFFFFF00u);

    SetSpeechSelectorDisplay(shares, true);  // replaces the record
    EXPECT_TRUE(shares.GetDebugInfo()->candidates.empty());
    SetSpeechSelectorDisplay(shares, false);
    EXPECT_EQ(shares.GetDebugInfo(), nullptr);
    EXPECT_TRUE(DebugRender::GetTexts("spch_select").empty());
    EXPECT_FALSE(DebugRender::GetDisplay("spch_select"));
    SetSpeechSelectorDisplay(selector, false);
}

TEST(SpeechFileSelectorTest, CacheReaderKeepsNothingFromBrokenInput)
{
    fs::RamStream stream;
    ASSERT_TRUE(stream.Open(256));
    {
        fs::ByteStreamAdapter writer(stream);
        writer.WriteString(
            "sound:streamed_speech/mp/ven/sgt/select/100_sel_sgt_ven_xxx_xxx_xxx_xxx_xxx_01.wav");
        writer.WriteString("sound:streamed_speech/mp/notes.txt");
    }
    stream.Seek(0);
    SpeechFileSelector selector;
    // The reader has to cut the folders and the extension off before the name fits the form. The
    // notes entry is passed over without making the read fail.
    EXPECT_TRUE(ReadSpeechCache(stream, selector));
    EXPECT_EQ(selector.GetFileCount(), 1u);

    // Truncated in the second string, and a length larger than what remains.
    std::vector<uint8_t> bytes(stream.GetBuffer(), stream.GetBuffer() + stream.Length());
    for (size_t cut : {bytes.size() - 3, size_t{2}})
    {
        fs::RamStream part;
        part.Attach(bytes.data(), cut);
        SpeechFileSelector empty;
        EXPECT_FALSE(ReadSpeechCache(part, empty)) << cut;
        // With the longer cut the first string is still whole and holds a valid name, yet it must
        // not be kept: names may reach the selector only once the entire stream has been read.
        EXPECT_EQ(empty.GetFileCount(), 0u);
    }
    const uint8_t garbage[] = {0xFF, 0xFF, 0xFF, 0x7F, 'a'};
    fs::RamStream bad;
    bad.Attach(garbage, sizeof(garbage));
    SpeechFileSelector none;
    EXPECT_FALSE(ReadSpeechCache(bad, none));
    EXPECT_EQ(none.GetFileCount(), 0u);
}
}  // namespace
