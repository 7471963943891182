// The files the grabber writes for its user: the listings and the config file.
#pragma once

#include <string>

namespace kestrel {

// A POSIX path as the user gives it, in the platform's file system's form.
std::string CorePath(const std::string& path);

// Writes the data to a new file beside `path` and puts it in place of the old one in one step,
// so that a reader finds the old file or the new one, never half of one, and a failure (a full
// disk, a folder in the way) leaves the old file as it was. The new file keeps the old one's
// permissions; a symbolic link stays and its target is replaced. A device or a pipe is just
// written. Raises GrabberError.
void ReplaceFileWhole(const std::string& path, const std::string& data);

}  // namespace kestrel
