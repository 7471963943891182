// Opening, closing and the programme file of ProgrammeTable. Files are streamed in pieces, so
// a data set file of hundreds of thousands of records never sits in memory as one text.
#include "base/sjis.h"
#include "platform/services.h"
#include "table/programme_format.h"
#include "table/programme_table.h"

namespace kestrel {

namespace {

constexpr size_t kChunk = 64 * 1024;
constexpr size_t kPumpEvery = 1024;  // records between pumps, so a long file keeps the window alive

bool IsLineEnd(char c) { return c == '\r' || c == '\n' || c == '\0'; }

// The name with its extension replaced by `ext`, or `ext` added when it has none.
std::string ChangeFileExt(const std::string& path, const char* ext) {
    const auto slash = LastPathDelimiter(path);
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = path.rfind('.');
    const size_t stem = dot == std::string::npos || dot < nameStart ? path.size() : dot;
    return path.substr(0, stem) + ext;
}

// Lines end at CR, LF or NUL; a run of them is one line end, so blank lines give nothing.
template <typename TakeLine>
void ReadLines(platform::FileReader& reader, const std::string& path, std::string& buffer,
               std::string& line, TakeLine&& takeLine) {
    for (;;) {
        size_t count = 0;
        if (!reader.read(buffer.data(), buffer.size(), count)) {
            throw KestrelError(FileErrorText(FileAction::Read, path));
        }
        if (count == 0) break;
        size_t pos = 0;
        while (pos < count) {
            size_t end = pos;
            while (end < count && !IsLineEnd(buffer[end])) ++end;
            line.append(buffer, pos, end - pos);
            if (end == count) break;
            if (!line.empty()) takeLine(line);
            line.clear();
            pos = end + 1;
        }
    }
    if (!line.empty()) takeLine(line);
}

}  // namespace

void ProgrammeTable::Open() {
    if (active_) return;
    Reset();
    badLines_.clear();
    active_ = true;
    const std::string& file = settings_.persistentFile;
    if (settings_.persistent && !file.empty() && platform::Fs().fileExists(file)) {
        try {
            LoadCsv(file);
        } catch (...) {
            // Left open, the partly loaded table would be written over its file at Close.
            Reset();
            active_ = false;
            throw;
        }
    }
    MoveFirst();
}

void ProgrammeTable::Close() {
    if (!active_) return;
    mode_ = Mode::Browse;
    pending_ = Row();
    if (settings_.persistent && !settings_.persistentFile.empty()) WriteThroughTemporary();
    Reset();
    active_ = false;
}

void ProgrammeTable::Discard() {
    Reset();
    active_ = false;
}

// The new content goes to a temporary file, completely and on disk, which then replaces the old
// file in one step: whatever fails, the old file stays as it was.
void ProgrammeTable::WriteThroughTemporary() {
    const std::string& file = settings_.persistentFile;
    const std::string temp = ChangeFileExt(file, ".$$$");
    try {
        WriteFile(temp);
    } catch (...) {
        platform::Fs().removeFile(temp);
        throw;
    }
    if (!platform::Fs().replaceFile(temp, file)) {
        platform::Fs().removeFile(temp);
        throw KestrelError(FileErrorText(FileAction::Replace, file));
    }
}

void ProgrammeTable::WriteFile(const std::string& path) {
    auto writer = settings_.durable ? platform::Fs().createDurableWriter(path)
                                    : platform::Fs().createWriter(path);
    if (!writer) throw KestrelError(FileErrorText(FileAction::Create, path));
    const platform::TimeFormat format = platform::Loc().timeFormat();
    std::string out;
    out.reserve(kChunk + 8192);
    auto flush = [&] {
        if (!writer->write(out)) throw KestrelError(FileErrorText(FileAction::Write, path));
        out.clear();
    };

    for (int f = 0; f < kFieldCount; ++f) {
        if (f > 0) out += ',';
        AppendQuoted(out, fields_[f].label());
    }
    out += ",\r\n";

    size_t written = 0;
    for (size_t p = 0; p < rows_.size(); ++p) {
        const uint32_t r = RowAt(p);
        if (!Visible(r)) continue;
        const Row& row = rows_[r];
        for (int f = 0; f < kFieldCount; ++f) {
            if (f > 0) out += ',';
            if (fields_[f].calculated || !row.has(f)) continue;
            switch (fields_[f].type) {
                case FieldType::Text:
                    AppendTextValue(out, TextOf(row, f));
                    break;
                case FieldType::Integer:
                    AppendQuoted(out, std::to_string(row.integer(f)));
                    break;
                case FieldType::DateTime:
                    out += '"';
                    AppendDateTime(out, row.dateTime(f), format);
                    out += '"';
                    break;
            }
        }
        out += ",\r\n";
        if (out.size() >= kChunk) flush();
        if (++written % kPumpEvery == 0) platform::Ui().pump();
    }
    flush();
    if (!writer->finish()) throw KestrelError(FileErrorText(FileAction::Write, path));
}

// The first line of a programme file names its columns; each line after it is a record.
class ProgrammeTable::CsvLoad {
  public:
    CsvLoad(ProgrammeTable& table, const std::string& path)
        : table_(table), path_(path), format_(platform::Loc().timeFormat()) {}

    void takeLine(std::string_view line) {
        SplitProgrammeLine(line, values_);
        if (labelsRead_) {
            takeRecord(line);
        } else {
            readLabels();
        }
    }

  private:
    void readLabels();
    void takeRecord(std::string_view line);
    void takeValue(Row& row, const TField& field, const std::string& value) const;

    ProgrammeTable& table_;
    const std::string& path_;
    const platform::TimeFormat format_;
    bool labelsRead_ = false;
    std::vector<int> columnField_;  // -1: the column goes to no field
    std::vector<std::string> values_;
    size_t loaded_ = 0;
};

// A label names a field without regard to case; an empty one stands for the field of its place.
void ProgrammeTable::CsvLoad::readLabels() {
    labelsRead_ = true;
    for (size_t c = 0; c < values_.size(); ++c) {
        int field = -1;
        if (values_[c].empty()) {
            if (c < kFieldCount) field = static_cast<int>(c);
        } else {
            const std::string label = UpperAscii(values_[c]);
            for (const TField& f : table_.fields_) {
                if (UpperAscii(f.label()) == label) {
                    field = f.index;
                    break;
                }
            }
        }
        columnField_.push_back(field);
    }
}

// Inline: it runs for every value of every record.
[[gnu::always_inline]] inline void ProgrammeTable::CsvLoad::takeValue(
    Row& row, const TField& field, const std::string& value) const {
    if (field.calculated) return;
    const uint16_t bit = static_cast<uint16_t>(1u << field.index);
    if (value.empty()) {
        if (field.index == kTVChannel) {
            row.channel = 0;
        } else if (field.type == FieldType::Text) {
            row.setText(Row::TextSlot(field.index), {});
        }
        row.present &= static_cast<uint16_t>(~bit);
        return;
    }
    switch (field.type) {
        case FieldType::Text:
            if (value.find('%') == std::string::npos) {
                table_.Store(row, field, value);
            } else {
                table_.Store(row, field, DecodeText(value));
            }
            return;
        case FieldType::Integer: {
            int32_t v;
            if (!ParseInteger(value, v)) {
                throw ConvertError("ファイル " + path_ + " の値 '" + value +
                                   "' は整数に変換できません");
            }
            row.integer(field.index) = v;
            break;
        }
        case FieldType::DateTime: {
            TDateTime v;
            if (!ParseDateTime(value, format_, v)) {
                throw ConvertError("ファイル " + path_ + " の値 '" + value +
                                   "' は日付時刻に変換できません");
            }
            row.dateTime(field.index) = v;
            break;
        }
    }
    row.present |= bit;
}

void ProgrammeTable::CsvLoad::takeRecord(std::string_view line) {
    Row row;
    const size_t n = std::min(values_.size(), columnField_.size());

    size_t textBytes = 0;  // one allocation for the record's texts
    for (size_t c = 0; c < n; ++c) {
        if (columnField_[c] >= 0 && Row::TextSlot(columnField_[c]) >= 0) {
            textBytes += values_[c].size();
        }
    }
    row.texts.reserve(textBytes);
    try {
        for (size_t c = 0; c < n; ++c) {
            if (columnField_[c] >= 0) takeValue(row, table_.fields_[columnField_[c]], values_[c]);
        }
    } catch (const ConvertError&) {
        if (!table_.keepBadLines_) throw;
        table_.badLines_.emplace_back(line);  // the line as it is in the file
        return;
    }
    if (row.texts.capacity() > row.texts.size() + 16) row.texts.shrink_to_fit();
    table_.AddLoadedRow(std::move(row));
    if (++loaded_ % kPumpEvery == 0) platform::Ui().pump();
}

void ProgrammeTable::LoadCsv(const std::string& path) {
    CheckActive();
    CheckBrowse();
    auto reader = platform::Fs().openReader(path);
    if (!reader) throw KestrelError(FileErrorText(FileAction::Open, path));
    CsvLoad load(*this, path);

    std::string buffer(kChunk, '\0');
    std::string line;
    try {
        ReadLines(*reader, path, buffer, line, [&load](std::string_view l) { load.takeLine(l); });
    } catch (...) {
        if (sorted_) SortByField(fields_[sortField_].fieldName);  // the rows read so far join in
        throw;
    }
    if (sorted_) SortByField(fields_[sortField_].fieldName);
}

}  // namespace kestrel
