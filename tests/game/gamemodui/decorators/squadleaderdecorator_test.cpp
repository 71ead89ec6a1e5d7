// The squad leader's status plate: its movie's contract, the icon paths and their cut, what each
// frame shows of the plate's data (health, energy or armour, suppression, the set-up dial, the
// plates of a hold side by side), what a refresh reads of a small match, and the click that
// selects the squad.
#include "game/gamemodui/decorators/squadleaderdecorator.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../uitargetfixture.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/platform/input.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/extensions/squaduiext.h"
#include "game/gamemod/simulation/holdworld.h"
#include "game/gamemod/simulation/propertybags/combatextinfo.h"
#include "game/gamemod/simulation/propertybags/leaderextinfo.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "game/gamemodui/hudqueries.h"
#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uisquad.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sfprogressbar.h"
#include "game/scaleform/uicontract.h"
#include "kits/gfx/recordingmovieview.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "shared/renderanim/cameramanager.h"

namespace
{
// The width the fake movie reports for the mask of each bar. The bar tests derive their expected
// widths from it: half health gives 0.5 * 96 = 48, a quarter of energy 0.25 * 96 = 24.
constexpr float kMaskWidth = 96.0f;
// The width reported for "/spacer", which is the distance between neighbouring plates of one hold.
// The side-by-side test computes its offsets from this constant.
constexpr float kSpacerWidth = 64.0f;

struct RecordedView
{
    RecordedView()
    {
        // An answer is chosen by the method name plus the clip path. The answers are set here,
        // before a plate can be built on the view, because a plate already measures its bars
        // during construction.
        Recording().SetAnswer("Receive_GetMovieClipWidth", GFxStoredValue::String("/health/mask"),
                              GFxStoredValue::Number(kMaskWidth));
        for (const char* bar : {"/energy/mask", "/armor/mask"})
        {
            Recording().SetAnswer("Receive_GetMovieClipWidth", GFxStoredValue::String(bar),
                                  GFxStoredValue::Number(kMaskWidth));
        }
        Recording().SetAnswer("Receive_GetMovieClipWidth", GFxStoredValue::String("/spacer"),
                              GFxStoredValue::Number(kSpacerWidth));
    }
    // Declared before `view`, whose initialiser calls CreateInstance on it; members are
    // initialised in declaration order. The 128 by 60 size matches the real description file,
    // which the movie test checks.
    GFxPtr<RecordingMovieDef> definition{
        GFxNew<RecordingMovieDef>("squad_leader_decorator.uid", 128.0f, 60.0f)};
    GFxPtr<GFxMovieView> view{definition->CreateInstance(true)};

    // The cast relies on the definition above being a RecordingMovieDef, whose instances are
    // recording views. The method can be const and still hand out a mutable view, since the
    // constness of the pointer does not pass on to what it points at.
    RecordingMovieView& Recording() const { return static_cast<RecordingMovieView&>(*view); }
    // The invokes of `method` on the clip, each with its second argument as text.
    std::vector<std::string> Sent(const char* method, const std::string& path) const
    {
        std::vector<std::string> out;
        Recording().GetJournal().ForEach(
            [&](const GFxJournalEntry& entry)
            {
                // Args[0] is the clip path by the convention of these movie calls. The empty check
                // comes before the access, so an invoke without arguments is skipped instead of
                // read out of range.
                if (entry.kind != GFxJournalKind::Invoke || entry.name != method ||
                    entry.args.empty() || entry.args[0].GetString() != path)
                {
                    return;
                }
                // A call that carries just the path still adds an empty entry, so the size of the
                // result remains the number of matching calls.
                if (entry.args.size() < 2)
                {
                    out.emplace_back();
                }
                else if (entry.args[1].GetType() == GFxValue::String)
                {
                    out.push_back(entry.args[1].GetString());
                }
                else if (entry.args[1].GetType() == GFxValue::Boolean)
                {
                    out.push_back(entry.args[1].GetBool() ? "true" : "false");
                }
                else
                {
                    // Numbers are cut to whole ones, so 48.0 reads as "48" and a width of 48.9
                    // would read the same. Expected values in the tests are therefore written as
                    // integers.
                    out.push_back(std::to_string(static_cast<int>(entry.args[1].GetNumber())));
                }
            });
        return out;
    }
    // The labels sent to a clip with Receive_SetFrame, without its frame numbers. Both travel
    // through the same method, so they are told apart by the first character: from "26", "51",
    // "101", "done" just "done" remains.
    std::vector<std::string> Labels(const std::string& path) const
    {
        std::vector<std::string> labels;
        for (const std::string& sent : Sent("Receive_SetFrame", path))
        {
            if (!sent.empty() && (sent[0] < '0' || sent[0] > '9'))
            {
                labels.push_back(sent);
            }
        }
        return labels;
    }
    // The last visibility sent to the clip; "" when none was.
    std::string Visible(const std::string& path) const
    {
        // The journal reaches back to the last Clear, so "" means that no visibility was sent
        // since then. That is different from "false", and the swatch test depends on the
        // difference.
        const std::vector<std::string> sent = Sent("Receive_SetVisible", path);
        return sent.empty() ? std::string() : sent.back();
    }
    // Drops what was journalled so far. Tests call it before a step whose calls they compare as an
    // exact list, since the calls of the construction and of earlier steps would otherwise be in
    // that list too.
    void Clear() const { Recording().Journal().Clear(); }
};

// What the plate asked of the in-game UI.
struct HostLog
{
    // One text per call in the order the calls came, with the ID where there is one, such as
    // "clear", "squad 7", "leave". Comparing the whole vector checks the order as well as the
    // calls.
    std::vector<std::string> calls;
    // What the two lookups below can find. Both are borrowed pointers, and null means that the
    // lookup finds nothing, which is how the click test lets a squad disappear.
    UISquad* squad = nullptr;
    UIEntity* holder = nullptr;
    std::vector<const UIEntity*> selected;
    bool busy = false;

    // Builds the callbacks a plate gets. They capture `this`, so the log must stay in place and
    // outlive the plate. They read the fields when called, so a test may change `busy`, `squad` or
    // `selected` after the plate was made and the plate sees the new value.
    SquadLeaderDecoratorHost Make()
    {
        SquadLeaderDecoratorHost host;
        // Selection is compared by pointer, so a test has to list the very UIEntity of the mirror,
        // not another one with the same ID.
        host.isSelected = [this](const UIEntity* entity)
        { return std::find(selected.begin(), selected.end(), entity) != selected.end(); };
        host.clearSelection = [this] { calls.push_back("clear"); };
        host.addEntity = [this](const UIEntity* entity)
        { calls.push_back("entity " + std::to_string(entity->GetID())); };
        host.addSquad = [this](const UISquad* s)
        { calls.push_back("squad " + std::to_string(s->GetID())); };
        host.toggleSquad = [this](const UISquad* s)
        { calls.push_back("toggle " + std::to_string(s->GetID())); };
        host.isWorldViewBusy = [this] { return busy; };
        host.leaveWorldViewModes = [this] { calls.push_back("leave"); };
        // Knows a single entity, the one in `holder`; another ID gives null. The squad lookup
        // below works the same way.
        host.findUIEntity = [this](uint32_t id) -> UIEntity*
        { return holder != nullptr && holder->GetID() == id ? holder : nullptr; };
        host.findUISquad = [this](uint32_t id) -> UISquad*
        { return squad != nullptr && squad->GetID() == id ? squad : nullptr; };
        return host;
    }
};

// Reads the real movie description from the source tree named by the environment variable. The
// checks are EXPECT and not ASSERT because ASSERT needs a function that returns void; after a
// failure the caller gets whatever was loaded.
GFxMovieData LoadMovie()
{
    GFxMovieData movie;
    std::string error;
    const char* root = getenv("AFL2_SOURCE_DIR");
    EXPECT_NE(root, nullptr);
    // With the variable unset the path falls back to ".", so that no std::string is built from a
    // null pointer after the failed check above.
    EXPECT_TRUE(LoadUIDescriptionFile(
        std::string(root != nullptr ? root : ".") +
            "/data/GameAssets/Data/UI/movies/decorators/squad_leader_decorator.uid",
        movie, error))
        << error;
    return movie;
}

// The least a plate needs to show: valid, with a squad ID and a dial at zero. Tests change the
// fields they are about on a copy of this.
SquadLeaderDecoratorData ValidData()
{
    SquadLeaderDecoratorData data;
    data.valid = true;
    data.squadID = 0;
    data.setupProgress = 0.0f;
    return data;
}

TEST(SquadLeaderDecoratorMovie, EveryClipThePlateUsesIsInItsMovie)
{
    RecordedView recorded;
    HostLog log;
    SquadLeaderDecorator plate(recorded.view.Get(), log.Make());
    EXPECT_EQ(plate.GetKind(), 2);
    EXPECT_EQ(plate.GetWidgetCount(), SquadLeaderDecorator::kWidgetCount);
    UIContract contract;
    // Builds the list of clips the movie must contain. Each widget adds its own path, and its
    // runtime type decides which child clips it needs as well; a progress bar at "/energy" adds
    // "/energy/mask", "/energy/image" and "/energy/endcap".
    for (const char* path : SquadLeaderDecorator::kWidgetPaths)
    {
        SFWidget* widget = plate.FindWidget(path);
        ASSERT_NE(widget, nullptr) << path;
        contract.widgetPaths.emplace_back(path);
        if (auto* button = dynamic_cast<SFButton*>(widget))
        {
            // A button needs a clip for each of its states, and in addition the progress clip
            // inside its disabled state, which GetStatePath is not asked for.
            for (int32_t state = 0; state < SFButton::State_Count; ++state)
            {
                contract.widgetPaths.push_back(button->GetStatePath(state));
            }
            contract.widgetPaths.push_back(std::string(path) + "/disabled/progress");
        }
        else if (dynamic_cast<SFImage*>(widget) != nullptr)
        {
            contract.widgetPaths.push_back(std::string(path) + "/image");
        }
        else if (dynamic_cast<SFProgressBar*>(widget) != nullptr)
        {
            for (const char* part : {"/mask", "/image", "/endcap"})
            {
                contract.widgetPaths.push_back(std::string(path) + part);
            }
        }
    }
    const GFxMovieData movie = LoadMovie();
    EXPECT_EQ(movie.width, 128.0f);
    EXPECT_EQ(movie.height, 60.0f);
    // CheckUIContract returns its complaints as text. Comparing with an empty vector, not just
    // testing empty(), prints the missing paths when the test fails.
    EXPECT_EQ(CheckUIContract(movie, contract, nullptr), std::vector<std::string>{});
    // Set up at construction: suppression at rest, the reinforcement and the swatch hidden.
    EXPECT_EQ(recorded.Labels("/suppressed"), std::vector<std::string>{"off"});
    EXPECT_EQ(recorded.Visible("/reinforce"), "false");
    EXPECT_EQ(recorded.Visible("/team_colour"), "false");
}

TEST(SquadLeaderDecoratorIcons, PathsJoinTheirPartsAndAreCutAt255Characters)
{
    const std::string longName(300, 'n');
    const std::string folder = "DATA:UI/textures/vendrake/";
    struct Case
    {
        std::string name;
        std::string expected;
    };
    // The folder has 26 characters and "decorators/" 11, so 255 - 37 = 218 of the 300 letters
    // remain and the suffix is lost entirely.
    const std::string cut = (folder + "decorators/" + longName).substr(0, 255);
    // The last two cases sit on either side of the limit. With 212 letters the path is 26 + 11 +
    // 212 + 6 = 255 characters and stays whole; with 213 it would be 256, so it ends in "_enem".
    // An empty name is no special case: the suffix directly follows the folder.
    const Case cases[] = {
        {"vendrake_ember_line", folder + "decorators/vendrake_ember_line_enemy"},
        {"", folder + "decorators/_enemy"},
        // A name too long for the path: cut inside the name, no suffix left.
        {longName, cut},
        // Exactly filling the path with the suffix.
        {std::string(255 - folder.size() - 11 - 6, 'x'),
         folder + "decorators/" + std::string(255 - folder.size() - 17, 'x') + "_enemy"},
        // One more character: the suffix loses its last one.
        {std::string(255 - folder.size() - 11 - 5, 'x'),
         (folder + "decorators/" + std::string(255 - folder.size() - 16, 'x') + "_enemy")
             .substr(0, 255)},
    };
    for (const Case& c : cases)
    {
        const std::string path =
            SquadLeaderDecorator::MakeIconPath(folder, "decorators/", c.name, "_enemy");
        // The message gives the length of the name, as the long names differ in nothing else that
        // could be read in the output.
        EXPECT_EQ(path, c.expected) << c.name.size();
        EXPECT_LE(path.size(), 255u);
    }
}

class SquadLeaderPlateTest : public ::testing::Test
{
protected:
    // The members, the plate included, are already built when this body runs. Starting from valid
    // data matters because an invalid plate hides its whole movie.
    SquadLeaderPlateTest() { plate.SetData(ValidData()); }

    // One frame over changed data (the plate keeps what the frames before it recorded).
    template <class Change>
    void Frame(Change change)
    {
        // Starts from the plate's own copy of the data and not from ValidData(), because OnUpdate
        // writes to it: setupDonePlayed, for example, must carry over from one frame to the next
        // or "done" would be sent again.
        SquadLeaderDecoratorData data = plate.GetData();
        change(data);
        plate.SetData(data);
        plate.OnUpdate(0.0f);
    }

    // The order of these three members matters: the plate is built last from the view and the
    // log's callbacks, and so is destroyed first, while both still exist.
    RecordedView recorded;
    HostLog log;
    SquadLeaderDecorator plate{recorded.view.Get(), log.Make()};
};

TEST_F(SquadLeaderPlateTest, TheHealthBarShowsTheHealthInTheHealthColour)
{
    // Removes the construction's measuring calls, which also set mask widths, so that the single
    // "48" below can be compared as the whole list.
    recorded.Clear();
    Frame(
        [](SquadLeaderDecoratorData& d)
        {
            d.previousHealth = 1.0f;
            d.health = 0.5f;
            d.healthColour = static_cast<int32_t>(0xFF30C040u);
        });
    EXPECT_EQ(recorded.Visible("/health"), "true");
    EXPECT_EQ(recorded.Sent("Receive_SetMovieClipWidth", "/health/mask"),
              std::vector<std::string>{"48"});
    // The filled part and the highlight both take the colour (as a colour transform).
    EXPECT_EQ(recorded.Sent("Receive_TransformMovieClipColor", "/health/mask").size(), 1u);
    EXPECT_EQ(recorded.Sent("Receive_TransformMovieClipColor", "/health/image").size(), 1u);
    // The drop from 1.0 to 0.5 between previousHealth and health is what starts the damage
    // animation.
    EXPECT_EQ(recorded.Labels("/health/damage"), std::vector<std::string>{"damage"});

    // The same health again: nothing new is sent; an unconscious member hides the bar.
    recorded.Clear();
    // With previousHealth equal to health there is no drop, so no damage label is due, and the
    // unchanged width and colour are not sent again.
    Frame([](SquadLeaderDecoratorData& d) { d.previousHealth = d.health; });
    EXPECT_TRUE(recorded.Sent("Receive_SetMovieClipWidth", "/health/mask").empty());
    EXPECT_TRUE(recorded.Sent("Receive_TransformMovieClipColor", "/health/mask").empty());
    EXPECT_TRUE(recorded.Labels("/health/damage").empty());
    Frame([](SquadLeaderDecoratorData& d) { d.anyMemberUnconscious = true; });
    EXPECT_EQ(recorded.Visible("/health"), "false");
    EXPECT_EQ(recorded.Visible("/unconscious_btn/up"), "true");
}

TEST_F(SquadLeaderPlateTest, ArmourShowsTheArmourBarAndNeverTheEnergyBar)
{
    struct Case
    {
        bool energyShown;
        bool armourMode;
        const char* energy;
        const char* armour;
    };
    for (const Case& c : {Case{true, false, "true", "false"}, Case{false, true, "false", "true"},
                          Case{false, false, "false", "false"}})
    {
        // Each case gets its own view and plate. The counts below include the construction, and a
        // shared journal would mix the "true" of one case into the next.
        RecordedView fresh;
        SquadLeaderDecorator other(fresh.view.Get(), log.Make());
        SquadLeaderDecoratorData data = ValidData();
        data.energyShown = c.energyShown;
        data.armourMode = c.armourMode;
        // The one `energy` value feeds whichever bar is shown: in armour mode the same 0.25 sets
        // the width of "/armor/mask".
        data.energy = 0.25f;
        // Three frames over the same data show that a visible bar is switched on once and not in
        // each frame; the counts below would be 3 otherwise.
        for (int frame = 0; frame < 3; ++frame)
        {
            other.SetData(data);
            other.OnUpdate(0.0f);
        }
        // Every widget starts hidden: a bar that stays hidden is never sent "true".
        const std::vector<std::string> energy = fresh.Sent("Receive_SetVisible", "/energy");
        const std::vector<std::string> armour = fresh.Sent("Receive_SetVisible", "/armor");
        EXPECT_EQ(energy.back(), c.energy) << c.armourMode;
        EXPECT_EQ(armour.back(), c.armour) << c.armourMode;
        EXPECT_EQ(std::count(energy.begin(), energy.end(), "true"), c.energyShown ? 1 : 0);
        EXPECT_EQ(std::count(armour.begin(), armour.end(), "true"), c.armourMode ? 1 : 0);
        const char* shownBar = c.armourMode ? "/armor/mask" : "/energy/mask";
        if (c.energyShown || c.armourMode)
        {
            // After the construction's full and empty measures, a quarter.
            EXPECT_EQ(fresh.Sent("Receive_SetMovieClipWidth", shownBar).back(), "24");
        }
    }
}

TEST_F(SquadLeaderPlateTest, SuppressionInAndOutSendsEachLabelOnce)
{
    recorded.Clear();
    // Traced through: the first false sends nothing, as the plate starts at rest; the first true
    // sends "suppressed_in" and the next two nothing; the first false after them sends
    // "suppressed_out"; the last true sends "suppressed_in" again. Eight frames give three labels.
    const bool steps[] = {false, true, true, true, false, false, false, true};
    for (bool suppressed : steps)
    {
        Frame([&](SquadLeaderDecoratorData& d) { d.suppressed = suppressed; });
    }
    EXPECT_EQ(recorded.Labels("/suppressed"),
              (std::vector<std::string>{"suppressed_in", "suppressed_out", "suppressed_in"}));
    // Retreating hides the sign without sending a label.
    recorded.Clear();
    // `suppressed` is still true from the last step, so it is the retreat alone that hides the
    // sign here.
    Frame([](SquadLeaderDecoratorData& d) { d.retreating = true; });
    EXPECT_EQ(recorded.Visible("/suppressed"), "false");
    EXPECT_TRUE(recorded.Labels("/suppressed").empty());
}

TEST_F(SquadLeaderPlateTest, SetupDoneIsSentOnceAndNotForATeamAlreadySetUp)
{
    // A plate made over a team that is already set up: the dial shows full, no "done".
    recorded.Clear();
    // The very first frame already sees progress 1.0. The plate has not watched this team being
    // set up, so there is nothing to announce, neither now nor in the unchanged frame after it.
    Frame([](SquadLeaderDecoratorData& d) { d.setupProgress = 1.0f; });
    Frame([](SquadLeaderDecoratorData&) {});
    EXPECT_EQ(recorded.Visible("/weapon_setup"), "true");
    EXPECT_TRUE(recorded.Labels("/weapon_setup").empty());

    // A tear-down (or set-up) arms it again, as the refresh clears the flag; the dial follows.
    struct Step
    {
        float progress;
        bool armed;  // the refresh saw a set-up or tear-down
    };
    // The first step takes the dial back to zero without arming. The next two clear
    // setupDonePlayed, so the first 1.0 sends "done"; the plate then sets the flag itself, and the
    // two repeated steps send nothing.
    for (const Step& step : {Step{0.0f, false}, Step{0.25f, true}, Step{0.5f, true},
                             Step{1.0f, false}, Step{1.0f, false}, Step{1.0f, false}})
    {
        Frame(
            [&](SquadLeaderDecoratorData& d)
            {
                d.setupProgress = step.progress;
                if (step.armed)
                {
                    d.setupDonePlayed = false;
                }
            });
    }
    EXPECT_EQ(recorded.Labels("/weapon_setup"), std::vector<std::string>{"done"});
    // The frame number is 1 plus the whole percentage: 0.25 gives 26, 0.5 gives 51 and 1.0 gives
    // 101. The journal was last cleared at the top of the test, so the exact list also shows that
    // the two opening frames and the step to 0.0 sent no frame.
    const std::vector<std::string> frames = recorded.Sent("Receive_SetFrame", "/weapon_setup");
    // Frames 26 and 51 for a quarter and a half, 101 at the end, then the label.
    EXPECT_EQ(frames, (std::vector<std::string>{"26", "51", "101", "done"}));
    // The flag was set by the plate during OnUpdate, not by this test, which just clears it.
    EXPECT_TRUE(plate.GetData().setupDonePlayed);
}

TEST_F(SquadLeaderPlateTest, RetreatShowsItsSignOnceAndHidesTheRest)
{
    // An icon and a reinforcement are given first so that the retreat has something to hide; the
    // checks before the Clear prove that they were showing.
    Frame(
        [](SquadLeaderDecoratorData& d)
        {
            d.iconPath = "DATA:UI/textures/vendrake/decorators/vendrake_ember_line_self";
            d.reinforcing = true;
        });
    EXPECT_EQ(recorded.Visible("/squad_icon"), "true");
    EXPECT_EQ(recorded.Visible("/decorator_button"), "true");
    EXPECT_EQ(recorded.Labels("/reinforce"), std::vector<std::string>{"opening"});
    recorded.Clear();
    // The retreat lasts three frames but its label may be sent once, otherwise the animation would
    // restart in each frame.
    for (int frame = 0; frame < 3; ++frame)
    {
        Frame([](SquadLeaderDecoratorData& d) { d.retreating = true; });
    }
    EXPECT_EQ(recorded.Labels("/retreat"), std::vector<std::string>{"retreat"});
    for (const char* path : {"/squad_icon", "/decorator_button", "/reinforce"})
    {
        EXPECT_EQ(recorded.Visible(path), "false") << path;
    }
    recorded.Clear();
    // Both flags are dropped in the same frame. The reinforcement sign was hidden during the
    // retreat, yet its end is still announced with "closing".
    Frame(
        [](SquadLeaderDecoratorData& d)
        {
            d.retreating = false;
            d.reinforcing = false;
        });
    EXPECT_EQ(recorded.Visible("/retreat"), "false");
    EXPECT_EQ(recorded.Visible("/squad_icon"), "true");
    EXPECT_EQ(recorded.Labels("/reinforce"), std::vector<std::string>{"closing"});
}

TEST_F(SquadLeaderPlateTest, AnInvalidPlateHidesItsMovie)
{
    ASSERT_TRUE(plate.IsVisible());
    Frame([](SquadLeaderDecoratorData& d) { d.valid = false; });
    EXPECT_FALSE(plate.IsVisible());
    // Changes nothing but `valid`: the plate comes back with the rest of its data as it was.
    Frame([](SquadLeaderDecoratorData& d) { d.valid = true; });
    EXPECT_TRUE(plate.IsVisible());
}

TEST_F(SquadLeaderPlateTest, TheTeamSwatchShowsInFreeForAllGamesOnly)
{
    ModSetup setup;
    // The instance is a global pointer to a local object, so it has to be set back to null before
    // `setup` goes out of scope at the end of the test.
    ModSetup::SetInstance(&setup);
    struct Case
    {
        int32_t gameType;
        int32_t team;
        const char* visible;
        const char* image;  // the last picture loaded, "" for none
    };
    // The game type and the team both decide: type 16 shows no swatch even for team 2, types 1024
    // and 128 do. Team 5 is the last one shown and 6 is already out of range, as is the value for
    // no owner. The team is written with two digits, so 2 loads "team_swatch_02".
    const Case cases[] = {
        {16, 2, "false", ""},
        {1024, 2, "true", "img://data:UI/textures/generic/decorators/team_swatch_02"},
        {128, 5, "true", "img://data:UI/textures/generic/decorators/team_swatch_05"},
        {128, 6, "false", ""},
        {128, SquadLeaderDecoratorData::kNoOwnerTeam, "false", ""},
    };
    for (const Case& c : cases)
    {
        setup.SetGameType(c.gameType);
        recorded.Clear();
        Frame([&](SquadLeaderDecoratorData& d) { d.ownerTeam = c.team; });
        // A case that expects "false" compares with "": the swatch is already hidden when the case
        // starts, so no visibility is sent after the Clear.
        EXPECT_EQ(recorded.Visible("/team_colour"), c.visible == std::string("true") ? "true" : "")
            << c.gameType << " " << c.team;
        const std::vector<std::string> loaded =
            recorded.Sent("Receive_LoadMovie", "/team_colour/image");
        EXPECT_EQ(loaded.empty() ? std::string() : loaded.back(), c.image);
        // Hide it again for the next case.
        Frame([](SquadLeaderDecoratorData& d) { d.ownerTeam = -1; });
    }
    ModSetup::SetInstance(nullptr);
}

// A small match: a bunker of the local player with soldiers' squads, the alliance of a mod
// world (1000 and 1001 allied against 1002) and the plates' mirror.
class SquadLeaderMatchTest : public ::testing::Test
{
protected:
    SquadLeaderMatchTest()
    {
        // The teams by player index: the first two share team 0 and the third is alone in team 1.
        // GetPlayerAt(i) below finds the player just added because players are added in this same
        // order.
        const ModAlliance::TeamID teams[] = {0, 0, 1};
        for (uint32_t i = 0; i < 3; ++i)
        {
            modWorld->AddPlayer(modWorld->CreateModPlayer(simtest::kPlayerA + i));
            modWorld->GetAlliance().SetPlayerTeam(modWorld->GetPlayerAt(i), teams[i]);
        }
        // The match is created here and not in its member initialiser, so that the players and
        // their teams exist before it does.
        match = std::make_unique<holdtest::HoldWorld>();
        // Input is global to the process. Shutting it down before and after each test keeps a key
        // held in one test from counting as held in the next.
        Plat::Input::Shutdown();
    }
    ~SquadLeaderMatchTest() override
    {
        Plat::Input::Shutdown();
        // The mirror goes first, as its entities stand for those of the match, then the match, and
        // the mod world with the alliance last: the reverse of how they are declared.
        mirror.reset();
        match.reset();
        modWorld.reset();
    }

    // A squad of two soldiers of the owner and its mirror.
    Squad* MakeSquad(uint32_t owner)
    {
        Squad* squad =
            match->sim.SpawnSquad(match->squadBlueprint, match->soldier, owner, 2, 10.0f, 10.0f);
        std::vector<UIEntity*> members;
        for (uint32_t id : squad->GetMemberIDs())
        {
            // The mirror's entity gets the ID of the simulated soldier; that shared ID is the link
            // between the two sides.
            members.push_back(mirror->AddEntity(id, {10.0f, 0.0f, 10.0f}));
        }
        // The log remembers one squad, so a later call of MakeSquad replaces it and the host's
        // lookup then finds the newest squad only.
        log.squad = mirror->AddSquad(squad->GetID(), members);
        return squad;
    }
    const Player* P(uint32_t id) const { return match->sim.world.GetPlayerFromID(id); }

    std::unique_ptr<ModWorld> modWorld = std::make_unique<ModWorld>();
    std::unique_ptr<holdtest::HoldWorld> match;
    std::unique_ptr<uitargettest::Mirror> mirror = std::make_unique<uitargettest::Mirror>();
    HostLog log;
    RecordedView recorded;
};

TEST_F(SquadLeaderMatchTest, RefreshReadsHealthAndRelationOfTheSquad)
{
    // The bag goes onto the blueprint before MakeSquad spawns from it, so that the squad is made
    // with the icon name and folder in place.
    SquadUIExtInfo& ui = holdtest::AddBag<SquadUIExtInfo>(match->squadBlueprint);
    ui.iconName = "vendrake_ember_line";
    ui.textureFolder = "DATA:UI/textures/vendrake/";
    Squad* squad = MakeSquad(simtest::kPlayerA);
    Entity* leader = match->Member(squad, 0);
    // One soldier stays at full health and the other drops to 40 of 100, so the squad's share is
    // (100 + 40) / 200 = 0.7, the value expected below.
    QueryEntityExt0(match->Member(squad, 1))->SetHealth(40.0f);
    SquadLeaderDecorator plate(recorded.view.Get(), log.Make());
    plate.SetTargetEntity(mirror->world.GetLookup().FindUIEntity(leader->GetID()));
    struct Case
    {
        uint32_t viewer;
        const char* suffix;
    };
    // One plate is refreshed for three viewers in turn, so the test also shows that nothing of the
    // previous viewer sticks to the icon or the colour.
    for (const Case& c : {Case{simtest::kPlayerA, "_self"}, Case{simtest::kAllyOfA, "_ally"},
                          Case{simtest::kEnemy, "_enemy"}})
    {
        plate.Refresh(leader, P(c.viewer), nullptr);
        const SquadLeaderDecoratorData& data = plate.GetData();
        EXPECT_TRUE(data.valid);
        EXPECT_EQ(data.squadID, squad->GetID());
        EXPECT_FLOAT_EQ(data.health, 0.7f);
        // The relation runs from the owner of the squad to the viewer, in this order, for the
        // colour as well as for the suffix.
        EXPECT_EQ(static_cast<uint32_t>(data.healthColour),
                  HUDQueries::GetHealthbarColour(P(simtest::kPlayerA), P(c.viewer)));
        EXPECT_EQ(
            std::string(SquadLeaderDecorator::RelationSuffix(P(simtest::kPlayerA), P(c.viewer))),
            c.suffix);
        EXPECT_FALSE(data.anyMemberUnconscious);
        // The path is the folder, "decorators/", the icon name and the suffix of the relation, for
        // an ally for instance ".../decorators/vendrake_ember_line_ally".
        EXPECT_EQ(
            data.iconPath,
            std::string("DATA:UI/textures/vendrake/decorators/vendrake_ember_line") + c.suffix);
        EXPECT_EQ(data.upgradePath, "");
    }
}

TEST_F(SquadLeaderMatchTest, AnEnemyWithAnUnconsciousMemberShowsNoPlate)
{
    Squad* squad = MakeSquad(simtest::kEnemy);
    Entity* leader = match->Member(squad, 0);
    HealthExt* health = QueryEntityExt0(match->Member(squad, 1));
    // Has to come before Kill, because it is what makes the kill leave the member unconscious. The
    // ASSERT below stops the test if that did not happen, as the rest would prove nothing.
    health->SetUnconsciousEnabled(true);
    health->Kill(0, nullptr, nullptr, true, false);
    ASSERT_TRUE(health->IsUnconscious());
    SquadLeaderDecorator plate(recorded.view.Get(), log.Make());
    plate.SetTargetEntity(mirror->world.GetLookup().FindUIEntity(leader->GetID()));
    struct Case
    {
        uint32_t viewer;
        bool valid;
    };
    // The squad belongs to kEnemy, so the first viewer is its opponent and gets no plate, while
    // the second is its owner and keeps it. The unconscious flag is set for both; the relation
    // makes the difference.
    for (const Case& c : {Case{simtest::kPlayerA, false}, Case{simtest::kEnemy, true}})
    {
        plate.Refresh(leader, P(c.viewer), nullptr);
        EXPECT_EQ(plate.GetData().valid, c.valid) << c.viewer;
        EXPECT_TRUE(plate.GetData().anyMemberUnconscious);
        // Refresh just fills the data; the movie is shown or hidden when OnUpdate applies it.
        plate.OnUpdate(0.0f);
        EXPECT_EQ(plate.IsVisible(), c.valid) << c.viewer;
    }
    // The member lying unconscious itself is no plate's for the enemy.
    EXPECT_FALSE(SquadLeaderDecorator::IsWanted(match->Member(squad, 1), P(simtest::kPlayerA)));
}

TEST_F(SquadLeaderMatchTest, ThreeGarrisonedPlatesStandSideBySideOverTheHold)
{
    // AdjustViewport projects the holder's position with the global camera, so the manager has to
    // exist before the first call of `place`.
    ra::CameraManager::Create();
    UIEntity* holder = mirror->AddEntity(500, {0.0f, 0.0f, 0.0f});
    log.holder = holder;
    // Returns the left edge a plate gets at `index` among `count` plates over the holder. A new
    // plate is made for each call, so no position carries over from the one before.
    auto place = [&](int32_t count, int32_t index)
    {
        SquadLeaderDecorator plate(recorded.view.Get(), log.Make());
        SquadLeaderDecoratorData data = ValidData();
        data.holderTarget.SetEntity(holder);
        data.countInHolder = count;
        data.indexInHolder = index;
        plate.SetData(data);
        // An unlikely value as a marker: if the projection fails and the plate leaves `left`
        // alone, the ASSERT below recognises it.
        int32_t left = -12345;
        int32_t top = -12345;
        int32_t width = 128;
        int32_t height = 60;
        plate.AdjustViewport(800, 600, 1.0f, left, top, width, height);
        return left;
    };
    // A count of 0 means no neighbours, so this is the plain position over the hold, from which
    // the others are measured.
    const int32_t centred = place(0, 0);
    ASSERT_NE(centred, -12345) << "the camera projects";
    const int32_t spacing = static_cast<int32_t>(kSpacerWidth);
    // The shift is the distance of the index from the middle of the row times the spacing: for
    // three plates (0 - 1) * 64 = -64, then 0, then 64. With two plates the middle is 0.5, which
    // gives -32 and 32.
    EXPECT_EQ(place(3, 0), centred - spacing);
    EXPECT_EQ(place(3, 1), centred);
    EXPECT_EQ(place(3, 2), centred + spacing);
    // Two plates share the middle between them (trunc of -32).
    EXPECT_EQ(place(2, 0), centred - spacing / 2);
    EXPECT_EQ(place(2, 1), centred + spacing / 2);
    ra::CameraManager::Destroy();
}

TEST_F(SquadLeaderMatchTest, GarrisonedSquadsCountTheirPlaceInTheHold)
{
    Entity* bunker = match->FourSlotBunker();
    UIEntity* uiBunker = mirror->AddEntity(bunker->GetID(), {0.0f, 0.0f, 0.0f});
    // The plate finds the hold through the host's lookup, which answers with this entity for the
    // bunker's ID.
    log.holder = uiBunker;
    std::vector<Squad*> squads;
    for (int i = 0; i < 3; ++i)
    {
        squads.push_back(MakeSquad(simtest::kPlayerA));
        // The test writes both sides of the garrison itself: the hold lists the squad, and the
        // squad's extension names the hold. The count and the index come from the hold's list, so
        // the order of adding gives the indices 0, 1 and 2.
        holdtest::HoldWorld::HoldOf(bunker).AddHeldSquad(*squads.back(), 0);
        GetSquadHoldableExtMutable(squads.back())->SetHold(bunker->GetID(), 2);
    }
    // None of the squads is selected, just the hold. The check of `selected` below therefore shows
    // that a garrisoned plate takes the selection of its hold.
    log.selected = {uiBunker};
    for (int i = 0; i < 3; ++i)
    {
        Entity* leader = match->Member(squads[static_cast<size_t>(i)], 0);
        EXPECT_TRUE(SquadLeaderDecorator::IsWanted(leader, P(simtest::kPlayerA))) << i;
        SquadLeaderDecorator plate(recorded.view.Get(), log.Make());
        plate.SetTargetEntity(mirror->world.GetLookup().FindUIEntity(leader->GetID()));
        plate.Refresh(leader, P(simtest::kPlayerA), nullptr);
        const SquadLeaderDecoratorData& data = plate.GetData();
        EXPECT_TRUE(data.held);
        EXPECT_EQ(data.countInHolder, 3);
        EXPECT_EQ(data.indexInHolder, i);
        EXPECT_EQ(data.holderTarget.GetUIEntity(), uiBunker);
        EXPECT_TRUE(data.selected) << "the hold is selected";
    }
    // Inside a transport (a hold that moves) no plate shows.
    Entity* carrier = match->Bunker({holdtest::Marker(0, 0.0f, -3.0f, true)}, "carrier", nullptr,
                                    20.0f, 0.0f, {"moving_ext"});
    Squad* carried = MakeSquad(simtest::kPlayerA);
    holdtest::HoldWorld::HoldOf(carrier).AddHeldSquad(*carried, 0);
    GetSquadHoldableExtMutable(carried)->SetHold(carrier->GetID(), 2);
    EXPECT_FALSE(SquadLeaderDecorator::IsWanted(match->Member(carried, 0), P(simtest::kPlayerA)));
}

TEST_F(SquadLeaderMatchTest, TheFirstMemberOrTheLeaderCarriesThePlate)
{
    Squad* squad = MakeSquad(simtest::kPlayerA);
    Entity* first = match->Member(squad, 0);
    Entity* second = match->Member(squad, 1);
    const Player* local = P(simtest::kPlayerA);
    EXPECT_TRUE(SquadLeaderDecorator::IsWanted(first, local));
    EXPECT_FALSE(SquadLeaderDecorator::IsWanted(second, local));
    // A null entity is an allowed argument and is simply not wanted; the qualify test below treats
    // null the same way.
    EXPECT_FALSE(SquadLeaderDecorator::IsWanted(nullptr, local));
    // The kind table's qualify test: a squad member, or a unit with combat data.
    EXPECT_TRUE(SquadLeaderDecoratorApplies(first));
    EXPECT_FALSE(SquadLeaderDecoratorApplies(nullptr));
    // A building with health alone: it is in no squad and has no combat extension, so the kind
    // does not apply.
    Entity* hut = match->sim.Spawn(match->sim.blueprints.Make("hut", {"health_ext"}),
                                   simtest::kPlayerA, 40.0f, 0.0f);
    EXPECT_FALSE(SquadLeaderDecoratorApplies(hut));
    // Also in no squad, but with combat data, which is enough. The bag is added before the spawn
    // so that the turret is created with it.
    const PropertyBagGroup* gun = match->sim.blueprints.Make("gun", {"health_ext", "combat_ext"});
    holdtest::AddBag<CombatExtInfo>(gun);
    Entity* turret = match->sim.Spawn(gun, simtest::kPlayerA, 45.0f, 0.0f);
    EXPECT_TRUE(SquadLeaderDecoratorApplies(turret));
    // Not shown: no plate.
    first->ClearEntityFlag(Entity::EF_Spawned);
    EXPECT_FALSE(SquadLeaderDecorator::IsWanted(first, local));
    // Set back so that the next check fails because of the script's override and not because of
    // the missing flag. The override is undone below as well.
    first->SetEntityFlag(Entity::EF_Spawned);
    // A script hides the squad's plate.
    SquadUIExt* ui = SquadUIExt::OfSquad(squad);
    ASSERT_NE(ui, nullptr);
    ASSERT_TRUE(ui->SetDecoratorOverride(SquadUIExt::kDecoratorHidden));
    EXPECT_FALSE(SquadLeaderDecorator::IsWanted(first, local));
    ASSERT_TRUE(ui->SetDecoratorOverride(SquadUIExt::kDecoratorByBlueprint));
    // A squad whose second member is a leader: that member carries it.
    const PropertyBagGroup* sergeant =
        match->sim.blueprints.Make("sergeant", {"health_ext", "moving_ext", "leader_ext"});
    holdtest::AddBag<LeaderExtInfo>(sergeant);
    // The squad starts empty and gets the trooper first and the leader second, so being first and
    // being a leader fall on different members. The leader wins.
    Squad* led = match->sim.world.CreateSquad(match->squadBlueprint, simtest::kPlayerA);
    Entity* trooper = match->sim.Spawn(match->soldier, simtest::kPlayerA, 30.0f, 0.0f);
    Entity* leader = match->sim.Spawn(sergeant, simtest::kPlayerA, 31.0f, 0.0f);
    led->AddEntity(*trooper);
    led->AddEntity(*leader);
    EXPECT_FALSE(SquadLeaderDecorator::IsWanted(trooper, local));
    EXPECT_TRUE(SquadLeaderDecorator::IsWanted(leader, local));
}

// The event that counts as a click: the release of the left mouse button. The click test turns it
// into a press to show that the press does nothing.
Plat::InputEvent MouseRelease()
{
    Plat::InputEvent event;
    event.type = Plat::InputEvent_KeyRelease;
    event.device = Plat::InputDevice_Mouse;
    event.key = Plat::Key_MouseLeft;
    return event;
}

// Leaves a key held: it pushes a press, lets Poll take it in and then empties the queue. No
// release follows, so the key counts as down until Input::Shutdown.
void Hold(Plat::InputKey key)
{
    Plat::InputEvent press;
    press.type = Plat::InputEvent_KeyPress;
    press.device = Plat::InputDevice_Keyboard;
    press.key = key;
    Plat::Input::PushEvent(press);
    Plat::Input::Poll();
    Plat::InputEvent polled;
    while (Plat::Input::PopEvent(polled))
    {
    }
}

TEST_F(SquadLeaderMatchTest, AClickSelectsTheSquadAndWithTheQueueKeyAddsIt)
{
    Squad* squad = MakeSquad(simtest::kPlayerA);
    Entity* leader = match->Member(squad, 0);
    SquadLeaderDecorator plate(recorded.view.Get(), log.Make());
    plate.SetTargetEntity(mirror->world.GetLookup().FindUIEntity(leader->GetID()));
    // The click uses the squad ID that Refresh stored in the data, so the refresh has to come
    // first.
    plate.Refresh(leader, P(simtest::kPlayerA), nullptr);
    ASSERT_TRUE(plate.GetData().valid);
    const std::string id = std::to_string(squad->GetID());

    // Not a release of the first button, not over the plate, or while the world view drags:
    // nothing.
    Plat::InputEvent press = MouseRelease();
    press.type = Plat::InputEvent_KeyPress;
    EXPECT_FALSE(plate.OnInputEvent(press, true, false));
    EXPECT_FALSE(plate.OnInputEvent(MouseRelease(), false, false));
    // HitTest asks the movie whether the mouse is over "/hitbox". With this answer in place, the
    // refusal further down can come only from the busy world view.
    recorded.Recording().SetAnswer("Receive_GetMouseOver", GFxStoredValue::String("/hitbox"),
                                   GFxStoredValue::Bool(true));
    EXPECT_TRUE(plate.HitTest(10.0f, 10.0f));
    // The host reads this when asked, so the plate made earlier sees it at once. It blocks the hit
    // test and the click itself.
    log.busy = true;
    EXPECT_FALSE(plate.HitTest(10.0f, 10.0f));
    EXPECT_FALSE(plate.OnInputEvent(MouseRelease(), true, false));
    log.busy = false;
    EXPECT_TRUE(log.calls.empty());

    EXPECT_TRUE(plate.OnInputEvent(MouseRelease(), true, false));
    // The order counts: the selection is cleared before the squad is added, as the other way round
    // would leave nothing selected.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"clear", "squad " + id, "leave"}));

    log.calls.clear();
    Hold(Plat::Key_Shift);
    EXPECT_TRUE(plate.OnInputEvent(MouseRelease(), true, false));
    EXPECT_EQ(log.calls, (std::vector<std::string>{"squad " + id, "leave"}));
    // Releases Shift; otherwise both keys would be down in the next step, and the toggle could not
    // be put down to Control alone.
    Plat::Input::Shutdown();

    log.calls.clear();
    Hold(Plat::Key_Control);
    EXPECT_TRUE(plate.OnInputEvent(MouseRelease(), true, false));
    // With Control the squad is toggled and the selection is not cleared, so the other selected
    // squads stay as they are.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"toggle " + id, "leave"}));
    Plat::Input::Shutdown();

    // A squad that went away from the mirror: the click is not the plate's.
    log.calls.clear();
    // The host's lookup now gives null. The click is refused before anything is called, so not
    // even "clear" is logged and the player's selection survives.
    log.squad = nullptr;
    EXPECT_FALSE(plate.OnInputEvent(MouseRelease(), true, false));
    EXPECT_TRUE(log.calls.empty());
}
}  // namespace
