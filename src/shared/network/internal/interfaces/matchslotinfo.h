#pragma once

// One slot of a network match (also the value a match lobby publishes under "slot.%u"). Its
// number, the locally measured ping and whether that ping is an estimate stay on this machine;
// the owner of a slot table numbers the slots by their place after reading one.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class MessageBuffer;

namespace Net
{
// Slot statuses of a match.
constexpr int32_t kSlotPlayer = 0;          // a player slot, open when it holds no user
constexpr int32_t kSlotClosed = 1;          // a closed player slot
constexpr int32_t kSlotComputer = 2;        // a computer player of the host
constexpr int32_t kSlotObserver = 5;        // an observer slot, open when it holds no user
constexpr int32_t kSlotClosedObserver = 6;  // a closed observer slot
constexpr int32_t kSlotStatusLast = 6;      // statuses run from 0 to this value

// Race and faction bytes of a slot record.
constexpr uint8_t kRandomRace = 254;
constexpr uint8_t kNoRace = 255;

class MatchSlotInfo
{
public:
    // Two 64-bit ids, an empty name, six bytes, two 16-bit values, three bytes and empty meta
    // data.
    static constexpr size_t kMinWireBytes = 36;

    void Reset() { *this = MatchSlotInfo(); }
    // The wire order: userID, name, teamID, factionID, raceID, reservedByUserID, raceStat1,
    // raceStat2, timePerFrameMS, pingToHostMS, isReady, status (its low byte), slotFlag,
    // metaData. False at the first field that fails; the local fields keep their values.
    bool Write(MessageBuffer& out) const;
    bool Read(MessageBuffer& in);

    bool operator==(const MatchSlotInfo&) const = default;

    // Kept here only
    int32_t slotIndex = -1;      // the slot's place in the table
    uint16_t currentPingMS = 0;  // measured or estimated here
    int64_t pingTime = 0;        // seconds of wall-clock time of the last measurement
    bool pingEstimated = false;  // currentPingMS is an estimate through the host

    // On the wire
    int32_t status = kSlotPlayer;   // one byte on the wire
    uint64_t userID = 0;            // 0 when the slot holds no user
    uint64_t reservedByUserID = 0;  // the slot is held for the group this user leads; 0 not held
    std::u16string name;
    uint8_t teamID = 255;
    uint8_t factionID = 255;   // the hero; kRandomRace when drawn at random
    uint8_t raceID = kNoRace;  // kRandomRace: the drawn race lies in metaData
    // For a player, two bytes of its statistics for the slot's race (the eighth value's and the
    // first value's low bytes); for a computer slot raceStat1 is its difficulty, 0 to 3.
    uint8_t raceStat1 = 0;
    uint8_t raceStat2 = 255;
    uint16_t pingToHostMS = 0;      // 0 unknown, 0xFFFF unreachable
    uint16_t timePerFrameMS = 0;    // the occupant station's reported frame time
    std::vector<uint8_t> metaData;  // the occupant's published record (colours, random choices)
    bool isReady = false;
    bool slotFlag = false;  // set by the host with a slot change (an observer slot's referee)
};

// The bare slot list: the count, then each slot read over the table's entry of its place (the
// table takes the count; new entries are reset). Slot numbers are not touched.
bool WriteMatchSlots(MessageBuffer& out, const std::vector<MatchSlotInfo>& slots);
bool ReadMatchSlots(MessageBuffer& in, std::vector<MatchSlotInfo>& slots);
// Numbers the slots 0, 1, 2... by their place.
void NumberMatchSlots(std::vector<MatchSlotInfo>& slots);
}  // namespace Net
