#pragma once

// One location of a campaign planet. The planet loader makes one per entry of the planet's
// "locations" table with the planet as its parent; the planet owns it.

class CampaignPlanet;

class CampaignLocation
{
public:
    explicit CampaignLocation(CampaignPlanet* parent) : m_parent(parent) {}
    virtual ~CampaignLocation() = default;
    CampaignLocation(const CampaignLocation&) = delete;
    CampaignLocation& operator=(const CampaignLocation&) = delete;

    CampaignPlanet* GetParent() const { return m_parent; }

private:
    CampaignPlanet* m_parent;
};
