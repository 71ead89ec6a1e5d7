// The win warnings: changes reach the observers one update later in recorded order, untimed
// records are removed by name while timed ones run out, the survivor of a name is what its
// change carries, names compare without case, and an elapsed time equal to the remaining time
// ends the record.
#include "game/gamemodui/uiwarnings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
LocString Text(const char16_t* text)
{
    return LocString(std::u16string_view(text));
}

UIWarnings::Warning Named(const char* name, const char16_t* text, float remaining = 0.0f)
{
    UIWarnings::Warning warning;
    warning.name = name;
    warning.text = Text(text);
    warning.remaining = remaining;
    return warning;
}

// Each change as "name:text:number".
class Recorder : public UIWarnings::Observer
{
public:
    void OnWarningChanged(const UIWarnings::Warning& warning) override
    {
        std::string text(warning.text.GetText().begin(), warning.text.GetText().end());
        seen.push_back(warning.name + ":" + text + ":" + std::to_string(warning.number));
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(seen);
        return out;
    }
    std::vector<std::string> seen;
};

using Seen = std::vector<std::string>;

class UIWarningsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        warnings.AddObserver(&first);
        warnings.AddObserver(&second);
    }
    UIWarnings warnings;
    Recorder first;
    Recorder second;
};

TEST_F(UIWarningsTest, AChangeReachesEachObserverOnceAtTheNextUpdate)
{
    warnings.Add(Named("vp_team1", u"500"));
    EXPECT_TRUE(first.seen.empty());
    warnings.Update(0.1f);
    EXPECT_EQ(first.Take(), (Seen{"vp_team1:500:0"}));
    EXPECT_EQ(second.Take(), (Seen{"vp_team1:500:0"}));
    warnings.Update(0.1f);
    EXPECT_TRUE(first.seen.empty());

    // Changes in recorded order; upper case names the same warning.
    warnings.SetTextAndNumber("VP_TEAM1", Text(u"450"), 450);
    warnings.SetText("nobody", Text(u"x"));
    EXPECT_TRUE(warnings.Exists("Vp_Team1"));
    warnings.Remove("VP_team1");
    EXPECT_FALSE(warnings.Exists("vp_team1"));
    warnings.Update(0.0f);
    EXPECT_EQ(first.Take(), (Seen{"vp_team1:450:450", "vp_team1::0"}));
    EXPECT_EQ(second.Take().size(), 2u);

    // An observer removed hears nothing more; one registered twice hears twice.
    warnings.RemoveObserver(&second);
    warnings.AddObserver(&first);
    warnings.Add(Named("a", u"1"));
    warnings.Update(0.0f);
    EXPECT_EQ(first.Take(), (Seen{"a:1:0", "a:1:0"}));
    EXPECT_TRUE(second.Take().empty());
}

TEST_F(UIWarningsTest, TimedRecordsRunOutAndAreNotRemovedByName)
{
    warnings.Add(Named("ticker", u"soon", 2.0f));
    warnings.Update(0.0f);
    first.Take();
    warnings.Remove("ticker");
    EXPECT_TRUE(warnings.Exists("ticker"));
    EXPECT_EQ(warnings.GetPendingChangeCount(), 0u);
    warnings.Update(1.5f);
    EXPECT_TRUE(warnings.Exists("ticker"));
    // Exactly the time left ends it in that frame; its end is told at the next update.
    warnings.Update(0.5f);
    EXPECT_FALSE(warnings.Exists("ticker"));
    EXPECT_TRUE(first.Take().empty());
    warnings.Update(0.0f);
    EXPECT_EQ(first.Take(), (Seen{"ticker::0"}));
}

TEST_F(UIWarningsTest, TheSurvivorOfANameIsWhatItsChangeCarries)
{
    warnings.Add(Named("goal", u"old"));
    warnings.Add(Named("goal", u"new"));
    warnings.Update(0.0f);
    first.Take();
    // The newest untimed record goes; the older one is the name's state now.
    warnings.Remove("goal");
    warnings.Update(0.0f);
    EXPECT_EQ(first.Take(), (Seen{"goal:old:0"}));

    // Two general warnings a second apart: the older one ending tells the newer one, the newer
    // one ending tells the end.
    warnings.ShowGeneral(Text(u"one"));
    warnings.Update(1.0f);
    warnings.ShowGeneral(Text(u"two"));
    warnings.Update(0.0f);
    first.Take();
    warnings.Update(2.0f);  // "one" has no time left
    warnings.Update(0.0f);
    EXPECT_EQ(first.Take(), (Seen{":two:0"}));
    warnings.Update(1.0f);  // "two" ends
    warnings.Update(0.0f);
    EXPECT_EQ(first.Take(), (Seen{"::0"}));
    ASSERT_EQ(warnings.GetWarnings().size(), 1u);
    EXPECT_EQ(warnings.GetWarnings()[0].name, "goal");
}
}  // namespace
