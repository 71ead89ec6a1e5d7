#pragma once

// The battle speech's fixed catalogues: the 73 speech events (a three-letter code and a name
// each; the number gives the category), the 14 battle-chatter types and the 133 voice
// characters whose order gives the rows of the speech tuning.

#include <array>
#include <cstdint>

// Speech events 0..72; 73 stands for none.
constexpr int32_t kSpeechEventCount = 73;
constexpr int32_t kSpeechEventNone = 73;

// Categories and their tuning masks.
enum SpeechCategory : int32_t
{
    SC_OC = 0,  // order confirmations, events 0-14
    SC_EV = 1,  // unit events, 15-36
    SC_BC = 2,  // battle chatter, 37-47
    SC_IE = 3,  // announcer, 48-72
};
enum SpeechCategoryMask : int32_t
{
    CAT_NONE = 0,
    CAT_OC = 1,
    CAT_EV = 2,
    CAT_BC = 4,
    CAT_IE = 8,
    CAT_ALL = 15,
};

// Battle-chatter types (the BCT_ values of the tuning file).
enum BattleChatterType : int32_t
{
    BCT_UnderFire = 0,
    BCT_Attacking = 1,
    BCT_Plan = 2,
    BCT_Idle = 3,
    BCT_Casualty = 4,
    BCT_FlankKilled = 5,
    BCT_LOSMove = 6,
    BCT_EAC = 7,
    BCT_VehiclePush = 8,
    BCT_InfantryPushed = 9,
    BCT_Retreat = 10,
    BCT_Ability = 11,
    BCT_Expression = 12,
    BCT_LeapFrog = 13,
    BCT_Count = 14,
};

struct SpeechEventInfo
{
    const char* code;  // three letters
    const char* name;  // the folder of the event's files
};

// Null name for an event outside 0..72.
const SpeechEventInfo& GetSpeechEventInfo(int32_t event);
// 0 (OC) below 15, 1 (EV) to 36, 2 (BC) to 47, 3 (IE) above.
int32_t GetSpeechEventCategory(int32_t event);

// Voice characters: 133 codes; index 68 is the announcer and 120 the building character.
constexpr int32_t kSpeechCharacterCount = 133;
constexpr int32_t kSpeechCharacterAnnouncer = 68;
constexpr int32_t kSpeechCharacterBuilding = 120;
const std::array<const char*, kSpeechCharacterCount>& GetSpeechCharacterCodes();
