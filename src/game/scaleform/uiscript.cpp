/*
 * Turns a Lua script's calls of "step" into a checked list of UIScriptStep records, without
 * playing them. The text and file entry points differ only in how the chunk is loaded; ReadWith
 * gives a new Lua state the global "step", bound to a ReadContext, and loads the chunk. Each call
 * lands in StepFunction, where a StepReader first finds the step's one action and then reads the
 * fields by that kind. The first error stays in the context and turns later calls into no-ops. The
 * caller's script is filled only when everything succeeded and at least one step was collected.
 */
#include "game/scaleform/uiscript.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "engine/platform/keynames.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"

namespace
{
using Kind = UIScriptStep::Kind;

struct ActionName
{
    const char* name;
    Kind kind;
};
// Read in both directions: FindAction and ReadField go from field name to kind, ActionKey from
// kind to name for error texts. An action missing here cannot be written in a script.
constexpr ActionName kActions[] = {
    {"open", Kind::Open},
    {"press", Kind::Press},
    {"release", Kind::Release},
    {"click", Kind::Click},
    {"move", Kind::Move},
    {"key", Kind::Key},
    {"text", Kind::Text},
    {"settext", Kind::SetText},
    {"shot", Kind::Shot},
    {"expect", Kind::Expect},
    {"wait", Kind::Wait},
    {"popup", Kind::Popup},
    {"world_click", Kind::WorldClick},
    {"world_box", Kind::WorldBox},
    {"minimap_click", Kind::MiniMapClick},
    {"chat", Kind::Chat},
};

// A movie name below the data folder: words of letters, digits, '_' and '-' joined by '/' or
// '\', neither starting nor ending with a separator, without "..".
bool IsValidMovieName(const std::string& name)
{
    if (name.empty() || name.find("..") != std::string::npos || name.front() == '/' ||
        name.front() == '\\' || name.back() == '/' || name.back() == '\\')
    {
        return false;
    }
    for (const char c : name)
    {
        // A dot counts as part of a word too, so "a.b" passes, while "a..b" was already refused
        // above.
        const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
        if (!word && c != '/' && c != '\\')
        {
            return false;
        }
    }
    return true;
}

bool IsPointer(Kind kind)
{
    return kind == Kind::Press || kind == Kind::Release || kind == Kind::Click ||
           kind == Kind::Move;
}

// The fields besides the action and the frame, and the step kinds they belong to.
bool FieldBelongs(std::string_view field, Kind kind)
{
    if (field == "layer")
    {
        return kind == Kind::Open;
    }
    if (field == "button")
    {
        return kind == Kind::Press || kind == Kind::Release || kind == Kind::Click ||
               kind == Kind::WorldClick || kind == Kind::MiniMapClick;
    }
    if (field == "value")
    {
        return kind == Kind::SetText;
    }
    if (field == "movie" || field == "args" || field == "count")
    {
        return kind == Kind::Expect;
    }
    if (field == "frames")
    {
        return kind == Kind::Wait || kind == Kind::Expect;
    }
    if (field == "items")
    {
        return kind == Kind::Popup;
    }
    if (field == "to")
    {
        return kind == Kind::Chat;
    }
    // Unknown names end here as well, so a misspelt field fails the step instead of being ignored.
    return false;
}

// The collected steps of one read; the first error stops the collection.
struct ReadContext
{
    std::vector<UIScriptStep> steps;
    // Empty means no error so far; StepFunction tests it before doing anything else.
    std::string error;
    int32_t errorLine = 0;
};

// Reading a step's table: only raw accesses and strings that already are strings, so that
// nothing here allocates in the Lua state or runs a metamethod.
class StepReader
{
public:
    // The table index must be absolute: keys and values are pushed above it while the fields are
    // walked, which would shift a relative index.
    StepReader(lua_State* lua, int table) : m_lua(lua), m_table(table) {}

    bool Read(UIScriptStep& step, std::string& what)
    {
        // Two walks are needed because lua_next gives the fields in no fixed order: the kind has
        // to be known before FieldBelongs can judge a field such as "button".
        if (!FindAction(step, what) || !ReadFields(step, what))
        {
            return false;
        }
        if (!m_haveFrame)
        {
            what = "the step has no 'frame', 'simframe' or 'after'";
            return false;
        }
        if (step.kind == Kind::SetText && !m_haveValue)
        {
            what = "a settext step needs a 'value'";
            return false;
        }
        if (step.kind == Kind::Expect && step.movie.empty())
        {
            what = "an expect step needs a 'movie'";
            return false;
        }
        // ReadWhole accepts "frames" only from 1 up, so 0 can come from nowhere but here and marks
        // an expectation without a waiting time.
        if (step.kind == Kind::Expect && !m_haveFrames)
        {
            step.frames = 0;  // checked once
        }
        // ReadItems refuses an empty list itself, so empty args here mean that the step had no
        // "items" field.
        if (step.kind == Kind::Popup && step.args.empty())
        {
            what = "a popup step needs 1 to 4 'items'";
            return false;
        }
        return true;
    }

private:
    bool FindAction(UIScriptStep& step, std::string& what)
    {
        int found = 0;
        lua_pushnil(m_lua);
        while (lua_next(m_lua, m_table) != 0)
        {
            // The value is not needed in this walk; the key stays on the stack because lua_next
            // continues from it.
            lua_pop(m_lua, 1);
            // Checked before lua_tostring, which would turn a number key into a string in place
            // and confuse the next lua_next. It also refuses list entries, as in { "open" }.
            if (lua_type(m_lua, -1) != LUA_TSTRING)
            {
                what = "a step's fields are named";
                // Leaving the walk early means removing the key by hand; a walk that runs to its
                // end leaves nothing on the stack.
                lua_pop(m_lua, 1);
                return false;
            }
            const char* key = lua_tostring(m_lua, -1);
            for (const ActionName& action : kActions)
            {
                if (std::strcmp(key, action.name) == 0)
                {
                    step.kind = action.kind;
                    ++found;
                }
            }
        }
        // A table with both "press" and "release" counts 2 and is refused, so step.kind is never a
        // matter of which key came last.
        if (found != 1)
        {
            what = found == 0 ? "the step has no action" : "the step has more than one action";
            return false;
        }
        return true;
    }

    bool ReadFields(UIScriptStep& step, std::string& what)
    {
        lua_pushnil(m_lua);
        while (lua_next(m_lua, m_table) != 0)
        {
            // Converting the key in place is harmless here, since FindAction has already made sure
            // that every key is a string.
            const std::string key = lua_tostring(m_lua, -2);
            const bool ok = ReadField(key, step, what);
            lua_pop(m_lua, 1);
            if (!ok)
            {
                // The value is gone by now; this removes the key that lua_next would otherwise
                // have consumed.
                lua_pop(m_lua, 1);
                return false;
            }
        }
        return true;
    }

    // The value is at the top of the stack.
    bool ReadField(const std::string& key, UIScriptStep& step, std::string& what)
    {
        if (key == "frame" || key == "simframe" || key == "after")
        {
            // The three names share step.frame and differ only in two flags: simframe = 30 stores
            // 30 with simulationFrame set, after = 30 stores 30 with afterPrevious set, and frame
            // = 30 sets neither.
            if (m_haveFrame)
            {
                what = "the step has more than one of 'frame', 'simframe' and 'after'";
                return false;
            }
            m_haveFrame = true;
            step.simulationFrame = key == "simframe";
            step.afterPrevious = key == "after";
            return ReadWhole(key, 0, UIScript::kMaxFrame, step.frame, what);
        }
        // Action names are looked up before FieldBelongs, which does not know them. As FindAction
        // allowed just one, a match is this step's own action.
        for (const ActionName& action : kActions)
        {
            if (key == action.name)
            {
                return ReadAction(step, what);
            }
        }
        if (!FieldBelongs(key, step.kind))
        {
            what = "the field '" + key + "' does not belong to this step";
            return false;
        }
        if (key == "layer")
        {
            return ReadWhole(key, 0, UIScript::kMaxLayer, step.layer, what);
        }
        if (key == "button")
        {
            return ReadButton(step, what);
        }
        if (key == "value")
        {
            // An empty value is allowed, so the flag is what tells a given empty text from a
            // missing field.
            m_haveValue = true;
            return ReadText(key, true, step.text, what);
        }
        if (key == "movie")
        {
            return ReadText(key, false, step.movie, what);
        }
        if (key == "count")
        {
            return ReadWhole(key, 0, static_cast<int32_t>(UIScript::kMaxSteps), step.count, what);
        }
        if (key == "frames")
        {
            m_haveFrames = true;
            return ReadWhole(key, 1, UIScript::kMaxFrame, step.frames, what);
        }
        if (key == "items")
        {
            return ReadItems(step, what);
        }
        if (key == "to")
        {
            std::string to;
            if (!ReadText(key, false, to, what))
            {
                return false;
            }
            if (to != "all" && to != "team")
            {
                what = "'to' is \"all\" or \"team\"";
                return false;
            }
            step.toAll = to == "all";
            return true;
        }
        // "args" is the one name left that FieldBelongs lets through. A field added there needs
        // its own branch above, or it would be read as an argument list.
        return ReadArgs(step, what);
    }

    bool ReadAction(UIScriptStep& step, std::string& what)
    {
        // Pointer and world actions may hold a table, so they branch off before ReadText, which
        // accepts strings only.
        if (IsPointer(step.kind))
        {
            return ReadTarget(step, what);
        }
        if (step.kind == Kind::WorldClick || step.kind == Kind::WorldBox ||
            step.kind == Kind::MiniMapClick)
        {
            return ReadWorldPoints(step, what);
        }
        std::string text;
        if (!ReadText(ActionKey(step.kind), false, text, what))
        {
            return false;
        }
        switch (step.kind)
        {
            case Kind::Open:
            case Kind::Wait:
                if (!IsValidMovieName(text))
                {
                    what = "'" + text + "' is no movie name";
                    return false;
                }
                step.movie = std::move(text);
                return true;
            case Kind::Key:
                return ReadKey(text, step, what);
            case Kind::SetText:
                // The target fills movie and clip and leaves step.text to the "value" field, so
                // the two fields can arrive in either order.
                return SplitClipTarget(text, step, what);
            case Kind::Shot:
                if (!IsValidUIShotName(text))
                {
                    what = "the picture name '" + text + "' is refused";
                    return false;
                }
                step.text = std::move(text);
                return true;
            default:  // Text, Expect, Popup, Chat
                step.text = std::move(text);
                return true;
        }
    }

    static const char* ActionKey(Kind kind)
    {
        for (const ActionName& action : kActions)
        {
            if (action.kind == kind)
            {
                return action.name;
            }
        }
        return "?";
    }

    bool ReadTarget(UIScriptStep& step, std::string& what)
    {
        if (lua_type(m_lua, -1) == LUA_TSTRING)
        {
            std::string text;
            return ReadText(ActionKey(step.kind), false, text, what) &&
                   SplitClipTarget(text, step, what);
        }
        if (lua_type(m_lua, -1) != LUA_TTABLE)
        {
            what = "a target is \"movie:clip\" or { x, y }";
            return false;
        }
        // Taken as an absolute index, because each lua_rawgeti below pushes a value on top of the
        // table.
        const int table = lua_gettop(m_lua);
        float values[2] = {};
        for (int i = 0; i < 2; ++i)
        {
            lua_rawgeti(m_lua, table, i + 1);
            const bool number = lua_type(m_lua, -1) == LUA_TNUMBER;
            const double value = number ? lua_tonumber(m_lua, -1) : 0.0;
            lua_pop(m_lua, 1);
            // The finite test is needed for NaN, which neither range comparison would catch. Both
            // ends are allowed: { 0, 1 } is a valid point.
            if (!number || !std::isfinite(value) || value < 0.0 || value > 1.0)
            {
                what = "a point is two window fractions from 0 to 1";
                return false;
            }
            values[i] = static_cast<float>(value);
        }
        // The loop has proved that entries 1 and 2 are numbers; the length refuses extra ones, as
        // in { 0.5, 0.5, 1 }.
        if (lua_objlen(m_lua, table) != 2)
        {
            what = "a point is two window fractions from 0 to 1";
            return false;
        }
        step.atPoint = true;
        step.x = values[0];
        step.y = values[1];
        return true;
    }

    // A key or a combination of modifiers and a key ("Ctrl+1"), as the platform names them.
    static bool ReadKey(const std::string& text, UIScriptStep& step, std::string& what)
    {
        const Plat::Input::ComboKey combo = Plat::Input::GetComboKeyFromName(text);
        if (combo.IsEmpty())
        {
            what = "unknown key '" + text + "'";
            return false;
        }
        step.key = combo.key;
        // Index 0 is skipped, so codes 1 to 3 land in modifier slots 0 to 2; at most three are
        // taken.
        for (int32_t index = 1; index < combo.keyCount && index <= 3; ++index)
        {
            step.modifiers[index - 1] = combo.GetCode(index);
        }
        return true;
    }

    // { x, z } of a world click, { x1, z1, x2, z2 } of a world box: world coordinates.
    bool ReadWorldPoints(UIScriptStep& step, std::string& what)
    {
        const bool box = step.kind == Kind::WorldBox;
        const int count = box ? 4 : 2;
        const char* const wrong = box ? "a world box is { x1, z1, x2, z2 }, numbers from -100000 "
                                        "to 100000"
                                      : "a world point is { x, z }, numbers from -100000 to "
                                        "100000";
        // The exact length is required first, so a box given as { x, z } fails here and not at its
        // third number.
        if (lua_type(m_lua, -1) != LUA_TTABLE ||
            lua_objlen(m_lua, lua_gettop(m_lua)) != static_cast<size_t>(count))
        {
            what = wrong;
            return false;
        }
        const int table = lua_gettop(m_lua);
        float values[4] = {};
        for (int i = 0; i < count; ++i)
        {
            lua_rawgeti(m_lua, table, i + 1);
            const bool number = lua_type(m_lua, -1) == LUA_TNUMBER;
            const double value = number ? lua_tonumber(m_lua, -1) : 0.0;
            lua_pop(m_lua, 1);
            if (!number || !std::isfinite(value) ||
                std::fabs(value) > static_cast<double>(UIScript::kMaxWorldCoordinate))
            {
                what = wrong;
                return false;
            }
            values[i] = static_cast<float>(value);
        }
        // Numbers come in x, z pairs: the box { 1, 2, 3, 4 } gives worldX { 1, 3 } and worldZ { 2,
        // 4 }. A click repeats its one point, so { 10, 20 } gives { 10, 10 } and { 20, 20 }.
        step.worldX[0] = values[0];
        step.worldZ[0] = values[1];
        step.worldX[1] = box ? values[2] : values[0];
        step.worldZ[1] = box ? values[3] : values[1];
        // Compared after the narrowing to float, so corners that differ only beyond float
        // precision count as equal. A box that is flat in one direction passes.
        if (box && step.worldX[0] == step.worldX[1] && step.worldZ[0] == step.worldZ[1])
        {
            what = "a world box needs two different corners";
            return false;
        }
        return true;
    }

    static bool SplitClipTarget(const std::string& text, UIScriptStep& step, std::string& what)
    {
        // The first colon splits the text: "hud:/a/b" becomes movie "hud" and clip "/a/b". The
        // size test comes before the look at the next character, so "hud:" fails without reading
        // past the end.
        const size_t colon = text.find(':');
        if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size() ||
            text[colon + 1] != '/')
        {
            what = "'" + text + "' is not \"movie:/clip path\"";
            return false;
        }
        step.movie = text.substr(0, colon);
        step.clip = text.substr(colon + 1);
        return true;
    }

    bool ReadButton(UIScriptStep& step, std::string& what)
    {
        std::string text;
        if (!ReadText("button", false, text, what))
        {
            return false;
        }
        if (text == "left")
        {
            step.button = Plat::Key_MouseLeft;
        }
        else if (text == "right")
        {
            step.button = Plat::Key_MouseRight;
        }
        else if (text == "middle" && step.kind != Kind::WorldClick &&
                 step.kind != Kind::MiniMapClick)
        {
            step.button = Plat::Key_MouseMiddle;
        }
        else if (step.kind == Kind::WorldClick || step.kind == Kind::MiniMapClick)
        {
            // "middle" also ends here for a world or minimap click, since the branch above
            // excludes those kinds.
            what = "a world click's button is 'left' or 'right'";
            return false;
        }
        else
        {
            what = "unknown button '" + text + "'";
            return false;
        }
        return true;
    }

    bool ReadArgs(UIScriptStep& step, std::string& what)
    {
        if (lua_type(m_lua, -1) != LUA_TTABLE)
        {
            what = "'args' is a list of texts";
            return false;
        }
        const int table = lua_gettop(m_lua);
        const size_t count = lua_objlen(m_lua, table);
        if (count > UIScript::kMaxArgs)
        {
            what = "more than 16 'args'";
            return false;
        }
        // Clearing both lists keeps them in step: anyArgs holds zero-based positions in args.
        step.args.clear();
        step.anyArgs.clear();
        for (size_t i = 1; i <= count; ++i)
        {
            lua_rawgeti(m_lua, table, static_cast<int>(i));
            std::string text;
            // `false` holds a place that any argument meets.
            const bool any = lua_type(m_lua, -1) == LUA_TBOOLEAN && lua_toboolean(m_lua, -1) == 0;
            if (any)
            {
                // The list { "a", false, "c" } gives args "a", "", "c" and anyArgs { 1 }. The
                // empty text keeps later arguments in their places; `true` is no wildcard and
                // fails in ReadText.
                step.anyArgs.push_back(i - 1);
            }
            const bool ok = any || ReadText("args", true, text, what);
            lua_pop(m_lua, 1);
            if (!ok)
            {
                return false;
            }
            step.args.push_back(std::move(text));
        }
        return true;
    }

    // A popup's items: 1 to 4 texts, none empty.
    bool ReadItems(UIScriptStep& step, std::string& what)
    {
        const char* const wrong = "a popup step needs 1 to 4 'items'";
        if (lua_type(m_lua, -1) != LUA_TTABLE)
        {
            what = "'items' is a list of texts";
            return false;
        }
        const int table = lua_gettop(m_lua);
        const size_t count = lua_objlen(m_lua, table);
        // The count is checked before any item is read. A popup's items then share step.args with
        // the arguments of an expect step, which the kind tells apart.
        if (count == 0 || count > UIScript::kMaxPopupItems)
        {
            what = wrong;
            return false;
        }
        step.args.clear();
        for (size_t i = 1; i <= count; ++i)
        {
            lua_rawgeti(m_lua, table, static_cast<int>(i));
            std::string text;
            const bool ok = ReadText("items", false, text, what);
            lua_pop(m_lua, 1);
            if (!ok)
            {
                return false;
            }
            step.args.push_back(std::move(text));
        }
        return true;
    }

    bool ReadText(const std::string& key, bool emptyAllowed, std::string& out, std::string& what)
    {
        // Numbers are refused, not converted: lua_tolstring would change them in place and
        // allocate in the Lua state.
        if (lua_type(m_lua, -1) != LUA_TSTRING)
        {
            what = "'" + key + "' is not a text";
            return false;
        }
        size_t length = 0;
        const char* text = lua_tolstring(m_lua, -1, &length);
        // Lua strings may contain zero bytes, so the reported length is used throughout; a C
        // string function would stop at the first one.
        if (length > UIScript::kMaxText || std::memchr(text, 0, length) != nullptr)
        {
            what = "'" + key + "' is longer than 1024 bytes or holds a zero byte";
            return false;
        }
        if (length == 0 && !emptyAllowed)
        {
            what = "'" + key + "' is empty";
            return false;
        }
        out.assign(text, length);
        return true;
    }

    bool ReadWhole(const std::string& key, int32_t low, int32_t high, int32_t& out,
                   std::string& what)
    {
        const bool number = lua_type(m_lua, -1) == LUA_TNUMBER;
        const double value = number ? lua_tonumber(m_lua, -1) : 0.0;
        // The range is tested on the double before the cast, as converting a value outside int32_t
        // is undefined. 3.0 passes as 3, while 2.5 differs from its floor and fails.
        if (!number || !std::isfinite(value) || value != std::floor(value) || value < low ||
            value > high)
        {
            what = "'" + key + "' is not a whole number from " + std::to_string(low) + " to " +
                   std::to_string(high);
            return false;
        }
        out = static_cast<int32_t>(value);
        return true;
    }

    lua_State* m_lua;
    int m_table;
    // These flags record that a field was present, which the stored values alone cannot show. They
    // belong to one step, so each step gets its own reader.
    bool m_haveFrame = false;
    bool m_haveValue = false;
    bool m_haveFrames = false;
};

// The script's "step" function: up-value 1 is the read context.
int StepFunction(lua_State* lua)
{
    auto* context = static_cast<ReadContext*>(lua_touserdata(lua, lua_upvalueindex(1)));
    // Errors are recorded and not raised in Lua, so the script runs on after a bad step; leaving
    // here keeps the first error and its line.
    if (context == nullptr || !context->error.empty())
    {
        return 0;
    }
    int32_t line = 0;
    lua_Debug caller{};
    // Level 1 is the function that called "step", so the line is that of the call in the script.
    // Without that information it stays 0, and Message then leaves the number out.
    if (lua_getstack(lua, 1, &caller) != 0 && lua_getinfo(lua, "l", &caller) != 0)
    {
        line = caller.currentline;
    }
    // Tested before the append, so the list can fill up to the limit and the next call fails.
    if (context->steps.size() >= UIScript::kMaxSteps)
    {
        context->error = "more than 4096 steps";
        context->errorLine = line;
        return 0;
    }
    // Exactly one argument also means that stack index 1 is the table handed to the reader.
    if (lua_gettop(lua) != 1 || lua_type(lua, 1) != LUA_TTABLE)
    {
        context->error = "'step' takes one table";
        context->errorLine = line;
        return 0;
    }
    // Built aside and appended only after a full read, so the context never holds a half-read
    // step.
    UIScriptStep step;
    step.line = line;
    StepReader reader(lua, 1);
    std::string what;
    if (!reader.Read(step, what))
    {
        context->error = what;
        context->errorLine = line;
        return 0;
    }
    context->steps.push_back(std::move(step));
    return 0;
}

std::string Message(const char* file, int32_t line, const std::string& what)
{
    std::string text = "UI -- ";
    text += file != nullptr ? file : "?";
    if (line > 0)
    {
        text += ":" + std::to_string(line);
    }
    return text + ": " + what;
}

// The loader comes as a plain function pointer with an untyped source, so its lambdas cannot
// capture; whatever they need travels through `source`. On failure `out` is left untouched.
bool ReadWith(const char* file, UIScript& out, std::string& error,
              bool (*load)(Velloc&, const void*), const void* source)
{
    // Declared outside the state's scope because the "step" closure holds its raw address; it has
    // to outlive the Lua state.
    ReadContext context;
    bool loaded = false;
    std::string luaError;
    {
        Velloc state("uiscript");
        lua_State* lua = state.GetState();
        lua_pushlightuserdata(lua, &context);
        lua_pushcclosure(lua, StepFunction, 1);
        lua_setfield(lua, LUA_GLOBALSINDEX, "step");
        loaded = load(state, source);
        if (!loaded)
        {
            // Copied out here, since the state and its message end with this block.
            luaError = state.GetLastError();
        }
    }
    // A load error wins over a recorded step error: a script that makes a bad step and then fails
    // in Lua reports the Lua error.
    if (!loaded)
    {
        error =
            Message(file, 0, luaError.empty() ? std::string("not a readable script") : luaError);
        return false;
    }
    if (!context.error.empty())
    {
        error = Message(file, context.errorLine, context.error);
        return false;
    }
    if (context.steps.empty())
    {
        error = Message(file, 0, "the script has no steps");
        return false;
    }
    out.file = file != nullptr ? file : "";
    out.steps = std::move(context.steps);
    return true;
}
}  // namespace

std::string UIScriptMovieShortName(std::string_view movieName)
{
    // "ui/menus/hud" gives "hud"; a name without a separator is returned whole, and one that ends
    // in a separator gives an empty text.
    const size_t slash = movieName.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? movieName : movieName.substr(slash + 1));
}

bool IsValidUIShotName(std::string_view name)
{
    if (name.empty() || name.size() > UIScript::kMaxShotName ||
        name.find("..") != std::string_view::npos)
    {
        return false;
    }
    for (const char c : name)
    {
        // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 names, would be
        // negative and count as control characters.
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
        {
            return false;
        }
    }
    return true;
}

bool ReadUIScriptText(std::string_view text, const char* file, UIScript& out, std::string& error)
{
    struct Source
    {
        std::string_view text;
        std::string chunkName;
    };
    // Lua shows a chunk name that begins with "=" as it stands, without the [string "..."]
    // wrapping, so its messages carry the plain file name.
    const Source source{text, std::string("=") + (file != nullptr ? file : "?")};
    return ReadWith(
        file, out, error,
        [](Velloc& state, const void* from)
        {
            const auto* s = static_cast<const Source*>(from);
            return VellocSave::LoadLuaText(state, s->text, s->chunkName.c_str());
        },
        &source);
}

bool ReadUIScriptFile(const char* path, UIScript& out, std::string& error)
{
    // Refused before ReadWith, which accepts a null name and would pass the null path on to the
    // loader.
    if (path == nullptr || *path == '\0')
    {
        error = "UI -- no script file";
        return false;
    }
    return ReadWith(
        path, out, error,
        [](Velloc& state, const void* from)
        { return VellocSave::LoadLua(state, static_cast<const char*>(from)); },
        path);
}
