#pragma once

// What a motion-tree node or transition plays (the play list copies it into each play state):
// the animation's name and key pair, how it plays, and what the object bag resolved it to
// (ObjectBag::ResolveMotion): the model's animation and its kind, or a key-framed animation of
// the model's animation data, and the length. Stored as the body of a 'MOTN' chunk.

#include <cstdint>

#include "engine/util/dcakey.h"
#include "engine/util/dictionary.h"
#include "shared/renderanim/dcakeypair.h"
#include "shared/renderanim/renderanimkeys.h"

namespace fs
{
class Chunky;
}

namespace ra
{
class Anim;

// The kind of the resolved animation.
inline constexpr int32_t kMotionTypeNone = 0;
inline constexpr int32_t kMotionTypeMatrix = 1;
inline constexpr int32_t kMotionTypeDiscontinuous = 2;

struct MotionReference
{
    // With a text: its key, and the key pair of the path (Havok::AnimationKeysFromPath);
    // without one (null or empty): the invalid key and the invalid pair.
    void SetMotionName(const char* name);
    // "" for the invalid key.
    const char* GetMotionNameText() const;

    Dictionary::Key motionName = Dictionary::Key::INVALID;
    int32_t playMode = 2;  // 0 once, 1 hold, 2 loop
    float startFraction = 0.0f;
    float endFraction = 1.0f;
    float valueD = 1.0f;
    float valueE = 0.0f;
    float speed = 1.0f;
    int32_t secondaryFlag = 0;  // non-zero: the variable below drives the play
    dca::Key secondaryAction;
    float secondaryOffset = 0.0f;
    float secondaryScale = 1.0f;
    const Anim* resolvedAnim = nullptr;  // not owned
    int32_t motionType = kMotionTypeNone;
    DcaKeyPair animationKeys = keys::kInvalidDcaKeyPair;
    float length = 0.0f;  // seconds
    // The text GetMotionNameText gave last and the key it was for (a dictionary text keeps its
    // address): the play list names every state by it each frame.
    mutable Dictionary::Key nameTextKey = Dictionary::Key::INVALID;
    mutable const char* nameText = "";
};

// The 'MOTN' data chunk (layout in docs/formats/model.md). The reader replaces `motion` with
// what it reads over the defaults (an empty animation name leaves them all); names keep at most
// 259 characters. Throws the chunk or stream exception on damaged input, leaving `motion`.
void ReadMotionChunk(fs::Chunky& chunky, MotionReference& motion);
void WriteMotionChunk(fs::Chunky& chunky, const MotionReference& motion);
}  // namespace ra
