/*
 * Builds the document in memory, writes it to a temporary file and swaps that in for the data
 * set's XML file. A step that fails removes the temporary file and logs one line, so the old
 * document stays in place until the swap.
 */
#include "build/xmltv_export.h"

#include "base/diagnostic_log.h"
#include "base/error.h"
#include "build/xmltv_document.h"
#include "platform/services.h"
#include "run/host_files.h"
#include "run/run_context.h"

namespace kestrel {

std::string XmltvFileName(int number) {
    std::string name = DataSetFileName(number);
    name.resize(name.size() - 4);  // ".csv"
    return name + ".xml";
}

void WriteXmltvFile(RunContext& run, int number, const XmltvWriter& writer) {
    const std::string file = XmltvFileName(number);
    // Only an ending is added, so the temporary file lies in the same folder as its target.
    const std::string temp = file + ".$$$";
    try {
        XmltvCounts counts;
        const std::string doc = writer.Document(true, &counts);
        if (!platform::Fs().writeFileDurable(temp, doc)) {
            platform::Fs().removeFile(temp);
            run.Log(FileErrorText(FileAction::Write, file), true);
            return;
        }
        if (!platform::Fs().replaceFile(temp, file)) {
            platform::Fs().removeFile(temp);
            run.Log(FileErrorText(FileAction::Replace, file), true);
            return;
        }
        if (DiagnosticsOn()) {
            Diagnostic("xmltv " + file + ": " + std::to_string(counts.programmes) +
                       " programmes, " + std::to_string(counts.blankTitles) +
                       " left out for a blank title, " + std::to_string(counts.joined) +
                       " joined to a programme of the same channel and start");
        }
    } catch (const std::exception& e) {
        // The exception may come before the temporary file exists or after it was written, so
        // removal is tried either way.
        platform::Fs().removeFile(temp);
        run.Log(ErrorMessage(e) + " (" + file + ")", true);
    }
}

}  // namespace kestrel
