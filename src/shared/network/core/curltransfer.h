#pragma once

// What the HTTP jobs share of libcurl: its one-time set-up and the closing of a transfer. The
// handles are kept as untyped pointers so that the jobs' headers need no libcurl header.

namespace Net
{
// Sets libcurl up for the process, once; later calls do nothing.
void InitialiseCurl();

// Takes the easy handle out of the multi handle, frees both and the header list (a
// curl_slist), and leaves each pointer null. Any of them may already be null.
void CloseCurlTransfer(void*& multi, void*& easy, void*& headerList);
}  // namespace Net
