#pragma once

// The account service as the game reaches it: whether the local user is signed in, the local
// user's record, and the user's own file storage (per-account files such as campaign saves).
// Paths are wide texts; the storage converts them to UTF-8 file names.
//
// LocalAccount is the offline account every machine has: user 0 signed in with the offline
// flag set, its storage the files of one folder, written to a temporary file that is renamed
// over the old one so that a failed write never loses a save.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace Net
{
struct UserInfo
{
    uint64_t userID = 0;
    std::u16string name;
    bool offline = false;
};
// The signed-in profile's record: its 64-bit user id and display name.
using ProfileInfo = UserInfo;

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
};

// The account of the running program: the network manager's when it has one, else the
// process's LocalAccount (one object for the run; it holds no files and takes no writes until
// SetLocalAccountFolder has given it a folder).
AccountInterface& GetAccountInterface();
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

    // Tests: sign the user out, or fix the free bytes reported.
    void SetSignedIn(bool signedIn) { m_SignedIn = signedIn; }
    void SetAvailableStorageOverride(uint64_t bytes) { m_AvailableOverride = bytes; }

private:
    std::filesystem::path m_Folder;
    bool m_SignedIn = true;
    uint64_t m_AvailableOverride = UINT64_MAX;  // UINT64_MAX: ask the file system
};
}  // namespace Net
