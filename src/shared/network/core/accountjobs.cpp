#include "shared/network/core/accountjobs.h"

#include <memory>
#include <utility>

#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "shared/network/core/accountinternal.h"
#include "shared/network/core/chatinternal.h"
#include "shared/network/core/loginservice.h"

namespace Net
{
OwnedJob LoginService::Create_ConnectAsync()
{
    return OwnedJob(new NullConnectAsync(m_account));
}

JobState NullConnectAsync::Process()
{
    if (m_account != nullptr)
    {
        ProfileInfo current;
        m_account->GetProfileInfo(0, current);
        m_account->OnConnect(std::make_unique<ConnectEvent>(false));
    }
    return kJobFinished;
}

JobState OfflineSelectProfileAsync::Process()
{
    SelectedProfileInfo selection;
    bool found = false;
    AccountInternal* account = GetAccount();
    AccountInfo info;
    if (account != nullptr && GetController() == 0 && account->GetAccountInfo(0, info) &&
        account->HasOfflineLogin())
    {
        for (const ProfileInfo& profile : info.profiles)
        {
            if (profile.name == GetProfileName())
            {
                selection.controller = GetController();
                selection.userID = profile.userID;
                selection.name = profile.name;
                found = true;
                break;
            }
        }
    }
    dbTracef("Selecting profiles %s", base::Utf16ToUtf8(selection.name).c_str());
    if (account != nullptr)
    {
        account->OnSelectProfile(std::make_unique<SelectProfileEvent>(found, selection));
    }
    return kJobFinished;
}

JobState OfflineLogoutAsync::Process()
{
    if (AccountInternal* account = GetAccount())
    {
        auto event = std::make_unique<LogoutEvent>(GetLogoutInfo());
        if (ChatInternal* chat = account->GetChat())
        {
            chat->LeaveAllChannels();
        }
        account->OnLogout(std::move(event));
    }
    return kJobFinished;
}
}  // namespace Net
