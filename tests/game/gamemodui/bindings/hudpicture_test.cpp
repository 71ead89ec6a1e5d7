// The selection panel's picture on the GL device (llvmpipe), 1280 x 720: the panel's own movie
// with every HUD binding the in-game UI makes (BindingHost::CreateBindings), one squad of
// player 1000 selected in a small match, drawn over the ground of ash_fields (as terrainshot
// draws it) and read back. The portrait shows the squad's picture, the health bar its health,
// the core actions the buttons the squad may use, and a pressed button its pressed look. The
// frames are also written to "hud_picture.png" and "hud_picture_pressed.png" in the test's
// temporary folder. Skipped with the reason when there is no EGL device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/corvane/commandinterface.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/worldcommand.h"
#include "engine/filesystem/filepath.h"
#include "engine/prismel/pngfile.h"
#include "engine/prismel/shaderglobals.h"
#include "game/dirt/terrain.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"
#include "game/gamemod/simulation/propertybags/squadloadoutextinfo.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemodui/bindings/bindingcoreactions.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/commandproxy.h"
#include "game/gamemodui/modinputbinder.h"
#include "game/gamemodui/panels/selectionpanel.h"
#include "game/gamemodui/uigroups.h"
#include "game/gamemodui/uitargetfixture.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfmoviemanager.h"
#include "support/tempfolder.h"
#include "support/uipicture.h"
#include "terrainshot/groundscene.h"

namespace
{
using CoreActions::Button;
using testsupport::Near;

constexpr uint32_t kLocal = Player::Base_PlayerID;  // 1000
constexpr uint32_t kClear = 0xFF101010u;
constexpr const char* kTextureFolder = "DATA:UI/textures/vendrake/";
constexpr const char* kIcon = "vendrake_ember_line";
constexpr const char* kIconSource = "hudpicture-icons";
constexpr const char* kGeneratedSource = "hudpicture-generated";
// The colours of the panel's movie description.
constexpr uint32_t kButtonUp = 0xFF2F6FB0u;
constexpr uint32_t kButtonDown = 0xFF1B3F66u;
constexpr uint32_t kButtonDisabled = 0xFF5A5A5Au;
constexpr uint32_t kHealthFill = 0xFF40C040u;
constexpr uint32_t kBarBack = 0xFF20262Eu;
// Two members of 100 hit points, one at 40: 140 of 200.
constexpr float kWoundedHealth = 40.0f;
constexpr float kHealthFraction = 0.7f;

class Submitted final : public CommandInterface
{
public:
    void DoCommand(std::unique_ptr<WorldCommand> command) override
    {
        commands.push_back(std::move(command));
    }
    std::vector<std::unique_ptr<WorldCommand>> commands;
};

// The game's answers, but the squad has a weapon for the attack move and a melee member, and
// neither a ground-attack weapon nor a combat stance.
class SquadQueries final : public CoreActionQueries
{
public:
    bool CanAttackGround(const Squad&) const override { return false; }
    bool CanMelee(const Squad& squad) const override { return CanHalt(squad); }
    bool CanAttackMove(const Squad& squad) const override { return CanHalt(squad); }
    bool CanChangeStance(const Squad&) const override { return false; }
};

class HudPictureTest : public testsupport::UIPictureTest
{
protected:
    HudPictureTest() : UIPictureTest({"hudpicture-data", "2", kClear})
    {
        width = terrainshot::kWidth;
        height = terrainshot::kHeight;
    }
    void SetUp() override
    {
        // The sample data has no core-action icons (a missing picture shows magenta): clear
        // ones of our own, so that each state clip's colour shows under its icon.
        const std::string icons = iconFolder.Path() + "/UI/Textures/ordovars/icon_movement";
        std::filesystem::create_directories(icons);
        const std::vector<uint32_t> clear(16 * 16, 0x00000000u);
        for (const char* name : {"attack_move", "attack_grnd", "melee", "stop", "retreat"})
        {
            for (const char* state : {"", "_over", "_down"})
            {
                ASSERT_TRUE(
                    pm::WritePNG(icons + "/" + name + state + ".png", clear.data(), 16, 16));
            }
        }
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", kIconSource, iconFolder.Path(), 1));
        UIPictureTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
        {
            return;
        }
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", kGeneratedSource, AFL2_GENERATED_DATA, 2));
        std::string error;
        std::unique_ptr<Dirt::Terrain> terrain = terrainshot::LoadScenarioTerrain(
            std::string(std::getenv("AFL2_SOURCE_DIR")) +
                "/data/GameAssets/Data/Maps/FreeForAll/ash_fields.scenario",
            error);
        ASSERT_NE(terrain, nullptr) << error;
        ground =
            std::make_unique<terrainshot::GroundScene>(std::move(terrain), *pm::Device::Instance());
        SetCoreActionQueries(&queries);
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
        SetCoreActionQueries(nullptr);
        if (started)
        {
            SFMovieManager::Destroy();
            ClearPanelMovieID(SelectionPanel::kPanelSlot);
        }
        ground.reset();
        UIPictureTest::TearDown();
        pm::ShaderGlobals::Reset();
        fs::FilePath::RemoveAlias("DATA", kIconSource);
        fs::FilePath::RemoveAlias("DATA", kGeneratedSource);
    }

    // A trooper blueprint of 100 hit points.
    const PropertyBagGroup* Trooper()
    {
        const PropertyBagGroup* blueprint =
            sim.blueprints.Make("ebps\\ember_rifleman", {"health_ext", "moving_ext"});
        sim.blueprints.SetValue(blueprint, "health_ext", "hitpoints", 100.0f);
        auto health = std::make_unique<HealthExtInfo>();
        health->hitpoints = 100.0f;
        const_cast<PropertyBagGroup&>(*blueprint).AddBag(HealthExtInfo::kKey, std::move(health));
        return blueprint;
    }
    // A line of two troopers whose portrait is one of the game's pictures.
    const PropertyBagGroup* Line(const PropertyBagGroup* member)
    {
        const PropertyBagGroup* blueprint = sim.blueprints.Make(
            "sbps\\ember_line", {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext"},
            BGT_Squad);
        auto ui = std::make_unique<SquadUIExtInfo>();
        ui->iconName = kIcon;
        ui->textureFolder = kTextureFolder;
        auto& group = const_cast<PropertyBagGroup&>(*blueprint);
        group.AddBag(SquadUIExtInfo::kKey, std::move(ui));
        // The loadout also as the bag the game's blueprints always have.
        auto loadout = std::make_unique<SquadLoadoutExtInfo>();
        SquadLoadoutExtInfo::UnitEntry entry;
        entry.max = 2;
        entry.num = 2;
        entry.entityBlueprint = member;
        entry.valid = true;
        loadout->unitList.push_back(entry);
        group.AddBag(SquadLoadoutExtInfo::kKey, std::move(loadout));
        sim.blueprints.SetSquadLoadout(blueprint, {{2, 2, member}});
        return blueprint;
    }
    Squad* MakeSquad(float x)
    {
        const PropertyBagGroup* member = Trooper();
        Squad* squad = sim.SpawnSquad(Line(member), member, kLocal, 2, x, 0.0f);
        // The loadout counts its spawned members, as after a spawn in the game.
        if (SquadController* controller = squad->GetController())
        {
            controller->SendEvent(SimEvent(SimEvent::SE_LoadoutRecount));
        }
        std::vector<UIEntity*> members;
        for (const uint32_t id : squad->GetMemberIDs())
        {
            members.push_back(mirror.AddEntity(id, {x, 0.0f, 0.0f}));
        }
        mirror.AddSquad(squad->GetID(), members);
        return squad;
    }
    void Select(const Squad* squad)
    {
        UIEntityGroupTemp entities;
        UISquadGroupTemp squads;
        UIEntityGroupTemp sub;
        squads.Add(mirror.world.FindUISquad(squad->GetID()));
        context.Update(entities, squads, sub);
    }
    // The movies advance; the ground, then every layer of movies over it, read back.
    void DrawOverGround()
    {
        SFMovieManager::Instance()->Update(1.0f / 30.0f);
        terrainshot::Frame drawn;
        ASSERT_TRUE(ground->Draw(
            camera, drawn,
            terrainshot::GroundScene::kWorldPass | terrainshot::GroundScene::kWaterPass,
            [] { SFMovieManager::Instance()->RenderLayers(); }));
        ASSERT_EQ(drawn.width, width);
        ASSERT_EQ(drawn.height, height);
        // As the device reads back: the bottom row first.
        frame = std::make_unique<pm::Device::FrameGrab>();
        frame->width = width;
        frame->height = height;
        frame->pixels.resize(drawn.pixels.size());
        for (int32_t y = 0; y < height; ++y)
        {
            std::copy_n(
                drawn.pixels.begin() + static_cast<std::ptrdiff_t>(y) * width, width,
                frame->pixels.begin() + static_cast<std::ptrdiff_t>(height - 1 - y) * width);
        }
    }
    // One UI frame of the bindings, then the picture.
    void Frame()
    {
        host.ProcessPending(context);
        host.Update(context);
        host.Advance(1.0f / 30.0f);
        DrawOverGround();
    }
    // The box of a colour's pixels in the bottom-right quarter, where the panel sits.
    testsupport::Extent PanelExtentOf(uint32_t colour) const
    {
        testsupport::Extent extent;
        for (int32_t y = height / 2; y < height; ++y)
        {
            for (int32_t x = width / 4; x < width; ++x)
            {
                if (Near(At(x, y), colour, 6))
                {
                    extent.left = std::min(extent.left, x);
                    extent.top = std::min(extent.top, y);
                    extent.right = std::max(extent.right, x);
                    extent.bottom = std::max(extent.bottom, y);
                    ++extent.count;
                }
            }
        }
        return extent;
    }
    SFButton* CoreButton(Button button) const
    {
        const auto* core =
            dynamic_cast<BindingCoreActions*>(host.GetFieldBinding(BindingHostField::CoreActions));
        return core != nullptr ? core->GetButton(button) : nullptr;
    }
    // The picture as the game would load it: its most common colour.
    static uint32_t PictureColour(const std::string& path)
    {
        const std::string bytes = testsupport::ReadFile(path);
        const auto image =
            pm::ReadPNG(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        if (!image.has_value() || image->pixels.empty())
        {
            return 0;
        }
        std::map<uint32_t, size_t> counts;
        for (const uint32_t pixel : image->pixels)
        {
            ++counts[pixel];
        }
        uint32_t best = 0;
        size_t bestCount = 0;
        for (const auto& [colour, count] : counts)
        {
            if (count > bestCount)
            {
                best = colour;
                bestCount = count;
            }
        }
        return best;
    }
    void WritePicture(const std::string& name) const
    {
        const std::string path = ::testing::TempDir() + name;
        std::vector<uint32_t> rows(frame->pixels.size());
        for (int32_t y = 0; y < height; ++y)
        {
            for (int32_t x = 0; x < width; ++x)
            {
                rows[static_cast<size_t>(y) * width + x] = At(x, y) | 0xFF000000u;
            }
        }
        EXPECT_TRUE(pm::WritePNG(path, rows.data(), width, height)) << path;
        std::printf("picture: %s\n", path.c_str());
    }
    // The centre of the pixels of a colour inside a box (left, top, right, bottom exclusive).
    int64_t CountIn(uint32_t colour, int32_t left, int32_t top, int32_t right, int32_t bottom) const
    {
        int64_t count = 0;
        for (int32_t y = std::max(top, 0); y < std::min(bottom, height); ++y)
        {
            for (int32_t x = std::max(left, 0); x < std::min(right, width); ++x)
            {
                count += Near(At(x, y), colour, 6) ? 1 : 0;
            }
        }
        return count;
    }

    testsupport::TempFolder iconFolder;
    std::unique_ptr<terrainshot::GroundScene> ground;
    const Math::Camera camera =
        terrainshot::MakeCamera(terrainshot::kDefaultEye, terrainshot::kDefaultTarget);
    SquadQueries queries;
    simtest::SimWorld sim;
    ModPlayer local{kLocal};  // the HUD's side of the world's player 1000
    uitargettest::Mirror mirror;
    Submitted submitted;
    CommandProxy proxy{&local, submitted};
    BindingUpdateContext context{&sim.world, &mirror.world, &local, &proxy};
    ModInputBinder binder;
    AreaOutlineList outlines;
    BindingHost host{&binder, &outlines};
    SelectionPanel* panel = nullptr;  // owned by the movie manager
};

TEST_F(HudPictureTest, TheSelectedSquadShowsItsPortraitHealthAndCoreActions)
{
    Squad* squad = MakeSquad(0.0f);
    HealthExt* wounded = QueryEntityExt0(sim.world.GetEntityFromID(squad->GetMemberIDs()[1]));
    ASSERT_NE(wounded, nullptr);
    wounded->SetHealth(kWoundedHealth);
    Select(squad);
    Frame();
    Frame();
    WritePicture("hud_picture.png");

    // The portrait: the picture's colour fills the portrait's place (the letter aside).
    const char* root = std::getenv("AFL2_SOURCE_DIR");
    const uint32_t portraitColour =
        PictureColour(std::string(root) + "/data/GameAssets/Data/UI/textures/vendrake/portraits/" +
                      kIcon + ".png");
    ASSERT_NE(portraitColour, 0u) << "the portrait picture reads";
    const testsupport::Extent portrait = PanelExtentOf(portraitColour);
    ASSERT_GT(portrait.count, 0) << "the portrait shows " << std::hex << portraitColour;
    const int32_t portraitWidth = portrait.right - portrait.left + 1;
    const int32_t portraitHeight = portrait.bottom - portrait.top + 1;
    EXPECT_NEAR(static_cast<float>(portraitHeight) / static_cast<float>(portraitWidth),
                180.0f / 150.0f, 0.03f);
    EXPECT_GT(portrait.count, static_cast<int64_t>(portraitWidth) * portraitHeight * 7 / 10);
    // The movie's scale on this screen, from the portrait's 150 pixels.
    const float scale = static_cast<float>(portraitWidth) / 150.0f;

    // The health bar, 6 movie pixels below the portrait, 150 x 14: its filled share on its
    // lowest rows (below the amount text).
    const int32_t barTop = portrait.bottom + 1 + static_cast<int32_t>(std::lround(6.0f * scale));
    const int32_t barHeight = static_cast<int32_t>(std::lround(14.0f * scale));
    const int32_t row = barTop + barHeight - 2;
    int32_t filled = 0;
    int32_t empty = 0;
    for (int32_t x = portrait.left; x <= portrait.right; ++x)
    {
        filled += Near(At(x, row), kHealthFill, 8) ? 1 : 0;
        empty += Near(At(x, row), kBarBack, 8) ? 1 : 0;
    }
    ASSERT_GT(filled + empty, portraitWidth * 9 / 10) << "the bar lies under the portrait";
    const float share = static_cast<float>(filled) / static_cast<float>(portraitWidth);
    EXPECT_NEAR(share, kHealthFraction, 0.02f);
    std::printf("portrait %08x, %d x %d at (%d, %d); health bar filled %.3f\n", portraitColour,
                portraitWidth, portraitHeight, portrait.left, portrait.top,
                static_cast<double>(share));

    // The squad has no experience: neither experience bar is drawn (8 rows at 264 in the
    // movie, below the status bars).
    const int32_t xpTop = portrait.top + static_cast<int32_t>(std::lround(224.0f * scale));
    EXPECT_EQ(CountIn(kBarBack, portrait.left, xpTop, portrait.right + 1,
                      xpTop + static_cast<int32_t>(std::lround(8.0f * scale))),
              0)
        << "no experience bar";

    // The core actions: every button shows for a squad of ours; the ones it may use in their
    // up look, the attack on the ground and the stance (no such weapon, no combat stance)
    // disabled. The retreat button keeps the look its binding gave it: up. The panel's origin
    // from the portrait's place (10, 40) in the movie.
    const float originX = static_cast<float>(portrait.left) - 10.0f * scale;
    const float originY = static_cast<float>(portrait.top) - 40.0f * scale;
    // A box inside button N of the six (at 484 + 54 N, 60 in the movie, 50 square), clear of
    // its key text in the top right corner.
    const auto buttonPixels = [&](int32_t index, uint32_t colour)
    {
        const int32_t left = static_cast<int32_t>(
            originX + (484.0f + 54.0f * static_cast<float>(index) + 8.0f) * scale);
        const int32_t top = static_cast<int32_t>(originY + (60.0f + 20.0f) * scale);
        const int32_t side = static_cast<int32_t>(24.0f * scale);
        return std::pair<int64_t, int64_t>(CountIn(colour, left, top, left + side, top + side),
                                           static_cast<int64_t>(side) * side);
    };
    const auto indexOf = [](Button button)
    {
        const std::string path = CoreActions::GetButtonPath(button);
        return static_cast<int32_t>(path.back() - '0');
    };
    struct Look
    {
        Button button;
        bool enabled;
        uint32_t colour;
    };
    const Look looks[] = {
        {CoreActions::Button_Stop, true, kButtonUp},
        {CoreActions::Button_Melee, true, kButtonUp},
        {CoreActions::Button_AttackGround, false, kButtonDisabled},
        {CoreActions::Button_Retreat, true, kButtonUp},
        {CoreActions::Button_AttackMove, true, kButtonUp},
        {CoreActions::Button_Stance, false, kButtonDisabled},
    };
    for (const Look& look : looks)
    {
        SCOPED_TRACE(CoreActions::GetButtonPath(look.button));
        SFButton* widget = CoreButton(look.button);
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(widget->IsVisible());
        EXPECT_EQ(widget->IsEnabled(), look.enabled);
        const auto [count, area] = buttonPixels(indexOf(look.button), look.colour);
        EXPECT_EQ(count, area) << "the look of the state";
    }

    // Pressed, the attack move shows its down look; released, its up look again.
    SFButton* attackMove = CoreButton(CoreActions::Button_AttackMove);
    attackMove->OnPress("");
    DrawOverGround();
    WritePicture("hud_picture_pressed.png");
    {
        const auto [count, area] =
            buttonPixels(indexOf(CoreActions::Button_AttackMove), kButtonDown);
        EXPECT_EQ(count, area) << "the down look while pressed";
    }
    {
        const auto [count, area] = buttonPixels(indexOf(CoreActions::Button_Stop), kButtonUp);
        EXPECT_EQ(count, area) << "the other buttons stay up";
    }
    attackMove->OnRelease("");
    Frame();
    {
        const auto [count, area] =
            buttonPixels(indexOf(CoreActions::Button_AttackMove), kButtonDown);
        EXPECT_EQ(count, 0) << "no down look once released";
    }
}
}  // namespace
