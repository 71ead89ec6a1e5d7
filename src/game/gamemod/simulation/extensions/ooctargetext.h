#pragma once

// An entity that out-of-control units may pick (entity extension 28, on entities whose
// blueprint has "ooc_target_ext"): the tick from which it may be picked again, saved (chunk
// "OOCT") so that a resumed match picks as the uninterrupted one would.

#include <cstdint>
#include <memory>

#include "engine/corvane/controller/entityextension.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"

class Entity;

class OOCTargetExt : public EntityExtension
{
public:
    static constexpr uint32_t kSaveVersion = 1;
    static constexpr int32_t kNever = 2147483647;

    explicit OOCTargetExt(EntityController& controller);
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "OOCTargetExt"; }
    // The base's entries, then "Type: OOCTargetExt" with "GameTickToAllowTarget".
    void GetSyncToken(CRCBlock& block) const override;
    uint32_t GetSaveVersion() const override { return kSaveVersion; }
    void SaveExt(fs::Chunky& chunky) const override;
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    int32_t GetGameTickToAllowTarget() const { return m_tickToAllow; }
    // Whether it may be picked at the tick.
    bool IsAllowedAt(int32_t tick) const { return tick >= m_tickToAllow; }

    static OOCTargetExt* Of(const Entity& entity);

private:
    friend void MarkOOCTargetChosen(OOCTargetExt& ext);
    int32_t m_tickToAllow = 0;
};

// The out-of-control state picked the entity: it may be picked again after the blueprint's
// retarget delay from now, never for a negative delay.
void MarkOOCTargetChosen(OOCTargetExt& ext);
