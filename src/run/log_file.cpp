/*
 * Appends the run's lines to a log file, between a header written on activation and an end line
 * written on deactivation or destruction. The file name has to be set before SetActive(true),
 * because the header step completes it and creates its folder. If the header cannot be written the
 * log turns itself off, and later Log calls return false.
 */
#include "run/log_file.h"

#include <exception>

#include "base/datetime.h"
#include "base/sjis.h"
#include "platform/services.h"
#include "platform/version_info.h"

namespace kestrel {

using platform::Clk;
using platform::Fs;

TLogFile::~TLogFile() {
    if (active_) WriteEnd();
}

void TLogFile::SetActive(bool active) {
    if (active == active_) return;
    if (active) {
        // Set before the header is written, because WriteHeader clears it on failure; the other
        // order would undo that.
        active_ = true;
        WriteHeader();
    } else {
        WriteEnd();
        active_ = false;
    }
}

bool TLogFile::AppendLine(const std::string& line) {
    try {
        return Fs().appendFile(fileName_, line + "\r\n");
    } catch (const std::exception&) {
        return false;
    }
}

void TLogFile::WriteHeader() {
    if (Trim(fileName_).empty()) return;
    try {
        // A name with neither a drive nor a leading backslash is put in the program's folder. The
        // full path is stored, so later appends use it too.
        if (fileName_.find(':') == std::string::npos && fileName_.front() != '\\') {
            fileName_ = ExtractFilePath(platform::Proc().programFileName()) + fileName_;
        }
        std::string folder = ExtractFilePath(fileName_);
        if (!folder.empty() && !Fs().folderExists(folder)) Fs().createFolder(folder);

        platform::TVersion version;
        platform::ReadVersionInfo(platform::Proc().programFileName(), version);
        std::string header = "--- START ---\t" + FormatIsoDateTime(Clk().now()) + "\r\n" +
                             "Version " + version.FileVersion + "\r\n";
        if (Fs().appendFile(fileName_, header)) return;
    } catch (const std::exception&) {
    }
    active_ = false;
}

void TLogFile::WriteEnd() {
    if (Trim(fileName_).empty()) return;
    try {
        TDateTime now = Clk().now();
        TimeParts t = DecodeTime(now);
        AppendLine("--- END ---\t" + FormatIsoDate(now) + "\t" +
                   platform::Loc().formatLongTime(t.hour, t.minute, t.second));
    } catch (const std::exception&) {
    }
}

bool TLogFile::Log(const std::string& text, bool isError) {
    if (!active_ || Trim(fileName_).empty()) return false;
    // An error "x" in olm.log becomes "olm.log: x (C.ERROR)".
    std::string line = isError ? ExtractFileName(fileName_) + ": " + text + " (C.ERROR)" : text;
    return AppendLine(line);
}

}  // namespace kestrel
