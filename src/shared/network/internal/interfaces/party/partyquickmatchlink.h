#pragma once

// The quick match's way onto the sessions of the network manager's parties: the quick match
// sits below the party library and learns a party's session through the look-up installed
// here. The program installs it with the party object's factory.

namespace Net
{
void InstallPartyQuickMatchLink();
}  // namespace Net
