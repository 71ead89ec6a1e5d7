/*
 * Keeps the list of campaigns on offer, the slots of saved or newly made campaigns and the one
 * current campaign, and moves states between these, the user's files and streams. Enumerating
 * fills the slots with summaries, activating a slot makes it current and reads its whole state
 * from the file, and saving frames the current state with a length and a CRC and writes it out.
 * Slots and the current campaign hold raw state pointers and can share one, so whoever deletes a
 * state must know who else holds it. States made here point at the manager's tuning and random
 * objects.
 */
#include "game/gamemod/campaign/campaignmanager.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <string_view>

#include "engine/base/asciicase.h"
#include "engine/base/crc.h"
#include "engine/base/utf.h"
#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/ramstream.h"
#include "engine/localizer/localizer.h"
#include "engine/util/random.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/campaign/campaignachievementhooks.h"
#include "game/gamemod/campaign/campaigndatafile.h"
#include "game/gamemod/campaign/campaigndataloading.h"
#include "game/gamemod/campaign/campaigndescription.h"
#include "game/gamemod/campaign/campaignnetwork.h"
#include "game/gamemod/campaign/campaigntrace.h"
#include "game/gamemod/campaign/campaigntuning.h"
#include "game/gamemod/campaign/campaignutil.h"
#include "game/gamemod/campaign/wargearitementry.h"
#include "game/gamemod/simulation/actions/levelinglookups.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/matchinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"

namespace
{
// Null before Create and after Destroy, which is why the static queries test Instance() before
// they use it.
std::unique_ptr<CampaignManager> g_campaignManager;

constexpr const char* kSaveFilePrefix = "campaign";
constexpr std::string_view kSaveExtension = ".sav";
constexpr size_t kMaxKeyLength = 255;
constexpr size_t kMaxPathLength = 255;
// Of the commander name, at most this many characters are looked at before naming.
constexpr size_t kMaxCommanderNameLength = 259;
constexpr size_t kRecordBufferSize = 4096;
// The payload length, the check length and the check itself frame the state's bytes.
constexpr size_t kRecordFrameBytes = 12;

// The bonus wargear each campaign grants when one of its saves becomes current.
struct BonusWargear
{
    const char* key;
    std::array<const char*, 1> blueprints;
};
constexpr std::array<BonusWargear, 1> kBonusWargear = {{
    {"xp2_ordovar", {"wargear\\wargear\\slate_pauldron"}},
}};

// The name as a file name may carry it: ASCII letters, digits, '_' and '-' kept, every other
// character (a surrogate pair counts as one) becomes '_'.
std::string MakeSafeFileName(std::u16string_view name)
{
    // One output byte stands for one input character, so the result can be cut at any byte: "Zoë
    // 7" becomes "Zo__7". An unpaired surrogate also gives one '_'.
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i)
    {
        const char16_t c = name[i];
        const bool keep = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                          (c >= u'0' && c <= u'9') || c == u'_' || c == u'-';
        out.push_back(keep ? static_cast<char>(c) : '_');
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 &&
            name[i + 1] <= 0xDFFF)
        {
            ++i;
        }
    }
    return out;
}

std::u16string ToWide(std::string_view path)
{
    return base::Utf8ToUtf16(path);
}

std::string CutText(const char* text, size_t maxLength)
{
    if (text == nullptr)
    {
        return {};
    }
    std::string_view view(text);
    return std::string(view.substr(0, std::min(view.size(), maxLength)));
}

uint32_t PayloadCRC(const uint8_t* data, size_t size)
{
    return CRC32Update(0, data, size);
}

// The key of a campaign folder's description file ("data:campaign\<key>\..."): the folder
// name when the file lies directly in a folder of "data:campaign\"; "" otherwise.
std::string CampaignFolderOf(std::string path)
{
    fs::Canonicalize(path);
    std::string folder;
    if (!fs::SplitPath(path, nullptr, &folder, nullptr, nullptr))
    {
        return {};
    }
    constexpr std::string_view kRoot = "campaign\\";
    // The split folder ends in a backslash. "campaign\xp2_ordovar\" has 21 characters, and taking
    // off the 9 of the root and the last one leaves the 11 of "xp2_ordovar". With 10 characters or
    // fewer no name would be left between the two.
    if (folder.size() <= kRoot.size() + 1 ||
        !base::EqualsNoCase(std::string_view(folder).substr(0, kRoot.size()), kRoot))
    {
        return {};
    }
    folder = folder.substr(kRoot.size(), folder.size() - kRoot.size() - 1);
    // A backslash still inside the name means the file lies deeper than one folder, so it belongs
    // to no campaign.
    return folder.find('\\') == std::string::npos ? folder : std::string();
}

bool IsSlotState(const std::vector<CampaignSaveSlot>& slots, const CampaignState* state)
{
    return state != nullptr &&
           std::any_of(slots.begin(), slots.end(),
                       [state](const CampaignSaveSlot& slot) { return slot.state == state; });
}

// True when user 0 is signed in; otherwise the refusal is traced.
bool CheckSignedIn(const Net::AccountInterface& account)
{
    if (account.IsSignedIn(0))
    {
        return true;
    }
    dbTracef("CampaignManager ignored save request due to user being signed out of his profile");
    return false;
}

bool IsOfflineAccount(const Net::AccountInterface& account)
{
    // Being signed out counts as offline. A signed-in user whose info cannot be read counts as
    // online.
    if (!account.IsSignedIn(0))
    {
        return true;
    }
    Net::UserInfo info;
    return account.GetUserInfo(0, info) && info.offline;
}

// The name a new save file is named after.
LocString CommanderNameOf(CampaignManager& manager, const CampaignState& state)
{
    // Until the state's own name is verified the default name stands in, which can be the match
    // host's name. It affects the file name alone; the state keeps its name.
    return state.IsNameVerified() ? state.GetCommanderName() : manager.GetDefaultCommanderName();
}

// What every save and cached save does to the state first.
void PrepareStateForSave(CampaignState& state)
{
    state.CollectDroppedWargear();
    state.TrimInventory();
    state.AccumulatePlayTime();
}

// Writes the record as "<fileName>.sav"; false when that fails.
bool WriteUserFile(Net::AccountInterface& account, const std::string& fileName,
                   const fs::RamStream& record)
{
    // Callers pass the name without its extension, as the slots store it. An empty name is
    // refused, so a campaign that was never named cannot end up in a file called just ".sav".
    const std::string path = fileName + std::string(kSaveExtension);
    if (fileName.empty() || path.size() > kMaxPathLength)
    {
        return false;
    }
    // Starts false, so a call that does not report success counts as a failure.
    bool success = false;
    account.WriteUserFile(ToWide(path), record.GetBuffer(),
                          static_cast<uint32_t>(record.GetBufferLength()), success);
    return success;
}
}  // namespace

// ---- Lifetime and lookup ------------------------------------------------------------------

CampaignManager* CampaignManager::Instance()
{
    return g_campaignManager.get();
}

void CampaignManager::Create()
{
    // The old manager goes first, so two managers never exist side by side while the new one is
    // built.
    g_campaignManager.reset();
    g_campaignManager = std::make_unique<CampaignManager>();
    // A campaign match asks the loaded campaign which levelling tables it plays with.
    SetExpansionCampaignSource(&IsLoadedCampaignExpansion);
}

void CampaignManager::Destroy()
{
    // The source is unhooked before the manager goes, so the levelling lookup is not left with a
    // callback into a manager that is being torn down.
    SetExpansionCampaignSource(nullptr);
    g_campaignManager.reset();
}

bool CampaignManager::IsNetworkCampaign()
{
    const CampaignManager* manager = Instance();
    return manager != nullptr && CampaignNetworkHasValidID(manager->GetNetwork());
}

bool CampaignManager::IsOfflineProfile()
{
    const CampaignManager* manager = Instance();
    // Without a manager the global account interface answers, so this works before Create as well.
    return IsOfflineAccount(manager != nullptr ? manager->Account() : Net::GetAccountInterface());
}

CampaignManager::CampaignManager(const uint32_t* randomSeed, Net::AccountInterface* account)
    : m_Account(account)
{
    m_DefaultName = Localizer::GetString(kDefaultCommanderNameId);
    // Tuning and random generator come first because the states made later receive raw pointers to
    // both.
    m_Tuning = std::make_unique<CampaignTuning>();
    m_Random = std::make_unique<Random>(4u);
    // A given seed makes the campaign's random numbers repeatable; with null a random seed is
    // drawn. The trace at the end shows the seed in use either way.
    if (randomSeed != nullptr)
    {
        m_Random->SetSeed(*randomSeed);
    }
    else
    {
        m_Random->SetRandomSeed();
    }
    LoadCampaignDescriptions();
    m_Network = std::make_unique<CampaignNetwork>();
    CampaignTracef("CampaignManager - random seed is %d", static_cast<int>(m_Random->GetSeed()));
}

CampaignManager::~CampaignManager()
{
    // The states are deleted here, in the body, while the tuning and random objects they point at
    // still exist. Once the slots are gone, no slot shares the current state any more and
    // DestroyCurrentState deletes it.
    ClearSaveSlots();
    DestroyCurrentState();
    m_Campaigns.clear();
}

Net::AccountInterface& CampaignManager::Account() const
{
    // An account handed to the constructor takes precedence over the global one. The manager does
    // not delete it, so it must outlive the manager.
    return m_Account != nullptr ? *m_Account : Net::GetAccountInterface();
}

void CampaignManager::DestroyCurrentState()
{
    // A slot that was activated with its state kept still holds the pointer; it owns it again.
    if (!IsSlotState(m_Slots, m_Current.state))
    {
        delete m_Current.state;
    }
    // Resets the file name and the save flag along with the pointer, so the next current campaign
    // does not inherit them.
    m_Current = CampaignSaveSlot{};
}

void CampaignManager::SetCurrentState(std::unique_ptr<CampaignState> state)
{
    // Takes ownership. The new state starts in a fresh slot without a file name, so its first save
    // picks one.
    DestroyCurrentState();
    m_Current.state = state.release();
}

// ---- Campaign list --------------------------------------------------------------------------

void CampaignManager::LoadCampaignDescriptions()
{
    const fs::FilePath::FileSet files =
        fs::FilePath::FindFiles("data:campaign\\campaign_description.lua", true);
    for (const std::string& path : files.GetFullPaths())
    {
        const std::string folder = CampaignFolderOf(path);
        if (folder.empty() || !IsPlainCampaignName(folder))
        {
            continue;
        }
        // Each description runs in a Lua state of its own, so globals set by one campaign's file
        // cannot show up in the next. A file that does not load costs just its own entry.
        Velloc state("", false);
        if (!LoadCampaignDataFile(state, path.c_str()))
        {
            continue;
        }
        CampaignEntry entry;
        entry.key = base::ToLowerAscii(folder);
        entry.description = std::make_unique<CampaignDescription>();
        entry.description->Load(state);
        m_Campaigns.push_back(std::move(entry));
    }
}

const char* CampaignManager::GetCampaignEntry(int32_t index) const
{
    // The text belongs to the list entry, so the pointer must not be kept past the manager's life.
    // An index out of range, -1 included, answers null.
    return index >= 0 && index < GetCampaignCount()
               ? m_Campaigns[static_cast<size_t>(index)].key.c_str()
               : nullptr;
}

const CampaignDescription* CampaignManager::GetCampaignDescription(int32_t index) const
{
    return index >= 0 && index < GetCampaignCount()
               ? m_Campaigns[static_cast<size_t>(index)].description.get()
               : nullptr;
}

const CampaignDescription* CampaignManager::FindCampaignDescription(const char* key) const
{
    if (key == nullptr)
    {
        return nullptr;
    }
    for (const CampaignEntry& entry : m_Campaigns)
    {
        if (base::EqualsNoCase(entry.key, key))
        {
            return entry.description.get();
        }
    }
    return nullptr;
}

void CampaignManager::SetCurrentCampaignKey(const char* key)
{
    m_CurrentKey = CutText(key, kMaxKeyLength);
}

std::vector<std::string> CampaignManager::GetCampaignBonusWargear(const char* key) const
{
    std::vector<std::string> names;
    for (const BonusWargear& bonus : kBonusWargear)
    {
        // A null or unknown key gives an empty list, so callers can loop over the result without a
        // test.
        if (key != nullptr && base::EqualsNoCase(bonus.key, key))
        {
            names.assign(bonus.blueprints.begin(), bonus.blueprints.end());
        }
    }
    return names;
}

// ---- Save slots -----------------------------------------------------------------------------

bool CampaignManager::IsCampaignSaveName(const std::string& name)
{
    const std::string_view prefix(kSaveFilePrefix);
    // The shortest name taken is "campaign.sav", 8 + 4 = 12 characters. The comparison is
    // case-sensitive.
    return name.size() >= prefix.size() + kSaveExtension.size() && name.starts_with(prefix) &&
           name.ends_with(kSaveExtension);
}

int32_t CampaignManager::EnumerateSaveSlots()
{
    // The current campaign is dropped along with the slots, so progress that was not saved is gone
    // after this call.
    ClearSaveSlots();
    DestroyCurrentState();
    const Net::AccountInterface& account = Account();
    const uint32_t count = account.GetUserFileCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        std::u16string wide;
        if (!account.GetUserFileName(i, wide))
        {
            continue;
        }
        const std::string name = base::Utf16ToUtf8(wide);
        // A slot keeps names of kMaxFileNameLength characters: a longer one could not be
        // reached again.
        if (name.size() > kMaxFileNameLength || !IsCampaignSaveName(name))
        {
            continue;
        }
        // Just the header of the state is read, which is enough for a list. A file that is damaged
        // or too large is passed over and does not stop the enumeration.
        std::unique_ptr<CampaignState> state = LoadStateFromUserFile(name, true);
        if (state == nullptr)
        {
            continue;
        }
        CampaignSaveSlot slot;
        slot.state = state.release();
        // Stored without the extension, because the writing, loading and deleting code appends it
        // again.
        slot.fileName = name.substr(0, name.size() - kSaveExtension.size());
        m_Slots.push_back(std::move(slot));
    }
    return GetSaveSlotCount();
}

CampaignState* CampaignManager::GetSaveSlotState(int32_t index) const
{
    return index >= 0 && index < GetSaveSlotCount() ? m_Slots[static_cast<size_t>(index)].state
                                                    : nullptr;
}

const char* CampaignManager::GetSaveSlotName(int32_t index) const
{
    return index >= 0 && index < GetSaveSlotCount()
               ? m_Slots[static_cast<size_t>(index)].fileName.c_str()
               : nullptr;
}

int32_t CampaignManager::AddNewCampaign(const char* key, const LocString& name, int32_t difficulty)
{
    auto state = std::make_unique<CampaignState>(m_Tuning.get(), m_Random.get(), true);
    // The key names a folder of "data:campaign/": anything but a plain name is refused.
    const bool plainKey = key != nullptr && IsPlainCampaignName(key);
    const std::string folder = CutText(
        (std::string("data:campaign/") + (plainKey ? key : "") + "/default_profile/").c_str(),
        kMaxPathLength);
    // The plain-name test comes first, so a refused key never reaches the table loader; the folder
    // text built above from an empty key is then unused.
    if (!plainKey || !state->LoadProfileTables(folder.c_str()))
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Campaign, "Default profile",
                              "Default profile could not be loaded!");
        return -1;
    }
    state->ReloadAccolades();
    state->SetName(name);
    state->SetDifficulty(difficulty);
    if (IsOfflineAccount(Account()))
    {
        state->SetOffline(true);
    }
    CampaignAchievementHooks::PassOfflineFlag(*state);
    // The slot gets no file name. ActivateSaveSlot takes that as the sign that the state exists in
    // memory alone and must not be read from a file; the first save chooses the name.
    CampaignSaveSlot slot;
    slot.state = state.release();
    m_Slots.push_back(std::move(slot));
    return GetSaveSlotCount() - 1;
}

void CampaignManager::ActivateSaveSlot(int32_t index, bool clearOtherSlots, bool keepLoadedState)
{
    if (index < 0 || index >= GetSaveSlotCount())
    {
        return;
    }
    CampaignSaveSlot& source = m_Slots[static_cast<size_t>(index)];
    // When the slot was activated before with its state kept, both hold the same pointer, and the
    // state must survive to be activated again.
    if (m_Current.state != source.state)
    {
        DestroyCurrentState();
    }
    m_Current = source;
    if (!keepLoadedState)
    {
        // Ownership moves to m_Current. The slot stays in the list with a null state, so a later
        // ClearSaveSlots does not delete the state a second time.
        source.state = nullptr;
        if (!m_Current.fileName.empty())
        {
            // The slot held the save list's summary; the whole state comes from the file.
            delete m_Current.state;
            m_Current.state = nullptr;
            const std::string path = m_Current.fileName + std::string(kSaveExtension);
            m_Current.state = LoadStateFromUserFile(path, false).release();
            // On failure m_Current keeps the file name but has no state, which makes
            // SaveCampaignState return early. The other slots stay as they are.
            if (m_Current.state == nullptr)
            {
                CampaignTracef("CampaignManager - ActivateSaveSlot could not read %s",
                               path.c_str());
                return;
            }
            m_Current.state->ReloadAccolades();
        }
    }
    CampaignState* state = m_Current.state;
    if (state == nullptr)
    {
        return;
    }
    // This runs on each activation, so a save made without the bonus still receives it. The
    // HasWargear test keeps a second activation from adding the same item again.
    for (const std::string& name : GetCampaignBonusWargear(state->GetCampaignId()))
    {
        const PropertyBagGroup* wargear = FindCampaignBlueprint(name);
        if (wargear != nullptr && !state->HasWargear(wargear))
        {
            WargearItemEntry item;
            item.m_PBG = wargear;
            item.m_New = true;
            state->AddInventory(item);
        }
    }
    if (clearOtherSlots)
    {
        // ClearSaveSlots spares the state m_Current points at, which leaves m_Current its sole
        // owner. The reference source points into the slot list and must not be used from here on.
        ClearSaveSlots();
    }
    CampaignAchievementHooks::PassOfflineFlag(*state);
    state->RunOnCampaignInitialize();
    state->RestartPlayTimer();
    SetCurrentCampaignKey(state->GetCampaignId());
}

void CampaignManager::AdoptCampaignState(CampaignState* state, const char* path)
{
    // Takes ownership of the state. It is listed as a slot before DestroyCurrentState runs, so a
    // state that is already the current one is found among the slots and not deleted.
    if (state != nullptr)
    {
        state->ReloadAccolades();
        CampaignSaveSlot slot;
        slot.state = state;
        std::string name;
        if (path != nullptr && fs::SplitPath(path, nullptr, nullptr, &name, nullptr))
        {
            slot.fileName = name.substr(0, std::min(name.size(), kMaxFileNameLength));
        }
        m_Slots.push_back(std::move(slot));
    }
    DestroyCurrentState();
    if (!m_Slots.empty())
    {
        // The state is kept as handed over; with keepLoadedState false, a slot with a file name
        // would discard it and read the file instead. Clearing the slots then leaves m_Current as
        // the one owner.
        ActivateSaveSlot(GetSaveSlotCount() - 1, true, true);
    }
}

void CampaignManager::DeleteCampaignState(int32_t index)
{
    if (index < 0 || index >= GetSaveSlotCount())
    {
        return;
    }
    const auto at = m_Slots.begin() + index;
    if (!at->fileName.empty())
    {
        const std::string path = at->fileName + std::string(kSaveExtension);
        // A file that cannot be deleted is traced and the slot is removed all the same.
        if (!Account().DeleteUserFile(ToWide(path)))
        {
            dbTracef("CampaignManager::DeleteCampaignState() failed. filePath[%s]", path.c_str());
        }
    }
    // Copied out before the erase, which ends the life of the slot that at refers to.
    CampaignState* state = at->state;
    m_Slots.erase(at);
    // With the slot erased, DestroyCurrentState finds no other holder and deletes the state,
    // clearing m_Current with it. Deleting it directly would leave m_Current pointing at freed
    // memory.
    if (state != nullptr && state == m_Current.state)
    {
        DestroyCurrentState();
    }
    else
    {
        delete state;
    }
}

void CampaignManager::ClearSaveSlots()
{
    std::vector<CampaignSaveSlot> slots;
    // The member list is empty before the first state is deleted, so code reached from a state's
    // destructor would find no half-deleted slots.
    slots.swap(m_Slots);
    for (CampaignSaveSlot& slot : slots)
    {
        // A state shared with m_Current is left alone and from now on belongs to m_Current.
        if (slot.state != m_Current.state)
        {
            delete slot.state;
        }
    }
}

bool CampaignManager::CanAddNewCampaignSaveFile() const
{
    const uint64_t available = Account().GetAvailableUserStorage();
    // The trace prints a signed number, so larger sizes are cut to LLONG_MAX and do not show as
    // negative.
    dbTracef("CampaignManager::CanAddNewCampaignSaveFile -- availableSize : %lld bytes",
             static_cast<long long>(std::min<uint64_t>(available, LLONG_MAX)));
    return available > kMinFreeStorageForNewSave;
}

// ---- Framed state record --------------------------------------------------------------------

void CampaignManager::WriteStateRecord(const CampaignState& state, fs::ByteStream& out)
{
    // The payload is built in memory first, because its length goes in front of it and the CRC is
    // taken over its bytes. A payload of 100 bytes gives a record of 4 + 100 + 4 + 4 = 112 bytes.
    // Failures are thrown as ByteStream exceptions, which the caller has to catch.
    fs::RamStream payload;
    if (!payload.Open(kRecordBufferSize))
    {
        throw fs::ByteStream::Exception("campaign state record: no memory for the payload");
    }
    fs::ByteStreamAdapter payloadOut(payload);
    state.WriteBinary(payloadOut);
    const size_t length = payload.GetBufferLength();
    // The record must fit the largest save file the manager reads back.
    if (length > kMaxSaveFileSize - kRecordFrameBytes)
    {
        throw fs::ByteStream::Exception("campaign state record: the payload is too large");
    }
    fs::ByteStreamAdapter record(out);
    record.WriteUInt32(static_cast<uint32_t>(length));
    record.WriteBytes(payload.GetBuffer(), length);
    record.WriteUInt32(4);
    record.WriteUInt32(PayloadCRC(payload.GetBuffer(), length));
}

std::vector<uint8_t> CampaignManager::MakeStateRecord(const CampaignState& state)
{
    fs::RamStream record;
    if (!record.Open(kRecordBufferSize))
    {
        throw fs::ByteStream::Exception("campaign state record: no memory for the record");
    }
    WriteStateRecord(state, record);
    // Copied out, because the stream and its buffer end with this function. Exceptions from the
    // writing pass on to the caller.
    return {record.GetBuffer(), record.GetBuffer() + record.GetBufferLength()};
}

std::unique_ptr<CampaignState> CampaignManager::ReadStateRecord(fs::ByteStream& in,
                                                                bool summaryOnly, bool local) const
{
    std::vector<uint8_t> payload;
    try
    {
        fs::ByteStreamAdapter record(in);
        const uint32_t length = record.ReadUInt32();
        // Tested before the buffer is sized, so a corrupt length cannot ask for more memory than
        // the stream has bytes.
        if (length == 0 || length > in.Remaining())
        {
            return nullptr;
        }
        payload.resize(length);
        record.ReadBytes(payload.data(), length);
        const uint32_t checkLength = record.ReadUInt32();
        // At least the 4 bytes of the CRC must follow. A longer check block is accepted: its first
        // 4 bytes are compared and the rest is left unread in the stream.
        if (checkLength < 4 || checkLength > in.Remaining())
        {
            return nullptr;
        }
        const uint32_t check = record.ReadUInt32();
        // The CRC is compared before the state parser sees a single byte, so a damaged record is
        // refused as a whole and no partly filled state gets out.
        if (check != PayloadCRC(payload.data(), payload.size()))
        {
            return nullptr;
        }
    }
    catch (const fs::ByteStream::Exception&)
    {
        return nullptr;
    }
    // The state is built in a local pointer and handed out after ReadBinary succeeds; on failure
    // it is deleted on return.
    auto state = std::make_unique<CampaignState>(m_Tuning.get(), m_Random.get(), local);
    fs::RamStream payloadStream;
    if (!payloadStream.Attach(payload.data(), payload.size()))
    {
        return nullptr;
    }
    fs::ByteStreamAdapter payloadIn(payloadStream);
    if (!CampaignState::ReadBinary(
            *state, payloadIn, summaryOnly ? CampaignState::kReadHeader : CampaignState::kReadFull))
    {
        return nullptr;
    }
    return state;
}

std::unique_ptr<CampaignState> CampaignManager::LoadStateFromUserFile(const std::string& path,
                                                                      bool summaryOnly) const
{
    if (path.empty())
    {
        return nullptr;
    }
    const Net::AccountInterface& account = Account();
    const std::u16string wide = ToWide(path);
    const uint32_t size = account.GetUserFileSize(wide);
    // Size 0 stands for a file that is missing or empty; MakeNewSaveFileName relies on the same
    // answer to find a free name.
    if (size == 0)
    {
        return nullptr;
    }
    if (size > kMaxSaveFileSize)
    {
        CampaignTracef("CampaignManager - %s is too large (%u bytes), not read", path.c_str(),
                       static_cast<unsigned>(size));
        return nullptr;
    }
    std::vector<uint8_t> buffer(size);
    // A short read is refused, since the rest of the buffer would hold zeros that are not in the
    // file.
    if (account.ReadUserFile(wide, buffer.data(), size) != size)
    {
        return nullptr;
    }
    fs::RamStream stream;
    if (!stream.Attach(buffer.data(), buffer.size()))
    {
        return nullptr;
    }
    return ReadStateRecord(stream, summaryOnly);
}

std::string CampaignManager::MakeNewSaveFileName(const LocString& commanderName) const
{
    const std::u16string_view text(commanderName.GetText());
    const std::string safe =
        MakeSafeFileName(text.substr(0, std::min(text.size(), kMaxCommanderNameLength)));
    const Net::AccountInterface& account = Account();
    // With n files stored, one of the numbers 0..n is free.
    const uint32_t count = account.GetUserFileCount();
    std::string name;
    for (uint32_t number = 0; number <= count && number <= INT32_MAX; ++number)
    {
        const std::string suffix = "_" + std::to_string(number);
        // For number 0 this is 8 + 1 + 2 + 4 = 15 characters, for number 10 it is 16, and the
        // commander name is cut to what remains. Counting the extension keeps the stored name
        // within the length EnumerateSaveSlots accepts, so the file can be listed again.
        const size_t fixed =
            std::string_view(kSaveFilePrefix).size() + 1 + suffix.size() + kSaveExtension.size();
        const size_t keep = kMaxFileNameLength > fixed ? kMaxFileNameLength - fixed : 0;
        name = std::string(kSaveFilePrefix) + "_" + safe.substr(0, std::min(safe.size(), keep)) +
               suffix;
        if (account.GetUserFileSize(ToWide(name + std::string(kSaveExtension))) == 0)
        {
            break;
        }
    }
    return name;
}

// ---- Saving ---------------------------------------------------------------------------------

bool CampaignManager::WriteSlotFile(CampaignSaveSlot& slot)
{
    if (slot.state == nullptr)
    {
        return false;
    }
    if (slot.fileName.empty())
    {
        // Chosen once and kept in the slot, so later saves overwrite the same file. The name also
        // stays when the write below fails, and the next attempt uses it again.
        slot.fileName = MakeNewSaveFileName(CommanderNameOf(*this, *slot.state));
    }
    fs::RamStream record;
    try
    {
        if (!record.Open(kRecordBufferSize))
        {
            return false;
        }
        // The whole record is made in memory before the file is touched, so a state that fails to
        // serialize leaves the earlier save as it was.
        WriteStateRecord(*slot.state, record);
    }
    catch (const fs::ByteStream::Exception& error)
    {
        CampaignTracef("CampaignManager - %s not written: %s", slot.fileName.c_str(), error.what());
        return false;
    }
    if (!WriteUserFile(Account(), slot.fileName, record))
    {
        CampaignTracef("CampaignManager - writing %s%s failed", slot.fileName.c_str(),
                       std::string(kSaveExtension).c_str());
        return false;
    }
    return true;
}

void CampaignManager::SaveCampaignState(bool notifyPartner, bool snapshotSquads)
{
    CampaignTracef("CampaignManager - SaveCampaignState");
    if (!CheckSignedIn(Account()) || m_Current.state == nullptr)
    {
        return;
    }
    CampaignState& state = *m_Current.state;
    // This changes the state and therefore has to come before the record is written, or the file
    // would miss the collected wargear and the play time.
    PrepareStateForSave(state);
    // Off for a state taken over by SetCampaignState. The snapshot and the partner notice below
    // still happen, and they also follow a write that failed, which is just traced.
    if (m_Current.saveEnabled)
    {
        WriteSlotFile(m_Current);
    }
    state.SnapshotSquadAttributes(snapshotSquads);  // tells the achievement system of the save
    if (notifyPartner)
    {
        m_Network->SendSaveNotice();
    }
}

void CampaignManager::RecordLaunch()
{
    CampaignTracef("CampaignManager - RecordLaunch");
    // Dropped before the checks, so a launch that is refused does not leave an earlier launch's
    // record for SaveCachedCampaignState to write.
    m_CachedSave.reset();
    if (!CheckSignedIn(Account()) || m_Current.state == nullptr)
    {
        return;
    }
    CampaignState& state = *m_Current.state;
    PrepareStateForSave(state);
    if (m_Current.saveEnabled)
    {
        auto record = std::make_unique<fs::RamStream>();
        try
        {
            if (record->Open(kRecordBufferSize))
            {
                WriteStateRecord(state, *record);
                // Handed over after the record is complete: if writing throws, the partial record
                // is destroyed and the cache stays empty.
                m_CachedSave = std::move(record);
            }
        }
        catch (const fs::ByteStream::Exception& error)
        {
            CampaignTracef("CampaignManager - RecordLaunch failed: %s", error.what());
        }
    }
    state.SnapshotSquadAttributes(true);
}

void CampaignManager::SaveCachedCampaignState()
{
    if (m_CachedSave == nullptr)
    {
        return;
    }
    // Writes the state as it was at RecordLaunch; changes made since are not in the file. The
    // bytes go out under the current campaign's file name, so the campaign recorded at launch must
    // still be the current one.
    if (m_Current.fileName.empty() && m_Current.state != nullptr)
    {
        m_Current.fileName = MakeNewSaveFileName(CommanderNameOf(*this, *m_Current.state));
    }
    if (!WriteUserFile(Account(), m_Current.fileName, *m_CachedSave))
    {
        dbTracef("CampaignManager::SaveCachedCampaignState() failed. fileName[%s%s]",
                 m_Current.fileName.c_str(), std::string(kSaveExtension).c_str());
    }
    // Dropped whether or not the write worked, so one RecordLaunch leads to at most one attempt.
    m_CachedSave.reset();
}

bool CampaignManager::SetCampaignState(fs::ByteStream& stream)
{
    // Cleared before the stream is read: when reading fails there is no current campaign and no
    // slot, and the caller gets false.
    ClearSaveSlots();
    DestroyCurrentState();
    auto state = std::make_unique<CampaignState>(m_Tuning.get(), m_Random.get(), false);
    if (!stream.Seek(0))
    {
        return false;
    }
    fs::ByteStreamAdapter in(stream);
    // The stream holds the bare state from position 0, without the length and CRC that
    // ReadStateRecord expects, so the two formats cannot be exchanged.
    if (!CampaignState::ReadBinary(*state, in, CampaignState::kReadFull))
    {
        return false;
    }
    state->ReloadAccolades();
    m_Current.state = state.release();
    // Keeps this state out of the user's files: SaveCampaignState and RecordLaunch skip their
    // records and OnMissionOver returns before its save.
    m_Current.saveEnabled = false;
    CampaignAchievementHooks::PassOfflineFlag(*m_Current.state);
    CampaignTracef("CampaignManager - SetCampaignState successful.");
    CampaignTracef("CampaignManager - random seed (%d) random index (%d)",
                   static_cast<int>(m_Random->GetSeed()), static_cast<int>(m_Random->GetIndex()));
    m_Current.state->RunOnCampaignInitialize();
    return true;
}

// ---- Mission flow and names -----------------------------------------------------------------

void CampaignManager::OnDeploy(bool redeploy)
{
    if (m_Current.state != nullptr)
    {
        m_Current.state->OnDeploy(redeploy);
    }
}

void CampaignManager::OnMissionOver()
{
    CampaignState* state = m_Current.state;
    if (state == nullptr)
    {
        return;
    }
    // Runs before the completion test below, so that test sees the state after the mission has
    // been handled.
    state->OnMissionOver(false);
    if (!m_Current.saveEnabled)
    {
        return;
    }
    const CampaignDescription* description = state->GetCampaignRecord();
    // Saves after a mission unless the campaign's last mission is completed. Without a description
    // the last mission is unknown, and the state is saved.
    if (description == nullptr || !state->IsMissionCompleted(description->GetLastMission()))
    {
        SaveCampaignState(false, true);
    }
}

void CampaignManager::SendNetworkNotice()
{
    m_Network->SendLeaveNotice();
}

LocString CampaignManager::GetDefaultCommanderName()
{
    Net::NetworkManager* network = Net::NetworkManager::Get();
    const Net::MatchInterface* match = network != nullptr ? network->GetMatchInterface() : nullptr;
    std::vector<Net::MatchPlayerInfo> members;
    Net::MatchInfo info;
    // The host's name is used when a match can be asked for both its members and its stations.
    // Otherwise the stored name is returned as it is.
    if (match != nullptr && match->GetMembers(members) && match->GetMatchInfo(info))
    {
        for (const Net::StationInfo& station : info.stations)
        {
            if (!station.isHost)
            {
                continue;
            }
            for (const Net::MatchPlayerInfo& member : members)
            {
                if (member.stationID == station.stationID && !member.name.empty())
                {
                    // Stored in the member, so the host's name remains the default after the match
                    // has ended. Members with an empty name are skipped and do not wipe out the
                    // earlier default.
                    m_DefaultName = LocString(member.name);
                }
            }
        }
    }
    return m_DefaultName;
}
