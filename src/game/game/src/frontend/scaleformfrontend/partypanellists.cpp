#include "game/game/src/frontend/scaleformfrontend/partypanellists.h"

#include "game/game/src/frontend/scaleformfrontend/formarguments.h"
#include "game/game/src/frontend/scaleformfrontend/lobbylists.h"
#include "game/game/src/frontend/scaleformfrontend/screenmoviecalls.h"

namespace FEHelpers
{
namespace
{
std::string ImageUrl(const std::string& name)
{
    return name.empty() ? std::string() : MakeUITextureUrl(name);
}
}  // namespace

void SendPartyPanelList(BaseForm& form, const std::vector<PartyPanelEntry>& entries)
{
    FormArguments list;
    for (const PartyPanelEntry& entry : entries)
    {
        list.String(entry.id)
            .Wide(entry.name)
            .Wide(entry.secondText)
            .String(ImageUrl(entry.image))
            .String(entry.detail)
            .Number(entry.number)
            .Bool(entry.firstFlag)
            .Bool(entry.secondFlag)
            .Number(entry.value)
            .Number(RatingBucket(entry.rating));
    }
    list.Send(form, "Receive_PopulateList");
}

void SendSurvivalPartyList(BaseForm& form, const std::vector<SurvivalPartyEntry>& entries)
{
    FormArguments list;
    for (const SurvivalPartyEntry& entry : entries)
    {
        list.String(entry.id)
            .Wide(entry.name)
            .String(ImageUrl(entry.image))
            .String(entry.detail)
            .Number(entry.number)
            .Bool(entry.firstFlag)
            .Bool(entry.secondFlag)
            .String(entry.firstText)
            .String(entry.secondText)
            .Number(entry.value);
        for (const std::string& slot : entry.slots)
        {
            list.String(slot);
        }
    }
    list.Send(form, "Receive_PopulateList");
}

void PartyPanelList::SetMode(int32_t mode)
{
    m_mode = mode;
    Rebuild();
}

void PartyPanelList::Rebuild()
{
    std::vector<PartyPanelEntry> entries;
    if (m_source)
    {
        m_source(m_mode, entries);
    }
    SendPartyPanelList(m_form, entries);
}
}  // namespace FEHelpers
