#pragma once
// Moving a file to another file system, where a rename cannot: copy, make the copy durable, then
// remove the source. The target is never replaced (an existing name fails with EEXIST); on any
// failure the copy goes again and the source stays as it was.

// Moves the entry fromName of the folder fromDir to toName in toDir (both descriptors may be
// O_PATH). A regular file is copied with its data, mode, owner (where allowed) and times, a
// symbolic link is made anew with its target; anything else (a folder, a device, a FIFO, a socket)
// is not moved: EXDEV. 0 on success, else the errno of the failing step.
int moveAcrossFileSystems(int fromDir, const char* fromName, int toDir, const char* toName);
