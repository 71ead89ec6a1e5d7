// The command card and the revive panel on the GL device (OpenGL through EGL on the software
// rasteriser; skipped with EGL's error when no device can be made), 1600 x 1200, where the
// selection panel is drawn at its own size.
//
// The command card: the selection panel's movie with every HUD binding the in-game UI makes,
// one squad of the local player with four abilities selected. Each ability's icon is a picture
// of one colour of its own. Every applicable ability button is drawn as a cell of the ability
// row at the place its slot gives it, the icon's colour at the cell's centre and the hot-key
// text's light pixels in the cell's top-right corner. One ability is recharging: its greyed
// cell is covered by the cool-down mask over the share of its width the button was given,
// within 2 %. When the recharge ends the cell flashes once and fades to its icon. The frames
// are written to "command_card.png" and "command_card_recharged.png" in the test's temporary
// folder.
//
// The revive panel: the unconscious-hero decorator over a struck-down hero of the local player,
// seen by a camera from above and behind; its panel stands centred over the point the camera
// projects the hero's head to, its bottom on that point. The frame is "revive_panel.png".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/corvane/commandinterface.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/worldcommand.h"
#include "engine/filesystem/filepath.h"
#include "engine/math/camera.h"
#include "engine/prismel/pngfile.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/abilities/ability.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/squadabilityext.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"
#include "game/gamemod/simulation/propertybags/squadloadoutextinfo.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "game/gamemod/simulation/propertybags/typeextinfo.h"
#include "game/gamemod/simulation/scopedfamilies.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemodui/bindings/bindingabilitybutton.h"
#include "game/gamemodui/bindings/bindingabilitybuttonmanager.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/commandproxy.h"
#include "game/gamemodui/decorators/decorator.h"
#include "game/gamemodui/decorators/unconsciousherompdecorator.h"
#include "game/gamemodui/modinputbinder.h"
#include "game/gamemodui/modui.h"
#include "game/gamemodui/panels/selectionpanel.h"
#include "game/gamemodui/uianimator.h"
#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uigroups.h"
#include "game/gamemodui/uitargetfixture.h"
#include "game/gamemodui/uiworld.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sftext.h"
#include "pixelcamera.h"
#include "shared/renderanim/cameramanager.h"
#include "support/tempfolder.h"
#include "support/uipicture.h"

namespace
{
using testsupport::Near;
using testsupport::Over;

constexpr int32_t kWidth = 1600;
constexpr int32_t kHeight = 1200;
constexpr uint32_t kLocal = Player::Base_PlayerID;  // 1000
constexpr uint32_t kClear = 0xFF101010u;
constexpr const char* kIconSource = "commandcard-icons";
constexpr const char* kIconRoot = "DATA:UI/textures/commandcard/";

// The selection panel's description: its stage, the ability row's cells (at 484 + 54 N, 4,
// 50 square), the greyed look, the cool-down mask and the hot-key frame (18 x 14 in the top
// right corner).
constexpr float kPanelStageWidth = 1120.0f;
constexpr float kRowLeft = 484.0f;
constexpr float kRowTop = 4.0f;
constexpr float kCellStep = 54.0f;
constexpr float kCellSide = 50.0f;
constexpr uint32_t kDisabledFill = 0xFF5A5A5Au;
constexpr uint32_t kMaskFill = 0xB0000000u;
constexpr float kHotkeyWidth = 18.0f;
constexpr float kHotkeyHeight = 14.0f;

// The four abilities: each icon's colour and its icon index, the slot it asks for (the row
// has room for each, so each lands there, and the cells between stay free), and the one whose
// recharge is under way. Each shows the grid key of its slot.
struct CardAbility
{
    const char* name;
    uint32_t colour;
    int32_t slot;
};
constexpr CardAbility kAbilities[] = {
    {"smoke", 0xFFC03030u, 0},
    {"flare", 0xFF30A040u, 1},
    {"watch", 0xFF3040C0u, 3},
    {"vigil", 0xFFB0A020u, 5},
};
constexpr size_t kRecharging = 2;        // "watch"
constexpr float kRechargeShare = 0.37f;  // the part of its cool-down the button is given

// The game's proxy (its commands go to a sink) with the answers of the ability checks set by
// the test: the recharging ability refuses with its recharge, every other one is usable.
class CardProxy final : public CommandProxy
{
public:
    using CommandProxy::CommandProxy;
    bool ValidateAbility(const ConstOwnerPointer& owner, const PropertyBagGroup* ability,
                         UseReasonList& reasons) const override
    {
        if (owner.GetKind() == ConstOwnerPointer::OP_Player)
        {
            reasons.push_back(AR_NotACaster);
            return false;
        }
        if (ability == recharging)
        {
            reasons.push_back(AR_Recharging);
            return false;
        }
        return true;
    }
    float GetAbilityRecharge(const ConstOwnerPointer& /*owner*/,
                             const PropertyBagGroup* ability) const override
    {
        return ability == recharging ? kRechargeShare : 0.0f;
    }
    const PropertyBagGroup* recharging = nullptr;
};

class Sink final : public CommandInterface
{
public:
    void DoCommand(std::unique_ptr<WorldCommand> command) override
    {
        commands.push_back(std::move(command));
    }
    std::vector<std::unique_ptr<WorldCommand>> commands;
};

// A picture of one colour, written as a PNG.
::testing::AssertionResult WriteIcon(const std::string& path, uint32_t colour)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const std::vector<uint32_t> pixels(32 * 32, colour);
    if (!pm::WritePNG(path, pixels.data(), 32, 32))
    {
        return ::testing::AssertionFailure() << "cannot write " << path;
    }
    return ::testing::AssertionSuccess();
}

// The most common colour of a PNG picture; 0 when it cannot be read.
uint32_t MostCommonColour(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    const std::optional<pm::PNGImage> image = pm::ReadPNG(bytes.data(), bytes.size());
    if (!image.has_value() || image->pixels.empty())
    {
        return 0;
    }
    std::map<uint32_t, size_t> counts;
    for (const uint32_t pixel : image->pixels)
    {
        ++counts[pixel];
    }
    const auto best =
        std::max_element(counts.begin(), counts.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    return best->first;
}

// The frame, top row first, to the test's temporary folder.
void WriteFrame(const pm::Device::FrameGrab& frame, const std::string& name)
{
    const std::string path = ::testing::TempDir() + name;
    std::vector<uint32_t> rows(frame.pixels.size());
    for (int32_t y = 0; y < frame.height; ++y)
    {
        for (int32_t x = 0; x < frame.width; ++x)
        {
            rows[static_cast<size_t>(y) * frame.width + x] =
                testsupport::PixelAt(frame, x, y) | 0xFF000000u;
        }
    }
    EXPECT_TRUE(pm::WritePNG(path, rows.data(), frame.width, frame.height)) << path;
    std::printf("picture: %s\n", path.c_str());
}

class CommandCardPixelsTest : public testsupport::UIPictureTest
{
protected:
    CommandCardPixelsTest() : UIPictureTest({"commandcard-data", "2", kClear})
    {
        width = kWidth;
        height = kHeight;
    }
    void SetUp() override
    {
        // Every ability's icon and the three state pictures beside it (a missing picture would
        // show magenta), each of the icon's colour.
        for (const CardAbility& ability : kAbilities)
        {
            const std::string folder =
                icons.Path() + "/UI/textures/commandcard/" + ability.name + "/";
            for (const char* picture : {"icon", "state_toggled_on", "state_over", "state_down"})
            {
                ASSERT_TRUE(WriteIcon(folder + picture + ".png", ability.colour));
            }
        }
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", kIconSource, icons.Path(), 1));
        UIPictureTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
        {
            return;
        }
        ASSERT_TRUE(binder.LoadKeyText(R"(bindings = {
            grid_keys = { AB_key_1 = "Q", AB_key_2 = "W", AB_key_3 = "E", AB_key_4 = "R",
                          AB_key_5 = "T", AB_key_6 = "Y", AB_key_7 = "U" },
        })",
                                       "card keys"));
        binder.SetGridKeys(true);
        panel = new SelectionPanel();
        ASSERT_TRUE(panel->HasMovieView());
        SFMovieManager::Instance()->AddMovie(panel, 1);
        SFMovieManager::Instance()->ProcessRequestQueue();
        ASSERT_EQ(GetPanelMovieID(SelectionPanel::kPanelSlot), panel->GetMovieId());
        host.CreateBindings();
        host.PrecacheBindings();
    }
    void TearDown() override
    {
        if (started)
        {
            SFMovieManager::Destroy();
            ClearPanelMovieID(SelectionPanel::kPanelSlot);
        }
        UIPictureTest::TearDown();
        fs::FilePath::RemoveAlias("DATA", kIconSource);
    }

    const PropertyBagGroup* Ability(const CardAbility& made)
    {
        auto group = std::make_unique<PropertyBagGroup>(
            std::string("ability\\") + made.name, made.name, BGT_Ability,
            900u + static_cast<uint32_t>(abilities.size()));
        auto bag = std::make_unique<AbilityBag>();
        bag->iconFilePath = std::string(kIconRoot) + made.name + "/icon";
        bag->iconIndex = made.slot;
        group->AddBag(AbilityBag::kKey, std::move(bag));
        group->SetLoadComplete();
        abilities.push_back(std::move(group));
        return abilities.back().get();
    }
    // A line of two troopers of the local player with the abilities, mirrored and selected.
    Squad* SelectSquadWithAbilities()
    {
        const PropertyBagGroup* trooper =
            sim.blueprints.Make("ebps\\ember_rifleman", {"health_ext", "moving_ext"});
        sim.blueprints.SetValue(trooper, "health_ext", "hitpoints", 100.0f);
        auto health = std::make_unique<HealthExtInfo>();
        health->hitpoints = 100.0f;
        const_cast<PropertyBagGroup&>(*trooper).AddBag(HealthExtInfo::kKey, std::move(health));
        // A squad blueprint with the bags the game's blueprints always have.
        const PropertyBagGroup* line = sim.blueprints.Make(
            "sbps\\ember_line", {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext"},
            BGT_Squad);
        auto ui = std::make_unique<SquadUIExtInfo>();
        ui->iconName = "vendrake_ember_line";
        ui->textureFolder = "DATA:UI/textures/vendrake/";
        const_cast<PropertyBagGroup&>(*line).AddBag(SquadUIExtInfo::kKey, std::move(ui));
        auto loadout = std::make_unique<SquadLoadoutExtInfo>();
        SquadLoadoutExtInfo::UnitEntry entry;
        entry.max = 2;
        entry.num = 2;
        entry.entityBlueprint = trooper;
        entry.valid = true;
        loadout->unitList.push_back(entry);
        const_cast<PropertyBagGroup&>(*line).AddBag(SquadLoadoutExtInfo::kKey, std::move(loadout));
        sim.blueprints.SetSquadLoadout(line, {{2, 2, trooper}});
        Squad* squad = sim.SpawnSquad(line, trooper, kLocal, 2, 0.0f, 0.0f);
        SquadController& controller = *squad->GetController();
        controller.RemoveExtension(SEXTID_Ability);
        auto granted = std::make_unique<SquadAbilityExt>(controller);
        for (const CardAbility& made : kAbilities)
        {
            const PropertyBagGroup* ability = Ability(made);
            granted->GrantAbility(ability);
        }
        controller.AddExtension(std::move(granted));
        proxy.recharging = abilities[kRecharging].get();
        std::vector<UIEntity*> members;
        for (const uint32_t id : squad->GetMemberIDs())
        {
            members.push_back(mirror.AddEntity(id, {0.0f, 0.0f, 0.0f}));
        }
        mirror.AddSquad(squad->GetID(), members);
        UIEntityGroupTemp entities;
        UISquadGroupTemp squads;
        UIEntityGroupTemp sub;
        squads.Add(mirror.world.FindUISquad(squad->GetID()));
        context.Update(entities, squads, sub);
        return squad;
    }
    // One UI frame of the bindings, then the picture.
    void Frame()
    {
        host.ProcessPending(context);
        host.Update(context);
        host.Advance(1.0f / 30.0f);
        DrawFrame();
    }
    const BindingAbilityButtonManager* Manager() const
    {
        return dynamic_cast<const BindingAbilityButtonManager*>(
            host.GetFieldBinding(BindingHostField::AbilityButtonManager));
    }
    // Pixels of a colour in a box (right and bottom exclusive).
    int64_t CountIn(uint32_t colour, int tolerance, int32_t left, int32_t top, int32_t right,
                    int32_t bottom) const
    {
        int64_t count = 0;
        for (int32_t y = std::max(top, 0); y < std::min(bottom, height); ++y)
        {
            for (int32_t x = std::max(left, 0); x < std::min(right, width); ++x)
            {
                count += Near(At(x, y), colour, tolerance) ? 1 : 0;
            }
        }
        return count;
    }

    testsupport::TempFolder icons;
    std::vector<std::unique_ptr<PropertyBagGroup>> abilities;
    simtest::SimWorld sim;
    ModPlayer local{kLocal};  // the HUD's side of the world's player 1000
    uitargettest::Mirror mirror;
    Sink sink;
    CardProxy proxy{&local, sink};
    BindingUpdateContext context{&sim.world, &mirror.world, &local, &proxy};
    ModInputBinder binder;
    AreaOutlineList outlines;
    BindingHost host{&binder, &outlines};
    SelectionPanel* panel = nullptr;  // owned by the movie manager
};

// Each applicable ability button is a cell of the ability row at its slot's place: the icon's
// colour at its centre (the recharging one greyed), the hot key's light text in the top-right
// corner, and over the recharging one the cool-down mask across its given share of the width.
TEST_F(CommandCardPixelsTest, TheSelectedSquadsCardShowsEachButtonAtItsCell)
{
    SelectSquadWithAbilities();
    // Half a second: the panel's one-off flashes have run out.
    for (int i = 0; i < 15; ++i)
    {
        Frame();
    }
    WriteFrame(*frame, "command_card.png");

    const BindingAbilityButtonManager* manager = Manager();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->GetAbilityButtons().size(), std::size(kAbilities));
    // The summary's count of the card: every ability's button, bound and shown.
    EXPECT_EQ(ModUI::CountCommandCardButtons(host), std::size(kAbilities));

    // Where the panel's stage lies in the frame.
    GFxPtr<GFxMovieView> view(panel->GetMovieView());
    ASSERT_TRUE(view);
    GFxViewport viewport;
    view->GetViewport(&viewport);
    ASSERT_GT(viewport.width, 0);
    const float scale = static_cast<float>(viewport.width) / kPanelStageWidth;
    const auto toX = [&](float x) { return static_cast<float>(viewport.left) + x * scale; };
    const auto toY = [&](float y) { return static_cast<float>(viewport.top) + y * scale; };
    std::printf("panel at (%d, %d), %d x %d, scale %.3f\n", viewport.left, viewport.top,
                viewport.width, viewport.height, static_cast<double>(scale));

    std::vector<int32_t> slots;
    for (const BindingAbilityButton* button : manager->GetAbilityButtons())
    {
        const auto found = std::find_if(abilities.begin(), abilities.end(),
                                        [&](const std::unique_ptr<PropertyBagGroup>& made)
                                        { return made.get() == button->GetAbility(); });
        ASSERT_NE(found, abilities.end());
        const size_t index = static_cast<size_t>(found - abilities.begin());
        const CardAbility& made = kAbilities[index];
        SCOPED_TRACE(made.name);
        ASSERT_NE(button->GetButton(), nullptr);
        EXPECT_TRUE(button->GetButton()->IsVisible());
        const int32_t slot = button->GetSlot();
        EXPECT_EQ(slot, made.slot);
        slots.push_back(slot);

        // The cell, and its centre.
        const float cellLeft = toX(kRowLeft + kCellStep * static_cast<float>(slot));
        const float cellTop = toY(kRowTop);
        const float side = kCellSide * scale;
        const int32_t left = static_cast<int32_t>(std::ceil(cellLeft));
        const int32_t top = static_cast<int32_t>(std::ceil(cellTop));
        const int32_t right = static_cast<int32_t>(std::floor(cellLeft + side));
        const int32_t bottom = static_cast<int32_t>(std::floor(cellTop + side));
        const int32_t centreX = static_cast<int32_t>(cellLeft + side * 0.5f);
        const int32_t centreY = static_cast<int32_t>(cellTop + side * 0.5f);

        // The hot key of the slot, in light text in the frame at the top right.
        ASSERT_NE(button->GetHotkeyClip(), nullptr);
        EXPECT_TRUE(button->GetHotkeyClip()->IsVisible());
        const int32_t keyLeft = static_cast<int32_t>(cellLeft + (kCellSide - kHotkeyWidth) * scale);
        const int64_t keyPixels = CountIn(0xFFF2F2F2u, 70, keyLeft, top, right,
                                          static_cast<int32_t>(cellTop + kHotkeyHeight * scale));
        EXPECT_GE(keyPixels, 6) << "the hot key's text";

        if (index != kRecharging)
        {
            EXPECT_TRUE(button->GetButton()->IsEnabled());
            EXPECT_TRUE(Near(At(centreX, centreY), made.colour, 6))
                << std::hex << At(centreX, centreY) << " at the centre, icon " << made.colour;
            // The icon fills the cell below the key's frame.
            const int32_t iconTop = static_cast<int32_t>(std::ceil(cellTop + 16.0f * scale));
            const int64_t area = static_cast<int64_t>(right - left) * (bottom - 2 - iconTop);
            EXPECT_GE(CountIn(made.colour, 6, left, iconTop, right, bottom - 2) * 10, area * 9);
            continue;
        }

        // The recharging button: greyed, with the mask over the share of its width that the
        // button was given. Rows through the middle of the cell, clear of the texts at its top
        // and bottom, are read column by column: masked grey or plain grey.
        EXPECT_FALSE(button->GetButton()->IsEnabled());
        const float share = button->GetButton()->GetDisabledProgress();
        EXPECT_FLOAT_EQ(share, kRechargeShare);
        const uint32_t masked = Over(kMaskFill, kDisabledFill);
        int64_t maskedPixels = 0;
        int64_t greyPixels = 0;
        const int32_t rowsTop = static_cast<int32_t>(cellTop + 18.0f * scale);
        const int32_t rowsBottom = static_cast<int32_t>(cellTop + 32.0f * scale);
        for (int32_t y = rowsTop; y < rowsBottom; ++y)
        {
            for (int32_t x = left; x < right; ++x)
            {
                maskedPixels += Near(At(x, y), masked, 8) ? 1 : 0;
                greyPixels += Near(At(x, y), kDisabledFill, 8) ? 1 : 0;
            }
        }
        const int64_t rowsArea = static_cast<int64_t>(rowsBottom - rowsTop) * (right - left);
        EXPECT_GE((maskedPixels + greyPixels) * 100, rowsArea * 97) << "the cell is greyed";
        const float covered = static_cast<float>(maskedPixels) / static_cast<float>(rowsArea);
        EXPECT_NEAR(covered, share, 0.02f) << "the mask's share of the cell";
        // The mask starts at the cell's left edge.
        EXPECT_TRUE(Near(At(left + 1, centreY), masked, 8)) << std::hex << At(left + 1, centreY);
        EXPECT_TRUE(Near(At(right - 2, centreY), kDisabledFill, 8))
            << std::hex << At(right - 2, centreY);
        std::printf("the recharging cell's mask covers %.3f of it (given %.3f)\n",
                    static_cast<double>(covered), static_cast<double>(share));
    }
    // One cell per button, each at a slot of its own.
    std::sort(slots.begin(), slots.end());
    EXPECT_EQ(std::adjacent_find(slots.begin(), slots.end()), slots.end());
    // The row's free cells draw nothing.
    for (int32_t slot = 0; slot <= BindingAbilityButtonManager::kAbilityRowLastSlot; ++slot)
    {
        if (std::find(slots.begin(), slots.end(), slot) != slots.end())
        {
            continue;
        }
        const int32_t x = static_cast<int32_t>(
            toX(kRowLeft + kCellStep * static_cast<float>(slot) + kCellSide * 0.5f));
        const int32_t y = static_cast<int32_t>(toY(kRowTop + kCellSide * 0.5f));
        EXPECT_TRUE(Near(At(x, y), kClear, 4)) << "slot " << slot << " " << std::hex << At(x, y);
    }
}

// The end of the recharge: the mask goes and the button flashes once in its recharge-complete
// veil (lighter than its icon), which fades out and leaves the icon's own colour.
TEST_F(CommandCardPixelsTest, TheEndOfARechargeFlashesOnceAndFades)
{
    SelectSquadWithAbilities();
    for (int i = 0; i < 15; ++i)
    {
        Frame();
    }
    GFxPtr<GFxMovieView> view(panel->GetMovieView());
    ASSERT_TRUE(view);
    GFxViewport viewport;
    view->GetViewport(&viewport);
    const float scale = static_cast<float>(viewport.width) / kPanelStageWidth;
    const CardAbility& made = kAbilities[kRecharging];
    const int32_t x = static_cast<int32_t>(
        static_cast<float>(viewport.left) +
        (kRowLeft + kCellStep * static_cast<float>(made.slot) + kCellSide * 0.5f) * scale);
    const int32_t y =
        static_cast<int32_t>(static_cast<float>(viewport.top) + (kRowTop + 25.0f) * scale);
    ASSERT_TRUE(Near(At(x, y), kDisabledFill, 8) ||
                Near(At(x, y), Over(kMaskFill, kDisabledFill), 8))
        << "greyed while it recharges: " << std::hex << At(x, y);

    proxy.recharging = nullptr;
    Frame();
    const uint32_t flashed = At(x, y);
    WriteFrame(*frame, "command_card_recharged.png");
    const auto lightness = [](uint32_t colour)
    {
        return testsupport::Channel(colour, 16) + testsupport::Channel(colour, 8) +
               testsupport::Channel(colour, 0);
    };
    EXPECT_GT(lightness(flashed), lightness(made.colour) + 60)
        << "the veil over the icon: " << std::hex << flashed;
    for (int i = 0; i < 15; ++i)
    {
        Frame();
    }
    EXPECT_TRUE(Near(At(x, y), made.colour, 6)) << "faded out: " << std::hex << At(x, y);
}

// The revive panel over a hero of the local player struck down and lying unconscious.
class RevivePanelPixelsTest : public testsupport::UIPictureTest
{
protected:
    static constexpr float kHeroHeight = 2.0f;

    RevivePanelPixelsTest() : UIPictureTest({"revivepanel-data", "2", kClear})
    {
        width = kWidth;
        height = kHeight;
    }
    void SetUp() override
    {
        UIPictureTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
        {
            return;
        }
        ownsCameras = ra::CameraManager::Instance() == nullptr;
        if (ownsCameras)
        {
            ra::CameraManager::Create();
        }
        camera =
            pixeltest::LookAt({-2.0f, 14.0f, -16.0f}, {-6.0f, 0.0f, 3.0f}, width, height, 500.0f);
        camera.SetViewportRect({0.0f, 0.0f, 1.0f, 1.0f});
        ra::CameraManager::Instance()->PushCamera(&camera);
        pushed = true;
    }
    void TearDown() override
    {
        if (pushed)
        {
            ra::CameraManager::Instance()->PopCamera(&camera);
        }
        if (ownsCameras)
        {
            ra::CameraManager::Destroy();
        }
        UIPictureTest::TearDown();
    }
    static PropertyBagGroup& Mutable(const PropertyBagGroup* blueprint)
    {
        return const_cast<PropertyBagGroup&>(*blueprint);
    }
    // A hero of the local player, revivable for 100 requisition and 50 power, struck down and
    // past the downing.
    Entity* DownedHero()
    {
        const PropertyBagGroup* squadBlueprint = sim.blueprints.Make(
            "squad", {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext"}, 1);
        const PropertyBagGroup* hero =
            sim.blueprints.Make("hero", {"health_ext", "posture_ext", "moving_ext"});
        sim.blueprints.SetValue(hero, "health_ext", "hitpoints", 100.0f);
        sim.blueprints.SetValue(hero, "health_ext", "unconscious_on_death", 1.0f);
        auto health = std::make_unique<HealthExtInfo>();
        health->hitpoints = 100.0f;
        health->unconsciousEnabled = true;
        health->timeUntilDeath = 1000;
        for (ResourceAmount* cost : {&health->maxResurrectCost, &health->minResurrectCost})
        {
            cost->requisition = 100.0f;
            cost->power = 50.0f;
        }
        Mutable(hero).AddBag(HealthExtInfo::kKey, std::move(health));
        auto type = std::make_unique<TypeExtInfo>();
        type->unitTypes.push_back(1);  // "hero"
        Mutable(hero).AddBag(TypeExtInfo::kKey, std::move(type));
        auto ui = std::make_unique<SquadUIExtInfo>();
        ui->iconName = "vendrake_ford_warden";
        ui->textureFolder = "DATA:UI/textures/vendrake/";
        Mutable(squadBlueprint).AddBag(SquadUIExtInfo::kKey, std::move(ui));
        Squad* squad = sim.SpawnSquad(squadBlueprint, hero, kLocal, 1, 0.0f, 0.0f);
        Entity* entity = sim.world.GetEntityFromID(squad->GetMemberIDs().at(0));
        QueryEntityExt0(entity)->ApplyDamage(100.0f, 0, nullptr, nullptr);
        for (int i = 0; i < 20; ++i)
        {
            sim.world.Simulate();
        }
        return entity;
    }
    // The hero's mirror at its place, as tall as the hero, with a visual there.
    UIEntity* MirrorOf(const Entity& entity)
    {
        UIEntityState state;
        state.flags = uitargettest::Mirror::kAliveAndSpawned;
        state.boundsMin = {-0.5f, 0.0f, -0.5f};
        state.boundsMax = {0.5f, kHeroHeight, 0.5f};
        auto owned =
            std::make_unique<UIEntity>(entity.GetID(), nullptr, false, state, nullptr, 0u, 0);
        UIEntity* made = owned.get();
        visual = std::make_unique<uitest::TestVisual>(static_cast<int32_t>(entity.GetID()));
        Math::Matrix43f transform;
        transform.SetIdentityWithTranslation(entity.GetPosition());
        visual->SetTransform(transform);
        auto* link = new UIAnimator(visual.get(), made);
        visual->SetUI(link);
        made->SetAnimator(link);
        mirror.world.GetLookup().AddPendingEntity(std::move(owned));
        mirror.world.GetLookup().Commit();
        return made;
    }

    const simtest::ScopedFamilies families{"RevivePanelPixels",
                                           "attrib 1\ntype_unit_class = { \"line\", \"hero\" }\n"};
    simtest::SimWorld sim;
    // Outlives the mirror, whose entity points back at it.
    std::unique_ptr<uitest::TestVisual> visual;
    uitargettest::Mirror mirror;
    Math::Camera camera;
    bool ownsCameras = false;
    bool pushed = false;
};

// The panel's back stands centred over the hero's projected head, its bottom on that point.
TEST_F(RevivePanelPixelsTest, ThePanelStandsOverTheHerosProjectedHead)
{
    Entity* hero = DownedHero();
    ASSERT_TRUE(QueryEntityExt0(hero)->IsUnconscious());
    const Player* player = sim.world.GetPlayerFromID(kLocal);
    ASSERT_NE(player, nullptr);

    auto* decorator = new UnconsciousHeroMPDecorator();
    ASSERT_TRUE(decorator->HasMovieView());
    decorator->SetTargetEntity(MirrorOf(*hero));
    SFMovieManager::Instance()->AddMovie(decorator, Decorator::kLayer);
    SFMovieManager::Instance()->ProcessRequestQueue();
    Decorator::RefreshFromEntity(*decorator, *hero, player, nullptr);
    ASSERT_TRUE(decorator->IsShown());
    DrawFrame();
    DrawFrame();
    WriteFrame(*frame, "revive_panel.png");

    Math::Vector3f head = hero->GetPosition();
    head.y += kHeroHeight;
    int32_t headX = 0;
    int32_t headY = 0;
    ASSERT_TRUE(pixeltest::Project(camera, head, width, height, headX, headY));

    // The panel's back (its 64-wide lower half, behind the button) over the clear colour.
    const testsupport::Extent back = ExtentOf(OverClear(0xC0202830u), 3);
    ASSERT_GT(back.count, 200) << "the panel's back is drawn";
    // The back is 64 wide on a 64-wide stage, its outline of one pixel inside.
    EXPECT_NEAR((back.left + back.right + 1) / 2, headX, 2)
        << "back " << back.left << ".." << back.right << " head at " << headX;
    EXPECT_NEAR(back.bottom + 1, headY, 3)
        << "back " << back.top << ".." << back.bottom << " head at " << headY;
    // Nothing of it anywhere else: the whole back lies within the movie's 64 x 72 box.
    EXPECT_LE(back.right - back.left + 1, 64);
    EXPECT_LE(back.bottom - back.top + 1, 36);

    // Above the panel the squad's own picture, centred on the head too.
    const uint32_t iconColour = MostCommonColour(
        std::string(std::getenv("AFL2_SOURCE_DIR")) +
        "/data/GameAssets/Data/UI/textures/vendrake/decorators/vendrake_ford_warden_self.png");
    ASSERT_NE(iconColour, 0u);
    const testsupport::Extent icon = ExtentOf(iconColour, 6);
    ASSERT_GT(icon.count, 100) << "the squad's picture " << std::hex << iconColour;
    EXPECT_NEAR((icon.left + icon.right + 1) / 2, headX, 2);
    EXPECT_LT(icon.bottom, back.top);
    std::printf("the head at (%d, %d); the panel's back %d..%d x %d..%d\n", headX, headY, back.left,
                back.right, back.top, back.bottom);
}
}  // namespace
