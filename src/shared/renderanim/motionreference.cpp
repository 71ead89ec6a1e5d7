/*
 * Names a motion, finds the animation behind it, and reads and writes its chunk. SetMotionName
 * derives the animation keys and the dictionary key from one text, so the two stay in step.
 * ResolveMotion tries the keys against the animator first and falls back to the bag's own
 * animations by name. A motion that has just been read must be resolved before its length and
 * animation are used.
 */
#include "shared/renderanim/motionreference.h"

#include "engine/filesystem/chunky.h"
#include "shared/havok/animation/havokanimator.h"
#include "shared/renderanim/discontinuousanim.h"
#include "shared/renderanim/matrixanim.h"
#include "shared/renderanim/objectbag.h"

namespace ra
{
namespace
{
constexpr fs::ChunkId kMotnId("MOTN");
constexpr size_t kNameBuffer = 260;  // the animation and action names
}  // namespace

void MotionReference::SetMotionName(const char* name)
{
    if (name == nullptr || name[0] == '\0')
    {
        motionName = Dictionary::Key::INVALID;
        animationKeys = keys::kInvalidDcaKeyPair;
        return;
    }
    animationKeys = Havok::AnimationKeysFromPath(name);
    motionName = Dictionary::Instance().GetKey(name);
}

const char* MotionReference::GetMotionNameText() const
{
    // The cached text is tied to the key it was fetched for, so a new motion name makes it stale
    // without an explicit reset.
    if (motionName == nameTextKey)
    {
        return nameText;
    }
    const char* text = motionName.IsValid() ? Dictionary::Instance().GetString(motionName) : "";
    text = text != nullptr ? text : "";
    // An empty text of a valid key (a value the dictionary has not given yet) is not kept.
    if (!motionName.IsValid() || text[0] != '\0')
    {
        nameText = text;
        nameTextKey = motionName;
    }
    return text;
}

bool ObjectBag::ResolveMotion(MotionReference& motion, const Inv::RefBase& animator) const
{
    const auto* data = dynamic_cast<const Havok::HavokAnimator*>(animator.GetResourceData());
    // Validation may invalidate the keys, so their earlier state is noted first.
    const bool wasValid = motion.animationKeys.first.IsValid();
    Havok::ValidateAnimationKeys(data, motion.animationKeys);
    // Keys that were invalid from the start, as for a motion without a name, also end here and
    // count as resolved. Only keys that were valid and have just been rejected lead to the search
    // by name.
    if (motion.animationKeys.first.IsValid() || !wasValid)
    {
        motion.length = Havok::GetAnimationLength(data, motion.animationKeys);
        return true;
    }

    const Anim* anim = m_anims.FindByName(motion.GetMotionNameText());
    if (anim == nullptr)
    {
        return false;
    }
    motion.resolvedAnim = anim;
    // An animation of neither class leaves the motion type unchanged.
    if (dynamic_cast<const MatrixAnim*>(anim) != nullptr)
    {
        motion.motionType = kMotionTypeMatrix;
    }
    else if (dynamic_cast<const DiscontinuousAnim*>(anim) != nullptr)
    {
        motion.motionType = kMotionTypeDiscontinuous;
    }
    motion.length = anim->Length();
    return true;
}
void ReadMotionChunk(fs::Chunky& chunky, MotionReference& motion)
{
    chunky.ReadDataChunk(kMotnId, 1);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    // Reading into a fresh object leaves the caller's motion untouched if an exception is thrown,
    // and gives fields absent from the chunk their defaults.
    MotionReference read;
    char name[kNameBuffer];
    in.ReadString(name, sizeof name);
    if (name[0] != '\0')
    {
        read.SetMotionName(name);
        read.playMode = in.ReadInt32();
        // The file holds the speed right after the end fraction.
        read.startFraction = in.ReadFloat();
        read.endFraction = in.ReadFloat();
        read.speed = in.ReadFloat();
        read.valueD = in.ReadFloat();
        read.valueE = in.ReadFloat();
        read.secondaryFlag = in.ReadInt32();
        // These fields exist only for a nonzero flag, so reading them regardless would run past
        // the data.
        if (read.secondaryFlag != 0)
        {
            char action[kNameBuffer];
            in.ReadString(action, sizeof action);
            read.secondaryAction = dca::GetKey(action);
            read.secondaryOffset = in.ReadFloat();
            read.secondaryScale = in.ReadFloat();
        }
    }
    chunky.PopChunk();
    motion = read;
}

void WriteMotionChunk(fs::Chunky& chunky, const MotionReference& motion)
{
    chunky.WriteDataChunk(kMotnId, 1);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    const char* name = motion.GetMotionNameText();
    out.WriteString(name);
    // An empty name ends the data, just as the reader expects. Otherwise seven 4-byte values
    // follow, 28 bytes, and then the secondary fields if the flag is set.
    if (name[0] != '\0')
    {
        out.WriteInt32(motion.playMode);
        out.WriteFloat(motion.startFraction);
        out.WriteFloat(motion.endFraction);
        out.WriteFloat(motion.speed);
        out.WriteFloat(motion.valueD);
        out.WriteFloat(motion.valueE);
        out.WriteInt32(motion.secondaryFlag);
        if (motion.secondaryFlag != 0)
        {
            out.WriteString(dca::GetString(motion.secondaryAction));
            out.WriteFloat(motion.secondaryOffset);
            out.WriteFloat(motion.secondaryScale);
        }
    }
    chunky.PopChunk();
}
}  // namespace ra
