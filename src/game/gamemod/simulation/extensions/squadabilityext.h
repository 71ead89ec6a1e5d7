#pragma once

// The abilities of a squad (squad extension 3, on every squad): the ability blueprints of its
// blueprint's "squad_ability_ext" list, held in an ability container, the recharge timer the
// squad keeps between uses, and the abilities waiting to be used.
//
// A world save resets the extension before it writes (ResetForSave) and recreates the
// blueprint's abilities afterwards.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/corvane/controller/squadextension.h"
#include "game/gamemod/simulation/abilitycontainer.h"
#include "game/gamemod/simulation/extensionentry.h"

class SquadAbilityExt : public SquadExtension
{
public:
    explicit SquadAbilityExt(SquadController& controller);
    static std::unique_ptr<Extension> Make(SquadController& controller,
                                           const SquadExtensionEntry& entry);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "SquadAbilityExt"; }

    AbilityContainer& GetAbilities() { return m_abilities; }
    const AbilityContainer& GetAbilities() const { return m_abilities; }

    // Adds the abilities of the squad's blueprint that the extension does not hold.
    void RecreateBlueprintAbilities();
    // Before a save. While the extension is busy (an ability is being started) the reset is
    // only marked for later and the waiting-use flag cleared; otherwise the stored timer
    // becomes the current one and both waiting lists are emptied. The pending flag is cleared
    // in both cases.
    void ResetForSave();

    // State the abilities drive
    bool IsBusy() const { return m_busy; }
    void SetBusy(bool busy) { m_busy = busy; }
    bool IsResetDeferred() const { return m_resetDeferred; }
    bool IsUseWaiting() const { return m_useWaiting; }
    void SetUseWaiting(bool waiting) { m_useWaiting = waiting; }
    bool IsPending() const { return m_pending; }
    void SetPending(bool pending) { m_pending = pending; }
    int32_t GetStoredTimer() const { return m_storedTimer; }
    void SetStoredTimer(int32_t ticks) { m_storedTimer = ticks; }
    int32_t GetCurrentTimer() const { return m_currentTimer; }
    void SetCurrentTimer(int32_t ticks) { m_currentTimer = ticks; }
    // The points that abilities with a limit break cost spend.
    float GetLimitBreakPoints() const { return m_limitBreakPoints; }
    void SetLimitBreakPoints(float points) { m_limitBreakPoints = points; }
    std::vector<const PropertyBagGroup*>& GetQueuedAbilities() { return m_queued; }
    std::vector<const PropertyBagGroup*>& GetStartingAbilities() { return m_starting; }

private:
    AbilityContainer m_abilities;
    bool m_busy = false;
    bool m_resetDeferred = false;
    bool m_useWaiting = false;
    bool m_pending = false;
    int32_t m_storedTimer = 0;
    int32_t m_currentTimer = 0;
    float m_limitBreakPoints = 0.0f;
    std::vector<const PropertyBagGroup*> m_queued;    // waiting for the squad to be free
    std::vector<const PropertyBagGroup*> m_starting;  // being handed to the members
};
