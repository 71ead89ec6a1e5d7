#include "shared/network/core/accountinternal.h"

#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/relationshipinternal.h"
#include "shared/network/core/serviceinterface.h"

namespace Net
{
AccountInternal::AccountInternal(AsyncJobDriver* serviceDriver, LoginService* login,
                                 AccountService* service)
    : AsyncJob("AccountInternal"),
      m_login(login),
      m_userIDs(service),
      m_userNames(service),
      m_userStatuses(service)
{
    m_userIDs.SetUserNameCache(&m_userNames);
    m_userNames.SetUserIDCache(&m_userIDs);
    if (serviceDriver != nullptr)
    {
        serviceDriver->RegisterJob(m_login);
        serviceDriver->RegisterJob(this);
    }
}

AccountInternal::~AccountInternal() = default;

void AccountInternal::LinkRelationship(RelationshipInternal* relationship)
{
    m_userStatuses.SetOwners(relationship != nullptr ? this : nullptr, relationship);
    if (relationship != nullptr)
    {
        relationship->GetRelationshipCache().SetAccountCaches(&m_userNames, &m_userIDs);
    }
}

void AccountInternal::Disconnect()
{
    if (m_login != nullptr)
    {
        m_login->DisableReconnect();
        m_login->Disconnect();
    }
}

bool AccountInternal::IsSignedIn(int32_t userIndex) const
{
    return GetLocalAccount().IsSignedIn(userIndex);
}

bool AccountInternal::GetUserInfo(int32_t userIndex, UserInfo& out) const
{
    return GetLocalAccount().GetUserInfo(userIndex, out);
}

bool AccountInternal::IsConnected() const
{
    return m_login != nullptr && m_login->IsConnected();
}

bool AccountInternal::IsProfileSelected() const
{
    return GetLocalAccount().IsProfileSelected();
}

bool AccountInternal::GetLocalUser(int32_t userIndex, ProfileInfo& out) const
{
    return GetLocalAccount().GetLocalUser(userIndex, out);
}

uint32_t AccountInternal::GetServerTime() const
{
    return GetLocalAccount().GetServerTime();
}

uint32_t AccountInternal::GetUserFileCount() const
{
    return GetLocalAccount().GetUserFileCount();
}

bool AccountInternal::GetUserFileName(uint32_t index, std::u16string& out) const
{
    return GetLocalAccount().GetUserFileName(index, out);
}

uint32_t AccountInternal::GetUserFileSize(const std::u16string& path) const
{
    return GetLocalAccount().GetUserFileSize(path);
}

uint32_t AccountInternal::ReadUserFile(const std::u16string& path, void* buffer,
                                       uint32_t size) const
{
    return GetLocalAccount().ReadUserFile(path, buffer, size);
}

void AccountInternal::WriteUserFile(const std::u16string& path, const void* data, uint32_t size,
                                    bool& success)
{
    GetLocalAccount().WriteUserFile(path, data, size, success);
}

bool AccountInternal::DeleteUserFile(const std::u16string& path)
{
    return GetLocalAccount().DeleteUserFile(path);
}

uint64_t AccountInternal::GetAvailableUserStorage() const
{
    return GetLocalAccount().GetAvailableUserStorage();
}

bool AccountInternal::GetUserTitleData(const std::u16string& fileName)
{
    return GetLocalAccount().GetUserTitleData(fileName);
}

bool AccountInternal::SetUserTitleData(const std::u16string& fileName, const void* data,
                                       uint32_t length)
{
    return GetLocalAccount().SetUserTitleData(fileName, data, length);
}

size_t AccountInternal::DispatchEvents(EventDelivery deliver)
{
    return GetLocalAccount().DispatchEvents(deliver);
}

JobState AccountInternal::Process()
{
    DispatchEvents(&ListenerRegistry::Dispatch);
    return kJobWaiting;
}
}  // namespace Net
