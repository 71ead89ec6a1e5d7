#pragma once

// The network manager's party object. The real one (Net::PartyInternal) sits in the party
// library above the session library; the program installs its factory before the network
// manager is built. Without a factory the manager builds a stand-in that keeps no party: every
// operation does nothing and every party is idle. Both step as the job "PartyInternal".

namespace Net
{
class AsyncJob;
class NetworkManagerInternal;
class PartyInterface;
class PartyInternal;

// The party object as the manager holds it. Deleting `partyInterface` deletes the object.
struct PartyObject
{
    PartyInternal* party = nullptr;  // null for the stand-in
    PartyInterface* partyInterface = nullptr;
    AsyncJob* job = nullptr;
};

using PartyFactory = PartyObject (*)(NetworkManagerInternal& manager);
// Set before the manager is created; null: the stand-in (the default).
void SetPartyFactory(PartyFactory factory);
// The factory's party object, else the stand-in; all null without memory.
PartyObject CreatePartyObject(NetworkManagerInternal& manager);
}  // namespace Net
