// How one area record S joins the data set table: into the record M of its channel and start,
// or as a new record.
#pragma once

#include <string>

namespace kestrel {

class ProgrammeTable;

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
