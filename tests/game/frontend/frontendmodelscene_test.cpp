#include "game/game/src/frontend/scaleformfrontend/frontendmodelscene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/filesystem/filepath.h"
#include "engine/util/dictionary.h"
#include "frontendmodelscenetestsupport.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/heroselectpanel.h"
#include "game/game/src/frontend/scaleformfrontend/frontendvis.h"
#include "game/game/src/frontend/scaleformfrontend/herodisplay.h"
#include "game/gamemod/contentmanagement/bastionmanager.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/teamcolourmanager.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/paperdollsettings.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"

namespace
{
using stagetest::StageBlueprints;
using stagetest::VisualLog;
using Strings = std::vector<std::string>;

dca::Key K(const char* text)
{
    return dca::GetKey(text);
}

const Wargear* Piece(const char* name)
{
    const PropertyBagGroup* group =
        StageBlueprints::WargearGroup((std::string("wargear\\wargear\\") + name).c_str());
    return group != nullptr ? Query<Wargear>(*group) : nullptr;
}

// The names of the worn pieces, in wearing order.
Strings Worn(const FrontEndModelEntry& entry)
{
    Strings names;
    for (const FrontEndModelEntry::WornWargear& worn : entry.GetWargear())
    {
        for (const char* name : {"rifle", "blade", "banner"})
        {
            if (worn.wargear == Piece(name))
            {
                names.emplace_back(name);
            }
        }
    }
    return names;
}

class FrontEndModelSceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(blueprints.IsLoaded()) << blueprints.Errors();
        ASSERT_NE(Piece("rifle"), nullptr);
    }

    // A model of the squad without attachments; its log.
    VisualLog& AddPlain(const char* squad = "sbps\\solo")
    {
        EXPECT_GE(stage.AddModel(StageBlueprints::Squad(squad), "units\\plain", {}, true), 0);
        return *factory.logs.back();
    }

    StageBlueprints blueprints;
    stagetest::RecordingFactory factory;
    FrontEndModelScene stage{320, 240};
};

// 27.238: which units a squad shows, with which attachments and wearing what.
TEST_F(FrontEndModelSceneTest, ShowSquadShowsTheRightUnitsAttachmentsAndWargear)
{
    struct Case
    {
        const char* what;
        const char* squad;
        int32_t level;
        const char16_t* chapter;
        int32_t count;
        Strings animators;    // of the models made, in order
        Strings attachments;  // the first model's
        Strings worn;         // by model 0
    } cases[] = {
        {"a one-unit squad shows its unit without a leader bag",
         "sbps\\solo",
         -1,
         u"",
         1,
         {"units\\trooper"},
         {"trooper_body"},
         {}},
        {"a larger squad shows only its leaders; he wears his own blade",
         "sbps\\patrol",
         -1,
         u"",
         2,
         {"units\\sergeant"},
         {"helm"},
         {"blade"}},
        {"the level adds its attachments to the default ones",
         "sbps\\patrol",
         3,
         u"",
         2,
         {"units\\sergeant"},
         {"helm", "trim"},
         {"blade"}},
        {"a level outside the range adds nothing",
         "sbps\\patrol",
         6,
         u"",
         2,
         {"units\\sergeant"},
         {"helm"},
         {"blade"}},
        {"the chapter's attachments replace both",
         "sbps\\patrol",
         3,
         u"EMBER",
         2,
         {"units\\sergeant"},
         {"cloak_ember"},
         {"blade"}},
        {"a squad weapon keeps the unit's own wargear off",
         "sbps\\armed",
         -1,
         u"",
         1,
         {"units\\sergeant"},
         {"helm"},
         {"rifle"}},
        {"squad wargear without a weapon: the unit's own follows it",
         "sbps\\hero",
         -1,
         u"",
         1,
         {"units\\sergeant"},
         {"helm"},
         {"banner", "blade"}},
    };
    for (const Case& c : cases)
    {
        factory.logs.clear();
        EXPECT_EQ(stage.ShowSquad(StageBlueprints::Squad(c.squad), c.level, c.chapter), c.count)
            << c.what;
        ASSERT_EQ(stage.GetModelCount(), c.animators.size()) << c.what;
        ASSERT_EQ(factory.logs.size(), c.animators.size()) << c.what;
        EXPECT_EQ(factory.logs[0]->animator, c.animators[0]) << c.what;
        EXPECT_EQ(factory.logs[0]->created, c.attachments) << c.what;
        EXPECT_EQ(Worn(*stage.GetModel(0)), c.worn) << c.what;
    }
}

// The hero preview shows one unit of the hero's squad, once per member, in the attachments of
// the chapter or of the rank (the level), wearing the unit's own wargear.
TEST_F(FrontEndModelSceneTest, SetPreviewUnitShowsTheHerosLeadingUnitPerMember)
{
    ModSetup setup;
    setup.AddRace(RaceBlueprint{0, "stagers", "", {}});
    ModSetup::SetInstance(&setup);
    std::vector<HeroInfo> heroes;
    ASSERT_TRUE(GetRaceHeroes(0, heroes));
    ASSERT_EQ(heroes.size(), 3u);
    EXPECT_EQ(heroes[1].unitSbp, StageBlueprints::Squad("sbps\\trio"));
    EXPECT_FALSE(GetRaceHeroes(4, heroes));  // no such race
    EXPECT_TRUE(heroes.empty());
    // The race's picture is its bag's.
    EXPECT_EQ(FEHelpers::HeroListSource::Instance().GetRaceIconName(0), "races/stagers");
    EXPECT_EQ(FEHelpers::HeroListSource::Instance().GetRaceIconName(4), "");

    struct Case
    {
        const char* what;
        uint8_t race;
        uint8_t hero;
        int32_t level;
        const char16_t* chapter;
        bool shown;
        Strings animators;     // of the models made, in order
        Strings attachments;   // the first model's
        Strings worn;          // by the first model
        const char* squadKey;  // the preview's squad key afterwards
    } cases[] = {
        {"a leader of a larger squad, his level's trim added",
         0,
         0,
         3,
         u"",
         true,
         {"units\\sergeant"},
         {"helm", "trim"},
         {"blade"},
         "patrol"},
        {"the chapter's attachments replace the others",
         0,
         0,
         3,
         u"EMBER",
         true,
         {"units\\sergeant"},
         {"cloak_ember"},
         {"blade"},
         "patrol"},
        {"a loadout's only unit stands once per member",
         0,
         1,
         1,
         u"",
         true,
         {"units\\trooper", "units\\trooper", "units\\trooper"},
         {"trooper_body"},
         {},
         "trio"},
        {"level -1: the main menu squad, no level attachments, no squad wargear",
         0,
         7,
         -1,
         u"",
         true,
         {"units\\sergeant"},
         {"helm"},
         {"blade"},
         "hero"},
        {"a hero without a squad shows nothing", 0, 2, 1, u"", false, {}, {}, {}, "solo"},
        {"a hero past the list", 0, 3, 1, u"", false, {}, {}, {}, "solo"},
        {"a race without a blueprint group", 9, 0, 1, u"", false, {}, {}, {}, "solo"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(stage.ShowSquad(StageBlueprints::Squad("sbps\\solo"), -1, u""), 1);
        factory.logs.clear();
        EXPECT_EQ(SetPreviewUnit(stage, c.race, c.hero, c.level, c.chapter), c.shown);
        if (!c.shown)
        {
            EXPECT_EQ(stage.GetModelCount(), 1u);  // the preview as it was
            EXPECT_EQ(stage.GetSquadKey(), Dictionary::Instance().GetKey(c.squadKey));
            continue;
        }
        ASSERT_EQ(stage.GetModelCount(), c.animators.size());
        Strings animators;
        for (const auto& log : factory.logs)
        {
            animators.push_back(log->animator);
        }
        EXPECT_EQ(animators, c.animators);
        EXPECT_EQ(factory.logs[0]->created, c.attachments);
        for (uint32_t i = 0; i < stage.GetModelCount(); ++i)
        {
            EXPECT_EQ(Worn(*stage.GetModel(i)), c.worn);
        }
        EXPECT_EQ(stage.GetSquadKey(), Dictionary::Instance().GetKey(c.squadKey));
    }
    ModSetup::SetInstance(nullptr);
}

// A model turns about the up axis from where it stands; the others stay.
TEST_F(FrontEndModelSceneTest, RotateModelTurnsTheModelFromItsPlace)
{
    AddPlain();
    AddPlain();
    const Math::Matrix43f second = factory.logs[1]->transform;
    struct Case
    {
        float angle;
        Math::Vector3f row0;
        Math::Vector3f row2;
    } cases[] = {
        {0.0f, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
        {1.5707964f, {0.0f, 0.0f, -1.0f}, {1.0f, 0.0f, 0.0f}},
        {3.1415927f, {-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.angle);
        stage.RotateModel(0, c.angle);
        const Math::Matrix43f& turned = factory.logs[0]->transform;
        EXPECT_NEAR(turned.m[0][0], c.row0.x, 1e-5f);
        EXPECT_NEAR(turned.m[0][2], c.row0.z, 1e-5f);
        EXPECT_NEAR(turned.m[2][0], c.row2.x, 1e-5f);
        EXPECT_NEAR(turned.m[2][2], c.row2.z, 1e-5f);
        EXPECT_FLOAT_EQ(turned.m[1][1], 1.0f);
        EXPECT_FLOAT_EQ(turned.m[3][0], 0.0f);  // model 0 keeps its place
    }
    // The turn adds to the stage's own turn of the base transform.
    stage.SetRotation(90.0f);
    stage.RotateModel(0, 1.5707964f);
    EXPECT_NEAR(factory.logs[0]->transform.m[0][0], -1.0f, 1e-5f);
    stage.RotateModel(7, 1.0f);  // past the count: nothing
    EXPECT_FLOAT_EQ(factory.logs[1]->transform.m[3][0], second.m[3][0]);
}

TEST_F(FrontEndModelSceneTest, ASquadWithoutALoadoutLeavesTheStageEmpty)
{
    ASSERT_EQ(stage.ShowSquad(StageBlueprints::Squad("sbps\\patrol"), -1, u""), 2);
    VisualLog& before = *factory.logs.back();
    // A squad group read without its loadout bag.
    PropertyBagGroup bare("sbps\\bare", "", BGT_Squad, 77);
    bare.SetLoadComplete();
    EXPECT_EQ(stage.ShowSquad(&bare, -1, u""), 0);
    EXPECT_EQ(stage.GetModelCount(), 0u);
    EXPECT_TRUE(before.released);
    EXPECT_TRUE(before.destroyed);
    EXPECT_EQ(stage.ShowSquad(nullptr, -1, u""), 0);
    EXPECT_EQ(stage.GetModelCount(), 0u);
}

// The squad key chooses the squad's own stage settings, else the page's defaults.
TEST_F(FrontEndModelSceneTest, TheSquadChoosesItsStageSettings)
{
    ASSERT_TRUE(stage.Load(Dictionary::Instance().GetKey("main_menu"), "ui\\window"));
    EXPECT_FALSE(stage.Load(Dictionary::Instance().GetKey("no_such_page"), "ui\\other"));
    EXPECT_EQ(stage.GetPreviewFile(), "ui\\window");
    struct Case
    {
        const char* squad;
        const char* marker;
        const char* camera;
        float fov;
    } cases[] = {
        {"sbps\\hero", "hero_spot", "hero_eye", 30.0f},
        {"sbps\\solo", "menu_spot", "menu_eye", 45.0f},
    };
    for (const Case& c : cases)
    {
        stage.ShowSquad(StageBlueprints::Squad(c.squad), -1, u"");
        EXPECT_EQ(stage.GetPositionMarker(), c.marker) << c.squad;
        EXPECT_EQ(stage.GetCameraMarker(), c.camera) << c.squad;
        EXPECT_FLOAT_EQ(stage.GetCameraFov(), c.fov) << c.squad;
    }
    SquadStageSettings settings;
    EXPECT_FALSE(GetStageSettings(-1, Dictionary::Key::INVALID, settings));
    EXPECT_FALSE(
        GetStageSettings(PaperdollSettings::kStageCount, Dictionary::Key::INVALID, settings));
    ASSERT_TRUE(
        GetStageSettings(PaperdollSettings::kArmyPainter, Dictionary::Key::INVALID, settings));
    EXPECT_EQ(settings.positionMarker, "painter_spot");

    // While the survival mode runs its own tuning's paperdolls apply.
    BastionManager::Create();
    BastionManager::Instance()->SetActive(true);
    const bool survival = GetStageSettings(PaperdollSettings::kMainMenu,
                                           Dictionary::Instance().GetKey("hero"), settings);
    BastionManager::Destroy();
    ASSERT_TRUE(survival);
    EXPECT_EQ(settings.positionMarker, "survival_spot");
}

// 27.225: a request while one is pending plays the new state and keeps the earlier request,
// whose next state follows once its time has passed; bad requests only play the state.
TEST_F(FrontEndModelSceneTest, APendingRequestIsNeverReplaced)
{
    VisualLog& log = AddPlain();
    FrontEndAnimationRequest first;
    first.Reset();
    first.duration = 2.0f;
    first.stateMachine = K("paperdoll");
    first.nextState = K("idle");
    FrontEndAnimationRequest second = first;
    second.duration = 5.0f;
    second.nextState = K("taunt");

    stage.SetAnimation(0, K("paperdoll"), K("select"), &first);
    stage.SetAnimation(0, K("paperdoll"), K("cheer"), &second);
    EXPECT_EQ(log.states["paperdoll"], "cheer");
    const FrontEndAnimationRequest& own = stage.GetModel(0)->GetRequest();
    EXPECT_TRUE(own.pending);
    EXPECT_FLOAT_EQ(own.duration, 2.0f);
    EXPECT_EQ(own.nextState, K("idle"));

    stage.Update(1.5f);
    EXPECT_EQ(log.states["paperdoll"], "cheer");
    stage.Update(1.0f);
    EXPECT_EQ(log.states["paperdoll"], "idle");
    EXPECT_FALSE(own.pending);

    struct Case
    {
        const char* what;
        float duration;
        const char* next;
    } ignored[] = {{"no duration", 0.0f, "idle"}, {"no next state", 1.0f, ""}};
    for (const Case& c : ignored)
    {
        FrontEndAnimationRequest request = first;
        request.duration = c.duration;
        request.nextState = K(c.next);
        stage.SetAnimation(0, K("paperdoll"), K("wave"), &request);
        EXPECT_EQ(log.states["paperdoll"], "wave") << c.what;
        EXPECT_FALSE(own.pending) << c.what;
    }
    // Beyond the models: nothing.
    stage.SetAnimation(1, K("paperdoll"), K("other"), &first);
    EXPECT_EQ(log.states["paperdoll"], "wave");
}

// 27.225: each variation is queued at (1 - f) x lower + f x upper with f drawn from the stage's
// own generator (seed 4); only a time of 0 fires at once, and each entry fires once.
TEST_F(FrontEndModelSceneTest, VariationsFireOnceAtTheirDrawnTime)
{
    VisualLog& log = AddPlain();
    stage.SetVariations(0, {{K("stance"), K("proud"), 0.0f, 1.0f, 0},
                            {K("look"), K("left"), 0.0f, 0.0f, 0},
                            {K("idle"), K("yawn"), 3.0f, 3.0f, 0}});
    stage.RandomiseVariations(0);
    stage.RandomiseVariations(5);  // beyond the models: nothing
    const std::vector<ModelAnimationVariables::Entry>& entries =
        stage.GetModel(0)->GetVariables().GetEntries();
    ASSERT_EQ(entries.size(), 2u);  // "look" fired at once
    EXPECT_EQ(log.states["look"], "left");
    EXPECT_EQ(log.states.count("stance"), 0u);
    const float drawn = entries[0].time;
    EXPECT_GT(drawn, 0.0f);
    EXPECT_LT(drawn, 1.0f);
    EXPECT_FLOAT_EQ(entries[1].time, 3.0f);

    // A new stage draws the same times.
    FrontEndModelScene again(320, 240);
    ASSERT_GE(again.AddModel(StageBlueprints::Squad("sbps\\solo"), "units\\plain", {}, true), 0);
    again.SetVariations(0, {{K("stance"), K("proud"), 0.0f, 1.0f, 0}});
    again.RandomiseVariations(0);
    EXPECT_EQ(again.GetModel(0)->GetVariables().GetEntries().at(0).time, drawn);

    stage.Update(drawn * 0.5f);
    EXPECT_EQ(log.states.count("stance"), 0u);
    stage.Update(drawn);
    EXPECT_EQ(log.states["stance"], "proud");
    log.states.clear();
    stage.Update(5.0f);  // "idle" fires; "stance" does not again
    EXPECT_EQ(log.states.count("stance"), 0u);
    EXPECT_EQ(log.states["idle"], "yawn");

    // Randomising again clears the elapsed time and the entries.
    stage.RandomiseVariations(0);
    EXPECT_FLOAT_EQ(stage.GetModel(0)->GetVariables().GetElapsed(), 0.0f);
    EXPECT_EQ(stage.GetModel(0)->GetVariables().GetEntries().size(), 2u);
}

// 27.238: the weapon kind a model carries filters the entries with mode flags.
TEST_F(FrontEndModelSceneTest, ModeFlagsFilterByTheWornWeapon)
{
    struct Case
    {
        const char* what;
        std::vector<const char*> wargear;
        uint32_t mode;
        bool fires;
        const char* weapon;  // PickWeapon(true): "gun", "sword" or ""
    } cases[] = {
        {"not for ranged, on a ranged model", {"rifle"}, 1, false, "gun"},
        {"not for ranged, on a melee model", {"blade"}, 1, true, "sword"},
        {"not for ranged, without a weapon", {"banner"}, 1, true, ""},
        {"not for melee, on a melee model", {"blade"}, 2, false, "sword"},
        {"not for melee, with both: the ranged one is picked", {"blade", "rifle"}, 2, true, "gun"},
        {"always", {"rifle"}, 0, true, "gun"},
    };
    for (const Case& c : cases)
    {
        stage.ClearModels();
        VisualLog& log = AddPlain();
        for (const char* name : c.wargear)
        {
            stage.AttachWargear(0, Piece(name), -1, nullptr);
        }
        const WeaponBag* picked = stage.GetModel(0)->PickWeapon(true);
        const char* kind = picked == nullptr ? "" : picked->isMelee ? "sword" : "gun";
        EXPECT_STREQ(kind, c.weapon) << c.what;
        stage.GetModel(0)->GetVariables().Add(K("pose"), K("aim"), 0.0f, c.mode);
        EXPECT_EQ(log.states.count("pose") == 1, c.fires) << c.what;
    }
    // Without the ranged preference a melee weapon wins over a ranged one.
    const WeaponBag* melee = stage.GetModel(0)->PickWeapon(false);
    ASSERT_NE(melee, nullptr);
    EXPECT_FALSE(melee->isMelee);  // the last case wears only the rifle
    stage.AttachWargear(0, Piece("blade"), -1, nullptr);
    ASSERT_NE(stage.GetModel(0)->PickWeapon(false), nullptr);
    EXPECT_TRUE(stage.GetModel(0)->PickWeapon(false)->isMelee);
}

// 27.225: attaching shows the piece's models (the chapter's when it has them), starts their
// actions and sets the joined template; clearing undoes it and resets the bounds.
TEST_F(FrontEndModelSceneTest, WargearAttachesAndClears)
{
    VisualLog& log = AddPlain();
    stage.AttachWargear(0, Piece("rifle"), -1, u"ember");
    stage.AttachWargear(0, Piece("blade"), -1, nullptr);
    stage.AttachWargear(3, Piece("blade"), -1, nullptr);  // beyond the models: nothing
    EXPECT_EQ(log.attached, (Strings{"rifle_ember", "blade_model"}));
    ASSERT_EQ(log.started.size(), 2u);
    EXPECT_EQ(log.started[0].second, "rifle_ember");
    // The worn templates joined, the melee piece's in front.
    EXPECT_EQ(log.states["animation_template"], "sword_rifle");
    EXPECT_EQ(log.refreshes, 2);

    FrontEndModelEntry& entry = *stage.GetModel(0);
    entry.GetBounds().count = 3;
    entry.GetBounds().extent[1] = 1.0f;
    entry.GetBounds().last = 2.0f;
    log.stateCalls.clear();
    stage.ClearModelWargear(0);
    EXPECT_TRUE(entry.GetWargear().empty());
    // The chapter's model goes as well as the piece's own.
    EXPECT_EQ(log.detached, (Strings{"rifle_model", "rifle_ember", "blade_model"}));
    ASSERT_EQ(log.stopped.size(), 2u);
    EXPECT_EQ(log.stopped[0], log.started[0]);
    EXPECT_EQ(entry.GetBounds().count, 0);
    EXPECT_EQ(entry.GetBounds().extent[1], std::numeric_limits<float>::max());
    EXPECT_FLOAT_EQ(entry.GetBounds().last, 0.0f);
    // Nothing worn gives no template name: the old one stays.
    EXPECT_TRUE(log.stateCalls.empty());
    EXPECT_EQ(log.states["animation_template"], "sword_rifle");

    // Clearing a model without wargear still resets its bounds.
    entry.GetBounds().count = 1;
    stage.ClearModelWargear(0);
    EXPECT_EQ(entry.GetBounds().count, 0);
    stage.ClearModelWargear(9);  // beyond the models: nothing
}

TEST_F(FrontEndModelSceneTest, TheChapterColoursTheModelWhenRandomised)
{
    TeamColourManager::Create();
    VisualLog& log = AddPlain();
    stage.RandomiseVariations(0);
    EXPECT_EQ(log.colourCalls, 0);
    Chapter chapter;
    chapter.badgePath = "badge_a";
    chapter.pattern = 3;
    stage.SetChapter(&chapter);
    EXPECT_TRUE(stage.HasColours());
    stage.RandomiseVariations(0);
    EXPECT_EQ(log.colourCalls, 1);
    EXPECT_TRUE(log.colours.colours.set);
    EXPECT_EQ(log.colours.value, 0);
    EXPECT_EQ(log.colours.colours.badge, "badge_a");
    EXPECT_EQ(log.colours.colours.pattern, "3");
    // A chapter set while the model shows goes onto it at the next step, once.
    chapter.pattern = 2;
    stage.SetChapter(&chapter);
    stage.Update(0.0f);
    stage.Update(0.0f);
    EXPECT_EQ(log.colourCalls, 2);
    EXPECT_EQ(log.colours.colours.pattern, "2");
    stage.SetChapter(nullptr);
    stage.Update(0.0f);
    EXPECT_EQ(log.colourCalls, 2);
    TeamColourManager::Destroy();
}

// Without a render view, or with one but no render device, the stage draws nothing and says so;
// the recording visuals have no box to project either.
TEST_F(FrontEndModelSceneTest, WithoutARenderViewOrDeviceNothingIsDrawn)
{
    AddPlain();
    std::vector<uint32_t> pixels(4, 0xFFFFFFFFu);
    EXPECT_EQ(stage.GetRenderView(), nullptr);
    EXPECT_FALSE(stage.RenderToImage(pixels));
    EXPECT_TRUE(pixels.empty());
    int32_t x = -1;
    int32_t y = -1;
    EXPECT_FALSE(stage.GetModelCentre(0, x, y));

    FrontEndVis vis(nullptr);
    vis.Setup(320, 240);
    stage.SetRenderView(&vis);
    EXPECT_EQ(stage.GetRenderView(), &vis);
    pixels.assign(4, 0xFFFFFFFFu);
    EXPECT_FALSE(stage.RenderToImage(pixels));
    EXPECT_TRUE(pixels.empty());
    EXPECT_FALSE(stage.GetModelCentre(0, x, y));
    EXPECT_FALSE(stage.GetModelCentre(1, x, y));
    EXPECT_EQ(x, -1);
}

TEST_F(FrontEndModelSceneTest, AModelThatCannotBeMadeIsNotAdded)
{
    factory.refuse = true;
    EXPECT_EQ(stage.AddModel(StageBlueprints::Squad("sbps\\solo"), "units\\none", {}, true), -1);
    EXPECT_EQ(stage.GetModelCount(), 0u);
    EXPECT_EQ(stage.GetModel(0), nullptr);
}
}  // namespace

namespace
{
// The sample mod's campaign tuning names the main menu's squad: its leader alone stands on the
// stage, in his own art.
TEST(FrontEndModelSceneSample, TheDefaultUnitIsTheSampleMainMenuSquadsLeader)
{
    const char* source = std::getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string sample = std::string(source) + "/data/GameAssets/Data/Simulation/Attrib";
    ASSERT_TRUE(GameBlueprints::RegisterGameBagKinds());
    fs::FilePath::AddAlias("DATA", "sample", sample + "/../..", 0);
    fs::FilePath::AddAlias("BagSample", "folder", sample, 0);
    ASSERT_TRUE(ModifierManager::Create());
    ASSERT_TRUE(FamilyManager::Create("BagSample:"));
    PropertyBagGroupManager& database = PropertyBagGroupManager::Create();
    GameBlueprints::SetUpDatabase(database, "BagSample:");
    EXPECT_TRUE(database.LoadAll());
    {
        stagetest::RecordingFactory factory;
        FrontEndModelScene stage(256, 256);
        ASSERT_TRUE(stage.Load(Dictionary::Instance().GetKey("main_menu"), "ui\\window"));
        ShowDefaultSceneUnit(stage);
        ASSERT_EQ(stage.GetModelCount(), 1u);
        EXPECT_EQ(factory.logs[0]->animator, "art\\races\\vendrake\\troops\\warden_of_the_ford");
        EXPECT_FLOAT_EQ(stage.GetCameraFov(), 45.0f);  // the main menu page's default
    }
    PropertyBagGroupManager::Destroy();
    GameBlueprints::UnregisterGameBagKinds();
    FamilyManager::Destroy();
    ModifierManager::Destroy();
    fs::FilePath::RemoveAlias("BagSample");
    fs::FilePath::RemoveAlias("DATA", "sample");
}
}  // namespace
