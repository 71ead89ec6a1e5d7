#pragma once

// One planet of a campaign: its identity and texts from the campaign's planet table, its art
// paths, its locations (owned) and the values that change during a campaign and go into the
// campaign save. The planet loader and the campaign save fill it.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/localizer/locstring.h"
#include "game/gamemod/campaign/campaignlocation.h"

class CampaignPlanet
{
public:
    static constexpr size_t kTextSize = 256;  // with the terminator
    using FixedText = std::array<char, kTextSize>;

    CampaignPlanet() = default;
    // Destroys the locations first (a null element is skipped), then the texts.
    ~CampaignPlanet();
    CampaignPlanet(const CampaignPlanet&) = delete;
    CampaignPlanet& operator=(const CampaignPlanet&) = delete;

    // The texts themselves; valid while the planet lives.
    const LocString& GetName() const { return name; }
    const LocString& GetSectorType() const { return sectorType; }
    const LocString& GetGridId() const { return gridId; }
    const LocString& GetPopulation() const { return population; }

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
