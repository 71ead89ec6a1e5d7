#pragma once

// The pose a model description's key frames give, computed here from the description alone
// (its own slerp and parent chain, not the animation library's sampler nor the model tool's),
// so that tests can check what an instance writes against it.

#include <cmath>
#include <string>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "modeldescription.h"

namespace testsupport
{
// From a (t = 0) to b (t = 1) the short way round.
inline Math::Quaternionf SlerpShortWay(Math::Quaternionf a, const Math::Quaternionf& b, float t)
{
    float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (dot < 0.0f)
    {
        a = {-a.x, -a.y, -a.z, -a.w};
        dot = -dot;
    }
    float wa = 1.0f - t;
    float wb = t;
    if (dot < 0.9999f)
    {
        const float angle = std::acos(dot);
        wa = std::sin((1.0f - t) * angle) / std::sin(angle);
        wb = std::sin(t * angle) / std::sin(angle);
    }
    Math::Quaternionf out = {wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z,
                             wa * a.w + wb * b.w};
    const float length = std::sqrt(out.x * out.x + out.y * out.y + out.z * out.z + out.w * out.w);
    out = {out.x / length, out.y / length, out.z / length, out.w / length};
    return out;
}

// A rotation and position as a row-vector transform: the rotation first.
inline Math::Matrix43f FrameMatrix(const Math::Quaternionf& q, const Math::Vector3f& position)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    Math::Matrix43f m;
    const float rows[4][3] = {
        {1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)},
        {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)},
        {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)},
        {position.x, position.y, position.z},
    };
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 3; ++c)
        {
            m.m[r][c] = rows[r][c];
        }
    }
    return m;
}

// a then b (row vectors: a * b).
inline Math::Matrix43f Then(const Math::Matrix43f& a, const Math::Matrix43f& b)
{
    Math::Matrix43f out;
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 3; ++c)
        {
            float sum = r == 3 ? b.m[3][c] : 0.0f;
            for (int k = 0; k < 3; ++k)
            {
                sum += a.m[r][k] * b.m[k][c];
            }
            out.m[r][c] = sum;
        }
    }
    return out;
}

// The bone's local frame at `time`: the first key before it, the last after it, between two
// keys the rotations slerped and the positions lerped; a key leaves out its bone's rest values.
inline modelmake::FrameDescription LocalFrameAt(const modelmake::BoneDescription& bone,
                                                const modelmake::TrackDescription* track,
                                                float time)
{
    if (track == nullptr || track->keys.empty())
    {
        return bone.rest;
    }
    const auto rotation = [&](const modelmake::KeyFrameDescription& key)
    { return key.hasRotation ? key.frame.rotation : bone.rest.rotation; };
    const auto position = [&](const modelmake::KeyFrameDescription& key)
    { return key.hasPosition ? key.frame.position : bone.rest.position; };
    const std::vector<modelmake::KeyFrameDescription>& keys = track->keys;
    if (time <= keys.front().time)
    {
        return {rotation(keys.front()), position(keys.front())};
    }
    for (size_t i = 1; i < keys.size(); ++i)
    {
        if (time <= keys[i].time)
        {
            const float t = (time - keys[i - 1].time) / (keys[i].time - keys[i - 1].time);
            const Math::Vector3f a = position(keys[i - 1]);
            const Math::Vector3f b = position(keys[i]);
            return {SlerpShortWay(rotation(keys[i - 1]), rotation(keys[i]), t), a + (b - a) * t};
        }
    }
    return {rotation(keys.back()), position(keys.back())};
}

// The tool's keys of a track: the description sampled at 30 a second, key f at min(f / 30,
// length), keys 0 to round(length x 30); at `time` the two keys around it slerped and lerped.
inline Math::Matrix43f SampledFrameAt(const modelmake::BoneDescription& bone,
                                      const modelmake::TrackDescription* track, float length,
                                      float time)
{
    constexpr float kKeysPerSecond = 30.0f;
    const int32_t last = static_cast<int32_t>(std::lround(length * kKeysPerSecond));
    const auto keyTime = [&](int32_t f)
    { return std::fmin(static_cast<float>(f) / kKeysPerSecond, length); };
    int32_t f = static_cast<int32_t>(std::floor(time * kKeysPerSecond));
    f = f < 0 ? 0 : (f >= last ? last - 1 : f);
    const modelmake::FrameDescription a = LocalFrameAt(bone, track, keyTime(f));
    if (last <= 0)
    {
        return FrameMatrix(a.rotation, a.position);
    }
    const modelmake::FrameDescription b = LocalFrameAt(bone, track, keyTime(f + 1));
    const float t =
        std::fmin(1.0f, std::fmax(0.0f, (time - keyTime(f)) / (keyTime(f + 1) - keyTime(f))));
    return FrameMatrix(SlerpShortWay(a.rotation, b.rotation, t),
                       a.position + (b.position - a.position) * t);
}

// The model-space matrix of every bone (description order) at `time` of the animation, as its
// keys at 30 a second give it.
inline std::vector<Math::Matrix43f> DescriptionPoseAt(const modelmake::ModelDescription& model,
                                                      const modelmake::AnimationDescription& anim,
                                                      float time)
{
    std::vector<Math::Matrix43f> world;
    for (const modelmake::BoneDescription& bone : model.bones)
    {
        const modelmake::TrackDescription* track = nullptr;
        for (const modelmake::TrackDescription& candidate : anim.tracks)
        {
            track = candidate.bone == bone.name ? &candidate : track;
        }
        const Math::Matrix43f local = SampledFrameAt(bone, track, anim.length, time);
        const int32_t parent = model.FindBoneIndex(bone.parent);
        world.push_back(parent >= 0 ? Then(local, world[static_cast<size_t>(parent)]) : local);
    }
    return world;
}

// Where the marker of that name stands in model space in the pose (the origin when unknown).
inline Math::Vector3f DescriptionMarkerAt(const modelmake::ModelDescription& model,
                                          const std::vector<Math::Matrix43f>& pose,
                                          const std::string& name)
{
    for (const modelmake::MarkerDescription& marker : model.markers)
    {
        if (marker.name != name)
        {
            continue;
        }
        Math::Matrix43f m = FrameMatrix(marker.frame.rotation, marker.frame.position);
        const int32_t bone = model.FindBoneIndex(marker.bone);
        if (bone >= 0)
        {
            m = Then(m, pose[static_cast<size_t>(bone)]);
        }
        return {m.m[3][0], m.m[3][1], m.m[3][2]};
    }
    return {0.0f, 0.0f, 0.0f};
}

// The largest difference of one element between two matrices.
inline float LargestElementDifference(const Math::Matrix43f& a, const Math::Matrix43f& b)
{
    float largest = 0.0f;
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 3; ++c)
        {
            largest = std::fmax(largest, std::fabs(a.m[r][c] - b.m[r][c]));
        }
    }
    return largest;
}

// The one model of that name in the description file; false when it cannot be read.
inline bool ReadDescriptionModel(const std::string& path, const std::string& name,
                                 modelmake::ModelDescription& out, std::string& error)
{
    std::vector<modelmake::ModelDescription> models;
    if (!modelmake::ModelDescription::ReadFile(path, models, error))
    {
        return false;
    }
    for (modelmake::ModelDescription& model : models)
    {
        if (model.name == name)
        {
            out = std::move(model);
            return true;
        }
    }
    error = "no model " + name;
    return false;
}
}  // namespace testsupport
