#include "shared/network/core/partyfactory.h"

#include "shared/network/core/asyncjob.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace Net
{
namespace
{
PartyFactory g_factory = nullptr;

// No party at all: nothing is kept, hosted, joined or sent.
class NoPartyJob final : public PartyInterface, public AsyncJob
{
public:
    NoPartyJob() : AsyncJob("PartyInternal") {}
    using PartyInterface::operator new;
    using PartyInterface::operator delete;
    JobState Process() override { return kJobWaiting; }

    void CreateParty(uint64_t) override {}
    void JoinParty(const PartyAdvertisement&) override {}
    void DestroyParty(uint64_t) override {}
    bool HostParty(uint64_t, uint32_t, bool) override { return false; }
    void LeaveParty(uint64_t) override {}
    void SendPartyText(uint64_t, const std::u16string&) override {}
    void SendPartyData(uint64_t, const std::vector<uint8_t>&) override {}
    void KickStation(uint64_t, uint64_t, uint32_t, const std::string&) override {}
    uint64_t GetReservedID(uint64_t) const override { return kInvalidID; }
    void GetPartyIDs(std::vector<uint64_t>& out) const override { out.clear(); }
    bool GetPartyInfo(uint64_t, PartyInfo& out) override
    {
        out.Reset();
        return false;
    }
    bool GetMembers(uint64_t, std::vector<PartyMemberInfo>& out) override
    {
        out.clear();
        return false;
    }
    bool GetMember(uint64_t, uint64_t, PartyMemberInfo& out) override
    {
        out.Reset();
        return false;
    }
    bool GetStation(uint64_t, uint64_t, PartyStationInfo& out) override
    {
        out.Reset();
        return false;
    }
    bool GetStationOfUser(uint64_t, uint64_t, PartyStationInfo& out) override
    {
        out.Reset();
        return false;
    }
    bool GetLocalStation(uint64_t, PartyStationInfo& out) override
    {
        out.Reset();
        return false;
    }
    void SetMaxPlayers(uint64_t, uint32_t) override {}
    int32_t SetSlotStatus(uint64_t, int32_t, int32_t, uint8_t, const std::string*) override
    {
        return 1;
    }
    void RequestSlot(uint64_t, uint64_t, int32_t, uint8_t, const std::string&) override {}
    void ReplySwapSlot(uint64_t, uint32_t, uint8_t) override {}
    bool IsIdle(uint64_t) const override { return true; }
    bool IsHostingOrJoining(uint64_t) const override { return false; }
    bool IsConnected(uint64_t) const override { return false; }
    bool IsLeaving(uint64_t) const override { return false; }
    bool IsHost(uint64_t) const override { return false; }
    void SetJoinable(uint64_t, bool) override {}
    void SetCustomText(uint64_t, const std::string&) override {}
};
}  // namespace

void SetPartyFactory(PartyFactory factory)
{
    g_factory = factory;
}

PartyObject CreatePartyObject(NetworkManagerInternal& manager)
{
    if (g_factory != nullptr)
    {
        return g_factory(manager);
    }
    NoPartyJob* stand = new NoPartyJob();
    PartyObject object;
    object.partyInterface = stand;
    object.job = stand;
    return object;
}
}  // namespace Net
