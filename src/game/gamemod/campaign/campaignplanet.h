#pragma once

// One planet of a campaign: its identity and texts from the campaign's planet table, its art
// paths, its locations (owned) and the values that change during a campaign and go into the
// campaign save. The planets.lua reader, the profile reader and the campaign save fill it.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/localizer/locstring.h"
#include "game/gamemod/campaign/campaignlocation.h"
#include "game/gamemod/campaign/campaigntext.h"

class CampaignMission;
class CRCBlock;
class Velloc;
namespace fs
{
class ByteStreamAdapter;
}

class CampaignPlanet
{
public:
    static constexpr size_t kTextSize = 256;  // with the terminator
    using FixedText = CampaignText;
    static constexpr int32_t kBinaryVersion = 2;

    CampaignPlanet() = default;
    // Destroys the locations first (a null element is skipped), then the texts.
    ~CampaignPlanet();
    CampaignPlanet(const CampaignPlanet&) = delete;
    CampaignPlanet& operator=(const CampaignPlanet&) = delete;

    // Reading and writing. LoadDefinition reads one entry of planets.lua's "planets" table and
    // LoadProfile the profile entry whose "id" matched this planet (each the current table);
    // the campaign id names the folder the locations' missions load from. ReadBinary commits
    // nothing unless the whole record reads; false when it is refused (unknown version, a
    // short or garbled stream). A saved location the definition lacks is read and dropped.
    static void LoadDefinition(Velloc& state, CampaignPlanet& planet);
    static void LoadProfile(Velloc& state, CampaignPlanet& planet, const char* campaignId);
    static void WriteBinary(fs::ByteStreamAdapter& out, const CampaignPlanet& planet);
    static bool ReadBinary(fs::ByteStreamAdapter& in, CampaignPlanet& planet,
                           const char* campaignId);
    static void AddToChecksum(const CampaignPlanet& planet, CRCBlock& block);

    // Missions: the count of locations holding one, and the n-th of them (from 0; null out of
    // range).
    int32_t GetMissionCount() const;
    CampaignMission* GetMission(int32_t n) const;
    // Every location is locked (a planet without locations is).
    bool IsLocked() const;
    // The location with this id (any letter case); null when none.
    CampaignLocation* FindLocation(std::string_view locationId) const;

    // The texts themselves; valid while the planet lives.
    const LocString& GetName() const { return name; }
    const LocString& GetSectorType() const { return sectorType; }
    const LocString& GetGridId() const { return gridId; }
    const LocString& GetPopulation() const { return population; }
    const char* GetBriefingImagePath() const { return briefingImagePath.data(); }
    bool IsVisible() const { return visible; }
    void SetVisible(bool value) { visible = value; }
    bool IsStarVisible() const { return starVisible; }

    FixedText id{};  // "id"
    LocString name;
    LocString description;
    LocString sectorType;
    LocString gridId;
    LocString population;
    FixedText campaignIconPath{};   // "campaign_icon_path"
    FixedText briefingImagePath{};  // "briefing_location_image_file_path"
    std::vector<std::unique_ptr<CampaignLocation>> locations;  // in table order

    // Campaign progress
    int32_t vyrmidRating = 0;
    int32_t visitCount = 0;
    bool visible = false;
    bool starVisible = true;
};
