#pragma once

// The squad's display data for the HUD (squad extension 12, on squads whose blueprint has
// "squad_ui_ext"): its name, a copy of the blueprint's UI info, which upgrades may alter, and
// the script
// overrides of its decorator and its minimap indicator. The HUD reads them through the UI
// mirror; nothing is read back. When a member joins, a squad whose first member sits in a
// hotkey group of the local interface is put into that group again, so a reinforced squad
// stays in its members' group. All of it is display state: not in the sync token, not saved.

#include <cstdint>
#include <memory>

#include "engine/corvane/controller/squadextension.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"
#include "game/gamemod/simulation/propertybags/uiinfodata.h"

class SquadUIExt : public SquadExtension
{
public:
    // SetDecoratorOverride
    static constexpr int32_t kDecoratorByBlueprint = -1;
    static constexpr int32_t kDecoratorHidden = 0;
    static constexpr int32_t kDecoratorShown = 1;

    explicit SquadUIExt(SquadController& controller);
    static std::unique_ptr<Extension> Make(SquadController& controller,
                                           const SquadExtensionEntry& entry);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "SquadUIExt"; }
    // Event 5 (a member joined): the hotkey group of the first member.
    void OnEvent(const SimEvent& event) override;
    // The base entries, then "Type: SquadUIExt" pushed and popped.
    void GetSyncToken(CRCBlock& block) const override;

    // The override when set (non-zero shown); else the blueprint's "show_decorator" (true
    // without "squad_ui_ext").
    bool IsDecoratorShown() const;
    int32_t GetDecoratorOverride() const { return m_decoratorOverride; }
    // -1 gives the decision back to the blueprint; other values than -1, 0 and 1 are refused.
    bool SetDecoratorOverride(int32_t value);
    bool IsMinimapIndicatorShown() const { return m_minimapIndicator; }
    void SetMinimapIndicator(bool shown) { m_minimapIndicator = shown; }
    // The squad's name: the blueprint's "squad_name".
    const LocString& GetSquadName() const { return m_squadName; }
    const UIInfoData& GetUIInfo() const { return m_uiInfo; }
    UIInfoData& GetUIInfo() { return m_uiInfo; }

    // The squad's SquadUIExt, or null (null squad, no controller, no extension).
    static SquadUIExt* OfSquad(const Squad* squad);

private:
    int32_t m_decoratorOverride = kDecoratorByBlueprint;
    bool m_minimapIndicator = true;
    UIInfoData m_uiInfo;
    LocString m_squadName;
};
