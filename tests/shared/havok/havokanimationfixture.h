#pragma once

// Animation data made in code for the animation tests and the fuzz seeds: two groups given out
// of order, key-framed animations, discontinuous and segmented definitions, a rig and matrix
// members; and the bytes our writer makes of it.

#include <cstdint>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "shared/havok/animation/havokanimator.h"

namespace testsupport
{
inline dca::Key K(const char* text)
{
    return dca::GetKey(text);
}

// An animation of `tracks` tracks on bones 0, 1, ... with `frames` keys each: track t of frame f
// turns about y by f * 0.5 radians and sits at (f, t, 0).
inline Havok::Animation MakeAnimation(const char* name, uint32_t tracks, uint32_t frames)
{
    Havok::Animation animation;
    animation.name = K(name);
    animation.length = frames > 1 ? static_cast<float>(frames - 1) / Havok::kKeyFrameRate : 0.0f;
    animation.frameCount = frames;
    for (uint32_t t = 0; t < tracks; ++t) animation.trackToBone.push_back(static_cast<uint16_t>(t));
    const float halfSin[] = {0.0f, 0.24740396f, 0.47942554f, 0.68163876f};
    const float halfCos[] = {1.0f, 0.96891242f, 0.87758256f, 0.73168887f};
    for (uint32_t f = 0; f < frames; ++f)
    {
        for (uint32_t t = 0; t < tracks; ++t)
        {
            Havok::TrackKey key;
            key.rotation = {0.0f, halfSin[f % 4], 0.0f, halfCos[f % 4]};
            key.translation = {static_cast<float>(f), static_cast<float>(t), 0.0f};
            animation.keys.push_back(key);
        }
    }
    return animation;
}

inline void FillSampleAnimator(Havok::HavokAnimator& animator)
{
    Havok::AnimationGroup walk{K("\\walk"), {}};
    walk.animations.push_back(MakeAnimation("stride", 2, 3));
    walk.animations.push_back(MakeAnimation("amble", 1, 2));
    Havok::AnimationGroup idle{K("\\idle"), {}};
    idle.animations.push_back(MakeAnimation("breathe", 3, 4));
    animator.EditGroups() = {walk, idle};
    animator.EditDiscontinuousGroups() = {
        {K("\\walk"), {{K("strideamble"), {{K("stride"), 0.0f}, {K("amble"), 0.5f}}}}}};
    animator.EditSegmentedGroups() = {
        {K("\\idle"), {{K("fidget"), {{K("scratch"), 0.25f}, {K("yawn"), 1.5f}}}}}};
    Dictionary& names = Dictionary::Instance();
    animator.EditRigGroups() = {{K("\\idle"), {names.GetKey("hip"), names.GetKey("knee")}},
                                {K("\\walk"), {names.GetKey("hip")}}};
    animator.EditMatrixMembers() = {names.GetKey("muzzle"), names.GetKey("sight")};
    animator.SortTables();
}

inline std::vector<uint8_t> WriteAnimatorBytes(const Havok::HavokAnimator& animator)
{
    fs::RamStream stream;
    stream.Open(256);
    {
        fs::Chunky chunky(stream);
        Havok::WriteHavokAnimatorChunk(chunky, animator);
    }
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

inline void ReadAnimatorBytes(const std::vector<uint8_t>& bytes, Havok::HavokAnimator& animator)
{
    fs::RamStream stream;
    stream.Attach(bytes.data(), bytes.size());
    fs::Chunky chunky(stream);
    Havok::ReadHavokAnimatorChunk(chunky, "test.model", animator);
}
}  // namespace testsupport
