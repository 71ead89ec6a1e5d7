#pragma once

// A capturable point (entity extension 11, on entities whose blueprint has
// "strategic_point_ext"): its capture state and the add-on structures built onto it, which is
// what the construction checks ask of it.
//
// Capturers, capture progress, the state steps, events, save and load arrive with the capture
// issue behind this interface.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/corvane/controller/entityextension.h"
#include "game/gamemod/simulation/extensionentry.h"

class StrategicPointExt : public EntityExtension
{
public:
    enum CaptureState : int32_t
    {
        CS_Invalid = 0,
        CS_Uncaptured = 1,
        CS_BeingCaptured = 2,
        CS_Captured = 3,
        CS_CoolingDown = 4,
        CS_Reverting = 5,
        CS_RevertingCooldown = 6,
        CS_Secured = 7,
    };

    explicit StrategicPointExt(EntityController& controller);
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "StrategicPointExt"; }
    // The base's entries, then "Type: StrategicPointExt": "CapState".
    void GetSyncToken(CRCBlock& block) const override;

    // Capture state (CS_Invalid until the point is set up).
    int32_t GetCaptureState() const { return m_captureState; }
    void SetCaptureState(int32_t state) { m_captureState = state; }

    // Add-ons: structures attached to the point, kept by id; one that is gone no longer counts.
    void AddAddon(const Entity& structure);
    size_t CountAddons() const;
    // True when the blueprint's `maximum_addon_structures` is 0 or less, or the point holds
    // fewer add-ons.
    bool CanAddAddon() const;

private:
    int32_t m_captureState = CS_Invalid;
    std::vector<uint32_t> m_addons;
};

// The entity's StrategicPointExt, or null (null entity, no controller, no extension).
const StrategicPointExt* GetEntityStrategicPointExt(const Entity* entity);
