/*
 * Flattens party entries into one long argument list for a single movie call. The movie gets no
 * entry count, so the number and order of values per entry are a contract with it: adding,
 * dropping or moving one shifts every value after it. PartyPanelList asks its source for fresh
 * entries at each rebuild and picks the receiver.
 */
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

std::vector<GFxStoredValue> PartyPanelValues(const std::vector<PartyPanelEntry>& entries)
{
    std::vector<GFxStoredValue> values;
    // Matches the ten pushes below: 3 entries reserve room for 30 values.
    values.reserve(entries.size() * 10);
    for (const PartyPanelEntry& entry : entries)
    {
        values.push_back(GFxStoredValue::String(entry.id));
        values.push_back(GFxStoredValue::StringW(entry.name));
        values.push_back(GFxStoredValue::StringW(entry.secondText));
        values.push_back(GFxStoredValue::String(ImageUrl(entry.image)));
        values.push_back(GFxStoredValue::String(entry.detail));
        values.push_back(GFxStoredValue::Number(entry.number));
        values.push_back(GFxStoredValue::Bool(entry.firstFlag));
        values.push_back(GFxStoredValue::Bool(entry.secondFlag));
        values.push_back(GFxStoredValue::Number(entry.value));
        values.push_back(GFxStoredValue::Number(RatingBucket(entry.rating)));
    }
    return values;
}
}  // namespace

void SendPartyPanelList(BaseForm& form, const std::vector<PartyPanelEntry>& entries)
{
    // The stored values stay in this local until Invoke returns, because the arguments are views
    // taken from them.
    const std::vector<GFxStoredValue> values = PartyPanelValues(entries);
    std::vector<GFxValue> args;
    args.reserve(values.size());
    for (const GFxStoredValue& value : values)
    {
        args.push_back(value.View());
    }
    // An empty list still makes the call, with a null pointer and a count of 0, so the movie hears
    // of it.
    form.Invoke("Receive_PopulateList", nullptr, args.empty() ? nullptr : args.data(),
                static_cast<uint32_t>(args.size()));
}

void SendPartyPanelList(SFMovie* movie, const std::vector<PartyPanelEntry>& entries)
{
    SendValues(movie, "Receive_PopulateList", PartyPanelValues(entries));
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
        // Ten values are in the chain above and the seven slots follow, which makes the 17 per
        // entry.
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
    // Without a source the entries stay empty and an empty list is sent.
    if (m_source)
    {
        m_source(m_mode, entries);
    }
    // Once set, the screen callback decides alone: when it answers null, the form is not used
    // instead.
    if (m_screen)
    {
        SendPartyPanelList(m_screen(), entries);
        return;
    }
    SendPartyPanelList(m_form, entries);
}
}  // namespace FEHelpers
