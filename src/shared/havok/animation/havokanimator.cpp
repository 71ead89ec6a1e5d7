/*
 * Stores an animator's groups, animations and ragdoll tables, finds entries in them by binary
 * search, and reads and writes them as one data chunk. The searches depend on sorted vectors:
 * SortTables orders groups and animations after a load, while the two ragdoll tables are appended
 * to and sorted at the next lookup, even through a const animator. Loading fills a separate
 * animator and swaps it in once the chunk has been read whole, so a failed load leaves the old
 * data in place. The functions at the end chain these lookups, from a path to its keys and from an
 * animation to its ragdoll.
 */
#include "shared/havok/animation/havokanimator.h"

#include "engine/util/resource/warehouse.h"
#include "shared/havok/animation/havokanimatorload.h"
#include "shared/havok/havokphyblueprint.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Havok
{
namespace
{
constexpr fs::ChunkId kHavaId = fs::ChunkId("HAVA");

// Bytes an item takes at least in the chunk: a string is its 4-byte length and its bytes.
constexpr uint64_t kMinStringBytes = 4;
// 28 bytes: a rotation of four floats and a translation of three.
constexpr uint64_t kKeyBytes = 7 * 4;
// 16 bytes: an empty name, the length, the track count and the frame count.
constexpr uint64_t kMinAnimationBytes = kMinStringBytes + 4 + 4 + 4;
// 8 bytes: an empty name and the count of the items that follow it. The named lists inside groups
// have the same minimum and reuse this value.
constexpr uint64_t kMinGroupBytes = kMinStringBytes + 4;
// 8 bytes: an empty name and one float.
constexpr uint64_t kMinEntryBytes = kMinStringBytes + 4;

// The first of several items with equal keys survives, because the stable sort keeps their
// original order and std::unique keeps the head of each run. SortKeepNewest below resolves repeats
// the other way round.
template <class T, class KeyOf>
void SortAndDropRepeats(std::vector<T>& items, KeyOf keyOf)
{
    std::stable_sort(items.begin(), items.end(),
                     [&](const T& a, const T& b) { return keyOf(a) < keyOf(b); });
    // std::unique compares neighbours only, so the sort has to come first.
    auto last = std::unique(items.begin(), items.end(),
                            [&](const T& a, const T& b) { return keyOf(a) == keyOf(b); });
    items.erase(last, items.end());
}

// Reads the chunk's values with the errors named after the stream.
class HavaReader
{
public:
    // A null stream name becomes an empty one, since building a std::string from a null pointer is
    // undefined.
    HavaReader(fs::Chunky& chunky, const char* streamName)
        : m_chunky(chunky), m_stream(streamName != nullptr ? streamName : "")
    {
    }

    [[noreturn]] void Fail(const std::string& what) const
    {
        throw std::runtime_error("animation data of '" + m_stream + "': " + what);
    }

    uint32_t Count(uint64_t minItemBytes, const char* what)
    {
        return m_chunky.ReadCount(minItemBytes, what);
    }
    uint32_t UInt32() { return m_chunky.GetAdapter().ReadUInt32(); }
    uint16_t UInt16() { return m_chunky.GetAdapter().ReadUInt16(); }
    float Float() { return m_chunky.GetAdapter().ReadFloat(); }

    // A name must fit its buffer with the terminating zero.
    std::string Name()
    {
        std::string text;
        m_chunky.GetAdapter().ReadString(text);
        // The comparison is >= because the terminating zero needs a place too: the longest name
        // accepted is one character shorter than the buffer.
        if (text.size() >= kHavokNameBuffer)
            Fail("a name is longer than " + std::to_string(kHavokNameBuffer - 1) + " characters");
        return text;
    }
    // The view points into the temporary string from Name(), which lives until GetKey has
    // returned.
    dca::Key Key() { return dca::GetKey(std::string_view(Name())); }

private:
    fs::Chunky& m_chunky;
    std::string m_stream;
};

void ReadAnimation(HavaReader& in, Animation& animation)
{
    animation.name = in.Key();
    animation.length = in.Float();
    // Each track is a 2-byte bone index.
    const uint32_t tracks = in.Count(2, "animation tracks");
    if (tracks > kMaxAnimationTracks)
        in.Fail("too many tracks");
    animation.trackToBone.resize(tracks);
    for (uint16_t& bone : animation.trackToBone) bone = in.UInt16();
    // Without tracks there are no keys to back the frame count; it is kept as stored.
    animation.frameCount =
        tracks > 0 ? in.Count(tracks * kKeyBytes, "animation frames") : in.UInt32();
    // The keys have no count of their own in the chunk; it follows from frames times tracks. 50
    // frames of 12 tracks give 600 keys, backed by the 336 bytes a frame that were checked above.
    // The cast widens the product before it is formed.
    animation.keys.resize(static_cast<size_t>(animation.frameCount) * tracks);
    for (TrackKey& key : animation.keys)
    {
        key.rotation.x = in.Float();
        key.rotation.y = in.Float();
        key.rotation.z = in.Float();
        key.rotation.w = in.Float();
        key.translation.x = in.Float();
        key.translation.y = in.Float();
        key.translation.z = in.Float();
    }
}

// The text behind the key is stored, not the key's value, and the reader makes the key again from
// that text.
void WriteString(fs::ByteStreamAdapter& out, dca::Key key)
{
    out.WriteString(std::string_view(dca::GetString(key)));
}
}  // namespace

const Animation* AnimationGroup::FindAnimation(dca::Key name) const
{
    // Needs the animations sorted by name, as SortTables leaves them. lower_bound stops at the
    // first name not less than the one asked for, so the equality test is what tells a match from
    // a neighbour. The pointer is valid until the vector changes.
    auto it = std::lower_bound(animations.begin(), animations.end(), name,
                               [](const Animation& a, dca::Key key) { return a.name < key; });
    return it != animations.end() && it->name == name ? &*it : nullptr;
}

int32_t AnimationGroup::FindBoneIndex(Dictionary::Key name) const
{
    // The map must be sorted by its keys. A missing bone gives -1, which callers have to test
    // before using the result as an index.
    auto it = std::lower_bound(boneIndexMap.begin(), boneIndexMap.end(), name,
                               [](const std::pair<Dictionary::Key, int32_t>& a, Dictionary::Key key)
                               { return a.first < key; });
    return it != boneIndexMap.end() && it->first == name ? it->second : -1;
}

const SegmentList* AnimationGroup::FindSegmentList(dca::Key file) const
{
    // The lists must be sorted by file key for this search to find them.
    auto it = std::lower_bound(segmentLists.begin(), segmentLists.end(), file,
                               [](const SegmentList& a, dca::Key key) { return a.file < key; });
    return it != segmentLists.end() && it->file == file ? &*it : nullptr;
}

// The same search as FindGroup, but with a group that can be changed and null for a miss. Changing
// the group's key through the pointer would break the order that both searches need.
AnimationGroup* HavokAnimator::EditGroup(dca::Key group)
{
    auto it = std::lower_bound(m_groups.begin(), m_groups.end(), group,
                               [](const AnimationGroup& g, dca::Key key) { return g.group < key; });
    return it != m_groups.end() && it->group == group ? &*it : nullptr;
}

namespace
{
// Keeps the first of each run of equal keys after a stable sort, the last set one winning:
// setters append, so the newest entry of a key is the one kept.
template <class T>
void SortKeepNewest(std::vector<std::pair<dca::Key, T>>& items)
{
    // Stability matters here: entries of one key must stay in the order they were set for the last
    // to be the newest.
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<dca::Key, T>> kept;
    kept.reserve(items.size());
    for (auto& item : items)
    {
        // A later entry overwrites the one kept for its key. Setting A=1, B=2, A=3 sorts to A=1,
        // A=3, B=2 and leaves A=3, B=2.
        if (!kept.empty() && kept.back().first == item.first)
            kept.back() = std::move(item);
        else
            kept.push_back(std::move(item));
    }
    items.swap(kept);
}

// The vector must already be sorted and free of repeats. The result points into it and is lost
// when the vector changes.
template <class T>
const T* FindSorted(const std::vector<std::pair<dca::Key, T>>& items, dca::Key key)
{
    auto it = std::lower_bound(items.begin(), items.end(), key,
                               [](const auto& a, dca::Key k) { return a.first < k; });
    return it != items.end() && it->first == key ? &it->second : nullptr;
}
}  // namespace

// Appends without looking for an older record of the same animation, so a series of calls costs
// one sort at the next lookup instead of one each.
void HavokAnimator::SetRagdollRecord(dca::Key animation, const RagdollRecord& record)
{
    m_ragdollTable.emplace_back(animation, record);
    m_ragdollTableDirty = true;
}

const std::vector<std::pair<dca::Key, RagdollRecord>>& HavokAnimator::GetRagdollRecords() const
{
    // The sort is put off until the records are wanted. It rewrites the table inside a const
    // method, so concurrent calls need outside locking while the table is dirty, and pointers to
    // records taken before the last set do not survive it.
    if (m_ragdollTableDirty)
    {
        SortKeepNewest(m_ragdollTable);
        m_ragdollTableDirty = false;
    }
    return m_ragdollTable;
}

const RagdollRecord* HavokAnimator::FindRagdollRecord(dca::Key animation) const
{
    // Goes through the getter so that a dirty table is sorted before the binary search.
    return FindSorted(GetRagdollRecords(), animation);
}

// Works like SetRagdollRecord: the newest blueprint of a group wins, and the older one is dropped
// at the next lookup.
void HavokAnimator::SetRagdollBlueprint(dca::Key group, RagdollBlueprint blueprint)
{
    m_ragdollBlueprints.emplace_back(group, std::move(blueprint));
    m_ragdollBlueprintsDirty = true;
}

const RagdollBlueprint* HavokAnimator::FindRagdollBlueprint(dca::Key group) const
{
    // Has to run before the search, which would miss entries in an unsorted table.
    if (m_ragdollBlueprintsDirty)
    {
        SortKeepNewest(m_ragdollBlueprints);
        m_ragdollBlueprintsDirty = false;
    }
    return FindSorted(m_ragdollBlueprints, group);
}

HavokAnimator::GroupIterator HavokAnimator::FindGroup(dca::Key group) const
{
    auto it = std::lower_bound(m_groups.begin(), m_groups.end(), group,
                               [](const AnimationGroup& g, dca::Key key) { return g.group < key; });
    // A miss gives the end iterator, so callers compare with GetGroups().end() before they
    // dereference.
    return it != m_groups.end() && it->group == group ? it : m_groups.end();
}

float HavokAnimator::GetAnimationLength(const AnimationGroup& group, dca::Key animation)
{
    const Animation* found = group.FindAnimation(animation);
    // An unknown animation reads as 0, which cannot be told from one stored with length 0.
    return found != nullptr ? found->length : 0.0f;
}

// Must run after groups or animations are filled in or renamed and before the next lookup. Groups
// of the same key are not merged: the first is kept and the later ones go with all their
// animations. The discontinuous, segmented and rig groups keep their order.
void HavokAnimator::SortTables()
{
    for (AnimationGroup& group : m_groups)
        SortAndDropRepeats(group.animations, [](const Animation& a) { return a.name; });
    SortAndDropRepeats(m_groups, [](const AnimationGroup& g) { return g.group; });
}

void HavokAnimator::SwapData(HavokAnimator& other)
{
    m_groups.swap(other.m_groups);
    m_discontinuous.swap(other.m_discontinuous);
    m_segmented.swap(other.m_segmented);
    m_rig.swap(other.m_rig);
    m_matrixMembers.swap(other.m_matrixMembers);
    m_boundBones.swap(other.m_boundBones);
    m_ragdollTable.swap(other.m_ragdollTable);
    // Each dirty mark has to travel with its table; otherwise an unsorted table could be searched
    // as if it were sorted.
    std::swap(m_ragdollTableDirty, other.m_ragdollTableDirty);
    m_ragdollBlueprints.swap(other.m_ragdollBlueprints);
    std::swap(m_ragdollBlueprintsDirty, other.m_ragdollBlueprintsDirty);
}

HavokAnimatorTypeInfo& HavokAnimatorTypeInfo::Instance()
{
    // Built at the first call; the language makes that initialisation happen once even with
    // several threads.
    static HavokAnimatorTypeInfo instance;
    return instance;
}

uint32_t HavokAnimatorTypeInfo::GetTypeId() const
{
    return kTypeId;
}

std::string HavokAnimatorTypeInfo::TranslateName(const char* name) const
{
    // Animators use the name rules of the physics blueprints, so a change there changes the names
    // here too.
    return HavokPhyBluePrintTypeInfo::Instance().TranslateName(name);
}

Inv::NamedResource* HavokAnimatorTypeInfo::LoadResource(const char* name)
{
    // release() gives up ownership, so the resource then belongs to the caller.
    return LoadHavokAnimator(name, Inv::Warehouse::Instance()).release();
}

void ReadHavokAnimatorChunk(fs::Chunky& chunky, const char* streamName, HavokAnimator& animator)
{
    // The higher of the two versions is passed here, and the test below then accepts exactly the
    // two this function can parse.
    const fs::Chunky::ChunkHeader header =
        chunky.ReadDataChunk(kHavaId, kHavokAnimatorRagdollChunkVersion);
    HavaReader in(chunky, streamName);
    if (header.GetVersion() != kHavokAnimatorChunkVersion &&
        header.GetVersion() != kHavokAnimatorRagdollChunkVersion)
        in.Fail("unknown version " + std::to_string(header.GetVersion()));

    // Everything is read into this local animator, so an exception on the way leaves the caller's
    // one untouched.
    HavokAnimator fresh;
    fresh.EditGroups().resize(in.Count(kMinGroupBytes, "animation groups"));
    for (AnimationGroup& group : fresh.EditGroups())
    {
        group.group = in.Key();
        group.animations.resize(in.Count(kMinAnimationBytes, "animations"));
        for (Animation& animation : group.animations) ReadAnimation(in, animation);
    }

    // The sections have no tags, just a count in front of each. Their order here must match
    // WriteHavokAnimatorChunk step for step.
    fresh.EditDiscontinuousGroups().resize(in.Count(kMinGroupBytes, "discontinuous groups"));
    for (DiscontinuousGroup& group : fresh.EditDiscontinuousGroups())
    {
        group.group = in.Key();
        group.definitions.resize(in.Count(kMinGroupBytes, "discontinuous definitions"));
        for (DiscontinuousDefinition& definition : group.definitions)
        {
            definition.name = in.Key();
            definition.entries.resize(in.Count(kMinEntryBytes, "discontinuous entries"));
            for (DiscontinuousEntry& entry : definition.entries)
            {
                // Each entry is an animation name and a start time, the 8 bytes checked by the
                // count above.
                entry.animation = in.Key();
                entry.startTime = in.Float();
            }
        }
    }

    fresh.EditSegmentedGroups().resize(in.Count(kMinGroupBytes, "segmented groups"));
    for (SegmentedGroup& group : fresh.EditSegmentedGroups())
    {
        group.group = in.Key();
        group.animations.resize(in.Count(kMinGroupBytes, "segmented animations"));
        for (SegmentedAnimation& animation : group.animations)
        {
            animation.name = in.Key();
            animation.segments.resize(in.Count(kMinEntryBytes, "segments"));
            for (AnimationSegment& segment : animation.segments)
            {
                segment.action = in.Key();
                segment.playTime = in.Float();
            }
        }
    }

    fresh.EditRigGroups().resize(in.Count(kMinGroupBytes, "rig groups"));
    for (RigGroup& group : fresh.EditRigGroups())
    {
        group.group = in.Key();
        group.bones.resize(in.Count(kMinStringBytes, "rig entries"));
        // Bone names become Dictionary keys, a different key type from the dca keys used for
        // groups and animations. The matrix members below do the same.
        for (Dictionary::Key& bone : group.bones)
            bone = Dictionary::Instance().GetKey(in.Name().c_str());
    }

    fresh.EditMatrixMembers().resize(in.Count(kMinStringBytes, "matrix members"));
    for (Dictionary::Key& member : fresh.EditMatrixMembers())
        member = Dictionary::Instance().GetKey(in.Name().c_str());

    // Version 2: which ragdoll goes with which animation; an empty name is no ragdoll.
    std::vector<std::pair<dca::Key, RagdollRecord>> ragdolls;
    if (header.GetVersion() >= kHavokAnimatorRagdollChunkVersion)
    {
        // 9 bytes at least: two empty strings and the flag byte.
        ragdolls.resize(in.Count(2 * kMinStringBytes + 1, "ragdoll records"));
        for (auto& [animation, record] : ragdolls)
        {
            animation = in.Key();
            record.ragdoll = in.Key();
            record.flag = chunky.GetAdapter().ReadUInt8();
        }
    }

    // Closed before the swap, so an error while closing also leaves the animator as it was.
    chunky.PopChunk();
    // The file's order is not relied on; without this the binary searches could miss groups and
    // animations that are present.
    fresh.SortTables();
    // The swap replaces the ragdoll tables as well, so records and blueprints set on the animator
    // earlier are gone after a load.
    animator.SwapData(fresh);
    // The setter marks the table dirty, and the last record of a repeated animation wins, whereas
    // repeated groups and animations keep the first.
    for (const auto& [animation, record] : ragdolls) animator.SetRagdollRecord(animation, record);
}

void WriteHavokAnimatorChunk(fs::Chunky& chunky, const HavokAnimator& animator)
{
    // The version follows the content: an animator without ragdoll records is written in the lower
    // version, which has no record section. The reader accepts both.
    const bool ragdolls = animator.GetRagdollRecordCount() > 0;
    chunky.WriteDataChunk(
        kHavaId, ragdolls ? kHavokAnimatorRagdollChunkVersion : kHavokAnimatorChunkVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();

    out.WriteUInt32(static_cast<uint32_t>(animator.GetGroups().size()));
    for (const AnimationGroup& group : animator.GetGroups())
    {
        WriteString(out, group.group);
        out.WriteUInt32(static_cast<uint32_t>(group.animations.size()));
        for (const Animation& animation : group.animations)
        {
            WriteString(out, animation.name);
            out.WriteFloat(animation.length);
            out.WriteUInt32(animation.GetTrackCount());
            for (uint16_t bone : animation.trackToBone) out.WriteUInt16(bone);
            out.WriteUInt32(animation.frameCount);
            // No key count is written, and the reader expects frames times tracks. The vector must
            // hold exactly that many keys, or all that follows is read from the wrong place.
            for (const TrackKey& key : animation.keys)
            {
                out.WriteFloat(key.rotation.x);
                out.WriteFloat(key.rotation.y);
                out.WriteFloat(key.rotation.z);
                out.WriteFloat(key.rotation.w);
                out.WriteFloat(key.translation.x);
                out.WriteFloat(key.translation.y);
                out.WriteFloat(key.translation.z);
            }
        }
    }

    // From here on the list counts and names follow the same nesting as the reader: group, named
    // list, entries.
    out.WriteUInt32(static_cast<uint32_t>(animator.GetDiscontinuousGroups().size()));
    for (const DiscontinuousGroup& group : animator.GetDiscontinuousGroups())
    {
        WriteString(out, group.group);
        out.WriteUInt32(static_cast<uint32_t>(group.definitions.size()));
        for (const DiscontinuousDefinition& definition : group.definitions)
        {
            WriteString(out, definition.name);
            out.WriteUInt32(static_cast<uint32_t>(definition.entries.size()));
            for (const DiscontinuousEntry& entry : definition.entries)
            {
                WriteString(out, entry.animation);
                out.WriteFloat(entry.startTime);
            }
        }
    }

    out.WriteUInt32(static_cast<uint32_t>(animator.GetSegmentedGroups().size()));
    for (const SegmentedGroup& group : animator.GetSegmentedGroups())
    {
        WriteString(out, group.group);
        out.WriteUInt32(static_cast<uint32_t>(group.animations.size()));
        for (const SegmentedAnimation& animation : group.animations)
        {
            WriteString(out, animation.name);
            out.WriteUInt32(static_cast<uint32_t>(animation.segments.size()));
            for (const AnimationSegment& segment : animation.segments)
            {
                WriteString(out, segment.action);
                out.WriteFloat(segment.playTime);
            }
        }
    }

    out.WriteUInt32(static_cast<uint32_t>(animator.GetRigGroups().size()));
    for (const RigGroup& group : animator.GetRigGroups())
    {
        WriteString(out, group.group);
        out.WriteUInt32(static_cast<uint32_t>(group.bones.size()));
        // These are Dictionary keys, so their text comes from the Dictionary and not from
        // dca::GetString.
        for (Dictionary::Key bone : group.bones)
            out.WriteString(std::string_view(Dictionary::Instance().GetString(bone)));
    }

    out.WriteUInt32(static_cast<uint32_t>(animator.GetMatrixMembers().size()));
    for (Dictionary::Key member : animator.GetMatrixMembers())
        out.WriteString(std::string_view(Dictionary::Instance().GetString(member)));

    // Must agree with the version chosen at the top, since the reader looks for this section by
    // version alone.
    if (ragdolls)
    {
        out.WriteUInt32(static_cast<uint32_t>(animator.GetRagdollRecordCount()));
        for (const auto& [animation, record] : animator.GetRagdollRecords())
        {
            WriteString(out, animation);
            // A record without a ragdoll is stored with an empty name instead of the text of the
            // invalid key.
            out.WriteString(std::string_view(
                record.ragdoll != dca::Key::INVALID ? dca::GetString(record.ragdoll) : ""));
            out.WriteUInt8(record.flag);
        }
    }

    chunky.PopChunk();
}

// Takes "a\b\run.x" apart into the file "run" and the group "\b". With one folder, "b\run.x" gives
// the group "b" with no backslash, and with none the group stays invalid. Only the backslash
// separates folders.
DcaKeyPair AnimationKeysFromPath(const char* path)
{
    DcaKeyPair keys{dca::Key::INVALID, dca::Key::INVALID};
    if (path == nullptr || *path == '\0')
        return keys;
    const std::string_view text(path);
    const size_t slash = text.rfind('\\');
    std::string_view file = slash == std::string_view::npos ? text : text.substr(slash + 1);
    // Searched in the file part alone, so a dot in a folder name does not count. The last dot ends
    // the name: "run.fast.x" gives "run.fast".
    const size_t dot = file.rfind('.');
    if (dot != std::string_view::npos)
        file = file.substr(0, dot);
    keys.first = dca::GetKey(file);
    if (slash != std::string_view::npos)
    {
        // The directory is cut before its last backslash is looked for; otherwise the one in front
        // of the file name would be found again.
        const std::string_view directory = text.substr(0, slash);
        const size_t parent = directory.rfind('\\');
        // Two or more levels: the last folder with its backslash.
        keys.second =
            dca::GetKey(parent == std::string_view::npos ? directory : directory.substr(parent));
    }
    return keys;
}

// Keeps the pair when the group exists and holds the animation. In every other case, a null
// animator included, both keys are cleared together, so a caller can test either one.
void ValidateAnimationKeys(const HavokAnimator* animator, DcaKeyPair& keys)
{
    if (animator != nullptr)
    {
        auto group = animator->FindGroup(keys.second);
        if (group != animator->GetGroups().end() && group->FindAnimation(keys.first) != nullptr)
            return;
    }
    keys.first = dca::Key::INVALID;
    keys.second = dca::Key::INVALID;
}

float GetAnimationLength(const HavokAnimator* animator, const DcaKeyPair& keys)
{
    if (animator == nullptr)
        return 0.0f;
    auto group = animator->FindGroup(keys.second);
    // A null animator, an unknown group and an unknown animation all give 0.
    if (group == animator->GetGroups().end())
        return 0.0f;
    return HavokAnimator::GetAnimationLength(*group, keys.first);
}

uint32_t CountRigEntries(const HavokAnimator& animator)
{
    uint32_t count = 0;
    for (const RigGroup& group : animator.GetRigGroups())
        count += static_cast<uint32_t>(group.bones.size());
    return count;
}
dca::Key GetHavokRagdollKey(const HavokAnimator& animator, dca::Key animation)
{
    const RagdollRecord* record = animator.FindRagdollRecord(animation);
    // Invalid both when the animation has no record and when its record names no ragdoll.
    return record != nullptr ? record->ragdoll : dca::Key::INVALID;
}

HavokPhyBluePrint* GetHavokRagdollBlueprint(const HavokAnimator& animator, dca::Key group)
{
    auto it = animator.FindGroup(group);
    // The group search comes first because its end iterator must not be dereferenced. A reference
    // that is invalid or just the default resource counts as having no blueprint.
    if (it == animator.GetGroups().end() || !it->ragdoll.IsValid() || it->ragdoll.IsDefault())
        return nullptr;
    return it->ragdoll.Get();
}

const Phy::RagdollNode* GetHavokRagdollNode(const HavokAnimator& animator, dca::Key group)
{
    HavokPhyBluePrint* blueprint = GetHavokRagdollBlueprint(animator, group);
    // Null also when the blueprint exists but holds no ragdoll.
    return blueprint != nullptr ? blueprint->GetRagdoll() : nullptr;
}

bool HasHavokRagdoll(const HavokAnimator& animator, dca::Key animation)
{
    const dca::Key ragdoll = GetHavokRagdollKey(animator, animation);
    // The ragdoll key serves as a group key: animation to record, record to group, group to
    // blueprint, blueprint to node. A break at any step gives false, so a record alone is not
    // enough. HavokAnimationState::CanStartRagdoll relies on this.
    return ragdoll != dca::Key::INVALID && GetHavokRagdollNode(animator, ragdoll) != nullptr;
}
}  // namespace Havok
