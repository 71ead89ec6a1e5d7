#pragma once

// Loading a model's animator from its clip files, the ragdolls that go with its animations,
// and the bridge between its groups' skeletons and the run-time structures of the animation
// layer, where each bone's matrix is a Math::Matrix43f member named "bone:<name>".
//
// An animator named after a resource is loaded from the compiled archive beside it (the name
// with the extension "hkAnim") or, when that does not open, from the clip files of the folder
// "animations\" beside it (docs/formats/animationclip.md). Every problem in the data is a
// content message naming the file, and the entry is skipped. Presentation only; main thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/util/runtimestruct.h"
#include "shared/havok/animation/animationclip.h"
#include "shared/havok/animation/havokanimator.h"
#include "shared/havok/animation/skeletonbinding.h"

namespace fs
{
class Chunky;
}  // namespace fs

namespace Inv
{
class Warehouse;
}  // namespace Inv

namespace Havok
{
// Extensions: the compiled archive, clip files and ragdoll blueprint files.
inline constexpr const char* kAnimationArchiveExtension = "hkAnim";
inline constexpr const char* kClipExtension = "hkclip";
inline constexpr const char* kRagdollExtension = "phyb";
// The folder walk's bounds: files handled, and bytes of a path.
inline constexpr size_t kMaxAnimationFolderFiles = 4096;
inline constexpr size_t kMaxAnimationPathBytes = 259;
// Archive and clip files larger than this are not read.
inline constexpr uint64_t kMaxAnimationFileBytes = uint64_t{64} << 20;
// Content messages: type 1, category 1 (the ragdoll blueprint's: 10).
inline constexpr int kAnimationContentType = 1;
inline constexpr int kRagdollContentType = 10;

// An animation of a group; the invalid pair holds two invalid keys.
struct HavokAnimationKey
{
    dca::Key animation = dca::Key::INVALID;
    dca::Key group = dca::Key::INVALID;

    friend bool operator==(const HavokAnimationKey&, const HavokAnimationKey&) = default;
};

// The slot tables of one caller, by group key.
using HavokSlotTableMap = std::vector<std::pair<dca::Key, std::unique_ptr<HavokEntitySlotTable>>>;

// The type info's load: an animator of that name with whatever its files give (an animator
// without groups is valid).
std::unique_ptr<HavokAnimator> LoadHavokAnimator(const char* name, Inv::Warehouse& warehouse);
// The compiled archive's entries: ragdoll entries become physics blueprints under the folder
// "animations\" beside `resourceName`, the others clip files of their entry name.
void ReadHavokAnimationArchive(const uint8_t* bytes, size_t size, const char* resourceName,
                               HavokAnimator& animator, Inv::Warehouse& warehouse);
// Every clip and ragdoll file below the folder "animations\" beside the aliased name.
void LoadHavokAnimationFolder(const std::string& aliasedName, HavokAnimator& animator,
                              Inv::Warehouse& warehouse);
void LoadRawHavokAnimation(const std::string& path, HavokAnimator& animator);
// A clip file's image under its path (its folder names the group, its file the animation).
void AddHavokAnimationPackfile(const uint8_t* bytes, size_t size, const std::string& path,
                               HavokAnimator& animator);
// The clip's "startTimes": decimal numbers separated by ','. False when the clip has none. A
// damaged number gives the content message of a start-time mismatch (with `source`) and is
// skipped.
bool ReadHavokStartTimes(const ClipFile& clip, const std::string& source,
                         std::vector<float>& startTimes);
// Adds the clip's animations as segments of the file; a count that differs from the clip's
// animations is reported and adds nothing.
void AddHavokAnimationSegments(const std::vector<float>& startTimes, const ClipFile& clip,
                               AnimationGroup& group, const std::string& fileName);
void LoadHavokRagdollFile(HavokAnimator& animator, const std::string& path,
                          Inv::Warehouse& warehouse);
// The group of the key, made on the skeleton when missing.
AnimationGroup& EnsureHavokAnimationGroup(HavokAnimator& animator, dca::Key group,
                                          const ClipSkeleton& skeleton);
// The skeleton a ragdoll's bodies make: one bone per body, named by the body-to-bone mapping
// (else the body's name), each body's parent the first body of the joint that holds it as
// second when that body comes before it.
ClipSkeleton MakeRagdollSkeleton(const Phy::RagdollNode& ragdoll);

// The model file's 'HAVA' chunk with its ragdoll records: each valid ragdoll other than
// "none" is fetched (MakeModelRagdollRef) and, when it fits its group, attached.
void ReadModelHavokAnimationChunk(fs::Chunky& chunky, const char* modelStreamName,
                                  HavokAnimator& animator, Inv::Warehouse& warehouse);
// "DATA:" + the model file's folder from its "art\" part on + "animations\<ragdoll>\" in lower
// case + "ragdoll.phyb".
std::string MakeModelRagdollRef(const std::string& modelStreamName, const std::string& ragdoll);
// True when both have as many bones; otherwise the content message naming the model file
// with the bones of the larger skeleton that the other lacks (compared without case).
bool CheckRagdollBones(const ClipSkeleton& ragdoll, const ClipSkeleton& group,
                       const char* modelStreamName);

// One slot table per group with a skeleton (its controls on the group's first animation).
void CreateHavokAnimatorInstances(const HavokAnimator& animator, HavokSlotTableMap& tables);
// The slot the entity holds, else a free one that takes it (reset to the first animation at
// time 0), else -1.
int32_t FindEntitySlot(HavokEntitySlotTable& table, uint32_t entity);

// Per group: the bone of each layout member (the text after ':' of its name), or -1.
void BindLayoutToBones(HavokAnimator& animator, const RunTimeStruct::Layout& layout);
// One Math::Matrix43f member per bone key of the records (may be null), of every group's bones
// and of the bound bones; existing members are kept.
void AddBoneMembers(const std::vector<BoneEntry>* records, const HavokAnimator& animator,
                    RunTimeStruct::Layout& layout);
// Each record's reference model matrix into its member: tiny entries become 0 and a matrix
// whose 3x3 determinant is below 1e-4 is written as the identity with no translation.
void WriteBoneMatrices(const std::vector<BoneEntry>& records, RunTimeStruct::Buffer& buffer);
// The buffer's bone matrices as the model transforms of the groups' poses, once per bone.
void ApplyBoneOverrides(HavokAnimator& animator, const RunTimeStruct::Buffer& buffer,
                        const RunTimeStruct::Layout& layout);
bool RunTimeStructSetMatrix43f(const Math::Matrix43f& matrix, const RunTimeStruct::Ref& ref,
                               RunTimeStruct::Buffer& buffer);

uint32_t CountHavokAnimations(const HavokAnimator& animator);
const Animation* FindHavokAnimation(const HavokAnimator& animator, const HavokAnimationKey& key);
float GetHavokAnimationDuration(const HavokAnimator& animator, const HavokAnimationKey& key);
void ResolveHavokAnimationKey(const HavokAnimator& animator, HavokAnimationKey& key);
}  // namespace Havok
