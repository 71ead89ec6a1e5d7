#pragma once

// Runs a squad's spawn actions (squad extension 9, for blueprints with
// "squad_action_apply_ext"): once when the squad is created with a member alive and spawned,
// and again with the execution flags 1 after a load. It needs no per-step events and turns
// its execution off at creation.

#include <cstdint>
#include <memory>

#include "engine/corvane/controller/squadextension.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"

class SquadActionApplyExt : public SquadExtension
{
public:
    explicit SquadActionApplyExt(SquadController& controller);
    static std::unique_ptr<Extension> Make(SquadController& controller,
                                           const SquadExtensionEntry& entry);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "SquadActionApplyExt"; }
    void OnEvent(const SimEvent& event) override;
    // The base's entries, then "Type: SquadActionApplyExt" with nothing in it.
    void GetSyncToken(CRCBlock& block) const override;

private:
    void RunActions(uint32_t flags) const;
};
