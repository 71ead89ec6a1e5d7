#pragma once

// Three-float vectors through a ByteStreamAdapter: x, y, z, each a little-endian float. Works on
// any vector type with float members x, y and z (the math library's Vector3f), so the file
// layer needs no math headers.

#include "engine/filesystem/bytestreamadapter.h"

namespace fs
{
template <class VectorT>
void WriteVector3(ByteStreamAdapter& out, const VectorT& v)
{
    out.WriteFloat(v.x);
    out.WriteFloat(v.y);
    out.WriteFloat(v.z);
}

template <class VectorT>
VectorT ReadVector3(ByteStreamAdapter& in)
{
    VectorT v;
    v.x = in.ReadFloat();
    v.y = in.ReadFloat();
    v.z = in.ReadFloat();
    return v;
}
}  // namespace fs
