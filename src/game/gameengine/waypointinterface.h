#pragma once

// What game code asks of a world's waypoint paths: named, ordered lists of ground points that
// scripts and squad orders (patrols among them) refer to by name or by id.

#include <cstdint>
#include <vector>

class WaypointInterface
{
public:
    // One path point: x and z of a world position.
    struct Waypoint
    {
        float x = 0.0f;
        float z = 0.0f;
        friend bool operator==(const Waypoint&, const Waypoint&) = default;
    };
    using Path = std::vector<Waypoint>;

    // The answer of the id queries when there is no such path.
    static constexpr uint32_t kInvalidPath = 0xFFFFFFFFu;

    virtual ~WaypointInterface() = default;

    // Null when no path has the id.
    virtual const char* GetPathName(uint32_t id) const = 0;
    virtual const Path* GetPath(uint32_t id) const = 0;
    virtual Path* GetPath(uint32_t id) = 0;
    virtual size_t GetPathCount() const = 0;
    // The id of the index-th path in id order; kInvalidPath past the end.
    virtual uint32_t GetPathIdAt(size_t index) const = 0;
    // kInvalidPath for an unknown or empty name.
    virtual uint32_t FindPath(const char* name) const = 0;
};
