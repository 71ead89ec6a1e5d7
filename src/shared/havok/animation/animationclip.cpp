/*
 * Turns clips and animation archives into chunk-file bytes and back. Writers open nested chunks on
 * a memory stream, pop each one, then copy the stream's buffer out. Readers peek at each header,
 * branch on its id and skip what they do not use, so unknown chunks do no harm. Inside a container
 * the bindings must come before the animations, because each animation takes its track map from
 * them while it is read. A clip is built in a local object and handed over once its outer folder
 * is closed, whereas an archive keeps the entries of the chunks finished before an error.
 */
#include "shared/havok/animation/animationclip.h"

#include <stdexcept>
#include <string_view>

#include "engine/filesystem/bytestreamvector.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"

namespace Havok
{
namespace
{
constexpr fs::ChunkId kClipId = fs::ChunkId("CLIP");
constexpr fs::ChunkId kEnvironmentId = fs::ChunkId("ENVI");
constexpr fs::ChunkId kContainerId = fs::ChunkId("ANCT");
constexpr fs::ChunkId kSkeletonsId = fs::ChunkId("SKEL");
constexpr fs::ChunkId kBindingsId = fs::ChunkId("BIND");
constexpr fs::ChunkId kAnimationsId = fs::ChunkId("ANIM");
constexpr fs::ChunkId kArchiveId = fs::ChunkId("HAAS");
constexpr fs::ChunkId kArchiveChunkId = fs::ChunkId("HAWS");
constexpr uint32_t kVersion = 1;

// The item sizes below are minimums handed to ReadCount, which checks a stored count against the
// bytes left before anything is resized. An empty string still costs its 4-byte length.
constexpr uint64_t kStringBytes = 4;
// 4 + 4 + 40 = 48 bytes: an empty name, the parent index, and ten floats for translation (3),
// rotation (4) and scale (3).
constexpr uint64_t kBoneBytes = kStringBytes + 4 + 10 * 4;
// 28 bytes: four rotation floats and three translation floats. Unlike a bone's reference
// transform, a key stores no scale.
constexpr uint64_t kKeyBytes = 7 * 4;

[[noreturn]] void Fail(const std::string& what)
{
    throw std::runtime_error("clip file: " + what);
}

// The limit counts the bytes of the text without a terminator, which is why callers with a fixed
// name buffer pass its size minus one. The check comes after the string has been read.
std::string Name(fs::Chunky& chunky, size_t limit)
{
    std::string text;
    chunky.GetAdapter().ReadString(text);
    if (text.size() > limit)
        Fail("a name is longer than " + std::to_string(limit) + " bytes");
    return text;
}

void ReadSkeletons(fs::Chunky& chunky, ClipFile& clip)
{
    chunky.ReadDataChunk(kSkeletonsId, kVersion);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    // The smallest skeleton is its bone count alone, 4 bytes.
    clip.skeletons.resize(chunky.ReadCount(4, "skeletons"));
    for (ClipSkeleton& skeleton : clip.skeletons)
    {
        const uint32_t bones = chunky.ReadCount(kBoneBytes, "bones");
        if (bones > kMaxClipBones)
            Fail("too many bones");
        skeleton.boneNames.resize(bones);
        skeleton.parents.resize(bones);
        skeleton.reference.resize(bones);
        for (uint32_t i = 0; i < bones; ++i)
        {
            skeleton.boneNames[i] = Name(chunky, kHavokNameBuffer - 1);
            const int32_t parent = in.ReadInt32();
            // Bone 0 can have no parent but -1, and bone 3 accepts -1 to 2. Parents therefore
            // precede their children and cannot form a loop, so one forward pass can build the
            // whole hierarchy. The bone limit above keeps the cast of i in range.
            if (parent < -1 || parent >= static_cast<int32_t>(i))
                Fail("a bone's parent does not come before it");
            skeleton.parents[i] = parent;
            BoneTransform& t = skeleton.reference[i];
            t.translation = fs::ReadVector3<Math::Vector3f>(in);
            t.rotation.x = in.ReadFloat();
            t.rotation.y = in.ReadFloat();
            t.rotation.z = in.ReadFloat();
            t.rotation.w = in.ReadFloat();
            t.scale = fs::ReadVector3<Math::Vector3f>(in);
        }
    }
    chunky.PopChunk();
}

void ReadBindings(fs::Chunky& chunky, ClipFile& clip)
{
    chunky.ReadDataChunk(kBindingsId, kVersion);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    clip.bindings.resize(chunky.ReadCount(4, "bindings"));
    for (std::vector<uint16_t>& binding : clip.bindings)
    {
        // The bone indices are stored unchecked at this point, since the skeleton chunk may still
        // follow; ReadContainer tests them once all chunks are in.
        binding.resize(chunky.ReadCount(2, "binding tracks"));
        for (uint16_t& bone : binding) bone = in.ReadUInt16();
    }
    chunky.PopChunk();
}

void ReadAnimations(fs::Chunky& chunky, ClipFile& clip)
{
    chunky.ReadDataChunk(kAnimationsId, kVersion);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    // 16 bytes at least: an empty name, the length, the track count and the frame count.
    clip.animations.resize(chunky.ReadCount(kStringBytes + 12, "animations"));
    // Spare bindings are accepted, but each animation needs its own. If this chunk comes before
    // the bindings, the list is still empty and a single animation is enough to fail here.
    if (clip.animations.size() > clip.bindings.size())
        Fail("an animation has no binding");
    for (size_t a = 0; a < clip.animations.size(); ++a)
    {
        Animation& animation = clip.animations[a];
        animation.name = dca::GetKey(std::string_view(Name(chunky, kHavokNameBuffer - 1)));
        animation.length = in.ReadFloat();
        const uint32_t tracks = in.ReadUInt32();
        // The track count is stored twice in the file, here and as the binding's size. The two
        // must agree, because the keys are laid out by this count and played through the binding's
        // map.
        if (tracks != clip.bindings[a].size())
            Fail("an animation's tracks do not match its binding");
        animation.trackToBone = clip.bindings[a];
        // One frame costs one key per track, so 20 tracks need 560 bytes a frame and the frame
        // count is bounded by that. With no tracks a frame has no bytes to check against, and the
        // stored number is taken as it is.
        animation.frameCount =
            tracks > 0 ? chunky.ReadCount(tracks * kKeyBytes, "frames") : in.ReadUInt32();
        // The cast widens the product before it is formed. 30 frames of 20 tracks give 600 keys;
        // no tracks give none, whatever the frame count.
        animation.keys.resize(static_cast<size_t>(animation.frameCount) * tracks);
        for (TrackKey& key : animation.keys)
        {
            key.rotation.x = in.ReadFloat();
            key.rotation.y = in.ReadFloat();
            key.rotation.z = in.ReadFloat();
            key.rotation.w = in.ReadFloat();
            key.translation = fs::ReadVector3<Math::Vector3f>(in);
        }
    }
    chunky.PopChunk();
}

// Reads the data chunks of the container in any order; each kind at most once.
void ReadContainer(fs::Chunky& chunky, ClipFile& clip)
{
    chunky.ReadFolderChunk(kContainerId, kVersion);
    clip.hasContainer = true;
    bool haveSkeletons = false;
    bool haveBindings = false;
    bool haveAnimations = false;
    fs::Chunky::ChunkHeader header;
    // The three flags let the first chunk of each kind through. A repeat falls to the last branch
    // and is skipped, so it cannot overwrite data that is already in use.
    while (chunky.PeekNextChunk(header))
    {
        if (header.GetId() == kSkeletonsId && !haveSkeletons)
        {
            ReadSkeletons(chunky, clip);
            haveSkeletons = true;
        }
        else if (header.GetId() == kBindingsId && !haveBindings && !haveAnimations)
        {
            // Reached only while no animations have been read. They copy their track maps from the
            // bindings, so a later change here would leave the two out of step.
            ReadBindings(chunky, clip);
            haveBindings = true;
        }
        else if (header.GetId() == kAnimationsId && !haveAnimations)
        {
            ReadAnimations(chunky, clip);
            haveAnimations = true;
        }
        else
        {
            chunky.SkipNextChunk();
        }
    }
    chunky.PopChunk();
    // Every binding's bones lie in the first skeleton.
    const uint32_t bones = clip.skeletons.empty() ? 0 : clip.skeletons[0].GetBoneCount();
    for (const std::vector<uint16_t>& binding : clip.bindings)
    {
        for (uint16_t bone : binding)
        {
            // Checked after the loop because the chunk order is not fixed until then. With 40
            // bones the highest index accepted is 39. A container without skeletons skips the
            // check and keeps its indices as stored.
            if (!clip.skeletons.empty() && bone >= bones)
                Fail("a binding names a bone the skeleton does not have");
        }
    }
}
}  // namespace

std::vector<uint8_t> WriteClipFile(const ClipFile& clip)
{
    fs::RamStream stream;
    stream.Open(256);
    {
        // The inner scope ends the chunk writer before the stream's buffer is copied out below.
        fs::Chunky chunky(stream);
        chunky.WriteFolderChunk(kClipId, kVersion);
        // An empty environment gets no chunk at all, and the reader then leaves its list empty.
        if (!clip.environment.empty())
        {
            chunky.WriteDataChunk(kEnvironmentId, kVersion);
            fs::ByteStreamAdapter& out = chunky.GetAdapter();
            out.WriteUInt32(static_cast<uint32_t>(clip.environment.size()));
            for (const ClipVariable& variable : clip.environment)
            {
                out.WriteString(std::string_view(variable.name));
                out.WriteString(std::string_view(variable.value));
            }
            chunky.PopChunk();
        }
        // Without the flag the skeletons, bindings and animations are left out, even if the
        // vectors hold something.
        if (clip.hasContainer)
        {
            chunky.WriteFolderChunk(kContainerId, kVersion);
            chunky.WriteDataChunk(kSkeletonsId, kVersion);
            fs::ByteStreamAdapter& out = chunky.GetAdapter();
            out.WriteUInt32(static_cast<uint32_t>(clip.skeletons.size()));
            for (const ClipSkeleton& skeleton : clip.skeletons)
            {
                out.WriteUInt32(skeleton.GetBoneCount());
                for (uint32_t i = 0; i < skeleton.GetBoneCount(); ++i)
                {
                    out.WriteString(std::string_view(skeleton.boneNames[i]));
                    // The checked access throws std::out_of_range when parents or reference is
                    // shorter than the bone count, instead of writing values from past the end.
                    out.WriteInt32(skeleton.parents.at(i));
                    const BoneTransform& t = skeleton.reference.at(i);
                    fs::WriteVector3(out, t.translation);
                    out.WriteFloat(t.rotation.x);
                    out.WriteFloat(t.rotation.y);
                    out.WriteFloat(t.rotation.z);
                    out.WriteFloat(t.rotation.w);
                    fs::WriteVector3(out, t.scale);
                }
            }
            chunky.PopChunk();

            // Must stay ahead of the animation chunk, since ReadAnimations looks its bindings up
            // as it goes.
            chunky.WriteDataChunk(kBindingsId, kVersion);
            out.WriteUInt32(static_cast<uint32_t>(clip.bindings.size()));
            for (const std::vector<uint16_t>& binding : clip.bindings)
            {
                out.WriteUInt32(static_cast<uint32_t>(binding.size()));
                for (uint16_t bone : binding) out.WriteUInt16(bone);
            }
            chunky.PopChunk();

            chunky.WriteDataChunk(kAnimationsId, kVersion);
            out.WriteUInt32(static_cast<uint32_t>(clip.animations.size()));
            for (size_t a = 0; a < clip.animations.size(); ++a)
            {
                const Animation& animation = clip.animations[a];
                // The binding decides the track count; the animation's own trackToBone is not
                // consulted. An animation past the last binding is written with 0 tracks and no
                // keys.
                const uint32_t tracks =
                    a < clip.bindings.size() ? static_cast<uint32_t>(clip.bindings[a].size()) : 0;
                out.WriteString(std::string_view(dca::GetString(animation.name)));
                out.WriteFloat(animation.length);
                out.WriteUInt32(tracks);
                out.WriteUInt32(animation.frameCount);
                const size_t keys = static_cast<size_t>(animation.frameCount) * tracks;
                for (size_t k = 0; k < keys; ++k)
                {
                    // The reader expects exactly frames times tracks keys. Missing ones are filled
                    // with a default key and surplus ones dropped: 10 frames of 3 tracks write 30
                    // keys even if the vector holds 28 or 35.
                    const TrackKey key = k < animation.keys.size() ? animation.keys[k] : TrackKey{};
                    out.WriteFloat(key.rotation.x);
                    out.WriteFloat(key.rotation.y);
                    out.WriteFloat(key.rotation.z);
                    out.WriteFloat(key.rotation.w);
                    fs::WriteVector3(out, key.translation);
                }
            }
            chunky.PopChunk();
            // The first pop closed the animation chunk; this one closes the container folder.
            chunky.PopChunk();
        }
        chunky.PopChunk();
    }
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

bool ReadClipFile(const uint8_t* bytes, size_t size, ClipFile& clip)
{
    // Cleared before anything can fail, so both a false return and an exception leave the caller
    // with an empty clip.
    clip = ClipFile{};
    fs::RamStream stream;
    stream.Attach(bytes, size);
    fs::Chunky chunky(stream);
    fs::Chunky::ChunkHeader header;
    if (!chunky.FindNextChunk(kClipId, &header) || !header.IsFolder())
        return false;
    ClipFile fresh;
    chunky.ReadFolderChunk(kClipId, kVersion);
    while (chunky.PeekNextChunk(header))
    {
        if (header.GetId() == kEnvironmentId && !header.IsFolder())
        {
            chunky.ReadDataChunk(kEnvironmentId, kVersion);
            // A variable is two strings, so at least 8 bytes.
            fresh.environment.resize(chunky.ReadCount(2 * kStringBytes, "variables"));
            for (ClipVariable& variable : fresh.environment)
            {
                variable.name = Name(chunky, kHavokNameBuffer - 1);
                // The value has no length limit of its own, unlike the name.
                chunky.GetAdapter().ReadString(variable.value);
            }
            chunky.PopChunk();
        }
        else if (header.GetId() == kContainerId && header.IsFolder() && !fresh.hasContainer)
        {
            // The first container is the one read; further ones are skipped.
            ReadContainer(chunky, fresh);
        }
        else
        {
            chunky.SkipNextChunk();
        }
    }
    chunky.PopChunk();
    // Reached after the outer folder has closed, so the caller does not see a half-read clip.
    clip = std::move(fresh);
    return true;
}

// A linear search in which the first of several equal names wins. The pointer refers into the clip
// and lasts only as long as its environment is left unchanged.
const std::string* FindClipVariable(const ClipFile& clip, const std::string& name)
{
    for (const ClipVariable& variable : clip.environment)
    {
        if (variable.name == name)
            return &variable.value;
    }
    return nullptr;
}

std::vector<uint8_t> WriteAnimationArchive(const std::vector<std::vector<ArchiveEntry>>& chunks)
{
    fs::RamStream stream;
    stream.Open(256);
    {
        fs::Chunky chunky(stream);
        chunky.WriteFolderChunk(kArchiveId, kVersion);
        for (const std::vector<ArchiveEntry>& entries : chunks)
        {
            chunky.WriteDataChunk(kArchiveChunkId, kVersion);
            fs::ByteStreamAdapter& out = chunky.GetAdapter();
            out.WriteUInt32(static_cast<uint32_t>(entries.size()));
            // All names of a chunk come first, then all images in the same order. The reader pairs
            // them by position, so both loops must walk the entries alike.
            for (const ArchiveEntry& entry : entries) out.WriteString(std::string_view(entry.name));
            for (const ArchiveEntry& entry : entries)
            {
                out.WriteUInt32(static_cast<uint32_t>(entry.image.size()));
                out.WriteBytes(entry.image.data(), entry.image.size());
            }
            chunky.PopChunk();
        }
        chunky.PopChunk();
    }
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

std::vector<ArchiveEntry> ReadAnimationArchiveEntries(const uint8_t* bytes, size_t size,
                                                      std::string* error)
{
    // Declared outside the try block so that the entries gathered before an exception are still
    // returned.
    std::vector<ArchiveEntry> all;
    try
    {
        fs::RamStream stream;
        stream.Attach(bytes, size);
        fs::Chunky chunky(stream);
        chunky.ReadFolderChunk(kArchiveId, kVersion);
        fs::Chunky::ChunkHeader header;
        while (chunky.PeekNextChunk(header))
        {
            if (header.GetId() != kArchiveChunkId || header.IsFolder())
            {
                chunky.SkipNextChunk();
                continue;
            }
            chunky.ReadDataChunk(kArchiveChunkId, kVersion);
            fs::ByteStreamAdapter& in = chunky.GetAdapter();
            // A name takes 4 bytes at least and its image's size 4 more.
            std::vector<ArchiveEntry> entries(chunky.ReadCount(2 * kStringBytes, "entries"));
            for (ArchiveEntry& entry : entries) entry.name = Name(chunky, kMaxArchiveEntryName);
            for (ArchiveEntry& entry : entries)
            {
                // With a 1-byte item the count is the image's size, checked against the bytes left
                // before the buffer is allocated. Zero gives an empty image.
                entry.image.resize(chunky.ReadCount(1, "image bytes"));
                in.ReadBytes(entry.image.data(), entry.image.size());
            }
            chunky.PopChunk();
            // Entries join the result after their chunk has been read to its end. If the second of
            // three chunks is damaged, the first one's entries are returned and none of the
            // second's, not even those already complete.
            for (ArchiveEntry& entry : entries) all.push_back(std::move(entry));
        }
        chunky.PopChunk();
    }
    catch (const std::exception& e)
    {
        // The string is written on failure alone; otherwise it keeps what the caller put in it.
        if (error != nullptr)
            *error = e.what();
    }
    return all;
}
}  // namespace Havok
