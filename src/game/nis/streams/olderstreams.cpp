/*
 * Reads stream chunks of the older forms and builds streams of the current form from them.
 * LoadOlderStream picks a reader by kind; the reader takes the folder's contents strictly in file
 * order, collects the channels in a LegacyChannelList, closes the folder, makes a default info and
 * copies the list's curves and events into its controllers. The channel tables tie the two halves
 * together, since their slot numbers are what the copying steps look up. Cameras and locators also
 * carry key maps and functions, whose noise is converted last.
 */
#include "game/nis/streams/olderstreams.h"

#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "engine/filesystem/chunky.h"
#include "game/nis/channel.h"
#include "game/nis/controllerchunks.h"
#include "game/nis/curvechannel.h"
#include "game/nis/curvekey.h"
#include "game/nis/nisdictionary.h"
#include "game/nis/streams/kindstreams.h"
#include "game/nis/transformcontrollers.h"

namespace NIS
{
namespace
{
constexpr size_t kMaxText = 1023;  // what a 1024-byte buffer keeps
constexpr uint32_t kPartVersion = 1000;

// Each row gives a slot, a channel name and the kind of its keys. Slots are not controller indexes
// here: position and rotation share controller 0, so slot 2 goes to controller 1 and slot 5 to
// controller 4.
constexpr LegacyChannelName kActorChannels[] = {
    {0, "Translate", kEventCurveKey}, {1, "Rotation", kEventCurveKey},
    {2, "Animation", kEventAnimCmd},  {3, "Visibility", kEventBool},
    {4, "Extra", kEventKeyValue},     {5, "Custom Animation", kEventAnimation},
};
constexpr LegacyChannelName kAnimationChannels[] = {{0, "Animation", kEventAnimCmd}};
// Slots 2 to 4 end up in controllers 1 to 3, because slots 0 and 1 both belong to the transform in
// controller 0.
constexpr LegacyChannelName kCameraChannels[] = {
    {0, "CameraTranslate", kEventCurveKey}, {1, "CameraRotation", kEventCurveKey},
    {2, "FieldOfView", kEventCurveKey},     {3, "NearClipPlane", kEventCurveKey},
    {4, "FarClipPlane", kEventCurveKey},
};
// In this table and in the camera-fade, post-process and sim-trigger ones, a slot is also the
// controller index. ReadIdOnly relies on that, so a row must not be renumbered without changing
// the info's controllers too.
constexpr LegacyChannelName kCameraCutChannels[] = {{0, "CameraName", kEventCameraCut}};
constexpr LegacyChannelName kCameraFadeChannels[] = {
    {0, "Colour", kEventCameraFade},
    {1, "Texture", kEventCameraCard},
};
constexpr LegacyChannelName kEffectChannels[] = {
    {0, "Translate", kEventCurveKey},
    {1, "Rotation", kEventCurveKey},
    {2, "Trigger", kEventTrigger},
    {3, "Visibility", kEventBool},
};
constexpr LegacyChannelName kLocatorChannels[] = {
    {0, "Translate", kEventCurveKey},
    {1, "Rotation", kEventCurveKey},
};
constexpr LegacyChannelName kPostProcessChannels[] = {{0, "Sepia", kEventCurveKey}};
constexpr LegacyChannelName kSimTriggerChannels[] = {
    {0, "Trigger", kEventSimTrigger},
    {1, "PTrigger", kEventSimPointTrigger},
    {2, "Vesk", kEventVesk},
    {3, "Explosion", kEventExplosion},
};
constexpr LegacyChannelName kSoundChannels[] = {
    {0, "Sample", kEventSound},
    {1, "Volume", kEventCurveKey},
};

std::string ReadText(fs::Chunky& chunky)
{
    std::string text;
    chunky.GetAdapter().ReadString(text, kMaxText);
    return text;
}

uint32_t ReadUInt(fs::Chunky& chunky)
{
    return chunky.GetAdapter().ReadUInt32();
}

bool NextIsFolder(fs::Chunky& chunky, fs::ChunkId id)
{
    // Only peeks, so that a caller can leave an optional folder out without disturbing the chunk
    // that really comes next.
    fs::Chunky::ChunkHeader header;
    return chunky.PeekNextChunk(header, true) && header.IsFolder() && header.GetId() == id;
}

// The position (0) or rotation (1) part of a transform controller.
Controller* TransformPart(StreamInfo& info, uint32_t part)
{
    // Null when the info has no controller 0.
    Controller* transform = info.GetController(0);
    return transform != nullptr ? transform->GetSubController(part) : nullptr;
}

// Position and rotation from slots 0 and 1 of the list.
void CopyTransform(StreamInfo& info, const LegacyChannelList& list)
{
    CopyLegacyAxes(TransformPart(info, 0), list, 0);
    CopyLegacyAxes(TransformPart(info, 1), list, 1);
}

// The events of each (slot, controller) pair's slot into that controller.
void CopyEvents(StreamInfo& info, const LegacyChannelList& list,
                std::initializer_list<std::pair<int32_t, uint32_t>> slotToController)
{
    // The pair {2, 1} copies the events of slot 2 into controller 1.
    for (const auto& [slot, controller] : slotToController)
    {
        CopyLegacyEvents(slot, list, info.GetController(controller));
    }
}

// The optional 'Conn' folder of cameras and locators, holding one key-map pair.
KeyMapPair ReadConnections(fs::Chunky& chunky)
{
    // Without the folder the pair stays empty, which later means a camera with no aim target.
    KeyMapPair maps;
    if (NextIsFolder(chunky, "Conn"))
    {
        chunky.ReadFolderChunk("Conn", kPartVersion);
        maps.Load(chunky);
        chunky.PopChunk();
    }
    return maps;
}

// A noise period the current form could not store again refuses the folder.
void CheckNoisePeriods(const LegacyChannelList& list)
{
    // Slot 0 is the position, the only part whose noise the readers convert afterwards; its three
    // axes are sub-indexes 0 to 2.
    for (uint32_t axis = 0; axis < 3; ++axis)
    {
        const LegacyChannelEntry* entry = list.Find(0, axis);
        if (entry == nullptr || !entry->functions)
        {
            continue;
        }
        for (const std::unique_ptr<TimeValueFunction>& function : *entry->functions)
        {
            const auto* noise = dynamic_cast<const FunctionNoise*>(function.get());
            // Refuses infinities as well as NaN.
            if (noise != nullptr && !std::isfinite(noise->period))
            {
                throw fs::Chunky::Exception("older stream: a noise period is not a number");
            }
        }
    }
}

// Needs a stream type built with key maps; it is used for cameras and locators. The maps are
// copied, so the caller's pair may go away afterwards.
template <class StreamT>
std::unique_ptr<Stream> WithKeyMaps(uint32_t id, std::unique_ptr<typename StreamT::Info> info,
                                    const KeyMapPair& maps)
{
    auto stream = std::make_unique<StreamT>(id, std::move(info));
    stream->GetKeyMaps()->CopyFrom(maps);
    return stream;
}

std::unique_ptr<Stream> ReadActor(fs::Chunky& chunky, int32_t* eventIds)
{
    // The folder version decides below whether a designation folder follows the data.
    const uint32_t version = chunky.ReadFolderChunk("ACTR", 1002).GetVersion();
    chunky.ReadDataChunk("DATA", kPartVersion);
    // The integer after the id is read and dropped: it has to be consumed, or the blueprint text
    // would be read from the wrong position.
    const uint32_t id = ReadUInt(chunky);
    (void)ReadUInt(chunky);
    const std::string blueprint = ReadText(chunky);
    const std::string name = ReadText(chunky);
    const bool snap = chunky.GetAdapter().ReadBool();
    const bool remain = chunky.GetAdapter().ReadBool();
    chunky.PopChunk();
    // Stays empty below version 1002, and the info then keeps the designation that CreateDefault
    // gave it.
    std::optional<ActorDesignation> designation;
    if (version >= 1002)
    {
        chunky.ReadFolderChunk("REMN", kPartVersion);
        designation = ReadActorDesignation(chunky);
        chunky.PopChunk();
    }
    LegacyChannelList list;
    ReadLegacyChannels(kActorChannels, list, eventIds, chunky);
    chunky.PopChunk();

    std::unique_ptr<ActorStreamInfo> info = ActorStreamInfo::CreateDefault(name, blueprint);
    info->snap = snap;
    info->remain = remain;
    if (designation)
    {
        info->designation = *designation;
    }
    CopyTransform(*info, list);
    // Animation goes to controller 1, visibility to 2, extra to 3 and custom animation to 4; slots
    // 0 and 1 were handled by CopyTransform.
    CopyEvents(*info, list, {{2, 1}, {3, 2}, {4, 3}, {5, 4}});
    return std::make_unique<ActorStream>(id, std::move(info));
}

std::unique_ptr<Stream> ReadAnimation(fs::Chunky& chunky, int32_t* eventIds)
{
    chunky.ReadFolderChunk("ANIM", 1001);
    chunky.ReadDataChunk("DATA", kPartVersion);
    const uint32_t id = ReadUInt(chunky);
    (void)ReadUInt(chunky);
    const std::string blueprint = ReadText(chunky);
    const std::string name = ReadText(chunky);
    Math::Matrix43f initial;
    // The start transform follows the name inside the data chunk, row by row, so it must be read
    // before the chunk is popped.
    for (auto& row : initial.m)
    {
        for (float& v : row)
        {
            v = ControllerChunks::ReadFinite(chunky.GetAdapter(), "older animation transform");
        }
    }
    chunky.PopChunk();
    LegacyChannelList list;
    ReadLegacyChannels(kAnimationChannels, list, eventIds, chunky);
    chunky.PopChunk();

    std::unique_ptr<AnimationStreamInfo> info =
        AnimationStreamInfo::CreateDefault(name, blueprint, initial);
    // A matrix no rotation fits would give keys the current form refuses to read back.
    if (const auto* transform = dynamic_cast<const TransformController*>(info->GetController(0)))
    {
        // Finite numbers in the file are not enough, because the controllers are derived from the
        // matrix. The check therefore evaluates the finished transform at time 0 and looks at
        // every element.
        Math::Matrix43f start;
        transform->Evaluate(0.0f, start);
        for (const auto& row : start.m)
        {
            for (const float v : row)
            {
                if (!std::isfinite(v))
                {
                    throw fs::Chunky::Exception("older animation stream: no finite transform");
                }
            }
        }
    }
    // The one channel goes to controller 1. There is no CopyTransform here, as this kind's
    // transform comes from the matrix and not from curves.
    CopyEvents(*info, list, {{0, 1}});
    return std::make_unique<AnimationStream>(id, std::move(info));
}

// A curve key of `value` at time 0 with the key's default tangents and modes.
std::unique_ptr<EventCurveKey> MakeDefaultCurveKey(int32_t id, float value)
{
    auto key = std::make_unique<EventCurveKey>(id, 0.0f);
    key->value = value;
    return key;
}

// A key at time 0 added to the curve of (slot, 0) when the list has it.
void AddStartKey(LegacyChannelList& list, int32_t slot, float value, int32_t* eventIds)
{
    // An event id is taken only when the channel exists, so a list without it leaves the counter
    // unchanged.
    if (Channel* channel = list.FindChannel(slot, 0))
    {
        (void)channel->AddKey(MakeDefaultCurveKey(TakeEventId(eventIds), value));
    }
}

// Handles several layouts by folder version: below 1001 the curves stand in a fixed row without a
// channel table, from 1001 they are read through the table, at exactly 1001 the clip planes get a
// start key, and from 1003 function lists follow the connections.
std::unique_ptr<Stream> ReadCamera(fs::Chunky& chunky, int32_t* eventIds)
{
    const uint32_t version = chunky.ReadFolderChunk("CMRA", 1003).GetVersion();
    const uint32_t dataVersion = chunky.ReadDataChunk("DATA", 1001).GetVersion();
    const uint32_t id = ReadUInt(chunky);
    // Data version 1000 has one more integer after the id. It is skipped so that the name is read
    // from the right place; the data version counts separately from the folder version.
    if (dataVersion < 1001)
    {
        (void)ReadUInt(chunky);
    }
    const std::string name = ReadText(chunky);
    chunky.PopChunk();
    LegacyChannelList list;
    if (version >= 1001)
    {
        ReadLegacyChannels(kCameraChannels, list, eventIds, chunky);
        // Gives the near plane 1.0 and the far plane 3600.0 at time 0. Later versions keep just
        // the keys they were read with, and earlier ones have no curves in slots 3 and 4 at all.
        if (version == 1001)
        {
            AddStartKey(list, 3, 1.0f, eventIds);
            AddStartKey(list, 4, 3600.0f, eventIds);
        }
    }
    else
    {
        // Curves in a row: the position axes, the rotation axes, three unused ones and the
        // field of view.
        constexpr std::pair<int32_t, uint32_t> kCurves[] = {
            {0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {-1, 0}, {-1, 0}, {-1, 0}, {2, 0},
        };
        // Ten curves are read. Those marked -1 must be loaded as well, since each load moves the
        // reader on to the next curve; they are then discarded. The last one, {2, 0}, is the field
        // of view.
        for (const auto& [slot, subIndex] : kCurves)
        {
            std::unique_ptr<Channel> curve = MakeLegacyChannel(kEventCurveKey);
            LoadChannel(chunky, *curve, eventIds);
            if (slot >= 0)
            {
                list.Append(slot, subIndex, std::move(curve));
            }
        }
    }
    // The connections stand between the channels and the function lists, so this order must be
    // kept.
    const KeyMapPair maps = ReadConnections(chunky);
    if (version >= 1003)
    {
        ReadLegacyFunctionLists(chunky, kCameraChannels, list);
    }
    chunky.PopChunk();
    // Done before any stream is built, so a bad period ends the load early.
    CheckNoisePeriods(list);

    std::optional<uint32_t> aim;
    // The aim target comes from the second key map. With several targets the first one is taken: a
    // list of 7 and 9 gives 7. A missing or empty list leaves the camera without an aim.
    if (const KeyMap::List* targets = maps.second.Find(NISDictionary().GetKey("aim")))
    {
        if (!targets->empty())
        {
            aim = targets->front();
        }
    }
    // Whether there is an aim decides which kind of rotation controller the info is created with,
    // so the maps have to be read before this.
    std::unique_ptr<CameraStreamInfo> info = CameraStreamInfo::CreateDefault(name, aim.has_value());
    CopyLegacyAxes(TransformPart(*info, 0), list, 0);
    // An aiming camera takes over just one rotation curve, sub-index 2, into the look-at
    // controller's first sub-controller; the curves of sub-indexes 0 and 1 are dropped. If either
    // the look-at controller or the aim is missing, all the rotation axes are copied.
    if (auto* lookAt = dynamic_cast<LookAtController*>(TransformPart(*info, 1)); lookAt && aim)
    {
        lookAt->target = *aim;
        CopyLegacyCurve(1, 2, list, lookAt->GetSubController(0));
    }
    else
    {
        CopyLegacyAxes(TransformPart(*info, 1), list, 1);
    }
    for (uint32_t slot = 2; slot <= 4; ++slot)
    {
        // Each slot moves down by one: 2, the field of view, to controller 1, 3 to controller 2
        // and 4 to controller 3.
        CopyLegacyCurve(static_cast<int32_t>(slot), 0, list, info->GetController(slot - 1));
    }
    // Fetched before the info is moved into the stream, when the local pointer becomes null. The
    // controller itself stays where it is, so the noise can still be converted into it afterwards.
    Controller* position = TransformPart(*info, 0);
    std::unique_ptr<Stream> stream = WithKeyMaps<CameraStream>(id, std::move(info), maps);
    ConvertLegacyNoise(list, position);
    return stream;
}

std::unique_ptr<Stream> ReadLocator(fs::Chunky& chunky, int32_t* eventIds)
{
    const uint32_t version = chunky.ReadFolderChunk("LCAT", 1001).GetVersion();
    chunky.ReadDataChunk("DATA", kPartVersion);
    const uint32_t id = ReadUInt(chunky);
    const std::string name = ReadText(chunky);
    chunky.PopChunk();
    LegacyChannelList list;
    ReadLegacyChannels(kLocatorChannels, list, eventIds, chunky);
    const KeyMapPair maps = ReadConnections(chunky);
    // Version 1000 ends after the optional connections; later ones add the function lists.
    if (version > 1000)
    {
        ReadLegacyFunctionLists(chunky, kLocatorChannels, list);
    }
    chunky.PopChunk();
    CheckNoisePeriods(list);

    std::unique_ptr<LocatorStreamInfo> info = LocatorStreamInfo::CreateDefault(name);
    CopyTransform(*info, list);
    // Taken while info still owns the controllers, for the same reason as in ReadCamera.
    Controller* position = TransformPart(*info, 0);
    std::unique_ptr<Stream> stream = WithKeyMaps<LocatorStream>(id, std::move(info), maps);
    ConvertLegacyNoise(list, position);
    return stream;
}

std::unique_ptr<Stream> ReadEffect(fs::Chunky& chunky, int32_t* eventIds)
{
    chunky.ReadFolderChunk("EFCT", 1001);
    chunky.ReadDataChunk("DATA", kPartVersion);
    // The effect name comes before the id here, while the other readers find the id first.
    const std::string fxName = ReadText(chunky);
    const uint32_t id = ReadUInt(chunky);
    (void)ReadUInt(chunky);
    const std::string name = ReadText(chunky);
    chunky.PopChunk();
    LegacyChannelList list;
    ReadLegacyChannels(kEffectChannels, list, eventIds, chunky);
    chunky.PopChunk();

    std::unique_ptr<EffectStreamInfo> info = EffectStreamInfo::CreateDefault(fxName, name);
    CopyTransform(*info, list);
    // Trigger events go to controller 1 and visibility events to controller 2.
    CopyEvents(*info, list, {{2, 1}, {3, 2}});
    return std::make_unique<EffectStream>(id, std::move(info));
}

std::unique_ptr<Stream> ReadSound(fs::Chunky& chunky, int32_t* eventIds)
{
    // The two versions are used separately: the folder's decides whether channels are read, the
    // data chunk's which fields follow the name.
    const uint32_t version = chunky.ReadFolderChunk("SOND", 1002).GetVersion();
    const uint32_t dataVersion = chunky.ReadDataChunk("DATA", 1002).GetVersion();
    const uint32_t id = ReadUInt(chunky);
    const std::string name = ReadText(chunky);
    // These defaults stand for fields the data chunk lacks. Data version 1000 keeps all three,
    // 1001 replaces the group, and 1002 replaces the fades too.
    std::string group = "Default group";
    float fadeIn = 0.0f;
    float fadeOut = 0.0f;
    if (dataVersion >= 1001)
    {
        group = ReadText(chunky);
    }
    if (dataVersion >= 1002)
    {
        fadeIn = ControllerChunks::ReadFinite(chunky.GetAdapter(), "older sound fade-in");
        fadeOut = ControllerChunks::ReadFinite(chunky.GetAdapter(), "older sound fade-out");
    }
    chunky.PopChunk();
    LegacyChannelList list;
    // For folder versions up to 1001 the list stays empty, so the copying steps below have no
    // channels to draw on.
    if (version > 1001)
    {
        ReadLegacyChannels(kSoundChannels, list, eventIds, chunky);
    }
    chunky.PopChunk();

    std::unique_ptr<SoundStreamInfo> info =
        SoundStreamInfo::CreateDefault(group, name, fadeIn, fadeOut);
    CopyEvents(*info, list, {{0, 0}});
    // Volume is a curve and not a list of events, so it is copied separately, from slot 1 to
    // controller 1.
    CopyLegacyCurve(1, 0, list, info->GetController(1));
    return std::make_unique<SoundStream>(id, std::move(info));
}

// The kinds whose data chunk holds the stream id alone.
template <class StreamT>
std::unique_ptr<Stream> ReadIdOnly(fs::Chunky& chunky, int32_t* eventIds, fs::ChunkId folder,
                                   uint32_t folderVersion, std::span<const LegacyChannelName> table,
                                   std::unique_ptr<typename StreamT::Info> info)
{
    // The caller has already made the default info; if a read throws, the unique_ptr frees it.
    chunky.ReadFolderChunk(folder, folderVersion);
    chunky.ReadDataChunk("DATA", kPartVersion);
    const uint32_t id = ReadUInt(chunky);
    chunky.PopChunk();
    LegacyChannelList list;
    ReadLegacyChannels(table, list, eventIds, chunky);
    chunky.PopChunk();
    for (const LegacyChannelName& row : table)
    {
        // Each kind's rows map slot i to controller i.
        if (row.channelKind == kEventCurveKey)
        {
            // Of the kinds read here only post-process has a curve row, and it is a single curve
            // with sub-index 0.
            CopyLegacyCurve(row.slot, 0, list,
                            info->GetController(static_cast<uint32_t>(row.slot)));
        }
        else
        {
            CopyLegacyEvents(row.slot, list, info->GetController(static_cast<uint32_t>(row.slot)));
        }
    }
    return std::make_unique<StreamT>(id, std::move(info));
}
}  // namespace

// The spans refer to constant tables that last as long as the program, so callers may keep them.
// Atmosphere and movie have no older channels and give an empty span.
std::span<const LegacyChannelName> LegacyChannelNames(StreamKind kind)
{
    switch (kind)
    {
        case StreamKind::Actor:
            return kActorChannels;
        case StreamKind::Animation:
            return kAnimationChannels;
        case StreamKind::Camera:
            return kCameraChannels;
        case StreamKind::CameraCut:
            return kCameraCutChannels;
        case StreamKind::CameraFade:
            return kCameraFadeChannels;
        case StreamKind::Effect:
            return kEffectChannels;
        case StreamKind::Locator:
            return kLocatorChannels;
        case StreamKind::PostProcess:
            return kPostProcessChannels;
        case StreamKind::SimTrigger:
            return kSimTriggerChannels;
        case StreamKind::Sound:
            return kSoundChannels;
        case StreamKind::Atmosphere:
        case StreamKind::Movie:
            break;
    }
    return {};
}

std::unique_ptr<Stream> LoadOlderStream(StreamKind kind, fs::Chunky& chunky, int32_t* eventIds)
{
    if (eventIds == nullptr)
    {
        // Without a counter from the caller, new keys take their ids from the shared one, so the
        // readers below are not handed null.
        eventIds = EventIdCounter::Get();
    }
    switch (kind)
    {
        case StreamKind::Actor:
            return ReadActor(chunky, eventIds);
        case StreamKind::Animation:
            return ReadAnimation(chunky, eventIds);
        case StreamKind::Camera:
            return ReadCamera(chunky, eventIds);
        case StreamKind::CameraCut:
            // The folder id, version and table passed here must describe the same kind as the
            // stream type, as ReadIdOnly applies them without comparing them.
            return ReadIdOnly<CameraCutStream>(chunky, eventIds, "CCUT", 1001, kCameraCutChannels,
                                               CameraCutStreamInfo::CreateDefault());
        case StreamKind::CameraFade:
            return ReadIdOnly<CameraFadeStream>(chunky, eventIds, "FADE", 1001, kCameraFadeChannels,
                                                CameraFadeStreamInfo::CreateDefault());
        case StreamKind::Effect:
            return ReadEffect(chunky, eventIds);
        case StreamKind::Locator:
            return ReadLocator(chunky, eventIds);
        case StreamKind::PostProcess:
            return ReadIdOnly<PostProcessStream>(chunky, eventIds, "POST", 1000,
                                                 kPostProcessChannels,
                                                 PostProcessStreamInfo::CreateDefault());
        case StreamKind::SimTrigger:
            return ReadIdOnly<SimTriggerStream>(chunky, eventIds, "SIMT", 1000, kSimTriggerChannels,
                                                SimTriggerStreamInfo::CreateDefault());
        case StreamKind::Sound:
            return ReadSound(chunky, eventIds);
        case StreamKind::Atmosphere:
        case StreamKind::Movie:
            break;
    }
    // Atmosphere and movie streams have no older reader: the result is null and nothing is taken
    // from the chunky.
    return nullptr;
}
}  // namespace NIS
