/*
 * Builds, copies, edits, saves and loads the kind-specific part of each stream: its loose fields
 * and a row of controller slots. A table of `SlotDesc` per kind fixes which controller sits at
 * which index, and the shared `SlottedStreamInfo` methods walk that table to make defaults or to
 * load. Controllers stand in the file in slot order without an index, so the tables are part of
 * the file format. Infos with optional slots write presence flags first, and loading goes by
 * these. New controllers come from the current `ControllerFactory` or take their ids from it.
 */
#include "game/nis/streams/streaminfos.h"

#include <charconv>
#include <cmath>
#include <string>

#include "engine/filesystem/chunky.h"
#include "game/nis/channel.h"
#include "game/nis/controllerchunks.h"
#include "game/nis/controllerfactory.h"
#include "game/nis/event.h"
#include "game/nis/eventcontroller.h"

namespace NIS
{
namespace
{
// Each string of an info is read through `ReadText` and so under this one limit.
constexpr size_t kMaxStringLength = 1023;

// Has no name, since a transform's `InitDefault` takes no key; error texts then say "unnamed".
constexpr SlotDesc kTransform{nullptr, SlotFamily::Transform};

// The fields are name, family, event kind, and the lower and upper bound of a float. The row
// number is the slot index and also the order in the file, so moving or inserting a row changes
// how existing files are read.
constexpr SlotDesc kActorSlots[] = {
    kTransform,
    {"Animation", SlotFamily::Event, kEventAnimCmd},
    {"Visibility", SlotFamily::Event, kEventBool},
    {"Extra", SlotFamily::Event, kEventKeyValue},
    {"Custom Animation", SlotFamily::Event, kEventAnimation},
};
constexpr SlotDesc kAnimationSlots[] = {
    kTransform,
    {"Animation", SlotFamily::Event, kEventAnimCmd},
};
// The row number is the property index that callers pass and the position of the property's flag
// in the file. Older versions hold fewer flags, counted from the front, so a new property belongs
// at the end. The nameless row 15 keeps its place for the same reason: without it the rows from
// "Soldier Light Colour" (16) on would shift down by one.
constexpr SlotDesc kAtmosphereSlots[] = {
    {"Sunlight Colour", SlotFamily::Colour},
    {"Sunlight Intensity", SlotFamily::Float, 0, 0.0f, 10.0f},
    {"Shadow Intensity", SlotFamily::Float, 0, 0.0f, 1.0f},
    {"Sunlight Inclination", SlotFamily::Float, 0, 0.0f, 360.0f},
    {"Sunlight Declination", SlotFamily::Float, 0, 30.0f, 150.0f},
    {"Sky Rotation", SlotFamily::Float, 0, 0.0f, 360.0f},
    {"Sky Scale", SlotFamily::Float, 0, 0.0f, 100.0f},
    {"Desaturation", SlotFamily::Float, 0, 0.0f, 1.0f},
    {"Exposure Low", SlotFamily::Float, 0, 0.0f, 1.0f},
    {"Exposure High", SlotFamily::Float, 0, 0.0f, 1.0f},
    {"Exposure Blur Threshold", SlotFamily::Float, 0, 0.0f, 1.0f},
    {"Fog Towards Start", SlotFamily::Float, 0, 0.0f, 2048.0f},
    {"Fog Towards End", SlotFamily::Float, 0, 0.0f, 2048.0f},
    {"Fog Away Start", SlotFamily::Float, 0, 0.0f, 2048.0f},
    {"Fog Away End", SlotFamily::Float, 0, 0.0f, 2048.0f},
    {nullptr, SlotFamily::Float, 0, 0.0f, 0.0f},
    {"Soldier Light Colour", SlotFamily::Colour},
    {"Soldier Light Intensity", SlotFamily::Float, 0, 0.0f, 10.0f},
    {"Soldier Light Direction", SlotFamily::Float, 0, 0.0f, 360.0f},
    {"Soldier Light Time Of Day", SlotFamily::Float, 0, 0.0f, 150.0f},
    {"Fog Gradient", SlotFamily::Event, kEventFog},
    {"Water Reflection", SlotFamily::Event, kEventBool},
    {"Key Value", SlotFamily::Event, kEventKeyValue},
    {"Soldier Light Desaturation", SlotFamily::Float, 0, 0.0f, 1.0f},
};
// Indices are checked against `kPropertyCount` and then used on this table, so the two sizes must
// agree.
static_assert(std::size(kAtmosphereSlots) == AtmosphereStreamInfo::kPropertyCount);
constexpr SlotDesc kCameraSlots[] = {
    kTransform,
    {"FoV", SlotFamily::Float, 0, 1.0f, 180.0f},
    {"Near Clip Plane", SlotFamily::Float, 0, 0.00001f, 1000000.0f},
    {"Far Clip Plane", SlotFamily::Float, 0, 0.00001f, 1000000.0f},
    {"Near Shadow Start", SlotFamily::Float, 0, 0.0f, 1024.0f},
    {"Near Shadow End", SlotFamily::Float, 0, 1.0f, 1024.0f},
    {"Far Shadow Start", SlotFamily::Float, 0, 0.0f, 1024.0f},
    {"Far Shadow End", SlotFamily::Float, 0, 1.0f, 1024.0f},
};
// Slots 0 to 3 (transform, FoV and both clip planes) are loaded from any camera file; the shadow
// slots from 4 on are there when their flag says so.
constexpr int32_t kCameraFirstOptional = 4;
constexpr SlotDesc kCameraCutSlots[] = {{"Camera", SlotFamily::Event, kEventCameraCut}};
constexpr SlotDesc kCameraFadeSlots[] = {
    {"Colour", SlotFamily::Event, kEventCameraFade},
    {"Texture", SlotFamily::Event, kEventCameraCard},
};
constexpr SlotDesc kEffectSlots[] = {
    kTransform,
    {"Trigger", SlotFamily::Event, kEventTrigger},
    {"Visibility", SlotFamily::Event, kEventBool},
};
constexpr SlotDesc kLocatorSlots[] = {kTransform};
// `MovieStreamInfo::Load` places controllers by family with fixed numbers, event to 0 and float to
// 1, so this order must match it.
constexpr SlotDesc kMovieSlots[] = {
    {"Movie", SlotFamily::Event, kEventMovie},
    {"Opacity", SlotFamily::Float, 0, 0.0f, 1.0f},
};
constexpr SlotDesc kPostProcessSlots[] = {{"Sepia", SlotFamily::Float, 0, 0.0f, 1.0f}};
constexpr SlotDesc kSimTriggerSlots[] = {
    {"Trigger", SlotFamily::Event, kEventSimTrigger},
    {"PointTrigger", SlotFamily::Event, kEventSimPointTrigger},
    {"Vesk", SlotFamily::Event, kEventVesk},
    {"Explosion", SlotFamily::Event, kEventExplosion},
};
constexpr SlotDesc kSoundSlots[] = {
    {"Sound", SlotFamily::Event, kEventSound},
    {"Volume", SlotFamily::Float, 0, 0.0f, 1.0f},
};

// Keys come from the process-wide dictionary. A null name, as in row 15 of the atmosphere table,
// gives a default key instead of being looked up.
Dictionary::Key GlobalKey(const char* text)
{
    return text != nullptr ? Dictionary::Instance().GetKey(text) : Dictionary::Key();
}

// Keys compare without regard to ASCII letter case.
bool SameKey(std::string_view a, std::string_view b)
{
    // Equal lengths let the loop below index both texts with one counter.
    if (a.size() != b.size())
    {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i)
    {
        // Folds A to Z by hand, so the result does not depend on the locale and bytes outside
        // ASCII must match exactly.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
        {
            return false;
        }
    }
    return true;
}

// "true" in any letter case is true; any other text is false, including "1", "yes" and " true"
// with a leading space.
bool ParseBool(std::string_view text)
{
    return SameKey(text, "true");
}

const char* BoolText(bool v)
{
    return v ? "true" : "false";
}

// Decimal, as much of the text as reads as a number; 0 when none does.
int32_t ParseInt(std::string_view text)
{
    // `from_chars` neither skips blanks nor accepts a plus sign, so both are removed first. "
    // +12abc" gives 12 and "-5" gives -5.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    {
        text.remove_prefix(1);
    }
    if (!text.empty() && text.front() == '+')
    {
        text.remove_prefix(1);
    }
    int32_t v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Text without digits and numbers beyond 32 bits both set an error: "abc" and "99999999999"
    // give 0.
    return error == std::errc() ? v : 0;
}

// A finite float of the text's leading number; 0 when none.
float ParseFloat(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    {
        text.remove_prefix(1);
    }
    if (!text.empty() && text.front() == '+')
    {
        text.remove_prefix(1);
    }
    float v = 0.0f;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    // `from_chars` also reads "inf" and "nan", so success alone is not enough. "0.5s" gives 0.5,
    // while "inf" and the out-of-range "1e99" give 0.
    return error == std::errc() && std::isfinite(v) ? v : 0.0f;
}

std::string FloatText(float v)
{
    // `to_chars` without a precision writes the shortest text that reads back as the same float,
    // so 0.5 becomes "0.5"; 32 bytes are ample for that form.
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, v);
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

std::string ReadText(fs::ByteStreamAdapter& in)
{
    std::string text;
    in.ReadString(text, kMaxStringLength);
    return text;
}

// Enters the info folder and answers its version.
uint32_t EnterFolder(fs::Chunky& chunky, fs::ChunkId id, uint32_t version)
{
    return chunky.ReadFolderChunk(id, version).GetVersion();
}

// Answers the version found in the file, by which callers skip fields that older data lacks.
uint32_t EnterData(fs::Chunky& chunky, uint32_t version)
{
    return chunky.ReadDataChunk("DATA", version).GetVersion();
}
}  // namespace

// SlottedStreamInfo

const Controller* SlottedStreamInfo::GetController(uint32_t index) const
{
    // Null stands both for an index past the end and for an empty slot.
    return index < slots_.size() ? slots_[index].get() : nullptr;
}

// Takes ownership and destroys the controller that was in slot 0. In an info without slots the new
// controller is destroyed on return.
void SlottedStreamInfo::SetTransformSlot(std::unique_ptr<Controller> c)
{
    if (!slots_.empty())
    {
        slots_[0] = std::move(c);
    }
}

// Looks at the first `requiredSlots_` slots; later ones may be empty. `KindStreamFactory::Save`
// refuses the stream when this is false.
bool SlottedStreamInfo::HasRequiredControllers() const
{
    for (size_t i = 0; i < requiredSlots_ && i < slots_.size(); ++i)
    {
        if (!slots_[i])
        {
            return false;
        }
    }
    return true;
}

// Clones into a separate list and swaps it in at the end, so an exception from `Clone` leaves the
// present slots whole. Empty slots stay empty at the same index, and `keepIds` is handed to each
// `Clone`.
void SlottedStreamInfo::CopySlots(const SlottedStreamInfo& other, bool keepIds)
{
    std::vector<std::unique_ptr<Controller>> copies(other.slots_.size());
    for (size_t i = 0; i < copies.size(); ++i)
    {
        if (other.slots_[i])
        {
            copies[i] = CurrentControllerFactory().Clone(*other.slots_[i], keepIds);
        }
    }
    // The slot count of this info stays as it is: extra clones are dropped and missing ones become
    // empty slots.
    copies.resize(slots_.size());
    slots_ = std::move(copies);
}

// An empty slot writes nothing, not even a mark. An info that allows empty slots must therefore
// record them itself, as the atmosphere and camera do with flags, or sort the controllers out on
// loading, as the movie does.
void SlottedStreamInfo::SaveSlots(fs::Chunky& chunky) const
{
    for (const std::unique_ptr<Controller>& slot : slots_)
    {
        if (slot)
        {
            slot->Save(chunky);
        }
    }
}

// Reads the next controller and insists on the slot's family. The answer is never null: a missing
// controller throws, and the caller's half-built info is freed as the exception passes.
std::unique_ptr<Controller> SlottedStreamInfo::LoadSlot(fs::Chunky& chunky, const SlotDesc& desc)
{
    std::unique_ptr<Controller> loaded;
    switch (desc.family)
    {
        case SlotFamily::Transform:
            loaded = LoadSlotController<TransformController>(chunky, "transform");
            break;
        case SlotFamily::Float:
            loaded = LoadSlotController<FloatController>(chunky, "float");
            break;
        case SlotFamily::Colour:
            loaded = LoadSlotController<ColourController>(chunky, "colour");
            break;
        case SlotFamily::Event:
            loaded = LoadSlotController<EventController>(chunky, "event");
            break;
    }
    // A slot left empty would hand the next controller to the wrong slot.
    if (!loaded)
    {
        // The name is tested because a transform slot has none, and a null pointer must not be
        // appended to a string.
        throw fs::Chunky::Exception(std::string("cinematic stream: no controller for the ") +
                                    (desc.name != nullptr ? desc.name : "unnamed") + " slot");
    }
    return loaded;
}

// Reads one controller per row in table order, so it suits infos whose slots are all in the file.
// It stops at the shorter of table and slots.
void SlottedStreamInfo::LoadSlots(fs::Chunky& chunky, std::span<const SlotDesc> descs)
{
    for (size_t i = 0; i < descs.size() && i < slots_.size(); ++i)
    {
        slots_[i] = LoadSlot(chunky, descs[i]);
    }
}

// Makes the controller a new stream starts with, under the factory's next id. The casts guard
// against a factory that answers null or another type; such a result is returned without defaults
// being set.
std::unique_ptr<Controller> SlottedStreamInfo::MakeDefaultSlot(const SlotDesc& desc)
{
    ControllerFactory& factory = CurrentControllerFactory();
    switch (desc.family)
    {
        case SlotFamily::Transform:
        {
            std::unique_ptr<Controller> made = factory.CreateWithNextId(kControllerPRS);
            if (auto* transform = dynamic_cast<TransformController*>(made.get()))
            {
                transform->InitDefault();
            }
            return made;
        }
        case SlotFamily::Float:
        {
            std::unique_ptr<Controller> made = factory.CreateWithNextId(kControllerCurve);
            if (auto* curve = dynamic_cast<FloatController*>(made.get()))
            {
                curve->InitDefault(GlobalKey(desc.name), desc.lower, desc.upper);
            }
            return made;
        }
        case SlotFamily::Colour:
        {
            std::unique_ptr<Controller> made = factory.CreateWithNextId(kControllerColourRGB);
            if (auto* colour = dynamic_cast<ColourController*>(made.get()))
            {
                colour->InitDefault(GlobalKey(desc.name));
            }
            return made;
        }
        case SlotFamily::Event:
        {
            // Event controllers are built directly and not by the factory, but their id comes from
            // the same source as the others.
            auto events = std::make_unique<EventController>(factory.TakeNextId());
            events->Init(GlobalKey(desc.name), desc.eventKind);
            return events;
        }
    }
    // Reached just for a value outside the four families.
    return nullptr;
}

// Ids are taken in row order, so slot 0 gets the first one.
void SlottedStreamInfo::MakeDefaultSlots(std::span<const SlotDesc> descs)
{
    for (size_t i = 0; i < descs.size() && i < slots_.size(); ++i)
    {
        slots_[i] = MakeDefaultSlot(descs[i]);
    }
}

// Actor

std::unique_ptr<ActorStreamInfo> ActorStreamInfo::CreateDefault(std::string_view name,
                                                                std::string_view blueprint)
{
    // The flags and the designation keep the defaults of their types; they can be set later
    // through `SetProperty`.
    auto info = std::make_unique<ActorStreamInfo>();
    info->name = name;
    info->blueprintName = blueprint;
    info->MakeDefaultSlots(kActorSlots);
    return info;
}

// Copies the loose fields alone; the controllers are the task of `CopySlots`. A new field must be
// added here as well, or copies lose it.
void ActorStreamInfo::CopyFields(const ActorStreamInfo& other)
{
    name = other.name;
    blueprintName = other.blueprintName;
    remain = other.remain;
    snap = other.snap;
    designation = other.designation;
}

bool ActorStreamInfo::GetProperty(std::string_view key, std::string& out) const
{
    // The keys must stay in step with `SetProperty`. The name has no key, and an unknown key
    // answers false and leaves `out` unchanged.
    if (SameKey(key, "blueprint"))
        out = blueprintName;
    else if (SameKey(key, "remain"))
        out = BoolText(remain);
    else if (SameKey(key, "snap"))
        out = BoolText(snap);
    else if (SameKey(key, "ebpname"))
        out = designation.ebpName;
    else if (SameKey(key, "playerindex"))
        out = std::to_string(designation.playerIndex);
    else if (SameKey(key, "squadname"))
        out = designation.squadName;
    else if (SameKey(key, "egroup"))
        out = designation.entityGroup;
    else if (SameKey(key, "element"))
        out = std::to_string(designation.element);
    else if (SameKey(key, "squadleader"))
        out = BoolText(designation.squadLeader);
    else if (SameKey(key, "elementleader"))
        out = BoolText(designation.elementLeader);
    else
        return false;
    return true;
}

// False means an unknown key, never a bad value: "playerindex" with "two" stores 0 and answers
// true, and "snap" with "yes" stores false.
bool ActorStreamInfo::SetProperty(std::string_view key, std::string_view value)
{
    if (SameKey(key, "blueprint"))
        blueprintName = value;
    else if (SameKey(key, "remain"))
        remain = ParseBool(value);
    else if (SameKey(key, "snap"))
        snap = ParseBool(value);
    else if (SameKey(key, "ebpname"))
        designation.ebpName = value;
    else if (SameKey(key, "playerindex"))
        designation.playerIndex = ParseInt(value);
    else if (SameKey(key, "squadname"))
        designation.squadName = value;
    else if (SameKey(key, "egroup"))
        designation.entityGroup = value;
    else if (SameKey(key, "element"))
        designation.element = ParseInt(value);
    else if (SameKey(key, "squadleader"))
        designation.squadLeader = ParseBool(value);
    else if (SameKey(key, "elementleader"))
        designation.elementLeader = ParseBool(value);
    else
        return false;
    return true;
}

// Writes 'ActI' as its own 'DATA', then the 'AREM' folder with a 'DATA' of its own, then the
// controllers. `Load` relies on this order.
void ActorStreamInfo::Save(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunk("ActI", 2000);
    chunky.WriteDataChunk("DATA", 1000);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteString(name);
    out.WriteString(blueprintName);
    out.WriteBool(remain);
    out.WriteBool(snap);
    chunky.PopChunk();
    chunky.WriteFolderChunk("AREM", 1000);
    // Version 1001 tells the reader that the element and both leader flags follow the player
    // index.
    chunky.WriteDataChunk("DATA", 1001);
    out.WriteString(designation.ebpName);
    out.WriteString(designation.squadName);
    out.WriteString(designation.entityGroup);
    out.WriteInt32(designation.playerIndex);
    out.WriteInt32(designation.element);
    out.WriteBool(designation.squadLeader);
    out.WriteBool(designation.elementLeader);
    chunky.PopChunk();
    // Closes 'AREM' after its data; 'ActI' stays open, since the controllers belong inside it.
    chunky.PopChunk();
    SaveSlots(chunky);
    chunky.PopChunk();
}

// Reads the whole 'AREM' folder and leaves it, so the caller goes on with the chunk after it.
ActorDesignation ReadActorDesignation(fs::Chunky& chunky)
{
    ActorDesignation d;
    chunky.ReadFolderChunk("AREM", 1000);
    const uint32_t version = EnterData(chunky, 1001);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    d.ebpName = ReadText(in);
    d.squadName = ReadText(in);
    d.entityGroup = ReadText(in);
    d.playerIndex = in.ReadInt32();
    // Data of version 1000 ends with the player index; the three later fields then keep the
    // defaults of `ActorDesignation`.
    if (version >= 1001)
    {
        d.element = in.ReadInt32();
        d.squadLeader = in.ReadBool();
        d.elementLeader = in.ReadBool();
    }
    chunky.PopChunk();
    chunky.PopChunk();
    return d;
}

std::unique_ptr<ActorStreamInfo> ActorStreamInfo::Load(fs::Chunky& chunky)
{
    auto info = std::make_unique<ActorStreamInfo>();
    EnterFolder(chunky, "ActI", 2000);
    EnterData(chunky, 1000);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    info->name = ReadText(in);
    info->blueprintName = ReadText(in);
    info->remain = in.ReadBool();
    info->snap = in.ReadBool();
    chunky.PopChunk();
    // The designation stands between the data chunk and the controllers, so it must be read before
    // `LoadSlots`.
    info->designation = ReadActorDesignation(chunky);
    info->LoadSlots(chunky, kActorSlots);
    chunky.PopChunk();
    return info;
}

// Animation

std::unique_ptr<AnimationStreamInfo> AnimationStreamInfo::CreateDefault(
    std::string_view name, std::string_view blueprint, const Math::Matrix43f& initial)
{
    auto info = std::make_unique<AnimationStreamInfo>();
    info->name = name;
    info->blueprintName = blueprint;
    info->MakeDefaultSlots(kAnimationSlots);
    // Comes after `MakeDefaultSlots`, which has already called `InitDefault` on the transform; in
    // the other order the defaults would be applied after the given start value.
    if (auto* transform = dynamic_cast<TransformController*>(info->slots_[0].get()))
    {
        transform->SetInitialValue(initial);
    }
    return info;
}

void AnimationStreamInfo::CopyFields(const AnimationStreamInfo& other)
{
    value = other.value;
    name = other.name;
    blueprintName = other.blueprintName;
}

// The blueprint is the one field reachable by key; the name and `value` are not, and `out` is left
// alone for them.
bool AnimationStreamInfo::GetProperty(std::string_view key, std::string& out) const
{
    if (!SameKey(key, "blueprint"))
    {
        return false;
    }
    out = blueprintName;
    return true;
}

bool AnimationStreamInfo::SetProperty(std::string_view key, std::string_view text)
{
    if (!SameKey(key, "blueprint"))
    {
        return false;
    }
    blueprintName = text;
    return true;
}

// `value` is written ahead of both strings, and `Load` reads it first.
void AnimationStreamInfo::Save(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunk("AniI", 2000);
    chunky.WriteDataChunk("DATA", 1000);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteInt32(value);
    out.WriteString(name);
    out.WriteString(blueprintName);
    chunky.PopChunk();
    SaveSlots(chunky);
    chunky.PopChunk();
}

std::unique_ptr<AnimationStreamInfo> AnimationStreamInfo::Load(fs::Chunky& chunky)
{
    auto info = std::make_unique<AnimationStreamInfo>();
    EnterFolder(chunky, "AniI", 2000);
    EnterData(chunky, 1000);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    info->value = in.ReadInt32();
    info->name = ReadText(in);
    info->blueprintName = ReadText(in);
    chunky.PopChunk();
    info->LoadSlots(chunky, kAnimationSlots);
    chunky.PopChunk();
    return info;
}

// Atmosphere

const SlotDesc& AtmosphereStreamInfo::PropertyDesc(int32_t index)
{
    // The index is not checked: it must lie from 0 to `kPropertyCount` - 1.
    return kAtmosphereSlots[index];
}

// Counts filled slots, which gives the range of indices that `GetController` below accepts.
int32_t AtmosphereStreamInfo::GetControllerCount() const
{
    int32_t count = 0;
    for (const std::unique_ptr<Controller>& slot : slots_)
    {
        count += slot ? 1 : 0;
    }
    return count;
}

// The index counts filled slots, not properties. With properties 0, 3 and 20 present, index 1
// answers property 3 and index 3 answers null. To look up by property, use
// `GetPropertyController`.
const Controller* AtmosphereStreamInfo::GetController(uint32_t index) const
{
    uint32_t seen = 0;
    for (const std::unique_ptr<Controller>& slot : slots_)
    {
        // `seen` advances on filled slots alone, because the test for an empty slot comes first.
        if (slot && seen++ == index)
        {
            return slot.get();
        }
    }
    return nullptr;
}

// Takes the property index of the table; null when it is out of range or the property is absent.
const Controller* AtmosphereStreamInfo::GetPropertyController(int32_t index) const
{
    return index >= 0 && index < kPropertyCount ? slots_[static_cast<size_t>(index)].get()
                                                : nullptr;
}

// Fills an empty property with a default controller and answers its id. Id 0 asks for the next
// free one; any other is used as given. The answer is 0, with nothing changed, when the index is
// out of range or the property is already there.
int32_t AtmosphereStreamInfo::AddOptionalController(int32_t index, int32_t id)
{
    if (index < 0 || index >= kPropertyCount || slots_[static_cast<size_t>(index)])
    {
        return 0;
    }
    const SlotDesc& desc = kAtmosphereSlots[index];
    ControllerFactory& factory = CurrentControllerFactory();
    // Taken after the checks above, so a refused call uses up no id.
    const int32_t newId = id != 0 ? id : factory.TakeNextId();
    std::unique_ptr<Controller> made;
    switch (desc.family)
    {
        case SlotFamily::Colour:
        {
            made = factory.CreateController(kControllerColourRGB, newId);
            if (auto* colour = dynamic_cast<ColourController*>(made.get()))
            {
                colour->InitDefault(GlobalKey(desc.name));
            }
            break;
        }
        case SlotFamily::Event:
        {
            auto events = std::make_unique<EventController>(newId);
            events->Init(GlobalKey(desc.name), desc.eventKind);
            made = std::move(events);
            break;
        }
        // Covers the float properties; the table has no transform row.
        default:
        {
            made = factory.CreateController(kControllerCurve, newId);
            if (auto* curve = dynamic_cast<FloatController*>(made.get()))
            {
                curve->InitDefault(GlobalKey(desc.name), desc.lower, desc.upper);
            }
            break;
        }
    }
    slots_[static_cast<size_t>(index)] = std::move(made);
    return newId;
}

// Destroys the property's controller and answers the id it had, or 0 when there was none to
// remove. Passing that id to `AddOptionalController` makes a default controller under the same id,
// not the old keys.
int32_t AtmosphereStreamInfo::RemoveOptionalController(int32_t index)
{
    if (index < 0 || index >= kPropertyCount || !slots_[static_cast<size_t>(index)])
    {
        return 0;
    }
    const int32_t id = slots_[static_cast<size_t>(index)]->GetId();
    slots_[static_cast<size_t>(index)].reset();
    return id;
}

// This 'ATMO' folder lies inside the stream's folder of the same id, which the factory writes. Its
// data is the count, then one flag per property; the controllers of the set flags follow in table
// order.
void AtmosphereStreamInfo::Save(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunk("ATMO", 5000);
    chunky.WriteDataChunk("DATA", 1001);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteUInt32(kPropertyCount);
    for (const std::unique_ptr<Controller>& slot : slots_)
    {
        out.WriteBool(slot != nullptr);
    }
    chunky.PopChunk();
    SaveSlots(chunky);
    chunky.PopChunk();
}

std::unique_ptr<AtmosphereStreamInfo> AtmosphereStreamInfo::Load(fs::Chunky& chunky)
{
    auto info = std::make_unique<AtmosphereStreamInfo>();
    const uint32_t version = EnterFolder(chunky, "ATMO", 5000);
    uint32_t flagCount = 0;
    bool counted = false;
    // Versions before 5000 store no count, so it follows from the version. 16 flags cover
    // properties 0 to 15, 20 reach "Soldier Light Time Of Day" (19) and 21 reach "Fog Gradient"
    // (20).
    switch (version)
    {
        case 2000:
            flagCount = 16;
            break;
        case 3000:
            flagCount = 20;
            break;
        case 4000:
            flagCount = 21;
            break;
        case 5000:
            counted = true;
            break;
        default:  // a version this reader does not know: no properties
            // The folder is left here too, so that the stream's loader can go on after it.
            chunky.PopChunk();
            return info;
    }
    // Starts all false, so properties that the file has no flag for count as absent.
    std::array<bool, kPropertyCount> present{};
    EnterData(chunky, counted ? 1001 : 1000);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    if (counted)
    {
        flagCount = in.ReadUInt32();
        // Must come before the loop, which writes into an array of exactly `kPropertyCount` flags.
        // A smaller count is fine: the rest stay absent.
        if (flagCount > kPropertyCount)
        {
            throw fs::Chunky::Exception("cinematic atmosphere: " + std::to_string(flagCount) +
                                        " properties, at most 24 exist");
        }
    }
    for (uint32_t i = 0; i < flagCount; ++i)
    {
        present[i] = in.ReadBool();
    }
    chunky.PopChunk();
    // A second pass is needed because the controllers begin after the data chunk that holds the
    // flags. Table order matches the order in which `SaveSlots` wrote them.
    for (size_t i = 0; i < present.size(); ++i)
    {
        if (present[i])
        {
            info->slots_[i] = LoadSlot(chunky, kAtmosphereSlots[i]);
        }
    }
    chunky.PopChunk();
    return info;
}

// Camera

const SlotDesc& CameraStreamInfo::Slot(int32_t index)
{
    // The index is not checked; the caller must pass a row that exists.
    return kCameraSlots[index];
}

// Fills the four slots that each camera has and leaves the shadow slots empty, to be added by
// `AddOptionalController`. With `lookAt` the transform comes from `CreateCameraTransform` instead
// of the default maker.
std::unique_ptr<CameraStreamInfo> CameraStreamInfo::CreateDefault(std::string_view name,
                                                                  bool lookAt)
{
    auto info = std::make_unique<CameraStreamInfo>();
    info->name = name;
    if (lookAt)
    {
        std::unique_ptr<TransformController> transform =
            CurrentControllerFactory().CreateCameraTransform();
        if (transform)
        {
            transform->InitDefault();
        }
        info->slots_[0] = std::move(transform);
    }
    else
    {
        info->slots_[0] = MakeDefaultSlot(kTransform);
    }
    // Starts at 1, since slot 0 was filled above in one of two ways.
    for (size_t i = 1; i < kCameraFirstOptional; ++i)
    {
        info->slots_[i] = MakeDefaultSlot(kCameraSlots[i]);
    }
    return info;
}

// On false the caller still owns the controller, because it is moved from on success alone. Null
// fails the cast, so the slot cannot be emptied this way.
bool CameraStreamInfo::SetController(uint32_t index, std::unique_ptr<Controller>&& c)
{
    // Only a float controller takes the FoV slot, so that the slot never holds another family.
    if (index != 1 || dynamic_cast<FloatController*>(c.get()) == nullptr)
    {
        return false;
    }
    slots_[1] = std::move(c);
    return true;
}

// Answers the slot index, not an id as the atmosphere's method does, and `kSlotCount` when
// refused. Adding to an empty slot 5 answers 5; slot 2 is refused because it is not optional, and
// so is a slot already filled.
int32_t CameraStreamInfo::AddOptionalController(int32_t index, int32_t id)
{
    if (index < kCameraFirstOptional || index >= kSlotCount || slots_[static_cast<size_t>(index)])
    {
        return kSlotCount;
    }
    ControllerFactory& factory = CurrentControllerFactory();
    // An id of 0 takes the factory's next one; any other is used as given.
    std::unique_ptr<Controller> made =
        factory.CreateController(kControllerCurve, id != 0 ? id : factory.TakeNextId());
    if (auto* curve = dynamic_cast<FloatController*>(made.get()))
    {
        const SlotDesc& desc = kCameraSlots[index];
        curve->InitDefault(GlobalKey(desc.name), desc.lower, desc.upper);
    }
    slots_[static_cast<size_t>(index)] = std::move(made);
    return index;
}

// Answers the id of the controller it destroyed, or -1 for a slot that is empty, not optional or
// out of range; the atmosphere's method answers 0 there.
int32_t CameraStreamInfo::RemoveOptionalController(int32_t index)
{
    if (index < kCameraFirstOptional || index >= kSlotCount || !slots_[static_cast<size_t>(index)])
    {
        return -1;
    }
    const int32_t id = slots_[static_cast<size_t>(index)]->GetId();
    slots_[static_cast<size_t>(index)].reset();
    return id;
}

void CameraStreamInfo::Save(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunk("CamI", 2000);
    chunky.WriteDataChunk("DATA", 2000);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteString(name);
    // One flag per optional slot. `SaveSlots` leaves no mark for an empty slot, so without the
    // flags a lone "Far Shadow Start" could not be told from a "Near Shadow Start".
    for (size_t i = kCameraFirstOptional; i < kSlotCount; ++i)
    {
        out.WriteBool(slots_[i] != nullptr);
    }
    chunky.PopChunk();
    SaveSlots(chunky);
    chunky.PopChunk();
}

std::unique_ptr<CameraStreamInfo> CameraStreamInfo::Load(fs::Chunky& chunky)
{
    auto info = std::make_unique<CameraStreamInfo>();
    const uint32_t folderVersion = EnterFolder(chunky, "CamI", 2000);
    const uint32_t dataVersion = EnterData(chunky, 2000);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    info->name = ReadText(in);
    std::array<bool, kSlotCount - kCameraFirstOptional> present{};
    // Older data ends after the name; the flags then stay false and the shadow slots empty.
    if (dataVersion > 1999)
    {
        for (bool& p : present)
        {
            p = in.ReadBool();
        }
    }
    chunky.PopChunk();
    for (size_t i = 0; i < kCameraFirstOptional; ++i)
    {
        info->slots_[i] = LoadSlot(chunky, kCameraSlots[i]);
    }
    // The folder's version is tested apart from the data's: the flags belong to the data chunk,
    // the optional controllers to the folder.
    if (folderVersion > 1999)
    {
        for (size_t i = 0; i < present.size(); ++i)
        {
            if (present[i])
            {
                // Flag 0 stands for slot 4, so flag 2 loads slot 6, "Far Shadow Start".
                const size_t slot = kCameraFirstOptional + i;
                info->slots_[slot] = LoadSlot(chunky, kCameraSlots[slot]);
            }
        }
    }
    chunky.PopChunk();
    return info;
}

// The kinds whose folder holds only their controllers.

#define NIS_CONTROLLERS_ONLY_INFO(Class, folder, slots)    \
    std::unique_ptr<Class> Class::CreateDefault()          \
    {                                                      \
        auto info = std::make_unique<Class>();             \
        info->MakeDefaultSlots(slots);                     \
        return info;                                       \
    }                                                      \
    void Class::Save(fs::Chunky& chunky) const             \
    {                                                      \
        chunky.WriteFolderChunk(folder, 1000);             \
        SaveSlots(chunky);                                 \
        chunky.PopChunk();                                 \
    }                                                      \
    std::unique_ptr<Class> Class::Load(fs::Chunky& chunky) \
    {                                                      \
        auto info = std::make_unique<Class>();             \
        EnterFolder(chunky, folder, 1000);                 \
        info->LoadSlots(chunky, slots);                    \
        chunky.PopChunk();                                 \
        return info;                                       \
    }

// Each line defines `CreateDefault`, `Save` and `Load` of one kind. These folders have no data
// chunk: the controllers follow the folder's start directly, one per row of the table, so nothing
// marks an empty slot.
NIS_CONTROLLERS_ONLY_INFO(CameraCutStreamInfo, "CutI", kCameraCutSlots)
NIS_CONTROLLERS_ONLY_INFO(CameraFadeStreamInfo, "FadI", kCameraFadeSlots)
NIS_CONTROLLERS_ONLY_INFO(PostProcessStreamInfo, "PstI", kPostProcessSlots)
#undef NIS_CONTROLLERS_ONLY_INFO

// Simulation trigger

std::unique_ptr<SimTriggerStreamInfo> SimTriggerStreamInfo::CreateDefault()
{
    auto info = std::make_unique<SimTriggerStreamInfo>();
    info->MakeDefaultSlots(kSimTriggerSlots);
    return info;
}

// The same layout as the kinds above: controllers alone, without a data chunk.
void SimTriggerStreamInfo::Save(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunk("SimI", 1000);
    SaveSlots(chunky);
    chunky.PopChunk();
}

std::unique_ptr<SimTriggerStreamInfo> SimTriggerStreamInfo::Load(fs::Chunky& chunky)
{
    auto info = std::make_unique<SimTriggerStreamInfo>();
    EnterFolder(chunky, "SimI", 1000);
    info->LoadSlots(chunky, kSimTriggerSlots);
    chunky.PopChunk();
    // Trigger events of older files are dropped: their controller becomes an empty one.
    const Channel* channel = info->slots_[0] ? info->slots_[0]->GetChannel() : nullptr;
    // The table expects `kEventSimTrigger` in slot 0. A controller whose channel holds
    // `kEventTrigger` keys is recognised by that key kind and not by a version number.
    if (channel != nullptr && channel->GetKeyKind() == static_cast<uint32_t>(kEventTrigger))
    {
        // The replacement has the right event kind, no events from the file and a new id from the
        // factory. Nothing is read here, so it can follow the closing of the folder.
        info->slots_[0] = MakeDefaultSlot(kSimTriggerSlots[0]);
    }
    return info;
}

// Effect

std::unique_ptr<EffectStreamInfo> EffectStreamInfo::CreateDefault(std::string_view fxName,
                                                                  std::string_view name)
{
    auto info = std::make_unique<EffectStreamInfo>();
    info->fxName = fxName;
    info->name = name;
    info->MakeDefaultSlots(kEffectSlots);
    return info;
}

// Leaves the controllers to `CopySlots`, as the other `CopyFields` methods do.
void EffectStreamInfo::CopyFields(const EffectStreamInfo& other)
{
    fxName = other.fxName;
    name = other.name;
}

// "fxname" in any letter case is the one key; the stream's name cannot be reached here.
bool EffectStreamInfo::GetProperty(std::string_view key, std::string& out) const
{
    if (!SameKey(key, "fxname"))
    {
        return false;
    }
    out = fxName;
    return true;
}

bool EffectStreamInfo::SetProperty(std::string_view key, std::string_view text)
{
    if (!SameKey(key, "fxname"))
    {
        return false;
    }
    fxName = text;
    return true;
}

// The effect's name is written before the stream's own name. Both are plain strings, so a reader
// with the order swapped would notice nothing and mix them up.
void EffectStreamInfo::Save(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunk("EffI", 1000);
    chunky.WriteDataChunk("DATA", 1000);
    chunky.GetAdapter().WriteString(fxName);
    chunky.GetAdapter().WriteString(name);
    chunky.PopChunk();
    SaveSlots(chunky);
    chunky.PopChunk();
}

// All three slots are read without flags, so a missing trigger or visibility controller throws in
// `LoadSlot`.
std::unique_ptr<EffectStreamInfo> EffectStreamInfo::Load(fs::Chunky& chunky)
{
    auto info = std::make_unique<EffectStreamInfo>();
    EnterFolder(chunky, "EffI", 1000);
    EnterData(chunky, 1000);
    info->fxName = ReadText(chunky.GetAdapter());
    info->name = ReadText(chunky.GetAdapter());
    chunky.PopChunk();
    info->LoadSlots(chunky, kEffectSlots);
    chunky.PopChunk();
    return info;
}

// Locator

std::unique_ptr<LocatorStreamInfo> LocatorStreamInfo::CreateDefault(std::string_view name)
{
    // A locator has a name and a transform, and no optional parts.
    auto info = std::make_unique<LocatorStreamInfo>();
    info->name = name;
    info->MakeDefaultSlots(kLocatorSlots);
    return info;
}

void LocatorStreamInfo::Save(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunk("LocI", 1000);
    chunky.WriteDataChunk("DATA", 1000);
    chunky.GetAdapter().WriteString(name);
    chunky.PopChunk();
    SaveSlots(chunky);
    chunky.PopChunk();
}

// Leaves the data chunk before `LoadSlots`, because the transform is the chunk after it.
std::unique_ptr<LocatorStreamInfo> LocatorStreamInfo::Load(fs::Chunky& chunky)
{
    auto info = std::make_unique<LocatorStreamInfo>();
    EnterFolder(chunky, "LocI", 1000);
    EnterData(chunky, 1000);
    info->name = ReadText(chunky.GetAdapter());
    chunky.PopChunk();
    info->LoadSlots(chunky, kLocatorSlots);
    chunky.PopChunk();
    return info;
}

// Movie

std::unique_ptr<MovieStreamInfo> MovieStreamInfo::CreateDefault(std::string_view name,
                                                                std::string_view movieName)
{
    auto info = std::make_unique<MovieStreamInfo>();
    info->name = name;
    info->movieName = movieName;
    info->MakeDefaultSlots(kMovieSlots);
    return info;
}

void MovieStreamInfo::CopyFields(const MovieStreamInfo& other)
{
    name = other.name;
    movieName = other.movieName;
}

// Both the stream's folder and this one inside it have the id 'MOVI'; the factory writes the outer
// one. An empty slot is simply left out, and `Load` copes with that by looking at the families.
void MovieStreamInfo::Save(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunk("MOVI", 1000);
    chunky.WriteDataChunk("DATA", 1000);
    chunky.GetAdapter().WriteString(name);
    chunky.GetAdapter().WriteString(movieName);
    chunky.PopChunk();
    SaveSlots(chunky);
    chunky.PopChunk();
}

std::unique_ptr<MovieStreamInfo> MovieStreamInfo::Load(fs::Chunky& chunky)
{
    auto info = std::make_unique<MovieStreamInfo>();
    EnterFolder(chunky, "MOVI", 1000);
    EnterData(chunky, 1000);
    info->name = ReadText(chunky.GetAdapter());
    info->movieName = ReadText(chunky.GetAdapter());
    chunky.PopChunk();
    // Two controllers at most: each goes to the slot of its family while that is empty (so a
    // movie saved with one slot empty reads back the same); any other is dropped.
    for (int32_t i = 0; i < 2; ++i)
    {
        // A null result fails both casts, gets slot 2 and is skipped, so a movie with one
        // controller or none loads without an exception. `LoadSlot` would throw here.
        std::unique_ptr<Controller> loaded = CurrentControllerFactory().LoadController(chunky);
        const size_t slot = dynamic_cast<EventController*>(loaded.get()) != nullptr   ? 0
                            : dynamic_cast<FloatController*>(loaded.get()) != nullptr ? 1
                                                                                      : 2;
        // Of two controllers of one family the first stays: a second float finds slot 1 taken and
        // is destroyed at the end of the round.
        if (slot < info->slots_.size() && !info->slots_[slot])
        {
            info->slots_[slot] = std::move(loaded);
        }
    }
    chunky.PopChunk();
    return info;
}

// Sound

std::unique_ptr<SoundStreamInfo> SoundStreamInfo::CreateDefault(std::string_view groupName,
                                                                std::string_view name, float fadeIn,
                                                                float fadeOut)
{
    // Takes the group before the name, while the file holds the name first. Both are strings, so
    // the compiler does not catch a swap.
    auto info = std::make_unique<SoundStreamInfo>();
    info->groupName = groupName;
    info->name = name;
    info->fadeIn = fadeIn;
    info->fadeOut = fadeOut;
    info->MakeDefaultSlots(kSoundSlots);
    return info;
}

// Every field that `Save` writes must be copied here too, or a cloned stream would be saved with
// the default.
void SoundStreamInfo::CopyFields(const SoundStreamInfo& other)
{
    name = other.name;
    groupName = other.groupName;
    fadeIn = other.fadeIn;
    fadeOut = other.fadeOut;
}

// The fades are given as the shortest text that `ParseFloat` turns back into the same number, so a
// value read here can be set again without loss.
bool SoundStreamInfo::GetProperty(std::string_view key, std::string& out) const
{
    if (SameKey(key, "groupname"))
        out = groupName;
    else if (SameKey(key, "fadein"))
        out = FloatText(fadeIn);
    else if (SameKey(key, "fadeout"))
        out = FloatText(fadeOut);
    else
        return false;
    return true;
}

// A known key answers true whatever the text: "fadein" with "abc" stores 0. Signs are kept, so
// "-1" stores -1.
bool SoundStreamInfo::SetProperty(std::string_view key, std::string_view value)
{
    if (SameKey(key, "groupname"))
        groupName = value;
    else if (SameKey(key, "fadein"))
        fadeIn = ParseFloat(value);
    else if (SameKey(key, "fadeout"))
        fadeOut = ParseFloat(value);
    else
        return false;
    return true;
}

// Writes name, group, fade-in and fade-out, then the event and volume controllers in table order.
void SoundStreamInfo::Save(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunk("SouI", 1000);
    chunky.WriteDataChunk("DATA", 1000);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteString(name);
    out.WriteString(groupName);
    out.WriteFloat(fadeIn);
    out.WriteFloat(fadeOut);
    chunky.PopChunk();
    SaveSlots(chunky);
    chunky.PopChunk();
}

std::unique_ptr<SoundStreamInfo> SoundStreamInfo::Load(fs::Chunky& chunky)
{
    auto info = std::make_unique<SoundStreamInfo>();
    EnterFolder(chunky, "SouI", 1000);
    EnterData(chunky, 1000);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    info->name = ReadText(in);
    info->groupName = ReadText(in);
    // The text passed along tells the two fades apart, since both are bare floats in the same
    // chunk.
    info->fadeIn = ControllerChunks::ReadFinite(in, "sound fade-in");
    info->fadeOut = ControllerChunks::ReadFinite(in, "sound fade-out");
    chunky.PopChunk();
    // Both slots must be in the file; unlike the movie's loader, this one does not accept a stream
    // with one of them left out.
    info->LoadSlots(chunky, kSoundSlots);
    chunky.PopChunk();
    return info;
}
}  // namespace NIS
