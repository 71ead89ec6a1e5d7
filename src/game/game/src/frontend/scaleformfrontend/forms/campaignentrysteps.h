#pragma once

// The steps the two campaign entry screens (the save selection and the campaign selection)
// share on the way into the War Room: the wait for the co-operative partner, the waiting text
// and the War Room entry itself. Without a connected match the player is a host alone: fewer
// than two players count as ready, so a campaign is playable offline. Main thread.

#include <cstdint>
#include <string>
#include <string_view>

class BaseForm;
class SFMovie;

namespace Net
{
class MatchInterface;
}

// A screen that can wait for the partner before the War Room opens (its starting flag).
class CampaignEntryScreen
{
public:
    virtual ~CampaignEntryScreen() = default;
    virtual void SetCampaignStarting(bool starting) = 0;
    virtual bool IsCampaignStarting() const = 0;
};

namespace CampaignEntrySteps
{
constexpr uint32_t kWaitingForText = 9150127;  // %1: the player's name
constexpr const char* kTrainerKeyOption = "trainer";
constexpr int32_t kTrainerKey = 133;

// Whether the partner is ready for the War Room: with no connected match or fewer than two
// players, yes; otherwise every player's station must have acknowledged the match
// description's current change number (widened with its sign) and the campaign network must
// not be busy; then the message boxes and the popup menu are closed. `match` null: the
// network manager's match.
bool IsPartnerReady(const Net::MatchInterface* match = nullptr);

// String 9150127 with the name, sent as "SetWaitingFor".
std::u16string MakeWaitingForText(std::u16string_view playerName);
bool SendWaitingFor(BaseForm& form, std::u16string_view playerName);

// The player's name at `index` of the match's players; empty when there is no such player.
std::u16string GetMatchPlayerName(const Net::MatchInterface& match, size_t index);

// The connected match, or null (`match` null: the network manager's).
Net::MatchInterface* ConnectedMatch(Net::MatchInterface* match = nullptr);

// Hides the entry screen's movie (when given) and the menus' form-manager movie, so the War
// Room's panels are what shows.
void HideMenusForWarRoom(SFMovie* screen);

enum class WarRoomEntry
{
    WaitingForPartner,  // a host with a partner: the screen stays up with the waiting text
    Launching,          // the recorded mission is selected; the launch starts at once
    RewardMode,         // the War Room opened in its reward mode
};

// The War Room entry of a screen that has just started (or resumed) a campaign: the popup
// menu closed, the controller created (its trainer flag set with the option "trainer" while
// key 133 is held); when the controller selects the mission the campaign record last deployed
// to, the match (if any) is closed to newcomers, and a host with another player keeps the
// screen up with the waiting text and its starting flag set; otherwise the menus are hidden
// and the controller's modal step ended, which launches that mission. When it selects none,
// the squad window precaches, the menus are hidden and the War Room opens in mode 6.
// `form` may be null (then there is no waiting); its screen movie is the one hidden.
WarRoomEntry EnterWarRoom(BaseForm* form, Net::MatchInterface* match = nullptr);

// The partner is ready: the menus (and the form's screen movie) hidden, the controller's
// waiting step ended, the screen's starting flag cleared.
void FinishPartnerWait(CampaignEntryScreen& entry, BaseForm& form);
// The form's screen movie, or null.
SFMovie* ScreenMovieOf(const BaseForm& form);
}  // namespace CampaignEntrySteps
