// The game mod's start-up: the "ModInit" managers in order, the floating-point check of the
// blueprint load, a mod without tuning blueprints, the blueprint access the start-up installs,
// and the Lua library sets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/platform/fpu.h"
#include "engine/util/dcakey.h"
#include "engine/util/dictionary.h"
#include "engine/velloc/lualibman.h"
#include "engine/velloc/lualibrary.h"
#include "engine/velloc/velloc.h"
#include "game/game/src/app/initlist/initlistmanager.h"
#include "game/gamemod/mod/gamemodstatics.h"
#include "game/gamemod/mod/modlualibraries.h"
#include "game/gamemod/mod/modmanagers.h"
#include "game/gamemod/mod/modstartup.h"
#include "game/gamemod/mod/voicechatmanager.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/animator/animatorvariablekeys.h"
#include "game/gamemod/simulation/propertybags/blueprintaccessimpl.h"
#include "game/gamemod/simulation/states/stateanimatorkeys.h"
#include "game/gamemod/simulation/states/statecreators.h"
#include "support/tempfolder.h"
#include "support/tracelines.h"

namespace
{
using testsupport::TraceLines;

// The blueprint alias "Attrib" over a folder for one test.
class ModStartUp : public ::testing::Test
{
protected:
    void TearDown() override
    {
        ModManagers::ShutDown();
        fs::FilePath::RemoveAlias("Attrib");
    }
    void UseFolder(const std::string& folder)
    {
        fs::FilePath::AddAlias("Attrib", "folder", folder, 0);
    }
    static std::string SampleData()
    {
        const char* source = std::getenv("AFL2_SOURCE_DIR");
        return source == nullptr ? std::string() : std::string(source) + "/data/GameAssets/Data";
    }

    // A blueprint folder with the sample's family tables and no blueprint group.
    std::string NoTuningFolder()
    {
        const std::string families = SampleData() + "/Simulation/Attrib/attributes.attr";
        m_folder.Write("Simulation/Attrib/attributes.attr", testsupport::ReadFile(families));
        return m_folder.Path();
    }

    // The sample's blueprints copied into the test's folder.
    void CopySample()
    {
        const std::filesystem::path sample =
            std::filesystem::path(SampleData()) / "Simulation/Attrib";
        for (const auto& entry : std::filesystem::recursive_directory_iterator(sample))
        {
            if (entry.is_regular_file())
            {
                const std::string relative =
                    std::filesystem::relative(entry.path(), sample).string();
                m_folder.Write("Simulation/Attrib/" + relative,
                               testsupport::ReadFile(entry.path().string()));
            }
        }
    }

    testsupport::TempFolder m_folder;
};

TEST_F(ModStartUp, LoadsTheTenManagersInOrderAndRegistersOnce)
{
    ASSERT_FALSE(SampleData().empty());
    UseFolder(SampleData());
    ASSERT_TRUE(ModManagers::StartUp());
    const InitList::Manager* list = ModManagers::GetList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetName(), "ModInit");
    const std::vector<std::string> expected = {"Family Manager",
                                               "ModifierManager",
                                               "ActionInfoManager",
                                               "ModTerrainDeformation",
                                               "TerrainDeformManager",
                                               "Property Bag Manager",
                                               "ModEBP",
                                               "StatLogging",
                                               "DestinationFormation",
                                               "VoiceChatManager"};
    ASSERT_EQ(list->GetEntryCount(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(list->GetEntryName(i), expected[i]);
        EXPECT_EQ(list->GetEntryWeight(i), 1.0f);
    }
    EXPECT_EQ(GameModStatics::GetDcaKeys().fowReveal, dca::GetKey("UI/FOW_Reveal"));
    EXPECT_NE(GameModStatics::GetDcaKeys().triggerWeaponHit, dca::Key::INVALID);
    // The squad state creators, in their fixed order, once each.
    const std::span<const SquadStateCreator* const> squadList = GetSquadStateCreatorList();
    const std::vector<const SquadStateCreator*> states(squadList.begin(), squadList.end());
    EXPECT_EQ(StateCreatorRegistry::GetSquadCreators(), states);
    EXPECT_EQ(StateCreatorRegistry::GetEntityCreators().size(), GetEntityStateCreatorList().size());
    // The states' animator keys, and the bag kinds of other subsystems they rely on.
    EXPECT_EQ(StateAnimatorKeys::Get().syncKillAttach, dca::GetKey("System\\sync_kill\\attach"));
    // The keys the extensions write into their animators, numbered tables in their order, and
    // "G" of the string dictionary.
    const AnimatorVariableKeys& variables = AnimatorVariableKeys::Get();
    const std::pair<dca::Key, const char*> texts[] = {
        {variables.wargearQuality, "wargear_quality"},
        {variables.wargearQualityNone, "none"},
        {variables.qualities[0], "common"},
        {variables.qualities[3], "legendary"},
        {variables.consumableType, "type_consumable"},
        {variables.consumables[0], "none"},
        {variables.consumables[5], "grenades"},
        {variables.consumables[6], "scout_supplies"},
        {variables.soldierRole, "Soldier_Role"},
        {variables.soldierRoles[0], "Soldier"},
        {variables.soldierRoles[1], "Sergeant"},
    };
    for (const auto& [key, text] : texts)
    {
        EXPECT_EQ(key, dca::GetKey(text)) << text;
    }
    EXPECT_EQ(variables.colourChannelG, Dictionary::Instance().GetKey("G"));
    EXPECT_NE(variables.colourChannelG, Dictionary::Key::INVALID);
    EXPECT_TRUE(CheckStateBagKinds());
    // A second start-up registers nothing twice and loads again.
    ASSERT_TRUE(ModManagers::StartUp());
    EXPECT_TRUE(ModManagers::AreLoaded());
    EXPECT_EQ(StateCreatorRegistry::GetSquadCreators(), states);
    EXPECT_EQ(StateCreatorRegistry::GetUseCount(GetSquadStateMoveCreator()), 1);
    // The voice-chat manager lives from its load step to its unload step.
    EXPECT_NE(VoiceChatManager::Instance(), nullptr);
    // The sample blueprints' action descriptions are owned by the registry until shutdown.
    EXPECT_GT(ActionInfoRegistry::Global().GetCount(), 0u);
    ModManagers::ShutDown();
    EXPECT_EQ(VoiceChatManager::Instance(), nullptr);
    EXPECT_EQ(ActionInfoRegistry::Global().GetCount(), 0u);
}

TEST_F(ModStartUp, WithoutATuningGroupFails)
{
    UseFolder(NoTuningFolder());
    TraceLines tuning("MOD -- Failed to load tuning file!  The game will not be playable!");
    EXPECT_FALSE(ModManagers::StartUp());
    EXPECT_EQ(tuning.Count(), 1u);
    EXPECT_FALSE(ModManagers::AreLoaded());
}

// The wargear tuning's drop entity must carry a wargear drop bag: the sample mod with the bag
// taken off its drop entity fails to load, and the start-up says why.
TEST_F(ModStartUp, ADropEntityWithoutItsDropBagFailsTheModLoad)
{
    ASSERT_FALSE(SampleData().empty());
    CopySample();
    const std::string drop = "Simulation/Attrib/EBPs/neutral/wargear_drop.attr";
    const std::string text = testsupport::ReadFile(m_folder / drop);
    const size_t bag = text.find("wargear_drop_ext");
    ASSERT_NE(bag, std::string::npos);
    m_folder.Write(drop, text.substr(0, bag) + "health_ext = {}\n");
    UseFolder(m_folder.Path());
    TraceLines failure("MOD -- ");
    EXPECT_FALSE(ModManagers::StartUp());
    EXPECT_FALSE(ModManagers::AreLoaded());
    EXPECT_EQ(failure.Count("The blueprints have 1 errors"), 1u);
    EXPECT_EQ(failure.Count("GAME wargear drop entity ebps\\neutral\\wargear_drop must have a "
                            "wargeardrop extension."),
              1u);
}

// A damaged tuning blueprint, in either form, fails the mod load with the file named like any
// other damaged blueprint: the bags that read the tuning do not stop the program on it.
TEST_F(ModStartUp, ADamagedTuningBlueprintFailsTheModLoadNamingTheFile)
{
    ASSERT_FALSE(SampleData().empty());
    CopySample();
    const std::string text = "Simulation/Attrib/Tuning/tuning.attr";
    const std::string whole = testsupport::ReadFile(m_folder / text);
    const struct
    {
        const char* file;
        std::string bytes;
        const char* named;
    } cases[] = {
        {"Simulation/Attrib/Tuning/tuning.attr", whole.substr(0, whole.size() / 2),
         "Tuning\\tuning.attr:"},
        {"Simulation/Attrib/Tuning/tuning.attrb", "AFL2CHNK garbage", "Tuning\\tuning.attrb: "},
    };
    UseFolder(m_folder.Path());
    for (const auto& damaged : cases)
    {
        SCOPED_TRACE(damaged.file);
        std::filesystem::remove(m_folder / text);
        m_folder.Write(damaged.file, damaged.bytes);
        TraceLines failure("MOD -- ");
        EXPECT_FALSE(ModManagers::StartUp());
        EXPECT_FALSE(ModManagers::AreLoaded());
        EXPECT_EQ(failure.Count("The blueprints have 1 errors"), 1u);
        EXPECT_EQ(failure.Count(damaged.named), 1u);
        std::filesystem::remove(m_folder / damaged.file);
    }
}

TEST_F(ModStartUp, ResetsTheFloatingPointStateOnlyWhenChanged)
{
    const Plat::Fpu::State wanted = Plat::Fpu::Wanted();
    struct Case
    {
        const char* name;
        uint32_t mxcsrBits;  // set on top of the wanted state
        int traces;
    };
    const Case cases[] = {
        {"wanted", 0, 0},
        {"flush-to-zero", 0x8000, 1},
        {"denormals-are-zero", 0x0040, 1},
        {"round toward zero", 0x6000, 1},
    };
    UseFolder(NoTuningFolder());
    for (const Case& c : cases)
    {
        Plat::Fpu::State state = wanted;
        state.mxcsr |= c.mxcsrBits;
        Plat::Fpu::Write(state);
        TraceLines reset("GAME -- Resetting fp control word.");
        EXPECT_FALSE(ModManagers::StartUp());  // no tuning: the check ran before
        EXPECT_EQ(reset.Count(), static_cast<size_t>(c.traces)) << c.name;
        EXPECT_EQ(Plat::Fpu::Read().mxcsr & 0xFFC0u, wanted.mxcsr & 0xFFC0u) << c.name;
    }
}

TEST(ModStartupAndEnd, InstallTheBlueprintAccessOverTheDatabaseForTheModsLifetime)
{
    const auto installed = []
    { return dynamic_cast<const BlueprintAccessImpl*>(&BlueprintAccess::Instance()) != nullptr; };
    EXPECT_FALSE(installed());
    ModStartup::Begin("english");
    EXPECT_TRUE(installed());
    ModStartup::End();
    EXPECT_FALSE(installed());
}

// Records the order in which a state installs the libraries.
struct NamedLibrary : LuaLibrary
{
    NamedLibrary(const char* name, std::vector<std::string>& log) : name(name), log(log)
    {
        LuaLibMan::AddLibrary(name, this);
    }
    ~NamedLibrary() override { LuaLibMan::RemLibrary(name, this); }
    bool Register(Velloc&) override
    {
        log.emplace_back(name);
        return true;
    }
    const char* name;
    std::vector<std::string>& log;
};

TEST(ModLuaLibraries, SetsRegisterInTheirOrderAndSkipMissingLibraries)
{
    std::vector<std::string> log;
    NamedLibrary statlogging("statlogging", log);
    NamedLibrary wargear("wargear", log);
    NamedLibrary modfow("modfow", log);
    NamedLibrary familymanager("familymanager", log);
    NamedLibrary modworld("modworld", log);
    Velloc state("test");
    EXPECT_EQ(ModLuaLibraries::RegisterSet(state, ModLuaLibraries::GetPostSimulationSet()), 3);
    EXPECT_EQ(ModLuaLibraries::RegisterModLuaLibraries(state), 2);
    EXPECT_EQ(log, (std::vector<std::string>{"statlogging", "modfow", "wargear", "modworld",
                                             "familymanager"}));
    EXPECT_EQ(ModLuaLibraries::GetPostSimulationSet().size(), 18u);
    EXPECT_STREQ(ModLuaLibraries::GetPostSimulationSet()[12], "debugrender");
    EXPECT_EQ(ModLuaLibraries::DeRegisterModLuaLibraries(state), 2);
    EXPECT_FALSE(state.IsLibraryRegistered("modworld"));
    EXPECT_EQ(ModLuaLibraries::DeRegisterSet(state, ModLuaLibraries::GetPostSimulationSet()), 3);
}
}  // namespace
