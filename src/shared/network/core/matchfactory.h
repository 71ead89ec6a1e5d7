#pragma once

// The network manager's match object. The real one (Net::MatchInternal) sits in the match
// library above the session library; the program installs its factory before the network
// manager is built. Without a factory the manager builds a stand-in with no match behind it,
// stepped like the real one as the job "MatchInternal".

namespace Net
{
class AsyncJob;
class MatchControl;
class MatchInterface;
class MatchInternal;
class NetworkManagerInternal;

// The match object as the manager holds it. Deleting `matchInterface` deletes the object.
struct MatchObject
{
    MatchInternal* match = nullptr;   // null for the stand-in
    MatchControl* control = nullptr;  // the same object as the advertisement object sees it
    MatchInterface* matchInterface = nullptr;
    AsyncJob* job = nullptr;
};

using MatchFactory = MatchObject (*)(NetworkManagerInternal& manager);
// Set before the manager is created; null: the stand-in (the default).
void SetMatchFactory(MatchFactory factory);
// The factory's match, else the stand-in; all null without memory.
MatchObject CreateMatchObject(NetworkManagerInternal& manager);
}  // namespace Net
