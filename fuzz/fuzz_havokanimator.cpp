// Fuzz target: the animation-asset readers over arbitrary bytes: the compiled archive (read
// into an animator, so its clip entries go through the clip checks and start times), the clip
// file, and the model file's 'HAVA' chunk with its ragdoll records. Bad input may only be
// refused (an exception of the readers, or content messages for the archive); a clip the
// reader accepts writes, reads and writes to the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/resource/warehouse.h"
#include "shared/havok/animation/animationclip.h"
#include "shared/havok/animation/havokanimatorload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
void Archive(const uint8_t* data, size_t size)
{
    Inv::Warehouse warehouse;
    Havok::HavokAnimator animator("fuzz");
    Havok::ReadHavokAnimationArchive(data, size, "art\\fuzz", animator, warehouse);
    for (const Havok::AnimationGroup& group : animator.GetGroups())
    {
        for (const Havok::Animation& animation : group.animations)
        {
            for (uint16_t bone : animation.trackToBone)
            {
                if (bone >= group.skeleton.GetBoneCount())
                    std::abort();
            }
        }
    }
}

void Clip(const uint8_t* data, size_t size)
{
    Havok::ClipFile clip;
    try
    {
        if (!Havok::ReadClipFile(data, size, clip))
            return;
    }
    catch (const std::exception&)
    {
        return;
    }
    const std::vector<uint8_t> once = Havok::WriteClipFile(clip);
    Havok::ClipFile again;
    if (!Havok::ReadClipFile(once.data(), once.size(), again) ||
        Havok::WriteClipFile(again) != once)
        std::abort();
}

void ModelChunk(const uint8_t* data, size_t size)
{
    fs::RamStream stream;
    if (!stream.Attach(data, size))
        return;
    Inv::Warehouse warehouse;
    Havok::HavokAnimator animator("fuzz");
    try
    {
        fs::Chunky chunky(stream);
        Havok::ReadModelHavokAnimationChunk(chunky, "DATA:art\\fuzz.model", animator, warehouse);
    }
    catch (const std::exception&)
    {
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Archive(data, size);
    Clip(data, size);
    ModelChunk(data, size);
    return 0;
}
