/*
 * Opens and closes the pair of libcurl handles an HTTP job transfers with, the closing also
 * serving as clean-up for a failed opening.
 */
#include "shared/network/core/curltransfer.h"

#include <curl/curl.h>

#include <mutex>

namespace Net
{
bool OpenCurlTransfer(void*& multi, void*& easy)
{
    static std::once_flag once;
    // Concurrent first callers wait here until the set-up has finished.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi = curl_multi_init();
    easy = curl_easy_init();
    // One of the two may exist; closing frees that one and nulls both.
    if (multi == nullptr || easy == nullptr)
    {
        void* noHeaders = nullptr;
        CloseCurlTransfer(multi, easy, noHeaders);
        return false;
    }
    return true;
}

void CloseCurlTransfer(void*& multi, void*& easy, void*& headerList)
{
    if (easy != nullptr)
    {
        if (multi != nullptr)
        {
            // libcurl wants the easy handle out of the multi handle before either is cleaned up.
            curl_multi_remove_handle(static_cast<CURLM*>(multi), static_cast<CURL*>(easy));
        }
        curl_easy_cleanup(static_cast<CURL*>(easy));
        easy = nullptr;
    }
    if (multi != nullptr)
    {
        curl_multi_cleanup(static_cast<CURLM*>(multi));
        multi = nullptr;
    }
    if (headerList != nullptr)
    {
        curl_slist_free_all(static_cast<curl_slist*>(headerList));
        headerList = nullptr;
    }
}
}  // namespace Net
