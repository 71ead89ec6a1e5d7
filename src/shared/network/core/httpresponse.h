#pragma once

// The answer of one HTTP request (HttpRequestAsync fills it, its creator owns it), and the
// helpers that read the answer's header fields: the web-service jobs read failure codes and
// numeric values from named header fields of the answer.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Net
{
struct HttpResponse
{
    // The status before any answer.
    static constexpr int32_t kNoAnswer = -50;

    int32_t status = kNoAnswer;
    bool parsed = false;     // ParseHeaders has split the header text
    std::string headerText;  // the raw header lines of the answer, each ended by CR LF
    std::map<std::string, std::string> fields;
    std::string text;        // the answer's body
    bool succeeded = false;  // the request ran to its end with status 200
};

// Empties the header text, the fields and the body, clears the flags, status kNoAnswer.
void ResetResponse(HttpResponse& response);

// The maximal runs of `text` that hold none of `delimiters`, in order; no empty token.
std::vector<std::string> SplitTokens(std::string_view text, std::string_view delimiters);

// Splits the header text into lines and each line once at its first colon: the name and the
// value, blanks trimmed, go into the fields (a later line replaces an earlier value of the
// same name). The status line ("HTTP/...") is skipped. A line without a colon or with an
// empty name is not stored and makes the answer false; the other lines are still read. Sets
// `parsed`.
bool ParseHeaders(HttpResponse& response);

// The named field read as a decimal integer (leading blanks and a sign allowed, text after
// the digits ignored); false, `value` unchanged, when the field is missing, does not start
// with a number or does not fit.
bool GetIntHeader(const HttpResponse& response, const std::string& name, int64_t& value);

// The "Failure-Code" field as a number: 0 when missing or not a number; a number too large
// for 32 bits answers the nearest 32-bit value, so it never reads as 0.
int32_t GetFailureCode(const HttpResponse& response);
}  // namespace Net
