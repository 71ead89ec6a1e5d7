// The clip calls every form shares: each packs its arguments and invokes the clip's function.

#include <algorithm>
#include <array>
#include <string>

#include "engine/localizer/localizer.h"
#include "engine/localizer/locstring.h"
#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/gameoptionspanel.h"
#include "game/scaleform/sfmovieloader.h"
#include "kits/gfx/gfx.h"

namespace
{
constexpr std::string_view kImageScheme = "img://";

GFxValue Bool(bool value)
{
    return GFxValue::MakeBool(value);
}

// Numbers reach the clip as doubles. Each int32_t, uint8_t and float converts to double exactly,
// so callers pass ids and positions without a cast.
GFxValue Number(double value)
{
    return GFxValue::MakeNumber(value);
}

// `text` must outlive the call (the view copies nothing).
GFxValue Wide(const std::u16string& text)
{
    return GFxValue::MakeStringW(text.c_str());
}

// Null becomes an empty string, so the clip gets a string argument either way. As with Wide, only
// the pointer goes into the value, so the characters must live until the call is over.
GFxValue Narrow(const char* text)
{
    return GFxValue::MakeString(text != nullptr ? text : "");
}

// Can the picture named after "img://" be had?
bool ImageAvailable(std::string_view url)
{
    // substr shortens to what is there, so a url shorter than the prefix simply compares unequal.
    // Past this test the url has at least the prefix's length, which keeps the second substr in
    // range.
    if (url.substr(0, kImageScheme.size()) != kImageScheme)
    {
        return false;
    }
    const std::string name(url.substr(kImageScheme.size()));
    // The only way used here to learn whether a picture exists is to load it, so each check costs
    // a load. The pointer is local, and this function's hold on the image ends on return.
    GFxPtr<GImageInfo> image(SFMovieLoader::LoadImage(name.c_str()));
    return static_cast<bool>(image);
}
}  // namespace

// Each of these macros defines one BaseForm method that sends at most one argument. The argument
// sits on the stack for the length of the call, and the method returns what InvokeNoResult
// returns.
#define AFL2_FORM_CALL_BOOL(Method, Function)     \
    bool BaseForm::Method(bool flag)              \
    {                                             \
        const GFxValue arg = Bool(flag);          \
        return InvokeNoResult(Function, &arg, 1); \
    }
#define AFL2_FORM_CALL_NONE(Method, Function)        \
    bool BaseForm::Method()                          \
    {                                                \
        return InvokeNoResult(Function, nullptr, 0); \
    }
#define AFL2_FORM_CALL_NUMBER(Method, Function)   \
    bool BaseForm::Method(int32_t value)          \
    {                                             \
        const GFxValue arg = Number(value);       \
        return InvokeNoResult(Function, &arg, 1); \
    }
// A view need not end in a null, while MakeStringW takes a bare pointer, hence the copy. It is a
// named local declared before the argument, so it still exists while InvokeNoResult reads it.
#define AFL2_FORM_CALL_WIDE(Method, Function)       \
    bool BaseForm::Method(std::u16string_view text) \
    {                                               \
        const std::u16string copy(text);            \
        const GFxValue arg = Wide(copy);            \
        return InvokeNoResult(Function, &arg, 1);   \
    }
#define AFL2_FORM_CALL_STRING(Method, Function)   \
    bool BaseForm::Method(const char* text)       \
    {                                             \
        const GFxValue arg = Narrow(text);        \
        return InvokeNoResult(Function, &arg, 1); \
    }

// The string is the function's name inside the clip and has to match it exactly; the compiler
// cannot check it. ResetNewCampaignName, SetWaitingFor and SetPageText go without the "Receive_"
// prefix that the others have.
AFL2_FORM_CALL_BOOL(SetCustomBadgesToggledOn, "Receive_SetCustomBadgesToggledOn")
AFL2_FORM_CALL_BOOL(SetAutomaticSettingsToggledOn, "Receive_SetAutomaticSettingsToggledOn")
AFL2_FORM_CALL_BOOL(SetRememberSelectionToggledOn, "Receive_SetRememberSelectionToggledOn")
AFL2_FORM_CALL_BOOL(SetNextEnabled, "Receive_SetNextEnabled")
AFL2_FORM_CALL_BOOL(SetSaveReplayEnabled, "Receive_SetSaveReplayEnabled")
AFL2_FORM_CALL_BOOL(SetMapPreferencesButtonVisible, "Receive_SetMapPreferencesButtonVisible")
AFL2_FORM_CALL_BOOL(SetBackButtonsEnabled, "Receive_SetBackButtonsEnabled")
AFL2_FORM_CALL_BOOL(SetHostButtonEnabled, "Receive_SetHostButtonEnabled")
AFL2_FORM_CALL_BOOL(SetSaveButtonEnabled, "Receive_SetSaveButtonEnabled")
AFL2_FORM_CALL_BOOL(SetRaceTitleVisible, "Receive_SetRaceTitleVisible")
AFL2_FORM_CALL_BOOL(SetHeroTitleVisible, "Receive_SetHeroTitleVisible")
AFL2_FORM_CALL_BOOL(ToggleTrueSkillVisible, "Receive_ToggleTrueSkillVisible")
AFL2_FORM_CALL_BOOL(SetReadyState, "Receive_SetReadyState")
AFL2_FORM_CALL_BOOL(SetFFASolo, "Receive_SetFFASolo")
AFL2_FORM_CALL_BOOL(SetFFATeam, "Receive_SetFFATeam")
AFL2_FORM_CALL_BOOL(SetHeroRotationVisible, "Receive_SetHeroRotationVisible")
AFL2_FORM_CALL_BOOL(SetEULAVisible, "Receive_SetEULAVisible")
AFL2_FORM_CALL_NONE(ClearGameList, "Receive_ClearGameList")
AFL2_FORM_CALL_NONE(HideHeroSelect, "Receive_HideHeroSelect")
AFL2_FORM_CALL_NONE(ShowLeaderboard, "Receive_ShowLeaderboard")
AFL2_FORM_CALL_NONE(HideCheatButtons, "Receive_HideCheatButtons")
AFL2_FORM_CALL_NONE(ResetNewCampaignName, "ResetNewCampaignName")
AFL2_FORM_CALL_NUMBER(SetExpandedState, "Receive_SetExpandedState")
AFL2_FORM_CALL_NUMBER(ShowTab, "Receive_ShowTab")
AFL2_FORM_CALL_WIDE(SetEULAText, "Receive_SetEULAText")
AFL2_FORM_CALL_WIDE(SetWaitingFor, "SetWaitingFor")
AFL2_FORM_CALL_WIDE(SetPageText, "SetPageText")
AFL2_FORM_CALL_STRING(SetMapThumbnail, "Receive_SetMapThumbnail")
AFL2_FORM_CALL_STRING(TransitionForward, "Receive_TransitionForward")
AFL2_FORM_CALL_STRING(TransitionBackward, "Receive_TransitionBackward")
AFL2_FORM_CALL_STRING(ActivateFirstScreen, "Receive_ActivateFirstScreen")

#undef AFL2_FORM_CALL_BOOL
#undef AFL2_FORM_CALL_NONE
#undef AFL2_FORM_CALL_NUMBER
#undef AFL2_FORM_CALL_WIDE
#undef AFL2_FORM_CALL_STRING

int32_t BaseForm::GetDropDownSelection(int32_t dropDownId)
{
    const GFxValue arg = Number(dropDownId);
    // The result starts as the number 0 and Invoke's own answer is ignored. A call that leaves the
    // result alone, or a clip that returns something other than a number, therefore reads as
    // selection 0, which a caller cannot tell from a real 0.
    GFxValue result = Number(0.0);
    Invoke("Receive_GetDropDownSelection", &result, &arg, 1);
    return result.IsNumber() ? static_cast<int32_t>(result.number) : 0;
}

bool BaseForm::SetDropDownTooltip(int32_t dropDownId, std::u16string_view tooltip)
{
    const std::u16string copy(tooltip);
    const std::array<GFxValue, 2> args{Number(dropDownId), Wide(copy)};
    // The clip's return value is taken and dropped; the caller gets only the bool that Invoke
    // itself gives.
    GFxValue ignored;
    return Invoke("Receive_SetDropDownTooltip", &ignored, args.data(), 2);
}

// The position always comes back within 0 to 1, whatever the clip answers: 1.2 gives 1, -0.3 gives
// 0, and a failed call or a result that is not a number gives 0.
float BaseForm::GetSliderPosition(int32_t sliderId)
{
    const GFxValue arg = Number(sliderId);
    GFxValue result = Number(0.0);
    Invoke("Receive_GetSliderPosition", &result, &arg, 1);
    const double position = result.IsNumber() ? result.number : 0.0;
    // NaN compares false both ways: it reads as 0.
    if (!(position > 0.0))
    {
        return 0.0f;
    }
    return position > 1.0 ? 1.0f : static_cast<float>(position);
}

// Unlike GetSliderPosition, this does not clamp: the position goes to the clip as given.
bool BaseForm::SetSliderPosition(int32_t sliderId, float position)
{
    const std::array<GFxValue, 2> args{Number(sliderId), Number(position)};
    return InvokeNoResult("Receive_SetSliderPosition", args.data(), 2);
}

bool BaseForm::SetSliderName(int32_t sliderId, std::u16string_view caption)
{
    const std::u16string copy(caption);
    const std::array<GFxValue, 2> args{Number(sliderId), Wide(copy)};
    return InvokeNoResult("Receive_SetSliderName", args.data(), 2);
}

bool BaseForm::SetGamerTag(std::u16string_view name, int32_t number)
{
    const std::u16string copy(name);
    const std::array<GFxValue, 2> args{Wide(copy), Number(number)};
    return InvokeNoResult("Receive_SetGamerTag", args.data(), 2);
}

std::string BaseForm::ResolveSellImage(const char* image)
{
    if (image == nullptr || image[0] == '\0')
    {
        return {};
    }
    return ImageAvailable(image) ? std::string(image) : std::string(kDefaultSellImage);
}

bool BaseForm::SetSellText(const char16_t* caption, const char* image)
{
    const std::u16string text(caption != nullptr ? caption : u"");
    // The resolved name is a temporary that must be kept in a local: the argument below holds only
    // a pointer into it, which would dangle if the call were nested inside Narrow.
    const std::string url = ResolveSellImage(image);
    const std::array<GFxValue, 2> args{Wide(text), Narrow(url.c_str())};
    return InvokeNoResult("Receive_SetSellText", args.data(), 2);
}

// The texts are returned as strings of their own because the three LocStrings end with this
// function. UpdateSearchStatus hands them to the clip.
std::array<std::u16string, 3> BaseForm::MakeSearchStatus(int32_t a, int32_t b, int32_t c, int32_t d)
{
    LocString first;
    LocString second;
    LocString third;
    Localizer::FormatText(first, 9089232, a);
    Localizer::FormatText(second, 9089241, b);
    // The third text needs both c and d. With d at 0 it is never formatted and c is not used; the
    // array still has three entries, so the clip's argument count does not change.
    if (d != 0)
    {
        Localizer::FormatText(third, 9105570, c, d);
    }
    return {first.GetText(), second.GetText(), third.GetText()};
}

bool BaseForm::UpdateSearchStatus(int32_t a, int32_t b, int32_t c, int32_t d)
{
    const std::array<std::u16string, 3> texts = MakeSearchStatus(a, b, c, d);
    const std::array<GFxValue, 3> args{Wide(texts[0]), Wide(texts[1]), Wide(texts[2])};
    return InvokeNoResult("Receive_UpdateSearchStatus", args.data(), 3);
}

// The clip call and the child panel are handled independently: the panel is updated even if the
// clip call fails, and the returned bool speaks for the clip call alone. A form without that panel
// just makes the call.
bool BaseForm::SetOptionsVisible(bool visible)
{
    const GFxValue arg = Bool(visible);
    const bool sent = InvokeNoResult("Receive_SetOptionsVisible", &arg, 1);
    if (BaseForm* panel = FindChildForm("game_options_panel"))
    {
        panel->SetClipVisible(visible);
        // The options panel hears the match only while it shows.
        if (auto* options = dynamic_cast<GameOptionsPanel*>(panel))
        {
            options->SetInteractive(visible);
        }
    }
    return sent;
}

bool BaseForm::SetCountdownMessage(std::u16string_view message, bool flag)
{
    const std::u16string copy(message);
    const std::array<GFxValue, 2> args{Wide(copy), Bool(flag)};
    return InvokeNoResult("Receive_SetCountdownMessage", args.data(), 2);
}

bool BaseForm::UpdateVoice(int32_t a, bool b, int32_t c)
{
    const std::array<GFxValue, 3> args{Number(a), Bool(b), Number(c)};
    return InvokeNoResult("Receive_UpdateVoice", args.data(), 3);
}

bool BaseForm::SetPlayerStatus(int32_t player, int32_t status)
{
    const std::array<GFxValue, 2> args{Number(player), Number(status)};
    return InvokeNoResult("Receive_SetPlayerStatus", args.data(), 2);
}

bool BaseForm::SelectHero(uint8_t hero)
{
    const GFxValue arg = Number(hero);
    return InvokeNoResult("Receive_SelectHero", &arg, 1);
}

bool BaseForm::ShowHeroSelect(const char* text, bool flag)
{
    const std::array<GFxValue, 2> args{Narrow(text), Bool(flag)};
    return InvokeNoResult("Receive_ShowHeroSelect", args.data(), 2);
}

bool BaseForm::ShowPrestigeButton(bool a, bool b)
{
    const std::array<GFxValue, 2> args{Bool(a), Bool(b)};
    return InvokeNoResult("Receive_ShowPrestigeButton", args.data(), 2);
}

std::string BaseForm::GetNextPanelName()
{
    GFxValue result;
    // Invoke has to come first, since it fills the result the other two tests look at. The name is
    // then copied into a std::string, so the caller does not depend on the pointer held in the
    // result.
    if (!Invoke("Receive_GetNextPanelName", &result, nullptr, 0) || !result.IsString() ||
        result.string == nullptr)
    {
        return std::string();
    }
    return std::string(result.string);
}

// The number comes back unrounded and unclamped. As in GetDropDownSelection, 0 also stands for a
// failed call or an answer that is not a number.
double BaseForm::GetDifficulty()
{
    GFxValue result = Number(0.0);
    Invoke("GetDifficulty", &result, nullptr, 0);
    return result.IsNumber() ? result.number : 0.0;
}

int32_t BaseForm::SetButtonState(int32_t index, bool enabled)
{
    // The index is a position in this table: 0 is the ordinary button, 1 the cancel button.
    // UpdateButtonText numbers the same two in its own table, so a new entry belongs at the same
    // place in both.
    static constexpr std::array<const char*, 2> kFunctions{"Receive_SetEnabledState",
                                                           "Receive_UpdateCancelButtonState"};
    if (index < 0 || index >= static_cast<int32_t>(kFunctions.size()))
    {
        return index - 1;
    }
    const GFxValue arg = Bool(enabled);
    return InvokeNoResult(kFunctions[static_cast<size_t>(index)], &arg, 1) ? 1 : 0;
}

bool BaseForm::UpdateButtonText(int32_t index, std::u16string_view caption,
                                std::u16string_view second)
{
    static constexpr std::array<const char*, 2> kFunctions{"Receive_UpdateButtonText",
                                                           "Receive_UpdateCancelButtonText"};
    // The range is tested while the index is still signed, before the cast to size_t would turn a
    // negative one into a huge position. An index outside the table returns false and the clip is
    // not called.
    if (index < 0 || index >= static_cast<int32_t>(kFunctions.size()))
    {
        return false;
    }
    const std::u16string first(caption);
    const std::u16string next(second);
    const std::array<GFxValue, 2> args{Wide(first), Wide(next)};
    return InvokeNoResult(kFunctions[static_cast<size_t>(index)], args.data(), 2);
}

// Linear interpolation, the inverse of SettingToSlider. Subtracting as doubles keeps max - min
// from overflowing int32_t. The cast drops the fraction, so the added 0.5 rounds a non-negative
// setting to the nearest whole one: position 0.5 over 0 to 5 gives 2.5 + 0.5 = 3.
int32_t BaseForm::SliderToSetting(float position, int32_t min, int32_t max)
{
    const double range = static_cast<double>(max) - static_cast<double>(min);
    return static_cast<int32_t>(range * static_cast<double>(position) + min + 0.5);
}

float BaseForm::SettingToSlider(int32_t value, int32_t min, int32_t max, int32_t defaultValue)
{
    // An empty range would divide by zero below, so it reads as the left end.
    if (max == min)
    {
        return 0.0f;
    }
    // A value of -1 means "not set" and takes the default: -1 with a default of 50 over 0 to 100
    // gives 0.5. The result is not clamped, so 150 over the same range gives 1.5.
    const int32_t v = value == -1 ? defaultValue : value;
    return static_cast<float>((static_cast<double>(v) - min) /
                              (static_cast<double>(max) - static_cast<double>(min)));
}
