// The selection panel's portrait: the picture and bars of what is selected, its amount texts,
// when it is off, and a press that picks the portrayed squad while another binding targets.
#include "game/gamemodui/bindings/bindingportrait.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/squadenergyext.h"
#include "game/gamemod/simulation/extensions/squadlevelingext.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"
#include "game/gamemod/simulation/propertybags/levelxptable.h"
#include "game/gamemod/simulation/propertybags/squadenergyextinfo.h"
#include "game/gamemod/simulation/propertybags/squadlevelingextinfo.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "game/gamemod/simulation/propertybags/typeextinfo.h"
#include "game/gamemod/simulation/propertybags/uiextinfo.h"
#include "game/gamemod/simulation/scopedfamilies.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfprogressbar.h"
#include "game/scaleform/sftext.h"
#include "portraitfixture.h"

namespace
{
// The trailing slash matters, because the expected pictures join this directly to "portraits/" and
// the icon name. Unit and Line give blueprints the same folder.
constexpr const char* kFolder = "DATA:UI/textures/vendrake/";

// A binding that targets and keeps the picks it hears.
class PickProbe : public Binding
{
public:
    using Binding::Binding;
    // Keeps the entity id and the hit flag, which are what the press tests compare. The pick
    // itself and the queue flag are ignored.
    bool OnTargetPicked(const BindingUpdateContext& /*context*/, const BindingPick* /*pick*/,
                        uint32_t entityId, uint8_t hitFlag, uint8_t /*queueHeld*/) override
    {
        picks.emplace_back(entityId, hitFlag);
        return true;
    }
    std::vector<std::pair<uint32_t, uint8_t>> picks;
};

// Puts the portrait into the base fixture's host and offers two blueprint builders. The bags a
// blueprint carries decide what a test sees: a UI bag gives the picture, an energy bag the energy
// bar, a leveling bag the experience bars. A typical test makes blueprints, spawns from them,
// calls Select, then Frame, and reads the panel's widgets.
class BindingPortraitTest : public portraittest::PortraitFixture
{
protected:
    // The base SetUp comes first, then the portrait is made for its host. The raw pointer is for
    // looking at the binding and must not be deleted here.
    void SetUp() override
    {
        PortraitFixture::SetUp();
        portrait = new BindingPortrait(&host);
        host.AddBinding(portrait);
    }

    // An entity blueprint of 100 hit points, with a portrait when `icon` is given.
    const PropertyBagGroup* Unit(const std::string& name, const char* icon = nullptr,
                                 std::vector<std::string> bags = {"health_ext"})
    {
        const PropertyBagGroup* blueprint = sim.blueprints.Make(name, bags);
        // The hit points are stored twice, as a plain value here and in the typed bag below.
        // Change both together so that they agree.
        sim.blueprints.SetValue(blueprint, "health_ext", "hitpoints", 100.0f);
        auto health = std::make_unique<HealthExtInfo>();
        health->hitpoints = 100.0f;
        // Make returns a const blueprint while AddBag changes it, hence the cast. Bags are added
        // before anything is spawned from the blueprint.
        auto& group = const_cast<PropertyBagGroup&>(*blueprint);
        group.AddBag(HealthExtInfo::kKey, std::move(health));
        // Without an icon the whole UI bag is left out. Line differs: it adds its bag for an empty
        // icon name too, so the two kinds reach the missing portrait by different ways.
        if (icon != nullptr)
        {
            auto ui = std::make_unique<UIExtInfo>();
            ui->iconName = icon;
            ui->textureFolder = kFolder;
            group.AddBag(UIExtInfo::kKey, std::move(ui));
        }
        return blueprint;
    }
    // A squad blueprint of two members with 100 energy at most, and its portrait's icon
    // (none for an empty name).
    const PropertyBagGroup* Line(const std::string& name, const std::string& icon,
                                 std::vector<std::string> bags = {})
    {
        // The caller's bags stay in front and the squad's standard ones follow, so a test names
        // just its extras, such as "squad_leveling_ext".
        bags.insert(bags.end(), {"squad_energy_ext", "squad_loadout_ext", "squad_ui_ext",
                                 "squad_formation_ext"});
        const PropertyBagGroup* blueprint = sim.blueprints.Make(name, bags, BGT_Squad);
        auto& group = const_cast<PropertyBagGroup&>(*blueprint);
        auto ui = std::make_unique<SquadUIExtInfo>();
        ui->iconName = icon;
        ui->textureFolder = kFolder;
        group.AddBag(SquadUIExtInfo::kKey, std::move(ui));
        auto energy = std::make_unique<SquadEnergyExtInfo>();
        energy->startingEnergy = 100.0f;
        // With no regeneration, the energy a test sets is not raised again before the frame that
        // shows it.
        energy->regenRate = 0.0f;
        group.AddBag(SquadEnergyExtInfo::kKey, std::move(energy));
        // Two members of 100 hit points each make a full squad 200/200 in the health text.
        sim.blueprints.SetSquadLoadout(blueprint, {{2, 2, member}});
        return blueprint;
    }

    // Looks the widget up in the panel, not through the binding, whose GetButton turns null once
    // it unbinds. A wrong path or another widget type gives null, which the callers do not check.
    SFButton* Button() const { return dynamic_cast<SFButton*>(panel->FindWidget("/portrait")); }
    // Finds a bar by its path in the panel, so it can still be read after the portrait has let go
    // of it. The result is null if the path names something other than a progress bar.
    SFProgressBar* Bar(const char* path) const
    {
        return dynamic_cast<SFProgressBar*>(panel->FindWidget(path));
    }

    BindingPortrait* portrait = nullptr;  // owned by the host
    // Made while the fixture is constructed, so before SetUp. That works because the base class,
    // with the blueprints Unit uses, is constructed first, and because Unit does not touch the
    // portrait.
    const PropertyBagGroup* member = Unit("ebps\\ember_rifleman");
};

// Runs all cases through one live portrait, so each frame must also undo what the case before left
// behind. Shown and turned-off states are mixed in the table for that, for example a mixed
// selection followed by two squads of one kind.
TEST_F(BindingPortraitTest, TheSelectionChoosesThePictureTheButtonAndTheBars)
{
    const PropertyBagGroup* line = Line("sbps\\ember_line", "vendrake_ember_line");
    const PropertyBagGroup* stalkers = Line("sbps\\ember_stalkers", "vendrake_ember_stalkers");
    const PropertyBagGroup* plain = Line("sbps\\plain", "");
    Squad* first = MakeSquad(line, member, 2, 0.0f);
    Squad* second = MakeSquad(line, member, 2, 10.0f);
    Squad* other = MakeSquad(stalkers, member, 2, 20.0f);
    Squad* unnamed = MakeSquad(plain, member, 2, 30.0f);
    Entity* bunker = MakeEntity(Unit("ebps\\ember_bunker", "ember_bunker"), 40.0f);
    Entity* crate = MakeEntity(Unit("ebps\\crate"), 50.0f);
    const std::string squadPicture =
        std::string("img://") + kFolder + "portraits/vendrake_ember_line";
    struct Case
    {
        const char* name;
        std::vector<const Squad*> squads;
        // An entity selected on its own, outside a squad; null in the cases that select squads or
        // nothing.
        const Entity* loose;
        std::string picture;
        // False just for the empty and the mixed selection. A missing icon changes the picture but
        // leaves the button on.
        bool enabled;
        bool health;
        // The two entities have health but no energy bag, so their energy bar stays hidden.
        bool energy;
    };
    // The case with two squads of one kind lists the second squad first, so the picture must come
    // from their shared blueprint and not from the order of selection.
    const Case cases[] = {
        {"one squad", {first}, nullptr, squadPicture, true, true, true},
        {"a mixed selection",
         {first, other},
         nullptr,
         "img://portraits/no_selection",
         false,
         false,
         false},
        {"two squads of one kind", {second, first}, nullptr, squadPicture, true, true, true},
        {"nothing", {}, nullptr, "img://portraits/no_selection", false, false, false},
        {"a squad without an icon",
         {unnamed},
         nullptr,
         "img://portraits/missing_portrait",
         true,
         true,
         true},
        {"an entity",
         {},
         bunker,
         std::string("img://") + kFolder + "portraits/ember_bunker",
         true,
         true,
         false},
        {"an entity without an icon",
         {},
         crate,
         "img://portraits/missing_portrait",
         true,
         true,
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Select(c.squads, c.loose);
        // The portrait takes up a new selection when the host updates, so the checks need a frame
        // after Select.
        Frame();
        EXPECT_EQ(LastPicture("/portrait/up"), c.picture);
        ASSERT_NE(portrait->GetButton(), nullptr);
        EXPECT_EQ(Button()->IsEnabled(), c.enabled);
        EXPECT_EQ(Bar("/status_bars/health")->IsVisible(), c.health);
        EXPECT_EQ(Bar("/status_bars/energy")->IsVisible(), c.energy);
        EXPECT_FALSE(Bar("/xp_bar")->IsVisible()) << "nothing here levels";
        EXPECT_FALSE(panel->FindWidget("/portrait/unconscious_mc")->IsVisible());
    }
}

// Amount texts drop the fraction while the bars keep it: 57.9 of 100 reads 57/100 and fills 0.579.
// The exception is health above 0 but below 1, which reads 1 so that a living unit never shows 0.
TEST_F(BindingPortraitTest, HealthTextsRoundAFractionUpToOneAndEnergyStopsAtItsMaximum)
{
    Entity* bunker = MakeEntity(Unit("ebps\\ember_bunker", "ember_bunker"), 0.0f);
    HealthExt* health = QueryEntityExt0(bunker);
    ASSERT_NE(health, nullptr);
    Select({}, bunker);
    Frame();
    // Both texts start hidden; the bars carry their tooltips.
    EXPECT_EQ(Bar("/status_bars/health")->GetTooltip().GetText1().GetText(), u"Health");
    // The bunker has neither energy nor experience, yet these tooltips are expected too, so they
    // do not depend on what is selected.
    EXPECT_EQ(Bar("/status_bars/energy")->GetTooltip().GetText1().GetText(), u"Energy");
    EXPECT_EQ(Bar("/xp_bar2")->GetTooltip().GetText1().GetText(), u"Experience");
    struct HealthCase
    {
        float current;
        std::u16string text;
        float fraction;
    };
    // The first two rows belong together: 0.4 and 0 would both drop to 0, but 0.4 is lifted to
    // 1/100. Its bar still fills just 0.004.
    const HealthCase healthCases[] = {
        {0.4f, u"1/100", 0.004f},
        {0.0f, u"0/100", 0.0f},
        {57.9f, u"57/100", 0.579f},
        {100.0f, u"100/100", 1.0f},
    };
    for (const HealthCase& c : healthCases)
    {
        SCOPED_TRACE(c.current);
        health->SetHealth(c.current);
        Frame();
        EXPECT_EQ(LastText("/status_bars/health/amount_txt"), c.text);
        EXPECT_NEAR(Bar("/status_bars/health")->GetProgress(), c.fraction, 1e-6f);
        // The text began hidden, so this shows that the update turns it on.
        EXPECT_TRUE(panel->FindWidget("/status_bars/health/amount_txt")->IsVisible());
    }

    Squad* squad = MakeSquad(Line("sbps\\ember_line", "vendrake_ember_line"), member, 2, 10.0f);
    SquadEnergyExt* energy = FindSquadEnergyExt(squad);
    ASSERT_NE(energy, nullptr);
    Select({squad});
    struct EnergyCase
    {
        float energy;
        std::u16string text;
        float fraction;
    };
    // Values outside the range are held at its ends: 150 shows as 100/100 with a full bar, -5 as
    // 0/100 with an empty one. Inside it, 40.5 reads 40 and fills 0.405.
    const EnergyCase energyCases[] = {
        {150.0f, u"100/100", 1.0f},
        {40.5f, u"40/100", 0.405f},
        {-5.0f, u"0/100", 0.0f},
    };
    for (const EnergyCase& c : energyCases)
    {
        SCOPED_TRACE(c.energy);
        energy->SetEnergy(c.energy);
        Frame();
        EXPECT_EQ(LastText("/status_bars/energy/amount_txt"), c.text);
        EXPECT_NEAR(Bar("/status_bars/energy")->GetProgress(), c.fraction, 1e-6f);
    }
    // The health text adds up the members, two times 100, where the bunker's text above had one
    // entity.
    EXPECT_EQ(LastText("/status_bars/health/amount_txt"), u"200/200");
}

// Follows a press through its two steps: one update runs it and the next brings the pick to the
// targeting binding. The probe stands in for an ability or command that waits for a target.
TEST_F(BindingPortraitTest, APressWhileAnotherBindingTargetsPicksThePortrayedSquad)
{
    auto* probe = new PickProbe(&host);
    host.AddBinding(probe);
    Squad* squad = MakeSquad(Line("sbps\\ember_line", "vendrake_ember_line"), member, 2, 5.0f);
    Select({squad});
    Frame();
    ASSERT_NE(portrait->GetButton(), nullptr);

    // Without targeting a press picks nothing.
    portrait->GetButton()->OnPress("");
    // Two frames are needed even to prove that nothing happens, because a pick would arrive in the
    // second. After one frame the check would pass too early.
    Frame();
    Frame();
    EXPECT_TRUE(probe->picks.empty());

    host.SetTargetingBinding(probe);
    portrait->GetButton()->OnPress("");
    // The press has not run yet at this point, so the probe must still be the one targeting.
    EXPECT_EQ(host.GetTargetingBinding(), probe) << "the portrait keeps the targeting";
    Frame();  // the press runs
    Frame();  // the pick reaches the targeting binding
    // Fatal on purpose, since the next lines index the first pick.
    ASSERT_EQ(probe->picks.size(), 1u);
    // A pick names an entity, not a squad, so the squad's first member stands for it.
    EXPECT_EQ(probe->picks[0].first, squad->GetMemberIDs()[0]);
    EXPECT_EQ(probe->picks[0].second, 1);
    EXPECT_EQ(host.GetTargetingBinding(), nullptr) << "the pick ended the targeting";

    // Two squads portray none to pick: the targeting goes on.
    Squad* another = MakeSquad(Line("sbps\\ember_line2", "vendrake_ember_line"), member, 2, 15.0f);
    // The squads share an icon but have different blueprints, so the selection counts as mixed
    // although both pictures would be the same.
    Select({squad, another});
    // The earlier pick cleared the targeting, so it has to be set again.
    host.SetTargetingBinding(probe);
    Frame();
    portrait->GetButton()->OnPress("");
    Frame();
    Frame();
    EXPECT_EQ(probe->picks.size(), 1u);
    EXPECT_EQ(host.GetTargetingBinding(), probe);
    host.SetTargetingBinding(nullptr);
}

// In this mode the portrait follows the local player's hero and not the selection, for the
// picture, the bars and the pick alike.
TEST_F(BindingPortraitTest, InTheSurvivalModeThePortraitShowsAndPicksTheLocalHero)
{
    // The list gives "hero" position 1, counting from 0. The local object must live until the end
    // of the test, as the families are loaded for its scope.
    const simtest::ScopedFamilies families("PortraitHeroTest",
                                           "attrib 1\ntype_unit_class = { \"line\", \"hero\" }\n");
    ASSERT_TRUE(families.IsLoaded());
    sim.rules.gameType = 32;
    auto* probe = new PickProbe(&host);
    host.AddBinding(probe);
    Squad* line = MakeSquad(Line("sbps\\ember_line", "vendrake_ember_line"), member, 2, 0.0f);
    // This squad has an icon of its own, so the missing portrait below proves that the selection
    // is passed over.
    Select({line});
    Frame();
    EXPECT_EQ(LastPicture("/portrait/up"), "img://portraits/missing_portrait") << "no hero yet";
    EXPECT_FALSE(Bar("/status_bars/health")->IsVisible());
    EXPECT_FALSE(Bar("/status_bars/energy")->IsVisible());

    // The hero's entity has no icon, so the picture expected later has to come from its squad's
    // blueprint.
    const PropertyBagGroup* heroUnit = Unit("ebps\\warden", nullptr, {"health_ext", "type_ext"});
    auto type = std::make_unique<TypeExtInfo>();
    // The position of "hero" in the list loaded above; this is what makes the unit a hero.
    type->unitTypes.push_back(1);
    const_cast<PropertyBagGroup*>(heroUnit)->AddBag(TypeExtInfo::kKey, std::move(type));
    const PropertyBagGroup* wardens = Line("sbps\\ford_warden", "vendrake_ford_warden");
    // Takes the place of the two riflemen that Line put in, so the health text reads 100/100 and
    // not 200/200.
    sim.blueprints.SetSquadLoadout(wardens, {{1, 1, heroUnit}});
    Squad* hero = MakeSquad(wardens, heroUnit, 1, 20.0f);
    // No new Select is made: the next update finds the hero by itself.
    Frame();
    EXPECT_EQ(LastPicture("/portrait/up"),
              std::string("img://") + kFolder + "portraits/vendrake_ford_warden");
    EXPECT_EQ(LastText("/status_bars/health/amount_txt"), u"100/100");

    // A pick while targeting goes to the hero, whatever is selected.
    host.SetTargetingBinding(probe);
    portrait->GetButton()->OnPress("");
    Frame();
    Frame();
    ASSERT_EQ(probe->picks.size(), 1u);
    EXPECT_EQ(probe->picks[0].first, hero->GetMemberIDs()[0]);
}

// The experience bar has a target and a shown value. For a newly portrayed squad both are set at
// once; for the same squad just the target moves and the shown value follows over time.
TEST_F(BindingPortraitTest, ExperienceJumpsForAnotherSquadAndFillsForTheSameOne)
{
    // Squads that level at 0 and 100 experience, up to level 1.
    const auto veterans = [&](const std::string& name)
    {
        const PropertyBagGroup* blueprint =
            Line(name, "vendrake_ember_line", {"squad_leveling_ext"});
        auto bag = std::make_unique<SquadLevelingExtInfo>();
        bag->overrideTables = std::make_unique<LevelXPTableSet>();
        std::vector<LevelXPTable::Row>& rows = bag->overrideTables->rows.Rows();
        // Empties the table first, so that the two rows below are the whole of it and 100
        // experience is one full bar.
        rows.clear();
        rows.push_back({0.0f, 0, 1.0f, 1.0f});
        rows.push_back({100.0f, 1, 1.0f, 1.0f});
        // Matches the level of the last row.
        bag->maxLevel = 1;
        const_cast<PropertyBagGroup*>(blueprint)->AddBag(SquadLevelingExtInfo::kKey,
                                                         std::move(bag));
        return blueprint;
    };
    Squad* first = MakeSquad(veterans("sbps\\veterans"), member, 2, 0.0f);
    Squad* second = MakeSquad(veterans("sbps\\old_guard"), member, 2, 10.0f);
    Squad* green = MakeSquad(Line("sbps\\ember_line", "vendrake_ember_line"), member, 2, 20.0f);
    ASSERT_NE(FindSquadLevelingExt(first), nullptr);
    // 50 of the 100 needed gives 0.5, and 20 for the second squad gives 0.2.
    FindSquadLevelingExt(first)->GrantExperience(50.0f);
    FindSquadLevelingExt(second)->GrantExperience(20.0f);

    Select({first});
    Frame();
    EXPECT_TRUE(Bar("/xp_bar")->IsVisible());
    EXPECT_TRUE(Bar("/xp_bar2")->IsVisible());
    EXPECT_FLOAT_EQ(panel->GetExperience().GetShown(), 0.5f) << "a new unit shows at once";
    FindSquadLevelingExt(first)->GrantExperience(25.0f);
    Frame();
    EXPECT_FLOAT_EQ(panel->GetExperience().GetTarget(), 0.75f);
    EXPECT_FLOAT_EQ(panel->GetExperience().GetShown(), 0.5f) << "the same unit fills up";

    Select({second});
    Frame();
    // The shown value drops from 0.5 to 0.2 within one frame, so nothing of the first squad's bar
    // is carried over.
    EXPECT_FLOAT_EQ(panel->GetExperience().GetShown(), 0.2f);
    Select({green});
    Frame();
    EXPECT_FALSE(Bar("/xp_bar")->IsVisible());
    EXPECT_FALSE(Bar("/xp_bar2")->IsVisible());
    // The squad without leveling also clears the remembered one, which is how the portrait tells
    // the same unit from a new one.
    EXPECT_EQ(portrait->GetLastLeveling(), nullptr);
}

// Unbinding must leave the widgets without an owner, since they live on in the panel. It must also
// be reversible, which the last update checks.
TEST_F(BindingPortraitTest, ThePortraitIsOffForObserversAndReplaysAndLetsGoOfItsWidgets)
{
    Select({MakeSquad(Line("sbps\\ember_line", "vendrake_ember_line"), member, 2, 0.0f)});
    Frame();
    ASSERT_TRUE(portrait->IsBound());
    // Kept in a local because GetButton gives null after unbinding, while the widget itself is
    // still there to examine.
    SFButton* button = portrait->GetButton();
    ASSERT_NE(button, nullptr);
    button->OnRollOver();
    EXPECT_TRUE(portrait->IsHovered());
    button->OnRollOut();
    EXPECT_FALSE(portrait->IsHovered());

    sim.rules.gameType = BindingPortrait::kPlaybackGameType;
    Frame();
    EXPECT_FALSE(portrait->IsBound());
    EXPECT_EQ(portrait->GetButton(), nullptr);
    EXPECT_EQ(button->GetOwner(), nullptr);
    EXPECT_EQ(Bar("/status_bars/health")->GetOwner(), nullptr);

    // Back to an ordinary game first, so that the next unbinding can come from the observer's
    // context alone.
    sim.rules.gameType = 0;
    // The same worlds as before, but with null for the last two arguments, which is what makes
    // this an observer.
    BindingUpdateContext observer(&sim.world, &mirror.world, nullptr, nullptr);
    host.Update(observer);
    EXPECT_FALSE(portrait->IsBound());
    host.Update(context);
    EXPECT_TRUE(portrait->IsBound());
}

TEST_F(BindingPortraitTest, WithoutItsPanelThePortraitSendsNothing)
{
    // Both steps are needed to take the panel away: the movie leaves the manager and its slot is
    // emptied. The test does not touch the panel pointer after this.
    SFMovieManager::Instance()->Clear();
    ClearPanelMovieID(SelectionPanel::kPanelSlot);
    Select({});
    Frame();
    // Binding depends on the kind of game and the context, not on the panel, so the portrait is
    // bound here without a button.
    EXPECT_TRUE(portrait->IsBound());
    EXPECT_EQ(portrait->GetButton(), nullptr);
    portrait->SetHealthBar(0.4f, 100.0f, true);  // nothing to show it in
    Frame();
}
}  // namespace
