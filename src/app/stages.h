// The four stages of a run, each taking the progress window.
#pragma once

namespace kestrel {

class TFormDLL;

void PurgeCache(TFormDLL& form);        // download/
void DownloadListings(TFormDLL& form);  // download/
void ParseListings(TFormDLL& form);     // parse/
void BuildDataSets(TFormDLL& form);     // table/

}  // namespace kestrel
