#pragma once

// A squad's display data for the HUD (squad extension 12, on squads whose blueprint has
// "squad_ui_ext"): a copy of the blueprint's UI texts, which upgrades may alter, the scripts'
// decorator override (-1 the blueprint decides, 0 hidden, 1 shown) and minimap indicator. When
// a member joins, a squad whose first member sits in a hotkey group of the local interface is
// put into that group again, so a reinforced squad stays in its members' group.
//
// Sync token: the base's entries, then the section "Type: SquadUIExt", empty. The texts and
// switches are presentation only and are not saved.

#include <cstdint>
#include <memory>

#include "engine/corvane/controller/squadextension.h"
#include "game/gamemod/simulation/propertybags/uiinfodata.h"

class Squad;
struct SquadExtensionEntry;

class SquadUIExt : public SquadExtension
{
public:
    explicit SquadUIExt(SquadController& controller);
    static std::unique_ptr<Extension> Make(SquadController& controller,
                                           const SquadExtensionEntry& entry);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "SquadUIExt"; }
    // Event 5 (a member joined): the hotkey group of the first member.
    void OnEvent(const SimEvent& event) override;
    void GetSyncToken(CRCBlock& block) const override;

    // The override when set, else the blueprint's "show_decorator" (true without one).
    bool IsDecoratorShown() const;
    int32_t GetDecoratorOverride() const { return m_decoratorOverride; }
    void SetDecoratorOverride(int32_t value) { m_decoratorOverride = value; }
    bool GetMinimapIndicator() const { return m_minimapIndicator; }
    void SetMinimapIndicator(bool shown) { m_minimapIndicator = shown; }

    const UIInfoData& GetUIInfo() const { return m_uiInfo; }
    UIInfoData& GetUIInfo() { return m_uiInfo; }

    // The squad's UI extension, else null.
    static SquadUIExt* OfSquad(const Squad* squad);

private:
    int32_t m_decoratorOverride = -1;
    bool m_minimapIndicator = true;
    UIInfoData m_uiInfo;
};
