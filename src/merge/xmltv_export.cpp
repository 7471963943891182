/*
 * Names, reads and writes the XMLTV file of a data set. The document is built in memory,
 * compressed if asked, written to a temporary file and then put in place of the old one, so that a
 * failed write does not leave half a document under the real name.
 */
#include "merge/xmltv_export.h"

#include "base/diagnostic_log.h"
#include "base/error.h"
#include "base/gzip.h"
#include "merge/xmltv_document.h"
#include "platform/services.h"
#include "run/host_files.h"
#include "run/run_context.h"

namespace kestrel {

std::string XmltvFileName(int number, bool gzip) {
    std::string name = DataSetFileName(number);
    // Needs a name of at least four characters, the extension it cuts off.
    name.resize(name.size() - 4);  // ".csv"
    return name + (gzip ? ".xml.gz" : ".xml");
}

std::string ReadXmltvFile(int number, bool gzip) {
    std::string text;
    // A file that cannot be read and one that cannot be decompressed both give an empty string;
    // the caller cannot tell them apart.
    if (!platform::Fs().readFile(XmltvFileName(number, gzip), text)) return {};
    if (!gzip) return text;
    std::string doc;
    return GzipDecompress(text, doc) ? doc : std::string();
}

void WriteXmltvFile(RunContext& run, int number, const XmltvWriter& writer, bool gzip) {
    const std::string file = XmltvFileName(number, gzip);
    // The suffix goes on the full name, so both files lie in the same folder.
    const std::string temp = file + ".$$$";
    try {
        XmltvCounts counts;
        std::string doc = writer.Document(true, &counts);
        if (gzip) doc = GzipCompress(doc);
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
        // The exception may come from building or compressing the document, before a temporary
        // file was written; the removal is tried either way.
        platform::Fs().removeFile(temp);
        run.Log(ErrorMessage(e) + " (" + file + ")", true);
    }
}

}  // namespace kestrel
