#pragma once

// The campaign's fixed text buffers: names, keys and paths of 256 characters (255 kept),
// save-file names of 128 and profile-string keys and GUID texts of 64. Longer texts are cut;
// every buffer stays terminated. Names compare without regard to ASCII case.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

using CampaignText = std::array<char, 256>;

// Copies the text into the buffer, keeping at most N - 1 characters; a NUL inside the text
// ends it.
template <size_t N>
void SetFixedText(std::array<char, N>& out, std::string_view text)
{
    static_assert(N > 0);
    text = text.substr(0, std::min(text.find('\0'), N - 1));
    std::fill(out.begin(), out.end(), '\0');
    std::copy(text.begin(), text.end(), out.begin());
}

// The text up to the first NUL (the whole buffer when none is found).
template <size_t N>
std::string_view FixedTextView(const std::array<char, N>& text)
{
    const void* end = std::memchr(text.data(), '\0', N);
    const size_t length =
        end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - text.data()) : N;
    return std::string_view(text.data(), length);
}

inline void SetCampaignText(CampaignText& out, std::string_view text)
{
    SetFixedText(out, text);
}

inline std::string_view CampaignTextView(const CampaignText& text)
{
    return FixedTextView(text);
}

// Names of blueprints, planets, locations and missions: equal without regard to ASCII case.
bool CampaignNameEquals(std::string_view a, std::string_view b);
