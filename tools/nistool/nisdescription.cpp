/*
 * Turns a Lua text into a cinematic, writes a cinematic out as chunk bytes and prints one as text.
 * The Lua text runs in a state of its own; its table 'Cinematic' is walked through nested Table
 * readers, and each entry of 'streams' goes to the reader of its kind, which fills the channels of
 * a default info and hands the new stream to the cinematic. The header is read first, since its
 * length bounds the times, and names gathered in Reading let streams refer to earlier ones. The
 * first error ends the read without a cinematic. The dump walks streams, controllers and events in
 * turn.
 */
#include "nisdescription.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <initializer_list>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/dcakey.h"
#include "engine/util/wholefile.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"
#include "game/nis/animationcommand.h"
#include "game/nis/cameracard.h"
#include "game/nis/cinematic.h"
#include "game/nis/curvechannel.h"
#include "game/nis/eventcontroller.h"
#include "game/nis/floatcontrollers.h"
#include "game/nis/nisdictionary.h"
#include "game/nis/nisevents.h"
#include "game/nis/resourcenames.h"
#include "game/nis/streams/kindstreams.h"
#include "game/nis/transformcontrollers.h"

namespace nistool
{
namespace
{
// 1,048,576 bytes. The same limit bounds the file read and the text handed to ReadDescription, so
// a text of exactly this size still passes both.
constexpr size_t kMaxDescriptionBytes = size_t{1} << 20;
// Counted in bytes, not letters: a UTF-8 letter of two bytes uses two of the 255. Text() applies
// it to each string a description gives.
constexpr size_t kMaxName = 255;
constexpr int32_t kMaxStreams = 256;
// The limit holds for one list, not for a whole stream. A 'transform' list of 4096 entries is
// accepted and becomes 6 * 4096 = 24576 curve keys, one on each axis for each entry.
constexpr int32_t kMaxKeys = 4096;
constexpr int32_t kMaxCardsPerEvent = 8;
constexpr int32_t kMaxRemainSquads = 256;
// The highest index accepted, so 0 to 15 pass. Actor designations and remain squads share it.
constexpr int32_t kMaxPlayerIndex = 15;
constexpr int64_t kMaxElement = 1023;
constexpr int64_t kMaxEffectSlot = 255;  // slots above 7 start effects the stream does not keep
// Taken from the event class that stores the gradient, so the reader's limit follows when that
// class changes its own.
constexpr auto kMaxFogKeys = static_cast<int32_t>(NIS::EventFog::kMaxGradientKeys);
constexpr int32_t kMaxCommands = 64;
constexpr int32_t kMaxParameters = 32;
constexpr int64_t kMaxActionSlot = 255;

// Compares two names with only the ASCII letters A to Z folded; other bytes must match exactly.
// The form of std::equal with both ends also compares the lengths, so "cam" and "cam1" differ and
// neither view is read past its end.
bool SameNoCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y)
                      {
                          const auto lower = [](char c)
                          { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
                          return lower(x) == lower(y);
                      });
}

// The fields of the current table, read under a context that every error names.
class Table
{
public:
    // Keeps references to the state and the error text, so both must outlive the reader. Nothing
    // is pushed here: a Table reads whichever table is current in the state, so the caller pushes
    // the table before the first field is read and pops it afterwards. Nested readers share the
    // one error text.
    Table(Velloc& state, std::string context, std::string& error)
        : state_(state), context_(std::move(context)), error_(error)
    {
    }

    const std::string& Context() const { return context_; }
    Velloc& State() { return state_; }

    // Returns false so that a reader can write `return Fail(...)`. The context in front leads to
    // the entry, as in "Cinematic: streams[2]: transform[1]: 'time' is missing". A later call
    // replaces the text, which is why readers stop at their first failure.
    bool Fail(const std::string& what)
    {
        error_ = context_ + ": " + what;
        return false;
    }

    // A field set to nil in Lua counts as absent, as Lua itself keeps no such field.
    bool Has(const char* name) const { return state_.GetType(name) != LUA_TNIL; }

    // Catches misspelt fields, which would otherwise be ignored and leave a default in place
    // without a word. Each key of the current table is compared with the list, and a number key is
    // refused too, so a stray list entry such as { "x", time = 1 } fails. Readers that share a
    // table must all accept the full set of its fields.
    bool OnlyKnown(std::initializer_list<const char*> known)
    {
        for (Velloc::Iterator entry = state_.IterateBegin(); entry != state_.IterateEnd(); ++entry)
        {
            const bool found = !entry.IsNumberKey() &&
                               std::any_of(known.begin(), known.end(),
                                           [&](const char* name)
                                           { return std::string_view(name) == entry.GetName(); });
            if (!found)
            {
                return Fail(std::string("unknown field '") + entry.GetName() + "'");
            }
        }
        return true;
    }

    // An absent optional field succeeds and leaves `out` as it was, so callers set their default
    // in `out` before the call. A field that is present must pass in full even when it is
    // optional. `out` is written only after all the checks.
    bool Float(const char* name, float low, float high, float& out, bool required = true)
    {
        if (!Has(name))
        {
            return !required || Fail(std::string("'") + name + "' is missing");
        }
        double value = 0.0;
        // The type is asked for first because Lua is willing to convert strings: the text "5" must
        // be refused, not read as 5. Infinity and NaN are caught by isfinite, which matters for
        // NaN because both range comparisons would be false for it.
        if (state_.GetType(name) != LUA_TNUMBER || !state_.GetNumber(name, value) ||
            !std::isfinite(value) || value < static_cast<double>(low) ||
            value > static_cast<double>(high))
        {
            return Fail(std::string("'") + name + "' must be a number from " + Number(low) +
                        " to " + Number(high));
        }
        out = static_cast<float>(value);
        return true;
    }

    // Follows the rules of Float(), with whole numbers only: 3.0 is accepted as 3 and 3.5 is
    // refused. The value passes through a double, which holds whole numbers exactly up to 2^53, so
    // limits such as 0xFFFFFFFF for a colour lose nothing.
    bool Int(const char* name, int64_t low, int64_t high, int64_t& out, bool required = true)
    {
        if (!Has(name))
        {
            return !required || Fail(std::string("'") + name + "' is missing");
        }
        double value = 0.0;
        if (state_.GetType(name) != LUA_TNUMBER || !state_.GetNumber(name, value) ||
            !std::isfinite(value) || value != std::floor(value) ||
            value < static_cast<double>(low) || value > static_cast<double>(high))
        {
            return Fail(std::string("'") + name + "' must be a whole number from " +
                        std::to_string(low) + " to " + std::to_string(high));
        }
        out = static_cast<int64_t>(value);
        return true;
    }

    // There is no `required` flag here: an absent field succeeds and `out` keeps its default. A
    // reader that cannot do without the value has to ask Has() first, as ReadSwitches does.
    bool Bool(const char* name, bool& out)
    {
        if (!Has(name))
        {
            return true;
        }
        if (state_.GetType(name) != LUA_TBOOLEAN || !state_.GetBoolean(name, out))
        {
            return Fail(std::string("'") + name + "' must be true or false");
        }
        return true;
    }

    // Pass a `minLength` of 1 for a name that must not be empty and 0 where an empty text has a
    // meaning. An optional field that is absent leaves `out` untouched, so absent and empty look
    // the same to a caller that starts with an empty string.
    bool Text(const char* name, size_t minLength, std::string& out, bool required = true)
    {
        if (!Has(name))
        {
            return !required || Fail(std::string("'") + name + "' is missing");
        }
        std::string value;
        // The byte is compared as unsigned because char may be signed: the bytes of a UTF-8
        // letter, 0x80 and above, would otherwise be negative and be refused as control
        // characters. Bytes below 0x20 such as a line break or a NUL are refused, so a name stays
        // on one line of the dump.
        if (state_.GetType(name) != LUA_TSTRING || !state_.GetString(name, value) ||
            value.size() < minLength || value.size() > kMaxName ||
            std::any_of(value.begin(), value.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        {
            return Fail(std::string("'") + name + "' must be a text of " +
                        std::to_string(minLength) + " to " + std::to_string(kMaxName) +
                        " bytes without control characters");
        }
        out = std::move(value);
        return true;
    }

    // A list of exactly `count` finite numbers from low to high.
    bool Numbers(const char* name, size_t count, float low, float high, float* out)
    {
        // Built before the checks because a wrong type, a wrong count and a bad element all end in
        // this one message.
        const std::string what = std::string("'") + name + "' must be a list of " +
                                 std::to_string(count) + " numbers from " + Number(low) + " to " +
                                 Number(high);
        if (state_.GetType(name) != LUA_TTABLE)
        {
            return Fail(what);
        }
        lua_State* lua = state_.GetState();
        lua_getfield(lua, state_.GetCurrentTableIndex(), name);
        // The length alone is not enough: { 1, 2, 3, x = 4 } has length 3 but four entries.
        // Counting the entries as well refuses the extra key, which would otherwise be passed
        // over.
        bool good = lua_objlen(lua, -1) == count;
        size_t entries = 0;
        lua_pushnil(lua);
        while (good && lua_next(lua, -2) != 0)
        {
            ++entries;
            lua_pop(lua, 1);
        }
        good = good && entries == count;
        for (size_t i = 1; good && i <= count; ++i)
        {
            lua_rawgeti(lua, -1, static_cast<int>(i));
            const double value = lua_tonumber(lua, -1);
            // lua_tonumber also converts a numeric string, so the element's own type decides
            // whether it is accepted, as it does in Float().
            good = lua_type(lua, -1) == LUA_TNUMBER && std::isfinite(value) &&
                   value >= static_cast<double>(low) && value <= static_cast<double>(high);
            // Elements are stored as they are read, so after a failure `out` may hold part of the
            // list. Callers give up on a false result and do not use it.
            out[i - 1] = static_cast<float>(value);
            lua_pop(lua, 1);
        }
        lua_pop(lua, 1);
        return good || Fail(what);
    }

    // Each table of the list `name` (1 to maxCount of them, or none when not required), read
    // by `read` under the context "<name>[i]".
    bool List(const char* name, int32_t maxCount, bool required,
              const std::function<bool(Table&)>& read)
    {
        // An absent list is an error only when it is required. An optional list may also be given
        // empty, while a required one needs an entry.
        if (!Has(name))
        {
            return !required || Fail(std::string("'") + name + "' is missing");
        }
        if (!state_.PushTable(name))
        {
            return Fail(std::string("'") + name + "' must be a list of tables");
        }
        const int32_t count = state_.CountEntry();
        bool good = true;
        // Only the list part: another key would be passed over silently.
        for (Velloc::Iterator entry = state_.IterateBegin(); good && entry != state_.IterateEnd();
             ++entry)
        {
            if (!entry.IsNumberKey() || entry.GetNumberKey() < 1.0 ||
                entry.GetNumberKey() > static_cast<double>(count))
            {
                good = Fail(std::string("'") + name + "' must be a list, without the key '" +
                            entry.GetName() + "'");
            }
        }
        // The lower limit is 1 for a required list and 0 otherwise, so `cards = {}` passes as an
        // optional list of a camera fade and `cuts = {}` fails in a camera cut.
        if (good && (count < (required ? 1 : 0) || count > maxCount))
        {
            good = Fail(std::string("'") + name + "' must hold " + (required ? "1" : "0") + " to " +
                        std::to_string(maxCount) + " entries");
        }
        for (int32_t i = 1; good && i <= count; ++i)
        {
            // The entry's reader is made before its table is pushed so that it can already report
            // under its own name, for instance "streams[3]: must be a table". Indices in the
            // messages count from 1, as Lua does.
            Table entry(state_, context_ + ": " + name + "[" + std::to_string(i) + "]", error_);
            if (!state_.PushTable(i))
            {
                good = entry.Fail("must be a table");
                // Leaves the loop without the PopTable() below, since no entry table was pushed.
                break;
            }
            good = read(entry);
            state_.PopTable();
        }
        // Undoes the push of the list itself, on success and on failure alike, so that the
        // caller's table is current again.
        state_.PopTable();
        return good;
    }

    // The sub-table `name`, read by `read` under the context "<name>".
    bool Sub(const char* name, const std::function<bool(Table&)>& read)
    {
        // Has no optional form: an absent sub-table cannot be pushed and is reported as an error.
        // ReadActor therefore asks Has("designation") first. As in List(), the table is popped
        // again whatever `read` returns.
        if (!state_.PushTable(name))
        {
            return Fail(std::string("'") + name + "' must be a table");
        }
        Table sub(state_, context_ + ": " + name, error_);
        const bool good = read(sub);
        state_.PopTable();
        return good;
    }

private:
    // Prints a limit for a message in its short form: 179 gives "179" and 1.0e6 gives "1e+06". 32
    // bytes are ample for what %g writes with its six significant digits.
    static std::string Number(float v)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
        return text;
    }

    Velloc& state_;
    std::string context_;
    std::string& error_;
};

// What the stream readers share: the header's length bounds every time, and the camera names
// the cuts may use.
struct Reading
{
    // Set from the header before the first stream is read. At its initial 0 the only time that
    // ReadTime accepts is 0.
    float length = 0.0f;
    // The name lists grow as streams are read, so a name can be referred to only by a stream that
    // stands further down in 'streams'. Each list is for one kind: an actor and a locator may have
    // the same name.
    std::vector<std::string> cameraNames;
    std::vector<std::string> actorNames;
    std::vector<std::string> animationNames;
    std::vector<std::string> effectNames;
    std::vector<std::string> locatorNames;
    // Set by the first atmosphere stream; a second one is then refused.
    bool atmosphere = false;
};

// The time is required and runs from 0 to the cinematic's length. With a length of 12, a key at
// 12.5 is refused.
bool ReadTime(Table& t, const Reading& r, float& out)
{
    return t.Float("time", 0.0f, r.length, out);
}

// Keys and events must come in time order, one a time: a channel puts a new entry in front of
// those of its time, so two entries of one time would not keep the order they are given in.
bool CheckOrder(Table& t, float time, float& last)
{
    // The comparison is made on floats, after the conversion from Lua's number, so two times that
    // round to the same float count as equal and are refused. Callers start `last` at -1, below
    // any time ReadTime accepts, which lets the first entry stand at 0.
    if (time <= last)
    {
        return t.Fail("'time' must be later than the entry before");
    }
    last = time;
    return true;
}

// Chooses the tangent mode of a key. An absent 'mode' leaves `text` empty and gives smooth; an
// empty text in the description cannot get that far, because Text() asks for at least one byte.
// The mode names are matched with their letter case.
bool ReadMode(Table& t, int32_t& mode)
{
    mode = NIS::TangentSmooth;
    std::string text;
    if (!t.Text("mode", 1, text, false))
    {
        return false;
    }
    if (text.empty() || text == "smooth")
    {
        return true;
    }
    if (text == "linear" || text == "step")
    {
        mode = text == "linear" ? NIS::TangentLinear : NIS::TangentStep;
        return true;
    }
    return t.Fail("'mode' must be \"smooth\", \"linear\" or \"step\"");
}

// Gives the key a fresh event id and the same tangent on both sides, since a description has one
// 'mode' for each key. Ownership of the key passes to the curve.
void AddCurveKey(NIS::CurveChannel& curve, float time, float value, int32_t mode)
{
    auto key = std::make_unique<NIS::EventCurveKey>(NIS::EventIdCounter::Next(), time);
    key->value = value;
    key->inMode = mode;
    key->outMode = mode;
    curve.AddKey(std::move(key));
}

// Accepts null and gives null back, because dynamic_cast of a null pointer is null. Callers can
// therefore pass on the result of GetController or GetSubController unchecked and test just the
// curve.
NIS::CurveChannel* CurveOf(NIS::Controller* c)
{
    auto* curve = dynamic_cast<NIS::CurveController*>(c);
    return curve != nullptr ? curve->GetCurve() : nullptr;
}

// A curve slot's keys: {time, value, mode}, values from low to high.
bool ReadCurve(Table& t, const char* name, float low, float high, const Reading& r,
               NIS::CurveChannel& curve)
{
    // Lives outside the lambda so that it carries over from key to key; inside, each key would be
    // compared with -1 and the order would go unchecked. The list is required, so callers with an
    // optional curve test Has() before they come here.
    float last = -1.0f;
    return t.List(name, kMaxKeys, true,
                  [&](Table& key)
                  {
                      float time = 0.0f;
                      float value = 0.0f;
                      int32_t mode = NIS::TangentSmooth;
                      if (!key.OnlyKnown({"time", "value", "mode"}) || !ReadTime(key, r, time) ||
                          !CheckOrder(key, time, last) || !key.Float("value", low, high, value) ||
                          !ReadMode(key, mode))
                      {
                          return false;
                      }
                      AddCurveKey(curve, time, value, mode);
                      return true;
                  });
}

// The six axis curves of a transform with a position and Euler-angle rotation in parts (the
// default kind every stream's transform is made of); false when it has other parts.
bool TransformAxes(NIS::Controller* transform, NIS::CurveChannel* (&axes)[6])
{
    // The slots are filled as position x, y, z in 0 to 2 and rotation x, y, z in 3 to 5, the order
    // in which ReadTransformKeys lays out its values. The pointers belong to the transform and are
    // valid only as long as it lives.
    auto* prs = dynamic_cast<NIS::PRSController*>(transform);
    auto* position =
        prs != nullptr ? dynamic_cast<NIS::PositionXYZController*>(prs->GetPosition()) : nullptr;
    auto* rotation =
        prs != nullptr ? dynamic_cast<NIS::EulerXYZController*>(prs->GetRotation()) : nullptr;
    // Cleared first so that the final search finds a null when the loop below does not run, which
    // is the case if the transform lacks either part.
    for (uint32_t i = 0; i < 6; ++i)
    {
        axes[i] = nullptr;
    }
    for (uint32_t i = 0; i < 3 && position != nullptr && rotation != nullptr; ++i)
    {
        axes[i] = CurveOf(position->GetSubController(i));
        axes[3 + i] = CurveOf(rotation->GetSubController(i));
    }
    // One missing axis makes the whole transform unfit: callers go on to dereference all six
    // pointers without another test.
    return std::find(std::begin(axes), std::end(axes), nullptr) == std::end(axes);
}

// The transform keys `{ time, position = { x, y, z }, rotation = { x, y, z }, mode }`, each a
// curve key on each of the six axes.
bool ReadTransformKeys(Table& t, const Reading& r, NIS::CurveChannel* const (&axes)[6])
{
    // One time order covers the whole list, and as each entry puts a key on all six axes, the six
    // curves end up with the same key times.
    float last = -1.0f;
    return t.List("transform", kMaxKeys, true,
                  [&](Table& key)
                  {
                      float time = 0.0f;
                      // Position fills elements 0 to 2 and rotation 3 to 5 (`values + 3`), so the
                      // index matches the one in `axes`.
                      float values[6] = {};
                      int32_t mode = NIS::TangentSmooth;
                      if (!key.OnlyKnown({"time", "position", "rotation", "mode"}) ||
                          !ReadTime(key, r, time) || !CheckOrder(key, time, last) ||
                          !key.Numbers("position", 3, -1.0e6f, 1.0e6f, values) ||
                          !key.Numbers("rotation", 3, -5000.0f, 5000.0f, values + 3) ||
                          !ReadMode(key, mode))
                      {
                          return false;
                      }
                      // Reached only when the whole entry has been read, so a faulty entry adds no
                      // key to some axes and not to others. The one 'mode' applies to all six.
                      for (size_t i = 0; i < 6; ++i)
                      {
                          AddCurveKey(*axes[i], time, values[i], mode);
                      }
                      return true;
                  });
}

// Fills a default camera: controller 0 is the transform, 1 the field 'fov', 2 'near' and 3 'far'.
// All four lists are required, each with at least one key. The camera's name is noted for the cuts
// of later streams.
bool ReadCamera(Table& t, uint32_t id, Reading& r, NIS::Cinematic& cinematic)
{
    std::string name;
    if (!t.OnlyKnown({"kind", "id", "name", "transform", "fov", "near", "far"}) ||
        !t.Text("name", 1, name))
    {
        return false;
    }
    if (std::any_of(r.cameraNames.begin(), r.cameraNames.end(),
                    [&](const std::string& other) { return SameNoCase(other, name); }))
    {
        return t.Fail("a camera named '" + name + "' is described already");
    }
    r.cameraNames.push_back(name);
    // The curves fetched below point into this info. It therefore has to stay alive and in place
    // until all keys are added, and is moved into the stream only at the end.
    std::unique_ptr<NIS::CameraStreamInfo> info = NIS::CameraStreamInfo::CreateDefault(name);
    NIS::CurveChannel* axes[6] = {};
    const bool hasAxes = TransformAxes(info->GetController(0), axes);
    NIS::CurveChannel* fov = CurveOf(info->GetController(1));
    NIS::CurveChannel* nearPlane = CurveOf(info->GetController(2));
    NIS::CurveChannel* farPlane = CurveOf(info->GetController(3));
    if (!hasAxes || fov == nullptr || nearPlane == nullptr || farPlane == nullptr)
    {
        return t.Fail("the default camera has not the position, rotation and curve controllers");
    }
    const bool keys = ReadTransformKeys(t, r, axes);
    // The transform is read first so that its error is the one reported when several lists are
    // faulty.
    if (!keys || !ReadCurve(t, "fov", 1.0f, 179.0f, r, *fov) ||
        !ReadCurve(t, "near", 0.001f, 1.0e6f, r, *nearPlane) ||
        !ReadCurve(t, "far", 0.001f, 1.0e6f, r, *farPlane))
    {
        return false;
    }
    // The far plane must lie beyond the near one at every key of either.
    for (size_t i = 0; i < farPlane->GetKeyCount(); ++i)
    {
        // Compares each far key with each near key whatever their times. Near keys of 1 and 5 with
        // a far key of 4 are refused, even if the near plane is at 5 only long after the far key.
        for (size_t j = 0; j < nearPlane->GetKeyCount(); ++j)
        {
            if (farPlane->GetCurveKey(i)->value <= nearPlane->GetCurveKey(j)->value)
            {
                return t.Fail("every 'far' value must be beyond every 'near' value");
            }
        }
    }
    if (!cinematic.AddStream(std::make_unique<NIS::CameraStream>(id, std::move(info))))
    {
        return t.Fail("the stream is refused");
    }
    return true;
}

// Null when the slot holds no event controller or nothing at all. The channel still belongs to the
// info, so it must be filled before the info is moved into its stream.
NIS::Channel* EventChannelOf(NIS::StreamInfo& info, uint32_t slot)
{
    auto* events = dynamic_cast<NIS::EventController*>(info.GetController(slot));
    return events != nullptr ? events->GetChannel() : nullptr;
}

// Reads the list of moments at which the picture changes to another camera. At least one cut is
// needed, and each must name a camera from an earlier entry of 'streams', so a CameraCut placed
// ahead of its cameras is refused.
bool ReadCameraCut(Table& t, uint32_t id, const Reading& r, NIS::Cinematic& cinematic)
{
    if (!t.OnlyKnown({"kind", "id", "cuts"}))
    {
        return false;
    }
    std::unique_ptr<NIS::CameraCutStreamInfo> info = NIS::CameraCutStreamInfo::CreateDefault();
    NIS::Channel* cuts = EventChannelOf(*info, 0);
    if (cuts == nullptr)
    {
        return t.Fail("the default camera cut has no cut controller");
    }
    float last = -1.0f;
    const bool good = t.List(
        "cuts", kMaxKeys, true,
        [&](Table& cut)
        {
            float time = 0.0f;
            std::string camera;
            if (!cut.OnlyKnown({"time", "camera"}) || !ReadTime(cut, r, time) ||
                !CheckOrder(cut, time, last) || !cut.Text("camera", 1, camera))
            {
                return false;
            }
            // Compared without letter case, the way ReadCamera compares names for uniqueness, so a
            // match can mean only one camera. The event keeps the spelling given in the cut.
            if (std::none_of(r.cameraNames.begin(), r.cameraNames.end(),
                             [&](const std::string& name) { return SameNoCase(name, camera); }))
            {
                return cut.Fail("'camera' names no camera described before");
            }
            auto event = std::make_unique<NIS::EventCameraCut>(NIS::EventIdCounter::Next(), time);
            event->cameraName = camera;
            cuts->AddKey(std::move(event));
            return true;
        });
    if (!good)
    {
        return false;
    }
    if (!cinematic.AddStream(std::make_unique<NIS::CameraCutStream>(id, std::move(info))))
    {
        return t.Fail("the stream is refused");
    }
    return true;
}

// Fills the card in place. All fields but 'keepAspect' are required; that one keeps the card's own
// default when absent. 'from' and 'to' become the start and end opacity, 'ramp' the fade time and
// 'size' the two size factors.
bool ReadCard(Table& t, NIS::CameraCard& card)
{
    float centre[2] = {};
    float size[2] = {};
    if (!t.OnlyKnown({"image", "centre", "size", "from", "to", "ramp", "keepAspect"}) ||
        !t.Text("image", 1, card.name) || !t.Numbers("centre", 2, -10.0f, 10.0f, centre) ||
        !t.Numbers("size", 2, 0.0001f, 10.0f, size) ||
        !t.Float("from", 0.0f, 1.0f, card.startOpacity) ||
        !t.Float("to", 0.0f, 1.0f, card.endOpacity) ||
        !t.Float("ramp", 0.0f, 1000.0f, card.fadeTime) || !t.Bool("keepAspect", card.keepAspect))
    {
        return false;
    }
    // A name that would leave the data root is refused: the overlay would refuse it at play.
    const std::string& n = card.name;
    // front() may be read because Text() asked for at least one byte. The test for ".." looks
    // anywhere in the name, so "a..b.tga" is refused along with "../b.tga".
    if (n.front() == '/' || n.front() == '\\' || n.find(':') != std::string::npos ||
        n.find("..") != std::string::npos)
    {
        return t.Fail("'image' must be a path below the data root, without ':' or '..'");
    }
    card.centreX = centre[0];
    card.centreY = centre[1];
    card.widthFactor = size[0];
    card.heightFactor = size[1];
    return true;
}

// Reads two optional lists into two channels: controller 0 takes the fades and controller 1 the
// groups of cards. Each has its own time order, so a fade and a group of cards may share a time.
bool ReadCameraFade(Table& t, uint32_t id, const Reading& r, NIS::Cinematic& cinematic)
{
    if (!t.OnlyKnown({"kind", "id", "fades", "cards"}))
    {
        return false;
    }
    std::unique_ptr<NIS::CameraFadeStreamInfo> info = NIS::CameraFadeStreamInfo::CreateDefault();
    NIS::Channel* fades = EventChannelOf(*info, 0);
    NIS::Channel* cards = EventChannelOf(*info, 1);
    if (fades == nullptr || cards == nullptr)
    {
        return t.Fail("the default camera fade has not its two event controllers");
    }
    float lastFade = -1.0f;
    float lastCards = -1.0f;
    const bool good =
        t.List("fades", kMaxKeys, false,
               [&](Table& fade)
               {
                   float time = 0.0f;
                   int64_t colour = 0;
                   // Made before the fields are read so that 'duration' can be written straight
                   // into it. Its time is a placeholder of 0 until SetTime below.
                   auto event =
                       std::make_unique<NIS::EventCameraFade>(NIS::EventIdCounter::Next(), 0.0f);
                   if (!fade.OnlyKnown({"time", "colour", "duration"}) ||
                       !ReadTime(fade, r, time) || !CheckOrder(fade, time, lastFade) ||
                       !fade.Int("colour", 0, 0xFFFFFFFFll, colour) ||
                       !fade.Float("duration", 0.0f, r.length, event->duration))
                   {
                       return false;
                   }
                   // The real time has to be set before AddKey, because the channel places an
                   // entry by its time; added first, the fade would be filed under 0.
                   event->SetTime(time);
                   event->colour = static_cast<uint32_t>(colour);
                   fades->AddKey(std::move(event));
                   return true;
               }) &&
        t.List("cards", kMaxKeys, false,
               [&](Table& entry)
               {
                   float time = 0.0f;
                   if (!entry.OnlyKnown({"time", "cards"}) || !ReadTime(entry, r, time) ||
                       !CheckOrder(entry, time, lastCards))
                   {
                       return false;
                   }
                   auto event =
                       std::make_unique<NIS::EventCameraCard>(NIS::EventIdCounter::Next(), time);
                   if (!entry.List("cards", kMaxCardsPerEvent, true,
                                   [&](Table& card)
                                   {
                                       // The card is added empty and then filled through back().
                                       // That reference is used only during this call, so it does
                                       // not matter that the next emplace_back may move the cards.
                                       // If the card is faulty, the whole event is dropped with
                                       // it.
                                       event->cards.emplace_back();
                                       return ReadCard(card, event->cards.back());
                                   }))
                   {
                       return false;
                   }
                   cards->AddKey(std::move(event));
                   return true;
               });
    if (!good)
    {
        return false;
    }
    if (!cinematic.AddStream(std::make_unique<NIS::CameraFadeStream>(id, std::move(info))))
    {
        return t.Fail("the stream is refused");
    }
    return true;
}

// An effect type name: relative, inside the effects' folder (no alias or drive, no "..", no
// leading separator).
bool PlainEffectName(const std::string& n)
{
    // The emptiness test comes first because front() needs at least one character. As with the
    // card images, ".." is refused wherever it stands in the name.
    return !n.empty() && n.front() != '/' && n.front() != '\\' &&
           n.find(':') == std::string::npos && n.find("..") == std::string::npos;
}

// Each entry of the event list `name`: `{ time, <fields> }` in time order, made into an event
// of class E by `fill` and added to `channel`.
template <class E>
bool ReadEvents(Table& t, const char* name, const Reading& r, NIS::Channel& channel,
                std::initializer_list<const char*> fields, bool required,
                const std::function<bool(Table&, E&)>& fill)
{
    // The steps common to all event lists are done here: known fields, time, order and ownership;
    // `fill` reads only what is special to E. Callers must name E themselves, as it cannot be
    // deduced from a lambda. `fields` has to include "time", and its array lives until the
    // caller's whole expression ends, which covers this call.
    float last = -1.0f;
    return t.List(name, kMaxKeys, required,
                  [&](Table& entry)
                  {
                      float time = 0.0f;
                      if (!entry.OnlyKnown(fields) || !ReadTime(entry, r, time) ||
                          !CheckOrder(entry, time, last))
                      {
                          return false;
                      }
                      // The event already has its id and time when `fill` sees it. It joins the
                      // channel only after `fill` succeeds; until then the unique_ptr owns it and
                      // destroys it on a failure.
                      auto event = std::make_unique<E>(NIS::EventIdCounter::Next(), time);
                      if (!fill(entry, *event))
                      {
                          return false;
                      }
                      channel.AddKey(std::move(event));
                      return true;
                  });
}

// `{ time, visible }` switches of a "Visibility" controller.
bool ReadSwitches(Table& t, const char* name, const char* field, const Reading& r,
                  NIS::Channel& channel)
{
    // The name of the Boolean field is a parameter and serves both as the accepted field and in
    // the messages. The list itself may be absent, which leaves the channel without switches.
    return ReadEvents<NIS::EventBool>(
        t, name, r, channel, {"time", field}, false,
        [&](Table& e, NIS::EventBool& event)
        {
            // Needed because Bool() takes an absent field as success: without this test an entry
            // of only a time would silently switch to the event's default.
            if (!e.Has(field))
            {
                return e.Fail(std::string("'") + field + "' is missing");
            }
            return e.Bool(field, event.value);
        });
}

// `{ time, key, value }` pairs of an "Extra" or "Key Value" controller.
bool ReadKeyValues(Table& t, const char* name, const Reading& r, NIS::Channel& channel)
{
    // Also serves the atmosphere's events that are neither fog nor Boolean. The list is optional
    // here, so a caller that requires it checks for it first.
    return ReadEvents<NIS::EventKeyValue>(
        t, name, r, channel, {"time", "key", "value"}, false,
        [&](Table& e, NIS::EventKeyValue& event)
        {
            std::string key;
            std::string value;
            if (!e.Text("key", 1, key) || !e.Text("value", 0, value))
            {
                return false;
            }
            // The event stores dictionary keys, not the texts. DumpEvent must look them up in the
            // same NISDictionary to get the texts back. The key needs at least one byte, the value
            // may be empty.
            event.key = NIS::NISDictionary().GetKey(key.c_str());
            event.value = NIS::NISDictionary().GetKey(value.c_str());
            return true;
        });
}

// The animation commands `{ time, command, ... }` of an "Animation" controller: "event" (name),
// "state" (name: the state machine, state), "variable" (name, value, flag), "start" (name: the
// action, slot, flag), "stop" (slot), "parameter" (name: the action, parameter),
// "targetTransform" (name, position) and "targetVisual" (name, target: a stream id).
bool ReadAnimationCommands(Table& t, const Reading& r, NIS::Channel& channel)
{
    // Fields are checked twice. ReadEvents first accepts the union of all fields listed here,
    // since the command is not known yet; then the branch of the command narrows the set. A "stop"
    // with a 'name' passes the first check and fails the second.
    return ReadEvents<NIS::EventAnimCmd>(
        t, "animation", r, channel,
        {"time", "command", "name", "state", "parameter", "value", "flag", "slot", "position",
         "target"},
        false,
        [&](Table& e, NIS::EventAnimCmd& event)
        {
            std::string kind;
            if (!e.Text("command", 1, kind))
            {
                return false;
            }
            // The branches read into plain locals that start at neutral values, and one block at
            // the end copies them into the command. A command therefore carries zeros, false or an
            // empty name in the parts its kind does not use. `second` holds the state or the
            // parameter, depending on the kind.
            NIS::AnimationCommand c;
            std::string name;
            std::string second;
            int64_t slot = 0;
            int64_t target = 0;
            bool flag = false;
            float position[3] = {};
            bool good = true;
            if (kind == "event")
            {
                // A new command needs its kind here, its own OnlyKnown list, its fields in the
                // union passed to ReadEvents and its name in the message of the last branch.
                c.kind = NIS::kAnimSetEvent;
                good = e.OnlyKnown({"time", "command", "name"}) && e.Text("name", 1, name);
            }
            else if (kind == "state")
            {
                c.kind = NIS::kAnimSetState;
                good = e.OnlyKnown({"time", "command", "name", "state"}) &&
                       e.Text("name", 1, name) && e.Text("state", 1, second);
            }
            else if (kind == "variable")
            {
                c.kind = NIS::kAnimSetVariable;
                good = e.OnlyKnown({"time", "command", "name", "value", "flag"}) &&
                       e.Text("name", 1, name) && e.Float("value", -1.0e6f, 1.0e6f, c.value) &&
                       e.Bool("flag", flag);
            }
            else if (kind == "start")
            {
                c.kind = NIS::kAnimStartAction;
                good = e.OnlyKnown({"time", "command", "name", "slot", "flag"}) &&
                       e.Text("name", 1, name) && e.Int("slot", 0, kMaxActionSlot, slot) &&
                       e.Bool("flag", flag);
            }
            else if (kind == "stop")
            {
                c.kind = NIS::kAnimStopAction;
                good = e.OnlyKnown({"time", "command", "slot"}) &&
                       e.Int("slot", 0, kMaxActionSlot, slot);
            }
            else if (kind == "parameter")
            {
                c.kind = NIS::kAnimSetActionParameter;
                good = e.OnlyKnown({"time", "command", "name", "parameter"}) &&
                       e.Text("name", 1, name) && e.Text("parameter", 1, second);
            }
            else if (kind == "targetTransform")
            {
                c.kind = NIS::kAnimSetTargetTransform;
                good = e.OnlyKnown({"time", "command", "name", "position"}) &&
                       e.Text("name", 1, name) &&
                       e.Numbers("position", 3, -1.0e6f, 1.0e6f, position);
            }
            else if (kind == "targetVisual")
            {
                c.kind = NIS::kAnimSetTargetVisual;
                // Only the range of the id is checked, so the target may be a stream that is
                // described further down.
                good = e.OnlyKnown({"time", "command", "name", "target"}) &&
                       e.Text("name", 1, name) && e.Int("target", 1, 0x7FFFFFFF, target);
            }
            else
            {
                return e.Fail(
                    "'command' must be one of \"event\", \"state\", \"variable\", "
                    "\"start\", \"stop\", \"parameter\", \"targetTransform\" and "
                    "\"targetVisual\"");
            }
            if (!good)
            {
                return false;
            }
            // Commands keep keys made by dca::GetKey, unlike the key-value events above, which use
            // the NIS dictionary.
            c.name = dca::GetKey(name);
            c.second = dca::GetKey(second);
            c.flag = flag ? 1 : 0;
            c.slot = static_cast<uint32_t>(slot);
            c.target = static_cast<int32_t>(target);
            c.transform = Math::Matrix43f::Identity();
            // Row 3 of the matrix is its translation, and the rest stays the identity, so a
            // description can place a target but not turn it. For position = { 4, 0, 7 }, row 3
            // begins 4, 0, 7. For other commands the translation is zero.
            c.transform.m[3][0] = position[0];
            c.transform.m[3][1] = position[1];
            c.transform.m[3][2] = position[2];
            event.SetCommand(c);
            return true;
        });
}

// Passes ownership of the stream to the cinematic; `t` serves only to report a refusal under the
// stream's own context. It comes last in a reader, after the channels are filled, because the info
// is inside the stream by then.
bool AddStream(Table& t, NIS::Cinematic& cinematic, std::unique_ptr<NIS::Stream> stream)
{
    if (!cinematic.AddStream(std::move(stream)))
    {
        return t.Fail("the stream is refused");
    }
    return true;
}

// The transform of an info's slot 0 from the list "transform".
bool ReadInfoTransform(Table& t, const Reading& r, NIS::StreamInfo& info)
{
    NIS::CurveChannel* axes[6] = {};
    // Slot 0 must hold the transform; the readers of actors, animations, locators and effects all
    // rely on that. The check comes before the keys are read because ReadTransformKeys
    // dereferences the six curves untested.
    if (!TransformAxes(info.GetController(0), axes))
    {
        return t.Fail("the default transform has not its position and rotation curves");
    }
    return ReadTransformKeys(t, r, axes);
}

// A name of one of the streams of a kind, unique without regard to letter case.
bool ReadUniqueName(Table& t, std::vector<std::string>& names, const char* what, std::string& out)
{
    // `names` is the list of the stream's kind in Reading, and `what` starts the message with its
    // article, as in "an actor named 'Scout' is described already".
    if (!t.Text("name", 1, out))
    {
        return false;
    }
    if (std::any_of(names.begin(), names.end(),
                    [&](const std::string& other) { return SameNoCase(other, out); }))
    {
        return t.Fail(std::string(what) + " named '" + out + "' is described already");
    }
    // Added at once, before the rest of the stream is read. That does no harm when a later field
    // fails, as the whole description is then given up.
    names.push_back(out);
    return true;
}

// Says how to find an existing entity for an actor. All fields are optional one by one, but at
// least one of the three names must be given and not be empty.
bool ReadDesignation(Table& t, NIS::ActorDesignation& d)
{
    int64_t player = 0;
    // -1 is both the default and the lowest value accepted, so a description can also write it
    // out.
    int64_t element = -1;
    if (!t.OnlyKnown(
            {"ebp", "squad", "group", "player", "element", "squadLeader", "elementLeader"}) ||
        !t.Text("ebp", 0, d.ebpName, false) || !t.Text("squad", 0, d.squadName, false) ||
        !t.Text("group", 0, d.entityGroup, false) ||
        !t.Int("player", 0, kMaxPlayerIndex, player, false) ||
        !t.Int("element", -1, kMaxElement, element, false) ||
        !t.Bool("squadLeader", d.squadLeader) || !t.Bool("elementLeader", d.elementLeader))
    {
        return false;
    }
    // Tests the designation itself and not the presence of the fields: `squad = ""` is accepted by
    // Text() but names nothing and is refused here.
    if (d.ebpName.empty() && d.squadName.empty() && d.entityGroup.empty())
    {
        return t.Fail("names no entity: give 'ebp', 'squad' or 'group'");
    }
    d.playerIndex = static_cast<int32_t>(player);
    d.element = static_cast<int32_t>(element);
    return true;
}

// An actor is either created from a blueprint or found through a designation; it may have both but
// not neither. Of its lists only 'transform' is required, the other four may be absent.
bool ReadActor(Table& t, uint32_t id, Reading& r, NIS::Cinematic& cinematic)
{
    std::string name;
    std::string blueprint;
    if (!t.OnlyKnown({"kind", "id", "name", "blueprint", "remain", "snap", "designation",
                      "transform", "animation", "visibility", "extras", "customAnimations"}) ||
        !ReadUniqueName(t, r.actorNames, "an actor", name) ||
        !t.Text("blueprint", 1, blueprint, false))
    {
        return false;
    }
    std::unique_ptr<NIS::ActorStreamInfo> info =
        NIS::ActorStreamInfo::CreateDefault(name, blueprint);
    // When absent, the two flags keep what CreateDefault put there, since Bool() does not touch
    // its target.
    if (!t.Bool("remain", info->remain) || !t.Bool("snap", info->snap))
    {
        return false;
    }
    if (t.Has("designation"))
    {
        if (!t.Sub("designation", [&](Table& d) { return ReadDesignation(d, info->designation); }))
        {
            return false;
        }
    }
    else if (blueprint.empty())
    {
        // `blueprint` can be empty here only because the field is absent: when it is given, Text()
        // asks for at least one byte.
        return t.Fail("an actor needs a 'blueprint' to create or a 'designation' to find");
    }
    // The slot numbers are those of the default actor: 0 transform, 1 animation commands, 2
    // visibility, 3 extras and 4 custom animations. All are tested before the first list is read,
    // because the channels are passed on by reference.
    NIS::Channel* commands = EventChannelOf(*info, 1);
    NIS::Channel* visibility = EventChannelOf(*info, 2);
    NIS::Channel* extras = EventChannelOf(*info, 3);
    NIS::Channel* custom = EventChannelOf(*info, 4);
    if (commands == nullptr || visibility == nullptr || extras == nullptr || custom == nullptr)
    {
        return t.Fail("the default actor has not its event controllers");
    }
    // The chain of && reads the lists in a fixed order and stops at the first error. AddStream
    // must remain its last link: it moves `info` away, and the channels used by the links before
    // it belong to `info`.
    return ReadInfoTransform(t, r, *info) && ReadAnimationCommands(t, r, *commands) &&
           ReadSwitches(t, "visibility", "visible", r, *visibility) &&
           ReadKeyValues(t, "extras", r, *extras) &&
           ReadEvents<NIS::EventAnimation>(
               t, "customAnimations", r, *custom,
               {"time", "motion", "model", "mode", "first", "second"}, false,
               [&](Table& e, NIS::EventAnimation& event)
               {
                   std::string motion;
                   int64_t mode = 0;
                   if (!e.Text("motion", 1, motion) || !e.Text("model", 1, event.modelName) ||
                       !e.Int("mode", 0, 0xFFFFFFFFll, mode, false) ||
                       !e.Float("first", -1.0e6f, 1.0e6f, event.motionParam1, false) ||
                       !e.Float("second", -1.0e6f, 1.0e6f, event.motionParam2, false))
                   {
                       return false;
                   }
                   // Motion names are kept in the general Dictionary and not in the NIS one.
                   // DumpEvent reads them back from the same place, so the two must change
                   // together.
                   event.motionName = Dictionary::Instance().GetKey(motion.c_str());
                   event.motionMode = static_cast<uint32_t>(mode);
                   return true;
               }) &&
           AddStream(t, cinematic, std::make_unique<NIS::ActorStream>(id, std::move(info)));
}

// Unlike an actor, an animation must name its blueprint and has no designation. 'value' is
// optional, defaults to 0 and may be any 32-bit signed number. Controller 0 is the transform and 1
// the animation commands.
bool ReadAnimation(Table& t, uint32_t id, Reading& r, NIS::Cinematic& cinematic)
{
    std::string name;
    std::string blueprint;
    int64_t value = 0;
    if (!t.OnlyKnown({"kind", "id", "name", "blueprint", "value", "transform", "animation"}) ||
        !ReadUniqueName(t, r.animationNames, "an animation", name) ||
        !t.Text("blueprint", 1, blueprint) || !t.Int("value", INT32_MIN, INT32_MAX, value, false))
    {
        return false;
    }
    std::unique_ptr<NIS::AnimationStreamInfo> info =
        NIS::AnimationStreamInfo::CreateDefault(name, blueprint, Math::Matrix43f::Identity());
    info->value = static_cast<int32_t>(value);
    NIS::Channel* commands = EventChannelOf(*info, 1);
    if (commands == nullptr)
    {
        return t.Fail("the default animation has no animation controller");
    }
    return ReadInfoTransform(t, r, *info) && ReadAnimationCommands(t, r, *commands) &&
           AddStream(t, cinematic, std::make_unique<NIS::AnimationStream>(id, std::move(info)));
}

// A locator is no more than a named transform. Its name goes into Reading, where ReadLocatorName
// looks it up for the triggers and explosions of later streams.
bool ReadLocator(Table& t, uint32_t id, Reading& r, NIS::Cinematic& cinematic)
{
    std::string name;
    if (!t.OnlyKnown({"kind", "id", "name", "transform"}) ||
        !ReadUniqueName(t, r.locatorNames, "a locator", name))
    {
        return false;
    }
    std::unique_ptr<NIS::LocatorStreamInfo> info = NIS::LocatorStreamInfo::CreateDefault(name);
    return ReadInfoTransform(t, r, *info) &&
           AddStream(t, cinematic, std::make_unique<NIS::LocatorStream>(id, std::move(info)));
}

// An effect needs a transform and at least one trigger; its visibility switches are optional.
// Controller 0 is the transform, 1 the triggers and 2 the visibility.
bool ReadEffect(Table& t, uint32_t id, Reading& r, NIS::Cinematic& cinematic)
{
    std::string name;
    std::string fx;
    if (!t.OnlyKnown({"kind", "id", "name", "fx", "transform", "triggers", "visibility"}) ||
        !ReadUniqueName(t, r.effectNames, "an effect", name) || !t.Text("fx", 1, fx))
    {
        return false;
    }
    if (!PlainEffectName(fx))
    {
        return t.Fail("'fx' must be a path below the effects' folder, without ':' or '..'");
    }
    std::unique_ptr<NIS::EffectStreamInfo> info = NIS::EffectStreamInfo::CreateDefault(fx, name);
    NIS::Channel* triggers = EventChannelOf(*info, 1);
    NIS::Channel* visibility = EventChannelOf(*info, 2);
    if (triggers == nullptr || visibility == nullptr)
    {
        return t.Fail("the default effect has not its event controllers");
    }
    const bool good =
        ReadInfoTransform(t, r, *info) &&
        ReadEvents<NIS::EventTrigger>(
            t, "triggers", r, *triggers, {"time", "slot", "strength", "second", "warmUp", "follow"},
            true,
            [&](Table& e, NIS::EventTrigger& event)
            {
                int64_t slot = 0;
                // A trigger follows by default, so `follow = false` has to be written out. 'slot'
                // starts at 0 too but is required, and the description must give it even then.
                bool follow = true;
                if (!e.Int("slot", 0, kMaxEffectSlot, slot) ||
                    !e.Float("strength", -1.0e6f, 1.0e6f, event.triggerParam1, false) ||
                    !e.Float("second", -1.0e6f, 1.0e6f, event.triggerParam2, false) ||
                    !e.Float("warmUp", 0.0f, 60.0f, event.triggerParam3, false) ||
                    !e.Bool("follow", follow))
                {
                    return false;
                }
                // The event stores its parts under general names: 'slot' is the trigger value,
                // 'strength', 'second' and 'warmUp' are the parameters 1 to 3 and 'follow' is the
                // flag as 0 or 1. DumpEvent relies on the same order.
                event.triggerValue = static_cast<uint32_t>(slot);
                event.triggerFlag = follow ? 1 : 0;
                return true;
            }) &&
        ReadSwitches(t, "visibility", "visible", r, *visibility);
    return good &&
           AddStream(t, cinematic, std::make_unique<NIS::EffectStream>(id, std::move(info)));
}

// Holds one required curve, 'sepia', with values from 0 to 1. The stream has no name field.
bool ReadPostProcess(Table& t, uint32_t id, const Reading& r, NIS::Cinematic& cinematic)
{
    if (!t.OnlyKnown({"kind", "id", "sepia"}))
    {
        return false;
    }
    std::unique_ptr<NIS::PostProcessStreamInfo> info = NIS::PostProcessStreamInfo::CreateDefault();
    NIS::CurveChannel* sepia = CurveOf(info->GetController(0));
    if (sepia == nullptr)
    {
        return t.Fail("the default post-process has no sepia curve");
    }
    return ReadCurve(t, "sepia", 0.0f, 1.0f, r, *sepia) &&
           AddStream(t, cinematic, std::make_unique<NIS::PostProcessStream>(id, std::move(info)));
}

// Needs at least one sound event; the volume curve may be absent. The name is required but, unlike
// those of actors or effects, not checked for uniqueness, so two sound streams may share one.
bool ReadSound(Table& t, uint32_t id, const Reading& r, NIS::Cinematic& cinematic)
{
    std::string name;
    std::string group;
    float fadeIn = 0.0f;
    float fadeOut = 0.0f;
    if (!t.OnlyKnown({"kind", "id", "name", "group", "fadeIn", "fadeOut", "sounds", "volume"}) ||
        !t.Text("name", 1, name) || !t.Text("group", 0, group, false) ||
        !t.Float("fadeIn", 0.0f, 1000.0f, fadeIn, false) ||
        !t.Float("fadeOut", 0.0f, 1000.0f, fadeOut, false))
    {
        return false;
    }
    std::unique_ptr<NIS::SoundStreamInfo> info =
        NIS::SoundStreamInfo::CreateDefault(group, name, fadeIn, fadeOut);
    NIS::Channel* sounds = EventChannelOf(*info, 0);
    NIS::CurveChannel* volume = CurveOf(info->GetController(1));
    if (sounds == nullptr || volume == nullptr)
    {
        return t.Fail("the default sound has not its sound and volume controllers");
    }
    const bool good =
        ReadEvents<NIS::EventSound>(
            t, "sounds", r, *sounds, {"time", "sound", "stopWithFade"}, true,
            [&](Table& e, NIS::EventSound& event)
            {
                if (!e.Text("sound", 1, event.soundName) ||
                    !e.Bool("stopWithFade", event.stopWithFade))
                {
                    return false;
                }
                // Checked on each event rather than once for the stream, as every event brings its
                // own file name. The error carries the index of the event.
                if (!NIS::IsPlainSoundName(event.soundName))
                {
                    return e.Fail("'sound' must be a relative name, without ':' or '..'");
                }
                // The test of Has("volume") is what makes the curve optional: ReadCurve by itself
                // treats a missing list as an error. Without it, the volume controller stays as
                // CreateDefault made it.
                return true;
            }) &&
        (!t.Has("volume") || ReadCurve(t, "volume", 0.0f, 1.0f, r, *volume));
    return good && AddStream(t, cinematic, std::make_unique<NIS::SoundStream>(id, std::move(info)));
}

// Reads a movie with at least one "start" or "stop" event and an optional opacity curve from 0 to
// 1. The movie's name is checked before the info is made from it.
bool ReadMovie(Table& t, uint32_t id, const Reading& r, NIS::Cinematic& cinematic)
{
    std::string name;
    std::string movie;
    if (!t.OnlyKnown({"kind", "id", "name", "movie", "events", "opacity"}) ||
        !t.Text("name", 1, name) || !t.Text("movie", 1, movie))
    {
        return false;
    }
    if (!NIS::IsPlainMovieName(movie))
    {
        return t.Fail("'movie' must be a plain name (the description \"movies:<name>.lua\")");
    }
    std::unique_ptr<NIS::MovieStreamInfo> info = NIS::MovieStreamInfo::CreateDefault(name, movie);
    NIS::Channel* events = EventChannelOf(*info, 0);
    NIS::CurveChannel* opacity = CurveOf(info->GetController(1));
    if (events == nullptr || opacity == nullptr)
    {
        return t.Fail("the default movie has not its event and opacity controllers");
    }
    const bool good =
        ReadEvents<NIS::EventMovie>(t, "events", r, *events, {"time", "action"}, true,
                                    [&](Table& e, NIS::EventMovie& event)
                                    {
                                        std::string action;
                                        if (!e.Text("action", 1, action))
                                        {
                                            return false;
                                        }
                                        if (action != "start" && action != "stop")
                                        {
                                            return e.Fail("'action' must be \"start\" or \"stop\"");
                                        }
                                        // 0 is start and 1 is stop; DumpEvent translates the same
                                        // two numbers back.
                                        event.movieAction = action == "start" ? 0 : 1;
                                        return true;
                                    }) &&
        (!t.Has("opacity") || ReadCurve(t, "opacity", 0.0f, 1.0f, r, *opacity));
    return good && AddStream(t, cinematic, std::make_unique<NIS::MovieStream>(id, std::move(info)));
}

// A fog gradient: 1 to kMaxFogKeys `{ position, colour }` with positions rising from 0 to 1.
bool ReadGradient(Table& t, const char* name, std::vector<NIS::EventFog::GradientKey>& out)
{
    // Positions take the part that times have elsewhere: each must be greater than the last. The
    // starting -1 lets the first key stand at 0. The ends need not be present: positions of 0.2
    // and 0.7 alone are accepted.
    float last = -1.0f;
    return t.List(name, kMaxFogKeys, true,
                  [&](Table& key)
                  {
                      NIS::EventFog::GradientKey k;
                      int64_t colour = 0;
                      if (!key.OnlyKnown({"position", "colour"}) ||
                          !key.Float("position", 0.0f, 1.0f, k.position) ||
                          !key.Int("colour", 0, 0xFFFFFFFFll, colour))
                      {
                          return false;
                      }
                      if (k.position <= last)
                      {
                          return key.Fail("'position' must be beyond the key before");
                      }
                      last = k.position;
                      k.colour = static_cast<uint32_t>(colour);
                      out.push_back(k);
                      return true;
                  });
}

// The atmosphere property of that name (letter case aside), or -1.
int32_t AtmosphereProperty(const std::string& name)
{
    // Finds the index by a plain search, since the index is what the info needs to make a
    // controller. Entries without a name are passed over.
    for (int32_t i = 0; i < NIS::AtmosphereStreamInfo::kPropertyCount; ++i)
    {
        const char* each = NIS::AtmosphereStreamInfo::PropertyDesc(i).name;
        if (each != nullptr && SameNoCase(each, name))
        {
            return i;
        }
    }
    return -1;
}

// Reads one setting in steps: the name gives the property's index, the index an optional
// controller made in the info, and the property's description the form of the keys. The fields can
// be checked only after that, as they are 'keys' for some families and 'events' for others.
bool ReadSetting(Table& s, const Reading& r, NIS::AtmosphereStreamInfo& info,
                 std::vector<int32_t>& seen)
{
    std::string property;
    if (!s.Text("property", 1, property))
    {
        return false;
    }
    const int32_t index = AtmosphereProperty(property);
    if (index < 0)
    {
        return s.Fail("'property' names no atmosphere setting");
    }
    // `seen` holds indices and not names, so two spellings that differ in letter case count as the
    // same setting.
    if (std::find(seen.begin(), seen.end(), index) != seen.end())
    {
        return s.Fail("the setting '" + property + "' is described already");
    }
    seen.push_back(index);
    // The call returns the id of the new controller, and 0 is treated as a failure. The controller
    // itself is then looked up by that id among the info's controllers instead of being assumed to
    // stand last.
    const int32_t made = info.AddOptionalController(index, 0);
    NIS::Controller* c = nullptr;
    for (int32_t i = 0; i < info.GetControllerCount() && made != 0; ++i)
    {
        NIS::Controller* each = info.GetController(static_cast<uint32_t>(i));
        if (each != nullptr && each->GetId() == made)
        {
            c = each;
        }
    }
    if (c == nullptr)
    {
        return s.Fail("the setting's controller cannot be made");
    }
    const NIS::SlotDesc& desc = NIS::AtmosphereStreamInfo::PropertyDesc(index);
    // The property decides how its value is described: one curve, three curves or a list of
    // events. The limits of a single curve come from the property as well, so each setting has its
    // own range.
    switch (desc.family)
    {
        case NIS::SlotFamily::Float:
        {
            NIS::CurveChannel* curve = CurveOf(c);
            return s.OnlyKnown({"property", "keys"}) && curve != nullptr &&
                   ReadCurve(s, "keys", desc.lower, desc.upper, r, *curve);
        }
        case NIS::SlotFamily::Colour:
        {
            // A colour is kept as three separate curves, the sub-controllers 0 to 2. Each
            // described key puts one curve key on each of them at the same time and with the same
            // mode.
            NIS::CurveChannel* rgb[3] = {CurveOf(c->GetSubController(0)),
                                         CurveOf(c->GetSubController(1)),
                                         CurveOf(c->GetSubController(2))};
            if (!s.OnlyKnown({"property", "keys"}) ||
                std::find(std::begin(rgb), std::end(rgb), nullptr) != std::end(rgb))
            {
                return false;
            }
            float last = -1.0f;
            return s.List("keys", kMaxKeys, true,
                          [&](Table& key)
                          {
                              float time = 0.0f;
                              float colour[3] = {};
                              int32_t mode = NIS::TangentSmooth;
                              if (!key.OnlyKnown({"time", "colour", "mode"}) ||
                                  !ReadTime(key, r, time) || !CheckOrder(key, time, last) ||
                                  !key.Numbers("colour", 3, 0.0f, 1.0f, colour) ||
                                  !ReadMode(key, mode))
                              {
                                  return false;
                              }
                              // For { time = 2, colour = { 1, 0.5, 0 } } the three curves get keys
                              // at 2 with the values 1, 0.5 and 0. As with the transform axes, no
                              // key is added until the entry has been read in full.
                              for (size_t i = 0; i < 3; ++i)
                              {
                                  AddCurveKey(*rgb[i], time, colour[i], mode);
                              }
                              return true;
                          });
        }
        case NIS::SlotFamily::Event:
        {
            NIS::Channel* channel = c->GetChannel();
            if (channel == nullptr || !s.OnlyKnown({"property", "events"}))
            {
                return channel != nullptr;
            }
            // The event class must be the one the channel's property expects, so the property's
            // event kind picks the reader. Fog needs both gradients in each event.
            if (desc.eventKind == NIS::kEventFog)
            {
                return ReadEvents<NIS::EventFog>(
                    s, "events", r, *channel, {"time", "towards", "away"}, true,
                    [&](Table& e, NIS::EventFog& event)
                    {
                        return ReadGradient(e, "towards", event.gradientA) &&
                               ReadGradient(e, "away", event.gradientB);
                    });
            }
            if (desc.eventKind == NIS::kEventBool)
            {
                return ReadEvents<NIS::EventBool>(s, "events", r, *channel, {"time", "on"}, true,
                                                  [&](Table& e, NIS::EventBool& event)
                                                  {
                                                      if (!e.Has("on"))
                                                      {
                                                          return e.Fail("'on' is missing");
                                                      }
                                                      return e.Bool("on", event.value);
                                                  });
            }
            // Event kinds other than fog and Boolean are read as key and value pairs. The presence
            // of the list is tested here because ReadKeyValues would accept its absence.
            return s.Has("events") ? ReadKeyValues(s, "events", r, *channel)
                                   : s.Fail("'events' is missing");
        }
        // No description form exists for a transform setting, so this case goes on to the error
        // below the switch.
        case NIS::SlotFamily::Transform:
            break;
    }
    return s.Fail("the setting's controller is of no kind a description fills");
}

bool ReadAtmosphere(Table& t, uint32_t id, Reading& r, NIS::Cinematic& cinematic)
{
    if (!t.OnlyKnown({"kind", "id", "settings"}))
    {
        return false;
    }
    if (r.atmosphere)
    {
        return t.Fail("a cinematic holds one atmosphere stream");
    }
    r.atmosphere = true;
    auto info = std::make_unique<NIS::AtmosphereStreamInfo>();
    std::vector<int32_t> seen;
    // The list can hold at most one entry for each property. As ReadSetting also refuses repeats,
    // a full list describes each property exactly once.
    return t.List("settings", NIS::AtmosphereStreamInfo::kPropertyCount, true,
                  [&](Table& s) { return ReadSetting(s, r, *info, seen); }) &&
           AddStream(t, cinematic, std::make_unique<NIS::AtmosphereStream>(id, std::move(info)));
}

// One command parameter: `{ name, <type> = value }` with exactly one of the types.
bool ReadParameter(Table& p, MECommand::CommandParameter& out)
{
    // Reads one named value whose field name tells its type. `out.type` and the C++ type put into
    // `out.value` have to agree, and DumpCommands recognises the value by that C++ type.
    if (!p.OnlyKnown({"name", "float", "int", "colour", "text", "choice", "file", "sphere"}) ||
        !p.Text("name", 1, out.name))
    {
        return false;
    }
    const char* types[] = {"float", "int", "colour", "text", "choice", "file", "sphere"};
    int32_t given = 0;
    // Counts the given types so that none and several are both refused. After this, the tests
    // below can be made in any order, and the last one can take 'file' for granted.
    for (const char* each : types)
    {
        given += p.Has(each) ? 1 : 0;
    }
    if (given != 1)
    {
        return p.Fail(
            "give exactly one of 'float', 'int', 'colour', 'text', 'choice', 'file' "
            "and 'sphere'");
    }
    if (p.Has("float"))
    {
        float v = 0.0f;
        out.type = MECommand::PT_Float;
        // std::any stores the exact type assigned to it, here a float. The comma expression makes
        // the assignment happen only if the number was read, and then yields true.
        return p.Float("float", -1.0e6f, 1.0e6f, v) && (out.value = v, true);
    }
    if (p.Has("int"))
    {
        int64_t v = 0;
        out.type = MECommand::PT_Int;
        // The cast to int32_t matters: without it the any would hold an int64_t, and an any_cast
        // to int32_t, as in DumpCommands, would not find it.
        return p.Int("int", INT32_MIN, INT32_MAX, v) && (out.value = static_cast<int32_t>(v), true);
    }
    if (p.Has("colour"))
    {
        int64_t v = 0;
        if (!p.Int("colour", 0, 0xFFFFFFFFll, v))
        {
            return false;
        }
        // The whole number is packed as alpha, red, green and blue from the highest byte down.
        // 0x80FF4020 gives alpha 0x80, red 0xFF, green 0x40 and blue 0x20.
        const auto packed = static_cast<uint32_t>(v);
        Math::Colour colour;
        colour.blue = static_cast<uint8_t>(packed);
        colour.green = static_cast<uint8_t>(packed >> 8);
        colour.red = static_cast<uint8_t>(packed >> 16);
        colour.alpha = static_cast<uint8_t>(packed >> 24);
        out.type = MECommand::PT_Colour;
        out.value = colour;
        return true;
    }
    if (p.Has("sphere"))
    {
        float v[4] = {};
        // The four numbers are the centre's x, y and z and then the radius. One range serves all
        // four.
        if (!p.Numbers("sphere", 4, -1.0e6f, 1.0e6f, v))
        {
            return false;
        }
        Math::Spheref sphere;
        sphere.centre = Math::Vector3f{v[0], v[1], v[2]};
        sphere.radius = v[3];
        out.type = MECommand::PT_Sphere;
        out.value = sphere;
        return true;
    }
    // The last three types are all stored as a std::string and differ only in `out.type`. An empty
    // text is allowed for each of them.
    const char* field = p.Has("text") ? "text" : p.Has("choice") ? "choice" : "file";
    out.type = p.Has("text")     ? MECommand::PT_String
               : p.Has("choice") ? MECommand::PT_StringList
                                 : MECommand::PT_Filename;
    std::string text;
    if (!p.Text(field, 0, text))
    {
        return false;
    }
    out.value = std::move(text);
    return true;
}

// The command list `commands` (optional) of a simulation-trigger event.
bool ReadCommands(Table& e, NIS::CommandList& commands)
{
    const bool good =
        e.List("commands", kMaxCommands, false,
               [&](Table& c)
               {
                   MECommand::Command command;
                   std::string code;
                   // Text() can refuse a code that is too short but has no upper limit below 255,
                   // so the length is tested again for exactly four bytes. Label and target may be
                   // absent and are then empty.
                   if (!c.OnlyKnown({"id", "label", "target", "parameters"}) ||
                       !c.Text("id", 4, code) || !c.Text("label", 0, command.label, false) ||
                       !c.Text("target", 0, command.target, false))
                   {
                       return false;
                   }
                   if (code.size() != 4)
                   {
                       return c.Fail("'id' must be a four-character code");
                   }
                   command.id = fs::ChunkId::FromText(code).Value();
                   if (!c.List("parameters", kMaxParameters, false,
                               [&](Table& p)
                               {
                                   // The parameter is added first and filled in place. The
                                   // reference from back() is used only within this call, so
                                   // growth of the list on the next entry does not affect it.
                                   command.parameters.emplace_back();
                                   return ReadParameter(p, command.parameters.back());
                               }))
                   {
                       return false;
                   }
                   // Added once its parameters are complete. A failure leaves the commands read so
                   // far in the event, which the caller then discards.
                   commands.push_back(std::move(command));
                   return true;
               });
    return good;
}

// A locator named by a trigger: one described before this stream (letter case aside).
bool ReadLocatorName(Table& e, const Reading& r, std::string& out)
{
    if (!e.Text("locator", 1, out))
    {
        return false;
    }
    // Triggers find their place through locators, so a Locator stream has to stand before the
    // SimTrigger stream that names it. `out` keeps the spelling used by the trigger, which may
    // differ in letter case from the locator's.
    if (std::none_of(r.locatorNames.begin(), r.locatorNames.end(),
                     [&](const std::string& name) { return SameNoCase(name, out); }))
    {
        return e.Fail("'locator' names no locator described before");
    }
    return true;
}

// Reads four optional lists into the controllers 0 to 3: triggers on a group, triggers at a
// locator, 'vesk' texts and explosions. All but the 'vesk' texts may carry a command list. Times
// are ordered within a list, not between lists.
bool ReadSimTrigger(Table& t, uint32_t id, const Reading& r, NIS::Cinematic& cinematic)
{
    if (!t.OnlyKnown({"kind", "id", "triggers", "pointTriggers", "vesk", "explosions"}))
    {
        return false;
    }
    std::unique_ptr<NIS::SimTriggerStreamInfo> info = NIS::SimTriggerStreamInfo::CreateDefault();
    NIS::Channel* groups = EventChannelOf(*info, 0);
    NIS::Channel* points = EventChannelOf(*info, 1);
    NIS::Channel* vesk = EventChannelOf(*info, 2);
    NIS::Channel* explosions = EventChannelOf(*info, 3);
    if (groups == nullptr || points == nullptr || vesk == nullptr || explosions == nullptr)
    {
        return t.Fail("the default simulation trigger has not its four event controllers");
    }
    const bool good =
        ReadEvents<NIS::EventSimTrigger>(
            t, "triggers", r, *groups, {"time", "group", "commands"}, false,
            [&](Table& e, NIS::EventSimTrigger& event)
            { return e.Text("group", 1, event.name) && ReadCommands(e, event.commands); }) &&
        ReadEvents<NIS::EventSimPointTrigger>(
            t, "pointTriggers", r, *points, {"time", "locator", "commands"}, false,
            [&](Table& e, NIS::EventSimPointTrigger& event)
            { return ReadLocatorName(e, r, event.name) && ReadCommands(e, event.commands); }) &&
        ReadEvents<NIS::EventVesk>(t, "vesk", r, *vesk, {"time", "text"}, false,
                                   [&](Table& e, NIS::EventVesk& event)
                                   { return e.Text("text", 1, event.functionName); }) &&
        ReadEvents<NIS::EventExplosion>(
            t, "explosions", r, *explosions, {"time", "locator", "radius", "commands"}, false,
            [&](Table& e, NIS::EventExplosion& event)
            {
                return ReadLocatorName(e, r, event.name) &&
                       e.Float("radius", 0.0f, 1000.0f, event.explosionValue) &&
                       ReadCommands(e, event.commands);
            });
    return good &&
           AddStream(t, cinematic, std::make_unique<NIS::SimTriggerStream>(id, std::move(info)));
}

// Reads the streams in the order they are given, which matters because names can be used only
// after they have been described. Each stream gives its own id, from 1 upward and unique across
// all kinds; ids need not be in order or without gaps.
bool ReadStreams(Table& top, Reading& r, NIS::Cinematic& cinematic)
{
    std::vector<uint32_t> ids;
    uint32_t highest = 0;
    const bool good =
        top.List("streams", kMaxStreams, true,
                 [&](Table& t)
                 {
                     std::string kind;
                     int64_t id = 0;
                     if (!t.Text("kind", 1, kind) || !t.Int("id", 1, 0x7FFFFFFF, id))
                     {
                         return false;
                     }
                     // The id fits because Int() has limited it to 0x7FFFFFFF. The same limit
                     // leaves room for the `highest + 1` at the end.
                     const auto own = static_cast<uint32_t>(id);
                     if (std::find(ids.begin(), ids.end(), own) != ids.end())
                     {
                         return t.Fail("'id' " + std::to_string(id) + " is used by another stream");
                     }
                     ids.push_back(own);
                     highest = std::max(highest, own);
                     if (kind == "Camera")
                     {
                         return ReadCamera(t, own, r, cinematic);
                     }
                     if (kind == "CameraCut")
                     {
                         return ReadCameraCut(t, own, r, cinematic);
                     }
                     if (kind == "CameraFade")
                     {
                         return ReadCameraFade(t, own, r, cinematic);
                     }
                     using Reader = bool (*)(Table&, uint32_t, Reading&, NIS::Cinematic&);
                     // The readers in this table must have one exact signature. Those that take a
                     // const Reading& have a different function type and cannot be stored
                     // directly, hence the small lambdas around them. A new kind needs an entry
                     // here and its name in the message below.
                     static const std::pair<const char*, Reader> kReaders[] = {
                         {"Actor", ReadActor},
                         {"Animation", ReadAnimation},
                         {"Atmosphere", ReadAtmosphere},
                         {"Effect", ReadEffect},
                         {"Locator", ReadLocator},
                         {"Movie", [](Table& s, uint32_t i, Reading& g, NIS::Cinematic& c)
                          { return ReadMovie(s, i, g, c); }},
                         {"PostProcess", [](Table& s, uint32_t i, Reading& g, NIS::Cinematic& c)
                          { return ReadPostProcess(s, i, g, c); }},
                         {"SimTrigger", [](Table& s, uint32_t i, Reading& g, NIS::Cinematic& c)
                          { return ReadSimTrigger(s, i, g, c); }},
                         {"Sound", [](Table& s, uint32_t i, Reading& g, NIS::Cinematic& c)
                          { return ReadSound(s, i, g, c); }},
                     };
                     for (const auto& [name, reader] : kReaders)
                     {
                         // Compares the contents, since `kind` is a std::string. Kinds are
                         // case-sensitive, unlike the names of cameras or locators: "actor" is
                         // refused.
                         if (kind == name)
                         {
                             return reader(t, own, r, cinematic);
                         }
                     }
                     return t.Fail(
                         "'kind' must be one of \"Actor\", \"Animation\", "
                         "\"Atmosphere\", \"Camera\", \"CameraCut\", \"CameraFade\", "
                         "\"Effect\", \"Locator\", \"Movie\", \"PostProcess\", "
                         "\"SimTrigger\" and \"Sound\"");
                 });
    // The next free id lies above all those used: ids 3, 7 and 5 give 8. A stream added to the
    // cinematic later with that id cannot clash with a described one.
    cinematic.SetNextStreamId(highest + 1);
    return good;
}

// Optional list. Entries go straight into the cinematic, so some may already be there when a later
// one fails; ReadDescription then discards the cinematic. 'player' is required here, whereas a
// designation lets it default to 0.
bool ReadRemainSquads(Table& top, NIS::Cinematic& cinematic)
{
    return top.List("remainSquads", kMaxRemainSquads, false,
                    [&](Table& t)
                    {
                        NIS::RemainSquadEntry entry;
                        int64_t player = 0;
                        if (!t.OnlyKnown({"squad", "blueprint", "group", "player"}) ||
                            !t.Text("squad", 1, entry.squadName) ||
                            !t.Text("blueprint", 1, entry.blueprintName) ||
                            !t.Text("group", 0, entry.groupName, false) ||
                            !t.Int("player", 0, kMaxPlayerIndex, player))
                        {
                            return false;
                        }
                        entry.playerIndex = static_cast<int32_t>(player);
                        cinematic.GetRemainSquads().push_back(std::move(entry));
                        return true;
                    });
}

// Works in a fixed order: the length must be known before the start and end times, and the header
// before the streams, whose times it bounds. The remain squads come last.
bool ReadCinematicTable(Table& t, NIS::Cinematic& cinematic)
{
    if (!t.OnlyKnown({"frameRate", "length", "startTime", "endTime", "soundAttach", "streams",
                      "remainSquads"}))
    {
        return false;
    }
    NIS::CinematicHeader header;
    int64_t rate = 0;
    bool soundAttach = false;
    if (!t.Int("frameRate", 1, NIS::kMaxCinematicFrameRate, rate) ||
        !t.Float("length", 0.0f, NIS::kMaxEventTime, header.length))
    {
        return false;
    }
    header.frameRate = static_cast<uint32_t>(rate);
    // The defaults cover the whole cinematic and stay when the fields are absent. They must be set
    // after 'length' has been read.
    header.startTime = 0.0f;
    header.endTime = header.length;
    // The start time is the lower limit of the end time. This works because || evaluates from left
    // to right, so 'startTime' has been stored when the limit is taken. With a length of 20 and a
    // start of 5, an end of 3 is refused.
    if (!t.Float("startTime", 0.0f, header.length, header.startTime, false) ||
        !t.Float("endTime", header.startTime, header.length, header.endTime, false) ||
        !t.Bool("soundAttach", soundAttach))
    {
        return false;
    }
    header.soundAttach = soundAttach ? 1 : 0;
    cinematic.SetHeader(header);
    Reading reading;
    reading.length = header.length;
    return ReadStreams(t, reading, cinematic) && ReadRemainSquads(t, cinematic);
}
}  // namespace

// Gives the finished cinematic, or null with a message in `error`. The text is not plain data but
// a Lua chunk that is run, after which its global 'Cinematic' is read. `chunkName` is the name
// handed to the loader along with the text.
std::unique_ptr<NIS::Cinematic> ReadDescription(std::string_view text, const char* chunkName,
                                                const NIS::StreamFactoryRegistry& registry,
                                                std::string& error)
{
    if (text.size() > kMaxDescriptionBytes)
    {
        error = "the description is larger than " + std::to_string(kMaxDescriptionBytes) + " bytes";
        return nullptr;
    }
    Velloc state("nistool");
    // Lets an alert raised by the state become the error text. The lambda holds a reference to the
    // caller's string, which is sound because the state is local and ends before this function
    // returns.
    state.SetOnAlert([&error](const char* alert) { error = alert; }, false);
    if (!VellocSave::LoadLuaText(state, text, chunkName))
    {
        // The general text is used only when no alert has said anything more exact.
        if (error.empty())
        {
            error = "the description does not run";
        }
        return nullptr;
    }
    if (state.GetType("Cinematic") != LUA_TTABLE || !state.PushTable("Cinematic"))
    {
        error = "no table 'Cinematic'";
        return nullptr;
    }
    auto cinematic = std::make_unique<NIS::Cinematic>(&registry);
    Table top(state, "Cinematic", error);
    // The cinematic is filled step by step, so after a failure it may hold some of its streams. It
    // is then destroyed by its unique_ptr, and the caller does not get to see it.
    const bool good = ReadCinematicTable(top, *cinematic);
    state.PopTable();
    if (!good)
    {
        return nullptr;
    }
    return cinematic;
}

// Adds the path to the front of errors from reading the file as well as from the description, so
// the caller can print `error` as it is. The path also serves as the chunk name.
std::unique_ptr<NIS::Cinematic> ReadDescriptionFile(const std::string& path,
                                                    const NIS::StreamFactoryRegistry& registry,
                                                    std::string& error)
{
    std::string text;
    std::string readError;
    if (util::ReadWholeFile(path, kMaxDescriptionBytes, text, readError) != util::ReadResult::kOk)
    {
        error = path + ": " + (readError.empty() ? "cannot be read" : readError);
        return nullptr;
    }
    std::unique_ptr<NIS::Cinematic> cinematic =
        ReadDescription(text, path.c_str(), registry, error);
    if (cinematic == nullptr)
    {
        error = path + ": " + error;
    }
    return cinematic;
}

// Saves into a stream in memory and copies the bytes out at the end. `out` is replaced only on
// success; when opening or saving fails it is left as it was.
bool WriteCinematicFile(const NIS::Cinematic& cinematic, std::vector<uint8_t>& out)
{
    fs::RamStream stream;
    if (!stream.Open(4096))
    {
        return false;
    }
    bool saved = false;
    {
        // The inner block ends the Chunky's life before the buffer is looked at, so whatever its
        // destructor still does to the stream is done by then. `saved` is declared outside so that
        // it outlives the block.
        fs::Chunky chunky(stream, fs::Chunky::kPlatformNative);
        saved = cinematic.Save(chunky);
    }
    if (!saved)
    {
        return false;
    }
    out.assign(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
    return true;
}

namespace
{
// The attribute lets the compiler check the arguments against the format: the format is parameter
// 3 and the values begin at parameter 4. Format strings passed to Line must therefore be literals
// for the check to work.
__attribute__((format(printf, 3, 4))) void Line(std::string& out, int indent, const char* format,
                                                ...);
// Appends one line with two spaces for each level of indent. The formatted text is limited to 1023
// bytes; vsnprintf cuts a longer one and still ends it with a NUL, and the line break is added
// afterwards in any case.
void Line(std::string& out, int indent, const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    out.append(static_cast<size_t>(indent) * 2, ' ');
    out += text;
    out += '\n';
}

// Uses the words that ReadMode accepts, so a dumped mode can be written back into a description.
// "unknown" is for modes outside those three, which a cinematic from another source may hold.
const char* ModeName(int32_t mode)
{
    switch (mode)
    {
        case NIS::TangentSmooth:
            return "smooth";
        case NIS::TangentLinear:
            return "linear";
        case NIS::TangentStep:
            return "step";
        default:
            return "unknown";
    }
}

double D(float v)
{
    return static_cast<double>(v);
}

// Reads the code from its highest byte down: 0x41434D44 gives "ACMD". Bytes outside printable
// ASCII become '?', so the result is four characters long whatever the code.
std::string CodeText(uint32_t code)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        const auto c = static_cast<char>((code >> shift) & 0xFF);
        text += c >= 0x20 && c < 0x7F ? c : '?';
    }
    return text;
}

// A command list, one command a line and its parameters below it.
void DumpCommands(std::string& out, int indent, const NIS::CommandList& commands)
{
    for (const MECommand::Command& c : commands)
    {
        Line(out, indent, "command '%s' \"%s\" target \"%s\"", CodeText(c.id).c_str(),
             c.label.c_str(), c.target.c_str());
        for (const MECommand::CommandParameter& p : c.parameters)
        {
            const std::any& v = p.value;
            // The pointer form of any_cast gives null on another type instead of throwing, so the
            // types can be tried in turn. The match must be exact, which is why ReadParameter
            // takes care over the type it stores.
            if (const auto* f = std::any_cast<float>(&v))
            {
                Line(out, indent + 1, "%s = %.3f", p.name.c_str(), D(*f));
            }
            else if (const auto* i = std::any_cast<int32_t>(&v))
            {
                Line(out, indent + 1, "%s = %d", p.name.c_str(), *i);
            }
            else if (const auto* colour = std::any_cast<Math::Colour>(&v))
            {
                Line(out, indent + 1, "%s = 0x%08" PRIX32, p.name.c_str(), colour->Packed());
            }
            else if (const auto* text = std::any_cast<std::string>(&v))
            {
                // Stands for text, choice and file parameters alike, as all three are held as
                // strings; the dump does not tell them apart.
                Line(out, indent + 1, "%s = \"%s\"", p.name.c_str(), text->c_str());
            }
            else if (const auto* sphere = std::any_cast<Math::Spheref>(&v))
            {
                Line(out, indent + 1, "%s = sphere (%.3f, %.3f, %.3f) radius %.3f", p.name.c_str(),
                     D(sphere->centre.x), D(sphere->centre.y), D(sphere->centre.z),
                     D(sphere->radius));
            }
            else
            {
                // Reached for an empty value or one of some other type. The numeric type is
                // printed so that the parameter is not lost from the dump.
                Line(out, indent + 1, "%s of type %d", p.name.c_str(), p.type);
            }
        }
    }
}

// What a stream's info holds besides its controllers.
void DumpInfoFields(std::string& out, const NIS::StreamInfo& info)
{
    // The kind is found by casting, and an info of a class not tested here adds no line. Its name
    // is not printed, because DumpCinematic has already put it on the stream's own line.
    if (const auto* actor = dynamic_cast<const NIS::ActorStreamInfo*>(&info))
    {
        const NIS::ActorDesignation& d = actor->designation;
        Line(out, 1, "blueprint \"%s\", remain %s, snap %s", actor->blueprintName.c_str(),
             actor->remain ? "true" : "false", actor->snap ? "true" : "false");
        Line(out, 1, "designation: ebp \"%s\" squad \"%s\" group \"%s\" player %d element %d%s%s",
             d.ebpName.c_str(), d.squadName.c_str(), d.entityGroup.c_str(), d.playerIndex,
             d.element, d.squadLeader ? ", squad leader" : "",
             d.elementLeader ? ", element leader" : "");
    }
    else if (const auto* animation = dynamic_cast<const NIS::AnimationStreamInfo*>(&info))
    {
        Line(out, 1, "blueprint \"%s\", value %d", animation->blueprintName.c_str(),
             animation->value);
    }
    else if (const auto* effect = dynamic_cast<const NIS::EffectStreamInfo*>(&info))
    {
        Line(out, 1, "effect \"%s\"", effect->fxName.c_str());
    }
    else if (const auto* sound = dynamic_cast<const NIS::SoundStreamInfo*>(&info))
    {
        Line(out, 1, "group \"%s\", fade in %.3f, fade out %.3f", sound->groupName.c_str(),
             D(sound->fadeIn), D(sound->fadeOut));
    }
    else if (const auto* movie = dynamic_cast<const NIS::MovieStreamInfo*>(&info))
    {
        Line(out, 1, "movie \"%s\"", movie->movieName.c_str());
    }
}

// Tries the event classes one after another, and the first that fits wins. If one class derives
// from another in this chain, the derived one has to be tested first, or it would be printed as
// its base. A new event class needs a branch here to show more than its number.
void DumpEvent(std::string& out, int indent, const NIS::Event& event)
{
    const double t = D(event.GetTime());
    if (const auto* cut = dynamic_cast<const NIS::EventCameraCut*>(&event))
    {
        Line(out, indent, "cut %.3f to \"%s\"", t, cut->cameraName.c_str());
    }
    else if (const auto* fade = dynamic_cast<const NIS::EventCameraFade*>(&event))
    {
        Line(out, indent, "fade %.3f to 0x%08" PRIX32 " over %.3f s", t, fade->colour,
             D(fade->duration));
    }
    else if (const auto* cards = dynamic_cast<const NIS::EventCameraCard*>(&event))
    {
        Line(out, indent, "cards %.3f: %zu", t, cards->cards.size());
        for (const NIS::CameraCard& card : cards->cards)
        {
            Line(out, indent + 1,
                 "card \"%s\" centre (%.3f, %.3f) size (%.3f, %.3f) %.3f to %.3f over %.3f s%s",
                 card.name.c_str(), D(card.centreX), D(card.centreY), D(card.widthFactor),
                 D(card.heightFactor), D(card.startOpacity), D(card.endOpacity), D(card.fadeTime),
                 card.keepAspect ? ", keep aspect" : "");
        }
    }
    else if (const auto* key = dynamic_cast<const NIS::EventCurveKey*>(&event))
    {
        Line(out, indent, "key %.3f: %.4f %s/%s", t, D(key->value), ModeName(key->inMode),
             ModeName(key->outMode));
    }
    else if (const auto* command = dynamic_cast<const NIS::EventAnimCmd*>(&event))
    {
        std::string text = "none";
        // Three states are told apart: a decoded command is described in words, "unread" means
        // that data is present but no decoded command, and "none" means that there is neither.
        if (command->GetCommand() != nullptr)
        {
            NIS::DescribeAnimationCommand(*command->GetCommand(), text);
        }
        else if (!command->command.empty())
        {
            text = "unread";
        }
        Line(out, indent, "command %.3f: %s", t, text.c_str());
    }
    else if (const auto* motion = dynamic_cast<const NIS::EventAnimation*>(&event))
    {
        // The motion is stored as a key of the general Dictionary, where ReadActor put it, while
        // the model is kept as text.
        Line(out, indent, "motion %.3f: \"%s\" of \"%s\", mode %" PRIu32 ", %.3f, %.3f", t,
             Dictionary::Instance().GetString(motion->motionName), motion->modelName.c_str(),
             motion->motionMode, D(motion->motionParam1), D(motion->motionParam2));
    }
    else if (const auto* on = dynamic_cast<const NIS::EventBool*>(&event))
    {
        Line(out, indent, "switch %.3f: %s", t, on->value ? "on" : "off");
    }
    else if (const auto* pair = dynamic_cast<const NIS::EventKeyValue*>(&event))
    {
        Line(out, indent, "key value %.3f: \"%s\" = \"%s\"", t,
             NIS::NISDictionary().GetString(pair->key),
             NIS::NISDictionary().GetString(pair->value));
    }
    else if (const auto* sound = dynamic_cast<const NIS::EventSound*>(&event))
    {
        Line(out, indent, "sound %.3f: \"%s\"%s", t, sound->soundName.c_str(),
             sound->stopWithFade ? ", stop with fade" : "");
    }
    else if (const auto* movie = dynamic_cast<const NIS::EventMovie*>(&event))
    {
        // The reverse of the numbers set in ReadMovie. Other values are shown as unknown, since an
        // event need not come from a description.
        Line(out, indent, "movie %.3f: %s", t,
             movie->movieAction == 0   ? "start"
             : movie->movieAction == 1 ? "stop"
                                       : "unknown action");
    }
    else if (const auto* trigger = dynamic_cast<const NIS::EventTrigger*>(&event))
    {
        Line(out, indent,
             "trigger %.3f: slot %" PRIu32 ", strength %.3f, second %.3f, warm-up %.3f%s", t,
             trigger->triggerValue, D(trigger->triggerParam1), D(trigger->triggerParam2),
             D(trigger->triggerParam3), trigger->triggerFlag != 0 ? ", follows" : "");
    }
    else if (const auto* vesk = dynamic_cast<const NIS::EventVesk*>(&event))
    {
        Line(out, indent, "vesk %.3f: \"%s\"", t, vesk->functionName.c_str());
    }
    else if (const auto* group = dynamic_cast<const NIS::EventSimTrigger*>(&event))
    {
        Line(out, indent, "group trigger %.3f on \"%s\"", t, group->name.c_str());
        DumpCommands(out, indent + 1, group->commands);
    }
    else if (const auto* point = dynamic_cast<const NIS::EventSimPointTrigger*>(&event))
    {
        Line(out, indent, "point trigger %.3f at \"%s\"", t, point->name.c_str());
        DumpCommands(out, indent + 1, point->commands);
    }
    else if (const auto* blast = dynamic_cast<const NIS::EventExplosion*>(&event))
    {
        Line(out, indent, "explosion %.3f at \"%s\" radius %.3f", t, blast->name.c_str(),
             D(blast->explosionValue));
        DumpCommands(out, indent + 1, blast->commands);
    }
    else if (const auto* fog = dynamic_cast<const NIS::EventFog*>(&event))
    {
        Line(out, indent, "fog %.3f: %zu towards, %zu away", t, fog->gradientA.size(),
             fog->gradientB.size());
        for (const NIS::EventFog::GradientKey& k : fog->gradientA)
        {
            Line(out, indent + 1, "towards %.3f: 0x%08" PRIX32, D(k.position), k.colour);
        }
        for (const NIS::EventFog::GradientKey& k : fog->gradientB)
        {
            Line(out, indent + 1, "away %.3f: 0x%08" PRIX32, D(k.position), k.colour);
        }
    }
    else
    {
        // Keeps events of all other classes visible with their type number and time instead of
        // dropping them from the dump.
        Line(out, indent, "event kind %d at %.3f", event.GetType(), t);
    }
}

// Prints one controller, then either its transform keys or its events, then its sub-controllers
// one level deeper. `depth` counts the nesting and is separate from `indent`, which starts at 1
// below a stream.
void DumpController(std::string& out, int indent, const NIS::Controller& c, int depth)
{
    const NIS::Channel* channel = c.GetChannel();
    // The joined string is a temporary, yet its c_str() may be used here: it lives until the end
    // of the full expression, which includes the call to Line. Stored in a pointer first, it would
    // dangle.
    Line(out, indent, "%s (kind %d)%s", c.GetName(), c.GetKind(),
         channel != nullptr ? (", " + std::to_string(channel->GetKeyCount()) + " keys").c_str()
                            : "");
    if (const auto* transform = dynamic_cast<const NIS::TransformController*>(&c))
    {
        // A transform shows its key times with the position and the rotation at each.
        std::vector<float> times;
        // The times are gathered from the whole transform, so position and rotation are both
        // evaluated at each of them, even if only one has a key there. The values printed are
        // results of evaluation and not necessarily stored keys.
        transform->GatherKeyTimes(times);
        const auto* pair = dynamic_cast<const NIS::PositionRotationPair*>(&c);
        for (const float t : times)
        {
            Math::Vector3f p;
            transform->EvaluatePosition(t, p);
            Math::Vector3f angles{0.0f, 0.0f, 0.0f};
            // Angles can be had only from a transform made of a position and a rotation part. For
            // the others the angles stay at 0, so zeros in the dump may also mean that there were
            // none to read.
            if (pair != nullptr && pair->GetRotation() != nullptr)
            {
                pair->GetRotation()->EvaluateAngles(t, p, angles);
            }
            Line(out, indent + 1,
                 "transform key %.3f: position (%.3f, %.3f, %.3f) rotation "
                 "(%.3f, %.3f, %.3f)",
                 D(t), D(p.x), D(p.y), D(p.z), D(angles.x), D(angles.y), D(angles.z));
        }
        // Ends here so that the parts of a transform are not printed a second time as separate
        // axis curves with their own keys.
        return;
    }
    if (channel != nullptr)
    {
        for (size_t i = 0; i < channel->GetKeyCount(); ++i)
        {
            DumpEvent(out, indent + 1, *channel->GetKey(i));
        }
    }
    // Bounds the recursion. Calls start at depth 0, so controllers down to depth 16 are printed
    // themselves, while the sub-controllers of one at depth 16 are left out.
    if (depth >= 16)
    {
        return;
    }
    for (int32_t i = 0; i < c.GetSubControllerCount(); ++i)
    {
        if (const NIS::Controller* sub = c.GetSubController(static_cast<uint32_t>(i)))
        {
            DumpController(out, indent + 1, *sub, depth + 1);
        }
    }
}
}  // namespace

// Builds the whole dump in one string: the header, the streams with their controllers, then the
// remain squads. The cinematic is not changed, and it may come from anywhere, not just from a
// description.
std::string DumpCinematic(const NIS::Cinematic& cinematic)
{
    std::string out;
    const NIS::CinematicHeader& h = cinematic.GetHeader();
    Line(out, 0,
         "header: frame rate %" PRIu32 ", length %.3f, start %.3f, end %.3f, sound attach %u",
         h.frameRate, D(h.length), D(h.startTime), D(h.endTime), unsigned{h.soundAttach});
    Line(out, 0, "streams: %zu, next id %" PRIu32, cinematic.GetStreamCount(),
         cinematic.GetNextStreamId());
    // Streams come out grouped by kind, as the cinematic keeps them, so their order can differ
    // from the one in the description. The printed ids tell which is which.
    for (const NIS::Cinematic::KindList& kind : cinematic.GetKindLists())
    {
        for (const NIS::Stream* stream : kind.second)
        {
            const NIS::StreamInfo* info = stream->GetInfo();
            std::string kindName = "?";
            // A stream knows its kind by a key, so the name is found by comparing that key with
            // the one of each known kind. If none matches, the "?" stays.
            for (size_t k = 0; k < NIS::kStreamKindCount; ++k)
            {
                const auto each = static_cast<NIS::StreamKind>(k);
                if (NIS::StreamKindKey(each) == stream->GetType())
                {
                    kindName = NIS::StreamKindName(each);
                }
            }
            Line(out, 0, "stream %" PRIu32 " %s \"%s\"", stream->GetId(), kindName.c_str(),
                 info->GetName());
            DumpInfoFields(out, *info);
            for (int32_t i = 0; i < info->GetControllerCount(); ++i)
            {
                // Optional slots can be empty, so null controllers are passed over. The dump shows
                // no line for them.
                if (const NIS::Controller* c = info->GetController(static_cast<uint32_t>(i)))
                {
                    DumpController(out, 1, *c, 0);
                }
            }
        }
    }
    for (const NIS::RemainSquadEntry& squad : cinematic.GetRemainSquads())
    {
        Line(out, 0, "remain squad \"%s\" blueprint \"%s\" group \"%s\" player %d",
             squad.squadName.c_str(), squad.blueprintName.c_str(), squad.groupName.c_str(),
             squad.playerIndex);
    }
    return out;
}
}  // namespace nistool
