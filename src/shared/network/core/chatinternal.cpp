#include "shared/network/core/chatinternal.h"

#include <algorithm>
#include <cwctype>

#include "shared/network/core/asyncjobdriver.h"

namespace Net
{
namespace
{
char16_t FoldCase(char16_t c)
{
    return static_cast<char16_t>(std::towlower(static_cast<wint_t>(c)));
}

bool EqualIgnoringCase(const std::u16string& a, const std::u16string& b)
{
    if (a.size() != b.size())
    {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (FoldCase(a[i]) != FoldCase(b[i]))
        {
            return false;
        }
    }
    return true;
}
}  // namespace

bool ChatInternal::FilterText(const std::u16string& in, std::u16string& out) const
{
    out.clear();
    if (in.empty())
    {
        return false;
    }
    if (m_filterWords.empty())
    {
        out = in;
        return false;
    }
    // Cut the text into alternating runs of word and gap characters.
    std::vector<std::u16string> words;
    std::vector<std::u16string> gaps;
    const auto isWordCharacter = [](char16_t c)
    { return std::iswalnum(static_cast<wint_t>(c)) != 0; };
    const bool startsWithGap = !isWordCharacter(in.front());
    size_t start = 0;
    while (start < in.size())
    {
        const bool word = isWordCharacter(in[start]);
        size_t end = start + 1;
        while (end < in.size() && isWordCharacter(in[end]) == word)
        {
            ++end;
        }
        (word ? words : gaps).push_back(in.substr(start, end - start));
        start = end;
    }
    bool masked = false;
    for (std::u16string& word : words)
    {
        for (const std::u16string& filtered : m_filterWords)
        {
            if (EqualIgnoringCase(word, filtered))
            {
                word.assign(word.size(), u'*');
                masked = true;
                break;
            }
        }
    }
    const size_t runs = std::max(words.size(), gaps.size());
    for (size_t i = 0; i < runs; ++i)
    {
        const std::vector<std::u16string>& first = startsWithGap ? gaps : words;
        const std::vector<std::u16string>& second = startsWithGap ? words : gaps;
        if (i < first.size())
        {
            out += first[i];
        }
        if (i < second.size())
        {
            out += second[i];
        }
    }
    return masked;
}

void ChatInternal::UpdateChannels(const std::vector<ChatChannelEntry>& channels)
{
    std::vector<ChatChannelEntry> work = channels;
    std::vector<ChatChannelEntry> kept;
    for (ChatChannelEntry& record : m_channels)
    {
        for (auto it = work.begin(); it != work.end(); ++it)
        {
            if (it->channelID == record.channelID)
            {
                record.channelType = it->channelType;
                record.name = it->name;
                record.memberCount = it->memberCount;
                kept.push_back(record);
                work.erase(it);
                break;
            }
        }
    }
    for (ChatChannelEntry& entry : work)
    {
        entry.joined = false;
        kept.push_back(std::move(entry));
    }
    m_channels = std::move(kept);
}

void ChatInternal::RegisterCaches(AsyncJobDriver* cacheDriver)
{
    if (cacheDriver != nullptr)
    {
        cacheDriver->RegisterJob(&m_channelCache);
    }
}
}  // namespace Net
