#pragma once

// Clip files and archives made in code for the animation-asset tests and the fuzz seeds: a
// chain skeleton, clips of a few animations on it, and the archive of some clips.

#include <cstdint>
#include <string>
#include <vector>

#include "havokanimationfixture.h"
#include "shared/havok/animation/animationclip.h"

namespace testsupport
{
// Bones named by `names`, each the child of the one before, one unit above it.
inline Havok::ClipSkeleton ChainSkeleton(const std::vector<std::string>& names)
{
    Havok::ClipSkeleton skeleton;
    for (size_t i = 0; i < names.size(); ++i)
    {
        skeleton.boneNames.push_back(names[i]);
        skeleton.parents.push_back(static_cast<int32_t>(i) - 1);
        Havok::BoneTransform t;
        t.translation = {0.0f, 1.0f, 0.0f};
        skeleton.reference.push_back(t);
    }
    return skeleton;
}

// A clip on `bones` with `animations` animations of all its bones; animation i has i + 2
// frames, so each is told apart by its length. `startTimes` (when not empty) becomes the
// environment's "startTimes".
inline Havok::ClipFile MakeClip(const std::vector<std::string>& bones, uint32_t animations,
                                const std::string& startTimes = {})
{
    Havok::ClipFile clip;
    if (!startTimes.empty())
        clip.environment.push_back({"startTimes", startTimes});
    clip.environment.push_back({"exporter", "ours"});
    clip.hasContainer = true;
    clip.skeletons.push_back(ChainSkeleton(bones));
    for (uint32_t i = 0; i < animations; ++i)
    {
        Havok::Animation animation = MakeAnimation(("take" + std::to_string(i)).c_str(),
                                                   static_cast<uint32_t>(bones.size()), i + 2);
        clip.bindings.push_back(animation.trackToBone);
        clip.animations.push_back(animation);
    }
    return clip;
}

inline std::vector<uint8_t> ClipBytes(const std::vector<std::string>& bones, uint32_t animations,
                                      const std::string& startTimes = {})
{
    return Havok::WriteClipFile(MakeClip(bones, animations, startTimes));
}

// Two chunks: "infantry\walk" and an empty "infantry\idle" in the first, "armour\roll" in
// the second.
inline std::vector<uint8_t> SampleArchive()
{
    const std::vector<std::string> bones = {"pelvis", "spine"};
    return Havok::WriteAnimationArchive(
        {{{"infantry\\walk", ClipBytes(bones, 1)}, {"infantry\\idle", {}}},
         {{"armour\\roll", ClipBytes(bones, 1)}}});
}
}  // namespace testsupport
