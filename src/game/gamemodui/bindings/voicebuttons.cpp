/*
 * Maps a user's voice option to the text on a button and to what a click on it does.
 */
#include "game/gamemodui/bindings/voicebuttons.h"

#include "engine/localizer/localizer.h"
#include "game/gamemod/mod/voicechatmanager.h"
#include "game/scaleform/sfbutton.h"
#include "kits/steam/steamfriends.h"

void SetVoiceButtonTooltip(SFButton* button, int32_t option, bool /*sameTeam*/, bool isLocal)
{
    // The range check also guards the index into the four-entry tooltip table below.
    if (button == nullptr || option < 0 || option > 3)
    {
        return;
    }
    SFTooltipInfo& tooltip = button->GetTooltip();
    if (option == 0 && isLocal)
    {
        tooltip.Clear();
        return;
    }
    tooltip.SetText1(Localizer::GetString(kVoiceButtonTooltips[option]).c_str());
}

void RunVoiceButtonAction(uint64_t userId, bool toggle)
{
    VoiceChatManager* voice = VoiceChatManager::Instance();
    if (userId == 0 || voice == nullptr)
    {
        return;
    }
    const int32_t option = voice->GetVoiceOption(userId);
    if (option == 1)
    {
        if (ISteamFriends* friends = SteamFriends())
        {
            friends->ActivateGameOverlayToUser("steamid", userId);
        }
        // Option 1 ends here even when Steam gives no friends interface, so it never reaches the
        // toggle.
        return;
    }
    if (toggle)
    {
        // With option 1 already handled, 0 becomes 1 while 2, for example, becomes 0.
        voice->SetVoiceOption(userId, option == 0 ? 1 : 0);
    }
}
