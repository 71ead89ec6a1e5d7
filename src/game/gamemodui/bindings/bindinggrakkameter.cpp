/*
 * Drives the HUD's grakka meter for the local player: a localized number and a clip whose frame
 * follows the percentage of the race's cap. IsActive must run before Bind, because it stores the
 * player whose race data Bind reads. Bind uses that race to choose the meter clip, the text and
 * the cap, and Update then turns the player's current grakka into a number and a frame. Unbind
 * gives the widgets back.
 */
#include "game/gamemodui/bindings/bindinggrakkameter.h"

#include <strings.h>
#include <cmath>
#include <iterator>
#include <string>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/localizer/localizer.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/propertybags/racebag.h"
#include "game/gamemodui/bindings/bindingabilitybuttonmanager.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/hudqueries.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"

namespace
{
// Bit masks tested against the setup game type, so one mask covers several types; 0x780, for
// example, covers 0x80, 0x100, 0x200 and 0x400.
constexpr int32_t kCampaignTypes = 0x2 | 0x8;
constexpr int32_t kSkirmishTypes = 0x4 | 0x10;
constexpr int32_t kBastionTypes = 0x20 | 0x40;
constexpr int32_t kFreeForAllTypes = 0x780;

// Bind stores the widget of entry i in m_raceMeters[i], so this order has to agree with the index
// constants it uses there, such as kOrdovar.
const char* const kRaceMeterPaths[BindingGrakkaMeter::kRaceMeters] = {
    "/grakka_meter_shell/meter_mc/odv", "/grakka_meter_shell/meter_mc/imk",
    "/grakka_meter_shell/meter_mc/qsh", "/grakka_meter_shell/meter_mc/vyr",
    "/grakka_meter_shell/meter_mc/nxm"};

// The race data of the player's race blueprint; null without a race or its data.
const RaceBag* RaceDataOf(const ModPlayer* player)
{
    const PropertyBagGroup* race = player != nullptr ? player->GetRaceGroup() : nullptr;
    if (race == nullptr || race->GetType() != RaceBag::kGroupType)
    {
        return nullptr;
    }
    return static_cast<const RaceBag*>(race->FindBag(RaceBag::kKey, RaceBag::kGroupType, false));
}

// The race's key: "race_" and the blueprint's name (a name that already carries the prefix is
// the key itself).
std::string RaceKeyOf(const RaceBag& race)
{
    const std::string& name = race.raceName;
    return name.rfind("race_", 0) == 0 ? name : "race_" + name;
}

// A float truncated toward zero; NaN and values beyond the range of a count give 0.
int32_t Truncated(float value)
{
    // The negated comparison also catches NaN, and the 2.0e9 limit lies below the int32_t maximum
    // of 2147483647, so the cast is always defined. -3.7 gives -3.
    if (!(std::fabs(value) < 2.0e9f))
    {
        return 0;
    }
    return static_cast<int32_t>(value);
}

void SetVisible(SFWidget* widget, bool visible)
{
    if (widget != nullptr)
    {
        widget->SetVisible(visible);
    }
}
}  // namespace

BindingGrakkaMeter::BindingGrakkaMeter(BindingHost* host) : Binding(host)
{
    SetPanelSlot(kPanelSlot);
}

bool BindingGrakkaMeter::IsActive(const BindingUpdateContext& context)
{
    // Stored before any early return, since Bind takes the race from this field and not from a
    // context.
    m_player = context.GetLocalPlayer();
    const int32_t gameType = HUDQueries::GetSetupGameType();
    if (m_player == nullptr || HUDQueries::IsWatchingReplay() || (gameType & kBastionTypes) != 0)
    {
        return false;
    }
    if (const RaceBag* race = RaceDataOf(m_player))
    {
        // Only a known race can fail here: a cap of zero, below zero or NaN turns the meter off,
        // while a player without race data goes on to the game type test.
        if (!(race->mpResourceInfo.resourceMaxCap.grakka > 0.0f))
        {
            return false;
        }
    }
    return (gameType & kSkirmishTypes) != 0 || (gameType & kFreeForAllTypes) != 0 ||
           (gameType & kCampaignTypes) != 0;
}

bool BindingGrakkaMeter::Bind()
{
    Dictionary& keys = Dictionary::Instance();
    bool allFound = true;
    for (size_t index = 0; index < kRaceMeters; ++index)
    {
        // The lookup stands before allFound in the condition, so the remaining widgets are still
        // looked up after one is missing.
        allFound = FindWidget(keys.GetKey(kRaceMeterPaths[index]), m_raceMeters[index]) &&
                   m_raceMeters[index] != nullptr && allFound;
    }
    // The loop dereferences without a null check, so it runs only when the whole set was found.
    if (allFound)
    {
        for (SFWidget* meter : m_raceMeters)
        {
            meter->SetVisible(false);
        }
    }
    if (const RaceBag* race = RaceDataOf(m_player))
    {
        const std::string key = RaceKeyOf(*race);
        // This race has a clip and text of its own; the others share meter_mc, in which the
        // matching race meter is made visible below.
        if (key == "race_gruknar")
        {
            FindWidget(keys.GetKey("/grakka_meter_shell/grakka_mc"), m_meterRoot);
            FindText(keys.GetKey("/grakka_meter_shell/grakka_mc/grakka_text"), m_meterText);
        }
        else
        {
            FindWidget(keys.GetKey("/grakka_meter_shell/meter_mc"), m_meterRoot);
            FindText(keys.GetKey("/grakka_meter_shell/meter_mc/grakka_text"), m_meterText);
        }
        if (key == "race_ordovar")
        {
            SetVisible(m_raceMeters[kOrdovar], true);
        }
        else if (key == "race_qeshari")
        {
            SetVisible(m_raceMeters[kQeshari], true);
        }
        else if (key == "race_vyrmid")
        {
            SetVisible(m_raceMeters[kVyrmid], true);
        }
        else if (key == "race_nethrax")
        {
            SetVisible(m_raceMeters[kNethrax], true);
        }
        else if (strcasecmp(key.c_str(), "race_ironmark") == 0)
        {
            SetVisible(m_raceMeters[kIronmark], true);
        }
        m_startValue = race->mpResourceInfo.startingResources.grakka;
        m_maxValue = race->mpResourceInfo.resourceMaxCap.grakka;
    }
    FindWidget(keys.GetKey("/grakka_meter_shell"), m_shell);
    FindWidget(keys.GetKey("/global_abilities"), m_globalAbilities);
    // Succeeds even when lookups fail; the methods that use the widgets check them for null.
    return true;
}

void BindingGrakkaMeter::Unbind()
{
    // Taken by reference so that ReleaseWidget receives the field itself and not a copy of the
    // pointer.
    for (SFWidget*& meter : m_raceMeters)
    {
        ReleaseWidget(meter);
    }
    ReleaseWidget(m_meterRoot);
    ReleaseWidget(m_meterText);
    ReleaseWidget(m_shell);
    ReleaseWidget(m_globalAbilities);
    Binding::Unbind();
}

void BindingGrakkaMeter::Update(const BindingUpdateContext& context)
{
    const ModPlayer* player = context.GetLocalPlayer();
    if (m_meterRoot == nullptr || m_meterText == nullptr || player == nullptr)
    {
        return;
    }
    m_value = player->GetResources().grakka;
    char16_t buffer[16] = {};
    // If the conversion fails, the text keeps its previous number.
    if (Localizer::ConvertNumber2Localized(Truncated(m_value), buffer, std::size(buffer)))
    {
        m_meterText->SetText(buffer);
    }
    // A race without a cap (no race data) shows an empty meter rather than dividing by zero.
    m_percent = m_maxValue > 0.0f ? Truncated(m_value / m_maxValue * 100.0f) : 0;
    // Truncation keeps the meter below complete until the cap is reached: with a cap of 1000, 250
    // gives frame 25, 999 gives 99, and 5 gives 0 and so the "begin" label.
    if (m_percent < 100)
    {
        m_full = false;
        if (m_percent <= 0)
        {
            m_meterRoot->SetFrameLabel("begin", false);
        }
        else
        {
            m_meterRoot->SetFrame(m_percent, false);
        }
        return;
    }
    // The "complete" label is set once on reaching the cap, not on every update; dropping below
    // 100 percent clears m_full and allows it again.
    if (!m_full)
    {
        m_meterRoot->SetFrameLabel("complete", true);
        m_full = true;
    }
}

void BindingGrakkaMeter::SetGrakkaAndGlobalAbilitiesVisible(bool visible)
{
    // The two widgets change together or not at all, but the manager below is told either way.
    if (m_shell != nullptr && m_globalAbilities != nullptr)
    {
        m_shell->SetVisible(visible);
        m_globalAbilities->SetVisible(visible);
    }
    BindingHost* host = GetHost();
    Binding* field =
        host != nullptr ? host->GetFieldBinding(BindingHostField::AbilityButtonManager) : nullptr;
    // The cast gives null for an empty host field as well as for a binding of another class.
    if (auto* manager = dynamic_cast<BindingAbilityButtonManager*>(field))
    {
        manager->SetGlobalAbilitiesVisible(visible);
    }
}
