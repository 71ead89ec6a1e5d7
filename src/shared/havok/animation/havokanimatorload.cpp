/*
 * Fills a HavokAnimator from clip data, either one archive or a folder of loose files, and
 * connects its groups to ragdolls, pose tables and parameter blocks. Clips and ragdolls both end
 * in EnsureHavokAnimationGroup, where the first skeleton to reach a group fixes its bones and
 * later data is measured against that skeleton. Groups, animations and segment lists are kept
 * sorted by key on insertion, because the lookups are binary searches. For parameter blocks,
 * BindLayoutToBones has to run before ApplyBoneOverrides with the same layout, since the stored
 * binding is indexed by member position. Problems in single clips or ragdolls are generally logged
 * or skipped, so the remaining data still loads.
 */
#include "shared/havok/animation/havokanimatorload.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <string_view>

#include "engine/debug/content.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/pathutil.h"
#include "engine/math/rotation.h"
#include "engine/math/transform.h"
#include "engine/util/resource/warehouse.h"
#include "shared/havok/havok.h"
#include "shared/havok/havokblueprintnodes.h"
#include "shared/havok/havokphyblueprint.h"

namespace Havok
{
namespace
{
constexpr int kMessageType = dbContent::MT_Error;
constexpr const char* kStartTimesVariable = "startTimes";
constexpr const char* kMismatchMessage =
    "Playback start-times list doesn't not match with the exported animations";

std::string Lower(std::string_view text)
{
    std::string out(text);
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char can hold for bytes above 127. One byte maps to one byte, so offsets found
    // in the lowered text also fit the original.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool ContainsNoCase(std::string_view text, std::string_view part)
{
    return Lower(text).find(Lower(part)) != std::string::npos;
}

Dictionary::Key NameKey(const std::string& name)
{
    return Dictionary::Instance().GetKey(name.c_str());
}

// The local matrix of a translation, rotation and scale: scaled axes, then rotated, then moved.
Math::Matrix43f LocalMatrix(const BoneTransform& t)
{
    Math::Matrix43f m = Math::Matrix43FromQuaternion(t.rotation, t.translation);
    const float scale[3] = {t.scale.x, t.scale.y, t.scale.z};
    // Only rows 0 to 2, the axes, are scaled. Row 3 holds the translation and stays as it is, so a
    // scale of (2, 1, 1) doubles the x axis without moving the bone.
    for (int row = 0; row < 3; ++row)
    {
        for (float& v : m.m[row]) v *= scale[row];
    }
    return m;
}

float Determinant33(const Math::Matrix43f& m)
{
    return Math::Matrix33Determinant(m.Get33());
}

void ZeroTiny(Math::Matrix43f& m, float limit)
{
    // Covers all the rows, translation included. The bounds are exclusive, so a value equal to the
    // limit stays, and a NaN stays too because both comparisons fail.
    for (auto& row : m.m)
    {
        for (float& v : row)
        {
            if (v > -limit && v < limit)
                v = 0.0f;
        }
    }
}

// The group and file keys of a clip path: the folder without its last separator, the part
// after "animations\" when it holds that, else the whole folder; the file name without
// extension.
void ClipKeys(const std::string& path, std::string& groupName, std::string& fileName)
{
    std::string folder;
    fs::SplitPath(path, nullptr, &folder, &fileName, nullptr);
    fs::BracketConvert(folder);
    // Once the separator is gone, a file lying directly in the animations folder no longer
    // contains "animations\", so its group is named after the whole folder. For
    // "art\animations\walk\" the group name is "walk".
    if (!folder.empty() && fs::IsSeparator(folder.back()))
        folder.pop_back();
    // The search runs on a lowered copy, but the group name is cut from the original text and
    // keeps its case. Only the first "animations\" counts, and deeper folders stay in the name, as
    // in "infantry\walk".
    const std::string lower = Lower(folder);
    const size_t at = lower.find("animations\\");
    groupName = at != std::string::npos ? folder.substr(at + std::strlen("animations\\")) : folder;
}

void AddAnimation(AnimationGroup& group, const Animation& animation)
{
    // Inserts at the sorted position, so FindAnimation works without another SortTables. An
    // animation of the same name is replaced, so here the last one added wins. An insertion may
    // move the vector's elements, so pointers into group.animations do not survive this call.
    auto it = std::lower_bound(group.animations.begin(), group.animations.end(), animation.name,
                               [](const Animation& a, dca::Key key) { return a.name < key; });
    if (it != group.animations.end() && it->name == animation.name)
        *it = animation;
    else
        group.animations.insert(it, animation);
}

// Makes the group's pose on first use: the reference pose chained to model space.
void EnsurePose(AnimationGroup& group)
{
    const uint32_t bones = group.skeleton.GetBoneCount();
    // A pose that already has the skeleton's bone count is kept, along with any overrides written
    // into it. EnsureHavokAnimationGroup empties the pose when it sets a skeleton, which makes
    // this build run again.
    if (group.pose.GetBoneCount() == bones && !group.pose.local.empty())
        return;
    group.pose.local.resize(bones);
    group.pose.model.resize(bones);
    group.pose.flags.assign(bones, 0);
    for (uint32_t i = 0; i < bones; ++i)
    {
        group.pose.local[i] = LocalMatrix(group.skeleton.reference[i]);
        const int32_t parent = group.skeleton.parents[i];
        // Reads the parent's model matrix, which is ready only because a parent's index is lower
        // than its child's.
        group.pose.model[i] =
            parent >= 0 ? Math::Matrix43Multiply(group.pose.model[static_cast<size_t>(parent)],
                                                 group.pose.local[i])
                        : group.pose.local[i];
    }
}

// The matrix rebuilt from its translation, its rotation (identity when too short) and its
// scale (1 on every axis when an axis is too short).
Math::Matrix43f CleanTransform(const Math::Matrix43f& m)
{
    // The lengths of the three axis rows become the scale, and the rows divided by them become the
    // rotation. One short axis resets the scale of all three: rows of length 2, 2 and 0 give a
    // scale of (1, 1, 1), while the first two rows are still divided by 2 for the rotation.
    constexpr float kTiny = 1.0f / 8388608.0f;  // 2^-23
    BoneTransform t;
    t.translation = m.Row(3);
    float scale[3];
    Math::Matrix33f rotation;
    bool scaleTiny = false;
    for (int row = 0; row < 3; ++row)
    {
        const Math::Vector3f axis = m.Row(row);
        scale[row] = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
        if (scale[row] < kTiny)
            scaleTiny = true;
    }
    for (int row = 0; row < 3; ++row)
    {
        // A short axis is divided by 1 rather than by its own length, which avoids a division by
        // zero or a huge result.
        const float s = scale[row] >= kTiny ? scale[row] : 1.0f;
        const Math::Vector3f axis = m.Row(row);
        rotation.SetRow(row, {axis.x / s, axis.y / s, axis.z / s});
    }
    Math::Quaternionf q = Math::QuaternionFromMatrix(rotation);
    const float length2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // Written as a negated comparison so that a NaN length also ends in the default rotation
    // instead of being normalized.
    if (!(length2 >= kTiny))
        q = Math::Quaternionf{};
    else
        Math::QuaternionNormalize(q);
    t.rotation = q;
    t.scale =
        scaleTiny ? Math::Vector3f{1.0f, 1.0f, 1.0f} : Math::Vector3f{scale[0], scale[1], scale[2]};
    return LocalMatrix(t);
}
// The whole file; false when it does not open, is larger than the bound or reads short.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    // On false the buffer may already be resized or partly filled, so callers must ignore its
    // contents.
    fs::ByteStreamProxy stream = fs::FilePath::OpenStream(path, fs::ByteStream::ModeRead);
    if (!stream)
        return false;
    try
    {
        const uint64_t length = stream.Length();
        // Checked before the resize, so an oversized length never leads to an allocation of that
        // size.
        if (length > kMaxAnimationFileBytes)
            return false;
        bytes.resize(static_cast<size_t>(length));
        return stream.Read(bytes.data(), bytes.size()) == bytes.size();
    }
    catch (const std::exception&)
    {
        return false;
    }
}
}  // namespace

// Tries the archive first and walks the folder only when the archive cannot be read as a file. An
// archive that reads but has bad contents does not fall back to the folder; its errors are logged.
// A null or empty name gives an empty animator, so the result is never null.
std::unique_ptr<HavokAnimator> LoadHavokAnimator(const char* name, Inv::Warehouse& warehouse)
{
    auto animator = std::make_unique<HavokAnimator>(name != nullptr ? name : "");
    const std::string resourceName = name != nullptr ? name : "";
    if (resourceName.empty())
        return animator;
    std::string aliased = resourceName;
    if (!fs::HasAlias(aliased))
        aliased = std::string(GetHavokAssetAlias()) + aliased;
    std::string archive = aliased;
    fs::SetExtension(archive, kAnimationArchiveExtension);
    std::vector<uint8_t> bytes;
    if (ReadWholeFile(archive, bytes))
    {
        // Receives the name as the caller gave it, possibly without an alias, so the archive
        // reader adds the alias itself when it builds ragdoll paths.
        ReadHavokAnimationArchive(bytes.data(), bytes.size(), resourceName.c_str(), *animator,
                                  warehouse);
    }
    else
    {
        LoadHavokAnimationFolder(aliased, *animator, warehouse);
    }
    return animator;
}

void ReadHavokAnimationArchive(const uint8_t* bytes, size_t size, const char* resourceName,
                               HavokAnimator& animator, Inv::Warehouse& warehouse)
{
    std::string error;
    const std::vector<ArchiveEntry> entries = ReadAnimationArchiveEntries(bytes, size, &error);
    // An error does not end the load: whatever entries were returned are still processed below.
    if (!error.empty())
        dbContent::LogMessage(kMessageType, kAnimationContentType, resourceName, "%s",
                              error.c_str());
    std::string folder;
    std::string alias;
    fs::SplitPath(resourceName != nullptr ? resourceName : "", &alias, &folder, nullptr, nullptr);
    for (const ArchiveEntry& entry : entries)
    {
        if (entry.image.empty())
            continue;
        // The whole entry name is tested, folders included. Entries without "ragdoll" in it are
        // read as clips, with the entry name serving as the path that decides group and file name.
        if (!ContainsNoCase(entry.name, "ragdoll"))
        {
            AddHavokAnimationPackfile(entry.image.data(), entry.image.size(), entry.name, animator);
            continue;
        }
        // Builds the path the ragdoll would have as a loose file, so both sources use the same
        // kind of resource name. With the folder "art\tank\", an entry "walk\ragdoll" becomes
        // "art\tank\animations\walk\ragdoll" plus alias and extension, and LoadHavokRagdollFile
        // takes the group "walk" from it.
        std::string path = alias + folder + "animations\\" + entry.name;
        if (!fs::HasAlias(path))
            path = std::string(GetHavokAssetAlias()) + path;
        fs::SetExtension(path, kRagdollExtension);
        Inv::Resource* found = nullptr;
        // A blueprint already held under this path is reused. Otherwise the archive's bytes are
        // loaded and added under that name first, so that LoadHavokRagdollFile can get the
        // blueprint from the warehouse by path.
        if (!warehouse.FindNamedResource(found, path.c_str(),
                                         HavokPhyBluePrintTypeInfo::Instance()))
        {
            auto blueprint = std::make_unique<HavokPhyBluePrint>();
            try
            {
                blueprint->LoadFromMemory(path.c_str(), entry.image.data(), entry.image.size());
            }
            catch (const std::exception& e)
            {
                dbContent::LogMessage(kMessageType, kRagdollContentType, path.c_str(), "%s",
                                      e.what());
                continue;
            }
            // Ownership passes to the warehouse only when it accepts the resource. If it returns
            // null, the unique_ptr still owns the blueprint and deletes it at the end of the
            // block.
            if (warehouse.AddResource(blueprint.get(), HavokPhyBluePrintTypeInfo::Instance()) !=
                nullptr)
                blueprint.release();
        }
        LoadHavokRagdollFile(animator, path, warehouse);
    }
}

void LoadHavokAnimationFolder(const std::string& aliasedName, HavokAnimator& animator,
                              Inv::Warehouse& warehouse)
{
    std::string alias;
    std::string folder;
    fs::SplitPath(aliasedName, &alias, &folder, nullptr, nullptr);
    std::string root = alias + folder + "animations\\";
    fs::BracketConvert(root);
    std::vector<std::string> files;
    for (const char* extension : {kClipExtension, kRagdollExtension})
    {
        const fs::FilePath::FileSet found = fs::FilePath::FindFiles(root + "*." + extension, true);
        files.insert(files.end(), found.GetFullPaths().begin(), found.GetFullPaths().end());
    }
    // Sorting makes the result independent of the order in which the files are found. That order
    // matters: the first file of a group provides its skeleton, and a later animation of the same
    // name replaces an earlier one.
    std::stable_sort(files.begin(), files.end(),
                     [](const std::string& a, const std::string& b)
                     { return Lower(a) < Lower(b); });
    const std::string lowerRoot = Lower(root);
    size_t handled = 0;
    for (const std::string& path : files)
    {
        // Only files below the folder, with paths a buffer of 260 holds, and no more than the
        // walk's bound.
        std::string lower = Lower(path);
        fs::BracketConvert(lower);
        // The prefix test ignores case because both sides are lowered. The ".." test is separate
        // because a path can begin with the root and still climb out of it further on.
        if (path.size() > kMaxAnimationPathBytes ||
            lower.compare(0, lowerRoot.size(), lowerRoot) != 0 ||
            lower.find("..") != std::string::npos)
        {
            dbContent::LogMessage(kMessageType, kAnimationContentType, path.c_str(),
                                  "Animation file skipped: its path is too long or outside %s",
                                  root.c_str());
            continue;
        }
        // Only files that passed the path test count, and the limit is tested before the next one
        // is handled. A folder with exactly kMaxAnimationFolderFiles usable files therefore loads
        // completely and logs nothing.
        if (handled == kMaxAnimationFolderFiles)
        {
            dbContent::LogMessage(kMessageType, kAnimationContentType, root.c_str(),
                                  "More than %d animation files; the rest are skipped",
                                  static_cast<int>(kMaxAnimationFolderFiles));
            break;
        }
        ++handled;
        std::string name;
        fs::SplitPath(path, nullptr, nullptr, &name, nullptr);
        // Only the file name is tested here, so a clip in a folder whose name contains "ragdoll"
        // is still read as a clip.
        if (ContainsNoCase(name, "ragdoll"))
            LoadHavokRagdollFile(animator, path, warehouse);
        else
            LoadRawHavokAnimation(path, animator);
    }
}

void LoadRawHavokAnimation(const std::string& path, HavokAnimator& animator)
{
    // Both slash forms are accepted, since the path is tested as it was passed in.
    if (!ContainsNoCase(path, "animations\\") && !ContainsNoCase(path, "animations/"))
    {
        dbContent::LogMessage(kMessageType, kAnimationContentType, path.c_str(),
                              "Animation not in animations folder!!!");
        return;
    }
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes))
    {
        dbContent::LogMessage(kMessageType, kAnimationContentType, path.c_str(),
                              "Cannot open animation file for read! Referenced by Node <%s> ",
                              "loading raw animation file");
        return;
    }
    AddHavokAnimationPackfile(bytes.data(), bytes.size(), path, animator);
}

void AddHavokAnimationPackfile(const uint8_t* bytes, size_t size, const std::string& path,
                               HavokAnimator& animator)
{
    ClipFile clip;
    bool loaded = false;
    try
    {
        loaded = ReadClipFile(bytes, size, clip);
    }
    catch (const std::exception&)
    {
        loaded = false;
    }
    // The tests run from the outermost part inwards, and only the first one to fail is reported.
    // They must stay ahead of the code below, which reads skeletons[0] and animations[0] without
    // checking. A reader that threw counts as not loaded, so a half-filled clip is not used.
    const char* message = nullptr;
    if (!loaded)
        message = "Missing root level container!";
    else if (!clip.hasContainer)
        message = "Missing animation container!";
    else if (clip.bindings.empty())
        message = "Missing animation bindings!!";
    else if (clip.animations.empty())
        message = "Missing animations!";
    else if (clip.skeletons.empty())
        message = "Missing skeletons!";
    if (message != nullptr)
    {
        dbContent::LogMessage(kMessageType, kAnimationContentType, path.c_str(), "%s", message);
        return;
    }

    std::string groupName;
    std::string fileName;
    ClipKeys(path, groupName, fileName);
    const ClipSkeleton& skeleton = clip.skeletons[0];
    // The reference points into the animator's group vector, so it is good only until another
    // group is inserted.
    AnimationGroup& group =
        EnsureHavokAnimationGroup(animator, dca::GetKey(std::string_view(groupName)), skeleton);
    // An existing group keeps its own skeleton, and a clip with a different bone count is dropped
    // without a message. Only the counts are compared; bones with other names or in another order
    // pass.
    if (group.skeleton.GetBoneCount() != skeleton.GetBoneCount())
        return;
    std::vector<float> startTimes;
    // Without a start-times variable only the clip's first animation is kept, under the file's
    // name. With one, the clip is split into numbered segments instead.
    if (!ReadHavokStartTimes(clip, groupName + "\\" + fileName, startTimes))
    {
        Animation animation = clip.animations[0];
        animation.name = dca::GetKey(std::string_view(fileName));
        AddAnimation(group, animation);
        return;
    }
    AddHavokAnimationSegments(startTimes, clip, group, fileName);
}

// Returns true whenever the variable exists, even if some items were bad. Bad items are logged and
// left out, so the shortened list usually fails the count test in AddHavokAnimationSegments. For
// "0, 1.5, x" the list is {0, 1.5}, which does not fit a clip with three animations.
bool ReadHavokStartTimes(const ClipFile& clip, const std::string& source,
                         std::vector<float>& startTimes)
{
    const std::string* value = FindClipVariable(clip, kStartTimesVariable);
    if (value == nullptr)
        return false;
    // The list is no longer than its chunk's string, so the walk is bounded by the chunk.
    std::string_view rest(*value);
    while (true)
    {
        const size_t comma = rest.find(',');
        // Without a comma the position is npos, and substr then takes all the remaining text as
        // the last item.
        std::string_view item = rest.substr(0, comma);
        while (!item.empty() && std::isspace(static_cast<unsigned char>(item.front())))
            item.remove_prefix(1);
        while (!item.empty() && std::isspace(static_cast<unsigned char>(item.back())))
            item.remove_suffix(1);
        float number = 0.0f;
        // std::from_chars does not skip leading white space and stops at the first character it
        // cannot use. That is why the item is trimmed first and the end pointer must reach the
        // item's end, so "1.5s" is refused. It also accepts "inf" and "nan", which the isfinite
        // test rejects.
        const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), number);
        if (item.empty() || error != std::errc() || end != item.data() + item.size() ||
            !std::isfinite(number))
            dbContent::LogMessage(kMessageType, kAnimationContentType, source.c_str(), "%s",
                                  kMismatchMessage);
        else
            startTimes.push_back(number);
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    return true;
}

// Adds one animation per start time and lists them under the file's key. If the counts differ
// nothing is added, because the times are matched to the animations purely by index.
void AddHavokAnimationSegments(const std::vector<float>& startTimes, const ClipFile& clip,
                               AnimationGroup& group, const std::string& fileName)
{
    const size_t n = clip.animations.size();
    if (startTimes.size() != n)
    {
        const std::string source = std::string(dca::GetString(group.group)) + "\\" + fileName;
        dbContent::LogMessage(kMessageType, kAnimationContentType, source.c_str(), "%s",
                              kMismatchMessage);
        return;
    }
    const dca::Key file = dca::GetKey(std::string_view(fileName));
    auto list = std::lower_bound(group.segmentLists.begin(), group.segmentLists.end(), file,
                                 [](const SegmentList& a, dca::Key key) { return a.file < key; });
    if (list == group.segmentLists.end() || list->file != file)
        list = group.segmentLists.insert(list, SegmentList{file, {}});
    // Walks the clip backwards while the numbers in the names count up. With three animations and
    // the file name "run", index 2 becomes "run0", index 1 "run1" and index 0 "run2", each with
    // the start time of its own index. The list iterator stays valid because AddAnimation changes
    // only group.animations.
    for (size_t i = n; i-- > 0;)
    {
        Animation animation = clip.animations[i];
        animation.name = dca::GetKey(std::string_view(fileName + std::to_string(n - 1 - i)));
        AddAnimation(group, animation);
        list->entries.push_back({animation.name, startTimes[i]});
    }
}

void LoadHavokRagdollFile(HavokAnimator& animator, const std::string& path,
                          Inv::Warehouse& warehouse)
{
    std::string folder;
    fs::SplitPath(path, nullptr, &folder, nullptr, nullptr);
    if (!folder.empty() && fs::IsSeparator(folder.back()))
        folder.pop_back();
    // Takes the last folder as the group name: "art\tank\animations\walk\" gives "walk". That
    // matches ClipKeys for files one level below the animations folder.
    size_t cut = folder.size();
    while (cut > 0 && !fs::IsSeparator(folder[cut - 1])) --cut;
    const dca::Key groupKey = dca::GetKey(std::string_view(folder).substr(cut));

    const RagdollBlueprint* known = animator.FindRagdollBlueprint(groupKey);
    // The first ragdoll found for a group stays. An entry without a ragdoll node does not count
    // and may still be replaced.
    if (known != nullptr && known->ragdoll != nullptr)
        return;
    // Asks for an immediate load because the ragdoll node is read from the blueprint straight
    // away.
    Inv::Ref<HavokPhyBluePrint> blueprint(warehouse.GetResource(
        path.c_str(), HavokPhyBluePrintTypeInfo::Instance(), Inv::Warehouse::kGetImmediate));
    const Phy::RagdollNode* ragdoll =
        blueprint.Get() != nullptr ? blueprint->GetRagdoll() : nullptr;
    if (ragdoll == nullptr)
    {
        dbContent::LogMessage(kMessageType, kRagdollContentType, path.c_str(),
                              "Missing ragdoll from the ragdoll.hkx!");
        return;
    }
    // The blueprint is recorded under the key before the bones are compared. FindRagdollBlueprint
    // can therefore return one that the group itself does not hold, as group.ragdoll is set only
    // when the bone counts match.
    animator.SetRagdollBlueprint(groupKey, RagdollBlueprint{blueprint, ragdoll});
    const ClipSkeleton skeleton = MakeRagdollSkeleton(*ragdoll);
    AnimationGroup& group = EnsureHavokAnimationGroup(animator, groupKey, skeleton);
    if (group.skeleton.GetBoneCount() == skeleton.GetBoneCount())
        group.ragdoll = blueprint;
}

// Finds or inserts the group and gives it the skeleton only if it has none yet; otherwise the
// argument is ignored and the caller must compare. A group that came without a skeleton keeps its
// animations. The groups must already be sorted, and an insertion invalidates references to other
// groups, including ones returned by earlier calls.
AnimationGroup& EnsureHavokAnimationGroup(HavokAnimator& animator, dca::Key groupKey,
                                          const ClipSkeleton& skeleton)
{
    std::vector<AnimationGroup>& groups = animator.EditGroups();
    auto it = std::lower_bound(groups.begin(), groups.end(), groupKey,
                               [](const AnimationGroup& g, dca::Key key) { return g.group < key; });
    if (it != groups.end() && it->group == groupKey)
    {
        if (it->hasSkeleton)
            return *it;
    }
    else
    {
        it = groups.insert(it, AnimationGroup(groupKey, {}));
    }
    AnimationGroup& group = *it;
    group.hasSkeleton = true;
    group.skeleton = skeleton;
    const uint32_t bones = skeleton.GetBoneCount();
    group.bones.resize(bones);
    group.boneIndexMap.clear();
    // Parents must come before their children in the skeleton, since each bone reads its parent's
    // finished referenceModel.
    for (uint32_t i = 0; i < bones; ++i)
    {
        BoneEntry& entry = group.bones[i];
        entry.name = NameKey(skeleton.boneNames[i]);
        entry.boneKey = NameKey("bone:" + skeleton.boneNames[i]);
        entry.index = static_cast<int32_t>(i);
        entry.parent = skeleton.parents[i];
        Math::Matrix43f model = LocalMatrix(skeleton.reference[i]);
        if (entry.parent >= 0)
            model = Math::Matrix43Multiply(
                group.bones[static_cast<size_t>(entry.parent)].referenceModel, model);
        ZeroTiny(model, 1e-10f);
        // Collapsed axes and mirrored ones, whose determinant is negative, are replaced by
        // identity axes while the translation stays. A uniform scale of 0.02 gives 0.000008 and is
        // reset, whereas 0.03 gives 0.000027 and is kept. Children chain from the corrected
        // matrix.
        if (Determinant33(model) < 1e-5f)
            model.Set33(Math::Matrix33f::Identity());
        entry.referenceModel = model;
        group.boneIndexMap.emplace_back(entry.name, entry.index);
    }
    // The stable sort keeps bones of equal name in index order.
    std::stable_sort(group.boneIndexMap.begin(), group.boneIndexMap.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Every bone starts out waiting for an override, and the old pose is dropped so that
    // EnsurePose rebuilds it for this skeleton.
    group.pendingOverrides.clear();
    for (const auto& [name, index] : group.boneIndexMap) group.pendingOverrides.push_back(index);
    group.pose = SkeletonPose{};
    return group;
}

// Makes one bone per rigid body, in body order, so bone and body indices agree. Without a ragdoll
// description the skeleton has no bones.
ClipSkeleton MakeRagdollSkeleton(const Phy::RagdollNode& node)
{
    ClipSkeleton skeleton;
    const Phy::RagdollDescription* ragdoll = FindRagdollDescription(node);
    if (ragdoll == nullptr)
        return skeleton;
    const std::vector<Phy::BodyDescription>& bodies = ragdoll->system.bodies;
    auto indexOf = [&](const std::string& name)
    {
        for (size_t i = 0; i < bodies.size(); ++i)
        {
            if (bodies[i].name == name)
                return static_cast<int32_t>(i);
        }
        return -1;
    };
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        std::string name = bodies[i].name;
        // The second mapping, when there is one, translates body names to bone names, and the
        // first pair that matches wins. A body without a pair keeps its own name.
        if (ragdoll->mappings.size() > 1)
        {
            for (const Phy::BoneBodyPair& pair : ragdoll->mappings[1])
            {
                if (pair.body == bodies[i].name)
                {
                    name = pair.bone;
                    break;
                }
            }
        }
        int32_t parent = -1;
        for (const Phy::ConstraintDescription& joint : ragdoll->system.constraints)
        {
            const int32_t first = indexOf(joint.bodyA);
            // The joint's bodyA is the parent and its bodyB the child. A parent is taken only if
            // it stands earlier in the body list, which keeps the parent-before-child order that
            // EnsurePose and EnsureHavokAnimationGroup depend on. If no joint qualifies, the bone
            // is a root.
            if (joint.bodyB == bodies[i].name && first >= 0 && first < static_cast<int32_t>(i))
            {
                parent = first;
                break;
            }
        }
        BoneTransform t;
        t.translation = bodies[i].position;
        t.rotation = bodies[i].rotation;
        if (parent >= 0)
        {
            // A child's translation is the difference of the two body positions: a parent at (0,
            // 1, 0) and a child at (0, 1.5, 0) give (0, 0.5, 0). Only roots keep the rotation of
            // their body.
            const Math::Vector3f& at = bodies[static_cast<size_t>(parent)].position;
            t.translation = {t.translation.x - at.x, t.translation.y - at.y,
                             t.translation.z - at.z};
            t.rotation = Math::Quaternionf{};
        }
        skeleton.boneNames.push_back(name);
        skeleton.parents.push_back(parent);
        skeleton.reference.push_back(t);
    }
    return skeleton;
}

void ReadModelHavokAnimationChunk(fs::Chunky& chunky, const char* modelStreamName,
                                  HavokAnimator& animator, Inv::Warehouse& warehouse)
{
    ReadHavokAnimatorChunk(chunky, modelStreamName, animator);
    const std::string model = modelStreamName != nullptr ? modelStreamName : "";
    const dca::Key none = dca::GetKey("none");
    // The loop may add blueprints and groups while iterating, because those live in other vectors
    // than the ragdoll records.
    for (const auto& [animation, record] : animator.GetRagdollRecords())
    {
        (void)animation;
        if (record.ragdoll == dca::Key::INVALID || record.ragdoll == none)
            continue;
        const std::string path = MakeModelRagdollRef(model, dca::GetString(record.ragdoll));
        Inv::Ref<HavokPhyBluePrint> blueprint(warehouse.GetResource(
            path.c_str(), HavokPhyBluePrintTypeInfo::Instance(), Inv::Warehouse::kGetImmediate));
        // A ragdoll that is missing, is only the default resource or holds no node is skipped
        // without a message, and the rest of the table is still processed.
        if (!blueprint.IsValid() || blueprint.IsDefault() || blueprint.Get() == nullptr ||
            blueprint->GetRagdoll() == nullptr)
            continue;
        const Phy::RagdollNode* ragdoll = blueprint->GetRagdoll();
        animator.SetRagdollBlueprint(record.ragdoll, RagdollBlueprint{blueprint, ragdoll});
        const ClipSkeleton skeleton = MakeRagdollSkeleton(*ragdoll);
        AnimationGroup& group = EnsureHavokAnimationGroup(animator, record.ragdoll, skeleton);
        // A group that had no skeleton has just received the ragdoll's own, so this can fail only
        // for a group that already had one.
        if (CheckRagdollBones(skeleton, group.skeleton, model.c_str()))
            group.ragdoll = blueprint;
    }
}

std::string MakeModelRagdollRef(const std::string& modelStreamName, const std::string& ragdoll)
{
    std::string model = modelStreamName;
    fs::BracketConvert(model);
    std::string folder;
    fs::SplitPath(model, nullptr, &folder, nullptr, nullptr);
    // Drops everything before the first "art\" so the path starts at the art folder. A model in
    // "C:\Game\Art\Tank\" with the ragdoll "Walk" gives "DATA:art\tank\animations\walk\ragdoll"
    // plus the extension.
    const size_t art = Lower(folder).find("art\\");
    if (art != std::string::npos)
        folder = folder.substr(art);
    std::string path = "DATA:" + Lower(folder + "animations\\" + ragdoll + "\\") + "ragdoll";
    fs::SetExtension(path, kRagdollExtension);
    return path;
}

bool CheckRagdollBones(const ClipSkeleton& ragdoll, const ClipSkeleton& group,
                       const char* modelStreamName)
{
    // Equal counts pass without comparing names. The names are used only for the message, which
    // lists the larger skeleton's bones that the smaller one lacks, ignoring case.
    if (ragdoll.GetBoneCount() == group.GetBoneCount())
        return true;
    const ClipSkeleton& larger = ragdoll.GetBoneCount() > group.GetBoneCount() ? ragdoll : group;
    const ClipSkeleton& smaller = &larger == &ragdoll ? group : ragdoll;
    std::string names;
    for (const std::string& bone : larger.boneNames)
    {
        const bool shared =
            std::any_of(smaller.boneNames.begin(), smaller.boneNames.end(),
                        [&](const std::string& other) { return fs::EqualsNoCase(bone, other); });
        if (!shared)
            names += bone + " ";
    }
    dbContent::LogMessage(kMessageType, kAnimationContentType, modelStreamName,
                          "Assigned ragdoll is not compatible with the group. Inconsistent "
                          "bones: {%s}",
                          names.c_str());
    return false;
}

// Makes one slot table per group with a skeleton and keeps the map sorted by group key. A table
// already present for a group is replaced, so its slot assignments are lost.
void CreateHavokAnimatorInstances(const HavokAnimator& animator, HavokSlotTableMap& tables)
{
    for (const AnimationGroup& group : animator.GetGroups())
    {
        if (!group.hasSkeleton)
            continue;
        auto pose = std::make_shared<ReferencePose>();
        const uint32_t bones = group.skeleton.GetBoneCount();
        for (uint32_t i = 0; i < bones; ++i)
        {
            pose->parents.push_back(group.skeleton.parents[i]);
            pose->local.push_back(LocalMatrix(group.skeleton.reference[i]));
            // Relies on group.bones running parallel to the skeleton, one entry per bone in the
            // same order.
            pose->memberNames.push_back(group.bones[i].boneKey);
        }
        auto table = std::make_unique<HavokEntitySlotTable>(std::move(pose));
        // The table gets a pointer into group.animations, so the tables have to be made after
        // loading; a later insertion can leave the pointer dangling. The default is the animation
        // with the lowest key, not the first one loaded.
        table->SetDefaultAnimation(group.animations.empty() ? nullptr : &group.animations[0]);
        auto at = std::lower_bound(tables.begin(), tables.end(), group.group,
                                   [](const auto& a, dca::Key key) { return a.first < key; });
        if (at != tables.end() && at->first == group.group)
            at->second = std::move(table);
        else
            tables.emplace(at, group.group, std::move(table));
    }
}

int32_t FindEntitySlot(HavokEntitySlotTable& table, uint32_t entity)
{
    // An entity that already holds a slot gets it back untouched, so its playback goes on. Only a
    // newly taken slot is bound to the default animation and set to time zero; -1 means no slot
    // could be had.
    if (const int32_t held = table.FindAssignedSlot(entity); held >= 0)
        return held;
    const int32_t slot = table.FindControlSlot(entity);
    if (slot < 0)
        return -1;
    table.BindAnimation(slot, table.GetDefaultAnimation(), kFreshSlotKeys);
    table.SetLocalTime(slot, 0.0f);
    return slot;
}

void BindLayoutToBones(HavokAnimator& animator, const RunTimeStruct::Layout& layout)
{
    for (AnimationGroup& group : animator.EditGroups())
    {
        // Members that match no bone keep -1, and any earlier binding is overwritten.
        group.layoutBinding.assign(layout.GetMemberCount(), -1);
        for (size_t m = 0; m < layout.GetMemberCount(); ++m)
        {
            const char* name = Dictionary::Instance().GetString(layout.GetMember(m).name);
            // Only the text after the first colon is looked up, so "bone:head" finds the bone
            // "head". The prefix is not examined here; ApplyBoneOverrides later compares the full
            // member name with the bone's key.
            const char* colon = name != nullptr ? std::strchr(name, ':') : nullptr;
            if (colon == nullptr)
                continue;
            Dictionary::Key bone = Dictionary::Key::INVALID;
            if (Dictionary::Instance().FindKey(colon + 1, bone))
                group.layoutBinding[m] = group.FindBoneIndex(bone);
        }
    }
}

void AddBoneMembers(const std::vector<BoneEntry>* records, const HavokAnimator& animator,
                    RunTimeStruct::Layout& layout)
{
    const RunTimeStruct::TypeInfo* type = RunTimeStruct::GetTypeInfo_Math_Matrix43f();
    // The lookup before adding keeps each key to a single member although the three sources may
    // overlap. Their order decides the member order: the given records, then the groups' bones,
    // then the bound bones.
    auto add = [&](const BoneEntry& entry)
    {
        if (entry.boneKey != Dictionary::Key::INVALID && layout.FindMember(entry.boneKey) < 0)
            layout.AddMember(entry.boneKey, type, 1);
    };
    if (records != nullptr)
        std::for_each(records->begin(), records->end(), add);
    for (const AnimationGroup& group : animator.GetGroups())
        std::for_each(group.bones.begin(), group.bones.end(), add);
    std::for_each(animator.GetBoundBones().begin(), animator.GetBoundBones().end(), add);
}

void WriteBoneMatrices(const std::vector<BoneEntry>& records, RunTimeStruct::Buffer& buffer)
{
    const RunTimeStruct::TypeInfo* type = RunTimeStruct::GetTypeInfo_Math_Matrix43f();
    for (const BoneEntry& entry : records)
    {
        Math::Matrix43f m = entry.referenceModel;
        ZeroTiny(m, 1e-6f);
        // Here the whole matrix becomes identity, translation included, unlike in
        // EnsureHavokAnimationGroup, and the limit is higher. A uniform scale of 0.04 gives
        // 0.000064 and is replaced.
        if (Determinant33(m) < 1e-4f)
            m = Math::Matrix43f::Identity();
        // The result is ignored on purpose of the loop: a bone whose member cannot be resolved is
        // left out and the others are still written.
        RunTimeStructSetMatrix43f(m, RunTimeStruct::Ref(entry.boneKey, 1, type), buffer);
    }
}

// Copies bone matrices from the buffer into the groups' poses, at most once per bone until the
// skeleton is set again. A group with nothing pending is skipped, so repeated calls cost little.
void ApplyBoneOverrides(HavokAnimator& animator, const RunTimeStruct::Buffer& buffer,
                        const RunTimeStruct::Layout& layout)
{
    const RunTimeStruct::TypeInfo* type = RunTimeStruct::GetTypeInfo_Math_Matrix43f();
    for (AnimationGroup& group : animator.EditGroups())
    {
        if (group.pendingOverrides.empty())
            continue;
        // The smaller of the two counts keeps both indexings in range. A group that was never
        // bound has an empty binding and is left alone.
        const size_t members = std::min(group.layoutBinding.size(), layout.GetMemberCount());
        for (size_t m = 0; m < members; ++m)
        {
            const int32_t bone = group.layoutBinding[m];
            auto pending =
                std::find(group.pendingOverrides.begin(), group.pendingOverrides.end(), bone);
            if (bone < 0 || pending == group.pendingOverrides.end())
                continue;
            // The bone is struck off before the checks below, so one whose member name differs or
            // has no data is not tried again on a later call.
            group.pendingOverrides.erase(pending);
            const RunTimeStruct::Layout::Member& member = layout.GetMember(m);
            if (member.name != group.bones[static_cast<size_t>(bone)].boneKey)
                continue;
            const void* at = buffer.GetVoidPtr(RunTimeStruct::Ref(member.name, 1, type));
            if (at == nullptr)
                continue;
            Math::Matrix43f matrix;
            std::memcpy(&matrix, at, sizeof matrix);
            // The pose must exist before it is written, as it is built only on first use.
            EnsurePose(group);
            const size_t b = static_cast<size_t>(bone);
            group.pose.model[b] = CleanTransform(matrix);
            group.pose.flags[b] |= SkeletonPose::kModelSet;
            // The direct children follow their parent's new model transform.
            for (size_t child = b + 1; child < group.pose.model.size(); ++child)
            {
                if (group.skeleton.parents[child] != bone)
                    continue;
                group.pose.model[child] =
                    Math::Matrix43Multiply(group.pose.model[b], group.pose.local[child]);
                group.pose.flags[child] |= SkeletonPose::kParentChanged;
            }
        }
    }
}

bool RunTimeStructSetMatrix43f(const Math::Matrix43f& matrix, const RunTimeStruct::Ref& ref,
                               RunTimeStruct::Buffer& buffer)
{
    const RunTimeStruct::Layout* layout = buffer.GetLayout();
    // The copy below is untyped and writes exactly one matrix, so the type and both counts are
    // verified first. On false the buffer has not been written.
    if (layout == nullptr || ref.GetType() != RunTimeStruct::GetTypeInfo_Math_Matrix43f() ||
        ref.GetCount() != 1)
        return false;
    const int32_t index = ref.Resolve(*layout);
    if (index < 0 || layout->GetMember(static_cast<size_t>(index)).count != 1)
        return false;
    void* at = buffer.GetVoidPtr(ref);
    if (at == nullptr)
        return false;
    std::memcpy(at, &matrix, sizeof matrix);
    return true;
}

// Sums over the groups, so an animation present in two groups counts twice.
uint32_t CountHavokAnimations(const HavokAnimator& animator)
{
    uint32_t count = 0;
    for (const AnimationGroup& group : animator.GetGroups())
        count += static_cast<uint32_t>(group.animations.size());
    return count;
}

// Gives null both for an unknown group and for an unknown animation. The pointer leads into the
// group's vector and lasts only until that changes.
const Animation* FindHavokAnimation(const HavokAnimator& animator, const HavokAnimationKey& key)
{
    auto group = animator.FindGroup(key.group);
    return group != animator.GetGroups().end() ? group->FindAnimation(key.animation) : nullptr;
}

float GetHavokAnimationDuration(const HavokAnimator& animator, const HavokAnimationKey& key)
{
    const Animation* animation = FindHavokAnimation(animator, key);
    // A missing animation and one of zero length both give 0, so callers that must tell them apart
    // need FindHavokAnimation.
    return animation != nullptr ? animation->length : 0.0f;
}

void ResolveHavokAnimationKey(const HavokAnimator& animator, HavokAnimationKey& key)
{
    // Both parts of the key are reset together, so a known group with an unknown animation does
    // not survive as half a key.
    if (FindHavokAnimation(animator, key) == nullptr)
        key = HavokAnimationKey{};
}
}  // namespace Havok
