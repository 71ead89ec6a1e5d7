/*
 * Builds, copies, compares and prints tagged values, in which the type decides which of the other
 * fields counts. GFxValue borrows its text, while GFxStoredValue copies it and lends it back
 * through View, so both kinds print through the same code. GFxValueToUtf8 is the base of the text
 * output: the descriptions, and the UTF-16 form of everything but wide text, are built on it.
 * GFxTextToNumber goes the other way.
 */
#include "kits/gfx/gfxvalue.h"

#include <charconv>
#include <cmath>
#include <ostream>
#include <system_error>

#include "engine/base/utf.h"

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
    // The literal lives as long as the program, so the kept pointer stays valid and a null
    // argument becomes an empty text.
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
            // A value filled in by hand may have a null text, and assigning null to a std::string
            // is undefined.
            m_string = value.string != nullptr ? value.string : "";
            break;
        case GFxValue::StringW:
            m_stringW = value.stringW != nullptr ? value.stringW : u"";
            break;
        case GFxValue::Undefined:
        case GFxValue::Null:
            break;
        default:
            // A type outside the enum is stored as Undefined, so View never lends it out again.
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
    // A zero byte inside the text is kept here, but whoever reads View's pointer as a C string
    // stops at it.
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

// The text pointer for any other type stays null. Moving this object can also end a view, for
// instance when a vector holding it regrows, since a short text may be stored inside the object
// itself.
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
    // Nothing is converted: the number 1 differs from true, and a narrow text differs from a wide
    // one with the same letters.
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
            // Undefined and Null carry no contents, so the same type is enough.
            return true;
    }
}

// ---- Reading values

bool GFxIsTrue(const GFxValue& value)
{
    return value.type == GFxValue::Boolean && value.boolean;
}

bool GFxToFiniteNumber(const GFxValue& value, double* number)
{
    if (value.type != GFxValue::Number || !std::isfinite(value.number))
    {
        return false;
    }
    // A null pointer is allowed, for callers that only want the test.
    if (number != nullptr)
    {
        *number = value.number;
    }
    return true;
}

namespace
{
std::string NumberText(double number)
{
    if (std::isnan(number))
    {
        return "NaN";
    }
    if (std::isinf(number))
    {
        return number > 0 ? "Infinity" : "-Infinity";
    }
    if (number == 0.0)
    {
        return "0";  // -0 too
    }
    char buffer[64];
    // With no format given, to_chars writes the shortest text that reads back as the same double.
    // That takes at most 24 characters, as in -2.2250738585072014e-308, so the buffer can't run
    // out. No terminator is written, hence the string is built up to written.ptr.
    const auto written = std::to_chars(buffer, buffer + sizeof(buffer), number);
    return std::string(buffer, written.ptr);
}
}  // namespace

std::string GFxValueToUtf8(const GFxValue& value)
{
    switch (value.type)
    {
        case GFxValue::Null:
            return "null";
        case GFxValue::Boolean:
            return value.boolean ? "true" : "false";
        case GFxValue::Number:
            return NumberText(value.number);
        case GFxValue::String:
            return value.string != nullptr ? value.string : "";
        case GFxValue::StringW:
            return value.stringW != nullptr ? base::Utf16ToUtf8(value.stringW) : "";
        default:
            return "undefined";
    }
}

std::u16string GFxValueToUtf16(const GFxValue& value)
{
    if (value.type == GFxValue::StringW)
    {
        return value.stringW != nullptr ? value.stringW : u"";
    }
    // Wide text has returned above, copied as it is; the other types take their UTF-8 form and
    // widen it.
    return base::Utf8ToUtf16(GFxValueToUtf8(value));
}

double GFxTextToNumber(std::string_view text)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isSpace(text.front()))
    {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back()))
    {
        text.remove_suffix(1);
    }
    double number = 0.0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    // Text made only of spaces has been trimmed to nothing by now and gives NaN, not 0.
    if (text.empty())
    {
        return std::nan("");
    }
    const auto parsed = std::from_chars(begin, end, number, std::chars_format::general);
    // from_chars succeeds on a leading part: "12px" gives 12 with ptr at the p, and the comparison
    // with end turns that into NaN. "1e999" fails through ec as out of range, and "+5" does too,
    // since from_chars takes no leading plus.
    if (parsed.ec != std::errc() || parsed.ptr != end)
    {
        return std::nan("");
    }
    return number;
}

// The quotes keep a text apart from other values: the number 3 gives 3, the text gives "3". Quotes
// within the text are not escaped.
std::string GFxDescribeValue(const GFxValue& value)
{
    switch (value.type)
    {
        case GFxValue::String:
            return "\"" + GFxValueToUtf8(value) + "\"";
        case GFxValue::StringW:
            return "u\"" + GFxValueToUtf8(value) + "\"";
        default:
            return GFxValueToUtf8(value);
    }
}

std::ostream& operator<<(std::ostream& out, const GFxValue& value)
{
    return out << GFxDescribeValue(value);
}

std::ostream& operator<<(std::ostream& out, const GFxStoredValue& value)
{
    return out << GFxDescribeValue(value.View());
}
