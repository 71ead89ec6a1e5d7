/*
 * Turns a panel manifest, a Lua chunk that sets a global table "panel", into a PanelManifest, and
 * writes a PanelManifest out as the Lua text of a UI description. Reading goes from ReadWith to
 * ReadPanel, which hands each widget to ReadWidget; the readers share one Lua stack and expect the
 * table they read at its top. The first error ends the reading, and the caller's manifest changes
 * only on success. Writing first arranges the widgets' paths into a tree of clips, then walks it
 * recursively, appending lines to one Writer.
 */
#include "panelmanifest.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"

namespace
{
using Kind = PanelWidget::Kind;

// In bytes, for one text field or list entry. The messages in String and StringList spell the
// number out, so they must change with it.
constexpr size_t kMaxText = 1024;
// Upper bound for positions and sizes. The six significant digits that Num prints still show whole
// numbers up to here exactly.
constexpr double kMaxCoordinate = 16384.0;

struct KindName
{
    const char* name;
    Kind kind;
};
// A new kind needs an entry here and a case in WriteWidget's switch.
constexpr KindName kKinds[] = {
    {"box", Kind::Box}, {"text", Kind::Text},   {"button", Kind::Button},
    {"bar", Kind::Bar}, {"image", Kind::Image}, {"clip", Kind::Clip},
};

// Reads fields of the table at the top of the stack; the first failure is kept.
class FieldReader
{
public:
    // The text in where starts each message, as in "/menu/ok: x missing". The Lua state is
    // borrowed and must outlive the reader.
    FieldReader(lua_State* lua, std::string where) : m_lua(lua), m_where(std::move(where)) {}

    // Returns true for an absent optional field too and leaves out alone, so the caller's initial
    // value serves as the default. The bounds are inclusive. An earlier failure stays in m_error,
    // so an absent field read after one gives false.
    bool Number(const char* field, double low, double high, bool required, float& out)
    {
        double value = 0.0;
        if (!Get(field, LUA_TNUMBER, required, "a number"))
        {
            return m_error.empty();
        }
        value = lua_tonumber(m_lua, -1);
        lua_pop(m_lua, 1);
        // A Lua number may be NaN, which would slip through both range comparisons, so isfinite
        // has to catch it.
        if (!std::isfinite(value) || value < low || value > high)
        {
            return Fail(std::string(field) + " outside " + Text(low) + ".." + Text(high));
        }
        out = static_cast<float>(value);
        return true;
    }

    bool Boolean(const char* field, bool& out)
    {
        if (!Get(field, LUA_TBOOLEAN, false, "a boolean"))
        {
            return m_error.empty();
        }
        out = lua_toboolean(m_lua, -1) != 0;
        lua_pop(m_lua, 1);
        return true;
    }

    bool Colour(const char* field, uint32_t& out)
    {
        if (!Get(field, LUA_TNUMBER, false, "a colour"))
        {
            return m_error.empty();
        }
        const double value = lua_tonumber(m_lua, -1);
        lua_pop(m_lua, 1);
        // The range is tested in its positive form and then negated, which refuses NaN as well.
        // Both limits and the whole numbers between them are exact in a double, so the cast
        // afterwards loses nothing.
        if (!(value >= 0.0 && value <= 4294967295.0) || value != std::floor(value))
        {
            return Fail(std::string(field) + " is not a colour (0..0xFFFFFFFF)");
        }
        out = static_cast<uint32_t>(value);
        return true;
    }

    bool String(const char* field, bool required, std::string& out)
    {
        if (!Get(field, LUA_TSTRING, required, "a text"))
        {
            return m_error.empty();
        }
        size_t length = 0;
        const char* text = lua_tolstring(m_lua, -1, &length);
        // The text belongs to Lua and is sure to live only while it is on the stack, so it is
        // checked and copied before the pop.
        const bool fits = length <= kMaxText && std::memchr(text, 0, length) == nullptr;
        if (fits)
        {
            out.assign(text, length);
        }
        lua_pop(m_lua, 1);
        return fits || Fail(std::string(field) + " longer than 1024 bytes or with a zero byte");
    }

    // The list of texts in `field` (absent: empty).
    bool StringList(const char* field, size_t limit, std::vector<std::string>& out)
    {
        if (!Get(field, LUA_TTABLE, false, "a list of texts"))
        {
            return m_error.empty();
        }
        // An absolute index, since the entries pushed below would shift a relative one.
        const int list = lua_gettop(m_lua);
        const size_t count = lua_objlen(m_lua, list);
        if (count > limit)
        {
            lua_pop(m_lua, 1);
            return Fail(std::string(field) + ": more than " + std::to_string(limit));
        }
        for (size_t i = 1; i <= count; ++i)
        {
            lua_rawgeti(m_lua, list, static_cast<int>(i));
            size_t length = 0;
            const char* text =
                lua_type(m_lua, -1) == LUA_TSTRING ? lua_tolstring(m_lua, -1, &length) : nullptr;
            if (text == nullptr || length == 0 || length > kMaxText)
            {
                // Takes off both the entry and the list, so that the table being read is on top
                // again.
                lua_pop(m_lua, 2);
                return Fail(std::string(field) + " " + std::to_string(i) +
                            ": not a text of 1..1024 bytes");
            }
            // Entries read before a bad one stay in out; ReadWith drops the whole manifest on
            // failure, so they go no further.
            out.emplace_back(text, length);
            lua_pop(m_lua, 1);
        }
        lua_pop(m_lua, 1);
        return true;
    }

    // Returns false in both cases so that callers can return its result directly. A later message
    // is ignored, because the first one names the cause.
    bool Fail(const std::string& what)
    {
        if (m_error.empty())
        {
            m_error = m_where + ": " + what;
        }
        return false;
    }
    const std::string& Error() const { return m_error; }

private:
    // Pushes the field when it has the type; false without pushing when it is absent (a
    // failure when required) or of another type (a failure).
    bool Get(const char* field, int type, bool required, const char* what)
    {
        // Pushing the key moves the table to -2; lua_rawget then replaces the key with the value,
        // without metamethods. The types are compared strictly, so the text "5" is not taken for a
        // number although Lua could convert it.
        lua_pushstring(m_lua, field);
        lua_rawget(m_lua, -2);
        const int got = lua_type(m_lua, -1);
        if (got == type)
        {
            return true;
        }
        lua_pop(m_lua, 1);
        // Gives "x missing" for an absent required field and "x is not a number" for one of a
        // wrong type. An absent optional field leaves no message, which is how the public readers
        // tell it from a failure.
        if (got != LUA_TNIL || required)
        {
            Fail(std::string(field) + (got == LUA_TNIL ? " missing" : " is not ") +
                 (got == LUA_TNIL ? "" : what));
        }
        return false;
    }

    // Shortens the limits for messages: 16384.0 becomes "16384".
    static std::string Text(double value)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%g", value);
        return text;
    }

    lua_State* m_lua;
    std::string m_where;
    std::string m_error;
};

bool IsNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// "/" and names of letters, digits and '_', separated by '/'.
bool IsValidPath(const std::string& path)
{
    if (path.size() < 2 || path.size() > PanelWidget::kMaxPath || path[0] != '/' ||
        path.back() == '/')
    {
        return false;
    }
    for (size_t i = 1; i < path.size(); ++i)
    {
        const char c = path[i];
        // Together with the tests above, this rules out empty names: "/a//b" stops at index 3,
        // where a '/' follows a '/', and "//a" stops at index 1.
        if (!IsNameCharacter(c) && !(c == '/' && path[i - 1] != '/'))
        {
            return false;
        }
    }
    return true;
}

// Accepts 1 to 64 characters. ReadAction passes a key that is not a string as an empty text, which
// fails here.
bool IsValidName(const std::string& name)
{
    if (name.empty() || name.size() > 64)
    {
        return false;
    }
    for (const char c : name)
    {
        if (!IsNameCharacter(c))
        {
            return false;
        }
    }
    return true;
}

// The optional timeline of the widget table at the top of the stack.
bool ReadTimeline(lua_State* lua, FieldReader& at, PanelWidget& widget, std::string& error)
{
    // 0 stands for no timeline. Number refuses anything below 1 here, so 0 can only come from an
    // absent field.
    float frames = 0.0f;
    if (!at.Number("frames", 1.0, 1000.0, false, frames) ||
        !at.String("endCommand", false, widget.endCommand))
    {
        error = at.Error();
        return false;
    }
    if (frames != std::floor(frames))
    {
        error = widget.path + ": frames is not a whole number";
        return false;
    }
    // Set before the labels are read, as their range check needs it.
    widget.frames = static_cast<int32_t>(frames);
    lua_pushstring(lua, "labels");
    lua_rawget(lua, -2);
    const int type = lua_type(lua, -1);
    if (type != LUA_TNIL && type != LUA_TTABLE)
    {
        lua_pop(lua, 1);
        error = widget.path + ": labels is not a table";
        return false;
    }
    if (type == LUA_TTABLE)
    {
        const int table = lua_gettop(lua);
        lua_pushnil(lua);
        while (lua_next(lua, table) != 0)
        {
            const bool named = lua_type(lua, -2) == LUA_TSTRING;
            // lua_tostring converts a number in place, and a changed key would confuse lua_next,
            // so it is called only on keys that are strings already.
            const std::string name = named ? lua_tostring(lua, -2) : "";
            const double frame = lua_type(lua, -1) == LUA_TNUMBER ? lua_tonumber(lua, -1) : 0.0;
            // Drops the value and keeps the key, which the next lua_next call needs. The error
            // returns below then take off the key and the labels table.
            lua_pop(lua, 1);
            if (!named || !IsValidName(name))
            {
                lua_pop(lua, 2);
                error = widget.path + ": a label is not a name of letters, digits and '_'";
                return false;
            }
            // A value that is not a number was read as 0 and fails here, as do NaN and fractions.
            // With 30 frames, 1 and 30 pass while 0, 2.5 and 31 do not.
            if (!(frame >= 1.0 && frame <= widget.frames) || frame != std::floor(frame))
            {
                lua_pop(lua, 2);
                error = widget.path + ": label " + name + " is not a frame of 1.." +
                        std::to_string(widget.frames);
                return false;
            }
            widget.labels.emplace_back(name, static_cast<int32_t>(frame));
        }
        // lua_next gives the keys in no fixed order; sorting by name keeps the written description
        // the same from run to run.
        std::sort(widget.labels.begin(), widget.labels.end());
    }
    lua_pop(lua, 1);
    // WriteTimeline runs only for a widget with frames and raises endCommand on the last of them,
    // so without frames the command would be lost silently.
    if (widget.frames == 0 && (!widget.labels.empty() || !widget.endCommand.empty()))
    {
        error = widget.path + ": labels and endCommand need frames";
        return false;
    }
    return true;
}

// Reads the widget table at the top of the stack and leaves it there. Messages name the widget by
// its number in the list until its path is known to be valid, and by the path from then on.
bool ReadWidget(lua_State* lua, size_t index, PanelWidget& widget, std::string& error)
{
    FieldReader read(lua, "widget " + std::to_string(index));
    std::string kind;
    if (!read.String("path", true, widget.path) || !read.String("kind", true, kind))
    {
        error = read.Error();
        return false;
    }
    if (!IsValidPath(widget.path))
    {
        error = "widget " + std::to_string(index) + ": path '" + widget.path +
                "' is not '/' and names of letters, digits and '_' separated by '/' (at most " +
                std::to_string(PanelWidget::kMaxPath) + " bytes)";
        return false;
    }
    FieldReader at(lua, widget.path);
    bool known = false;
    for (const KindName& entry : kKinds)
    {
        if (kind == entry.name)
        {
            widget.kind = entry.kind;
            known = true;
        }
    }
    if (!known)
    {
        at.Fail("unknown kind '" + kind + "'");
    }
    // The chain stops at the first failure, whose message at holds. The kind must be set by now,
    // because only an image widget is required to name an image. Absent optional fields leave the
    // widget's initial values.
    const bool ok = known && at.Number("x", 0.0, kMaxCoordinate, true, widget.x) &&
                    at.Number("y", 0.0, kMaxCoordinate, true, widget.y) &&
                    at.Number("w", 1.0, kMaxCoordinate, true, widget.width) &&
                    at.Number("h", 1.0, kMaxCoordinate, true, widget.height) &&
                    at.String("label", false, widget.label) && at.Colour("colour", widget.colour) &&
                    at.Number("size", 1.0, 256.0, false, widget.textSize) &&
                    at.Boolean("wrap", widget.wrap) && at.Boolean("input", widget.input) &&
                    at.String("image", widget.kind == Kind::Image, widget.image) &&
                    at.String("command", false, widget.command) &&
                    at.String("args", false, widget.args) &&
                    at.String("double", false, widget.doubleCommand);
    if (!ok)
    {
        error = at.Error();
        return false;
    }
    if (!ReadTimeline(lua, at, widget, error))
    {
        return false;
    }
    // The checks from here on compare fields with each other. WriteWidget ignores input, command,
    // args and double for kinds they do not belong to, so a misplaced one is refused instead of
    // vanishing from the description.
    if (widget.input && widget.kind != Kind::Text)
    {
        error = widget.path + ": input is only for text fields";
        return false;
    }
    if ((!widget.command.empty() || !widget.args.empty()) && widget.kind != Kind::Button)
    {
        error = widget.path + ": command and args are only for buttons";
        return false;
    }
    if (!widget.doubleCommand.empty() && widget.kind != Kind::Button)
    {
        error = widget.path + ": double is only for buttons";
        return false;
    }
    // The command and the double command are both written with args, so either one is enough.
    if (widget.command.empty() && widget.doubleCommand.empty() && !widget.args.empty())
    {
        error = widget.path + ": args without a command";
        return false;
    }
    return true;
}

// Declared ahead because ActionScalar needs it; the definition is with the writing code further
// down.
std::string Quote(const std::string& text);

// A scalar of an action as Lua text: a text, a finite number or a boolean; false otherwise.
bool ActionScalar(lua_State* lua, int index, std::string& out)
{
    // Nothing is pushed or popped here, so a relative index such as -1 stays right. When the
    // result is false, out is untouched.
    switch (lua_type(lua, index))
    {
        case LUA_TSTRING:
        {
            size_t length = 0;
            const char* text = lua_tolstring(lua, index, &length);
            if (length > kMaxText || std::memchr(text, 0, length) != nullptr)
            {
                return false;
            }
            out = Quote(std::string(text, length));
            return true;
        }
        case LUA_TNUMBER:
        {
            const double value = lua_tonumber(lua, index);
            if (!std::isfinite(value))
            {
                return false;
            }
            char text[32];
            // 17 significant digits bring back the same double when the text is read. The longest
            // result, a negative number with a three-digit exponent, has 24 characters and fits
            // the buffer.
            std::snprintf(text, sizeof(text), "%.17g", value);
            out = text;
            return true;
        }
        case LUA_TBOOLEAN:
            out = lua_toboolean(lua, index) != 0 ? "true" : "false";
            return true;
        default:
            return false;
    }
}

// The action table at the top of the stack as Lua text, its fields in name order; a field's
// value is a scalar or a list of scalars. What the fields mean is the description reader's to
// check when the description is read back.
bool ReadAction(lua_State* lua, const std::string& where, std::string& out, std::string& error)
{
    const int table = lua_gettop(lua);
    std::vector<std::pair<std::string, std::string>> fields;
    lua_pushnil(lua);
    while (lua_next(lua, table) != 0)
    {
        const std::string key = lua_type(lua, -2) == LUA_TSTRING ? lua_tostring(lua, -2) : "";
        if (!IsValidName(key))
        {
            lua_pop(lua, 2);
            error = where + ": a field is not a name of letters, digits and '_'";
            return false;
        }
        std::string value;
        bool ok = ActionScalar(lua, -1, value);
        // A table is looked at only after the scalar reading has failed. Its entries go through
        // ActionScalar too, so a list within a list is refused. A list of 1 and "a" becomes { 1,
        // "a" }.
        if (!ok && lua_type(lua, -1) == LUA_TTABLE)
        {
            const int list = lua_gettop(lua);
            const size_t count = lua_objlen(lua, list);
            ok = count <= 64;
            value = "{";
            for (size_t i = 1; ok && i <= count; ++i)
            {
                lua_rawgeti(lua, list, static_cast<int>(i));
                std::string item;
                ok = ActionScalar(lua, -1, item);
                value += (i > 1 ? ", " : " ") + item;
                lua_pop(lua, 1);
            }
            value += " }";
        }
        lua_pop(lua, 1);
        if (!ok)
        {
            // The value is gone already, so one more pop removes the key and leaves the action
            // table on top for the caller.
            lua_pop(lua, 1);
            error = where + ": " + key +
                    " is not a text, a number, a boolean or a list of at most 64 of them";
            return false;
        }
        fields.emplace_back(key, std::move(value));
    }
    // The keys are unique, so this orders the fields by name alone and the text does not depend on
    // the order lua_next happened to use.
    std::sort(fields.begin(), fields.end());
    out = "{";
    // Joins the fields into a text such as { frame = 3, op = "gotoAndPlay" }: the first one
    // follows a space, the others a comma and a space.
    for (size_t i = 0; i < fields.size(); ++i)
    {
        out += (i > 0 ? ", " : " ") + fields[i].first + " = " + fields[i].second;
    }
    out += " }";
    return true;
}

// The optional `functions` of the panel table at the top of the stack: call name -> list of
// actions, each call one of `calls`.
bool ReadFunctions(lua_State* lua, PanelManifest& panel, std::string& error)
{
    lua_pushstring(lua, "functions");
    lua_rawget(lua, -2);
    const int type = lua_type(lua, -1);
    if (type == LUA_TNIL)
    {
        lua_pop(lua, 1);
        return true;
    }
    if (type != LUA_TTABLE)
    {
        lua_pop(lua, 1);
        error = "panel: functions is not a table";
        return false;
    }
    const int table = lua_gettop(lua);
    lua_pushnil(lua);
    while (lua_next(lua, table) != 0)
    {
        const std::string name = lua_type(lua, -2) == LUA_TSTRING ? lua_tostring(lua, -2) : "";
        // Only the message uses the shortened name, which keeps it readable for a very long key;
        // the search below compares the full one.
        const std::string where = "functions." + name.substr(0, 64);
        // panel.calls must have been read before this. A key that is not a string became an empty
        // text, which cannot match, since StringList refuses empty entries.
        if (std::find(panel.calls.begin(), panel.calls.end(), name) == panel.calls.end())
        {
            // Takes off the value, the key and the functions table, which leaves the panel table
            // on top.
            lua_pop(lua, 3);
            error = where + ": not one of the calls";
            return false;
        }
        const size_t count = lua_type(lua, -1) == LUA_TTABLE ? lua_objlen(lua, -1) : 0;
        if (count == 0 || count > 64)
        {
            lua_pop(lua, 3);
            error = where + ": not a list of 1 to 64 actions";
            return false;
        }
        const int list = lua_gettop(lua);
        std::string body = "{\n";
        for (size_t i = 1; i <= count; ++i)
        {
            lua_rawgeti(lua, list, static_cast<int>(i));
            std::string action;
            if (lua_type(lua, -1) != LUA_TTABLE ||
                !ReadAction(lua, where + "[" + std::to_string(i) + "]", action, error))
            {
                // ReadAction sets the error itself, so an empty one means that the entry was not a
                // table. This relies on error being empty when ReadFunctions is called, which
                // ReadWith ensures by passing a fresh string.
                if (error.empty())
                {
                    error = where + "[" + std::to_string(i) + "]: not a table";
                }
                // One more than in the returns above, for the list entry that is still on the
                // stack.
                lua_pop(lua, 4);
                return false;
            }
            body += "    " + action + ",\n";
            lua_pop(lua, 1);
        }
        body += "  }";
        // The body is finished Lua text that WriteUIDescription pastes in unchanged; its indents
        // already suit an entry one level deep.
        panel.functions.emplace_back(name, std::move(body));
        lua_pop(lua, 1);
    }
    lua_pop(lua, 1);
    std::sort(panel.functions.begin(), panel.functions.end());
    return true;
}

// A failure returns with values still on the Lua stack, and ReadWith restores the height.
// FieldReader and ReadFunctions look at the top of the stack, so their work has to be done before
// the widgets list is pushed over the panel table.
bool ReadPanel(lua_State* lua, PanelManifest& panel, std::string& error)
{
    lua_getglobal(lua, "panel");
    if (lua_type(lua, -1) != LUA_TTABLE)
    {
        error = "no table 'panel'";
        return false;
    }
    FieldReader read(lua, "panel");
    if (!read.String("name", true, panel.name) ||
        !read.Number("width", 1.0, kMaxCoordinate, false, panel.width) ||
        !read.Number("height", 1.0, kMaxCoordinate, false, panel.height) ||
        !read.Number("rate", 1.0, 1000.0, false, panel.rate) ||
        !read.Colour("background", panel.background) ||
        !read.StringList("calls", PanelManifest::kMaxNames, panel.calls) ||
        !read.StringList("events", PanelManifest::kMaxNames, panel.events))
    {
        error = read.Error();
        return false;
    }
    // Comes after the fields above because it checks the function names against panel.calls.
    if (!ReadFunctions(lua, panel, error))
    {
        return false;
    }
    lua_getfield(lua, -1, "widgets");
    if (lua_type(lua, -1) != LUA_TTABLE)
    {
        error = "panel: widgets missing";
        return false;
    }
    const int list = lua_gettop(lua);
    const size_t count = lua_objlen(lua, list);
    if (count == 0 || count > PanelManifest::kMaxWidgets)
    {
        error = "panel: 1 to 512 widgets";
        return false;
    }
    for (size_t i = 1; i <= count; ++i)
    {
        lua_rawgeti(lua, list, static_cast<int>(i));
        if (lua_type(lua, -1) != LUA_TTABLE)
        {
            error = "widget " + std::to_string(i) + ": not a table";
            return false;
        }
        PanelWidget widget;
        if (!ReadWidget(lua, i, widget, error))
        {
            return false;
        }
        // Two widgets with one path would share a node in BuildClipTree, where the later would
        // replace the earlier and the earlier would never be written.
        for (const PanelWidget& earlier : panel.widgets)
        {
            if (earlier.path == widget.path)
            {
                error = widget.path + ": listed twice";
                return false;
            }
        }
        panel.widgets.push_back(std::move(widget));
        lua_pop(lua, 1);
    }
    return true;
}

// Runs one reading in a Lua state of its own, which ends with the call. The load function has to
// leave the global "panel" behind; when it fails, the message is taken from the state. The result
// is moved to out only on success, so a failed call leaves the caller's manifest as it was.
bool ReadWith(const char* file, PanelManifest& out, std::string& error,
              const std::function<bool(Velloc&)>& load)
{
    Velloc state("uidesc");
    lua_State* lua = state.GetState();
    const int top = lua_gettop(lua);
    PanelManifest panel;
    std::string what;
    const bool ok =
        load(state) ? ReadPanel(lua, panel, what) : (what = state.GetLastError(), false);
    // ReadPanel leaves values on the stack whether it succeeds or fails, so the stack is brought
    // back to the height noted before.
    lua_settop(lua, top);
    if (!ok)
    {
        error = std::string("uidesc: ") + (file != nullptr ? file : "?") + ": " + what;
        return false;
    }
    out = std::move(panel);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Writing

std::string Hex(uint32_t colour)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", colour);
    return text;
}

// Keeps six significant digits without trailing zeros: 12.5 stays "12.5" and 1234.5678 becomes
// "1234.57".
std::string Num(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
    return text;
}

// A Lua string literal.
std::string Quote(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text)
    {
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += c;
        }
        else if (static_cast<unsigned char>(c) < 0x20)
        {
            char escaped[8];
            // The escape has three digits because Lua reads up to three after a backslash. A
            // newline before the character 1 becomes \0101; with the short form it would be \101,
            // which Lua reads as the letter e.
            std::snprintf(escaped, sizeof(escaped), "\\%03d", static_cast<unsigned char>(c));
            out += escaped;
        }
        else
        {
            // Bytes from 0x80 up also end here unescaped: the cast to unsigned char above keeps
            // them from counting as negative and so as control characters.
            out += c;
        }
    }
    return out + "\"";
}

// Collects the description's text line by line, indented by two spaces per depth. Braces are not
// tracked, so the callers must balance them across the lines they write.
class Writer
{
public:
    // Moves the text out, so it has to be the last call on a Writer.
    std::string Take() { return std::move(m_out); }

    void Line(int depth, const std::string& text)
    {
        m_out.append(static_cast<size_t>(depth) * 2, ' ');
        m_out += text;
        m_out += '\n';
    }

    // A rectangle clip, closed on the same line.
    void Rect(int depth, const char* name, float x, float y, float w, float h, uint32_t fill,
              bool visible, const std::string& extra = "")
    {
        Line(depth, "{ name = " + Quote(name) + ", kind = \"rect\", x = " + Num(x) + ", y = " +
                        Num(y) + ", w = " + Num(w) + ", h = " + Num(h) + ", fill = " + Hex(fill) +
                        (visible ? "" : ", visible = false") + extra + " },");
    }

    // Writes a text clip of w x h at its parent's origin. The second line closes both the text
    // table and the clip.
    void Label(int depth, const char* name, float w, float h, const std::string& label, float size,
               uint32_t colour, const char* align)
    {
        Line(depth, "{ name = " + Quote(name) + ", kind = \"text\", x = 0, y = 0, w = " + Num(w) +
                        ", h = " + Num(h) + ",");
        Line(depth + 1, "text = { size = " + Num(size) + ", align = \"" + align +
                            "\", color = " + Hex(colour) + ", initial = " + Quote(label) + " } },");
    }

private:
    std::string m_out;
};

// Colours for the parts a widget does not choose itself. A widget colour of 0 counts as not given,
// and WriteWidget then takes the default of its kind from here.
constexpr uint32_t kLabelColour = 0xFFF2F2F2u;
constexpr uint32_t kBoxColour = 0xFF3C4656u;
constexpr uint32_t kButtonUp = 0xFF2F6FB0u;
constexpr uint32_t kButtonOver = 0xFF4A8FD8u;
constexpr uint32_t kButtonDown = 0xFF1B3F66u;
constexpr uint32_t kButtonToggled = 0xFFD0A040u;
constexpr uint32_t kButtonDisabled = 0xFF5A5A5Au;
constexpr uint32_t kBarBack = 0xFF20262Eu;
constexpr uint32_t kBarFill = 0xFF3FB04Au;

// ReadWidget accepts a size only from 1 to 256, so 0 can stand for not given. The fallback differs
// by kind: 16 in a box, 18 on a button, 20 for a text.
float TextSize(const PanelWidget& widget, float fallback)
{
    return widget.textSize > 0.0f ? widget.textSize : fallback;
}

// One clip of the tree: a widget, or a parent that no widget stands for (widget null).
struct ClipNode
{
    std::string name;
    // Points into the manifest's widget vector, which must stay alive and unchanged while the tree
    // is used.
    const PanelWidget* widget = nullptr;
    std::vector<size_t> children;  // indices into the tree, in order of listing
};

// The clip tree of the widgets below an implicit root at index 0: each widget under its
// parent path, parents made when first named, siblings in order of first mention.
std::vector<ClipNode> BuildClipTree(const std::vector<PanelWidget>& widgets)
{
    std::vector<ClipNode> tree(1);
    for (const PanelWidget& widget : widgets)
    {
        // Starts at the root and goes down one name per turn. For "/a/b" the first turn takes "a",
        // up to the slash at index 2, and the second takes "b", from index 3 to the end; begin is
        // then 5, past the size of 4, and the loop ends.
        size_t node = 0;
        size_t begin = 1;
        while (begin <= widget.path.size())
        {
            size_t slash = widget.path.find('/', begin);
            if (slash == std::string::npos)
            {
                slash = widget.path.size();
            }
            const std::string name = widget.path.substr(begin, slash - begin);
            size_t found = 0;
            for (const size_t child : tree[node].children)
            {
                if (tree[child].name == name)
                {
                    found = child;
                }
            }
            // 0 can mean not found because index 0 is the root, which is nobody's child.
            if (found == 0)
            {
                found = tree.size();
                // Nodes refer to each other by index, since the push_back on the tree may move
                // them in memory.
                tree[node].children.push_back(found);
                tree.push_back(ClipNode{name, nullptr, {}});
            }
            node = found;
            begin = slash + 1;
        }
        // The node may exist already as a parent made for an earlier path. With "/a/b" listed
        // before "/a", "a" gets its widget here and keeps "b" as its child.
        tree[node].widget = &widget;
    }
    return tree;
}

bool HasTimeline(const PanelWidget& widget)
{
    return widget.frames > 0;
}

// The timeline's fields, each line ending with a comma.
void WriteTimeline(Writer& out, int depth, const PanelWidget& widget)
{
    std::string labels;
    for (const auto& [name, frame] : widget.labels)
    {
        // The explicit std::string is needed because two character pointers cannot be added.
        labels += (labels.empty() ? "" : ", ") + std::string("[") + Quote(name) +
                  "] = " + std::to_string(frame);
    }
    out.Line(depth, "frames = " + std::to_string(widget.frames) + ", playing = false," +
                        (labels.empty() ? "" : " labels = { " + labels + " },"));
    const std::string raise =
        widget.endCommand.empty()
            ? ""
            : "{ op = \"fscommand\", command = " + Quote(widget.endCommand) + " }, ";
    // With 30 frames and the end command "done" this writes actions = { [30] = { { op =
    // "fscommand", command = "done" }, { op = "stop" } } }, so the command comes before the stop.
    // Without an end command only the stop is left.
    out.Line(depth, "actions = { [" + std::to_string(widget.frames) + "] = { " + raise +
                        "{ op = \"stop\" } } },");
}

// Declared ahead because WriteNode, WriteWidget and WriteChildren call one another, going one
// level down the tree per round.
void WriteNode(Writer& out, int depth, const std::vector<ClipNode>& tree, size_t index);

void WriteChildren(Writer& out, int depth, const std::vector<ClipNode>& tree, size_t index)
{
    for (const size_t child : tree[index].children)
    {
        WriteNode(out, depth, tree, child);
    }
}

// A widget's clip; `index` is its node, whose children are written inside the widget's own.
void WriteWidget(Writer& out, int d, const PanelWidget& widget, const std::vector<ClipNode>& tree,
                 size_t index)
{
    const std::string name = tree[index].name;
    const float w = widget.width;
    const float h = widget.height;
    const std::string head = "{ name = " + Quote(name) + ", kind = \"";
    const std::string box =
        ", x = " + Num(widget.x) + ", y = " + Num(widget.y) + ", w = " + Num(w) + ", h = " + Num(h);
    const bool nested = !tree[index].children.empty();
    // Tells whether more lines follow the clip's first fields. Clip, Text and Image end their clip
    // at once when it is false, and otherwise leave it open for close(). Box, Button and Bar have
    // children of their own in any case and end themselves.
    const bool extra = nested || HasTimeline(widget);
    // Closes a clip whose own fields are written: the timeline, the nested widgets.
    const auto close = [&]()
    {
        if (HasTimeline(widget))
        {
            WriteTimeline(out, d + 1, widget);
        }
        if (nested)
        {
            out.Line(d + 1, "children = {");
            WriteChildren(out, d + 2, tree, index);
            out.Line(d + 1, "},");
        }
        out.Line(d, "},");
    };
    switch (widget.kind)
    {
        case Kind::Clip:
            out.Line(d, head + "clip\"" + box + (extra ? "," : " },"));
            if (extra)
            {
                close();
            }
            return;
        case Kind::Text:
            out.Line(d, head + "text\"" + box + (widget.input ? ", hit = true," : ","));
            // The ending closes the text table, and the clip with it when nothing follows.
            out.Line(d + 1, "text = { size = " + Num(TextSize(widget, 20.0f)) + ", color = " +
                                Hex(widget.colour != 0 ? widget.colour : kLabelColour) +
                                (widget.wrap ? ", wrap = true" : "") +
                                ", initial = " + Quote(widget.label) + (extra ? " }," : " } },"));
            if (extra)
            {
                close();
            }
            return;
        case Kind::Image:
            out.Line(d, head + "image\"" + box + ", image = " + Quote(widget.image) +
                            (widget.colour != 0 ? ", fill = " + Hex(widget.colour) : "") +
                            (extra ? "," : " },"));
            if (extra)
            {
                close();
            }
            return;
        case Kind::Box:
            out.Line(d, head + "rect\"" + box + ", fill = " +
                            Hex(widget.colour != 0 ? widget.colour : kBoxColour) + ",");
            if (HasTimeline(widget))
            {
                WriteTimeline(out, d + 1, widget);
            }
            // The label is written even when its text is empty, so a box has this list in any
            // case. Nested widgets join it after the label, and the last line closes the list and
            // the clip together.
            out.Line(d + 1, "children = {");
            out.Label(d + 2, "label", w, h, widget.label, TextSize(widget, 16.0f), kLabelColour,
                      "center");
            WriteChildren(out, d + 2, tree, index);
            out.Line(d + 1, "} },");
            return;
        case Kind::Button:
        {
            out.Line(d, head + "button\"" + box + ", hit = true,");
            const std::string args = widget.args.empty() ? "" : ", args = " + Quote(widget.args);
            // The actions name their target by its full path. The catcher is a sibling of the
            // button, so for "/list/row" the target is "/list/row_again", which must match the
            // name it is given further down.
            const std::string again = Quote(widget.path + "_again");
            // The first click raises the command, if there is one, then shows the catcher and
            // starts it from frame 1, so a new first click gets the full waiting time. With only a
            // double command, the first click does no more than bring up the catcher.
            if (!widget.command.empty() || !widget.doubleCommand.empty())
            {
                std::string release;
                if (!widget.command.empty())
                {
                    release +=
                        "{ op = \"fscommand\", command = " + Quote(widget.command) + args + " }";
                }
                if (!widget.doubleCommand.empty())
                {
                    release += std::string(release.empty() ? "" : ", ") +
                               "{ op = \"setVisible\", target = " + again +
                               ", visible = true }, { op = \"gotoAndPlay\", target = " + again +
                               ", frame = 1 }";
                }
                out.Line(d + 1, "onRelease = { " + release + " },");
            }
            if (HasTimeline(widget))
            {
                WriteTimeline(out, d + 1, widget);
            }
            out.Line(d + 1, "children = {");
            // Of the five state clips only "up" starts visible. The others have the same place and
            // size and start hidden.
            out.Rect(d + 2, "up", 0, 0, w, h, widget.colour != 0 ? widget.colour : kButtonUp, true);
            out.Rect(d + 2, "toggled_on", 0, 0, w, h, kButtonToggled, false);
            out.Rect(d + 2, "over", 0, 0, w, h, kButtonOver, false);
            out.Rect(d + 2, "down", 0, 0, w, h, kButtonDown, false);
            out.Line(d + 2, "{ name = \"disabled\", kind = \"rect\", x = 0, y = 0, w = " + Num(w) +
                                ", h = " + Num(h) + ", fill = " + Hex(kButtonDisabled) +
                                ", visible = false,");
            out.Line(d + 3, "children = {");
            // The cool-down: 101 frames for 0 to 100 per cent, a band that grows with the frame.
            out.Line(d + 4, "{ name = \"progress\", kind = \"rect\", x = 0, y = " + Num(h - 4.0f) +
                                ", w = 0, h = 4, fill = " + Hex(kButtonToggled) +
                                ", frames = 101, playing = false,");
            // Frame 1 is 0 per cent and frame 101 is 100, so p per cent belongs to frame p + 1;
            // 100 frames would be one short. The band is 4 high along the lower edge, at y = 36 in
            // a button 40 high.
            out.Line(d + 5,
                     "keyframes = { { frame = 1, w = 0 }, { frame = 101, tween = true, w = " +
                         Num(w) + " } } },");
            // Closes the children list of "disabled" and that clip itself; the button's own list
            // stays open for the label and the nested widgets.
            out.Line(d + 3, "} },");
            out.Label(d + 2, "label", w, h, widget.label, TextSize(widget, 18.0f), kLabelColour,
                      "center");
            WriteChildren(out, d + 2, tree, index);
            out.Line(d + 1, "} },");
            if (!widget.doubleCommand.empty())
            {
                // The second click's catcher: over the button, shown by the first click and
                // hidden again by its own click or at the end of its timeline.
                const std::string frames = std::to_string(PanelWidget::kDoubleClickFrames);
                // Written beside the button and not among its children, with the same position and
                // size. It starts hidden and stopped, and waits for the two actions in the
                // button's onRelease.
                out.Line(d, "{ name = " + Quote(name + "_again") + ", kind = \"rect\"" + box +
                                ", hit = true, visible = false,");
                out.Line(d + 1, "frames = " + frames + ", playing = false,");
                out.Line(d + 1,
                         "onRelease = { { op = \"setVisible\", visible = false }, "
                         "{ op = \"fscommand\", command = " +
                             Quote(widget.doubleCommand) + args + " } },");
                // When no second click comes, the last frame hides the catcher, and the next click
                // is a first click on the button again.
                out.Line(d + 1, "actions = { [" + frames +
                                    "] = { { op = \"setVisible\", visible = false }, "
                                    "{ op = \"stop\" } } } },");
            }
            return;
        }
        case Kind::Bar:
            // A bar has no kind of its own in the description: it is a clip whose parts are four
            // rectangles, followed by the nested widgets.
            out.Line(d, head + "clip\"" + box + ",");
            if (HasTimeline(widget))
            {
                WriteTimeline(out, d + 1, widget);
            }
            out.Line(d + 1, "children = {");
            out.Rect(d + 2, "back", 0, 0, w, h, kBarBack, true);
            // The bar is written full: this part has the whole width, and "endcap" begins where it
            // ends. In a bar 100 wide the cap covers x = 100 to 102, just outside the bar's own
            // box.
            out.Rect(d + 2, "mask", 0, 0, w, h, widget.colour != 0 ? widget.colour : kBarFill,
                     true);
            out.Rect(d + 2, "image", 0, 0, w, 2, 0xFFFFFFFFu, true);
            out.Rect(d + 2, "endcap", w, 0, 2, h, kLabelColour, true);
            WriteChildren(out, d + 2, tree, index);
            out.Line(d + 1, "} },");
            return;
    }
}

void WriteNode(Writer& out, int depth, const std::vector<ClipNode>& tree, size_t index)
{
    const ClipNode& node = tree[index];
    if (node.widget != nullptr)
    {
        WriteWidget(out, depth, *node.widget, tree, index);
        return;
    }
    // A parent no widget stands for: a plain clip at its parent's origin.
    out.Line(depth, "{ name = " + Quote(node.name) + ",");
    out.Line(depth + 1, "children = {");
    WriteChildren(out, depth + 2, tree, index);
    out.Line(depth + 1, "} },");
}
}  // namespace

bool ReadPanelManifest(std::string_view text, const char* file, PanelManifest& out,
                       std::string& error)
{
    // Lua shows a chunk name that begins with "=" as it stands, without the [string "..."] form,
    // so its messages carry the plain file name.
    const std::string chunk = std::string("=") + (file != nullptr ? file : "?");
    return ReadWith(file, out, error,
                    [&](Velloc& state)
                    { return VellocSave::LoadLuaText(state, text, chunk.c_str()); });
}

bool ReadPanelManifestFile(const char* path, PanelManifest& out, std::string& error)
{
    // The text reader needs a name only for messages and can do without one; here the path is what
    // gets loaded.
    if (path == nullptr)
    {
        error = "uidesc: no manifest";
        return false;
    }
    return ReadWith(path, out, error,
                    [&](Velloc& state) { return VellocSave::LoadLua(state, path); });
}

std::string WriteUIDescription(const PanelManifest& manifest,
                               bool (*isNativeCall)(std::string_view name))
{
    Writer out;
    out.Line(0, "-- " + manifest.name + ": made by uidesc from its panel manifest.");
    out.Line(0, "stage = { width = " + Num(manifest.width) + ", height = " + Num(manifest.height) +
                    ", rate = " + Num(manifest.rate) +
                    ", background = " + Hex(manifest.background) + " }");
    out.Line(0, "clips = {");
    const std::vector<ClipNode> tree = BuildClipTree(manifest.widgets);
    // Index 0 is the implicit root, which has neither a name nor a widget, so only its children
    // are written.
    WriteChildren(out, 1, tree, 0);
    out.Line(0, "}");
    out.Line(0, "names = {");
    for (const PanelWidget& widget : manifest.widgets)
    {
        // Gives a line such as ["list/row"] = "/list/row". The reader has made sure of the leading
        // '/' that substr(1) drops. Parents that no widget stands for get no entry.
        out.Line(1, "[" + Quote(widget.path.substr(1)) + "] = " + Quote(widget.path) + ",");
    }
    out.Line(0, "}");
    out.Line(0, "functions = {");
    for (const std::string& call : manifest.calls)
    {
        // A call that is reported as native gets no entry, even when the manifest has a body for
        // it. With a null isNativeCall no call counts as native.
        if (isNativeCall != nullptr && isNativeCall(call))
        {
            continue;
        }
        // A call without a body in the manifest still gets an entry, with an empty list of
        // actions.
        const auto body = std::find_if(manifest.functions.begin(), manifest.functions.end(),
                                       [&](const auto& entry) { return entry.first == call; });
        out.Line(1, "[" + Quote(call) + "] = " +
                        (body != manifest.functions.end() ? body->second : std::string("{}")) +
                        ",");
    }
    out.Line(0, "}");
    return out.Take();
}
