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
#include "engine/util/wholefile.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"
#include "game/nis/cameracard.h"
#include "game/nis/cinematic.h"
#include "game/nis/curvechannel.h"
#include "game/nis/eventcontroller.h"
#include "game/nis/floatcontrollers.h"
#include "game/nis/nisevents.h"
#include "game/nis/streams/kindstreams.h"
#include "game/nis/transformcontrollers.h"

namespace nistool
{
namespace
{
constexpr size_t kMaxDescriptionBytes = size_t{1} << 20;
constexpr size_t kMaxName = 255;
constexpr int32_t kMaxStreams = 256;
constexpr int32_t kMaxKeys = 4096;
constexpr int32_t kMaxCardsPerEvent = 8;
constexpr int32_t kMaxRemainSquads = 256;
constexpr int32_t kMaxPlayerIndex = 15;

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
    Table(Velloc& state, std::string context, std::string& error)
        : state_(state), context_(std::move(context)), error_(error)
    {
    }

    const std::string& Context() const { return context_; }
    Velloc& State() { return state_; }

    bool Fail(const std::string& what)
    {
        error_ = context_ + ": " + what;
        return false;
    }

    bool Has(const char* name) const { return state_.GetType(name) != LUA_TNIL; }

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

    bool Float(const char* name, float low, float high, float& out, bool required = true)
    {
        if (!Has(name))
        {
            return !required || Fail(std::string("'") + name + "' is missing");
        }
        double value = 0.0;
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

    bool Text(const char* name, size_t minLength, std::string& out, bool required = true)
    {
        if (!Has(name))
        {
            return !required || Fail(std::string("'") + name + "' is missing");
        }
        std::string value;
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
        const std::string what = std::string("'") + name + "' must be a list of " +
                                 std::to_string(count) + " numbers from " + Number(low) + " to " +
                                 Number(high);
        if (state_.GetType(name) != LUA_TTABLE)
        {
            return Fail(what);
        }
        lua_State* lua = state_.GetState();
        lua_getfield(lua, state_.GetCurrentTableIndex(), name);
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
            good = lua_type(lua, -1) == LUA_TNUMBER && std::isfinite(value) &&
                   value >= static_cast<double>(low) && value <= static_cast<double>(high);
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
        if (good && (count < (required ? 1 : 0) || count > maxCount))
        {
            good = Fail(std::string("'") + name + "' must hold " + (required ? "1" : "0") + " to " +
                        std::to_string(maxCount) + " entries");
        }
        for (int32_t i = 1; good && i <= count; ++i)
        {
            Table entry(state_, context_ + ": " + name + "[" + std::to_string(i) + "]", error_);
            if (!state_.PushTable(i))
            {
                good = entry.Fail("must be a table");
                break;
            }
            good = read(entry);
            state_.PopTable();
        }
        state_.PopTable();
        return good;
    }

    // The sub-table `name`, read by `read` under the context "<name>".
    bool Sub(const char* name, const std::function<bool(Table&)>& read)
    {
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
    float length = 0.0f;
    std::vector<std::string> cameraNames;
};

bool ReadTime(Table& t, const Reading& r, float& out)
{
    return t.Float("time", 0.0f, r.length, out);
}

// Keys and events must come in time order, one a time: a channel puts a new entry in front of
// those of its time, so two entries of one time would not keep the order they are given in.
bool CheckOrder(Table& t, float time, float& last)
{
    if (time <= last)
    {
        return t.Fail("'time' must be later than the entry before");
    }
    last = time;
    return true;
}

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

void AddCurveKey(NIS::CurveChannel& curve, float time, float value, int32_t mode)
{
    auto key = std::make_unique<NIS::EventCurveKey>(NIS::EventIdCounter::Next(), time);
    key->value = value;
    key->inMode = mode;
    key->outMode = mode;
    curve.AddKey(std::move(key));
}

NIS::CurveChannel* CurveOf(NIS::Controller* c)
{
    auto* curve = dynamic_cast<NIS::CurveController*>(c);
    return curve != nullptr ? curve->GetCurve() : nullptr;
}

// A curve slot's keys: {time, value, mode}, values from low to high.
bool ReadCurve(Table& t, const char* name, float low, float high, const Reading& r,
               NIS::CurveChannel& curve)
{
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
    std::unique_ptr<NIS::CameraStreamInfo> info = NIS::CameraStreamInfo::CreateDefault(name);
    auto* prs = dynamic_cast<NIS::PRSController*>(info->GetController(0));
    auto* position =
        prs != nullptr ? dynamic_cast<NIS::PositionXYZController*>(prs->GetPosition()) : nullptr;
    auto* rotation =
        prs != nullptr ? dynamic_cast<NIS::EulerXYZController*>(prs->GetRotation()) : nullptr;
    NIS::CurveChannel* axes[6] = {};
    for (uint32_t i = 0; i < 3 && position != nullptr && rotation != nullptr; ++i)
    {
        axes[i] = CurveOf(position->GetSubController(i));
        axes[3 + i] = CurveOf(rotation->GetSubController(i));
    }
    NIS::CurveChannel* fov = CurveOf(info->GetController(1));
    NIS::CurveChannel* nearPlane = CurveOf(info->GetController(2));
    NIS::CurveChannel* farPlane = CurveOf(info->GetController(3));
    if (std::find(std::begin(axes), std::end(axes), nullptr) != std::end(axes) || fov == nullptr ||
        nearPlane == nullptr || farPlane == nullptr)
    {
        return t.Fail("the default camera has not the position, rotation and curve controllers");
    }
    float last = -1.0f;
    const bool keys = t.List("transform", kMaxKeys, true,
                             [&](Table& key)
                             {
                                 float time = 0.0f;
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
                                 for (size_t i = 0; i < 6; ++i)
                                 {
                                     AddCurveKey(*axes[i], time, values[i], mode);
                                 }
                                 return true;
                             });
    if (!keys || !ReadCurve(t, "fov", 1.0f, 179.0f, r, *fov) ||
        !ReadCurve(t, "near", 0.001f, 1.0e6f, r, *nearPlane) ||
        !ReadCurve(t, "far", 0.001f, 1.0e6f, r, *farPlane))
    {
        return false;
    }
    // The far plane must lie beyond the near one at every key of either.
    for (size_t i = 0; i < farPlane->GetKeyCount(); ++i)
    {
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

NIS::Channel* EventChannelOf(NIS::StreamInfo& info, uint32_t slot)
{
    auto* events = dynamic_cast<NIS::EventController*>(info.GetController(slot));
    return events != nullptr ? events->GetChannel() : nullptr;
}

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
                   auto event =
                       std::make_unique<NIS::EventCameraFade>(NIS::EventIdCounter::Next(), 0.0f);
                   if (!fade.OnlyKnown({"time", "colour", "duration"}) ||
                       !ReadTime(fade, r, time) || !CheckOrder(fade, time, lastFade) ||
                       !fade.Int("colour", 0, 0xFFFFFFFFll, colour) ||
                       !fade.Float("duration", 0.0f, r.length, event->duration))
                   {
                       return false;
                   }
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
                     return t.Fail("'kind' must be \"Camera\", \"CameraCut\" or \"CameraFade\"");
                 });
    cinematic.SetNextStreamId(highest + 1);
    return good;
}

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
    header.startTime = 0.0f;
    header.endTime = header.length;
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
    state.SetOnAlert([&error](const char* alert) { error = alert; }, false);
    if (!VellocSave::LoadLuaText(state, text, chunkName))
    {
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
    const bool good = ReadCinematicTable(top, *cinematic);
    state.PopTable();
    if (!good)
    {
        return nullptr;
    }
    return cinematic;
}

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

bool WriteCinematicFile(const NIS::Cinematic& cinematic, std::vector<uint8_t>& out)
{
    fs::RamStream stream;
    if (!stream.Open(4096))
    {
        return false;
    }
    bool saved = false;
    {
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
__attribute__((format(printf, 3, 4))) void Line(std::string& out, int indent, const char* format,
                                                ...);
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
    else
    {
        Line(out, indent, "event kind %d at %.3f", event.GetType(), t);
    }
}

void DumpController(std::string& out, int indent, const NIS::Controller& c, int depth)
{
    const NIS::Channel* channel = c.GetChannel();
    Line(out, indent, "%s (kind %d)%s", c.GetName(), c.GetKind(),
         channel != nullptr ? (", " + std::to_string(channel->GetKeyCount()) + " keys").c_str()
                            : "");
    if (const auto* transform = dynamic_cast<const NIS::TransformController*>(&c))
    {
        // A transform shows its key times with the position and the rotation at each.
        std::vector<float> times;
        transform->GatherKeyTimes(times);
        const auto* pair = dynamic_cast<const NIS::PositionRotationPair*>(&c);
        for (const float t : times)
        {
            Math::Vector3f p;
            transform->EvaluatePosition(t, p);
            Math::Vector3f angles{0.0f, 0.0f, 0.0f};
            if (pair != nullptr && pair->GetRotation() != nullptr)
            {
                pair->GetRotation()->EvaluateAngles(t, p, angles);
            }
            Line(out, indent + 1,
                 "transform key %.3f: position (%.3f, %.3f, %.3f) rotation "
                 "(%.3f, %.3f, %.3f)",
                 D(t), D(p.x), D(p.y), D(p.z), D(angles.x), D(angles.y), D(angles.z));
        }
        return;
    }
    if (channel != nullptr)
    {
        for (size_t i = 0; i < channel->GetKeyCount(); ++i)
        {
            DumpEvent(out, indent + 1, *channel->GetKey(i));
        }
    }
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

std::string DumpCinematic(const NIS::Cinematic& cinematic)
{
    std::string out;
    const NIS::CinematicHeader& h = cinematic.GetHeader();
    Line(out, 0,
         "header: frame rate %" PRIu32 ", length %.3f, start %.3f, end %.3f, sound attach %u",
         h.frameRate, D(h.length), D(h.startTime), D(h.endTime), unsigned{h.soundAttach});
    Line(out, 0, "streams: %zu, next id %" PRIu32, cinematic.GetStreamCount(),
         cinematic.GetNextStreamId());
    for (const NIS::Cinematic::KindList& kind : cinematic.GetKindLists())
    {
        for (const NIS::Stream* stream : kind.second)
        {
            const NIS::StreamInfo* info = stream->GetInfo();
            std::string kindName = "?";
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
            for (int32_t i = 0; i < info->GetControllerCount(); ++i)
            {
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
