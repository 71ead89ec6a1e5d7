#pragma once

// The teams' shared resources in their least form until teams exist: no team holds any. Its
// sync section is "ModTeamResources".

#include <cstdint>

class CRCBlock;

class ModTeamResources
{
public:
    int32_t GetTeamCount() const { return 0; }

    // "ModTeamResources": the team count.
    void GetSyncToken(CRCBlock& block) const;
};
