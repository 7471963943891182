/*
 * Builds the paths of the host's log and data set files from the program's own folder, not the
 * current one.
 */
#include "run/host_files.h"

#include "base/sjis.h"
#include "platform/services.h"

namespace kestrel {

namespace {
std::string HostFolder() { return ExtractFilePath(platform::Proc().programFileName()) + "..\\"; }
}  // namespace

std::string HostLogFileName() { return HostFolder() + "olm.log"; }

std::string DataSetFileName(int number) {
    return HostFolder() + "tvdata" + std::to_string(number) + ".csv";
}

}  // namespace kestrel
