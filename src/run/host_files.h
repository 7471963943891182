// The files the plug-in shares with the host scheduler, in the host's folder one level above the
// program's.
#pragma once

#include <string>

namespace kestrel {

// "..\\olm.log": the host's log, which the run appends to.
std::string HostLogFileName();
// "..\\tvdata<n>.csv": the data set file of data set `number`.
std::string DataSetFileName(int number);

}  // namespace kestrel
