/*
 * Fills a tooltip's fields and keeps each number beside its ready-made text. Costs, number and
 * time are compared with the stored value first, so the localiser runs only on a change; Clear
 * must therefore reset value and text together, or a repeated value would keep a stale text. Only
 * the text setters mark content: costs, number, time or icon alone leave HasContent false.
 */
#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>

#include "game/scaleform/sfwidget.h"

#include "engine/localizer/localizer.h"

namespace
{
std::u16string_view TextOf(const char16_t* text)
{
    return text != nullptr ? std::u16string_view(text) : std::u16string_view();
}

// The localised integer when above 0, else the empty text.
void SetPositiveNumberText(LocString& out, int32_t value)
{
    char16_t buffer[32] = {};
    // A failed conversion ends in the empty text too.
    if (value > 0 && Localizer::ConvertNumber2Localized(value, buffer, std::size(buffer)))
    {
        out.SetText(buffer);
    }
    else
    {
        out.Clear();
    }
}

// A float as an integer for its text, rounded up when asked; out-of-range and NaN values
// give 0 (no text).
int32_t WholeOf(float value, bool roundUp)
{
    // 2.1 gives 3 when rounded up and 2 when truncated; a cost of 0.4 truncates to 0 and has no
    // text.
    const float whole = roundUp ? std::ceil(value) : std::trunc(value);
    // A negated range test, so that NaN, which fails both comparisons, also gives 0. The upper
    // limit keeps the cast within int32_t.
    if (!(whole > 0.0f && whole < 2147483520.0f))
    {
        return 0;
    }
    return static_cast<int32_t>(whole);
}
}  // namespace

void SFTooltipInfo::SetText1(const char16_t* text)
{
    m_text1.SetText(TextOf(text));
    m_hasContent = true;
}

void SFTooltipInfo::SetText2(const char16_t* text)
{
    m_text2.SetText(TextOf(text));
    m_hasContent = true;
}

void SFTooltipInfo::SetText3(const char16_t* text)
{
    m_text3.SetText(TextOf(text));
    m_hasContent = true;
}

void SFTooltipInfo::SetText4(const char16_t* text)
{
    m_text4.SetText(TextOf(text));
    // An empty text leaves the flag as it was; it does not clear it.
    if (!m_text4.IsEmpty())
    {
        m_hasContent = true;
    }
}

void SFTooltipInfo::SetCosts(float cost0, float cost1, float cost2, float cost3)
{
    const float costs[kCostCount] = {cost0, cost1, cost2, cost3};
    // Compares the raw costs: going from 10.2 to 10.7 is a change, though both give the text of
    // 10.
    if (std::equal(std::begin(costs), std::end(costs), std::begin(m_costs)))
    {
        return;
    }
    for (size_t i = 0; i < kCostCount; ++i)
    {
        m_costs[i] = costs[i];
        SetPositiveNumberText(m_costTexts[i], WholeOf(costs[i], false));
    }
}

void SFTooltipInfo::SetNumber(int32_t number)
{
    if (number == m_number)
    {
        return;
    }
    m_number = number;
    SetPositiveNumberText(m_numberText, number);
}

void SFTooltipInfo::SetTime(float seconds)
{
    if (seconds == m_time)
    {
        return;
    }
    m_time = seconds;
    SetPositiveNumberText(m_timeText, WholeOf(seconds, true));
}

void SFTooltipInfo::SetIcon(const char* icon)
{
    const std::string_view text = icon != nullptr ? std::string_view(icon) : std::string_view();
    m_icon.assign(text.substr(0, kMaxIcon));
}

void SFTooltipInfo::Clear()
{
    m_hasContent = false;
    m_text1.Clear();
    m_text2.Clear();
    m_text3.Clear();
    for (size_t i = 0; i < kCostCount; ++i)
    {
        m_costs[i] = 0.0f;
        m_costTexts[i].Clear();
    }
    m_text4.Clear();
    m_userValues[0] = -1;
    m_userValues[1] = -1;
    m_number = 0;
    m_numberText.Clear();
    m_time = 0.0f;
    m_timeText.Clear();
    m_icon.clear();
}
