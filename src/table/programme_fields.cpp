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
    size_t end = 0;
    while (end < limit) {
        const size_t width = IsLeadByte(static_cast<unsigned char>(text[end])) ? 2 : 1;
        if (end + width > limit) break;
        end += width;
    }
    return text.substr(0, end);
}

}  // namespace kestrel
