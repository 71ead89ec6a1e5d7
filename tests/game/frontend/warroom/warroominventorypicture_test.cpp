// The squad window's picture on the GL device (llvmpipe), 1024 x 768, after the commander was
// given a weapon by drag and drop: our movie played by the runtime, the paperdoll's stage
// drawing the commander's squad from the sample models into the window's render texture. The
// weapon slot shows the item's icon; the paperdoll shows the squad's first unit over the
// stage's backdrop. Written to the temporary folder as war_room_squad_window.png. Skipped with
// the reason when there is no EGL device.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/filesystem/filepath.h"
#include "engine/localizer/localizer.h"
#include "engine/platform/window.h"
#include "engine/prismel/device.h"
#include "engine/prismel/pngfile.h"
#include "game/frontend/frontendmodelscenepicturesupport.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/paperdollview.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroominventory.h"
#include "game/game/src/frontend/scaleformfrontend/frontendmodelscene.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignsquad.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaigntestsupport.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "game/scaleform/sffontglue.h"
#include "game/scaleform/sfmovieloader.h"
#include "game/scaleform/sfrenderer.h"
#include "kits/gfx/gfx.h"
#include "shared/userinterfaceproxies/renderproxy.h"
#include "support/tempfolder.h"
#include "support/uipicture.h"

namespace
{
constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
constexpr uint32_t kClearColour = 0xFF202020u;
// Our description: the paperdoll's picture "/bg3d" 344 x 448 at (340, 96); the weapon slot
// "/squad_info/left_slot_mc" 64 x 64 at (704, 276) with its icon inset by 4.
constexpr int32_t kImageX = 340;
constexpr int32_t kImageY = 96;
constexpr int32_t kImageWidth = 344;
constexpr int32_t kImageHeight = 448;
constexpr int32_t kSlotX = 704;
constexpr int32_t kSlotY = 276;
constexpr int32_t kSlotSize = 64;
constexpr uint32_t kSlotUpColour = 0xFF30343Cu;
// The stonecutter maul's icon of our sample data: a green square with a darker rim.
constexpr uint32_t kIconColour = 0xFF609070u;

using testsupport::Near;

class WarRoomInventoryPictureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_data.IsLoaded());
        AFL2_REQUIRE_GL_THREADS("2", kWidth, kHeight);
        ASSERT_TRUE(Plat::Window::SetClientSize(kWidth, kHeight));
        m_deviceStarted = true;
        std::string stageError;
        ASSERT_TRUE(m_stage.Start(stageError)) << stageError;
        std::string error;
        ASSERT_TRUE(
            Localizer::ResLoad(std::string(AFL2_SAMPLE_DATA) + "/../Locale/english", &error))
            << error;
        RenderProxy::Init();
        ASSERT_TRUE(testsupport::CreateDescriptionLoader(m_glyphs, m_renderer));
        m_view = testsupport::OpenWholeFrameView("ui/movies/war_room/squadwindow", kWidth, kHeight);
        ASSERT_TRUE(m_view) << "ui/movies/war_room/squadwindow";

        CampaignManager::Create();
        auto state = std::make_unique<CampaignState>(nullptr, nullptr, true);
        ASSERT_TRUE(state->LoadProfileTables("data:campaign/xp2_ordovar/default_profile/"));
        m_state = state.get();
        CampaignManager::Instance()->SetCurrentState(std::move(state));
    }
    void TearDown() override
    {
        m_panel.reset();
        CampaignManager::Destroy();
        m_stage.Stop();
        m_view.Reset();
        SFMovieLoader::Destroy();
        m_renderer.Reset();
        m_glyphs.Reset();
        if (m_deviceStarted)
        {
            RenderProxy::Shutdown();
            Localizer::ResUnload();
        }
        pm::Device::Shutdown();
    }
    void Draw() { testsupport::DrawViewFrame(*m_view, kClearColour, kWidth, kHeight, m_frame); }
    uint32_t At(int32_t x, int32_t y) const { return testsupport::PixelAt(*m_frame, x, y); }
    void Click(const char* path) const
    {
        SFWidget* widget = m_panel->FindWidget(path);
        ASSERT_NE(widget, nullptr) << path;
        m_panel->OnItemPress(widget, "");
        m_panel->OnItemRelease(widget, "");
    }

    testsupport::SampleCampaignData m_data;
    bool m_deviceStarted = false;
    stagetest::StageRenderer m_stage;
    GFxPtr<SFFontGlue> m_glyphs;
    GFxPtr<SFRenderer> m_renderer;
    GFxPtr<GFxMovieView> m_view;
    CampaignState* m_state = nullptr;
    std::unique_ptr<WarRoomInventory> m_panel;
    std::unique_ptr<pm::Device::FrameGrab> m_frame;
};

TEST_F(WarRoomInventoryPictureTest, AnEquippedItemShowsInItsSlotBesideThePaperdollsUnit)
{
    m_panel = std::make_unique<WarRoomInventory>(m_view.Get());
    m_panel->SetVisible(false);
    m_panel->SetVisible(true);
    ASSERT_EQ(m_panel->GetSelectedSquad(), 0);
    ASSERT_TRUE(m_panel->GetPaperdoll()->GetPicture().IsRendered());

    // The maul from its cell onto the weapon slot. (The captain's pauldron goes to the
    // inventory first: the sample models have no model for its attachment, which the stage
    // would show as its stand-in cube.)
    const PropertyBagGroup* pack =
        PropertyBagGroupManager::Instance()->GetGroup("wargear\\wargear\\stonecutter_maul");
    ASSERT_NE(pack, nullptr);
    ASSERT_TRUE(m_state->Unequip(0, CampaignSquad::Slot_Armor, -1));
    m_state->AddInventory(WargearItemEntry{pack, false, false}, 2);
    m_panel->SelectSquad(1);
    m_panel->SelectSquad(0);
    Click("/scrollbox/content/slot_weapons0/slot2");
    Click("/squad_info/left_slot_mc");
    const WargearItemEntry* worn = m_state->GetSquad(0)->GetSlotItem(CampaignSquad::Slot_Weapon1);
    ASSERT_NE(worn, nullptr);
    ASSERT_EQ(worn->m_PBG, pack);

    for (int frame = 0; frame < 3; ++frame)
    {
        m_stage.Frame(1.0f / 30.0f);
        m_panel->Update(1.0f / 30.0f);
    }
    Draw();

    // The slot's icon: the icon's colour over its inner square, the slot's own colour at its
    // rim.
    const int32_t iconX = kSlotX + kSlotSize / 2;
    const int32_t iconY = kSlotY + kSlotSize / 2;
    EXPECT_TRUE(Near(At(iconX, iconY), kIconColour, 8)) << std::hex << At(iconX, iconY);
    EXPECT_TRUE(Near(At(kSlotX + 12, kSlotY + 12), kIconColour, 8))
        << std::hex << At(kSlotX + 12, kSlotY + 12);
    EXPECT_TRUE(Near(At(kSlotX + 1, kSlotY + kSlotSize / 2), kSlotUpColour, 8))
        << std::hex << At(kSlotX + 1, kSlotY + kSlotSize / 2);
    // An empty accessory slot of the commander shows no icon.
    EXPECT_FALSE(Near(At(256 + kSlotSize / 2, 96 + kSlotSize / 2), kIconColour, 40));

    // The paperdoll's units at their projected centres, the stage's backdrop beside them.
    const FrontEndModelScene* scene = m_panel->GetPaperdoll()->GetScene();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->GetModelCount(), 3u);  // the captain and his two slingers
    int32_t modelX = 0;
    int32_t modelY = 0;
    ASSERT_TRUE(scene->GetModelCentre(0, modelX, modelY));
    const int32_t x = kImageX + modelX * kImageWidth / scene->GetWidth();
    const int32_t y = kImageY + modelY * kImageHeight / scene->GetHeight();
    ASSERT_TRUE(x > kImageX && x < kImageX + kImageWidth && y > kImageY &&
                y < kImageY + kImageHeight)
        << x << "," << y;
    const uint32_t centre = At(x, y);
    EXPECT_FALSE(Near(centre, FrontEndModelScene::kBackdropColour, 3)) << std::hex << centre;
    EXPECT_FALSE(Near(centre, 0xFFFF00FFu, 40)) << std::hex << centre;
    EXPECT_TRUE(Near(At(kImageX + 3, kImageY + 3), FrontEndModelScene::kBackdropColour, 3))
        << std::hex << At(kImageX + 3, kImageY + 3);
    EXPECT_TRUE(Near(At(kImageX + kImageWidth - 4, kImageY + kImageHeight - 4),
                     FrontEndModelScene::kBackdropColour, 3));

    const std::string path =
        (std::filesystem::temp_directory_path() / "war_room_squad_window.png").string();
    ASSERT_TRUE(testsupport::WriteFramePNG(*m_frame, path));
    const std::string bytes = testsupport::ReadFile(path);
    const std::optional<pm::PNGImage> image =
        pm::ReadPNG(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_TRUE(image.has_value());
    EXPECT_TRUE(Near(image->pixels[static_cast<size_t>(iconY) * kWidth + iconX], kIconColour, 8));
    std::printf("squad window picture: %s (icon %s)\n", path.c_str(),
                QueryOfGroupType<Wargear>(pack)->iconPath.c_str());
}
}  // namespace

namespace
{
// The precache before the War Room shows again finds the models of the squads that deploy:
// the commander's captain and slingers among them.
TEST_F(WarRoomInventoryPictureTest, ThePrecacheFindsTheDeployingSquadsModels)
{
    const size_t all = PrecacheWarRoomInventory();
    EXPECT_GE(all, 2u);
    // A squad that is skipped by deployment is left out.
    for (int32_t index = 0; index < m_state->GetSquadCount(); ++index)
    {
        m_state->GetSquad(index)->SetLocked(true);
    }
    EXPECT_EQ(PrecacheWarRoomInventory(), 0u);
}
}  // namespace
