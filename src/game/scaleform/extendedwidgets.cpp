/*
 * Wraps controls that live inside a movie and are driven by script calls carrying the control's
 * path. Constructors register their events and then ask the movie to create the control; setters
 * and getters send one call each, and events come back as text that is parsed and handed to the
 * owner's delegate. The base class keeps the keys of the registered events, so that they can be
 * taken out of the movie before the object goes away.
 */
#include "game/scaleform/extendedwidgets.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfmovie.h"

namespace ExtendedWidgets
{
namespace
{
// The text from its first character that is not white space, without a '+' sign.
std::string_view NumberStart(const char* text)
{
    std::string_view rest(text != nullptr ? text : "");
    // The range '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage return,
    // so the test does not depend on a locale.
    while (!rest.empty() && (rest.front() == ' ' || (rest.front() >= '\t' && rest.front() <= '\r')))
    {
        rest.remove_prefix(1);
    }
    // std::from_chars takes a minus sign but no plus sign, so "+5" has to become "5". "+-5" keeps
    // its plus and is then refused, instead of being read as -5.
    if (rest.size() > 1 && rest.front() == '+' && rest[1] != '-' && rest[1] != '+')
    {
        rest.remove_prefix(1);
    }
    return rest;
}
}  // namespace

bool ParseEventNumber(const char* text, double& value)
{
    const std::string_view start = NumberStart(text);
    double parsed = 0.0;
    const auto result = std::from_chars(start.data(), start.data() + start.size(), parsed);
    // Parsing stops at the first character that does not fit, so "0.5,x" gives 0.5. The finite
    // test is needed because from_chars also accepts "inf" and "nan"; on failure `value` keeps
    // what the caller put there.
    if (result.ec != std::errc() || !std::isfinite(parsed))
    {
        return false;
    }
    value = parsed;
    return true;
}

bool ParseEventInteger(const char* text, int32_t& value)
{
    const std::string_view start = NumberStart(text);
    int32_t parsed = 0;
    const auto result = std::from_chars(start.data(), start.data() + start.size(), parsed);
    // "12.7" gives 12, as parsing ends at the point. "2147483648" does not fit and sets an error
    // code, so it is refused rather than wrapped.
    if (result.ec != std::errc())
    {
        return false;
    }
    value = parsed;
    return true;
}

// Widget

Widget::Widget(SFMovie* movie, const char* path)
    : m_movie(movie), m_path(path != nullptr ? path : "")
{
}

Widget::~Widget()
{
    RemoveEvents();
}

void Widget::AddEvent(const char* prefix, fastdelegate::FastDelegate<void(const char*)> handler)
{
    // m_events has room for two keys, which the drop-down list uses up; a further registration is
    // dropped. A control with more events needs a larger array.
    if (m_movie == nullptr || m_eventCount >= static_cast<int32_t>(std::size(m_events)))
    {
        return;
    }
    const Dictionary::Key key = Dictionary::Instance().GetKey(std::string(prefix) + m_path);
    m_events[m_eventCount++] = key;
    m_movie->AddCallback(key, handler);
}

void Widget::RemoveEvents()
{
    // Without a movie AddEvent stores no key, so the loop never runs with a null m_movie. Setting
    // the count to 0 lets ~Widget call this again after a derived destructor has done so.
    for (int32_t i = 0; i < m_eventCount; ++i)
    {
        m_movie->RemoveCallback(m_events[i]);
    }
    m_eventCount = 0;
}

void Widget::CallWithPath(const char* function)
{
    SFCallInvoke(m_movie, function, {GFxValue::MakeString(m_path.c_str())});
}

// CustomButton

CustomButton::CustomButton(const char* path, SFMovie* movie) : Widget(movie, path)
{
    RegisterEvent("Send_OnButtonRelease", this, &CustomButton::OnButtonRelease);
    CallWithPath("Receive_CreateCustomButton");
}

CustomButton::~CustomButton()
{
    CallWithPath("Receive_DestroyCustomButton");
    // Removed here and not left to ~Widget, because the handler is bound to this derived object
    // and uses m_onRelease, which no longer exists when the base destructor runs.
    RemoveEvents();
}

void CustomButton::SetToggledOn(bool on)
{
    SFCallInvoke(GetMovie(), "Receive_CustomButtonSetToggledOn",
                 {GFxValue::MakeString(GetPath().c_str()), GFxValue::MakeBool(on)});
}

void CustomButton::OnButtonRelease(const char*)
{
    m_onRelease(this);
}

// Slider

Slider::Slider(const char* path, SFMovie* movie) : Widget(movie, path)
{
    // Registered before the create call, so an event sent during creation already finds its
    // handler, which drops it because no delegate is set yet.
    RegisterEvent("Send_OnSliderPositionChanged", this, &Slider::OnPositionChanged);
    CallWithPath("Receive_CreateSlider");
}

Slider::~Slider()
{
    CallWithPath("Receive_DestroySlider");
    RemoveEvents();
}

void Slider::SetPosition(double position)
{
    SFCallInvoke(GetMovie(), "Receive_SliderSetPosition",
                 {GFxValue::MakeString(GetPath().c_str()), GFxValue::MakeNumber(position)});
}

double Slider::GetPosition()
{
    GFxValue answer;
    double position = 0.0;
    // The answer is read only after a successful call. A result of 0 can mean a slider at its
    // start as well as a failed call, and callers cannot tell the two apart.
    if (!SFCallInvoke(GetMovie(), "Receive_SliderGetPosition",
                      {GFxValue::MakeString(GetPath().c_str())}, &answer) ||
        !SFAnswerNumber(answer, position))
    {
        return 0.0;
    }
    return position < 0.0 ? 0.0 : (position > 1.0 ? 1.0 : position);
}

void Slider::OnPositionChanged(const char* args)
{
    double position = 0.0;
    // An event whose text does not start with a number is dropped. Unlike GetPosition, the value
    // is passed on without clamping.
    if (m_onPosition && ParseEventNumber(args, position))
    {
        m_onPosition(this, position);
    }
}

// DropDownBox

DropDownBox::DropDownBox(SFMovie* movie, const char* path, int32_t option, bool flag)
    : Widget(movie, path)
{
    RegisterEvent("Send_OnDropDownBoxSelectItem", this, &DropDownBox::OnSelectItem);
    RegisterEvent("Send_OnDropDownBoxRollOverItem", this, &DropDownBox::OnRollOverItem);
    SFCallInvoke(GetMovie(), "Receive_CreateDropDownBox",
                 {GFxValue::MakeString(GetPath().c_str()), GFxValue::MakeNumber(option),
                  GFxValue::MakeBool(flag)});
}

DropDownBox::~DropDownBox()
{
    CallWithPath("Receive_DropDownBoxClear");
    CallWithPath("Receive_DestroyDropDownBox");
    RemoveEvents();
}

void DropDownBox::Clear()
{
    CallWithPath("Receive_DropDownBoxClear");
}

void DropDownBox::AddItem(const char16_t* text, bool flag)
{
    SFCallInvoke(GetMovie(), "Receive_DropDownBoxAddItem",
                 {GFxValue::MakeString(GetPath().c_str()),
                  GFxValue::MakeStringW(text != nullptr ? text : u""), GFxValue::MakeBool(flag)});
}

void DropDownBox::SelectItem(int32_t index)
{
    SFCallInvoke(GetMovie(), "Receive_DropDownBoxSelectItem",
                 {GFxValue::MakeString(GetPath().c_str()), GFxValue::MakeNumber(index)});
}

int32_t DropDownBox::GetSelectedItem()
{
    GFxValue answer;
    int32_t item = 0;
    // An answer of 2.9 gives item 2. As 0 also stands for a failed call, it does not prove that
    // item 0 is selected.
    if (!SFCallInvoke(GetMovie(), "Receive_DropDownBoxGetSelectedItem",
                      {GFxValue::MakeString(GetPath().c_str())}, &answer) ||
        !SFAnswerInteger(answer, "Receive_DropDownBoxGetSelectedItem", item))
    {
        return 0;
    }
    return item;
}

void DropDownBox::Hide()
{
    SFCallInvoke(GetMovie(), "Receive_DropDownBoxSetVisible",
                 {GFxValue::MakeString(GetPath().c_str()), GFxValue::MakeBool(false)});
}

void DropDownBox::OnSelectItem(const char* args)
{
    int32_t index = 0;
    // The index goes to the delegate as the movie sent it, negative values included, so the
    // receiver has to check its range.
    if (m_onSelect && ParseEventInteger(args, index))
    {
        m_onSelect(this, index);
    }
}

void DropDownBox::OnRollOverItem(const char* args)
{
    int32_t index = 0;
    if (m_onRollOver && ParseEventInteger(args, index))
    {
        m_onRollOver(this, index);
    }
}
}  // namespace ExtendedWidgets
