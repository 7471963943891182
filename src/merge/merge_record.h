// How one area record S joins the data set table: into the record M of its channel and start,
// or as a new record.
#pragma once

#include <string>

#include "base/datetime.h"

namespace kestrel {

class ProgrammeTable;

// Makes M's first record of the channel and exact start current, as the merge finds it;
// channelFilter and M's field filter are left set to the channel. A failed look-up finds nothing.
bool LocateProgramme(ProgrammeTable& M, const std::string& channel, TDateTime start,
                     std::string& channelFilter);

// S into the data set table M: M's record of S's channel and exact start takes S's values by
// the rules below, or S is appended. channelFilter (what M's filter handler lets through) is
// set to S's channel; M must be filtered.
void MergeAreaRecord(ProgrammeTable& S, ProgrammeTable& M, std::string& channelFilter);

// M (being edited) keeps every value it has: texts are replaced by longer ones only, the end
// only moves later, a category of 0 never overwrites, flag bits are only added.
void MergeIntoRecord(ProgrammeTable& S, ProgrammeTable& M);
// M (being appended) takes S's values; flag starts at 0.
void CopyNewRecord(ProgrammeTable& S, ProgrammeTable& M);

}  // namespace kestrel
