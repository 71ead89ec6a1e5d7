/*
 * Turns the raw header text of an answer into named fields and reads numbers out of them.
 * ParseHeaders cuts the text into lines with SplitTokens, trims the name and the value and stores
 * them in the response; GetIntHeader and GetFailureCode look only at those stored fields, so they
 * find nothing before ParseHeaders has run. Both read numbers through ReadLeadingInteger but
 * differ on one too large: the first refuses it, the second limits it. ParseHeaders adds to the
 * fields already there, so a response used again needs ResetResponse first.
 */
#include "shared/network/core/httpresponse.h"

#include <charconv>
#include <limits>

namespace Net
{
namespace
{
constexpr const char* kFailureCodeField = "Failure-Code";
constexpr std::string_view kBlanks = " \t";

// The answer points into `text` and is valid only as long as those characters are.
std::string_view Trim(std::string_view text)
{
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
    {
        return {};
    }
    const size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

enum class NumberRead
{
    kNone,      // no number at the start
    kRead,      // `value` holds it
    kOverflow,  // digits, but beyond 64 bits; `value` holds the sign's limit
};

// Leading blanks, an optional sign, then at least one digit; what follows is ignored.
NumberRead ReadLeadingInteger(std::string_view text, int64_t& value)
{
    size_t at = text.find_first_not_of(kBlanks);
    if (at == std::string_view::npos)
    {
        return NumberRead::kNone;
    }
    bool negative = false;
    if (text[at] == '+' || text[at] == '-')
    {
        negative = text[at] == '-';
        ++at;
    }
    const char* begin = text.data() + at;
    const char* end = text.data() + text.size();
    // A lone sign ends here, before `begin` is read past the text, and so does a second sign, as
    // in "+-5".
    if (begin == end || *begin < '0' || *begin > '9')
    {
        return NumberRead::kNone;
    }
    uint64_t magnitude = 0;
    const auto [stop, error] = std::from_chars(begin, end, magnitude);
    (void)stop;
    // The negative side reaches one further: 9223372036854775808 fits with a minus in front and
    // overflows without one.
    const uint64_t limit = negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1u
                                    : uint64_t(std::numeric_limits<int64_t>::max());
    // Beyond 64 unsigned bits from_chars leaves `magnitude` at 0, so the error has to be tested as
    // well as the limit.
    if (error == std::errc::result_out_of_range || magnitude > limit)
    {
        value =
            negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
        return NumberRead::kOverflow;
    }
    // Negating while still unsigned lets the lowest value through, whose magnitude int64_t cannot
    // hold: 5 wraps to 2^64 - 5, which converts to -5.
    value = negative ? int64_t(0u - magnitude) : int64_t(magnitude);
    return NumberRead::kRead;
}
}  // namespace

void ResetResponse(HttpResponse& response)
{
    response.status = HttpResponse::kNoAnswer;
    response.parsed = false;
    response.headerText.clear();
    response.fields.clear();
    response.text.clear();
    response.succeeded = false;
}

std::vector<std::string> SplitTokens(std::string_view text, std::string_view delimiters)
{
    std::vector<std::string> tokens;
    size_t at = 0;
    while (at < text.size())
    {
        const size_t begin = text.find_first_not_of(delimiters, at);
        if (begin == std::string_view::npos)
        {
            break;
        }
        // `begin` is no delimiter, so `end` lies beyond it and each round moves forward.
        size_t end = text.find_first_of(delimiters, begin);
        if (end == std::string_view::npos)
        {
            end = text.size();
        }
        tokens.emplace_back(text.substr(begin, end - begin));
        at = end;
    }
    return tokens;
}

bool ParseHeaders(HttpResponse& response)
{
    bool allFields = true;
    // CR and LF are separate delimiters and empty tokens are dropped, so the blank line that
    // closes the headers never gets here.
    for (const std::string& line : SplitTokens(response.headerText, "\r\n"))
    {
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
        {
            if (line.rfind("HTTP/", 0) != 0)
            {
                allFields = false;
            }
            continue;
        }
        const std::string_view name = Trim(std::string_view(line).substr(0, colon));
        if (name.empty())
        {
            allFields = false;
            continue;
        }
        // Only the first colon splits: "Host: a:80" is stored as "Host" with the value "a:80".
        response.fields[std::string(name)] =
            std::string(Trim(std::string_view(line).substr(colon + 1)));
    }
    response.parsed = true;
    return allFields;
}

bool GetIntHeader(const HttpResponse& response, const std::string& name, int64_t& value)
{
    const auto field = response.fields.find(name);
    if (field == response.fields.end())
    {
        return false;
    }
    int64_t read = 0;
    if (ReadLeadingInteger(field->second, read) != NumberRead::kRead)
    {
        return false;
    }
    value = read;
    return true;
}

int32_t GetFailureCode(const HttpResponse& response)
{
    const auto field = response.fields.find(kFailureCodeField);
    if (field == response.fields.end())
    {
        return 0;
    }
    int64_t code = 0;
    // An overflow is let through, because `code` then holds the 64-bit limit and the tests below
    // bring it into range: "99999999999" answers 2147483647.
    if (ReadLeadingInteger(field->second, code) == NumberRead::kNone)
    {
        return 0;
    }
    if (code > std::numeric_limits<int32_t>::max())
    {
        return std::numeric_limits<int32_t>::max();
    }
    if (code < std::numeric_limits<int32_t>::min())
    {
        return std::numeric_limits<int32_t>::min();
    }
    return int32_t(code);
}
}  // namespace Net
