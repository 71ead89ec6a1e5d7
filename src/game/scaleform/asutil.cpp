/*
 * Builds argument lists in which a text value points into a string that the list itself owns. A
 * text push copies the text into a buffer of its own and then stores a value pointing at that
 * buffer, while booleans and numbers live in the value alone. The copy constructor goes through
 * the same pushes, since plainly copied values would still point into the other list's buffers.
 */
#include "game/scaleform/asutil.h"

namespace ASUtil
{
GFxValueCopyVector::GFxValueCopyVector(const GFxValueCopyVector& other)
{
    for (const GFxValue& value : other.m_values)
    {
        switch (value.type)
        {
            case GFxValue::Boolean:
                PushBool(value.boolean);
                break;
            case GFxValue::Number:
                PushNumber(value.number);
                break;
            case GFxValue::String:
                PushString(value.string);
                break;
            case GFxValue::StringW:
                PushStringW(value.stringW);
                break;
            default:
                break;
        }
    }
}

void GFxValueCopyVector::PushBool(bool value)
{
    GFxValue pushed;
    pushed.type = GFxValue::Boolean;
    pushed.boolean = value;
    m_values.push_back(pushed);
}

void GFxValueCopyVector::PushNumber(double value)
{
    GFxValue pushed;
    pushed.type = GFxValue::Number;
    pushed.number = value;
    m_values.push_back(pushed);
}

void GFxValueCopyVector::PushString(const char* text)
{
    PushString(std::string(text != nullptr ? text : ""));
}

void GFxValueCopyVector::PushString(const std::string& text)
{
    // Growth of m_strings moves only the unique_ptrs, not the strings. A short text kept inside
    // the string object itself therefore also stays where earlier values point.
    m_strings.push_back(std::make_unique<std::string>(text));
    GFxValue pushed;
    pushed.type = GFxValue::String;
    pushed.string = m_strings.back()->c_str();
    m_values.push_back(pushed);
}

void GFxValueCopyVector::PushStringW(const char16_t* text)
{
    PushStringW(std::u16string(text != nullptr ? text : u""));
}

void GFxValueCopyVector::PushStringW(const std::u16string& text)
{
    m_stringsW.push_back(std::make_unique<std::u16string>(text));
    GFxValue pushed;
    pushed.type = GFxValue::StringW;
    pushed.stringW = m_stringsW.back()->c_str();
    m_values.push_back(pushed);
}
}  // namespace ASUtil
