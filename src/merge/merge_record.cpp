#include "merge/merge_record.h"

#include "base/error.h"
#include "base/sjis.h"
#include "base/text_normalise.h"
#include "platform/services.h"
#include "table/programme_table.h"

namespace kestrel {

namespace {
void TakeLongerText(ProgrammeTable& S, ProgrammeTable& M, const char* field) {
    const std::string t = TrimBlanks(S.ReadText(field));
    if (t.size() > M.ReadText(field).size()) M.WriteText(field, t);
}
}  // namespace

bool LocateProgramme(ProgrammeTable& M, const std::string& channel, TDateTime start,
                     std::string& channelFilter) {
    M.MoveFirst();
    channelFilter = channel;
    // The same condition as the filter handler, given to the table so that it can use its
    // channel and start index instead of reading every record.
    M.SetFieldFilter("TVChannel", channel);
    try {
        return M.LocateEqual("StartDateTime", start);
    } catch (const KestrelError&) {
        return false;
    }
}

void MergeAreaRecord(ProgrammeTable& S, ProgrammeTable& M, std::string& channelFilter) {
    // A failed look-up appends.
    if (LocateProgramme(M, S.ReadText("TVChannel"), S.ReadDateTime("StartDateTime"),
                        channelFilter)) {
        M.EditRecord();
        MergeIntoRecord(S, M);
    } else {
        M.AppendRecord();
        CopyNewRecord(S, M);
    }
    M.PostRecord();
}

void MergeIntoRecord(ProgrammeTable& S, ProgrammeTable& M) {
    TakeLongerText(S, M, "Title");
    const TDateTime end = S.ReadDateTime("EndDateTime");
    if (end > M.ReadDateTime("EndDateTime")) M.WriteDateTime("EndDateTime", end);
    TakeLongerText(S, M, "Memo");
    const int32_t categorie = S.ReadInteger("Categorie");
    if (categorie != 0) M.WriteInteger("Categorie", categorie);
    TakeLongerText(S, M, "url");
    TakeLongerText(S, M, "Filler");
    TakeLongerText(S, M, "GCODE");
    M.WriteInteger("flag", M.ReadInteger("flag") | S.ReadInteger("flag"));
}

void CopyNewRecord(ProgrammeTable& S, ProgrammeTable& M) {
    // Copied as they are: a value S lacks stays missing in M too.
    for (const char* field : {"TVChannel", "Title", "Memo", "url"}) {
        if (!S.IsNull(field)) M.WriteText(field, S.ReadText(field));
    }
    for (const char* field : {"StartDateTime", "EndDateTime"}) {
        if (!S.IsNull(field)) M.WriteDateTime(field, S.ReadDateTime(field));
    }
    if (!S.IsNull("Categorie")) M.WriteInteger("Categorie", S.ReadInteger("Categorie"));
    M.WriteInteger("flag", 0);
    M.WriteText("Filler", TrimBlanks(S.ReadText("Filler")));
    M.WriteText("GCODE", TrimBlanks(S.ReadText("GCODE")));
}

}  // namespace kestrel
