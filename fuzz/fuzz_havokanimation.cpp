// Fuzz target: the animation data reader ('HAVA') over arbitrary bytes. Bad input may only raise
// the stream or chunk exceptions, or the reader's own error, which counts as refused; what the
// reader accepts saves, loads and saves to the same bytes once settled (the reader sorts the
// tables and drops repeated keys), and every track maps to a stored key.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include "chunkroundtrip.h"
#include "engine/filesystem/chunky.h"
#include "shared/havok/animation/havokanimator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
std::unique_ptr<Havok::HavokAnimator> Load(fs::Chunky& chunky)
{
    auto animator = std::make_unique<Havok::HavokAnimator>("fuzz");
    try
    {
        Havok::ReadHavokAnimatorChunk(chunky, "fuzz", *animator);
    }
    catch (const fs::ByteStream::Exception&)
    {
        throw;
    }
    catch (const std::runtime_error&)
    {
        return nullptr;
    }
    return animator;
}

void Save(const Havok::HavokAnimator& animator, fs::Chunky& chunky)
{
    Havok::WriteHavokAnimatorChunk(chunky, animator);
}

bool Complete(const Havok::HavokAnimator& animator)
{
    for (const Havok::AnimationGroup& group : animator.GetGroups())
    {
        for (const Havok::Animation& animation : group.animations)
        {
            if (animation.keys.size() !=
                static_cast<size_t>(animation.frameCount) * animation.GetTrackCount())
                return false;
        }
    }
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzsupport::RoundTrip(data, size, Load, Save, Complete, 2);
}
