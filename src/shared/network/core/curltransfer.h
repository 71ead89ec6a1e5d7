#pragma once

// What the HTTP jobs share of libcurl: the opening of a transfer (with libcurl's one-time
// set-up) and its closing. The handles are kept as untyped pointers so that the jobs' headers
// need no libcurl header.

namespace Net
{
// Sets libcurl up for the process when that has not been done, then makes a multi and an easy
// handle. False, with both left null, when either cannot be made.
bool OpenCurlTransfer(void*& multi, void*& easy);

// Takes the easy handle out of the multi handle, frees both and the header list (a
// curl_slist), and leaves each pointer null. Any of them may already be null.
void CloseCurlTransfer(void*& multi, void*& easy, void*& headerList);
}  // namespace Net
