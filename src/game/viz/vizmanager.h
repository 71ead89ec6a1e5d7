#pragma once

// The visual manager: the view objects of a running match. It exists while a match's visuals
// do (created by the match load). Main thread.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

namespace fs
{
class Chunky;
}

namespace Viz
{
class Manager
{
public:
    static void Create();
    static void Destroy();
    // Null when no match's visuals exist.
    static Manager* Instance();

    void Advance(float seconds);
    float GetTime() const { return m_time; }
    size_t GetObjectCount() const { return m_objects; }
    void DestroyAllObjects() { m_objects = 0; }

    // Visual blueprints: those in use by the match's objects, and those precached.
    void UseBlueprint(const std::string& name) { m_blueprintsInUse.insert(name); }
    const std::set<std::string>& GetBlueprintsInUse() const { return m_blueprintsInUse; }
    const std::set<std::string>& GetPrecachedBlueprints() const { return m_precached; }

    // The precache chunk "VIZ" of a world's precache section: u32 count, then the names.
    // The reader takes it when it is the next chunk and precaches each name (without visuals,
    // a null manager, it passes over it); it throws on a malformed chunk. The writer writes it
    // when there are blueprints in use.
    static constexpr uint32_t kPrecacheVersion = 1;
    static constexpr size_t kMaxBlueprintNameLength = 260;
    static void ReadPrecache(Manager* visuals, fs::Chunky& chunky);
    static void WritePrecache(const Manager* visuals, fs::Chunky& chunky);

private:
    float m_time = 0.0f;
    size_t m_objects = 0;
    std::set<std::string> m_blueprintsInUse;
    std::set<std::string> m_precached;
};
}  // namespace Viz
