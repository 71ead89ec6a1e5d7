// The campaign debriefing over its panel on a recording movie: when it becomes
// active, the "bonus" mission that closes on the first continue, the restart and quick-load
// buttons, the squad summary (skipped squads, empty clips, gains of 0 or below hidden), the
// pages of picked-up wargear, the co-operative guest reward and the ways out at the end.
#include "game/gamemodui/bindings/bindingdebrief.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/localizer/localizer.h"
#include "engine/localizer/stringtablesource.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindings/fullscreendisplaycontrol.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/panels/debriefpanel.h"
#include "game/gamemodui/panels/tooltippanel.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sftext.h"
#include "kits/gfx/recordingmovieview.h"

namespace
{
constexpr int32_t kSlot = BindingDebrief::kPanelSlot;
// These paths serve twice: to look a widget up in the panel, and as the argument of the release
// event that the movie sends for it.
constexpr const char* kContinue = "/debriefing/body/continue_btn";
constexpr const char* kRestart = "/debriefing/body/restart_btn";
constexpr const char* kQuickLoad = "/debriefing/body/quick_load_btn";
constexpr const char* kArrowRight = "/debriefing/body/squad_summary/wargear/arrow_btn_r";
constexpr const char* kArrowLeft = "/debriefing/body/squad_summary/wargear/arrow_btn_l";

// The text with its "%02d" (or else "%d") replaced by the value.
std::string Format(const char* format, int value)
{
    std::string text(format);
    std::string number = std::to_string(value);
    // Looking for "%02d" first is enough to tell the forms apart, since "%d" does not occur inside
    // it. The length is that of the placeholder to cut out, 4 or 2 characters.
    size_t at = text.find("%02d");
    size_t length = 4;
    if (at == std::string::npos)
    {
        at = text.find("%d");
        length = 2;
    }
    else if (number.size() < 2)
    {
        // Only the two-digit form is padded: 7 becomes "07" and 12 stays as it is. With "%d" the
        // number goes in unchanged.
        number.insert(0, 2 - number.size(), '0');
    }
    // A text without a placeholder comes back as it was, and only the first placeholder is
    // replaced. "squad_%02d" with 1 gives "squad_01".
    return at == std::string::npos ? text : text.replace(at, length, number);
}

// Notes what the debriefing asks of the full-screen movie and plays nothing. It never reports an
// end by itself; a test does that by calling the stored delegate.
class FakeDisplay : public FullScreenDisplayControl
{
public:
    bool exists = true;
    // When false, LoadMovie still notes the file name but reports failure, which is how a movie
    // that cannot be opened is played through.
    bool loads = true;
    std::vector<std::string> loaded;
    FinishedDelegate finished;
    bool skippable = false;
    bool modal = false;
    int plays = 0;
    bool visible = false;

    bool Exists() override { return exists; }
    void SetFinishedCallback(FinishedDelegate callback) override { finished = callback; }
    bool LoadMovie(const char* file) override
    {
        loaded.emplace_back(file);
        return loads;
    }
    void SetSkippable(bool on) override { skippable = on; }
    void SetModal(bool on) override { modal = on; }
    void Play(bool) override { ++plays; }
    bool IsVisible() override { return visible; }
    void SetVisible(bool on) override { visible = on; }
};

// A campaign held in plain fields.
class FakeCampaign : public DebriefCampaign
{
public:
    // The defaults describe a campaign that was just won, with a current mission and without
    // reward, squads or finds. A test sets only the fields it is about.
    int32_t gameType = 2;
    bool campaign = true;
    bool complete = false;
    bool hasPlayer = true;
    bool won = true;
    bool lost = false;
    bool hasMission = true;
    DebriefMission mission;
    bool hasReward = false;
    DebriefReward reward;
    std::vector<DebriefSquad> squads;
    std::vector<DebriefItem> pickedUp;
    std::string endingMovie;
    bool guest = false;
    int32_t guestCount = 0;
    std::vector<DebriefGuestReward> guestRewards;
    bool networkId = false;
    bool networkCampaign = false;
    bool saveExists = false;

    // From here on the fields record calls. Lists keep each call in order, so comparing with a
    // list of one entry also proves that the call came exactly once.
    std::vector<bool> music;
    std::vector<std::string> sounds;
    std::vector<std::string> seen;
    int stops = 0;
    int quits = 0;
    int restarts = 0;
    int quickLoads = 0;
    FakeDisplay display;

    int32_t GetGameType() override { return gameType; }
    // The result is written even when there is no player. In the "observer" case won arrives as
    // true together with a false return, so the return value has to decide.
    bool ReadPlayerResult(const BindingUpdateContext&, bool& w, bool& l) override
    {
        w = won;
        l = lost;
        return hasPlayer;
    }
    bool HasCampaign() override { return campaign; }
    bool IsCampaignComplete() override { return complete; }
    // As with the player's result, the mission is filled in whatever the answer, and only the
    // return value says that there is none.
    bool ReadMission(DebriefMission& out) override
    {
        out = mission;
        return hasMission;
    }
    bool ReadReward(DebriefReward& out) override
    {
        out = reward;
        return hasReward;
    }
    // The argument is ignored: a test gets the squads it set, in its own order.
    std::vector<DebriefSquad> ReadSquads(bool) override { return squads; }
    std::vector<DebriefItem> ReadPickedUpWargear() override { return pickedUp; }
    std::string GetEndingMovie() override { return endingMovie; }
    bool IsCoopGuest() override { return guest; }
    int32_t GetCoopGuestMissionCount() override { return guestCount; }
    std::vector<DebriefGuestReward> ReadGuestRewards() override { return guestRewards; }
    bool HasValidNetworkId() override { return networkId; }
    bool IsNetworkCampaign() override { return networkCampaign; }
    bool QuickSaveExists() override { return saveExists; }
    void PlayResultMusic(bool w) override { music.push_back(w); }
    void StopMusic() override { ++stops; }
    void PlaySound(const char* name) override { sounds.emplace_back(name); }
    void MarkVideoSeen(const std::string& movie) override { seen.push_back(movie); }
    void QuitToCampaign() override { ++quits; }
    void Restart() override { ++restarts; }
    void QuickLoad() override { ++quickLoads; }
    FullScreenDisplayControl& GetDisplay() override { return display; }
};

// Distinct blueprint addresses for the held items; never dereferenced.
const PropertyBagGroup* Blueprint(int index)
{
    // The array is static, so an index gives the same address on each call and different indexes
    // give different ones. It has room for indexes 0 to 15; the largest page case uses 12.
    static const char marks[16] = {};
    return reinterpret_cast<const PropertyBagGroup*>(&marks[index]);
}

// A squad without any gain, since current starts as a copy of deployed. A test that wants gains
// changes current afterwards.
DebriefSquad Squad(const char16_t* name)
{
    DebriefSquad squad;
    squad.name = LocString(std::u16string_view(name));
    squad.portrait = "data:ui/textures/portraits/test";
    squad.experience = 950.7f;
    squad.nextThreshold = 990.0f;
    squad.level = 3;
    squad.deployed = {100.0f, 1.0f, 20.0f, 50.0f};
    squad.current = squad.deployed;
    squad.levelProgress = 0.25f;
    return squad;
}

// Runs the real panel and binding against a recording movie and the fake campaign. A test sets the
// campaign's fields, calls Frame, raises movie events and then reads the widgets, the journal and
// the campaign's records.
class BindingDebriefTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        std::vector<uint8_t> bytes;
        std::string error;
        // The table holds just the three formats whose results the tests compare. With 950 and 990
        // the first gives "950 / 990 XP", and with 30 the second gives "+30".
        ASSERT_TRUE(loc::StringTableSource::Compile(
            "38254\t%1% / %2% XP\n38955\t+%1%\n9133564\tReward after %1% missions\n", bytes,
            &error))
            << error;
        // Loaded once for the whole suite under a name of its own, which the suite's teardown uses
        // to unload it.
        ASSERT_TRUE(Localizer::ResLoadFromMemory(bytes, "bindingdebrief_test", &error)) << error;
    }
    static void TearDownTestSuite() { Localizer::ResUnload("bindingdebrief_test"); }

    void SetUp() override
    {
        Recording().Journal().Clear();  // the view outlives a Reset
        SFMovieManager::Create();
        m_movie = new DebriefPanel(m_view.Get());
        SFMovieManager::Instance()->AddMovie(m_movie, DebriefPanel::kLayer);
        // Works off the manager's requests at once, so that the panel is in place before the
        // binding is built.
        SFMovieManager::Instance()->ProcessRequestQueue();
        m_host = std::make_unique<BindingHost>(nullptr, nullptr);
        auto campaign = std::make_unique<FakeCampaign>();
        // The binding takes the campaign over on the next line, so the test keeps a plain pointer
        // to it. It is good only as long as this host and binding live, and Reset replaces it.
        m_campaign = campaign.get();
        m_binding = new BindingDebrief(m_host.get(), std::move(campaign));
        // The slot is set before the host gets the binding, so no update can run without it.
        m_binding->SetPanelSlot(kSlot);
        m_host->AddBinding(m_binding);
    }
    void TearDown() override
    {
        // The host goes first, while the panel and its widgets still exist for the binding to let
        // go of. The movie id of the slot is cleared last, so that the next SetUp starts without
        // one.
        m_host.reset();
        SFMovieManager::Destroy();
        ClearPanelMovieID(kSlot);
    }
    // Gives each row of a table a new panel, binding and campaign. All campaign fields return to
    // their defaults, so a row has to set its values after this call. The movie view itself is
    // kept.
    void Reset()
    {
        TearDown();
        SetUp();
    }

    // The host decides in its update whether the binding becomes bound or unbound, so a change to
    // the campaign shows only after the next call.
    void Frame() { m_host->Update(m_context); }
    RecordingMovieView& Recording() { return static_cast<RecordingMovieView&>(*m_view); }
    // Raises the event as the movie would, whatever the state of the button. A disabled or hidden
    // one can be released too, and some tests rely on that.
    void Release(const char* path) { Recording().RaiseFSCommand("OnRelease", path); }
    SFWidget* Widget(const std::string& path) const { return m_movie->FindWidget(path.c_str()); }
    SFText* Text(const std::string& path) const
    {
        return dynamic_cast<SFText*>(m_movie->FindWidget(path.c_str()));
    }
    std::u16string TextOf(const std::string& path) const
    {
        const SFText* text = Text(path);
        return text != nullptr ? std::u16string(text->GetText().GetText()) : u"<none>";
    }
    // The number is the place in the panel, not the index in the campaign's squads; the two part
    // ways when squads are skipped. SquadPath(0, "/name") ends in "squad_00/name".
    static std::string SquadPath(int i, const char* rest)
    {
        return Format("/debriefing/body/squad_summary/squad_%02d", i) + rest;
    }
    static std::string Outgoing(int j)
    {
        return Format(
            "/debriefing/body/squad_summary/wargear/wargear_items/outgoing_set/"
            "wargear_%02d",
            j);
    }
    // The labels sent to a clip, oldest first.
    std::vector<std::string> Labels(const std::string& clip)
    {
        std::vector<std::string> labels;
        Recording().Journal().ForEach(
            [&](const GFxJournalEntry& entry)
            {
                // The journal holds calls of many shapes. The count and the types are checked
                // first, because the arguments are read as strings only once they are known to be
                // strings.
                if (entry.kind == GFxJournalKind::Invoke && entry.name == "Receive_SetFrame" &&
                    entry.args.size() >= 2 && entry.args[0].GetType() == GFxValue::String &&
                    entry.args[0].GetString() == clip &&
                    entry.args[1].GetType() == GFxValue::String)
                {
                    labels.push_back(entry.args[1].GetString());
                }
            });
        return labels;
    }

    // Declared before the view, which is created from it. Both are built once per test and so
    // outlast a Reset.
    GFxPtr<RecordingMovieDef> m_definition{
        GFxNew<RecordingMovieDef>("debriefing.uid", 1024.0f, 768.0f)};
    GFxPtr<GFxMovieView> m_view{m_definition->CreateInstance(true)};
    DebriefPanel* m_movie = nullptr;
    std::unique_ptr<BindingHost> m_host;
    // All null, because the fake campaign answers what the binding would otherwise have to find in
    // the worlds.
    BindingUpdateContext m_context{nullptr, nullptr, nullptr, nullptr};
    FakeCampaign* m_campaign = nullptr;
    BindingDebrief* m_binding = nullptr;
};

// Bound and in the results phase, or neither: the table changes one condition at a time from a
// plain victory. The "observer" row keeps won set but has no player, and "campaign complete"
// differs from "won" in that flag alone.
TEST_F(BindingDebriefTest, ActiveOnceTheLocalPlayerWonOrLostAnUnfinishedCampaign)
{
    const struct
    {
        const char* what;
        int32_t gameType;
        bool campaign;
        bool player;
        bool won;
        bool lost;
        bool complete;
        bool active;
    } cases[] = {
        {"won", 2, true, true, true, false, false, true},
        {"lost, network campaign", 8, true, true, false, true, false, true},
        {"still playing", 2, true, true, false, false, false, false},
        {"skirmish", 4, true, true, true, false, false, false},
        {"no campaign loaded", 2, false, true, true, false, false, false},
        {"observer", 2, true, false, true, false, false, false},
        {"campaign complete", 2, true, true, true, false, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Reset();
        m_campaign->gameType = c.gameType;
        m_campaign->campaign = c.campaign;
        m_campaign->hasPlayer = c.player;
        m_campaign->won = c.won;
        m_campaign->lost = c.lost;
        m_campaign->complete = c.complete;
        Frame();
        EXPECT_EQ(m_binding->IsBound(), c.active);
        EXPECT_EQ(m_binding->GetPhase(),
                  c.active ? BindingDebrief::kPhaseResults : BindingDebrief::kPhaseNone);
        if (c.active)
        {
            // Exactly one piece of music, chosen by the result: {true} after a victory and {false}
            // after a defeat.
            EXPECT_EQ(m_campaign->music, std::vector<bool>{c.won});
            // Victory and defeat each have their own clips, and the two sides must always be
            // opposite. A clip left over from the other result would show both at once.
            EXPECT_EQ(Widget("/debriefing/body/mission_complete")->IsVisible(), c.won);
            EXPECT_EQ(Widget("/debriefing/body/emergency_extraction")->IsVisible(), !c.won);
            EXPECT_EQ(Widget("/debriefing/header_victory")->IsVisible(), c.won);
            EXPECT_EQ(Widget("/debriefing/standard_defeat")->IsVisible(), !c.won);
            EXPECT_FALSE(Widget("/fade_to_black")->IsVisible());
            // One label for each timeline shows that the opening was started once.
            EXPECT_EQ(Labels("/debriefing"), std::vector<std::string>{"opening"});
            EXPECT_EQ(Labels("/debriefing/body"), std::vector<std::string>{"results"});
        }
    }
    // Marking the campaign complete unbinds it, and the timelines stand still again.
    Reset();
    Frame();
    ASSERT_TRUE(m_binding->IsBound());
    // Checked before the campaign is completed, as the stopped timeline below proves something
    // only if it was running here.
    EXPECT_TRUE(m_movie->IsPlaying());
    m_campaign->complete = true;
    Frame();
    EXPECT_FALSE(m_binding->IsBound());
    EXPECT_FALSE(m_movie->IsPlaying());
}

// Being bound and showing something are separate: the conditions hold, so the binding is bound,
// but without a mission it stays in phase none and starts neither music nor timeline.
TEST_F(BindingDebriefTest, WithoutACurrentMissionNothingIsShown)
{
    m_campaign->hasMission = false;
    EXPECT_FALSE(m_movie->IsPlaying());  // the panel waits for its binding
    Frame();
    EXPECT_TRUE(m_binding->IsBound());
    EXPECT_FALSE(m_movie->IsPlaying());
    EXPECT_EQ(m_binding->GetPhase(), BindingDebrief::kPhaseNone);
    EXPECT_TRUE(m_campaign->music.empty());
    EXPECT_TRUE(Labels("/debriefing").empty());
}

// The quest type picks the way through the phases. A bonus mission goes from results straight to
// closing, while the others stop at the summary and need a second continue.
TEST_F(BindingDebriefTest, ABonusMissionClosesOnTheFirstContinue)
{
    const struct
    {
        const char* what;
        int32_t questType;
        int32_t afterFirst;
    } cases[] = {
        {"bonus", BindingDebrief::kQuestBonus, BindingDebrief::kPhaseClosing},
        {"scripted", 0, BindingDebrief::kPhaseSummary},
        {"defend", 2, BindingDebrief::kPhaseSummary},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Reset();
        m_campaign->mission.questType = c.questType;
        Frame();
        Release("/debriefing/body/elsewhere");  // carries an argument of its own: ignored
        EXPECT_EQ(m_binding->GetPhase(), BindingDebrief::kPhaseResults);
        Release(kContinue);
        EXPECT_EQ(m_binding->GetPhase(), c.afterFirst);
        // One click sound in all: the release on the unknown path made none, and the continue made
        // one.
        EXPECT_EQ(m_campaign->sounds, std::vector<std::string>{BindingDebrief::kClickSound});
        EXPECT_EQ(Widget("/debriefing/header_squad_summary")->IsVisible(),
                  c.afterFirst == BindingDebrief::kPhaseSummary);
        if (c.afterFirst == BindingDebrief::kPhaseSummary)
        {
            EXPECT_EQ(Labels("/debriefing/body"),
                      (std::vector<std::string>{"results", "summary_fade_in"}));
            Release(kContinue);
        }
        EXPECT_EQ(m_binding->GetPhase(), BindingDebrief::kPhaseClosing);
        EXPECT_TRUE(Widget("/fade_to_black")->IsVisible());
        // "opened" was sent when the results came up and "closing" when the last continue was
        // pressed, so the fade starts only then.
        EXPECT_EQ(Labels("/fade_to_black"), (std::vector<std::string>{"opened", "closing"}));
        Release(kContinue);  // closing: nothing more
        EXPECT_EQ(m_binding->GetPhase(), BindingDebrief::kPhaseClosing);
        // Closing does not leave yet. The way back to the campaign opens when the movie reports
        // the end of its closing animation, which this test never raises.
        EXPECT_EQ(m_campaign->quits, 0);
    }
}

// Being visible and being enabled are separate here. The networked row hides both buttons, yet
// expects restart to be enabled and quick load to be disabled.
TEST_F(BindingDebriefTest, DefeatDisablesRestartAndANetworkedCampaignHidesBoth)
{
    const struct
    {
        const char* what;
        bool won;
        bool networkId;
        bool saveExists;
        bool shown;
        bool restartEnabled;
        bool quickLoadEnabled;
    } cases[] = {
        {"victory", true, false, true, true, true, true},
        {"defeat", false, false, true, true, false, true},
        {"defeat, no quick save", false, false, false, true, false, false},
        {"networked campaign", true, true, true, false, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Reset();
        m_campaign->won = c.won;
        m_campaign->lost = !c.won;
        // Both network answers are set together, so the last row has a valid network id and is a
        // network campaign as well.
        m_campaign->networkId = c.networkId;
        m_campaign->networkCampaign = c.networkId;
        m_campaign->saveExists = c.saveExists;
        Frame();
        // Hidden on the results page.
        EXPECT_FALSE(Widget(kRestart)->IsVisible());
        EXPECT_FALSE(Widget(kQuickLoad)->IsVisible());
        Release(kContinue);
        EXPECT_EQ(Widget(kRestart)->IsVisible(), c.shown);
        EXPECT_EQ(Widget(kQuickLoad)->IsVisible(), c.shown);
        EXPECT_EQ(Widget(kRestart)->IsEnabled(), c.restartEnabled);
        EXPECT_EQ(Widget(kQuickLoad)->IsEnabled(), c.quickLoadEnabled);
        // The release arrives even for a disabled button, so the counts show that the binding
        // checks the enabled state itself. After a defeat the restart count stays 0, while quick
        // load still goes through if a save exists.
        Release(kRestart);
        Release(kQuickLoad);
        EXPECT_EQ(m_campaign->restarts, c.restartEnabled ? 1 : 0);
        EXPECT_EQ(m_campaign->quickLoads, c.quickLoadEnabled ? 1 : 0);
    }
}

// Six items fill a page, so the last page is (count - 1) / 6 for one item or more: 6 items end on
// page 0, 7 on page 1 and 13 on page 2 with a single icon.
TEST_F(BindingDebriefTest, SevenItemsGiveASecondPage)
{
    const struct
    {
        int count;
        bool rightAfterBind;
        int lastPage;
        int iconsOnLastPage;
    } cases[] = {
        {0, false, 0, 0}, {1, false, 0, 1}, {6, false, 0, 6},
        {7, true, 1, 1},  {12, true, 1, 6}, {13, true, 2, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.count);
        Reset();
        for (int i = 0; i < c.count; ++i)
        {
            // The number in the icon name is the item's index, which lets the loop below tell
            // exactly which item stands in which place.
            m_campaign->pickedUp.push_back(
                {Blueprint(i), "data:ui/icon_wargear/item_" + std::to_string(i), LocString()});
        }
        Frame();
        Release(kContinue);
        EXPECT_FALSE(Widget(kArrowLeft)->IsEnabled());
        // The right arrow is on from the start only if there is a second page, so from 7 items up.
        EXPECT_EQ(Widget(kArrowRight)->IsEnabled(), c.rightAfterBind);
        for (int press = 0; press < c.lastPage + 1; ++press)  // one press too many
        {
            // Enabled by force so that the extra press really reaches the page limit. Otherwise a
            // disabled arrow could stop it and the limit would go untested.
            Widget(kArrowRight)->SetEnabled(true);  // the movie's button stays pressable
            Release(kArrowRight);
        }
        EXPECT_EQ(m_binding->GetWargearPage(), c.lastPage);
        EXPECT_EQ(Widget(kArrowLeft)->IsEnabled(), c.lastPage >= 1);
        EXPECT_FALSE(Widget(kArrowRight)->IsEnabled());
        int shown = 0;
        for (int j = 0; j < 6; ++j)
        {
            // Only visible images count, since places without an item are hidden. On page 2 of 13
            // items, place 0 must show item 2 * 6 + 0 = 12 and the other five must be hidden.
            const auto* image = dynamic_cast<SFImage*>(Widget(Outgoing(j)));
            ASSERT_NE(image, nullptr);
            if (image->IsVisible())
            {
                ++shown;
                EXPECT_EQ(image->GetImage(),
                          "data:ui/icon_wargear/item_" + std::to_string(c.lastPage * 6 + j));
            }
        }
        EXPECT_EQ(shown, c.iconsOnLastPage);
        // Going back a page makes a following page available again, so the right arrow has to come
        // back on.
        if (c.lastPage >= 1)
        {
            Release(kArrowLeft);
            EXPECT_EQ(m_binding->GetWargearPage(), c.lastPage - 1);
            EXPECT_TRUE(Widget(kArrowRight)->IsEnabled());
        }
    }
}

// Checks the formatting by itself first, and then the same rule through the widgets of the
// summary.
TEST_F(BindingDebriefTest, GainsOfZeroOrBelowAreHidden)
{
    const struct
    {
        const char* what;
        // With 0 decimals a gain must come to at least one: 100.5 over 100 stays hidden. With 1
        // decimal, 1.0 over 0.875 is 0.125 and reads "+0.1". The fractions are exact in binary, so
        // no case hangs on float error.
        int32_t decimals;
        float newValue;
        float oldValue;
        const char16_t* text;  // null: hidden
    } cases[] = {
        {"integer gain", 0, 130.0f, 100.0f, u"+30"},
        {"no gain", 0, 100.0f, 100.0f, nullptr},
        {"a loss", 0, 90.0f, 100.0f, nullptr},
        {"less than one", 0, 100.5f, 100.0f, nullptr},
        {"fractional", 1, 1.75f, 1.25f, u"+0.5"},
        {"fractional, rounded", 1, 1.0f, 0.875f, u"+0.1"},
        {"fractional, none", 1, 1.25f, 1.25f, nullptr},
        {"fractional, a loss", 1, 1.0f, 1.25f, nullptr},
    };
    for (const auto& c : cases)
    {
        LocString text;
        const bool shown =
            BindingDebrief::FormatAttributeGain(c.decimals, c.newValue, c.oldValue, text);
        EXPECT_EQ(shown, c.text != nullptr) << c.what;
        if (c.text != nullptr)
        {
            EXPECT_EQ(std::u16string(text.GetText()), std::u16string(c.text)) << c.what;
        }
    }

    // The same through the summary: health unchanged, fractional +0.5, damage down, energy +4.
    DebriefSquad squad = Squad(u"Scouts");
    squad.current = {100.0f, 1.5f, 18.0f, 54.0f};
    m_campaign->squads = {squad};
    Frame();
    Release(kContinue);
    const struct
    {
        int attribute;
        const char16_t* value;
        const char16_t* gain;  // null: both gain texts hidden
    } shown[] = {
        {0, u"100", nullptr}, {1, u"1.0", u"+0.5"}, {2, u"20", nullptr}, {3, u"50", u"+4"}};
    for (const auto& s : shown)
    {
        SCOPED_TRACE(s.attribute);
        EXPECT_EQ(TextOf(SquadPath(0, Format("/attr_%d", s.attribute).c_str())), s.value);
        // Each gain is written twice, as the text and as its shadow. Both must agree, or a hidden
        // gain would leave its shadow behind.
        for (const char* form :
             {"/new_attr/attr_%d/attr/attr_txt", "/new_attr/attr_%d/attr_shadow/attr_txt"})
        {
            const std::string path = SquadPath(0, Format(form, s.attribute).c_str());
            EXPECT_EQ(Widget(path)->IsVisible(), s.gain != nullptr) << path;
            if (s.gain != nullptr)
            {
                EXPECT_EQ(TextOf(path), s.gain) << path;
            }
        }
    }
    // Two of the four attributes rose, and that is enough for the level-up arrows and for the flag
    // that later starts the sounds.
    EXPECT_TRUE(Widget(SquadPath(0, "/lvl_up_arrows"))->IsVisible());
    EXPECT_TRUE(m_binding->HasAttributeGainFlag());
    // The experience is 950.7 and loses its fraction in the text; it is not rounded up to 951.
    EXPECT_EQ(TextOf(SquadPath(0, "/xp/xp_text")), u"950 / 990 XP");
    EXPECT_EQ(TextOf(SquadPath(0, "/xp/level_text")), u"3");
    EXPECT_EQ(TextOf(SquadPath(0, "/name")), u"Scouts");
}

// Squads that are left out take no place in the panel. The four entries fill two places: index 1
// moves to place 0 and index 3 to place 1, while places 2 and 3 stay hidden.
TEST_F(BindingDebriefTest, SkippedSquadsAreNeverShownAndEmptySummariesHide)
{
    DebriefSquad skipped = Squad(u"Locked");
    skipped.skippedByDeployment = true;
    DebriefSquad noBlueprint;
    noBlueprint.hasBlueprint = false;
    DebriefSquad flat = Squad(u"Flat");
    m_campaign->squads = {skipped, Squad(u"First"), noBlueprint, flat};
    Frame();
    Release(kContinue);
    EXPECT_EQ(TextOf(SquadPath(0, "/name")), u"First");
    EXPECT_EQ(TextOf(SquadPath(1, "/name")), u"Flat");
    EXPECT_TRUE(Widget(SquadPath(1, ""))->IsVisible());
    EXPECT_FALSE(Widget(SquadPath(2, ""))->IsVisible());
    EXPECT_FALSE(Widget(SquadPath(3, ""))->IsVisible());
    // No gain anywhere: no level-up clips and no attribute sounds.
    EXPECT_FALSE(Widget(SquadPath(0, "/lvl_up_back"))->IsVisible());
    EXPECT_FALSE(m_binding->HasAttributeGainFlag());
    // The movie raises this when the summary has faded in, and the experience bars start only
    // then. The attribute sounds would start here too, but no squad has a gain.
    Recording().RaiseFSCommand("OnSquadSummaryFadeIn", "");
    EXPECT_EQ(Recording().InvokeCount("StartAttributeIncreaseSounds"), 0u);
    const std::vector<GFxStoredValue>* progress =
        Recording().LastInvokeArgs("StartSquadXPAnimation");
    ASSERT_NE(progress, nullptr);
    // One progress value for each place in the panel, not for each squad, so the call has four
    // values even with two squads shown.
    ASSERT_EQ(progress->size(), 4u);
    EXPECT_DOUBLE_EQ((*progress)[0].GetNumber(), 0.25);
    EXPECT_DOUBLE_EQ((*progress)[1].GetNumber(), 0.25);
    EXPECT_DOUBLE_EQ((*progress)[2].GetNumber(), 0.0);  // never filled
    // Even an unused place has its gain clip set back to the beginning, and it gets no further
    // label.
    EXPECT_EQ(Labels(SquadPath(3, "/new_attr")), std::vector<std::string>{"begin"});
}

// The guest reward is looked up for the count after this mission: with 2 missions done, the
// entries for 3 are searched. The entry for 2 is passed over, and so is the first one for 3, which
// has no blueprint.
TEST_F(BindingDebriefTest, AVictoryShowsItsRewardAndTheGuestRewardOfTheNextCount)
{
    m_campaign->hasReward = true;
    m_campaign->reward.itemName = LocString(std::u16string_view(u"Power Sword"));
    m_campaign->reward.itemColour = 0xFF3080FFu;
    m_campaign->reward.icon = "data:ui/icon_wargear/sword";
    // The tooltip's first text is the reward's category and does not come from this list, whose
    // first entry is empty. "Cuts" stands third here and is expected as the third text.
    m_campaign->reward.tooltipTexts = {LocString(), m_campaign->reward.itemName,
                                       LocString(std::u16string_view(u"Cuts")), LocString()};
    m_campaign->reward.category = LocString(std::u16string_view(u"Wargear"));
    m_campaign->guest = true;
    m_campaign->guestCount = 2;
    m_campaign->guestRewards = {
        {2, {Blueprint(1), "data:ui/icon_wargear/two", LocString(std::u16string_view(u"Two"))}},
        {3, {nullptr, "data:ui/icon_wargear/missing", LocString()}},
        {3, {Blueprint(2), "data:ui/icon_wargear/three", LocString(std::u16string_view(u"Three"))}},
    };
    Frame();
    const std::string reward = "/debriefing/body/mission_complete/reward_mc";
    EXPECT_TRUE(Widget(reward)->IsVisible());
    EXPECT_EQ(TextOf(reward + "/reward_panel/item_name_txt"), u"Power Sword");
    EXPECT_EQ(dynamic_cast<SFImage*>(Widget(reward + "/reward_panel/item_icon"))->GetImage(),
              "data:ui/icon_wargear/sword");
    const SFTooltipInfo& tooltip = Widget(reward + "/reward_hit_area")->GetTooltip();
    EXPECT_EQ(std::u16string(tooltip.GetText1().GetText()), u"Wargear");
    EXPECT_EQ(std::u16string(tooltip.GetText3().GetText()), u"Cuts");
    EXPECT_EQ(tooltip.GetIcon(), "data:ui/icon_wargear/sword");
    // The first entry for count 3 whose blueprint exists.
    EXPECT_TRUE(Widget("/coop_wargear")->IsVisible());
    EXPECT_EQ(TextOf("/coop_wargear/item_name_txt"), u"Three");
    EXPECT_EQ(TextOf("/coop_wargear/first_paragraph"), u"Reward after 3 missions");
    Release("/coop_wargear/continue_button");
    // The continue button of the guest reward closes only that window; it is not the continue of
    // the debriefing.
    EXPECT_FALSE(Widget("/coop_wargear")->IsVisible());

    // A count that no entry matches, and a defeat, show neither.
    for (const bool won : {true, false})
    {
        Reset();
        m_campaign->won = won;
        m_campaign->lost = !won;
        m_campaign->hasReward = true;
        m_campaign->guest = true;
        // After the victory the count looked for is 6, which no entry has. After the defeat it
        // would be 3, which does match, so there the result alone keeps the window hidden.
        m_campaign->guestCount = won ? 5 : 2;
        m_campaign->guestRewards = {{3, {Blueprint(2), "x", LocString()}}};
        Frame();
        EXPECT_FALSE(Widget("/coop_wargear")->IsVisible()) << won;
        // The mission's own reward is present both times, so only the victory decides whether it
        // shows.
        EXPECT_EQ(Widget(reward)->IsVisible(), won) << won;
    }
}

// Covers what happens once the closing animation ends: either straight back to the campaign, or an
// ending movie first and the campaign after it. A movie plays only after a victory, with a file
// name, and if the display can load it.
TEST_F(BindingDebriefTest, TheCloseLeavesForTheCampaignOrPlaysTheEndingMovieFirst)
{
    const struct
    {
        const char* what;
        bool won;
        const char* movie;
        bool loads;
        bool network;
        bool plays;
    } cases[] = {
        {"victory with a movie", true, "movies:ending_a.lua", true, false, true},
        {"networked victory with a movie", true, "movies:ending_a.lua", true, true, true},
        {"victory, the movie does not open", true, "movies:missing.lua", false, false, false},
        {"victory without a movie", true, "", true, false, false},
        {"defeat", false, "movies:ending_a.lua", true, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Reset();
        m_campaign->won = c.won;
        m_campaign->lost = !c.won;
        m_campaign->endingMovie = c.movie;
        m_campaign->display.loads = c.loads;
        m_campaign->networkCampaign = c.network;
        // A bonus mission reaches the closing phase with a single continue, which keeps the
        // summary out of this test.
        m_campaign->mission.questType = BindingDebrief::kQuestBonus;
        Frame();
        Release(kContinue);
        Recording().RaiseFSCommand("OnDebriefingCloseAnimEnd", "");
        EXPECT_FALSE(m_movie->IsVisible());
        // Counts Play and not LoadMovie, as the row with the missing file may try to load it but
        // must not play it.
        EXPECT_EQ(m_campaign->display.plays, c.plays ? 1 : 0);
        if (!c.plays)
        {
            // Without a movie the debriefing leaves at once. No callback stays behind that could
            // quit a second time, and the movie is not marked as seen, even if its file failed to
            // load.
            EXPECT_EQ(m_campaign->quits, 1);
            EXPECT_EQ(m_binding->GetPhase(), BindingDebrief::kPhaseNone);
            EXPECT_FALSE(m_campaign->display.finished);
            EXPECT_TRUE(m_campaign->seen.empty());
            continue;
        }
        // While the movie plays the campaign must wait, so nothing has quit yet. The quit comes
        // from the finished callback below.
        EXPECT_EQ(m_campaign->quits, 0);
        EXPECT_TRUE(m_campaign->display.visible);
        EXPECT_TRUE(m_campaign->display.modal);
        // In a network campaign the movie cannot be skipped.
        EXPECT_EQ(m_campaign->display.skippable, !c.network);
        EXPECT_EQ(m_campaign->seen, std::vector<std::string>{c.movie});
        EXPECT_EQ(m_campaign->stops, 1);
        ASSERT_TRUE(m_campaign->display.finished);
        // Plays the part of the display at the end of the movie. A skipped movie leads to the
        // campaign just as one would expect of a finished debriefing: one quit and phase none.
        m_campaign->display.finished(FullScreenDisplayPanel::Finish_Skipped);
        EXPECT_EQ(m_campaign->quits, 1);
        EXPECT_EQ(m_binding->GetPhase(), BindingDebrief::kPhaseNone);
    }
}

TEST_F(BindingDebriefTest, TheItemsTooltipsGoThroughTheTooltipPanel)
{
    // The tooltip panel gets a movie of its own, so its calls are counted apart from those of the
    // debriefing.
    GFxPtr<RecordingMovieDef> tooltipMovie{
        GFxNew<RecordingMovieDef>("tooltip.uid", 400.0f, 300.0f)};
    GFxPtr<GFxMovieView> tooltipView{tooltipMovie->CreateInstance(true)};
    TooltipPanel::AddToLayer(*SFMovieManager::Instance(), TooltipPanel::kInGameLayer,
                             tooltipView.Get());
    SFMovieManager::Instance()->ProcessRequestQueue();
    auto& tooltips = static_cast<RecordingMovieView&>(*tooltipView);
    m_campaign->pickedUp = {{nullptr, "data:ui/icon_wargear/unknown", LocString()}};
    Frame();
    // The summary hides a wargear tooltip left from the results page; leaving an item hides it.
    Release(kContinue);
    EXPECT_EQ(tooltips.InvokeCount("Hide"), 1u);
    Recording().RaiseFSCommand("OnRollOut", Outgoing(0).c_str());
    ASSERT_EQ(tooltips.InvokeCount("Hide"), 2u);
    ASSERT_NE(tooltips.LastInvokeArgs("Hide"), nullptr);
    // The first argument names the kind of tooltip to hide, so that a tooltip of another kind is
    // left alone.
    EXPECT_DOUBLE_EQ(tooltips.LastInvokeArgs("Hide")->at(0).GetNumber(),
                     BindingDebrief::kWargearTooltipKind);
    // An item without a blueprint shows nothing and stays silent.
    Recording().RaiseFSCommand("OnRollOver", Outgoing(0).c_str());
    EXPECT_EQ(tooltips.InvokeCount("ShowWargear"), 0u);
    // The one click came from the continue button; rolling over the item added nothing.
    EXPECT_EQ(m_campaign->sounds, std::vector<std::string>{BindingDebrief::kClickSound});
}

// The movie reports the state as text, "1" for shown and "0" for hidden, and the flag follows each
// report.
TEST_F(BindingDebriefTest, TheRewardPanelFlagFollowsTheMovieAndUnbindingForgetsTheEvents)
{
    Frame();
    Recording().RaiseFSCommand("OnRewardPanelShown", "1");
    EXPECT_TRUE(m_binding->IsRewardPanelShown());
    Recording().RaiseFSCommand("OnRewardPanelShown", "0");
    EXPECT_FALSE(m_binding->IsRewardPanelShown());
    // Completing the campaign unbinds on the next frame. The button must then have no owner, or a
    // later release would still be sent to the binding.
    m_campaign->complete = true;
    Frame();
    ASSERT_FALSE(m_binding->IsBound());
    EXPECT_EQ(Widget(kContinue)->GetOwner(), nullptr);
    // The movie's events no longer reach the binding.
    m_campaign->mission.questType = BindingDebrief::kQuestBonus;
    // While bound, this event would lead to leaving the debriefing. The quit count staying at 0
    // shows that it is no longer handled.
    Recording().RaiseFSCommand("OnDebriefingCloseAnimEnd", "");
    EXPECT_EQ(m_campaign->quits, 0);
}
}  // namespace

namespace
{
// A global because the hook is a plain function that cannot carry state. It tells a save that was
// not found from one that was never looked for.
bool g_saveAsked = false;
bool AnySave(const char*)
{
    g_saveAsked = true;
    // Always says yes, so when QuickSaveExists answers false, the reason must lie in the campaign
    // and not in this hook.
    return true;
}

// The running campaign as the debriefing reads it: the manager's state, no deployed mission
// (nothing to debrief), and a quick save only for a campaign written under a name.
TEST(RunningDebriefCampaignTest, ReadsTheManagersStateAndNeedsADeployedMission)
{
    DebriefAppHooks hooks;
    hooks.quickSaveExists = &AnySave;
    std::unique_ptr<DebriefCampaign> campaign = MakeRunningDebriefCampaign(hooks);
    // Asked before there is any CampaignManager: the answers must be a plain no, not a crash on a
    // missing instance.
    EXPECT_FALSE(campaign->HasCampaign());
    EXPECT_FALSE(campaign->IsCampaignComplete());
    BindingUpdateContext observer{nullptr, nullptr, nullptr, nullptr};
    bool won = true;
    bool lost = true;
    EXPECT_FALSE(campaign->ReadPlayerResult(observer, won, lost));

    CampaignManager::Create();
    // The manager has to exist before the state, which is built with the manager's random
    // generator.
    CampaignManager::Instance()->SetCurrentState(
        std::make_unique<CampaignState>(nullptr, CampaignManager::Instance()->GetRandom(), true));
    EXPECT_TRUE(campaign->HasCampaign());
    DebriefMission mission;
    // The state is there but no mission is deployed, so each of the reads that follow must come
    // back empty instead of failing.
    EXPECT_FALSE(campaign->ReadMission(mission));
    DebriefReward reward;
    EXPECT_FALSE(campaign->ReadReward(reward));
    EXPECT_EQ(campaign->GetEndingMovie(), "");
    EXPECT_TRUE(campaign->ReadSquads(true).empty());
    EXPECT_TRUE(campaign->ReadPickedUpWargear().empty());
    EXPECT_TRUE(campaign->ReadGuestRewards().empty());
    EXPECT_FALSE(campaign->IsCoopGuest());
    EXPECT_FALSE(campaign->QuickSaveExists());  // never written: no name to look for
    EXPECT_FALSE(g_saveAsked);
    // The same campaign object sees the change at once, which shows that it asks the manager on
    // each call and keeps no copy of the state.
    CampaignManager::Instance()->GetCurrentState()->SetComplete();
    EXPECT_TRUE(campaign->IsCampaignComplete());
    // The manager is global, so it is removed here to keep its state out of the tests that run
    // later.
    CampaignManager::Destroy();
}
}  // namespace
