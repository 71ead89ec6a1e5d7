/*
 * Reacts to a successful host or join event by reading the local slot, building a colour
 * description for its race and handing the same slot back with that description as metadata.
 */
#include "game/game/src/gameobj/network/metadatasetter.h"

#include "shared/network/internal/interfaces/matchinfo.h"

namespace MatchSetupHelpers
{
namespace
{
// Registered with the listener registry from static initialisation to exit.
MetaDataSetter s_instance;
}  // namespace

MetaDataSetter& MetaDataSetter::Instance()
{
    return s_instance;
}

void MetaDataSetter::OnAdvertisementEvent(const Net::AdvertisementEvent& event)
{
    if ((event.kindType != kHosted && event.kindType != kJoined) || !event.succeeded ||
        m_services == nullptr || m_services->IsSurvivalModeActive())
    {
        return;
    }
    SlotRecord slot;
    if (!m_services->GetLocalSlot(slot))
    {
        return;
    }
    const uint8_t raceId = slot.selection[2];
    // Stays empty when the race id is kNoRace: neither branch below fills it, and the slot is
    // still published, with empty metadata.
    std::vector<uint8_t> metaData;
    if (raceId == Net::kRandomRace)
    {
        metaData = m_services->DescribeColourValue(slot.colourValue);
    }
    else if (raceId != Net::kNoRace)
    {
        metaData = m_services->DescribeRaceColours(raceId, m_services->LookupIndex(raceId));
    }
    m_services->UpdateSlot(slot.userId, slot.slotValue, slot.selection, metaData);
}
}  // namespace MatchSetupHelpers
