// The XMLTV document of a data set, "..\tvdata<n>.xml" beside its data set file, written when
// [Kestrel] Xmltv=True.
#pragma once

#include <string>

namespace kestrel {

class RunContext;
class XmltvWriter;

// The data set file's name with ".xml" (".xml.gz" compressed) for ".csv".
std::string XmltvFileName(int number, bool gzip = false);

// Writes the document completely to a temporary file that then replaces the old one in one step.
// A failure is logged as an error line and leaves every other file alone; it never raises.
void WriteXmltvFile(RunContext& run, int number, const XmltvWriter& writer, bool gzip = false);

// The document an earlier run left, or empty.
std::string ReadXmltvFile(int number, bool gzip);

}  // namespace kestrel
