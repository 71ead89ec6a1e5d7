// Fuzz target: the header text of an HTTP answer, as the web-service jobs read it. Any text
// splits into fields whose names and values carry no line break and no blank at either end;
// each name is one the text holds before a colon; reading the failure code and a numeric field
// never fails; a second parse over the same text changes nothing.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzzcheck.h"
#include "shared/network/core/httpresponse.h"

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
bool HasNoBreakOrOuterBlank(const std::string& text)
{
    if (text.find_first_of("\r\n") != std::string::npos)
    {
        return false;
    }
    return text.empty() || (text.front() != ' ' && text.front() != '\t' && text.back() != ' ' &&
                            text.back() != '\t');
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Net::HttpResponse response;
    response.headerText.assign(reinterpret_cast<const char*>(data), size);
    const bool allFields = Net::ParseHeaders(response);
    Check(response.parsed);
    for (const auto& [name, value] : response.fields)
    {
        Check(!name.empty() && HasNoBreakOrOuterBlank(name) && HasNoBreakOrOuterBlank(value));
        Check(name.find(':') == std::string::npos);
        Check(response.headerText.find(name) != std::string::npos);
    }

    int64_t value = 0;
    const bool read = Net::GetIntHeader(response, "schema-id", value);
    Check(read || value == 0);
    const int32_t code = Net::GetFailureCode(response);
    Check(response.fields.count("Failure-Code") != 0 || code == 0);

    const auto fields = response.fields;
    Check(Net::ParseHeaders(response) == allFields);
    Check(response.fields == fields);
    return 0;
}
