// The HUD's binding creation table walked through test creators, the input order it gives, and
// the constant keys of the bindings.
#include "game/gamemodui/bindings/bindingfactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/input.h"
#include "game/gamemodui/bindings/binding.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/modinputbinder.h"

namespace
{
using Log = std::vector<std::string>;

// Stands in for a binding class of the table; logs its Execute by class (and control group).
class FakeBinding : public Binding
{
public:
    FakeBinding(BindingHost* host, Log* log, std::string name)
        : Binding(host), m_log(log), m_name(std::move(name))
    {
    }
    using Binding::SetHotkey;

    void Execute(const BindingUpdateContext&) override { m_log->push_back(m_name); }
    bool OnInput(const Plat::InputEvent*) override { return consumes; }

    const std::string& GetName() const { return m_name; }
    bool consumes = false;

private:
    Log* m_log;
    std::string m_name;
};

class FakeManager : public Binding, public BindingExtraButtonOwner
{
public:
    explicit FakeManager(BindingHost* host) : Binding(host) {}
    void AddExtraButton(std::unique_ptr<Binding> button) override
    {
        buttons.push_back(std::move(button));
    }
    std::vector<std::unique_ptr<Binding>> buttons;
};

std::string NameOf(const BindingRow& row)
{
    std::string name = row.className;
    if (row.controlGroup >= 0)
    {
        name += " " + std::to_string(row.controlGroup) + " " + std::to_string(row.controlGroupKind);
    }
    return name;
}

// A creator of fakes that listen to the "retreat" key.
BindingCreatorRegistry::Creator Fake(Log* log, bool consumes = false)
{
    return [log, consumes](BindingHost& host, const BindingRow& row)
    {
        auto binding = std::make_unique<FakeBinding>(&host, log, NameOf(row));
        binding->SetHotkey("retreat");
        binding->consumes = consumes;
        return std::unique_ptr<Binding>(std::move(binding));
    };
}

std::vector<int32_t> NumbersExcept(std::vector<int32_t> skipped)
{
    std::vector<int32_t> numbers;
    for (int32_t n = 1; n <= static_cast<int32_t>(kBindingRowCount); ++n)
    {
        if (std::find(skipped.begin(), skipped.end(), n) == skipped.end())
        {
            numbers.push_back(n);
        }
    }
    return numbers;
}

class BindingFactoryTest : public ::testing::Test
{
protected:
    void SetUp() override { Plat::Input::Shutdown(); }
    void TearDown() override { Plat::Input::Shutdown(); }

    Log log;
    ModInputBinder binder;
    BindingHost host{&binder, nullptr};
    BindingUpdateContext context{nullptr, nullptr, nullptr, nullptr};
};

TEST(BindingRowsTest, TheTableListsEveryBindingInCreationOrder)
{
    const auto rows = GetBindingRows();
    ASSERT_EQ(rows.size(), 108u);
    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ(rows[i].number, static_cast<int32_t>(i) + 1);
        EXPECT_EQ(FindBindingRow(rows[i].number), &rows[i]);
    }
    EXPECT_EQ(FindBindingRow(0), nullptr);
    EXPECT_EQ(FindBindingRow(109), nullptr);

    struct Case
    {
        int32_t number;
        std::string className;
        int32_t slot;
        BindingHostField field;
    };
    const Case cases[] = {
        {1, "BindingPortrait", 0, BindingHostField::Portrait},
        {3, "BindingAbilityButtonManager", -1, BindingHostField::AbilityButtonManager},
        {8, "BindingResources", 0, BindingHostField::Resources},
        {23, "BindingCloseButton", 3, BindingHostField::None},
        {37, "BindingConcedeMatch", 64, BindingHostField::ConcedeMatch},
        {48, "BindingPlaybackPanel", 54, BindingHostField::PlaybackPanel},
        {66, "BindingInGameMessageBoxManager", 68, BindingHostField::InGameMessageBox},
        {76, "BindingPressDemoSplashScreen", 65, BindingHostField::PressDemoSplashScreen},
        {78, "BindingOverwatch", -1, BindingHostField::None},
        {108, "BindingControlGroup", -1, BindingHostField::None},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.number);
        const BindingRow& row = *FindBindingRow(c.number);
        EXPECT_EQ(row.className, c.className);
        EXPECT_EQ(row.panelSlot, c.slot);
        EXPECT_EQ(row.hostField, c.field);
    }
    EXPECT_EQ(FindBindingRow(9)->refreshInterval, 1000);
    EXPECT_STREQ(FindBindingRow(21)->buttonPath, "/btn_resume");
    EXPECT_STREQ(FindBindingRow(4)->buttonPath, "/ability_btn%02i");

    // The menu movie's bindings, the three extra command buttons, every host field once.
    std::vector<int32_t> menu;
    std::vector<int32_t> extras;
    std::vector<int> fieldUses(static_cast<size_t>(BindingHostField::Count), 0);
    for (const BindingRow& row : rows)
    {
        if (row.registration == BindingRegistration::AbilityButtonExtra)
        {
            extras.push_back(row.number);
        }
        if (row.panelSlot == 3)
        {
            menu.push_back(row.number);
        }
        ++fieldUses[static_cast<size_t>(row.hostField)];
    }
    EXPECT_EQ(menu, (std::vector<int32_t>{19, 20, 21, 22, 23, 24, 25, 26, 27, 31, 32}));
    EXPECT_EQ(extras, (std::vector<int32_t>{4, 5, 6}));
    for (size_t field = 1; field < fieldUses.size(); ++field)
    {
        EXPECT_EQ(fieldUses[field], 1) << "host field " << field;
    }
}

TEST(BindingRowsTest, ThirtyControlGroupsCloseTheTableGroupByGroup)
{
    const auto rows = GetBindingRows();
    int32_t count = 0;
    for (const BindingRow& row : rows)
    {
        if (std::string(row.className) != "BindingControlGroup")
        {
            continue;
        }
        const int32_t index = row.number - 79;
        EXPECT_EQ(row.controlGroup, index / 3) << row.number;
        EXPECT_EQ(row.controlGroupKind, index % 3) << row.number;
        ++count;
    }
    EXPECT_EQ(count, 30);
    EXPECT_EQ(rows.back().controlGroup, 9);
    EXPECT_EQ(rows.back().controlGroupKind, 2);
}

TEST_F(BindingFactoryTest, OnlyClassesWithACreatorAreMadeInTableOrderWithSlotAndHostField)
{
    BindingCreatorRegistry creators;
    creators.Register("BindingMiniMap", Fake(&log));
    creators.Register("BindingConcedeMatch", Fake(&log));
    creators.Register("BindingNotInTheTable", Fake(&log));

    const BindingCreationReport report = CreateBindingsFrom(host, creators);

    EXPECT_EQ(report.created, (std::vector<int32_t>{37, 65}));
    EXPECT_EQ(report.leftOut, NumbersExcept({37, 65}));
    const auto& bindings = host.GetBindings();
    ASSERT_EQ(bindings.size(), 2u);
    EXPECT_EQ(static_cast<FakeBinding*>(bindings[0])->GetName(), "BindingConcedeMatch");
    EXPECT_EQ(bindings[0]->GetPanelSlot(), 64);
    EXPECT_EQ(bindings[1]->GetPanelSlot(), 5);
    EXPECT_EQ(host.GetFieldBinding(BindingHostField::ConcedeMatch), bindings[0]);
    EXPECT_EQ(host.GetFieldBinding(BindingHostField::MiniMap), bindings[1]);
    EXPECT_EQ(host.GetFieldBinding(BindingHostField::Portrait), nullptr);
}

TEST_F(BindingFactoryTest, ExtraCommandButtonsGoToTheManagerAndAreLeftOutWithoutIt)
{
    BindingCreatorRegistry creators;
    creators.Register("BindingUnloadButton", Fake(&log));
    creators.Register("BindingCancelBuildButton",
                      [](BindingHost&, const BindingRow&)
                      {
                          return std::unique_ptr<Binding>();  // a creator that makes nothing
                      });
    {
        BindingHost alone(&binder, nullptr);
        const BindingCreationReport report = CreateBindingsFrom(alone, creators);
        EXPECT_TRUE(report.created.empty());
        EXPECT_TRUE(alone.GetBindings().empty());
    }

    creators.Register<FakeManager>("BindingAbilityButtonManager");
    const BindingCreationReport report = CreateBindingsFrom(host, creators);
    EXPECT_EQ(report.created, (std::vector<int32_t>{3, 4}));
    ASSERT_EQ(host.GetBindings().size(), 1u);
    auto* manager = dynamic_cast<FakeManager*>(host.GetBindings()[0]);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(host.GetFieldBinding(BindingHostField::AbilityButtonManager), manager);
    ASSERT_EQ(manager->buttons.size(), 1u);
    EXPECT_EQ(manager->buttons[0]->GetPanelSlot(), 0);
}

// The classes the game has today; the rest of the table is left out. The names go to the test
// record.
TEST_F(BindingFactoryTest, TheGamesCreatorsMakeWhatExistsAndNameTheRest)
{
    const BindingCreationReport report =
        CreateBindingsFrom(host, BindingCreatorRegistry::Default());
    std::vector<int32_t> all = report.created;
    all.insert(all.end(), report.leftOut.begin(), report.leftOut.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, NumbersExcept({}));
    EXPECT_TRUE(std::is_sorted(report.leftOut.begin(), report.leftOut.end()));
    std::string names;
    for (const int32_t number : report.leftOut)
    {
        names += std::to_string(number) + " " + FindBindingRow(number)->className + "; ";
    }
    RecordProperty("left_out", names);

    // A second creation on the same host makes nothing more.
    host.CreateBindings();
    const size_t made = host.GetBindings().size();
    host.CreateBindings();
    EXPECT_EQ(host.GetBindings().size(), made);
}

// A key event goes from the portrait down to control group (9, 2); hot keys consume nothing, so
// every matching binding queues its Execute in that order, until one consumes.
TEST_F(BindingFactoryTest, KeysReachBindingsFromThePortraitToTheLastControlGroup)
{
    ASSERT_TRUE(binder.LoadKeyText(R"(bindings = { retreat = "R" })", "keys"));
    Log expected = {"BindingPortrait", "BindingHalt"};
    for (int32_t group = 0; group < 10; ++group)
    {
        for (int32_t kind = 0; kind < 3; ++kind)
        {
            expected.push_back("BindingControlGroup " + std::to_string(group) + " " +
                               std::to_string(kind));
        }
    }
    for (const bool haltConsumes : {false, true})
    {
        SCOPED_TRACE(haltConsumes);
        BindingCreatorRegistry creators;
        creators.Register("BindingControlGroup", Fake(&log));
        creators.Register("BindingHalt", Fake(&log, haltConsumes));
        creators.Register("BindingPortrait", Fake(&log));
        BindingHost keys(&binder, nullptr);
        CreateBindingsFrom(keys, creators);
        keys.Update(context);

        Plat::InputEvent event;
        event.type = Plat::InputEvent_KeyPress;
        event.device = Plat::InputDevice_Keyboard;
        event.key = Plat::Key_R;
        EXPECT_EQ(keys.OnInput(&event), haltConsumes);
        keys.ProcessPending(context);
        EXPECT_EQ(std::exchange(log, {}),
                  haltConsumes ? Log(expected.begin(), expected.begin() + 2) : expected);
    }
}

TEST(BindingConstantsTest, ShortCodesPackThreeLowerCaseCharacters)
{
    const auto pack = [](char a, char b, char c)
    {
        return static_cast<int32_t>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b) << 8 |
                                    static_cast<uint32_t>(c) << 16);
    };
    struct Case
    {
        const char* text;
        int32_t code;
    };
    const Case cases[] = {
        {"out", pack('o', 'u', 't')},     {"die", pack('d', 'i', 'e')},
        {"veh", pack('v', 'e', 'h')},     {"", -1},
        {"vehicle", pack('v', 'e', 'h')}, {"DiE", pack('d', 'i', 'e')},
        {"ab", pack('a', 'b', '\0')},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(PackBindingShortCode(c.text), c.code) << c.text;
    }
    const BindingConstants& constants = GetBindingConstants();
    EXPECT_EQ(constants.stateOut, pack('o', 'u', 't'));
    EXPECT_EQ(constants.stateDie, pack('d', 'i', 'e'));
    EXPECT_EQ(constants.stateVehicle, pack('v', 'e', 'h'));
}

TEST(BindingConstantsTest, KeysAreMadeOnceAndARepeatedTextGivesTheSameKey)
{
    const BindingConstants& constants = GetBindingConstants();
    EXPECT_EQ(&GetBindingConstants(), &constants);
    ASSERT_EQ(constants.clipPaths.size(), GetBindingClipPathTexts().size());
    ASSERT_EQ(constants.events.size(), GetBindingEventTexts().size());
    ASSERT_EQ(constants.settings.size(), GetBindingSettingTexts().size());
    ASSERT_EQ(constants.cursors.size(), GetBindingCursorTexts().size());

    const auto texts = GetBindingClipPathTexts();
    for (size_t i = 0; i < texts.size(); ++i)
    {
        EXPECT_EQ(constants.clipPaths[i], Dictionary::Instance().GetKey(texts[i])) << texts[i];
        EXPECT_NE(constants.clipPaths[i], Dictionary::Key::INVALID);
    }
    const Dictionary::Key accessory = constants.Find("/wargear/panel/equipped_accessory");
    EXPECT_EQ(accessory, constants.clipPaths[38]);
    EXPECT_EQ(accessory, constants.clipPaths[39]);
    EXPECT_EQ(constants.cursors[0], constants.cursors[1]);  // "ablty" twice
    EXPECT_EQ(constants.Find("CameraPanAcc"), Dictionary::Instance().GetKey("CameraPanAcc"));
    EXPECT_EQ(constants.Find("not_a_constant"), Dictionary::Key::INVALID);
    EXPECT_EQ(constants.objectiveArrow, dca::GetKey("UI/objective_arrow_00"));
    EXPECT_NE(constants.objectiveArrowTerrain, constants.objectiveArrow);
}
}  // namespace
