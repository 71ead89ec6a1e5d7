#pragma once

// An object that attracts attention (entity extension 37, on entities whose blueprint has
// "attention_gen_ext"): its countdown during which the attention scans do not pick it again.
// The scan that sees it restarts the countdown and turns the step's execution on; the
// extension counts down one per step and turns it off again at 0. The countdown is saved
// (chunk "ATGN"); a load turns the step's execution on again while it runs.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/corvane/controller/entityextension.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"

class Entity;

class AttentionGenExt : public EntityExtension
{
public:
    static constexpr uint32_t kSaveVersion = 1;

    explicit AttentionGenExt(EntityController& controller);
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "AttentionGenExt"; }
    void OnEvent(const SimEvent& event) override;
    // The base's entries, then "Type: AttentionGenExt" with "m_spottedTimer".
    void GetSyncToken(CRCBlock& block) const override;
    // "Spotted Countdown: %.1f\n" in seconds.
    std::string GetDebugString() const override;
    uint32_t GetSaveVersion() const override { return kSaveVersion; }
    void SaveExt(fs::Chunky& chunky) const override;
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    int32_t GetSpottedTimer() const { return m_spottedTimer; }
    // A new countdown; the step's execution follows whether it is above 0.
    void Restart(int32_t countdown);

    static AttentionGenExt* Of(const Entity& entity);

private:
    int32_t m_spottedTimer = 0;
};
