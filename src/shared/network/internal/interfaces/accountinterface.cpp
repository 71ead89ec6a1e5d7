/*
 * Keeps a local user's files in one folder and answers title data requests from them. File calls
 * work at once and report through their return value or a flag, while title data calls and sign-in
 * queue an event that waits until DispatchEvents hands it out. Names from callers pass through
 * PlainFileName before they are joined to the folder, and an empty folder path means no storage:
 * nothing is listed, read or written. One process-wide account serves whenever the network manager
 * has no account interface to offer.
 */
#include "shared/network/internal/interfaces/accountinterface.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/base/utf.h"
#include "shared/network/internal/interfaces/networkmanager.h"

namespace Net
{
namespace
{
// A write goes to "<name>.part" first; the finished file is renamed over the old one.
constexpr std::string_view kPartSuffix = ".part";

LocalAccount& ProcessAccount()
{
    // One object for the whole run: SetLocalAccountFolder changes it in place, so a reference
    // handed out earlier stays good.
    static LocalAccount account{std::filesystem::path()};
    return account;
}

// A user file's name as UTF-8 when it names a file directly inside the folder: not empty, not
// "." or "..", no separator, no drive colon, no control character. "" otherwise.
std::string PlainFileName(const std::u16string& path)
{
    // The 255 limit below counts UTF-8 bytes, not UTF-16 units, so a name with accented letters
    // reaches it sooner.
    const std::string name = base::Utf16ToUtf8(path);
    if (name.empty() || name == "." || name == ".." || name.size() > 255)
    {
        return {};
    }
    for (const char c : name)
    {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass for a control
        // character below 0x20; the cast keeps it at 195.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == ':' || byte < 0x20 || byte == 0x7F)
        {
            return {};
        }
    }
    return name;
}

// The names of the folder's regular files (unfinished writes left out), in byte order.
std::vector<std::string> ListFiles(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    if (folder.empty())
    {
        return names;
    }
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    // A folder that can't be opened, such as one not yet created, sets the error and gives an
    // empty list; an error midway ends the walk with the names found so far.
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error))
    {
        // Has its own error code so that one unreadable entry is skipped without ending the loop.
        std::error_code typeError;
        if (!it->is_regular_file(typeError) || typeError)
        {
            continue;
        }
        std::string name = it->path().filename().string();
        if (!name.ends_with(kPartSuffix))
        {
            names.push_back(std::move(name));
        }
    }
    // Directory order is unspecified; sorting gives GetUserFileName the same index for the same
    // file as long as the folder's contents don't change.
    std::sort(names.begin(), names.end());
    return names;
}
}  // namespace

const UserTitleDataEvent* AsUserTitleDataEvent(const Event& event)
{
    const bool titleData =
        event.type == kAccountEventSetUserTitleData || event.type == kAccountEventGetUserTitleData;
    // A sign-in event is also a UserTitleDataEvent but has a different type, so it gives null
    // here.
    return titleData ? EventAs<UserTitleDataEvent>(event) : nullptr;
}

LocalAccount& GetLocalAccount()
{
    return ProcessAccount();
}

AccountInterface& GetAccountInterface()
{
    if (NetworkManager* manager = NetworkManager::Get())
    {
        if (AccountInterface* account = manager->GetAccountInterface())
        {
            return *account;
        }
    }
    return ProcessAccount();
}

void SetLocalAccountFolder(const std::filesystem::path& folder)
{
    // Assigning replaces the account's whole state, not just the folder: events still queued are
    // dropped and the sign-in starts over, so the folder has to be set before SignInLocalProfile.
    ProcessAccount() = LocalAccount(folder);
}

void SignInLocalProfile()
{
    ProcessAccount().SignIn();
}

LocalAccount::LocalAccount(std::filesystem::path folder) : m_Folder(std::move(folder)) {}

bool LocalAccount::IsSignedIn(int32_t userIndex) const
{
    return userIndex == 0 && m_SignedIn;
}

bool LocalAccount::GetUserInfo(int32_t userIndex, UserInfo& out) const
{
    if (!IsSignedIn(userIndex))
    {
        return false;
    }
    out = UserInfo{};
    out.offline = true;
    return true;
}

uint32_t LocalAccount::GetUserFileCount() const
{
    const size_t count = ListFiles(m_Folder).size();
    return static_cast<uint32_t>(std::min<size_t>(count, std::numeric_limits<uint32_t>::max()));
}

bool LocalAccount::GetUserFileName(uint32_t index, std::u16string& out) const
{
    // The folder is read again on each call, so adding or deleting a file between calls can shift
    // the indexes after it.
    const std::vector<std::string> names = ListFiles(m_Folder);
    if (index >= names.size())
    {
        return false;
    }
    out = base::Utf8ToUtf16(names[index]);
    return true;
}

uint32_t LocalAccount::GetUserFileSize(const std::u16string& path) const
{
    const std::string name = PlainFileName(path);
    if (name.empty() || m_Folder.empty())
    {
        return 0;
    }
    std::error_code error;
    const std::filesystem::path file = m_Folder / name;
    if (!std::filesystem::is_regular_file(file, error) || error)
    {
        return 0;
    }
    const uintmax_t size = std::filesystem::file_size(file, error);
    if (error)
    {
        return 0;
    }
    // Sizes past 32 bits are capped rather than wrapped: a 5 GiB file reports 4294967295, not
    // 1073741824.
    return static_cast<uint32_t>(std::min<uintmax_t>(size, std::numeric_limits<uint32_t>::max()));
}

uint32_t LocalAccount::ReadUserFile(const std::u16string& path, void* buffer, uint32_t size) const
{
    const uint32_t fileSize = GetUserFileSize(path);
    // A buffer smaller than the file gets nothing rather than a cut-off part. An empty file also
    // returns 0, the same as a missing one.
    if (fileSize == 0 || fileSize > size || buffer == nullptr)
    {
        return 0;
    }
    std::ifstream in(m_Folder / PlainFileName(path), std::ios::binary);
    if (!in)
    {
        return 0;
    }
    in.read(static_cast<char*>(buffer), static_cast<std::streamsize>(fileSize));
    return static_cast<uint32_t>(in.gcount());
}

void LocalAccount::WriteUserFile(const std::u16string& path, const void* data, uint32_t size,
                                 bool& success)
{
    success = false;
    const std::string name = PlainFileName(path);
    // A name with the part suffix is refused because ListFiles would hide it and it could collide
    // with another file's unfinished write. Null data is accepted with size 0 and makes an empty
    // file.
    if (name.empty() || m_Folder.empty() || name.ends_with(kPartSuffix) ||
        (data == nullptr && size != 0))
    {
        return;
    }
    std::error_code error;
    std::filesystem::create_directories(m_Folder, error);
    if (error)
    {
        return;
    }
    const std::filesystem::path target = m_Folder / name;
    std::filesystem::path part = target;
    part += std::string(kPartSuffix);
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (out)
        {
            out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
            // Flushing brings out a write error, such as a full disk, before the stream is tested;
            // otherwise it would show only at closing, after the test.
            out.flush();
        }
        if (!out)
        {
            out.close();
            std::filesystem::remove(part, error);
            return;
        }
    }
    // The inner block has closed the stream by now. Until the rename succeeds the old file is
    // untouched, so a failed write costs only the part file.
    std::filesystem::rename(part, target, error);
    if (error)
    {
        std::error_code ignored;
        std::filesystem::remove(part, ignored);
        return;
    }
    success = true;
}

bool LocalAccount::DeleteUserFile(const std::u16string& path)
{
    const std::string name = PlainFileName(path);
    if (name.empty() || m_Folder.empty())
    {
        return false;
    }
    std::error_code error;
    // Removing a file that doesn't exist is no error but returns false, so true means a file was
    // really deleted.
    return std::filesystem::remove(m_Folder / name, error) && !error;
}

bool LocalAccount::GetUserTitleData(const std::u16string& fileName)
{
    UserTitleDataEvent event(kAccountEventGetUserTitleData, fileName);
    const uint32_t size = GetUserFileSize(fileName);
    // Size 0 stands for a refused name, a missing file and an empty one alike, so all three are
    // reported as missing.
    if (size == 0)
    {
        event.result = UserTitleDataEvent::kResultMissing;
    }
    else if (size <= kMaxTitleDataSize)
    {
        event.data.resize(size);
        // The file may have changed since its size was taken; a short read drops the partial data,
        // and the event does not report success.
        if (ReadUserFile(fileName, event.data.data(), size) == size)
        {
            event.result = UserTitleDataEvent::kResultSuccess;
        }
        else
        {
            event.data.clear();
        }
    }
    event.succeeded = event.result == UserTitleDataEvent::kResultSuccess ? 1 : 0;
    m_events.push_back(std::move(event));
    return true;
}

bool LocalAccount::SetUserTitleData(const std::u16string& fileName, const void* data,
                                    uint32_t length)
{
    UserTitleDataEvent event(kAccountEventSetUserTitleData, fileName);
    bool written = false;
    // Data over the limit is never written and ends as a failed event. The return value is true
    // either way; the outcome is only in the event.
    if (length <= kMaxTitleDataSize)
    {
        WriteUserFile(fileName, data, length, written);
    }
    event.succeeded = written ? 1 : 0;
    event.result = written ? UserTitleDataEvent::kResultSuccess : UserTitleDataEvent::kResultFailed;
    m_events.push_back(std::move(event));
    return true;
}

size_t LocalAccount::DispatchEvents(EventDelivery deliver)
{
    std::deque<UserTitleDataEvent> events;
    // The queue is emptied before delivery, so a handler may ask for more title data without
    // disturbing this loop; its event waits for the next call. With a null deliver the events are
    // discarded but still counted.
    events.swap(m_events);
    for (const UserTitleDataEvent& event : events)
    {
        if (deliver != nullptr)
        {
            deliver(event);
        }
    }
    return events.size();
}

void LocalAccount::SignIn()
{
    m_SignedIn = true;
    UserTitleDataEvent event(kAccountEventSelectProfile);
    event.succeeded = 1;
    m_events.push_back(std::move(event));
}

uint64_t LocalAccount::GetAvailableUserStorage() const
{
    // UINT64_MAX means no override, which leaves 0 free to stand for a full disk.
    if (m_AvailableOverride != UINT64_MAX)
    {
        return m_AvailableOverride;
    }
    if (m_Folder.empty())
    {
        return 0;
    }
    // The folder appears with the first write: ask about the nearest folder that exists.
    std::filesystem::path folder = m_Folder;
    std::error_code error;
    // With /a/b/c where only /a exists, the walk tries /a/b and stops at /a. A root is its own
    // parent, hence the break; a relative path may run out to empty, and then the current
    // directory is asked.
    while (!folder.empty() && !std::filesystem::exists(folder, error))
    {
        const std::filesystem::path parent = folder.parent_path();
        if (parent == folder)
        {
            break;
        }
        folder = parent;
    }
    const std::filesystem::space_info space = std::filesystem::space(
        folder.empty() ? std::filesystem::current_path(error) : folder, error);
    return error ? 0 : static_cast<uint64_t>(space.available);
}
}  // namespace Net
