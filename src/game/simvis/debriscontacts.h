#pragma once

// The contacts of the effect debris as animator events. One animator visual without a model
// stands for all debris, at the origin, so an event's place is the contact point; each piece
// gets a contact manager over that visual for as long as its body exists. A chunk hitting the
// ground then fires "system\trigger_havokcollision" with "terrain_material" naming the terrain
// material under the point (the material manager's terrain map), a sliding one
// "system\trigger_havokscrape". Attached to the running debris integration by whoever plays
// debris (fxplay, tests); the visual layer's own visuals take no part. Presentation only. Main
// thread (the world's).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/vector.h"

namespace SimVis
{
class DebrisContacts
{
public:
    // An event fired on the debris visual, with the material variables it was fired with.
    struct FiredEvent
    {
        std::string event;
        std::string objectMaterial;   // "" when invalid
        std::string terrainMaterial;  // "" when invalid
        Math::Vector3f at{0.0f, 0.0f, 0.0f};
    };
    // Events kept for reading back; later ones are only counted.
    static constexpr size_t kMaxKeptEvents = 256;

    // `objectMaterial` names the debris' own material, added to the material manager when new
    // (none without a manager, or for an empty name: its contacts then log the missing-material
    // message). The material manager must exist for any contact to count.
    explicit DebrisContacts(const std::string& objectMaterial);
    // Detaches; bodies still holding a piece's callback report to nobody.
    ~DebrisContacts();
    DebrisContacts(const DebrisContacts&) = delete;
    DebrisContacts& operator=(const DebrisContacts&) = delete;

    // Bodies the running integration makes from now on report here; false without one.
    bool Attach();
    // Bodies made from now on report to nobody.
    void Detach();
    // One frame of the pieces' contact managers (impacts age out, scrapes start and end).
    void Update(float frameSeconds);

    uint32_t GetImpactCount() const;
    uint32_t GetScrapeCount() const;
    const std::vector<FiredEvent>& GetFiredEvents() const;
    // Pieces whose body (and so contact manager) still exists.
    size_t GetManagerCount() const;

private:
    struct Hub;
    std::shared_ptr<Hub> m_hub;
};
}  // namespace SimVis
