/*
 * Builds a planet and its locations from the definition tables, then lays saved progress over them
 * from a profile table or a binary record. Saved locations are matched to defined ones by id, so
 * LoadDefinition has to fill the planet before LoadProfile or ReadBinary runs. ReadBinary first
 * parses the whole record into a SavedPlanet and applies it only when that succeeded, so a bad
 * record does not leave the planet half changed. WriteBinary and ReadSavedPlanet must keep the
 * same field order.
 */
#include "game/gamemod/campaign/campaignplanet.h"

#include <string>

#include "engine/debug/content.h"
#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/util/crc/synccheck.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/campaign/campaigndataloading.h"
#include "game/gamemod/campaign/campaignmission.h"
#include "game/gamemod/campaign/campaignutil.h"

namespace
{
// Version 1 records are still read; they end after the visit count.
constexpr int32_t kOldestBinaryVersion = 1;
// The fewest bytes one saved location takes: its id's length and the shortest location
// record (version, locked, has mission, stratagem count, deploy count, discovered).
constexpr uint64_t kSavedLocationBytes = 4 + (4 + 1 + 1 + 4 + 4 + 1);

// A planet record read but not yet applied.
struct SavedPlanet
{
    // By location index; only those the record held are applied.
    std::vector<CampaignLocation::SavedState> locations;
    // Tells a location the record held from one it left out, whose entry in locations is just a
    // default value.
    std::vector<bool> locationSaved;
    int32_t vyrmidRating = 0;
    int32_t visitCount = 0;
    bool hasVisibility = false;  // version 2 and later
    bool visible = false;
    bool starVisible = true;
};

// The index of the location with that id; the location count when there is none.
size_t FindLocationIndex(const CampaignPlanet& planet, std::string_view locationId)
{
    size_t index = 0;
    // Null entries are skipped before their id is read. If two locations share an id, the first
    // one is found.
    while (index < planet.locations.size() &&
           (planet.locations[index] == nullptr ||
            !CampaignNameEquals(CampaignTextView(planet.locations[index]->id), locationId)))
    {
        ++index;
    }
    return index;
}

// Throws fs::ByteStream::Exception on a short stream.
bool ReadSavedPlanet(fs::ByteStreamAdapter& in, CampaignPlanet& planet, const char* campaignId,
                     SavedPlanet& out)
{
    const int32_t version = in.ReadInt32();
    if (version < kOldestBinaryVersion || version > CampaignPlanet::kBinaryVersion)
    {
        return false;
    }
    const int32_t count = in.ReadInt32();
    // Stops a damaged count before the loop starts. A location takes at least 4 + 15 = 19 bytes,
    // so with 100 bytes left 100 / 19 allows 5 and a count of 6 is rejected. The sign is tested
    // first because a negative count would turn huge in the cast.
    if (count < 0 ||
        static_cast<uint64_t>(count) > in.GetStream().Remaining() / kSavedLocationBytes)
    {
        return false;
    }
    // Sized by the planet's locations and not by the record's count, because the index comes from
    // the planet.
    out.locations.resize(planet.locations.size());
    out.locationSaved.assign(planet.locations.size(), false);
    for (int32_t i = 0; i < count; ++i)
    {
        CampaignText locationId{};
        in.ReadString(locationId.data(), locationId.size());
        const size_t index = FindLocationIndex(planet, CampaignTextView(locationId));
        if (index < planet.locations.size())
        {
            // Cleared so that an id that occurs twice in the record starts afresh; the later one
            // wins.
            out.locations[index] = {};
            if (!CampaignLocation::ReadSavedState(*planet.locations[index], in, campaignId,
                                                  out.locations[index]))
            {
                return false;
            }
            out.locationSaved[index] = true;
            continue;
        }
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Campaign, "Binary Save Game File",
                              "The binary save game file contains a location (%s) for planet %s "
                              "which is not statically defined. Its information will be ignored.",
                              locationId.data(), planet.id.data());
        // The unknown location's record still has to be read through, or the stream would not
        // stand at the next id. The scratch location serves the reader in place of a defined one,
        // and the result is dropped.
        const CampaignLocation scratch(&planet);
        CampaignLocation::SavedState dropped;
        if (!CampaignLocation::ReadSavedState(scratch, in, campaignId, dropped))
        {
            return false;
        }
    }
    out.vyrmidRating = in.ReadInt32();
    out.visitCount = in.ReadInt32();
    out.hasVisibility = version >= 2;
    if (out.hasVisibility)
    {
        out.visible = in.ReadBool();
        out.starVisible = in.ReadBool();
    }
    return true;
}
}  // namespace

CampaignPlanet::~CampaignPlanet()
{
    // By index, counting again after each one: a location may still look at its planet while it
    // goes.
    for (size_t i = 0; i < locations.size(); ++i)
    {
        // reset() leaves a null entry and does not shrink the list, so a location that walks its
        // planet's list while it goes meets null there, which the loops over locations in this
        // class test for.
        locations[i].reset();
    }
    locations.clear();
}

void CampaignPlanet::LoadDefinition(Velloc& state, CampaignPlanet& planet)
{
    state.GetString("id", planet.id.data(), planet.id.size());
    GetLocStringByKey("name", state, planet.name);
    GetLocStringByKey("description", state, planet.description);
    GetLocStringByKey("sector_type", state, planet.sectorType);
    GetLocStringByKey("grid_id", state, planet.gridId);
    GetLocStringByKey("population", state, planet.population);
    state.GetString("campaign_icon_path", planet.campaignIconPath.data(),
                    planet.campaignIconPath.size());
    state.GetString("briefing_location_image_file_path", planet.briefingImagePath.data(),
                    planet.briefingImagePath.size());
    state.GetBoolean("star_visible", planet.starVisible);
    // A failed push leaves nothing to pop, so this return needs no PopTable; the planet simply
    // gets no locations.
    if (!state.PushTable("locations"))
    {
        return;
    }
    const int count = state.CountEntry();
    // Table entries count from 1, while the vector counts from 0. A bad entry leaves no gap: if
    // entry 2 of 3 is not a table, entry 3 lands at index 1.
    for (int i = 1; i <= count; ++i)
    {
        if (!state.PushTable(i))
        {
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Campaign, "planets.lua",
                                  "Location entry %d of planet %s is not a table.", i,
                                  planet.id.data());
            continue;
        }
        auto location = std::make_unique<CampaignLocation>(&planet);
        CampaignLocation::LoadDefinition(state, *location);
        planet.locations.push_back(std::move(location));
        // Back to the list, in which the next PushTable(i) looks up its entry.
        state.PopTable();
    }
    state.PopTable();
}

void CampaignPlanet::LoadProfile(Velloc& state, CampaignPlanet& planet, const char* campaignId)
{
    state.GetBoolean("visible", planet.visible);
    state.GetBoolean("star_visible", planet.starVisible);
    ForEachCampaignTable(state, "locations",
                         [&](int, int)
                         {
                             std::string locationId;
                             // An entry without an id, or with one the planet does not define, is
                             // passed over without a message. The values go straight into the
                             // planet, with no staging as in ReadBinary.
                             CampaignLocation* location = state.GetString("id", locationId)
                                                              ? planet.FindLocation(locationId)
                                                              : nullptr;
                             if (location != nullptr)
                             {
                                 CampaignLocation::LoadProfile(state, *location, campaignId);
                             }
                         });
    GetCampaignInt(state, "vyrmid_rating", planet.vyrmidRating);
    GetCampaignInt(state, "visit_count", planet.visitCount);
}

void CampaignPlanet::WriteBinary(fs::ByteStreamAdapter& out, const CampaignPlanet& planet)
{
    out.WriteInt32(kBinaryVersion);
    // Null entries are counted out beforehand, because the reader takes exactly this many
    // locations: 5 entries with 1 null write 4.
    int32_t count = 0;
    for (const std::unique_ptr<CampaignLocation>& location : planet.locations)
    {
        count += location != nullptr ? 1 : 0;
    }
    out.WriteInt32(count);
    for (const std::unique_ptr<CampaignLocation>& location : planet.locations)
    {
        if (location != nullptr)
        {
            // The id goes ahead of the location's data, since the reader needs it to choose the
            // location that data is read for.
            out.WriteString(CampaignTextView(location->id));
            CampaignLocation::WriteBinary(*location, out);
        }
    }
    out.WriteInt32(planet.vyrmidRating);
    out.WriteInt32(planet.visitCount);
    out.WriteBool(planet.visible);
    out.WriteBool(planet.starVisible);
}

bool CampaignPlanet::ReadBinary(fs::ByteStreamAdapter& in, CampaignPlanet& planet,
                                const char* campaignId)
{
    SavedPlanet saved;
    try
    {
        if (!ReadSavedPlanet(in, planet, campaignId, saved))
        {
            return false;
        }
    }
    catch (const fs::ByteStream::Exception&)
    {
        return false;
    }
    for (size_t i = 0; i < planet.locations.size(); ++i)
    {
        // Locations the record did not hold keep their present state. The flag is set only for an
        // index FindLocationIndex found, so the pointer is not null here.
        if (saved.locationSaved[i])
        {
            planet.locations[i]->ApplySavedState(std::move(saved.locations[i]));
        }
    }
    planet.vyrmidRating = saved.vyrmidRating;
    planet.visitCount = saved.visitCount;
    // A version 1 record says nothing about visibility, so the planet keeps the flags it already
    // has.
    if (saved.hasVisibility)
    {
        planet.visible = saved.visible;
        planet.starVisible = saved.starVisible;
    }
    return true;
}

void CampaignPlanet::AddToChecksum(const CampaignPlanet& planet, CRCBlock& block)
{
    // The keys are looked up on the first call and kept for the later ones.
    static const Dictionary::Key s_locations = keyedCRCEntry::s_dictionary.GetKey("Locations");
    static const Dictionary::Key s_count = keyedCRCEntry::s_dictionary.GetKey("Count");
    static const Dictionary::Key s_rating = keyedCRCEntry::s_dictionary.GetKey("m_VyrmidRating");
    static const Dictionary::Key s_visits = keyedCRCEntry::s_dictionary.GetKey("m_VisitCount");
    static const Dictionary::Key s_visible = keyedCRCEntry::s_dictionary.GetKey("m_IsVisible");
    static const Dictionary::Key s_starVisible =
        keyedCRCEntry::s_dictionary.GetKey("m_StarVisible");
    AddCRCComment(block, planet.id.data());
    PushCRCSection(block, s_locations);
    // This count takes in null entries, unlike the one in WriteBinary, though the loop below skips
    // them. A CRC depends on the order of its input, so moving any of these calls changes the
    // result.
    AddCRCValue(block, s_count, static_cast<uint32_t>(planet.locations.size()));
    for (const std::unique_ptr<CampaignLocation>& location : planet.locations)
    {
        if (location != nullptr)
        {
            CampaignLocation::AddToChecksum(*location, block);
        }
    }
    PopCRCSection(block);
    AddCRCValue(block, s_rating, planet.vyrmidRating);
    AddCRCValue(block, s_visits, planet.visitCount);
    AddCRCValue(block, s_visible, planet.visible);
    AddCRCValue(block, s_starVisible, planet.starVisible);
}

int32_t CampaignPlanet::GetMissionCount() const
{
    int32_t count = 0;
    for (const std::unique_ptr<CampaignLocation>& location : locations)
    {
        count += location != nullptr && location->GetMission() != nullptr ? 1 : 0;
    }
    return count;
}

// Counts n from 0 over the locations that have a mission. The n-- stands last in the test, so a
// location without one does not use it up: with missions at locations 1 and 3, n = 1 gives the one
// at location 3. A negative n, or one not below GetMissionCount, gives null.
CampaignMission* CampaignPlanet::GetMission(int32_t n) const
{
    for (const std::unique_ptr<CampaignLocation>& location : locations)
    {
        if (location != nullptr && location->GetMission() != nullptr && n-- == 0)
        {
            return location->GetMission();
        }
    }
    return nullptr;
}

// A single unlocked location opens the planet. With no locations, or only null ones, the loop
// finds nothing and the planet counts as locked.
bool CampaignPlanet::IsLocked() const
{
    for (const std::unique_ptr<CampaignLocation>& location : locations)
    {
        if (location != nullptr && !location->locked)
        {
            return false;
        }
    }
    return true;
}

CampaignLocation* CampaignPlanet::FindLocation(std::string_view locationId) const
{
    const size_t index = FindLocationIndex(*this, locationId);
    // An index equal to the size means no match and becomes null. The planet keeps ownership, so
    // the pointer must not be deleted or used after the planet is gone.
    return index < locations.size() ? locations[index].get() : nullptr;
}
