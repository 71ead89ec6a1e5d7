#pragma once

// Publishes the local player's army colours as the metadata of its match slot whenever a
// match is hosted or joined (advertisement events 0 and 1 with success), except in survival
// mode. One instance lives from static initialisation to exit; it acts once its services are
// installed. Main thread.

#include <cstdint>
#include <vector>

#include "shared/network/core/listener.h"

namespace MatchSetupHelpers
{
// The local player's slot as the match service reports it.
struct SlotRecord
{
    uint64_t userId = 0;
    int32_t slotValue = 0;
    int32_t colourValue = 0;
    // The team byte, then the faction and the race id.
    uint8_t selection[3] = {255, 255, 255};
    std::vector<uint8_t> metaData;
};

class MetaDataSetter : public Net::AdvertisementListener
{
public:
    static constexpr int32_t kHosted = 0;
    static constexpr int32_t kJoined = 1;

    // The match service's local slot, the survival-mode manager and the team-colour service.
    class Services
    {
    public:
        virtual ~Services() = default;
        virtual bool IsSurvivalModeActive() const = 0;
        // The first slot of the local peer's record; false when there is none.
        virtual bool GetLocalSlot(SlotRecord& slot) const = 0;
        // The race's index in the team-colour table.
        virtual int32_t LookupIndex(uint8_t raceId) const = 0;
        // The army-colour description of a race (by id and table index) or, for a randomly
        // chosen race, of the slot's colour value.
        virtual std::vector<uint8_t> DescribeRaceColours(uint8_t raceId,
                                                         int32_t tableIndex) const = 0;
        virtual std::vector<uint8_t> DescribeColourValue(int32_t colourValue) const = 0;
        // Publishes the slot again with new metadata.
        virtual void UpdateSlot(uint64_t userId, int32_t slotValue, const uint8_t selection[3],
                                const std::vector<uint8_t>& metaData) = 0;
    };

    // The program's instance.
    static MetaDataSetter& Instance();
    // Null uninstalls.
    void SetServices(Services* services) { m_services = services; }

    void OnAdvertisementEvent(const Net::AdvertisementEvent& event) override;

private:
    Services* m_services = nullptr;
};
}  // namespace MatchSetupHelpers
