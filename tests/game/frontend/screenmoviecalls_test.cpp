/*
 * Runs the screen helpers against a recording view and reads back what they sent. Tests that need
 * a movie build a fresh Movie, call a helper and compare the arguments of the last Receive_ call,
 * which the recording view keeps per method name. The inventory test also checks how often a call
 * was made and which clip paths the slots got. The id, URL and argument parsing tests work on
 * plain values without a movie.
 */
#include "game/game/src/frontend/scaleformfrontend/screenmoviecalls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/localizer/localizer.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sftext.h"
#include "kits/gfx/recordingmovieview.h"

namespace
{
using namespace FEHelpers;

// Members are built in declaration order, and each needs the one before: the view comes from the
// definition, and the SFMovie wraps the view's raw pointer. Destruction runs in reverse, so the
// SFMovie goes before its view.
struct Movie
{
    Movie()
        : definition(GFxNew<RecordingMovieDef>("screen.uid", 1024.0f, 768.0f)),
          view(definition->CreateInstance(true)),
          movie(view.Get(), "screen")
    {
    }
    RecordingMovieView& Recording() { return static_cast<RecordingMovieView&>(*view); }
    // Returns a copy. A method that was never invoked gives an empty vector, so a size assertion
    // fails cleanly before any element is read.
    std::vector<GFxStoredValue> Args(const char* method)
    {
        const auto* args = Recording().LastInvokeArgs(method);
        return args != nullptr ? *args : std::vector<GFxStoredValue>{};
    }

    GFxPtr<RecordingMovieDef> definition;
    GFxPtr<GFxMovieView> view;
    SFMovie movie;
};

// Expected texts are looked up by id at run time, so the cases do not depend on the wording of the
// strings.
std::u16string Text(uint32_t id)
{
    return std::u16string(Localizer::GetString(id).c_str());
}

constexpr uint64_t Channel(uint32_t high, uint32_t low)
{
    // The cast must come before the shift, as shifting a 32-bit value by 32 is undefined.
    // Channel(1, 2) gives 4294967296 + 2 = 4294967298.
    return (static_cast<uint64_t>(high) << 32) | low;
}

TEST(ScreenMovieCalls, BuiltInChannelsAreShownUnderTheirOwnNames)
{
    // With high word 1, low words 1 to 4 replace the passed name by a localized text. Low words 0
    // and 5, and low word 1 under high word 2, lie just outside that set and keep "own".
    struct Case
    {
        uint64_t id;
        std::u16string expected;
    } cases[] = {
        {Channel(1, 1), Text(9160012)}, {Channel(1, 2), Text(9160011)},
        {Channel(1, 3), Text(503308)},  {Channel(1, 4), Text(2933)},
        {Channel(1, 5), u"own"},        {Channel(2, 1), u"own"},
        {Channel(1, 0), u"own"},
    };
    for (const Case& c : cases)
    {
        Movie m;
        ChatChannels::JoinChannel(&m.movie, c.id, u"own", true);
        const auto args = m.Args("Receive_JoinChannel");
        ASSERT_EQ(args.size(), 3u);
        EXPECT_EQ(args[0].GetStringW(), OnlineIdText(c.id));
        EXPECT_EQ(args[1].GetStringW(), c.expected) << c.id;
        EXPECT_TRUE(args[2].GetBool());
    }
}

TEST(ScreenMovieCalls, CategoryHeadersByKind)
{
    // Kinds 0 and 5 border the known range: the call is still sent, with an empty text.
    struct Case
    {
        int32_t kind;
        std::u16string text;
    } cases[] = {{1, Text(9100607)}, {2, Text(9160017)}, {3, Text(608014)},
                 {4, Text(9160018)}, {0, u""},           {5, u""}};
    for (const Case& c : cases)
    {
        Movie m;
        ChatChannels::AddCategoryHeader(&m.movie, c.kind);
        const auto args = m.Args("Receive_AddChannelListCategoryHeader");
        ASSERT_EQ(args.size(), 1u);
        EXPECT_EQ(args[0].GetStringW(), c.text) << c.kind;
    }
}

TEST(ScreenMovieCalls, UsersAreEscapedWithTheirIdsAndState)
{
    Movie m;
    const uint64_t id = Channel(7, 42);
    ChatChannels::AddUser(&m.movie, u"<b>Ash & co</b>", id, 1);
    const auto args = m.Args("Receive_AddUser");
    ASSERT_EQ(args.size(), 5u);
    EXPECT_EQ(args[0].GetStringW(), u"&lt;b&gt;Ash &amp; co&lt;/b&gt;");
    EXPECT_EQ(args[1].GetStringW(), OnlineIdText(id));
    // The third argument is the low 32 bits of the id alone: Channel(7, 42) gives 42.
    EXPECT_EQ(args[2].GetStringW(), OnlineIdText(42));
    EXPECT_TRUE(args[3].GetBool());
    ChatChannels::AddUser(&m.movie, u"x", id, 2);
    EXPECT_FALSE(m.Args("Receive_AddUser")[3].GetBool());
}

TEST(ScreenMovieCalls, NoViewSendsNothing)
{
    // Nothing is recorded here, so returning without a crash is the main check, for a movie
    // without a view and for a null movie.
    SFMovie movie(nullptr, "none");
    ChatChannels::ClearChannelList(&movie);
    ChatChannels::SetMarkerPosition(&movie, 3);
    ChatChannels::ClearChannelList(nullptr);
    EXPECT_FALSE(movie.HasMovieView());
}

TEST(ScreenMovieCalls, OnlineIdsKeepEveryDigit)
{
    EXPECT_FALSE(OnlineIdText(0).empty());
    EXPECT_FALSE(OnlineIdText(UINT64_MAX).empty());
    EXPECT_LE(OnlineIdText(UINT64_MAX).size(), kMaxOnlineIdText);
    // Neighbouring values show that no digit is lost: as doubles, both would round to 2^64 and
    // give equal texts.
    EXPECT_NE(OnlineIdText(UINT64_MAX), OnlineIdText(UINT64_MAX - 1));
}

TEST(ScreenMovieCalls, TextureUrls)
{
    EXPECT_EQ(MakeUITextureUrl("race_legion"), "img://DATA:UI\\Textures\\race_legion");
    EXPECT_EQ(MakeUITextureUrl(""), "img://DATA:UI\\Textures\\");
}

TEST(ScreenMovieCalls, InventoryLinesAreDuplicatedFromTheFirst)
{
    Movie m;
    InventoryRow row(&m.movie, "slot_weapons");
    // Starts as true so that the false expected below proves GetSlot wrote it.
    bool created = true;
    InventoryRow::Slot* first = row.GetSlot(3, &created);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(created);
    EXPECT_EQ(row.GetLineCount(), 1u);
    EXPECT_EQ(m.Recording().InvokeCount("Receive_DuplicateMovieClip"), 0u);
    EXPECT_EQ(first->button->GetClipPath(), "/scrollbox/content/slot_weapons0/slot3");

    InventoryRow::Slot* far = row.GetSlot(9, &created);  // line 2: lines 1 and 2 are made
    ASSERT_NE(far, nullptr);
    EXPECT_TRUE(created);
    EXPECT_EQ(row.GetLineCount(), 3u);
    EXPECT_EQ(m.Recording().InvokeCount("Receive_DuplicateMovieClip"), 2u);
    const auto args = m.Args("Receive_DuplicateMovieClip");
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[0].GetString(), "/scrollbox/content/slot_weapons0");
    EXPECT_EQ(args[1].GetString(), "slot_weapons2");
    EXPECT_EQ(far->button->GetClipPath(), "/scrollbox/content/slot_weapons2/slot1");
    EXPECT_EQ(far->count->GetClipPath(), "/scrollbox/content/slot_weapons2/slot1/count_txt");
    EXPECT_FALSE(far->ping->IsVisible());
    EXPECT_TRUE(far->locked->IsVisible());

    row.GetSlot(11, &created);  // already there
    EXPECT_FALSE(created);
    EXPECT_EQ(m.Recording().InvokeCount("Receive_DuplicateMovieClip"), 2u);
    EXPECT_EQ(row.GetSlot(-1), nullptr);
    // The product is the first index past the last line.
    EXPECT_EQ(row.GetSlot(InventoryRow::kMaxLines * InventoryRow::kSlotsPerLine), nullptr);
}

TEST(ScreenMovieCalls, DeploymentArguments)
{
    // Both numbers must be present, fit 32 bits and use up the whole text: 99999999999 exceeds
    // 2147483647, and "2;4x" has a trailing character. A negative entry is accepted.
    struct Case
    {
        const char* args;
        bool ok;
        int32_t slot;
        int32_t entry;
    } cases[] = {
        {"2;4", true, 2, 4},   {"0;-1", true, 0, -1},  {"3;", false, 0, 0},
        {";1", false, 0, 0},   {"x;1", false, 0, 0},   {"12", false, 0, 0},
        {"", false, 0, 0},     {nullptr, false, 0, 0}, {"99999999999;1", false, 0, 0},
        {"2;4x", false, 0, 0},
    };
    for (const Case& c : cases)
    {
        int32_t slot = 0;
        int32_t entry = 0;
        EXPECT_EQ(ParseDeploymentArgs(c.args, slot, entry), c.ok) << (c.args ? c.args : "null");
        if (c.ok)
        {
            EXPECT_EQ(slot, c.slot);
            EXPECT_EQ(entry, c.entry);
        }
    }
}
}  // namespace
