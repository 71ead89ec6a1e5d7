#include "kits/gfx/gfxvalue.h"

GFxValue GFxValue::MakeBool(bool value)
{
    GFxValue made;
    made.type = Boolean;
    made.boolean = value;
    return made;
}

GFxValue GFxValue::MakeNumber(double value)
{
    GFxValue made;
    made.type = Number;
    made.number = value;
    return made;
}

GFxValue GFxValue::MakeString(const char* text)
{
    GFxValue made;
    made.type = String;
    made.string = text != nullptr ? text : "";
    return made;
}

GFxValue GFxValue::MakeStringW(const char16_t* text)
{
    GFxValue made;
    made.type = StringW;
    made.stringW = text != nullptr ? text : u"";
    return made;
}

GFxStoredValue::GFxStoredValue(const GFxValue& value) : m_type(value.type)
{
    switch (value.type)
    {
        case GFxValue::Boolean:
            m_boolean = value.boolean;
            break;
        case GFxValue::Number:
            m_number = value.number;
            break;
        case GFxValue::String:
            m_string = value.string != nullptr ? value.string : "";
            break;
        case GFxValue::StringW:
            m_stringW = value.stringW != nullptr ? value.stringW : u"";
            break;
        case GFxValue::Undefined:
        case GFxValue::Null:
            break;
        default:
            m_type = GFxValue::Undefined;
            break;
    }
}

GFxStoredValue GFxStoredValue::Null()
{
    GFxStoredValue made;
    made.m_type = GFxValue::Null;
    return made;
}

GFxStoredValue GFxStoredValue::Bool(bool value)
{
    GFxStoredValue made;
    made.m_type = GFxValue::Boolean;
    made.m_boolean = value;
    return made;
}

GFxStoredValue GFxStoredValue::Number(double value)
{
    GFxStoredValue made;
    made.m_type = GFxValue::Number;
    made.m_number = value;
    return made;
}

GFxStoredValue GFxStoredValue::String(std::string_view text)
{
    GFxStoredValue made;
    made.m_type = GFxValue::String;
    made.m_string = std::string(text);
    return made;
}

GFxStoredValue GFxStoredValue::StringW(std::u16string_view text)
{
    GFxStoredValue made;
    made.m_type = GFxValue::StringW;
    made.m_stringW = std::u16string(text);
    return made;
}

GFxValue GFxStoredValue::View() const
{
    GFxValue view;
    view.type = m_type;
    view.boolean = m_boolean;
    view.number = m_number;
    if (m_type == GFxValue::String)
    {
        view.string = m_string.c_str();
    }
    else if (m_type == GFxValue::StringW)
    {
        view.stringW = m_stringW.c_str();
    }
    return view;
}

bool GFxStoredValue::operator==(const GFxStoredValue& other) const
{
    if (m_type != other.m_type)
    {
        return false;
    }
    switch (m_type)
    {
        case GFxValue::Boolean:
            return m_boolean == other.m_boolean;
        case GFxValue::Number:
            return m_number == other.m_number;
        case GFxValue::String:
            return m_string == other.m_string;
        case GFxValue::StringW:
            return m_stringW == other.m_stringW;
        default:
            return true;
    }
}
