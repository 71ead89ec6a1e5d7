#pragma once

// The account service as the game reaches it: whether the local user is signed in, the local
// user's record, and the user's own file storage (per-account files such as campaign saves).
// Paths are wide texts; the storage converts them to UTF-8 file names.
//
// The user storage is also the account's remote storage: the title-data files ("Bastion.sav")
// are user files, read and written asynchronously. Each title-data request ends with an account
// event (a UserTitleDataEvent) that DispatchEvents hands over; the network manager's pump
// delivers them through the listener registry.
//
// LocalAccount is the offline account every machine has: user 0 signed in with the offline
// flag set, its storage the files of one folder, written to a temporary file that is renamed
// over the old one so that a failed write never loses a save. Its title-data requests are
// carried out at once; only their events wait for the next dispatch. Main thread.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "shared/network/core/accountevents.h"

namespace Net
{
struct UserInfo
{
    bool operator==(const UserInfo&) const = default;

    uint64_t userID = 0;
    std::u16string name;
    bool offline = false;
    // A profile of an online login: whether the record names one, a flag kept false here, and
    // the profile's index on its controller (-1 none).
    bool valid = false;
    bool secondFlag = false;
    int32_t profileIndex = -1;
};
// The signed-in profile's record: its 64-bit user id and display name.
using ProfileInfo = UserInfo;

// The title-data event an account event is, or null for another kind.
const UserTitleDataEvent* AsUserTitleDataEvent(const Event& event);
class AccountInterface
{
public:
    virtual ~AccountInterface() = default;

    // Only user 0 can be signed in.
    virtual bool IsSignedIn(int32_t userIndex) const = 0;
    virtual bool GetUserInfo(int32_t userIndex, UserInfo& out) const = 0;
    // Whether the account is connected to the online service (never offline).
    virtual bool IsConnected() const { return false; }
    // Whether a profile is selected for the local user.
    virtual bool IsProfileSelected() const { return IsSignedIn(0); }
    // The local user's profile (index 0); false when none is signed in.
    virtual bool GetLocalUser(int32_t userIndex, ProfileInfo& out) const
    {
        return GetUserInfo(userIndex, out);
    }
    // The service's clock in seconds since 1970; 0 when unknown (always offline).
    virtual uint32_t GetServerTime() const { return 0; }

    // Connection, login and profile selection on the online service (controller 0 only). By
    // default there is no online service: nothing starts and every query answers false.
    virtual void Connect() {}
    virtual void Login(int32_t /*controller*/, const std::u16string& /*account*/,
                       const std::u16string& /*password*/)
    {
    }
    virtual void LoginSecondary(int32_t /*controller*/, const std::u16string& /*account*/,
                                const std::u16string& /*password*/)
    {
    }
    virtual void SelectProfile(int32_t /*controller*/, const std::u16string& /*profile*/) {}
    virtual void Logout(int32_t /*controller*/) {}
    virtual bool IsConnecting() const { return false; }
    virtual bool IsDisconnected() const { return !IsConnected(); }
    virtual bool IsLoggingIn() const { return false; }
    virtual bool IsSelectingProfile(int32_t /*controller*/) const { return false; }
    virtual bool IsLoggedIn(int32_t /*controller*/) const { return false; }
    virtual bool IsProfileSelected(int32_t /*controller*/) const { return false; }
    virtual bool IsLoggingOut(int32_t /*controller*/) const { return false; }
    // The selected profile of an online login: resets `out` (index -1), false without one.
    virtual bool GetProfileInfo(int32_t /*controller*/, ProfileInfo& out) const
    {
        out = ProfileInfo();
        return false;
    }

    // The user directory: the id behind a user name and the name behind an id, as far as the
    // platform's services have told them (out 0 or empty, false, when not known).
    virtual bool GetUserIDByName(const std::u16string& /*name*/, uint64_t& out)
    {
        out = 0;
        return false;
    }
    virtual bool GetUserNameByID(uint64_t /*userID*/, std::u16string& out)
    {
        out.clear();
        return false;
    }
    // The local user: its id on controller 0 once logged in with a profile selected, the
    // profile index of a user (0 for the local user, -1 for anyone else and before a profile
    // is selected) and the selected profiles.
    virtual bool GetLocalUserID(int32_t /*controller*/, uint64_t& /*out*/) const { return false; }
    virtual bool HasLocalUser() const
    {
        uint64_t userID = 0;
        return GetLocalUserID(0, userID);
    }
    virtual int32_t GetProfileIndexOfUser(uint64_t userID) const
    {
        uint64_t local = 0;
        return GetLocalUserID(0, local) && local == userID ? 0 : -1;
    }
    virtual bool GetLocalProfiles(std::vector<ProfileInfo>& out) const
    {
        out.clear();
        ProfileInfo profile;
        if (GetProfileInfo(0, profile) && profile.userID != 0)
        {
            out.push_back(profile);
        }
        return true;
    }

    // User storage. Sizes are 0 for a missing file.
    virtual uint32_t GetUserFileCount() const = 0;
    virtual bool GetUserFileName(uint32_t index, std::u16string& out) const = 0;
    virtual uint32_t GetUserFileSize(const std::u16string& path) const = 0;
    // Bytes read (0 when the file is missing or does not fit).
    virtual uint32_t ReadUserFile(const std::u16string& path, void* buffer,
                                  uint32_t size) const = 0;
    virtual void WriteUserFile(const std::u16string& path, const void* data, uint32_t size,
                               bool& success) = 0;
    virtual bool DeleteUserFile(const std::u16string& path) = 0;
    virtual uint64_t GetAvailableUserStorage() const = 0;

    // Title data: remote-storage files of at most kMaxTitleDataSize bytes, read and written
    // asynchronously. Each request ends with one UserTitleDataEvent; false when none will come
    // (no such service: the default).
    static constexpr uint32_t kMaxTitleDataSize = 65536;
    virtual bool GetUserTitleData(const std::u16string& /*fileName*/) { return false; }
    virtual bool SetUserTitleData(const std::u16string& /*fileName*/, const void* /*data*/,
                                  uint32_t /*length*/)
    {
        return false;
    }
    // Starts a check of `text` by the online service's word filter; its VerifyStringEvent
    // (account event 13) comes through the listener registry. Nothing without such a service.
    virtual void VerifyString(const std::u16string& /*text*/) {}

    // Hands the events of finished requests to `deliver`, in order; returns how many. Events
    // queued while delivering wait for the next call.
    using EventDelivery = void (*)(const Event&);
    virtual size_t DispatchEvents(EventDelivery /*deliver*/) { return 0; }
};

// The account of the running program: the network manager's when it has one, else the
// process's LocalAccount (one object for the run; it holds no files and takes no writes until
// SetLocalAccountFolder has given it a folder).
AccountInterface& GetAccountInterface();
// Signs the process's offline profile in and announces it: a select-profile event (kind 5,
// success) waits for the next dispatch of the process's account.
void SignInLocalProfile();
// The folder of the offline account's user storage (the shell sets
// "<user folder>/Saved Games/Campaign/"); created on the first write. An empty path takes the
// folder away again. File names must be plain (no separator, "." or "..", drive or control
// character); others reach nothing.
void SetLocalAccountFolder(const std::filesystem::path& folder);

class LocalAccount : public AccountInterface
{
public:
    explicit LocalAccount(std::filesystem::path folder);

    bool IsSignedIn(int32_t userIndex) const override;
    bool GetUserInfo(int32_t userIndex, UserInfo& out) const override;
    uint32_t GetUserFileCount() const override;
    bool GetUserFileName(uint32_t index, std::u16string& out) const override;
    uint32_t GetUserFileSize(const std::u16string& path) const override;
    uint32_t ReadUserFile(const std::u16string& path, void* buffer, uint32_t size) const override;
    void WriteUserFile(const std::u16string& path, const void* data, uint32_t size,
                       bool& success) override;
    bool DeleteUserFile(const std::u16string& path) override;
    uint64_t GetAvailableUserStorage() const override;
    // A missing file ends as kResultMissing, one over kMaxTitleDataSize or unreadable as
    // kResultFailed. A write over kMaxTitleDataSize fails (it could not be read back) and,
    // like any failed write, leaves the old file.
    bool GetUserTitleData(const std::u16string& fileName) override;
    bool SetUserTitleData(const std::u16string& fileName, const void* data,
                          uint32_t length) override;
    size_t DispatchEvents(EventDelivery deliver) override;

    // Signs user 0 in and queues the select-profile event.
    void SignIn();
    // Tests: sign the user out, or fix the free bytes reported.
    void SetSignedIn(bool signedIn) { m_SignedIn = signedIn; }
    void SetAvailableStorageOverride(uint64_t bytes) { m_AvailableOverride = bytes; }
    size_t GetQueuedEventCount() const { return m_events.size(); }

private:
    std::filesystem::path m_Folder;
    bool m_SignedIn = true;
    uint64_t m_AvailableOverride = UINT64_MAX;  // UINT64_MAX: ask the file system
    std::deque<UserTitleDataEvent> m_events;    // finished requests (and the sign-in)
};
// The process's offline account, the one GetAccountInterface falls back to.
LocalAccount& GetLocalAccount();
}  // namespace Net
