/*
 * Loads a UI description, a Lua text whose globals `stage`, `clips`, `names` and `functions`
 * describe a movie, into a GFxMovieData. LoadUIDescription runs the text in a Lua state of its own
 * and hands that state to a Converter, which walks the tables, checks each field and copies the
 * values out. The clips come first, parent before child, because release actions look at the
 * ancestors already stored and names are resolved against the finished clip list. The first
 * failure stops the walk, and its message, naming the file and the place, is what the caller
 * receives; the output is written only after everything was read. The file loader and the parser
 * factory are thin ways into the same function.
 */
#include "kits/gfx/uidesc/uidescription.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/velloc/luastackguard.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocfile.h"
#include "engine/velloc/vellocsave.h"

namespace
{
// Description files larger than this are refused before they are run.
constexpr size_t kMaxFileBytes = 16u << 20;
// Shared bound for literal coordinates, sizes and stage dimensions, kept as a double because
// values are checked before they are narrowed to float.
constexpr double kCoordinateLimit = static_cast<double>(GFxMovieData::kMaxCoordinate);
// Values a returnArray action may give.
constexpr size_t kMaxReturnValues = 64;

// to_chars without a precision writes the shortest text that reads back as the same double, so
// messages show 0.1 as "0.1". The 32 bytes hold any such text; "?" is only a fallback.
std::string NumberText(double value)
{
    std::array<char, 32> buffer{};
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return ec == std::errc() ? std::string(buffer.data(), end) : std::string("?");
}

std::string CountText(size_t value)
{
    return std::to_string(value);
}

// A message stays one printable line whatever the file's texts hold.
void MakePrintable(std::string& text)
{
    for (char& c : text)
    {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
        {
            c = '?';
        }
    }
}

// NaN fails, since it equals nothing, but infinity passes. Callers therefore need a finite check
// or an upper bound as well.
bool IsWhole(double value)
{
    return std::floor(value) == value;
}

struct NamedKind
{
    const char* name;
    GFxClipKind kind;
};
// The message for an unknown kind in ReadClip spells these names out again, so a new entry must be
// added there too.
constexpr NamedKind kKinds[] = {
    {"clip", GFxClipKind::Clip}, {"rect", GFxClipKind::Rect},     {"image", GFxClipKind::Image},
    {"text", GFxClipKind::Text}, {"button", GFxClipKind::Button},
};

struct NamedAlign
{
    const char* name;
    GFxTextAlign align;
};
// ReadText repeats these names in its error message; keep the two in step.
constexpr NamedAlign kAligns[] = {
    {"left", GFxTextAlign::Left},
    {"center", GFxTextAlign::Center},
    {"right", GFxTextAlign::Right},
};

// The property names of keyframes and `set`, with the range of a literal value.
struct NamedProperty
{
    const char* name;
    GFxClipProperty property;
    enum class Range
    {
        Coordinate,  // finite, within +/-kMaxCoordinate
        Size,        // 0..kMaxCoordinate
        Unit,        // 0..1
        Flag,        // a boolean
        Colour,      // 0..0xFFFFFFFF, whole
    } range;
};
// Used both by keyframes and by the `set` action, so a property added here becomes available in
// both, with the same range check.
constexpr NamedProperty kProperties[] = {
    {"x", GFxClipProperty::X, NamedProperty::Range::Coordinate},
    {"y", GFxClipProperty::Y, NamedProperty::Range::Coordinate},
    {"w", GFxClipProperty::Width, NamedProperty::Range::Size},
    {"h", GFxClipProperty::Height, NamedProperty::Range::Size},
    {"rotation", GFxClipProperty::Rotation, NamedProperty::Range::Coordinate},
    {"scaleX", GFxClipProperty::ScaleX, NamedProperty::Range::Coordinate},
    {"scaleY", GFxClipProperty::ScaleY, NamedProperty::Range::Coordinate},
    {"alpha", GFxClipProperty::Alpha, NamedProperty::Range::Unit},
    {"visible", GFxClipProperty::Visible, NamedProperty::Range::Flag},
    {"fill", GFxClipProperty::FillColor, NamedProperty::Range::Colour},
    {"line", GFxClipProperty::LineColor, NamedProperty::Range::Colour},
    {"textColor", GFxClipProperty::TextColor, NamedProperty::Range::Colour},
};

// A linear search by exact, case-sensitive name; null means that the name is no property.
const NamedProperty* FindProperty(std::string_view name)
{
    for (const NamedProperty& entry : kProperties)
    {
        if (name == entry.name)
        {
            return &entry;
        }
    }
    return nullptr;
}

// Which operand forms a field of an action takes.
enum OperandForms : uint8_t
{
    // Single bits, so that a field's accepted forms can be combined and tested with `&`. kParam
    // without kString accepts "$1" but refuses other strings.
    kNumber = 1,
    kBoolean = 2,
    kString = 4,
    kParam = 8,
    kAny = kNumber | kBoolean | kString | kParam,
};

struct ActionForm
{
    const char* name;
    GFxActionOp op;
    // The fields besides "op" and "target", each with its forms; a required field is marked.
    struct Field
    {
        const char* name;
        uint8_t forms;
        bool required;
    };
    // When false, a "target" key in the action is refused as an unknown field.
    bool takesTarget;
    // Slots not filled in have a null name, and loops must test for that before comparing. The
    // order here is the order of the operands in GFxAction, so swapping two entries changes what
    // each operand position means.
    std::array<Field, 2> fields;
};

// An optional field has to come last: an absent one adds no operand, so anything after it would
// move up one place. `fscommand` without args thus yields one operand, the command.
constexpr ActionForm kActions[] = {
    {"setFrame", GFxActionOp::SetFrame, true, {{{"frame", kNumber | kString | kParam, true}}}},
    {"play", GFxActionOp::Play, true, {}},
    {"stop", GFxActionOp::Stop, true, {}},
    {"gotoAndPlay",
     GFxActionOp::GotoAndPlay,
     true,
     {{{"frame", kNumber | kString | kParam, true}}}},
    {"setText", GFxActionOp::SetText, true, {{{"text", kString | kParam, true}}}},
    {"copyText", GFxActionOp::CopyText, true, {{{"from", kString | kParam, true}}}},
    {"setVisible", GFxActionOp::SetVisible, true, {{{"visible", kBoolean | kParam, true}}}},
    {"set", GFxActionOp::Set, true, {{{"value", kNumber | kBoolean | kParam, true}}}},
    {"fscommand",
     GFxActionOp::FSCommand,
     false,
     {{{"command", kString | kParam, true}, {"args", kString | kNumber | kParam, false}}}},
    {"duplicate", GFxActionOp::Duplicate, true, {{{"name", kString | kParam, true}}}},
    {"loadClip",
     GFxActionOp::LoadClip,
     false,
     {{{"name", kString | kParam, true}, {"url", kString | kParam, true}}}},
    {"return", GFxActionOp::Return, false, {{{"value", kAny, true}}}},
    {"returnArray", GFxActionOp::ReturnArray, false, {}},
    {"returnText", GFxActionOp::ReturnText, false, {{{"from", kString | kParam, true}}}},
    {"setVariable",
     GFxActionOp::SetVariable,
     false,
     {{{"name", kString | kParam, true}, {"value", kAny, true}}}},
};

// Converts the globals of one Lua state. The state is borrowed and must outlive the object.
// Methods return false once something failed, with the message in m_error; since that message is
// kept, an object serves for one conversion only.
class Converter
{
public:
    Converter(lua_State* state, std::string_view name) : m_lua(state), m_name(name) {}

    bool Convert(GFxMovieData& out);
    const std::string& GetError() const { return m_error; }

private:
    // Stack helpers. `index` is always an absolute stack index of a table.
    bool Fail(std::string_view where, std::string_view what);
    // "<field> must be a <kind> (got <type of the value at index>)"; field may be empty.
    bool FailKind(std::string_view where, std::string_view field, const char* kind, int index);
    // Refuses any field not in the list, so a misspelt name is reported and not silently ignored.
    bool CheckFields(int index, std::string_view where, std::initializer_list<const char*> allowed);
    // Pushes field `field` of the table at `index` (nil when absent).
    void PushField(int index, const char* field);
    // For the Read methods with a `present` flag, an absent field is no error: `out` keeps the
    // value it came with, which is how defaults survive, and `present` tells the two cases apart.
    bool ReadNumber(int index, const char* field, std::string_view where, double& out,
                    bool& present);
    bool ReadFloat(int index, const char* field, std::string_view where, double low, double high,
                   float& out);
    bool ReadWhole(int index, const char* field, std::string_view where, double low, double high,
                   uint32_t& out, bool& present);
    bool ReadBool(int index, const char* field, std::string_view where, bool& out);
    bool ReadColour(int index, const char* field, std::string_view where, uint32_t& out);
    bool ReadString(int index, const char* field, std::string_view where, std::string& out,
                    bool& present);
    // The string at stack index `index` (which must be a string) checked for length and
    // zero bytes.
    bool TakeString(int index, std::string_view what, std::string_view where, std::string& out);
    // Both ends of the range are allowed.
    bool CheckRange(std::string_view what, double value, double low, double high,
                    std::string_view where);
    // The length of the list at `index`: every key a whole number 1..n.
    bool ListLength(int index, std::string_view what, std::string_view where, size_t& length);
    // The string keys of the table at `index`, sorted; other keys are refused.
    bool SortedKeys(int index, std::string_view what, std::string_view where,
                    std::vector<std::string>& keys);

    bool ReadStage(GFxMovieData& data);
    bool ReadClip(int index, int32_t parent, uint32_t depth, GFxMovieData& data);
    bool ReadText(int index, std::string_view where, GFxTextProperties& text);
    // `highest` is only ever raised. ReadClip passes the same variable through labels, keyframes
    // and frame actions to learn the last frame used.
    bool ReadLabels(int index, std::string_view where, GFxClipNode& clip, uint32_t& highest);
    bool ReadKeyframes(int index, std::string_view where, GFxClipNode& clip, uint32_t& highest);
    bool ReadFrameActions(int index, std::string_view where, GFxClipNode& clip, uint32_t& highest);
    bool ReadActionList(int index, std::string_view where, std::vector<GFxAction>& actions);
    bool ReadReleaseActions(int index, std::string_view where, const GFxMovieData& data,
                            GFxClipNode& clip);
    bool ReadAction(int index, std::string_view where, GFxAction& action);
    bool ReadOperand(int index, const char* field, uint8_t forms, std::string_view where,
                     GFxOperand& out);
    // The value is already on the stack here; `what` only names it in messages. That lets entries
    // of a `values` list be read like named fields.
    bool OperandFromStack(int index, std::string_view what, uint8_t forms, std::string_view where,
                          GFxOperand& out);
    bool ReadNames(GFxMovieData& data);
    bool ReadFunctions(GFxMovieData& data);

    lua_State* m_lua;
    std::string m_name;
    std::string m_error;
};

bool Converter::Fail(std::string_view where, std::string_view what)
{
    // Only the first message is kept, as it is the closest to the cause. The constant false lets
    // callers write `return Fail(...)`.
    if (m_error.empty())
    {
        m_error = "UI -- " + m_name + ": ";
        if (!where.empty())
        {
            m_error.append(where).append(": ");
        }
        m_error.append(what);
        MakePrintable(m_error);
    }
    return false;
}

bool Converter::FailKind(std::string_view where, std::string_view field, const char* kind,
                         int index)
{
    // Without a field name the text follows the place directly, as in "clips: must be a list (got
    // number)"; with one it reads "text must be a table (got string)".
    std::string what(field);
    what += what.empty() ? "must be a " : " must be a ";
    what += kind;
    what += " (got ";
    what += luaL_typename(m_lua, index);
    what += ")";
    return Fail(where, what);
}

void Converter::PushField(int index, const char* field)
{
    // `index` must be absolute, because the key pushed first would shift a relative one. The raw
    // access bypasses metamethods. The field name ends at its first zero byte, which is why
    // SortedKeys refuses keys that hold one.
    lua_pushstring(m_lua, field);
    lua_rawget(m_lua, index);
}

bool Converter::SortedKeys(int index, std::string_view what, std::string_view where,
                           std::vector<std::string>& keys)
{
    // Lua visits keys in no defined order. Sorting makes both the stored order and the choice of
    // the first reported error the same on every run.
    keys.clear();
    lua_pushnil(m_lua);
    while (lua_next(m_lua, index) != 0)
    {
        // Only the value is dropped; the key has to stay on top for the next lua_next.
        lua_pop(m_lua, 1);
        // The type is tested before lua_tolstring, which would turn a number key into a string in
        // place and confuse lua_next. On failure the key is popped, so the stack is left as it was
        // found.
        if (lua_type(m_lua, -1) != LUA_TSTRING)
        {
            lua_pop(m_lua, 1);
            return Fail(where, std::string(what) + " has a key that is not a name");
        }
        size_t length = 0;
        const char* key = lua_tolstring(m_lua, -1, &length);
        const std::string_view view(key, length);
        if (length > GFxMovieData::kMaxStringBytes)
        {
            lua_pop(m_lua, 1);
            return Fail(where, std::string(what) + " has a key of " + CountText(length) +
                                   " bytes beyond " + CountText(GFxMovieData::kMaxStringBytes));
        }
        if (view.empty() || view.find('\0') != std::string_view::npos)
        {
            lua_pop(m_lua, 1);
            return Fail(where, std::string(what) + " has an empty key or one with a zero byte");
        }
        // Copied out, since the pointer belongs to Lua and the key leaves the stack on the next
        // step.
        keys.emplace_back(view);
    }
    std::sort(keys.begin(), keys.end());
    return true;
}

bool Converter::CheckFields(int index, std::string_view where,
                            std::initializer_list<const char*> allowed)
{
    std::vector<std::string> keys;
    if (!SortedKeys(index, "the table", where, keys))
    {
        return false;
    }
    for (const std::string& key : keys)
    {
        const bool known = std::any_of(allowed.begin(), allowed.end(),
                                       [&](const char* name) { return key == name; });
        if (!known)
        {
            // Keys may be long, so the message shows at most 64 bytes of one.
            return Fail(where, "unknown field '" + key.substr(0, 64) + "'");
        }
    }
    return true;
}

bool Converter::CheckRange(std::string_view what, double value, double low, double high,
                           std::string_view where)
{
    // Tested on its own because NaN compares false with both bounds and would pass the range test
    // below.
    if (!std::isfinite(value))
    {
        return Fail(where, std::string(what) + " is not finite");
    }
    if (value < low || value > high)
    {
        return Fail(where, std::string(what) + " " + NumberText(value) + " outside " +
                               NumberText(low) + ".." + NumberText(high));
    }
    return true;
}

bool Converter::ReadNumber(int index, const char* field, std::string_view where, double& out,
                           bool& present)
{
    // The guard restores the stack on every return, so none of the exits has to pop the field.
    const LuaStackGuard guard(m_lua);
    PushField(index, field);
    present = !lua_isnil(m_lua, -1);
    if (!present)
    {
        return true;
    }
    // lua_type and not lua_isnumber, because the latter also accepts strings that look like
    // numbers: "12" is refused here.
    if (lua_type(m_lua, -1) != LUA_TNUMBER)
    {
        return Fail(
            where, std::string(field) + " must be a number (got " + luaL_typename(m_lua, -1) + ")");
    }
    out = lua_tonumber(m_lua, -1);
    if (!std::isfinite(out))
    {
        return Fail(where, std::string(field) + " is not finite");
    }
    return true;
}

bool Converter::ReadFloat(int index, const char* field, std::string_view where, double low,
                          double high, float& out)
{
    double value = 0.0;
    bool present = false;
    if (!ReadNumber(index, field, where, value, present))
    {
        return false;
    }
    // The range is checked on the double, before narrowing. An absent field leaves the caller's
    // default in `out`.
    if (present)
    {
        if (!CheckRange(field, value, low, high, where))
        {
            return false;
        }
        out = static_cast<float>(value);
    }
    return true;
}

bool Converter::ReadWhole(int index, const char* field, std::string_view where, double low,
                          double high, uint32_t& out, bool& present)
{
    double value = 0.0;
    if (!ReadNumber(index, field, where, value, present))
    {
        return false;
    }
    if (!present)
    {
        return true;
    }
    // Whole first, then the bounds: with 1..1000, the value 2.5 is "not a whole number", 0 is
    // "below 1" and 1001 is "beyond 1000".
    if (!IsWhole(value))
    {
        return Fail(where, std::string(field) + " " + NumberText(value) + " is not a whole number");
    }
    if (value < low)
    {
        return Fail(where,
                    std::string(field) + " " + NumberText(value) + " below " + NumberText(low));
    }
    if (value > high)
    {
        return Fail(where,
                    std::string(field) + " " + NumberText(value) + " beyond " + NumberText(high));
    }
    // The cast is defined only for values that fit, so callers must pass bounds within 0 and the
    // largest uint32_t.
    out = static_cast<uint32_t>(value);
    return true;
}

bool Converter::ReadBool(int index, const char* field, std::string_view where, bool& out)
{
    const LuaStackGuard guard(m_lua);
    PushField(index, field);
    if (lua_isnil(m_lua, -1))
    {
        return true;
    }
    // No conversion by truth value: 0, 1 or "true" are refused. An absent field returned above
    // with the default untouched.
    if (lua_type(m_lua, -1) != LUA_TBOOLEAN)
    {
        return Fail(where, std::string(field) + " must be a boolean (got " +
                               luaL_typename(m_lua, -1) + ")");
    }
    out = lua_toboolean(m_lua, -1) != 0;
    return true;
}

bool Converter::ReadColour(int index, const char* field, std::string_view where, uint32_t& out)
{
    double value = 0.0;
    bool present = false;
    if (!ReadNumber(index, field, where, value, present))
    {
        return false;
    }
    if (present)
    {
        // The upper bound is 0xFFFFFFFF, which a double holds exactly. The test has to precede the
        // cast, which is undefined for a value outside uint32_t.
        if (!IsWhole(value) || value < 0.0 || value > 4294967295.0)
        {
            return Fail(where, std::string(field) + " " + NumberText(value) +
                                   " is not a colour (0..0xFFFFFFFF)");
        }
        out = static_cast<uint32_t>(value);
    }
    return true;
}

bool Converter::TakeString(int index, std::string_view what, std::string_view where,
                           std::string& out)
{
    // The length comes from Lua and not from a terminator, so that a zero byte inside the string
    // is found below. The caller must have checked the type: a number would be converted in place,
    // and other values give a null pointer.
    size_t length = 0;
    const char* text = lua_tolstring(m_lua, index, &length);
    if (length > GFxMovieData::kMaxStringBytes)
    {
        return Fail(where, std::string(what) + " " + CountText(length) + " bytes beyond " +
                               CountText(GFxMovieData::kMaxStringBytes));
    }
    const std::string_view view(text, length);
    if (view.find('\0') != std::string_view::npos)
    {
        return Fail(where, std::string(what) + " holds a zero byte");
    }
    // The bytes are copied, so `out` stays valid after the string leaves the stack.
    out.assign(view);
    return true;
}

bool Converter::ReadString(int index, const char* field, std::string_view where, std::string& out,
                           bool& present)
{
    const LuaStackGuard guard(m_lua);
    PushField(index, field);
    present = !lua_isnil(m_lua, -1);
    if (!present)
    {
        return true;
    }
    if (lua_type(m_lua, -1) != LUA_TSTRING)
    {
        return Fail(
            where, std::string(field) + " must be a string (got " + luaL_typename(m_lua, -1) + ")");
    }
    // The string is on top, and lua_gettop names it by its absolute index.
    return TakeString(lua_gettop(m_lua), field, where, out);
}

// Table keys are distinct, so n whole keys from 1 up whose highest is n must be exactly 1..n. Keys
// 1, 2 and 4 give a count of 3 but a highest of 4 and are refused. An empty table is a list of
// length 0.
bool Converter::ListLength(int index, std::string_view what, std::string_view where, size_t& length)
{
    size_t count = 0;
    double highest = 0.0;
    lua_pushnil(m_lua);
    while (lua_next(m_lua, index) != 0)
    {
        lua_pop(m_lua, 1);
        const bool wholeKey = lua_type(m_lua, -1) == LUA_TNUMBER &&
                              IsWhole(lua_tonumber(m_lua, -1)) && lua_tonumber(m_lua, -1) >= 1.0;
        // A key with a fraction, below 1 or of another type ends the walk, and it is popped to
        // leave the stack balanced. An infinite key gets through, but then cannot equal the count
        // below.
        if (!wholeKey)
        {
            lua_pop(m_lua, 1);
            return Fail(where, std::string(what) + " is not a list");
        }
        highest = std::max(highest, lua_tonumber(m_lua, -1));
        ++count;
    }
    if (highest != static_cast<double>(count))
    {
        return Fail(where, std::string(what) + " is not a list (it has holes)");
    }
    length = count;
    return true;
}

// ---------------------------------------------------------------------------------------------
// The stage and the whole description

bool Converter::ReadStage(GFxMovieData& data)
{
    // Unlike the other globals, `stage` is required, and so are its width and height. Rate and
    // background fall back to the defaults of GFxMovieData.
    const LuaStackGuard guard(m_lua);
    lua_getglobal(m_lua, "stage");
    if (lua_isnil(m_lua, -1))
    {
        return Fail("stage", "missing");
    }
    if (!lua_istable(m_lua, -1))
    {
        return FailKind("stage", "", "table", -1);
    }
    const int stage = lua_gettop(m_lua);
    if (!CheckFields(stage, "stage", {"width", "height", "rate", "background"}))
    {
        return false;
    }
    const double limit = kCoordinateLimit;
    const std::pair<const char*, float*> sizes[] = {{"width", &data.width},
                                                    {"height", &data.height}};
    for (const auto& [field, target] : sizes)
    {
        double value = 0.0;
        bool present = false;
        if (!ReadNumber(stage, field, "stage", value, present))
        {
            return false;
        }
        if (!present)
        {
            return Fail("stage", std::string(field) + " missing");
        }
        // Zero is refused separately because CheckRange includes its lower bound. ViewportToStage
        // scales by these sizes, so neither may be 0.
        if (value <= 0.0)
        {
            return Fail("stage", std::string(field) + " " + NumberText(value) + " is not above 0");
        }
        if (!CheckRange(field, value, 0.0, limit, "stage"))
        {
            return false;
        }
        *target = static_cast<float>(value);
    }
    // Starts at the default so that an absent `rate` writes the same value back.
    double rate = static_cast<double>(data.frameRate);
    bool present = false;
    if (!ReadNumber(stage, "rate", "stage", rate, present))
    {
        return false;
    }
    if (present && (rate <= 0.0 || rate > static_cast<double>(GFxMovieData::kMaxFrames)))
    {
        return Fail("stage", "rate " + NumberText(rate) + " outside 0..1000 (0 excluded)");
    }
    data.frameRate = static_cast<float>(rate);
    return ReadColour(stage, "background", "stage", data.backgroundColor);
}

// Builds into a local and moves it to `out` at the very end, so a failed conversion leaves the
// caller's data as it was.
bool Converter::Convert(GFxMovieData& out)
{
    const LuaStackGuard guard(m_lua);
    GFxMovieData data;
    data.name = m_name;
    if (!ReadStage(data))
    {
        return false;
    }

    // The root is not in the file. It takes index 0, and the entries of `clips` become its
    // children at depth 1.
    GFxClipNode root;
    root.path = "/";
    data.clips.push_back(std::move(root));
    lua_getglobal(m_lua, "clips");
    // A description without `clips` is accepted and yields just the root.
    if (!lua_isnil(m_lua, -1))
    {
        if (!lua_istable(m_lua, -1))
        {
            return FailKind("clips", "", "list", -1);
        }
        const int clips = lua_gettop(m_lua);
        size_t count = 0;
        if (!ListLength(clips, "clips", "/", count))
        {
            return false;
        }
        for (size_t i = 1; i <= count; ++i)
        {
            // One entry is on the stack at a time: ReadClip leaves it there and the pop below
            // removes it. On failure the guard does that.
            lua_rawgeti(m_lua, clips, static_cast<int>(i));
            if (!ReadClip(lua_gettop(m_lua), 0, 1, data))
            {
                return false;
            }
            lua_pop(m_lua, 1);
        }
    }
    lua_pop(m_lua, 1);

    // Has to wait until the clip list is complete, and comes before ReadNames, which looks clips
    // up by path.
    data.IndexPaths();
    if (!ReadNames(data) || !ReadFunctions(data))
    {
        return false;
    }
    out = std::move(data);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Clips

bool Converter::ReadClip(int index, int32_t parent, uint32_t depth, GFxMovieData& data)
{
    const LuaStackGuard guard(m_lua);
    const std::string parentPath = data.clips[static_cast<size_t>(parent)].path;
    // Until the name is known, messages use the position in the list: the third child of "/menu"
    // is "/menu/#3", the first top-level clip "/#1". Earlier siblings are already in `children`,
    // so its size plus one is that position.
    const std::string listed =
        (parentPath == "/" ? std::string() : parentPath) + "/#" +
        CountText(data.clips[static_cast<size_t>(parent)].children.size() + 1);
    // Each nesting level keeps several values on the Lua stack while its children are read, and
    // Lua promises only a limited number of free slots unless asked for more.
    if (!lua_checkstack(m_lua, 16))
    {
        return Fail(listed, "out of stack");
    }
    if (!lua_istable(m_lua, index))
    {
        return FailKind(listed, "", "table", index);
    }

    // The name first: every later message names the clip by its path.
    std::string name;
    bool present = false;
    if (!ReadString(index, "name", listed, name, present))
    {
        return false;
    }
    if (!present || name.empty())
    {
        return Fail(listed, "name missing");
    }
    // Above all this keeps '/' out of names, so a path splits into its clips in only one way. The
    // empty name was refused above, as all_of would accept it.
    const bool plain = std::all_of(name.begin(), name.end(),
                                   [](char c)
                                   {
                                       return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                              (c >= '0' && c <= '9') || c == '_' || c == '-' ||
                                              c == '.';
                                   });
    if (!plain)
    {
        return Fail(listed, "name '" + name.substr(0, 64) +
                                "' has a character other than letters, digits, '_', '-' and '.'");
    }
    // "." and ".." would read as the clip itself and its parent in a path.
    if (name.find_first_not_of('.') == std::string::npos)
    {
        return Fail(listed, "name '" + name.substr(0, 64) + "' is made of dots alone");
    }
    const std::string path = (parentPath == "/" ? std::string() : parentPath) + "/" + name;
    if (path.size() > GFxMovieData::kMaxStringBytes)
    {
        return Fail(listed, "path " + CountText(path.size()) + " bytes beyond " +
                                CountText(GFxMovieData::kMaxStringBytes));
    }
    // With siblings unique, every full path is unique as well, which the lookup by path relies on.
    // The scan covers all earlier siblings, so its cost grows with the square of a list's length.
    for (uint32_t sibling : data.clips[static_cast<size_t>(parent)].children)
    {
        if (data.clips[sibling].name == name)
        {
            return Fail(path, "duplicate clip name '" + name + "'");
        }
    }
    // Checked before any child is read, so this also bounds the recursion.
    if (depth > GFxMovieData::kMaxDepth)
    {
        return Fail(path,
                    "depth " + CountText(depth) + " beyond " + CountText(GFxMovieData::kMaxDepth));
    }
    // The size includes the root, so it equals the number of clips there would be with this one
    // added. At a size equal to the limit the last clip still fits; one more is refused.
    if (data.clips.size() > GFxMovieData::kMaxClips)  // the root is not counted
    {
        return Fail(path, "clips " + CountText(data.clips.size()) + " beyond " +
                              CountText(GFxMovieData::kMaxClips));
    }
    // A field read further down must also be listed here, or any description that uses it is
    // refused.
    if (!CheckFields(
            index, path,
            {"name",   "kind",      "x",         "y",         "w",       "h",       "pivotX",
             "pivotY", "rotation",  "scaleX",    "scaleY",    "alpha",   "visible", "hit",
             "fill",   "line",      "lineWidth", "image",     "text",    "frames",  "playing",
             "labels", "keyframes", "actions",   "onRelease", "children"}))
    {
        return false;
    }

    GFxClipNode clip;
    clip.name = name;
    clip.path = path;
    clip.parent = parent;

    std::string kind;
    if (!ReadString(index, "kind", path, kind, present))
    {
        return false;
    }
    // Without `kind` the clip keeps the default of GFxClipNode. The kind has to be settled before
    // `image`, `text` and `onRelease`, which all test it.
    if (present)
    {
        const auto* found = std::find_if(std::begin(kKinds), std::end(kKinds),
                                         [&](const NamedKind& k) { return kind == k.name; });
        if (found == std::end(kKinds))
        {
            return Fail(path, "kind '" + kind.substr(0, 64) +
                                  "' unknown (clip, rect, image, text, button)");
        }
        clip.kind = found->kind;
    }

    const double limit = kCoordinateLimit;
    // The fields that differ only in their lower bound; all share the upper one. The targets point
    // into the local `clip`, so the table must not be used after that is moved away.
    const struct
    {
        const char* field;
        double low;
        float* target;
    } floats[] = {
        {"x", -limit, &clip.x},
        {"y", -limit, &clip.y},
        {"w", 0.0, &clip.width},
        {"h", 0.0, &clip.height},
        {"pivotX", -limit, &clip.pivotX},
        {"pivotY", -limit, &clip.pivotY},
        {"rotation", -limit, &clip.rotation},
        {"scaleX", -limit, &clip.scaleX},
        {"scaleY", -limit, &clip.scaleY},
        {"lineWidth", 0.0, &clip.lineWidth},
    };
    for (const auto& entry : floats)
    {
        if (!ReadFloat(index, entry.field, path, entry.low, limit, *entry.target))
        {
            return false;
        }
    }
    // Evaluated left to right and stopped at the first failure, so the reported field is the first
    // bad one in this order.
    if (!ReadFloat(index, "alpha", path, 0.0, 1.0, clip.alpha) ||
        !ReadBool(index, "visible", path, clip.visible) ||
        !ReadBool(index, "hit", path, clip.hit) ||
        !ReadColour(index, "fill", path, clip.fillColor) ||
        !ReadColour(index, "line", path, clip.lineColor) ||
        !ReadBool(index, "playing", path, clip.playing))
    {
        return false;
    }

    if (!ReadString(index, "image", path, clip.image, present))
    {
        return false;
    }
    // Tests presence and not content: even an empty `image` is refused on another kind.
    if (present && clip.kind != GFxClipKind::Image)
    {
        return Fail(path, "image is only for clips of kind 'image'");
    }
    {
        // A guard of its own drops the text table at the end of this block, before the rest of the
        // clip is read.
        const LuaStackGuard textGuard(m_lua);
        PushField(index, "text");
        if (!lua_isnil(m_lua, -1))
        {
            if (clip.kind != GFxClipKind::Text)
            {
                return Fail(path, "text is only for clips of kind 'text'");
            }
            if (!lua_istable(m_lua, -1))
            {
                return FailKind(path, "text", "table", -1);
            }
            if (!ReadText(lua_gettop(m_lua), path, clip.text))
            {
                return false;
            }
        }
    }

    uint32_t frames = 1;
    bool framesGiven = false;
    if (!ReadWhole(index, "frames", path, 1.0, GFxMovieData::kMaxFrames, frames, framesGiven))
    {
        return false;
    }
    // Starts at 1, so a clip without labels, keyframes or actions still has one frame.
    uint32_t highest = 1;
    if (!ReadLabels(index, path, clip, highest) || !ReadKeyframes(index, path, clip, highest) ||
        !ReadFrameActions(index, path, clip, highest))
    {
        return false;
    }
    // With a label on 5, a keyframe on 12 and actions on 8, `highest` is 12. Then `frames = 10` is
    // refused, `frames = 20` gives 20 frames, and leaving it out gives 12.
    if (framesGiven && highest > frames)
    {
        return Fail(path, "frame " + CountText(highest) + " beyond frames " + CountText(frames));
    }
    clip.frameCount = framesGiven ? frames : highest;
    // Called after `hit`, `kind` and `parent` are set, all of which it tests.
    if (!ReadReleaseActions(index, path, data, clip))
    {
        return false;
    }

    // The index is taken before the append and passed on in place of a reference: children grow
    // data.clips, which can move its elements. `clip` is empty after the move, so the code below
    // uses the separate `path`.
    const uint32_t self = static_cast<uint32_t>(data.clips.size());
    data.clips[static_cast<size_t>(parent)].children.push_back(self);
    data.clips.push_back(std::move(clip));

    PushField(index, "children");
    if (!lua_isnil(m_lua, -1))
    {
        if (!lua_istable(m_lua, -1))
        {
            return FailKind(path, "children", "list", -1);
        }
        const int children = lua_gettop(m_lua);
        size_t count = 0;
        if (!ListLength(children, "children", path, count))
        {
            return false;
        }
        for (size_t i = 1; i <= count; ++i)
        {
            lua_rawgeti(m_lua, children, static_cast<int>(i));
            // The child finds its parent through `self`; the depth grows by one per level and is
            // checked on entry.
            if (!ReadClip(lua_gettop(m_lua), static_cast<int32_t>(self), depth + 1, data))
            {
                return false;
            }
            lua_pop(m_lua, 1);
        }
    }
    return true;
}

// `index` is the text table itself and not the clip. Fields left out keep the defaults already in
// `text`.
bool Converter::ReadText(int index, std::string_view where, GFxTextProperties& text)
{
    const std::string at = std::string(where) + ": text";
    if (!CheckFields(index, at, {"font", "size", "align", "color", "wrap", "html", "initial"}))
    {
        return false;
    }
    bool present = false;
    std::string align;
    // `align` has to be the last of these reads: `present` is shared, and the test further down
    // needs the answer for `align`, not for `font`.
    if (!ReadString(index, "font", at, text.font, present) ||
        !ReadFloat(index, "size", at, 0.0, kCoordinateLimit, text.size) ||
        !ReadString(index, "align", at, align, present))
    {
        return false;
    }
    // ReadFloat let 0 through, as its bounds are inclusive. Testing the float also catches a
    // positive double so small that it became 0 when narrowed.
    if (text.size <= 0.0f)
    {
        return Fail(at, "size 0 is not above 0");
    }
    if (present)
    {
        const auto* found = std::find_if(std::begin(kAligns), std::end(kAligns),
                                         [&](const NamedAlign& a) { return align == a.name; });
        if (found == std::end(kAligns))
        {
            return Fail(at, "align '" + align.substr(0, 64) + "' unknown (left, center, right)");
        }
        text.align = found->align;
    }
    return ReadColour(index, "color", at, text.color) && ReadBool(index, "wrap", at, text.wrap) &&
           ReadBool(index, "html", at, text.html) &&
           ReadString(index, "initial", at, text.initial, present);
}

// Labels map a name to a frame. They are stored in the sorted order of their names, not by frame,
// and two labels may name the same frame.
bool Converter::ReadLabels(int index, std::string_view where, GFxClipNode& clip, uint32_t& highest)
{
    const LuaStackGuard guard(m_lua);
    PushField(index, "labels");
    if (lua_isnil(m_lua, -1))
    {
        return true;
    }
    if (!lua_istable(m_lua, -1))
    {
        return FailKind(where, "labels", "table", -1);
    }
    const int labels = lua_gettop(m_lua);
    std::vector<std::string> keys;
    if (!SortedKeys(labels, "labels", where, keys))
    {
        return false;
    }
    if (keys.size() > GFxMovieData::kMaxNames)
    {
        return Fail(where, "labels " + CountText(keys.size()) + " beyond " +
                               CountText(GFxMovieData::kMaxNames));
    }
    for (const std::string& key : keys)
    {
        uint32_t frame = 0;
        bool present = false;
        const std::string at = std::string(where) + ": labels";
        // The key came from the table itself, so the field exists and `present` needs no test.
        if (!ReadWhole(labels, key.c_str(), at, 1.0, GFxMovieData::kMaxFrames, frame, present))
        {
            return false;
        }
        clip.labels.push_back({key, frame});
        highest = std::max(highest, frame);
    }
    return true;
}

bool Converter::ReadKeyframes(int index, std::string_view where, GFxClipNode& clip,
                              uint32_t& highest)
{
    const LuaStackGuard guard(m_lua);
    PushField(index, "keyframes");
    if (lua_isnil(m_lua, -1))
    {
        return true;
    }
    if (!lua_istable(m_lua, -1))
    {
        return FailKind(where, "keyframes", "list", -1);
    }
    const int list = lua_gettop(m_lua);
    size_t count = 0;
    if (!ListLength(list, "keyframes", where, count))
    {
        return false;
    }
    if (count > GFxMovieData::kMaxFrames)
    {
        return Fail(where, "keyframes " + CountText(count) + " beyond " +
                               CountText(GFxMovieData::kMaxFrames));
    }
    // Each entry has its own guard, so the stack does not grow with the number of keyframes.
    for (size_t i = 1; i <= count; ++i)
    {
        const LuaStackGuard entryGuard(m_lua);
        const std::string at = std::string(where) + ": keyframes[" + CountText(i) + "]";
        lua_rawgeti(m_lua, list, static_cast<int>(i));
        if (!lua_istable(m_lua, -1))
        {
            return FailKind(at, "", "table", -1);
        }
        const int entry = lua_gettop(m_lua);
        // The keys are gathered first because a keyframe may set any mix of properties; each
        // unknown one is refused in the loop below, so CheckFields is not used.
        std::vector<std::string> keys;
        if (!SortedKeys(entry, "a keyframe", at, keys))
        {
            return false;
        }
        GFxKeyframe keyframe;
        bool present = false;
        if (!ReadWhole(entry, "frame", where, 1.0, GFxMovieData::kMaxFrames, keyframe.frame,
                       present) ||
            !ReadBool(entry, "tween", at, keyframe.tween))
        {
            return false;
        }
        if (!present)
        {
            return Fail(at, "frame missing");
        }
        // Frames must rise strictly: 1, 5, 9 is accepted, while 1, 5, 5 and 1, 9, 5 are refused.
        // The stored list is therefore sorted and free of duplicates.
        if (!clip.keyframes.empty() && keyframe.frame <= clip.keyframes.back().frame)
        {
            return Fail(at, "frame " + CountText(keyframe.frame) + " not after " +
                                CountText(clip.keyframes.back().frame));
        }
        // Only the properties written in the file are stored, so a missing one stays distinct from
        // one set to 0.
        for (const std::string& key : keys)
        {
            if (key == "frame" || key == "tween")
            {
                continue;
            }
            const NamedProperty* property = FindProperty(key);
            if (property == nullptr)
            {
                return Fail(at, "unknown field '" + key.substr(0, 64) + "'");
            }
            // Each kind of value is stored as a double: a flag as 1 or 0, a colour as its number,
            // which a double holds exactly for all 32 bits.
            double value = 0.0;
            if (property->range == NamedProperty::Range::Flag)
            {
                bool flag = false;
                if (!ReadBool(entry, property->name, at, flag))
                {
                    return false;
                }
                value = flag ? 1.0 : 0.0;
            }
            else if (property->range == NamedProperty::Range::Colour)
            {
                uint32_t colour = 0;
                if (!ReadColour(entry, property->name, at, colour))
                {
                    return false;
                }
                value = colour;
            }
            else
            {
                // Coordinate allows -limit..limit, Size 0..limit and Unit 0..1. Flag and Colour
                // were handled above.
                const double limit = kCoordinateLimit;
                const double low =
                    property->range == NamedProperty::Range::Coordinate ? -limit : 0.0;
                const double high = property->range == NamedProperty::Range::Unit ? 1.0 : limit;
                if (!ReadNumber(entry, property->name, at, value, present) ||
                    !CheckRange(property->name, value, low, high, at))
                {
                    return false;
                }
            }
            keyframe.values.emplace_back(property->property, value);
        }
        highest = std::max(highest, keyframe.frame);
        clip.keyframes.push_back(std::move(keyframe));
    }
    return true;
}

// The table is keyed by frame number and may have gaps, so {[1] = ..., [10] = ...} is valid and
// ListLength would be the wrong check.
bool Converter::ReadFrameActions(int index, std::string_view where, GFxClipNode& clip,
                                 uint32_t& highest)
{
    const LuaStackGuard guard(m_lua);
    PushField(index, "actions");
    if (lua_isnil(m_lua, -1))
    {
        return true;
    }
    if (!lua_istable(m_lua, -1))
    {
        return FailKind(where, "actions", "table", -1);
    }
    const int table = lua_gettop(m_lua);
    // The frame keys, ascending.
    std::vector<double> frames;
    lua_pushnil(m_lua);
    // The keys are collected before any action is read: that gives ascending order and keeps the
    // nested reads out of the lua_next walk.
    while (lua_next(m_lua, table) != 0)
    {
        lua_pop(m_lua, 1);
        if (lua_type(m_lua, -1) != LUA_TNUMBER)
        {
            lua_pop(m_lua, 1);
            return Fail(where, "actions has a key that is not a frame number");
        }
        frames.push_back(lua_tonumber(m_lua, -1));
    }
    std::sort(frames.begin(), frames.end());
    // Everything is checked before the first cast to uint32_t below. An infinite key counts as
    // whole but is caught by the upper bound.
    for (double frame : frames)
    {
        if (!IsWhole(frame) || frame < 1.0)
        {
            return Fail(where, "frame " + NumberText(frame) + " is not a frame number");
        }
        if (frame > GFxMovieData::kMaxFrames)
        {
            return Fail(where, "frame " + NumberText(frame) + " beyond " +
                                   CountText(GFxMovieData::kMaxFrames));
        }
    }
    for (double frame : frames)
    {
        const LuaStackGuard entryGuard(m_lua);
        GFxFrameActions entry;
        entry.frame = static_cast<uint32_t>(frame);
        const std::string at = std::string(where) + ": actions[" + CountText(entry.frame) + "]";
        // The original double is pushed back to fetch the entry, as the walk above kept only the
        // keys.
        lua_pushnumber(m_lua, frame);
        lua_rawget(m_lua, table);
        if (!ReadActionList(lua_gettop(m_lua), at, entry.actions))
        {
            return false;
        }
        highest = std::max(highest, entry.frame);
        clip.frameActions.push_back(std::move(entry));
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Actions

bool Converter::ReadReleaseActions(int index, std::string_view where, const GFxMovieData& data,
                                   GFxClipNode& clip)
{
    const LuaStackGuard guard(m_lua);
    PushField(index, "onRelease");
    if (lua_isnil(m_lua, -1))
    {
        return true;
    }
    // Nothing else is ever released over, so the actions could never run: neither a clip
    // that is not hit-tested nor one inside a clip that is tested as one piece.
    if (!clip.hit && clip.kind != GFxClipKind::Button)
    {
        return Fail(where, "onRelease is only for hit-tested clips (hit = true or kind 'button')");
    }
    // Ancestors are already in data.clips, while this clip is not yet. The walk ends before index
    // 0, matching HitClipAt, which never treats the root as a hit clip. A grandparent with `hit`
    // counts as much as the direct parent.
    for (int32_t up = clip.parent; up > 0; up = data.clips[static_cast<size_t>(up)].parent)
    {
        const GFxClipNode& outer = data.clips[static_cast<size_t>(up)];
        if (outer.hit || outer.kind == GFxClipKind::Button)
        {
            return Fail(where,
                        "onRelease inside '" + outer.path + "', which is hit-tested as one piece");
        }
    }
    return ReadActionList(lua_gettop(m_lua), std::string(where) + ": onRelease",
                          clip.releaseActions);
}

// Shared by frame actions, release actions and functions. An empty list is valid. `where` gets the
// position added, so a message can read "/menu: actions[3][2]: op missing".
bool Converter::ReadActionList(int index, std::string_view where, std::vector<GFxAction>& actions)
{
    if (!lua_istable(m_lua, index))
    {
        return Fail(where, std::string("must be a list of actions (got ") +
                               luaL_typename(m_lua, index) + ")");
    }
    size_t count = 0;
    if (!ListLength(index, "the action list", where, count))
    {
        return false;
    }
    if (count > GFxMovieData::kMaxActionsPerFrame)
    {
        return Fail(where, "actions " + CountText(count) + " beyond " +
                               CountText(GFxMovieData::kMaxActionsPerFrame));
    }
    for (size_t i = 1; i <= count; ++i)
    {
        const LuaStackGuard guard(m_lua);
        lua_rawgeti(m_lua, index, static_cast<int>(i));
        GFxAction action;
        const std::string at = std::string(where) + "[" + CountText(i) + "]";
        if (!ReadAction(lua_gettop(m_lua), at, action))
        {
            return false;
        }
        actions.push_back(std::move(action));
    }
    return true;
}

// Turns the Lua value at `index` into an operand if its type is among `forms`. Values are not
// converted: a number where only a string is allowed is an error, and so is the reverse.
bool Converter::OperandFromStack(int index, std::string_view what, uint8_t forms,
                                 std::string_view where, GFxOperand& out)
{
    const int type = lua_type(m_lua, index);
    if (type == LUA_TNUMBER && (forms & kNumber) != 0)
    {
        out.kind = GFxOperand::Kind::Number;
        out.number = lua_tonumber(m_lua, index);
        // True for a finite number; otherwise Fail records the message and supplies the false.
        return std::isfinite(out.number) || Fail(where, std::string(what) + " is not finite");
    }
    if (type == LUA_TBOOLEAN && (forms & kBoolean) != 0)
    {
        out.kind = GFxOperand::Kind::Boolean;
        out.boolean = lua_toboolean(m_lua, index) != 0;
        return true;
    }
    if (type == LUA_TSTRING)
    {
        std::string text;
        if (!TakeString(index, what, where, text))
        {
            return false;
        }
        // Only '$' followed by nothing but digits is a reference. "$12" is one; "$", "$5a" and
        // "$$5" are plain text.
        const bool reference =
            text.size() > 1 && text[0] == '$' &&
            std::all_of(text.begin() + 1, text.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (reference && (forms & kParam) != 0)
        {
            uint32_t param = 0;
            const auto [end, ec] =
                std::from_chars(text.data() + 1, text.data() + text.size(), param);
            // Catches "$0", a number above the limit, and one too long for uint32_t, for which
            // from_chars reports an error.
            if (ec != std::errc() || param < 1 || param > GFxOperand::kMaxParams)
            {
                return Fail(where, std::string(what) + " '" + text.substr(0, 64) +
                                       "' is not a parameter ($1..$" +
                                       CountText(GFxOperand::kMaxParams) + ")");
            }
            out.kind = GFxOperand::Kind::Param;
            out.param = param;
            return true;
        }
        if ((forms & kString) != 0)
        {
            out.kind = GFxOperand::Kind::String;
            // A leading "$$" stands for one '$', which is how a text such as "$5" can be written:
            // "$$5" is stored as "$5". Other text is stored unchanged.
            out.text = text.rfind("$$", 0) == 0 ? text.substr(1) : std::move(text);
            return true;
        }
    }
    // Reached when the type is not accepted, including a string that is no reference where only
    // kParam is allowed. The message lists the allowed forms, such as "must be a boolean or a $n
    // (got string)".
    std::string expected;
    const std::pair<uint8_t, const char*> names[] = {
        {kNumber, "a number"}, {kBoolean, "a boolean"}, {kString, "a string"}, {kParam, "a $n"}};
    for (const auto& [form, name] : names)
    {
        if ((forms & form) != 0)
        {
            expected += expected.empty() ? "" : " or ";
            expected += name;
        }
    }
    return Fail(where, std::string(what) + " must be " + expected + " (got " +
                           luaL_typename(m_lua, index) + ")");
}

bool Converter::ReadOperand(int index, const char* field, uint8_t forms, std::string_view where,
                            GFxOperand& out)
{
    const LuaStackGuard guard(m_lua);
    PushField(index, field);
    if (lua_isnil(m_lua, -1))
    {
        // An absent field is no error here. The default operand is what ReadAction recognises as
        // Kind::None, and it decides whether the field was required.
        out = GFxOperand{};
        return true;
    }
    return OperandFromStack(lua_gettop(m_lua), field, forms, where, out);
}

// Finds the op in kActions, refuses fields that op does not take, reads the operands in table
// order, and then handles the two ops with extra fields, `set` and `returnArray`.
bool Converter::ReadAction(int index, std::string_view where, GFxAction& action)
{
    if (!lua_istable(m_lua, index))
    {
        return FailKind(where, "", "table", index);
    }
    std::string op;
    bool present = false;
    if (!ReadString(index, "op", where, op, present))
    {
        return false;
    }
    if (!present)
    {
        return Fail(where, "op missing");
    }
    const auto* form = std::find_if(std::begin(kActions), std::end(kActions),
                                    [&](const ActionForm& f) { return op == f.name; });
    if (form == std::end(kActions))
    {
        return Fail(where, "op '" + op.substr(0, 64) + "' unknown");
    }
    action.op = form->op;

    // The fields this op takes; anything else is refused.
    std::vector<std::string> keys;
    if (!SortedKeys(index, "an action", where, keys))
    {
        return false;
    }
    for (const std::string& key : keys)
    {
        // `property` and `values` are not in the table of fields, as they are not plain operands;
        // they are allowed here by op and read separately below.
        bool known = key == "op" || (key == "target" && form->takesTarget) ||
                     (key == "property" && form->op == GFxActionOp::Set) ||
                     (key == "values" && form->op == GFxActionOp::ReturnArray);
        for (const ActionForm::Field& field : form->fields)
        {
            // The null test comes first because unused slots have no name, and comparing a string
            // with a null pointer is undefined.
            known = known || (field.name != nullptr && key == field.name);
        }
        if (!known)
        {
            return Fail(where, "unknown field '" + key.substr(0, 64) + "' for op '" + op + "'");
        }
    }

    if (form->takesTarget)
    {
        // The target may be left out; it then stays Kind::None and is not refused.
        if (!ReadOperand(index, "target", kString | kParam, where, action.target))
        {
            return false;
        }
        // Only literal paths can be checked now; a "$n" target has no value yet. Whether the clip
        // exists is not checked here.
        if (action.target.kind == GFxOperand::Kind::String && action.target.text.rfind('/', 0) != 0)
        {
            return Fail(where, "target '" + action.target.text.substr(0, 64) +
                                   "' is not a clip path (it starts with '/')");
        }
    }
    for (const ActionForm::Field& field : form->fields)
    {
        if (field.name == nullptr)
        {
            continue;
        }
        GFxOperand operand;
        if (!ReadOperand(index, field.name, field.forms, where, operand))
        {
            return false;
        }
        // An absent optional field adds no operand at all, so the number of operands tells whether
        // it was given.
        if (operand.kind == GFxOperand::Kind::None)
        {
            if (field.required)
            {
                return Fail(where, std::string(field.name) + " missing");
            }
            continue;
        }
        // Only a literal number is checked. A string or a "$n" passes through as it is, without a
        // look at the clip's labels.
        if (std::string_view(field.name) == "frame" && operand.kind == GFxOperand::Kind::Number &&
            (!IsWhole(operand.number) || operand.number < 1.0 ||
             operand.number > GFxMovieData::kMaxFrames))
        {
            return Fail(where, "frame " + NumberText(operand.number) + " outside 1..1000");
        }
        if (std::string_view(field.name) == "from" && operand.kind == GFxOperand::Kind::String &&
            operand.text.rfind('/', 0) != 0)
        {
            return Fail(where, "from '" + operand.text.substr(0, 64) +
                                   "' is not a clip path (it starts with '/')");
        }
        action.operands.push_back(std::move(operand));
    }

    // The allowed value depends on the property, which the table of fields cannot express, so it
    // is checked here.
    if (form->op == GFxActionOp::Set)
    {
        std::string name;
        if (!ReadString(index, "property", where, name, present))
        {
            return false;
        }
        const NamedProperty* property = present ? FindProperty(name) : nullptr;
        if (property == nullptr)
        {
            return Fail(where, present ? "property '" + name.substr(0, 64) + "' unknown"
                                       : std::string("property missing"));
        }
        action.property = property->property;
        // The operand exists: `value` is marked as required for this op, so the loop above would
        // already have failed without it.
        const GFxOperand& value = action.operands.front();
        const bool flag = property->range == NamedProperty::Range::Flag;
        // A boolean must go with a flag property and a number with the others: `visible` with 1
        // and `x` with true are both refused. A "$n" is let through, as its value is not known
        // yet.
        if ((value.kind == GFxOperand::Kind::Boolean) != flag &&
            value.kind != GFxOperand::Kind::Param)
        {
            return Fail(where, std::string("value for ") + property->name + " must be " +
                                   (flag ? "a boolean" : "a number"));
        }
        if (value.kind == GFxOperand::Kind::Number)
        {
            const double limit = kCoordinateLimit;
            // The same ranges as for keyframes. Returning from inside the switch skips nothing,
            // since the block below is for another op. Flag cannot occur with a number after the
            // test above.
            switch (property->range)
            {
                case NamedProperty::Range::Coordinate:
                    return CheckRange("value", value.number, -limit, limit, where);
                case NamedProperty::Range::Size:
                    return CheckRange("value", value.number, 0.0, limit, where);
                case NamedProperty::Range::Unit:
                    return CheckRange("value", value.number, 0.0, 1.0, where);
                case NamedProperty::Range::Colour:
                    if (!IsWhole(value.number) || value.number < 0.0 || value.number > 4294967295.0)
                    {
                        return Fail(where, "value " + NumberText(value.number) +
                                               " is not a colour (0..0xFFFFFFFF)");
                    }
                    break;
                case NamedProperty::Range::Flag:
                    break;
            }
        }
    }

    if (form->op == GFxActionOp::ReturnArray)
    {
        const LuaStackGuard guard(m_lua);
        PushField(index, "values");
        if (lua_isnil(m_lua, -1))
        {
            return Fail(where, "values missing");
        }
        if (!lua_istable(m_lua, -1))
        {
            return FailKind(where, "values", "list", -1);
        }
        const int values = lua_gettop(m_lua);
        // An empty list is accepted and leaves the action without operands.
        size_t count = 0;
        if (!ListLength(values, "values", where, count))
        {
            return false;
        }
        if (count > kMaxReturnValues)
        {
            return Fail(where,
                        "values " + CountText(count) + " beyond " + CountText(kMaxReturnValues));
        }
        for (size_t i = 1; i <= count; ++i)
        {
            lua_rawgeti(m_lua, values, static_cast<int>(i));
            GFxOperand operand;
            const std::string what = "values[" + CountText(i) + "]";
            // The entries become the operands in list order, and each may be a number, a boolean,
            // a string or a "$n".
            if (!OperandFromStack(lua_gettop(m_lua), what, kAny, where, operand))
            {
                return false;
            }
            // Popped on each round, so the list's length does not use up Lua stack slots.
            lua_pop(m_lua, 1);
            action.operands.push_back(std::move(operand));
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Names and functions

bool Converter::ReadNames(GFxMovieData& data)
{
    const LuaStackGuard guard(m_lua);
    lua_getglobal(m_lua, "names");
    if (lua_isnil(m_lua, -1))
    {
        return true;
    }
    if (!lua_istable(m_lua, -1))
    {
        return FailKind("names", "", "table", -1);
    }
    const int names = lua_gettop(m_lua);
    std::vector<std::string> keys;
    if (!SortedKeys(names, "names", "names", keys))
    {
        return false;
    }
    if (keys.size() > GFxMovieData::kMaxNames)
    {
        return Fail("names", "names " + CountText(keys.size()) + " beyond " +
                                 CountText(GFxMovieData::kMaxNames));
    }
    for (const std::string& key : keys)
    {
        std::string path;
        bool present = false;
        // The key is known to exist, so a value of another type is the failure to expect, and
        // ReadString reports it under the key's name.
        if (!ReadString(names, key.c_str(), "names", path, present))
        {
            return false;
        }
        if (data.FindClip(path) < 0)
        {
            return Fail("names", key + ": clip '" + path.substr(0, 64) + "' not found");
        }
        data.names.emplace_back(key, std::move(path));
    }
    return true;
}

// Each entry is a named list of actions, stored in sorted order of the names.
bool Converter::ReadFunctions(GFxMovieData& data)
{
    const LuaStackGuard guard(m_lua);
    lua_getglobal(m_lua, "functions");
    if (lua_isnil(m_lua, -1))
    {
        return true;
    }
    if (!lua_istable(m_lua, -1))
    {
        return FailKind("functions", "", "table", -1);
    }
    const int functions = lua_gettop(m_lua);
    std::vector<std::string> keys;
    if (!SortedKeys(functions, "functions", "functions", keys))
    {
        return false;
    }
    if (keys.size() > GFxMovieData::kMaxFunctions)
    {
        return Fail("functions", "functions " + CountText(keys.size()) + " beyond " +
                                     CountText(GFxMovieData::kMaxFunctions));
    }
    for (const std::string& key : keys)
    {
        const LuaStackGuard entryGuard(m_lua);
        PushField(functions, key.c_str());
        GFxFunction function;
        function.name = key;
        // The value may be of any type at this point; ReadActionList does the check for a table
        // and names the entry as "functions." plus the key.
        if (!ReadActionList(lua_gettop(m_lua), "functions." + key, function.actions))
        {
            return false;
        }
        data.functions.push_back(std::move(function));
    }
    return true;
}

// Cuts after the last '/', '\\' or ':', so "ui/menu.lua" gives "menu.lua". A text without any of
// them is returned whole, and one that ends in a separator gives an empty name.
std::string FileNameOf(std::string_view path)
{
    const size_t cut = path.find_last_of("/\\:");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}
}  // namespace

// On failure `error` is set and `out` is left unchanged; on success `error` is not touched.
bool LoadUIDescription(std::string_view text, std::string_view name, GFxMovieData& out,
                       std::string& error)
{
    const std::string fileName(name);
    // Tested before a state is created, as the text may come from a caller that did not limit it.
    if (text.size() > kMaxFileBytes)
    {
        error = "UI -- " + fileName + ": " + CountText(text.size()) + " bytes beyond " +
                CountText(kMaxFileBytes);
        MakePrintable(error);
        return false;
    }
    // Lives only for this call. The Converter copies everything it keeps, so nothing in `out`
    // refers to the state after it is destroyed.
    Velloc state(fileName.c_str());
    // The messages are ours; the state's own alert line would only repeat them.
    state.SetOnAlert([](const char*) {}, false);
    // In Lua a leading '=' means that the rest is shown as the chunk's name unchanged, without the
    // [string "..."] wrapping.
    const std::string chunkName = "=" + fileName;
    if (!VellocSave::LoadLuaText(state, text, chunkName.c_str(), VellocSave::Mode::Data))
    {
        std::string reason = state.GetLastError();
        // If there is no line break, find returns npos, min picks the size, and nothing is erased.
        reason.erase(std::min(reason.size(), reason.find('\n')));  // one line, no traceback
        if (reason.rfind(chunkName, 0) == 0)
        {
            reason.erase(0, 1);  // a message the loader made names the chunk as given
        }
        error = "UI -- " + fileName + ": " + reason;
        MakePrintable(error);
        return false;
    }
    Converter converter(state.GetState(), fileName);
    // Messages from the Converter already carry the prefix and are printable, so they are passed
    // on as they are.
    if (!converter.Convert(out))
    {
        error = converter.GetError();
        return false;
    }
    return true;
}

// The size limit is given to the reader as well, so the refusal can come from there. Messages
// carry just the file's name, not its directory.
bool LoadUIDescriptionFile(const std::string& path, GFxMovieData& out, std::string& error)
{
    std::string text;
    std::string readError;
    const std::string fileName = FileNameOf(path);
    if (!velloc::ReadSourceFile(path, kMaxFileBytes, text, readError))
    {
        error = "UI -- " + fileName + ": " + readError;
        MakePrintable(error);
        return false;
    }
    return LoadUIDescription(text, fileName, out, error);
}

// The returned function owns the moved-in maker and can be called repeatedly; each call fills a
// new GFxMovieData.
GFxMovieParser MakeUIDescriptionParser(GFxMovieDataDefMaker makeDefinition)
{
    return [make = std::move(makeDefinition)](const char* url, std::string_view bytes,
                                              std::string* error) -> GFxMovieDef*
    {
        // A std::string_view must not be made from a null pointer, so a missing url is replaced by
        // an empty name.
        const std::string fileName = FileNameOf(url != nullptr ? url : "");
        auto data = std::make_shared<GFxMovieData>();
        std::string message;
        if (!LoadUIDescription(bytes, fileName, *data, message))
        {
            if (error != nullptr)
            {
                *error = std::move(message);
            }
            return nullptr;
        }
        // An empty maker gives null, just as a maker that returned nothing, and both are reported
        // below. The url is passed on as received and can be null here.
        GFxMovieDef* definition = make ? make(std::move(data), url) : nullptr;
        // The caller may pass no error string; null is then the only sign of failure.
        if (definition == nullptr && error != nullptr)
        {
            *error = "UI -- " + fileName + ": no definition made";
            MakePrintable(*error);
        }
        return definition;
    };
}
