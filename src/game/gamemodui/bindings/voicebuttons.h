#pragma once

// The voice buttons of the HUD (the player list's rows, the survival squad tabs): the tooltip
// a button shows for a user's voice option and the action a click runs. Main thread.

#include <cstdint>

class SFButton;

// Localised tooltips by voice option 0 to 3.
inline constexpr uint32_t kVoiceButtonTooltips[4] = {9098315, 9150132, 9098317, 9098318};

// Sets the button's tooltip for the voice option: option 0 of the local user clears it, an
// option outside 0 to 3 changes nothing. `sameTeam` says whether the user plays on the local
// player's team; the texts are the same either way.
void SetVoiceButtonTooltip(SFButton* button, int32_t option, bool sameTeam, bool isLocal);

// A click on a user's voice button: option 1 opens the overlay on the user's profile; any
// other option, when `toggle` is set, switches the user's option between 0 and 1 (0 becomes
// 1, anything else 0). Nothing for user 0 or without a voice-chat manager.
void RunVoiceButtonAction(uint64_t userId, bool toggle);
