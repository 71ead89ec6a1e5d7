#include "game/gamemod/campaign/campaignstate.h"

#include <cstring>

bool CampaignState::ProfileKeyLess::operator()(const ProfileKey& a, const ProfileKey& b) const
{
    return std::strncmp(a.data(), b.data(), a.size() - 1) < 0;
}

bool CampaignState::KeyTextLess::operator()(Dictionary::Key a, Dictionary::Key b) const
{
    const Dictionary& dictionary = Dictionary::Instance();
    return std::strcmp(dictionary.GetString(a), dictionary.GetString(b)) < 0;
}
