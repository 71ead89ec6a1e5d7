/*
 * Runs the loading list's profile and mod set-up steps directly and checks what each leaves in the
 * shared instance it works on. The profile tests get a new PlayerProfileMan over an emptied
 * temporary folder, so they differ only in what exists before the step. The mod set-up test
 * installs its own ModSetup as the instance and puts the previous one back at the end.
 */
#include "game/game/src/frontend/scaleformfrontend/loadingscreenhelper.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/base/utf.h"
#include "game/game/src/app/profile/playerprofile.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/gamemod/mod/modsetup.h"

namespace
{
class ProfileStepTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = std::filesystem::temp_directory_path() /
                   ("afl2_profilestep_" + std::to_string(::getpid()));
        // Process ids are reused, so a folder left by an interrupted run could otherwise bring old
        // profiles into a test that counts from zero.
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        ASSERT_TRUE(PlayerProfileMan::Create(m_folder.string() + "/"));
    }
    void TearDown() override
    {
        PlayerProfileMan::Destroy();
        std::filesystem::remove_all(m_folder);
    }
    std::filesystem::path m_folder;
};

TEST_F(ProfileStepTest, WithoutProfilesOneNamedAfterTheComputerIsMadeAndSelected)
{
    PlayerProfileMan* profiles = PlayerProfileMan::Instance();
    ASSERT_EQ(profiles->GetProfileCount(), 0u);
    EXPECT_EQ(FEHelpers::LoadingScreenHelper::PlayerProfile(), InitList::Done);
    ASSERT_EQ(profiles->GetProfileCount(), 1u);
    ASSERT_TRUE(profiles->HasCurrentProfile());

    char host[256] = {};
    // The last byte of the zeroed buffer is held back, so the name stays terminated even when it
    // fills the rest.
    ASSERT_EQ(::gethostname(host, sizeof(host) - 1), 0);
    std::u16string expected = base::Utf8ToUtf16(host);
    // A host name of 20 characters is expected as its first 16; the minimum keeps a shorter one
    // from being padded with zeros.
    expected.resize(std::min<size_t>(expected.size(), 16));
    EXPECT_EQ(profiles->GetProfileName(0), expected);
    EXPECT_LE(profiles->GetProfileName(0).size(), PlayerProfile::kMaxNameLength);
}

TEST_F(ProfileStepTest, AnExistingProfileIsSelectedAndNoneIsAdded)
{
    PlayerProfileMan* profiles = PlayerProfileMan::Instance();
    ASSERT_TRUE(profiles->CreateProfile(u"Lyra"));
    EXPECT_EQ(FEHelpers::LoadingScreenHelper::PlayerProfile(), InitList::Done);
    EXPECT_EQ(profiles->GetProfileCount(), 1u);
    ASSERT_TRUE(profiles->HasCurrentProfile());
    EXPECT_EQ(profiles->GetCurrentProfile()->GetName(), u"Lyra");
}
// Back from a match the loading list keeps the mod set-up (the post-game screen reads its
// players); any other start resets it.
TEST(ModSetupStepTest, TheStepAfterAMatchKeepsTheSetUpAndTheOtherResetsIt)
{
    ModSetup setup;
    ModSetup* const before = ModSetup::Instance();
    ModSetup::SetInstance(&setup);
    setup.SetSlotCount(2);
    setup.SetSlotName(1, u"Bob");
    EXPECT_EQ(FEHelpers::LoadingScreenHelper::ModSetupKeep(), InitList::Done);
    ASSERT_EQ(setup.GetRecord().slots.size(), 2u);
    // Runs second because it empties the slots by which the keeping step is checked.
    EXPECT_EQ(FEHelpers::LoadingScreenHelper::ModSetupCreate(), InitList::Done);
    EXPECT_TRUE(setup.GetRecord().slots.empty());
    ModSetup::SetInstance(before);
}
}  // namespace
