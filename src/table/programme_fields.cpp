#include "table/programme_fields.h"

#include <algorithm>

#include "base/sjis.h"

namespace kestrel {

const TField kProgrammeFields[kFieldCount] = {
    {kStartDateTime, "StartDateTime", FieldType::DateTime, 0, "開始時間", false},
    {kTVChannel, "TVChannel", FieldType::Text, 30, "チャンネル", false},
    {kEndDateTime, "EndDateTime", FieldType::DateTime, 0, "終了時間", false},
    {kTitle, "Title", FieldType::Text, 256, "番組名", false},
    {kMemo, "Memo", FieldType::Text, 1024, "内容", false},
    {kCategorie, "Categorie", FieldType::Integer, 0, "カテゴリー", false},
    {kUrl, "url", FieldType::Text, 255, "URL", false},
    {kGCODE, "GCODE", FieldType::Text, 20, nullptr, false},
    {kFlag, "flag", FieldType::Integer, 0, "予備", false},
    {kFiller, "Filler", FieldType::Text, 255, "予備", false},
};

std::string_view CutToSize(std::string_view text, size_t size) {
    const size_t limit = std::min(size, text.size());
    // A byte that is no lead byte ends a character, so the run of lead bytes before the limit
    // pairs up from its start: an odd run leaves its last byte a lead without its second byte.
    size_t run = 0;
    while (run < limit && IsLeadByte(static_cast<unsigned char>(text[limit - 1 - run]))) ++run;
    return text.substr(0, run % 2 == 1 ? limit - 1 : limit);
}

}  // namespace kestrel
