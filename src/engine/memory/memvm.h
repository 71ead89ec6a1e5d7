#pragma once

// Diagnostic dumps of the process's memory, for the console's memory commands. Both answer 0
// on success, else an errno value.

// Writes the process's virtual memory map into the file "vmmap.txt" inside `folder`, making
// the folder when it is missing.
int MemVMMap(const char* folder);

// Writes the live blocks of the first pool named `poolName` to the file `path`: the line
// "address,size", then one line per block in address order. ENOENT when no pool has the name.
int MemVMDumpPool(const char* poolName, const char* path);
