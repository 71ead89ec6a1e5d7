/*
 * Turns nodes of an attribute tree into integers, floats, booleans, texts, keys, colours and
 * vectors, and stores a default where a node is absent or unusable. The named and indexed
 * functions look the node up and hand it, null included, to a shared reader such as ReadInt or
 * ReadFloat, which checks the kind, converts the text and warns. Limits come last, through Clamp.
 * Warnings take their location from the cursor, so they must be given while it stands in the table
 * concerned. The colour and vector readers move that cursor into a child table and must leave it
 * again before returning.
 */
#include "engine/util/attrib/propreaders.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "engine/base/saturate.h"
#include "engine/debug/content.h"
#include "engine/localizer/localizer.h"

namespace prop
{
namespace
{

// The switch has no default case, so a compiler that checks enum switches can point out a kind
// added later. The last return covers a value outside the enumeration.
const char* KindName(AttrKind kind)
{
    switch (kind)
    {
        case AttrKind::Table:
            return "a table";
        case AttrKind::String:
            return "a string";
        case AttrKind::Number:
            return "a number";
        case AttrKind::Bool:
            return "a boolean";
        case AttrKind::Loc:
            return "a loc() text id";
    }
    return "a value";
}

// Only reports: the caller stores the default itself and passes its text already formatted,
// because the type differs from reader to reader.
void WrongKind(const AttributesInterface& attributes, std::string_view key, const AttrNode& node,
               const char* expected, const std::string& defaultText)
{
    WarningText(attributes, key,
                db::Format("expected %s, found %s; the default %s is used", expected,
                           KindName(node.kind), defaultText.c_str()));
}

// The six significant digits of %g hide the noise of widening a float: 9.8f becomes 9.80000019 as
// a double but is shown as 9.8.
std::string FloatText(double value)
{
    return db::Format("%g", value);
}

// A number's text as a double: hexadecimal as its 32-bit pattern read unsigned, decimal as
// written. False when the text does not convert (overflow included).
bool ParseNumber(std::string_view text, double& value, bool& hex)
{
    // The sign comes off first, so that the hexadecimal prefix is found at the front and the
    // digits can be read into an unsigned integer. "-0x10" becomes "0x10" and ends as -16.
    bool negative = false;
    if (!text.empty() && text.front() == '-')
    {
        negative = true;
        text.remove_prefix(1);
    }
    // A bare "0x" has no digits and does not count as hexadecimal; the decimal conversion then
    // stops at the x and the text is refused.
    hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (hex)
    {
        uint64_t bits = 0;
        const std::string_view digits = text.substr(2);
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), bits, 16);
        // Reading into 64 bits lets a pattern that is too wide be noticed instead of losing its
        // top bits: 0x1FFFFFFFF is refused. Comparing the end pointer refuses digits followed by
        // other characters.
        if (error != std::errc() || end != digits.data() + digits.size() || bits > 0xFFFFFFFFu)
        {
            return false;
        }
        value = negative ? -static_cast<double>(bits) : static_cast<double>(bits);
        return true;
    }
    double parsed = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // from_chars also accepts "inf" and "nan", hence the finite check. Callers rely on it, because
    // a NaN would pass both comparisons in Clamp.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(parsed))
    {
        return false;
    }
    value = negative ? -parsed : parsed;
    return true;
}

// Whether the node is a number; a node of another kind is warned about (absent is not).
bool IsNumberNode(const AttributesInterface& attributes, std::string_view key, const AttrNode* node,
                  const std::string& defaultText)
{
    if (node != nullptr && node->kind != AttrKind::Number)
    {
        WrongKind(attributes, key, *node, "a number", defaultText);
    }
    return node != nullptr && node->kind == AttrKind::Number;
}

// The number node's value as an int32: a hexadecimal text is its 32-bit pattern; a fraction
// is cut toward zero and warned about; beyond the int32 range it saturates with a warning.
bool ReadInt(const AttributesInterface& attributes, std::string_view key, const AttrNode* node,
             int32_t defaultValue, int32_t& out)
{
    // The default is stored before any check, so every early return leaves a usable value. It
    // arrives by value, which lets a caller pass the same variable as default and as output.
    out = defaultValue;
    if (!IsNumberNode(attributes, key, node, std::to_string(defaultValue)))
    {
        return false;
    }
    const std::string_view text = attributes.GetText(*node);
    double value = 0.0;
    bool hex = false;
    if (!ParseNumber(text, value, hex))
    {
        WarningText(attributes, key,
                    db::Format("the number %.*s is out of range; the default %d is used",
                               static_cast<int>(text.size()), text.data(), defaultValue));
        return false;
    }
    // Going through uint32_t keeps the bit pattern: 0xFFFFFFFF is 4294967295 as a double and
    // becomes -1, where the path below would saturate it to 2147483647. A negated hexadecimal
    // number does take that path, so -0x10 gives -16.
    if (hex && value >= 0.0)
    {
        out = static_cast<int32_t>(static_cast<uint32_t>(value));
        return true;
    }
    // Both signs are cut toward zero: 3.7 gives 3 and -3.7 gives -3. The result is still a double
    // here, since it may not fit an int32 yet.
    const double truncated = std::trunc(value);
    if (truncated != value)
    {
        WarningText(attributes, key,
                    db::Format("the number %.*s is read as a whole number, %.0f",
                               static_cast<int>(text.size()), text.data(), truncated));
    }
    // Every int32 converts to a double exactly, so the comparison below differs only when the
    // value was saturated: 3000000000 becomes 2147483647 and is warned about. True is returned
    // even then, so that the callers' own limits are still applied.
    out = base::SaturateToInt32(truncated);
    if (static_cast<double>(out) != truncated)
    {
        WarningText(attributes, key,
                    db::Format("the number %.*s is beyond the 32-bit range, %d is used",
                               static_cast<int>(text.size()), text.data(), out));
    }
    return true;
}

// Converts twice: first to a double, which settles whether the text is a number and whether it
// fits, then straight to a float for the stored value. Every failure leaves the default in `out`.
bool ReadFloat(const AttributesInterface& attributes, std::string_view key, const AttrNode* node,
               float defaultValue, float& out)
{
    out = defaultValue;
    if (!IsNumberNode(attributes, key, node, FloatText(static_cast<double>(defaultValue))))
    {
        return false;
    }
    const std::string_view text = attributes.GetText(*node);
    double value = 0.0;
    bool hex = false;
    // The range is checked on the double, before any narrowing, because converting a double beyond
    // the float range is undefined behaviour. 1e39 is a valid double but gives the default here.
    if (!ParseNumber(text, value, hex) ||
        std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max()))
    {
        WarningText(attributes, key,
                    db::Format("the number %.*s does not fit a float; the default %g is used",
                               static_cast<int>(text.size()), text.data(),
                               static_cast<double>(defaultValue)));
        return false;
    }
    // Hexadecimal is taken as a whole number and not as the bits of a float: 0x10 gives 16. It
    // must return here, since from_chars knows no 0x prefix and would stop after the 0.
    if (hex)
    {
        out = static_cast<float>(value);
        return true;
    }
    // Convert the text itself, so that the float is the one nearest the written number.
    float parsed = 0.0f;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // The float conversion may report a range error for a tiny number such as 1e-50, which is fine
    // as a double. The narrowed double, here 0, is used then.
    out = (error == std::errc() && end == text.data() + text.size()) ? parsed
                                                                     : static_cast<float>(value);
    return true;
}

// Limits are inclusive, so a value equal to one passes silently. The message is built before
// `value` is overwritten, so that it names the number from the file: 300 with a maximum of 255 is
// reported as 300 and stored as 255.
template <typename T>
void Clamp(const AttributesInterface& attributes, std::string_view key, T minimum, T maximum,
           T& value)
{
    if (value < minimum)
    {
        WarningText(attributes, key,
                    db::Format("%s is below the minimum %s, the minimum is used",
                               FloatText(static_cast<double>(value)).c_str(),
                               FloatText(static_cast<double>(minimum)).c_str()));
        value = minimum;
    }
    else if (value > maximum)
    {
        WarningText(attributes, key,
                    db::Format("%s is above the maximum %s, the maximum is used",
                               FloatText(static_cast<double>(value)).c_str(),
                               FloatText(static_cast<double>(maximum)).c_str()));
        value = maximum;
    }
}

// Numbers and booleans are not turned into text here; they count as the wrong kind. The default is
// cut to `maxLength` as well, so `out` keeps to the limit on both paths, and true is returned even
// when the text was cut.
bool ReadString(const AttributesInterface& attributes, std::string_view key, const AttrNode* node,
                std::string_view defaultValue, size_t maxLength, std::string& out)
{
    if (node == nullptr || node->kind != AttrKind::String)
    {
        if (node != nullptr)
        {
            WrongKind(attributes, key, *node, "a string", "\"" + std::string(defaultValue) + "\"");
        }
        out.assign(defaultValue);
        CutUtf8(out, maxLength);
        return false;
    }
    out.assign(attributes.GetText(*node));
    CutUtf8(out, maxLength);
    return true;
}

// An absent node gives the empty text silently, while a table, number or boolean gives it with a
// warning.
LocString ReadLocString(const AttributesInterface& attributes, std::string_view key,
                        const AttrNode* node)
{
    if (node == nullptr)
    {
        return {};
    }
    const std::string_view text = attributes.GetText(*node);
    if (node->kind == AttrKind::Loc)
    {
        // The text of a loc node is its digits alone, so loc(100) looks up id 100. The id starts
        // at 0 because from_chars leaves it untouched when it fails.
        uint32_t id = 0;
        std::from_chars(text.data(), text.data() + text.size(), id);
        return Localizer::GetString(id);
    }
    if (node->kind == AttrKind::String)
    {
        return Localizer::String2LocString(text);
    }
    WrongKind(attributes, key, *node, "loc(n) or a string", "empty text");
    return {};
}

// Gives a child position a printable key, "[0]" for the first child. WarningText recognises the
// opening bracket and puts no dot before it.
std::string IndexKey(size_t index)
{
    return "[" + std::to_string(index) + "]";
}

// Replaces one byte of the packed colour, with the byte already there as the default. With shift
// 16, 0xFF102030 offers 16 as the default; a component of 300 is clamped to 255 and gives
// 0xFFFF2030.
bool ReadColourComponent(const AttributesInterface& attributes, const char* name, int shift,
                         uint32_t& colour)
{
    int32_t value = static_cast<int32_t>((colour >> shift) & 0xFFu);
    const bool read = GetIntWithDefault(attributes, name, 0, 255, value, value);
    // The old byte must be cleared before the new one is merged in. The value is within 0 to 255
    // here, as a masked byte or a clamped number, so it cannot spill into the neighbouring
    // components; the unsigned cast keeps a shift by 24 clear of the sign bit.
    colour = (colour & ~(0xFFu << shift)) | (static_cast<uint32_t>(value) << shift);
    return read;
}
}  // namespace

// Joins path and key: the path "world" gives "world.mass" for the key "mass" and "world[2]" for
// the key "[2]". With an empty path the key stands alone.
void WarningText(const AttributesInterface& attributes, std::string_view key,
                 const std::string& text)
{
    std::string where = attributes.GetTablePath();
    if (!key.empty())
    {
        if (!where.empty() && key.front() != '[')
        {
            where.push_back('.');
        }
        where.append(key);
    }
    // Location and text go in as arguments of "%s", so that a percent sign in a label or value is
    // not read as a format directive.
    dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Blueprint,
                          attributes.GetRelativeName().c_str(), "%s: %s", where.c_str(),
                          text.c_str());
}

// Uses the same message and content types as the cursor form, but adds no location, so the text
// itself must say what it is about.
void WarningText(const char* source, const std::string& text)
{
    dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Blueprint, source, "%s", text.c_str());
}

bool GetIntWithDefault(const AttributesInterface& attributes, std::string_view name,
                       int32_t defaultValue, int32_t& out)
{
    return ReadInt(attributes, name, attributes.FindValue(name), defaultValue, out);
}

// Limits apply only to a value that was read. The default is stored as given, so a caller may
// choose one outside the range, for instance to mark an absent value.
bool GetIntWithDefault(const AttributesInterface& attributes, std::string_view name,
                       int32_t minimum, int32_t maximum, int32_t defaultValue, int32_t& out)
{
    const bool read = ReadInt(attributes, name, attributes.FindValue(name), defaultValue, out);
    if (read)
    {
        Clamp(attributes, name, minimum, maximum, out);
    }
    return read;
}

// GetChild's result goes to ReadInt unchecked, since a null node is read there as absent.
bool GetIntAtIndexWithDefault(const AttributesInterface& attributes, size_t index,
                              int32_t defaultValue, int32_t& out)
{
    return ReadInt(attributes, IndexKey(index), attributes.GetChild(index), defaultValue, out);
}

bool GetFloatWithDefault(const AttributesInterface& attributes, std::string_view name,
                         float defaultValue, float& out)
{
    return ReadFloat(attributes, name, attributes.FindValue(name), defaultValue, out);
}

bool GetFloatAtIndexWithDefault(const AttributesInterface& attributes, size_t index,
                                float defaultValue, float& out)
{
    return ReadFloat(attributes, IndexKey(index), attributes.GetChild(index), defaultValue, out);
}

// Here the default comes before the maximum, whereas the form with both limits takes the default
// last. All of them are floats, so the compiler will not notice a swapped pair.
bool GetFloatWithDefault(const AttributesInterface& attributes, std::string_view name,
                         float defaultValue, float maximum, float& out)
{
    const bool read = ReadFloat(attributes, name, attributes.FindValue(name), defaultValue, out);
    if (read)
    {
        // lowest() is the most negative float, so the lower limit never applies. min() would be
        // wrong here, being the smallest positive normal value.
        Clamp(attributes, name, std::numeric_limits<float>::lowest(), maximum, out);
    }
    return read;
}

bool GetFloatWithDefault(const AttributesInterface& attributes, std::string_view name,
                         float minimum, float maximum, float defaultValue, float& out)
{
    const bool read = ReadFloat(attributes, name, attributes.FindValue(name), defaultValue, out);
    if (read)
    {
        Clamp(attributes, name, minimum, maximum, out);
    }
    return read;
}

// No conversion between kinds takes place: a number 1 or a string "true" is warned about and gives
// the default.
bool GetBoolWithDefault(const AttributesInterface& attributes, std::string_view name,
                        bool defaultValue, bool& out)
{
    out = defaultValue;
    const AttrNode* node = attributes.FindValue(name);
    if (node == nullptr)
    {
        return false;
    }
    if (node->kind != AttrKind::Bool)
    {
        WrongKind(attributes, name, *node, "true or false", defaultValue ? "true" : "false");
        return false;
    }
    // A boolean node keeps its value as text, so any text other than "true" reads as false.
    out = attributes.GetText(*node) == "true";
    return true;
}

bool GetStringWithDefault(const AttributesInterface& attributes, std::string_view name,
                          std::string_view defaultValue, size_t maxLength, std::string& out)
{
    return ReadString(attributes, name, attributes.FindValue(name), defaultValue, maxLength, out);
}

bool GetStringAtIndexWithDefault(const AttributesInterface& attributes, size_t index,
                                 std::string_view defaultValue, size_t maxLength, std::string& out)
{
    return ReadString(attributes, IndexKey(index), attributes.GetChild(index), defaultValue,
                      maxLength, out);
}

// Reads the child's label and not its value, so the kind of the child plays no part and no
// wrong-kind warning is given. The default replaces whatever `out` held when there is no label to
// give.
bool GetFieldLabelAtIndexWithDefault(const AttributesInterface& attributes, size_t index,
                                     std::string_view defaultValue, size_t maxLength,
                                     std::string& out)
{
    if (attributes.GetChildLabel(index, out, maxLength))
    {
        return true;
    }
    out.assign(defaultValue);
    CutUtf8(out, maxLength);
    return false;
}

// Works like the label reader: GetTableValue fills `out`, or the default is stored and cut to the
// same length.
bool GetTableValueWithDefault(const AttributesInterface& attributes, std::string_view name,
                              std::string_view defaultValue, size_t maxLength, std::string& out)
{
    if (attributes.GetTableValue(name, out, maxLength))
    {
        return true;
    }
    out.assign(defaultValue);
    CutUtf8(out, maxLength);
    return false;
}

LocString GetLocString(const AttributesInterface& attributes, std::string_view name)
{
    return ReadLocString(attributes, name, attributes.FindValue(name));
}

LocString GetLocStringAtIndex(const AttributesInterface& attributes, size_t index)
{
    return ReadLocString(attributes, IndexKey(index), attributes.GetChild(index));
}

// The key is made from whatever text ReadString stored, on failure too, so `out` is assigned in
// every case. The length limit is the tree's own bound on texts, because a shortened name would
// give the key of a different text.
bool LoadDCAKey(const AttributesInterface& attributes, std::string_view name, dca::Key& out)
{
    std::string text;
    const bool read = ReadString(attributes, name, attributes.FindValue(name), {},
                                 AttributeTree::kMaxTextBytes, text);
    out = dca::GetKey(text);
    return read;
}

bool LoadDCAKeyFromAnyString(const AttributesInterface& attributes, std::string_view name,
                             dca::Key& out)
{
    const AttrNode* node = attributes.FindValue(name);
    // Strings, numbers and booleans pass with their text as written, so 1 and 1.0 are different
    // texts. A loc node has to be refused by kind: its text is only digits, and loc(7) would
    // otherwise be taken for the number 7.
    if (node == nullptr || node->kind == AttrKind::Table || node->kind == AttrKind::Loc)
    {
        if (node != nullptr)
        {
            WrongKind(attributes, name, *node, "a string, number or boolean", "empty key");
        }
        out = dca::Key::INVALID;
        return false;
    }
    out = dca::GetKey(attributes.GetText(*node));
    return true;
}

// The colour travels through ReadInt as a signed value with the same bits: 0xFF102030 is negative
// as an int32 and comes back unchanged in the last cast.
bool LoadColourLegacy(const AttributesInterface& attributes, std::string_view name,
                      uint32_t defaultColour, uint32_t& out)
{
    int32_t bits = static_cast<int32_t>(defaultColour);
    const bool read = ReadInt(attributes, name, attributes.FindValue(name), bits, bits);
    out = static_cast<uint32_t>(bits);
    return read;
}

// Anything but a table goes to the legacy reader, which also deals with an absent value and warns
// about a wrong kind. For a table the result is true even if it holds no component: { g = 0 } over
// the default 0xFF102030 gives 0xFF100030.
bool LoadColourWithDefault(AttributesInterface& attributes, std::string_view name,
                           uint32_t defaultColour, uint32_t& out)
{
    const AttrNode* node = attributes.FindValue(name);
    if (node == nullptr || node->kind != AttrKind::Table)
    {
        return LoadColourLegacy(attributes, name, defaultColour, out);
    }
    uint32_t colour = defaultColour;
    // From here to LeaveTable the component names are looked up inside the colour's own table, and
    // warnings carry its path. A return added in between would leave the caller's cursor in the
    // wrong table.
    attributes.EnterTable(name);
    ReadColourComponent(attributes, "r", 16, colour);
    ReadColourComponent(attributes, "g", 8, colour);
    ReadColourComponent(attributes, "b", 0, colour);
    ReadColourComponent(attributes, "a", 24, colour);
    attributes.LeaveTable();
    out = colour;
    return true;
}

bool LoadVector(AttributesInterface& attributes, std::string_view name, std::span<float> out,
                std::span<const float> defaults)
{
    static constexpr const char* kAxes[] = {"x", "y", "z", "w"};
    // All elements get their defaults first, 0 where `defaults` is shorter than `out`, so the
    // returns below need no further work.
    for (size_t i = 0; i < out.size(); ++i)
    {
        out[i] = i < defaults.size() ? defaults[i] : 0.0f;
    }
    const AttrNode* node = attributes.FindValue(name);
    if (node == nullptr)
    {
        return false;
    }
    if (node->kind != AttrKind::Table)
    {
        WrongKind(attributes, name, *node, "a table", "vector");
        return false;
    }
    attributes.EnterTable(name);
    // The first child alone decides the form: { 1, 2, 3 } has no labels and is read by position, {
    // x = 1 } by axis name. The count is checked first because an empty table has no child to look
    // at; it is then read by name and keeps its defaults.
    const bool positional = attributes.GetChildCount() > 0 && attributes.GetChild(0)->label == 0;
    // There are four axis names, so elements of `out` past the fourth keep their defaults in
    // either form.
    for (size_t i = 0; i < out.size() && i < std::size(kAxes); ++i)
    {
        const AttrNode* component =
            positional ? attributes.GetChild(i) : attributes.FindValue(kAxes[i]);
        // out[i] already holds its default and is passed both as the default, by value, and as the
        // target. A component that is absent or not a number therefore stays as it was.
        ReadFloat(attributes, positional ? IndexKey(i) : kAxes[i], component, out[i], out[i]);
    }
    attributes.LeaveTable();
    return true;
}

// Unlike the single-number readers, this clamps the defaults too, even when the vector is absent.
// The cursor has already left the table, so a warning names the vector as a whole and not the
// component.
bool LoadVector(AttributesInterface& attributes, std::string_view name, std::span<float> out,
                std::span<const float> defaults, float minimum, float maximum)
{
    const bool read = LoadVector(attributes, name, out, defaults);
    for (float& component : out)
    {
        Clamp(attributes, name, minimum, maximum, component);
    }
    return read;
}
}  // namespace prop
