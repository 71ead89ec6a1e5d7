// The loading screen's bars: a fraction 0 ... 1 shows frame max(1, trunc(fraction x 100)) of the
// bar's clip, without playing it; fractions outside the range show the nearest end.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game/src/frontend/scaleformfrontend/gameloadpanel.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sfwidget.h"
#include "kits/gfx/recordingmovieview.h"

namespace
{
TEST(GameLoadBarsTest, SetBarFromFractionShowsFramesOneToAHundred)
{
    GFxPtr<RecordingMovieDef> definition(GFxNew<RecordingMovieDef>("bars.uid", 640.0f, 480.0f));
    GFxPtr<GFxMovieView> view(definition->CreateInstance(true));
    SFMovie movie(view.Get(), "bars");
    SFWidget bar(&movie, "/bar");
    struct Case
    {
        float fraction;
        int32_t frame;
    };
    // Each value stands for one edge: 0.005 gives 0.5, which truncates to 0 and is raised to 1;
    // 0.999 gives 99.9 and must not round up to 100. The float 0.02f lies just under 0.02, so
    // frame 2 comes out only if the product is rounded to float before it is truncated; a double
    // product would stay below 2 and give 1.
    const Case cases[] = {{0.0f, 1},   {0.005f, 1}, {0.019f, 1}, {0.5f, 50}, {0.999f, 99},
                          {1.0f, 100}, {1.5f, 100}, {-0.5f, 1},  {0.02f, 2}};
    const auto& recording = static_cast<RecordingMovieView&>(*view);
    // The bar's frame calls so far, in order.
    const auto frameCalls = [&recording]
    {
        std::vector<GFxJournalEntry> calls;
        recording.GetJournal().ForEach(
            [&calls](const GFxJournalEntry& entry)
            {
                if (entry.kind == GFxJournalKind::Invoke && entry.name == "Receive_SetFrame")
                {
                    calls.push_back(entry);
                }
            });
        return calls;
    };
    for (const Case& c : cases)
    {
        // The journal keeps growing over the cases, so a count taken before the call is what
        // proves that one call sends exactly one frame.
        const size_t before = frameCalls().size();
        GameLoadPanel::SetBarFromFraction(&bar, c.fraction);
        const std::vector<GFxJournalEntry> calls = frameCalls();
        // Asserted, not just expected: back() on an empty list would be undefined, and so would
        // the indexing below with fewer than three arguments.
        ASSERT_EQ(calls.size(), before + 1) << c.fraction;
        const GFxJournalEntry& entry = calls.back();
        ASSERT_EQ(entry.args.size(), 3u);
        EXPECT_EQ(std::string(entry.args[0].GetString()), "/bar");
        EXPECT_EQ(entry.args[1].GetNumber(), static_cast<double>(c.frame)) << c.fraction;
        EXPECT_FALSE(entry.args[2].GetBool()) << c.fraction;
    }
    const size_t before = frameCalls().size();
    GameLoadPanel::SetBarFromFraction(nullptr, 0.5f);  // no bar: nothing
    EXPECT_EQ(frameCalls().size(), before);
}
}  // namespace
