// The XMLTV document of a data set, "..\tvdata<n>.xml" beside its data set file, written when
// [Kestrel] Xmltv=True.
#pragma once

#include <string>

namespace kestrel {

class RunContext;
class XmltvWriter;

// The data set file's name with ".xml" for ".csv".
std::string XmltvFileName(int number);

// Writes the document completely to a temporary file that then replaces the old one in one step.
// A failure is logged as an error line and leaves every other file alone; it never raises.
void WriteXmltvFile(RunContext& run, int number, const XmltvWriter& writer);

}  // namespace kestrel
