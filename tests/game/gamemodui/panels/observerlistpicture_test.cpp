// The observer's player list on the GL device (llvmpipe), 1024 x 768: the panel loaded through
// the movie loader and driven by its binding for a watched match of two players, one a side.
// Both players' rows show their requisition and power bars tinted in the resource colours,
// each bar filled as far as the player's stock, and the rows without a player show empty
// bars; the first row is the allies' and the second the enemies'. Skipped with the reason
// when there is no EGL device.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindings/bindingobserverplayerlist.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/panels/observerplayerlistpanel.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"
#include "support/uipicture.h"

namespace
{
constexpr uint32_t kClear = 0xFF808080u;
constexpr uint32_t kRequisition = 0xFFFEA03Eu;  // the binding's tints of the bars' strips
constexpr uint32_t kPower = 0xFF5CA6FFu;
constexpr uint32_t kRequisitionFill = 0xFFC0A040u;  // observer_player_list.uid
constexpr uint32_t kPowerFill = 0xFF40A0D0u;
constexpr uint32_t kAlly = 0xC0203858u;
constexpr uint32_t kEnemy = 0xC0582020u;

class TwoPlayers : public ObserverPlayerListServices
{
public:
    int32_t GetGameType() const override { return 4; }
    bool HasCampaign() const override { return false; }
    bool IsWatchingReplay() const override { return true; }
    std::vector<ObserverPlayerFacts> GetPlayers(const BindingUpdateContext&) const override
    {
        std::vector<ObserverPlayerFacts> players(2);
        for (size_t p = 0; p < players.size(); ++p)
        {
            players[p].present = true;
            players[p].id = 1000 + static_cast<uint32_t>(p);
            players[p].team = static_cast<int32_t>(p);
            players[p].name = p == 0 ? u"Vendrake" : u"Ashen";
        }
        players[0].resources = {1000.0f, 250.0f, 0.0f, 0.0f};  // full, half
        players[1].resources = {500.0f, 500.0f, 0.0f, 0.0f};   // half, full
        return players;
    }
    ObserverUnitFacts GetUnitInfo(const BindingUpdateContext&) const override { return {}; }
    std::u16string GetText(uint32_t) const override { return u""; }
    void HideSelectionPanel() override {}
};

// A colour's pixels in the rows top to bottom: the horizontal runs of each band of rows.
struct Band
{
    int32_t top = -1;
    int32_t bottom = -1;
    int32_t left = 1 << 30;
    int32_t right = -1;
};

class ObserverListPictureTest : public testsupport::UIPictureTest
{
protected:
    ObserverListPictureTest() : UIPictureTest({"observerlistpicture-data", "2", kClear}) {}
    void TearDown() override
    {
        m_host.reset();
        UIPictureTest::TearDown();
        ClearPanelMovieID(ObserverPlayerListPanel::kPanelSlot);
    }

    // The bands of rows holding the colour, each with the extent of its pixels.
    std::vector<Band> Bands(uint32_t colour) const
    {
        std::vector<Band> bands;
        bool inBand = false;
        for (int32_t y = 0; y < height; ++y)
        {
            bool hit = false;
            for (int32_t x = 0; x < width; ++x)
            {
                if (testsupport::Near(At(x, y), colour, 3))
                {
                    if (!inBand)
                    {
                        bands.emplace_back();
                        bands.back().top = y;
                        inBand = true;
                    }
                    hit = true;
                    bands.back().bottom = y;
                    bands.back().left = std::min(bands.back().left, x);
                    bands.back().right = std::max(bands.back().right, x);
                }
            }
            inBand = hit;
        }
        return bands;
    }

    std::unique_ptr<BindingHost> m_host;
};

TEST_F(ObserverListPictureTest, BothPlayersRowsShowTheirStocks)
{
    SFMovieManager& manager = *SFMovieManager::Instance();
    auto* panel = new ObserverPlayerListPanel();
    ASSERT_TRUE(panel->HasMovieView());
    manager.AddMovie(panel, 1);
    manager.ProcessRequestQueue();
    m_host = std::make_unique<BindingHost>(nullptr, nullptr);
    auto* binding = new BindingObserverPlayerList(m_host.get(), std::make_unique<TwoPlayers>());
    binding->SetPanelSlot(BindingObserverPlayerList::kPanelSlot);
    m_host->AddBinding(binding);
    const BindingUpdateContext context(nullptr, nullptr, nullptr, nullptr);
    for (int i = 0; i < 3; ++i)
    {
        m_host->Update(context);
        DrawFrame();
    }
    ASSERT_TRUE(binding->IsBound());
    EXPECT_EQ(binding->GetShownPlayerCount(), 2);

    // Each player's row has its bars tinted in the resource colours; the rows without a
    // player have empty bars.
    EXPECT_EQ(Bands(kRequisition).size(), 2u);
    EXPECT_EQ(Bands(kPower).size(), 2u);
    const std::vector<Band> requisition = Bands(kRequisitionFill);
    const std::vector<Band> power = Bands(kPowerFill);
    ASSERT_EQ(requisition.size(), 2u) << "one bar per player's row";
    ASSERT_EQ(power.size(), 2u);
    // The list sits at the bottom right; the rows are stacked, the first player's on top.
    EXPECT_GT(requisition[0].left, width / 2);
    EXPECT_LT(requisition[0].bottom, power[0].top) << "power under requisition";
    EXPECT_LT(power[0].bottom, requisition[1].top);
    // Requisition 1000 fills the bar, 500 half of it; power 250 of 500 likewise.
    const int32_t full = requisition[0].right - requisition[0].left + 1;
    const int32_t half = requisition[1].right - requisition[1].left + 1;
    EXPECT_GT(full, 40);
    EXPECT_NEAR(half * 2, full, 3);
    EXPECT_EQ(requisition[0].left, requisition[1].left);
    EXPECT_NEAR((power[0].right - power[0].left + 1) * 2, power[1].right - power[1].left + 1, 3);

    // The first row is the allies', the second the enemies'.
    const int32_t x = requisition[0].left - 4;
    EXPECT_TRUE(testsupport::Near(At(x, requisition[0].top), OverClear(kAlly), 4))
        << std::hex << At(x, requisition[0].top);
    EXPECT_TRUE(testsupport::Near(At(x, requisition[1].top), OverClear(kEnemy), 4))
        << std::hex << At(x, requisition[1].top);
}
}  // namespace
