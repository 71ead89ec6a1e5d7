#pragma once

// Lets a squad capture strategic points (squad extension 2, on squads whose blueprint has
// "squad_capture_strategic_point_ext"): its members may take the entity capture order, it
// joins a point's capturers when a member starts capturing there and leaves them when the
// capture stops or the squad dies out. It writes nothing into sync tokens. A saved game keeps
// its current point ("SCPX" version 2; version 1 saved nothing and still loads), so a capture
// loaded mid-way still leaves the point's capturers when it stops.

#include <cstdint>
#include <memory>

#include "engine/corvane/controller/squadextension.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"

class Entity;

class SquadCaptureExt : public SquadExtension
{
public:
    explicit SquadCaptureExt(SquadController& controller);
    static std::unique_ptr<Extension> Make(SquadController& controller,
                                           const SquadExtensionEntry& entry);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "SquadCaptureExt"; }
    // The squad dying out (or destroyed) stops its capture at once. A member that joins gets
    // its entity capture state switched on, one that leaves gets it switched off.
    void OnEvent(const SimEvent& event) override;
    // Nothing at all, not even the base's entries.
    void GetSyncToken(CRCBlock& block) const override;
    static constexpr uint32_t kSaveVersion = 2;
    uint32_t GetSaveVersion() const override { return kSaveVersion; }
    void SaveExt(fs::Chunky& chunky) const override;
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    // Start capturing: offers the squad to the point's StrategicPointExt as a capturer and
    // answers whether it took it; false for no point or one without the extension. The point
    // becomes the squad's current point either way.
    bool CanPointAcceptSquad(Entity* point);
    // Stop capturing: leaves the current point's capturers when it lists the squad; nothing
    // otherwise. The squad has no current point afterwards.
    void ReleaseCapture();
    // The current point while the squad's capture state runs; null otherwise or once it is gone.
    Entity* GetCaptureTarget() const;
    // The squad's capture rate at the point (GetSquadCaptureRate).
    float GetCaptureRate(const Entity* point) const;

private:
    Entity* GetCurrentPoint() const;

    uint32_t m_pointID = 0;  // 0 when none
};

// The squad's SquadCaptureExt, or null (null squad, no controller, no extension).
SquadCaptureExt* GetSquadCaptureExt(const Squad* squad);
