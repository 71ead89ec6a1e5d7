// The command-card button base: the state images its icon's folder gives, the hot key it
// shows by row and key mode, the count badge, a press during another button's targeting, and
// the ground indicators it keeps in the host's outline list.
#include "game/gamemodui/bindings/bindingcommandbutton.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "commandcardfixture.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "game/gamemodui/areaoutline.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfwidget.h"
#include "hudbindingtestkit.h"

namespace
{
using commandcardtest::CommandCardFixture;

// A button of the ability row (or another) with an icon and a key-binding name of the test's.
class IconButton : public BindingCommandButton
{
public:
    IconButton(BindingHost* host, int32_t slot, const char* format = kAbilityRowFormat)
        : BindingCommandButton(slot, host, format)
    {
        SetPanelSlot(SelectionPanel::kPanelSlot);
    }
    bool Bind() override { return SetupButton(icon.c_str()); }
    const char* GetHotkeyName() const override { return hotkey; }
    void Execute(const BindingUpdateContext& /*context*/) override { ++executed; }
    void EndTargeting() override
    {
        ++targetingEnded;
        BindingCommandButton::EndTargeting();
    }

    std::string icon = "icon_abilities/smoke/icon";
    const char* hotkey = nullptr;
    int executed = 0;
    int targetingEnded = 0;
};

class CommandButtonTest : public CommandCardFixture
{
protected:
    void Attach(IconButton& button) { BindingHost::UpdateActivity(button, *context); }
    // The last image loaded into a state clip of the button ("" unloads); "-" for none.
    std::string LastImage(const std::string& clip, const char* state) const
    {
        const auto calls =
            hudbindingtest::RecordedCalls(*view, "Receive_LoadMovie", clip + state + "/image");
        return calls.empty() || calls.back().empty() ? "-" : calls.back()[0].GetString();
    }
    size_t TextCalls(const std::string& clip) const
    {
        return hudbindingtest::RecordedCalls(*view, "Receive_SetText", clip).size();
    }
};

TEST_F(CommandButtonTest, StateImagesComeFromTheIconsFolder)
{
    struct Case
    {
        const char* icon;
        const char* toggled;
        const char* over;
        const char* down;
    };
    const Case cases[] = {
        {"icon_abilities/smoke/icon", "img://icon_abilities/smoke/state_toggled_on",
         "img://icon_abilities/smoke/state_over", "img://icon_abilities/smoke/state_down"},
        // The later separator of either kind ends the folder.
        {"ui/icons\\abilities\\jump", "img://ui/icons\\abilities/state_toggled_on",
         "img://ui/icons\\abilities/state_over", "img://ui/icons\\abilities/state_down"},
        {"ui\\icons/jump/other_name", "img://ui\\icons/jump/state_toggled_on",
         "img://ui\\icons/jump/state_over", "img://ui\\icons/jump/state_down"},
        // No folder: states 1 to 3 are empty.
        {"plain_icon", "", "", ""},
    };
    int32_t slot = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.icon);
        IconButton button(&host, slot);
        button.icon = c.icon;
        Attach(button);
        ASSERT_NE(button.GetButton(), nullptr);
        const std::string clip = button.GetClipPath();
        EXPECT_EQ(LastImage(clip, "/up"), std::string("img://") + c.icon);
        EXPECT_EQ(LastImage(clip, "/toggled_on"), c.toggled);
        EXPECT_EQ(LastImage(clip, "/over"), c.over);
        EXPECT_EQ(LastImage(clip, "/down"), c.down);
        BindingHost::ForceUnbind(button);
        ++slot;
    }
}

TEST_F(CommandButtonTest, GridKeysReplaceTheBindingNameOnlyInTheAbilityRow)
{
    ASSERT_TRUE(binder.LoadKeyText(R"(bindings = {
        unload = "U",
        grid_keys = { AB_key_1 = "Q", AB_key_3 = "E" },
    })",
                                   "keys"));
    struct Case
    {
        bool grid;
        const char* format;
        int32_t slot;
        const char* shown;  // the hot-key text, or null when the frame is hidden
    };
    const Case cases[] = {
        {false, BindingCommandButton::kAbilityRowFormat, 0, "U"},
        {true, BindingCommandButton::kAbilityRowFormat, 0, "Q"},
        {true, BindingCommandButton::kAbilityRowFormat, 2, "E"},
        // The grid has no key for this slot: the binding name is not consulted.
        {true, BindingCommandButton::kAbilityRowFormat, 1, nullptr},
        {true, BindingCommandButton::kGlobalRowFormat, 0, "U"},
        {false, BindingCommandButton::kGlobalRowFormat, 2, "U"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.format) + " slot " + std::to_string(c.slot) +
                     (c.grid ? " grid" : ""));
        binder.SetGridKeys(c.grid);
        IconButton button(&host, c.slot, c.format);
        button.hotkey = "unload";
        Attach(button);
        ASSERT_NE(button.GetHotkeyClip(), nullptr);
        ASSERT_NE(button.GetHotkeyText(), nullptr);
        if (c.shown == nullptr)
        {
            EXPECT_FALSE(button.GetHotkeyClip()->IsVisible());
        }
        else
        {
            EXPECT_TRUE(button.GetHotkeyClip()->IsVisible());
            const auto texts = hudbindingtest::RecordedCalls(
                *view, "Receive_SetText", button.GetClipPath() + "/hotkey/hotkey_text");
            ASSERT_FALSE(texts.empty());
            std::u16string expected;
            for (const char* p = c.shown; *p != '\0'; ++p)
            {
                expected.push_back(static_cast<char16_t>(*p));
            }
            EXPECT_EQ(texts.back()[0].GetStringW(), expected);
        }
        BindingHost::ForceUnbind(button);
    }
}

TEST_F(CommandButtonTest, AHotKeyWithoutDisplayTextOrNameHidesItsFrame)
{
    ASSERT_TRUE(binder.LoadKeyText(R"(bindings = { unload = "U" })", "keys"));
    struct Case
    {
        const char* name;
    };
    // A name the binder does not know gives a record without text; no name and "" give none.
    const Case cases[] = {{"no_such_binding"}, {nullptr}, {""}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
        IconButton button(&host, 3);
        button.hotkey = c.name;
        Attach(button);
        ASSERT_NE(button.GetHotkeyClip(), nullptr);
        EXPECT_FALSE(button.GetHotkeyClip()->IsVisible());
        ASSERT_FALSE(button.GetHotkeys().empty());
        EXPECT_FALSE(button.GetHotkeys().front().IsSet());
        BindingHost::ForceUnbind(button);
    }
}

TEST_F(CommandButtonTest, APressEndsAnotherButtonsTargetingBeforeQueueing)
{
    IconButton targeting(&host, 0);
    IconButton pressed(&host, 1);
    Attach(targeting);
    Attach(pressed);
    host.SetTargetingBinding(&targeting);
    ASSERT_EQ(host.GetTargetingBinding(), &targeting);

    pressed.OnPressed(pressed.GetButton(), "");
    EXPECT_EQ(host.GetTargetingBinding(), nullptr);
    EXPECT_EQ(targeting.targetingEnded, 1);
    EXPECT_EQ(host.GetPendingCallCount(), 1u);
    EXPECT_EQ(pressed.executed, 0);  // queued, not run
    host.RunPendingCalls(*context);
    EXPECT_EQ(pressed.executed, 1);

    // A press that carries an argument of its own does nothing.
    host.SetTargetingBinding(&targeting);
    pressed.OnPressed(pressed.GetButton(), "7");
    EXPECT_EQ(host.GetTargetingBinding(), &targeting);
    EXPECT_EQ(host.GetPendingCallCount(), 0u);
}

TEST_F(CommandButtonTest, SetCountWritesOnlyAChangedNumber)
{
    IconButton button(&host, 4);
    Attach(button);
    const std::string clip = button.GetClipPath() + "/count/count_text";
    // Binding writes 0 (after the text's own reset when it is bound).
    const auto written = hudbindingtest::RecordedCalls(*view, "Receive_SetText", clip);
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back()[0].GetStringW(), u"0");
    EXPECT_EQ(button.GetShownCount(), 0);
    const size_t base = TextCalls(clip);
    ASSERT_NE(button.GetCountClip(), nullptr);
    EXPECT_FALSE(button.GetCountClip()->IsVisible());

    struct Case
    {
        int32_t count;
        size_t calls;
    };
    const Case cases[] = {{0, 0u}, {3, 1u}, {3, 1u}, {12, 2u}, {0, 3u}, {0, 3u}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.count);
        button.SetCount(c.count);
        EXPECT_EQ(TextCalls(clip) - base, c.calls);
        EXPECT_EQ(button.GetShownCount(), c.count);
    }
    // Unbound, nothing is written and nothing remembered.
    BindingHost::ForceUnbind(button);
    const size_t unbound = TextCalls(clip);
    button.SetCount(5);
    EXPECT_EQ(TextCalls(clip), unbound);
    EXPECT_EQ(button.GetShownCount(), 0);
}

TEST_F(CommandButtonTest, IndicatorsLiveInTheHostsListUntilReleased)
{
    PropertyBagGroup circle("ui\\area_outlines\\ring", "ring", BGT_AreaOutlineCircle, 1);
    circle.SetLoadComplete();
    PropertyBagGroup other("ability\\none", "none", BGT_Ability, 2);
    other.SetLoadComplete();

    IconButton button(&host, 5);
    Attach(button);
    button.CreateIndicator(1, &circle);
    button.CreateIndicator(0, &circle);
    button.CreateIndicator(0, nullptr);  // no blueprint: the slot keeps its outline
    button.CreateIndicator(2, &circle);  // slot 2 only through CreateIndicator2
    ASSERT_EQ(outlines.size(), 2u);
    EXPECT_NE(button.GetIndicator(0), nullptr);
    EXPECT_NE(button.GetIndicator(1), nullptr);
    EXPECT_EQ(button.GetIndicator(2), nullptr);

    // Replacing one releases the old outline first.
    button.CreateIndicator(1, &circle);
    EXPECT_EQ(outlines.size(), 2u);
    // A group of no outline type gives nothing.
    button.CreateIndicator2(&other, 0, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(button.GetIndicator(2), nullptr);
    EXPECT_EQ(outlines.size(), 2u);

    // Ending targeting releases them; so does unbinding.
    button.EndTargeting();
    EXPECT_TRUE(outlines.empty());
    button.CreateIndicator(1, &circle);
    ASSERT_EQ(outlines.size(), 1u);
    BindingHost::ForceUnbind(button);
    EXPECT_TRUE(outlines.empty());
    EXPECT_EQ(button.GetIndicator(1), nullptr);

    // And the destructor.
    {
        IconButton temporary(&host, 6);
        temporary.CreateIndicator(0, &circle);
        EXPECT_EQ(outlines.size(), 1u);
    }
    EXPECT_TRUE(outlines.empty());
}
}  // namespace
