/*
 * Writes events to chunks and reads them back. A Save opens the event's folder and data chunk
 * through BeginEvent, puts its own fields after the time and closes both again. A Load enters the
 * same chunks, reads the values into locals in the order Save wrote them, pops what it entered,
 * and only then builds the event through MakeLoaded. A refused chunk throws before that point, so
 * it uses up no id. Pushes and pops must balance, or the next event would be handled at the wrong
 * nesting level.
 */
#include "game/nis/nisevents.h"

#include <string>
#include <utility>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/pathutil.h"
#include "game/nis/nisdictionary.h"

namespace NIS
{
namespace
{
// Enters the next chunk (a folder or a data chunk of that id) and answers its version, which
// must lie in [oldest, newest].
uint32_t EnterChunk(fs::Chunky& chunky, bool folder, fs::ChunkId id, uint32_t oldest,
                    uint32_t newest)
{
    // The reader is told only the newest version, so the lower bound is enforced by the check
    // below.
    const fs::Chunky::ChunkHeader header =
        folder ? chunky.ReadFolderChunk(id, newest) : chunky.ReadDataChunk(id, newest);
    const uint32_t version = header.GetVersion();
    if (version < oldest || version > newest)
    {
        throw fs::Chunky::Exception("cinematic event " + id.ToString() + ": unknown version " +
                                    std::to_string(version));
    }
    // Loaders of chunks with several layouts keep this value to choose between them; the others
    // drop it, as their range allows one layout.
    return version;
}

uint32_t EnterFolder(fs::Chunky& chunky, fs::ChunkId id, uint32_t oldest, uint32_t newest)
{
    return EnterChunk(chunky, true, id, oldest, newest);
}

uint32_t EnterData(fs::Chunky& chunky, fs::ChunkId id, uint32_t oldest, uint32_t newest)
{
    return EnterChunk(chunky, false, id, oldest, newest);
}

// Opens an event's folder and data chunk and writes the time.
fs::ByteStreamAdapter& BeginEvent(fs::Chunky& chunky, fs::ChunkId folder, uint32_t folderVersion,
                                  fs::ChunkId data, uint32_t dataVersion, float time)
{
    // The folder must be opened first so that the data chunk lies inside it. Both are still open
    // on return, so the caller owes two pops, either through EndEvent or one at a time when more
    // chunks follow the data.
    chunky.WriteFolderChunk(folder, folderVersion);
    chunky.WriteDataChunk(data, dataVersion);
    chunky.GetAdapter().WriteFloat(time);
    return chunky.GetAdapter();
}

// Closes the data chunk and the folder.
void EndEvent(fs::Chunky& chunky)
{
    // The innermost chunk goes first: this pop closes the data chunk, the next one its folder.
    // Loaders use the same pair to leave the chunks they entered.
    chunky.PopChunk();
    chunky.PopChunk();
}

// Makes the loaded event once its chunk has been read: the id is the counter's next value.
template <class EventT>
std::unique_ptr<EventT> MakeLoaded(int32_t* counter, float time)
{
    // Call this only after the last read that can throw, because taking the id advances the
    // counter.
    return std::make_unique<EventT>(TakeEventId(counter), time);
}

void SaveGradient(fs::ByteStreamAdapter& out, const std::vector<EventFog::GradientKey>& keys)
{
    // The count comes first, then 8 bytes for each key, so three keys take 4 + 3 * 8 = 28 bytes.
    // An empty gradient is just a zero count.
    out.WriteInt32(static_cast<int32_t>(keys.size()));
    for (const EventFog::GradientKey& key : keys)
    {
        out.WriteFloat(key.position);
        out.WriteUInt32(key.colour);
    }
}

std::vector<EventFog::GradientKey> LoadGradient(fs::Chunky& chunky)
{
    // The 8 is the stored size of one key: a 4-byte position and a 4-byte colour. It must change
    // together with the fields SaveGradient writes.
    const uint32_t count = chunky.ReadCount(8, "fog gradient");
    // Checked before the vector is sized, so the allocation is bounded: 64 keys pass, 65 throw.
    if (count > EventFog::kMaxGradientKeys)
    {
        throw fs::Chunky::Exception("cinematic fog gradient: " + std::to_string(count) +
                                    " keys, at most " + std::to_string(EventFog::kMaxGradientKeys));
    }
    std::vector<EventFog::GradientKey> keys(count);
    for (EventFog::GradientKey& key : keys)
    {
        key.position = chunky.GetAdapter().ReadFloat();
        key.colour = chunky.GetAdapter().ReadUInt32();
    }
    return keys;
}
}  // namespace

// --- 2: animation command ---

void EventAnimCmd::Save(fs::Chunky& chunky) const
{
    BeginEvent(chunky, "ANIM", 2000, "HEAD", 2000, GetTime());
    // Closes only HEAD. The command's chunks are written beside it inside the ANIM folder, which
    // the last pop closes.
    chunky.PopChunk();
    WriteRawChunks(command, chunky);
    chunky.PopChunk();
}

std::unique_ptr<Event> EventAnimCmd::Load(fs::Chunky& chunky, int32_t* counter)
{
    EnterFolder(chunky, "ANIM", 2000, 2000);
    EnterData(chunky, "HEAD", 2000, 2000);
    const float time = ReadEventTime(chunky.GetAdapter());
    chunky.PopChunk();
    // HEAD has been popped, so this reads at the folder's level, where Save put the command's
    // chunks.
    RawChunks command = ReadRawChunks(chunky);
    chunky.PopChunk();
    auto event = MakeLoaded<EventAnimCmd>(counter, time);
    event->command = std::move(command);
    // Must follow the move above, since it reads the member. A command that cannot be parsed does
    // not refuse the event: GetCommand answers null, and Save still writes the kept chunks.
    event->ParseCommand();
    return event;
}

void EventAnimCmd::SetCommand(const AnimationCommand& value)
{
    // Both forms are replaced together, because Save writes the chunks while GetCommand answers
    // the parsed value; setting one alone would let them disagree.
    command = {SaveAnimationCommand(value)};
    parsed = value;
}

void EventAnimCmd::ParseCommand()
{
    // Parsed into a local, so a read that fails halfway cannot leave a partly filled command
    // behind.
    AnimationCommand value;
    if (LoadAnimationCommand(command, value))
    {
        parsed = value;
    }
    else
    {
        // Drops the result of an earlier parse, which would no longer match the chunks.
        parsed.reset();
    }
}

// --- 3: camera cut ---

void EventCameraCut::Save(fs::Chunky& chunky) const
{
    BeginEvent(chunky, "CAMC", 2000, "DATA", 2001, GetTime()).WriteString(cameraName);
    EndEvent(chunky);
}

std::unique_ptr<Event> EventCameraCut::Load(fs::Chunky& chunky, int32_t* counter)
{
    EnterFolder(chunky, "CAMC", 2000, 2000);
    const uint32_t version = EnterData(chunky, "DATA", 2000, 2001);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const float time = ReadEventTime(in);
    std::string cameraName;
    // A 2000 chunk holds the time alone; its event keeps an empty camera name.
    if (version > 2000)
    {
        in.ReadString(cameraName);
    }
    EndEvent(chunky);
    auto event = MakeLoaded<EventCameraCut>(counter, time);
    event->cameraName = std::move(cameraName);
    return event;
}

// --- 5: bool ---

void EventBool::Save(fs::Chunky& chunky) const
{
    BeginEvent(chunky, "BOOL", 2000, "DATA", 2000, GetTime()).WriteBool(value);
    EndEvent(chunky);
}

std::unique_ptr<Event> EventBool::Load(fs::Chunky& chunky, int32_t* counter)
{
    EnterFolder(chunky, "BOOL", 2000, 2000);
    EnterData(chunky, "DATA", 2000, 2000);
    const float time = ReadEventTime(chunky.GetAdapter());
    const bool value = chunky.GetAdapter().ReadBool();
    EndEvent(chunky);
    auto event = MakeLoaded<EventBool>(counter, time);
    event->value = value;
    return event;
}

// --- 6: camera fade ---

void EventCameraFade::Save(fs::Chunky& chunky) const
{
    fs::ByteStreamAdapter& out = BeginEvent(chunky, "CAMF", 2000, "DATA", 2001, GetTime());
    out.WriteUInt32(colour);
    out.WriteFloat(duration);
    EndEvent(chunky);
}

std::unique_ptr<Event> EventCameraFade::Load(fs::Chunky& chunky, int32_t* counter)
{
    EnterFolder(chunky, "CAMF", 2000, 2000);
    const uint32_t version = EnterData(chunky, "DATA", 2000, 2001);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const float time = ReadEventTime(in);
    const uint32_t colour = in.ReadUInt32();
    // The extra values lie between the colour and the duration, so they must be read past or the
    // duration would come from the wrong place. A 2000 chunk is time, colour, two floats, duration
    // (20 bytes); a 2001 chunk is time, colour, duration (12 bytes).
    if (version == 2000)
    {
        in.ReadFloat();  // two values the older chunk holds and nothing uses
        in.ReadFloat();
    }
    const float duration = in.ReadFloat();
    EndEvent(chunky);
    auto event = MakeLoaded<EventCameraFade>(counter, time);
    event->colour = colour;
    event->duration = duration;
    return event;
}

// --- 7: trigger ---

void EventTrigger::Save(fs::Chunky& chunky) const
{
    fs::ByteStreamAdapter& out = BeginEvent(chunky, "TRIG", 2000, "DATA", 2003, GetTime());
    out.WriteUInt32(triggerValue);
    out.WriteUInt8(triggerFlag);
    // The order 1, 3, 2 is the order in which the versions added the parameters. Load depends on
    // it, so a new field belongs at the end, with a higher version.
    out.WriteFloat(triggerParam1);
    out.WriteFloat(triggerParam3);
    out.WriteFloat(triggerParam2);
    EndEvent(chunky);
}

std::unique_ptr<Event> EventTrigger::Load(fs::Chunky& chunky, int32_t* counter)
{
    EnterFolder(chunky, "TRIG", 2000, 2000);
    const uint32_t version = EnterData(chunky, "DATA", 2000, 2003);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const float time = ReadEventTime(in);
    // A scratch event supplies the class defaults for whatever the chunk lacks. Its id 0 is never
    // passed on and does not touch the counter. A 2001 chunk, for example, sets triggerParam1 and
    // leaves triggerParam3 at 0 and triggerParam2 at 1.
    EventTrigger read(0, time);
    read.triggerValue = in.ReadUInt32();
    read.triggerFlag = in.ReadUInt8();
    // Each later version added one parameter; absent ones keep their defaults.
    if (version > 2000)
    {
        read.triggerParam1 = in.ReadFloat();
    }
    if (version > 2001)
    {
        read.triggerParam3 = in.ReadFloat();
    }
    if (version > 2002)
    {
        read.triggerParam2 = in.ReadFloat();
    }
    EndEvent(chunky);
    auto event = MakeLoaded<EventTrigger>(counter, time);
    // Copies the trigger's fields only; the id and time are those MakeLoaded gave.
    event->CopyFields(read);
    return event;
}

// --- 8: sound ---

void EventSound::Save(fs::Chunky& chunky) const
{
    fs::ByteStreamAdapter& out = BeginEvent(chunky, "SOND", 2000, "DATA", 2001, GetTime());
    out.WriteString(soundName);
    out.WriteBool(stopWithFade);
    EndEvent(chunky);
}

std::unique_ptr<Event> EventSound::Load(fs::Chunky& chunky, int32_t* counter)
{
    EnterFolder(chunky, "SOND", 2000, 2000);
    const uint32_t version = EnterData(chunky, "DATA", 2000, 2001);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const float time = ReadEventTime(in);
    std::string soundName;
    in.ReadString(soundName, kMaxNameLength);
    // The null extension strips the one in the chunk, so a later Save writes the bare name.
    fs::SetExtension(soundName, nullptr);
    // The version test must stand first: it short-circuits, so nothing is read from a 2000 chunk,
    // which has no such value, and the flag is false.
    const bool stopWithFade = version > 2000 && in.ReadBool();
    EndEvent(chunky);
    auto event = MakeLoaded<EventSound>(counter, time);
    event->soundName = std::move(soundName);
    event->stopWithFade = stopWithFade;
    return event;
}

// --- 9: dialogue ---

void EventDialogue::Save(fs::Chunky& chunky) const
{
    // The folder and its data chunk share one id here, and the time is the only content.
    BeginEvent(chunky, "DIAL", 1000, "DIAL", 1000, GetTime());
    EndEvent(chunky);
}

// --- 10, 13: commands at a group or a locator ---

template <class Derived, int32_t Kind>
void EventCommandsAt<Derived, Kind>::Save(fs::Chunky& chunky) const
{
    // The folder id is all that differs between the two kinds' formats. LoadAs repeats this
    // choice, and the two must stay the same.
    const fs::ChunkId folder = Kind == kEventSimTrigger ? fs::ChunkId("STrg") : fs::ChunkId("PTrg");
    BeginEvent(chunky, folder, 1000, "DATA", 1000, this->GetTime()).WriteString(name);
    // The data chunk is closed first because the command list goes beside it in the folder, not
    // inside it.
    chunky.PopChunk();
    SaveCommandList(commands, chunky);
    chunky.PopChunk();
}

template <class Derived, int32_t Kind>
std::unique_ptr<Event> EventCommandsAt<Derived, Kind>::LoadAs(fs::Chunky& chunky, int32_t* counter)
{
    const fs::ChunkId folder = Kind == kEventSimTrigger ? fs::ChunkId("STrg") : fs::ChunkId("PTrg");
    EnterFolder(chunky, folder, 1000, 1000);
    EnterData(chunky, "DATA", 1000, 1000);
    const float time = ReadEventTime(chunky.GetAdapter());
    std::string name;
    chunky.GetAdapter().ReadString(name);
    chunky.PopChunk();
    CommandList commands;
    LoadCommandList(commands, chunky);
    chunky.PopChunk();
    // Builds the concrete class rather than this template, as CopyFrom and Clone cast the event to
    // Derived.
    auto event = MakeLoaded<Derived>(counter, time);
    event->name = std::move(name);
    event->commands = std::move(commands);
    return event;
}

// The template's members are defined in this source file while the header's inline Load functions
// call LoadAs, so without these instantiations other users would fail to link. A further kind
// needs its own line here.
template class EventCommandsAt<EventSimTrigger, kEventSimTrigger>;
template class EventCommandsAt<EventSimPointTrigger, kEventSimPointTrigger>;

// --- 11: key and value ---

EventKeyValue::EventKeyValue(int32_t id, float time)
    : EventOf(id, time), key(NISDictionary().GetKey("empty")), value(key)
{
}

void EventKeyValue::Save(fs::Chunky& chunky) const
{
    fs::ByteStreamAdapter& out = BeginEvent(chunky, "KVAL", 2000, "DATA", 2000, GetTime());
    // The texts are saved, not the keys, so the chunk does not depend on the key values of the
    // running dictionary.
    out.WriteString(NISDictionary().GetString(key));
    out.WriteString(NISDictionary().GetString(value));
    EndEvent(chunky);
}

std::unique_ptr<Event> EventKeyValue::Load(fs::Chunky& chunky, int32_t* counter)
{
    EnterFolder(chunky, "KVAL", 2000, 2000);
    EnterData(chunky, "DATA", 2000, 2000);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const float time = ReadEventTime(in);
    std::string key;
    std::string value;
    in.ReadString(key);
    in.ReadString(value);
    EndEvent(chunky);
    auto event = MakeLoaded<EventKeyValue>(counter, time);
    // Looked up after both chunks are closed, so a chunk that fails to read adds nothing to the
    // dictionary. It must be the dictionary Save asks for the texts.
    event->key = NISDictionary().GetKey(key);
    event->value = NISDictionary().GetKey(value);
    return event;
}

// --- 12: camera cards ---

void EventCameraCard::Save(fs::Chunky& chunky) const
{
    // The card count goes into the data chunk and the cards into a CRDS folder next to it. That
    // folder is written even when there are no cards, since Load enters it regardless.
    BeginEvent(chunky, "CARD", 2000, "DATA", 2001, GetTime())
        .WriteInt32(static_cast<int32_t>(cards.size()));
    chunky.PopChunk();
    chunky.WriteFolderChunk("CRDS", 1000);
    for (const CameraCard& card : cards)
    {
        WriteCameraCard(card, chunky);
    }
    chunky.PopChunk();
    chunky.PopChunk();
}

std::unique_ptr<Event> EventCameraCard::Load(fs::Chunky& chunky, int32_t* counter)
{
    EnterFolder(chunky, "CARD", 2000, 2000);
    // Both versions are read the same way, so the answer is not kept.
    EnterData(chunky, "DATA", 2000, 2001);
    const float time = ReadEventTime(chunky.GetAdapter());
    const int32_t count = chunky.GetAdapter().ReadInt32();
    // The count is stored signed. A negative one is refused here, as the loop below would
    // otherwise take it for an empty list; zero is valid.
    if (count < 0)
    {
        throw fs::Chunky::Exception("camera card event: negative card count");
    }
    chunky.PopChunk();
    EnterFolder(chunky, "CRDS", 1000, 1000);
    // Every card is a chunk of its own, so a count the folder cannot back ends at the first
    // missing one with the reader's exception; nothing is sized from the count.
    std::vector<CameraCard> cards;
    for (int32_t i = 0; i < count; ++i)
    {
        CameraCard card;
        // A card the reader answers false for is left out without refusing the event. With a count
        // of 3 and one such card, the event holds 2, and its next Save writes 2.
        if (ReadCameraCard(card, chunky))
        {
            cards.push_back(std::move(card));
        }
    }
    // Leaves CRDS, then the CARD folder.
    chunky.PopChunk();
    chunky.PopChunk();
    auto event = MakeLoaded<EventCameraCard>(counter, time);
    event->cards = std::move(cards);
    return event;
}

// --- 14: script text ---

void EventVesk::Save(fs::Chunky& chunky) const
{
    BeginEvent(chunky, "Vesk", 1000, "DATA", 1000, GetTime()).WriteString(functionName);
    EndEvent(chunky);
}

std::unique_ptr<Event> EventVesk::Load(fs::Chunky& chunky, int32_t* counter)
{
    EnterFolder(chunky, "Vesk", 1000, 1000);
    EnterData(chunky, "DATA", 1000, 1000);
    const float time = ReadEventTime(chunky.GetAdapter());
    std::string functionName;
    chunky.GetAdapter().ReadString(functionName);
    EndEvent(chunky);
    auto event = MakeLoaded<EventVesk>(counter, time);
    event->functionName = std::move(functionName);
    return event;
}

// --- 15: explosion ---

void EventExplosion::Save(fs::Chunky& chunky) const
{
    fs::ByteStreamAdapter& out = BeginEvent(chunky, "Expl", 1001, "DATA", 1001, GetTime());
    out.WriteString(name);
    out.WriteFloat(explosionValue);
    // Closes the data chunk so that the commands become its neighbours in the folder.
    chunky.PopChunk();
    SaveCommandList(commands, chunky);
    chunky.PopChunk();
}

std::unique_ptr<Event> EventExplosion::Load(fs::Chunky& chunky, int32_t* counter)
{
    // The two versions are tested separately: the folder's tells whether a command list follows
    // the data, the data chunk's whether the two extra floats are present.
    const uint32_t folderVersion = EnterFolder(chunky, "Expl", 1000, 1001);
    const uint32_t dataVersion = EnterData(chunky, "DATA", 1000, 1001);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const float time = ReadEventTime(in);
    std::string name;
    in.ReadString(name);
    const float explosionValue = in.ReadFloat();
    if (dataVersion == 1000)
    {
        in.ReadFloat();  // two values the older chunk holds and nothing uses
        in.ReadFloat();
    }
    chunky.PopChunk();
    CommandList commands;
    // A 1000 folder has no command list, so trying to read one would fail; the event then has no
    // commands.
    if (folderVersion > 1000)
    {
        LoadCommandList(commands, chunky);
    }
    chunky.PopChunk();
    auto event = MakeLoaded<EventExplosion>(counter, time);
    event->name = std::move(name);
    event->explosionValue = explosionValue;
    event->commands = std::move(commands);
    return event;
}

// --- 16: animation ---

void EventAnimation::Save(fs::Chunky& chunky) const
{
    fs::ByteStreamAdapter& out = BeginEvent(chunky, "MOTN", 2000, "DATA", 2001, GetTime());
    // This name belongs to the process-wide dictionary, unlike the texts of a key-value event, so
    // Load must make its key there too.
    out.WriteString(std::string(Dictionary::Instance().GetString(motionName)));
    out.WriteUInt32(motionMode);
    out.WriteString(modelName);
    out.WriteFloat(motionParam1);
    out.WriteFloat(motionParam2);
    EndEvent(chunky);
}

std::unique_ptr<Event> EventAnimation::Load(fs::Chunky& chunky, int32_t* counter)
{
    EnterFolder(chunky, "MOTN", 2000, 2000);
    const uint32_t version = EnterData(chunky, "DATA", 2000, 2001);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const float time = ReadEventTime(in);
    std::string motionName;
    in.ReadString(motionName);
    const uint32_t motionMode = in.ReadUInt32();
    std::string modelName;
    in.ReadString(modelName, kMaxModelNameLength);
    // The older chunk may end after the model; its parameters then keep their defaults.
    float motionParam1 = 0.0f;
    float motionParam2 = 0.0f;
    // The 8 is the size of the two floats, which are taken together or not at all: a 2000 chunk
    // with 4 bytes left keeps both at 0. A 2001 chunk must hold them, so its reads are made
    // without asking.
    if (version > 2000 || chunky.GetStream().Remaining() >= 8)
    {
        motionParam1 = in.ReadFloat();
        motionParam2 = in.ReadFloat();
    }
    EndEvent(chunky);
    auto event = MakeLoaded<EventAnimation>(counter, time);
    event->motionName = Dictionary::Instance().GetKey(motionName);
    event->motionMode = motionMode;
    event->modelName = std::move(modelName);
    event->motionParam1 = motionParam1;
    event->motionParam2 = motionParam2;
    return event;
}

// --- 17: movie ---

void EventMovie::Save(fs::Chunky& chunky) const
{
    BeginEvent(chunky, "MOVI", 1000, "DATA", 1000, GetTime()).WriteInt32(movieAction);
    EndEvent(chunky);
}

std::unique_ptr<Event> EventMovie::Load(fs::Chunky& chunky, int32_t* counter)
{
    EnterFolder(chunky, "MOVI", 1000, 1000);
    EnterData(chunky, "DATA", 1000, 1000);
    const float time = ReadEventTime(chunky.GetAdapter());
    const int32_t movieAction = chunky.GetAdapter().ReadInt32();
    EndEvent(chunky);
    auto event = MakeLoaded<EventMovie>(counter, time);
    event->movieAction = movieAction;
    return event;
}

// --- 18: fog ---

void EventFog::Save(fs::Chunky& chunky) const
{
    fs::ByteStreamAdapter& out = BeginEvent(chunky, "EFOG", 1000, "DATA", 1000, GetTime());
    // Nothing in the chunk labels the gradients; only their order tells them apart, so Load must
    // read A first.
    SaveGradient(out, gradientA);
    SaveGradient(out, gradientB);
    EndEvent(chunky);
}

std::unique_ptr<Event> EventFog::Load(fs::Chunky& chunky, int32_t* counter)
{
    EnterFolder(chunky, "EFOG", 1000, 1000);
    EnterData(chunky, "DATA", 1000, 1000);
    const float time = ReadEventTime(chunky.GetAdapter());
    std::vector<GradientKey> gradientA = LoadGradient(chunky);
    // Starts right after the last key of the first gradient, each having its own count. If this
    // one is too long the whole event is refused, even though the first was read.
    std::vector<GradientKey> gradientB = LoadGradient(chunky);
    EndEvent(chunky);
    auto event = MakeLoaded<EventFog>(counter, time);
    event->gradientA = std::move(gradientA);
    event->gradientB = std::move(gradientB);
    return event;
}
}  // namespace NIS
