// The in-memory table of programme records, bound to its programme file: Open loads the file,
// Close writes it anew (through a temporary file that then replaces it in one step).
//
// Its parts: programme_row (packed records, channel names interned), programme_table.cpp (open,
// close, the edit and post state), programme_table_fields.cpp (typed field access),
// programme_table_order.cpp (sort order, filter, navigation), programme_table_file.cpp (the
// programme file).
//
// Speed: records are found by channel and by channel and exact start through an index that is
// built on first use and kept through appends and edits. It serves MoveFirst, MoveNext and
// LocateEqual("StartDateTime", ...) while the table is filtered with the field-equality
// condition on TVChannel (SetFieldFilter); without that condition they scan the current order.
// So a merge by channel and start sets the condition to the record's channel (next to whatever
// the filter callback tests) before its LocateEqual, and each look-up costs the same whatever
// the table's size.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/datetime.h"
#include "base/error.h"
#include "table/channel_start_index.h"
#include "table/programme_fields.h"
#include "table/programme_record.h"
#include "table/programme_row.h"
#include "table/table_settings.h"

namespace kestrel {

// An error of one table; its message starts with the table's name and ": ".
class TableError : public KestrelError {
  public:
    using KestrelError::KestrelError;
};

class ProgrammeTable {
  public:
    // Called while the table is filtered, with the record under test as the current record;
    // clearing accept hides it.
    using FilterRecord = std::function<void(ProgrammeTable& table, bool& accept)>;

    explicit ProgrammeTable(TableSettings settings);
    // A table still open is written as Close would; an error is swallowed here.
    ~ProgrammeTable();
    ProgrammeTable(const ProgrammeTable&) = delete;
    ProgrammeTable& operator=(const ProgrammeTable&) = delete;

    const std::string& Name() const { return settings_.name; }
    const std::string& PersistentFile() const { return settings_.persistentFile; }
    // A file of the temporary folder is written without waiting for the disk; any other one
    // is on disk before Close replaces the old file with it.
    enum class FileLife { Lasting, Temporary };
    void SetPersistentFile(std::string path, FileLife life = FileLife::Lasting) {
        settings_.persistentFile = std::move(path);
        settings_.durable = life == FileLife::Lasting;
    }
    void SetPersistent(bool on) { settings_.persistent = on; }

    // Loads PersistentFile when it exists, then the first visible record is current. A load
    // that fails leaves the table closed and empty, so nothing is written over the file.
    void Open();
    // Drops a pending record, writes the table to PersistentFile, discards the records. A
    // write that fails leaves the old file as it was and the table open.
    void Close();
    // Closes without writing: the file stays as it was.
    void Discard();

    // With this on, a record line of the file that cannot be read (a value that does not
    // convert) is left out of the table and kept, byte for byte, for TakeBadLines; otherwise it
    // fails the load. A file grown over years must not stop being merged for one broken line.
    void SetKeepBadLines(bool on) { keepBadLines_ = on; }
    std::vector<std::string> TakeBadLines() { return std::move(badLines_); }
    bool Active() const { return active_; }
    // Every posted record, hidden or not.
    size_t RecordCount() const { return rows_.size(); }

    void AppendRecord();
    void EditRecord();
    void PostRecord();
    void CancelRecord();

    void MoveFirst();
    void MoveNext();
    bool AtEnd() const { return atEnd_; }

    // Letter case of the name is ignored.
    const TField& Field(std::string_view name) const;

    std::string ReadText(const TField& field) const;
    int32_t ReadInteger(const TField& field) const;
    TDateTime ReadDateTime(const TField& field) const;
    bool IsNull(const TField& field) const;
    void WriteText(const TField& field, std::string_view value);
    void WriteInteger(const TField& field, int32_t value);
    void WriteDateTime(const TField& field, TDateTime value);
    void ClearValue(const TField& field);

    std::string ReadText(std::string_view name) const { return ReadText(Field(name)); }
    int32_t ReadInteger(std::string_view name) const { return ReadInteger(Field(name)); }
    TDateTime ReadDateTime(std::string_view name) const { return ReadDateTime(Field(name)); }
    bool IsNull(std::string_view name) const { return IsNull(Field(name)); }
    void WriteText(std::string_view name, std::string_view value) { WriteText(Field(name), value); }
    void WriteInteger(std::string_view name, int32_t value) { WriteInteger(Field(name), value); }
    void WriteDateTime(std::string_view name, TDateTime value) {
        WriteDateTime(Field(name), value);
    }
    void ClearValue(std::string_view name) { ClearValue(Field(name)); }

    // The text as the field would store it.
    std::string CutToField(std::string_view name, std::string_view text) const;

    // Ascending; equal values keep their row order. Lasts until Close.
    void SortByField(std::string_view name);

    bool Filtered() const { return filtered_; }
    void SetFiltered(bool on);
    void SetOnFilterRecord(FilterRecord callback) { onFilterRecord_ = std::move(callback); }
    // Only records whose field text equals `text`, byte for byte, pass.
    void SetFieldFilter(std::string_view name, std::string_view text);
    void ClearFieldFilter();

    // The first visible record in the current order whose field equals the value exactly
    // becomes current. A date-time value matches date-time and integer fields.
    bool LocateEqual(std::string_view name, TDateTime value);
    bool LocateEqual(std::string_view name, std::string_view text);

    // The current record's programme fields (empty texts and 0 for null values).
    ProgrammeRecord ReadRecord() const;
    // The same into a record whose strings keep their room from record to record.
    void ReadRecord(ProgrammeRecord& record) const;
    // Appends and posts a record of the programme's fields, its flag 0 and its other fields null.
    void AppendRecord(const ProgrammeRecord& record);

    // Adds the records of a programme file.
    void LoadCsv(const std::string& path);

    // f(row number, record, channel name) for every posted record, hidden or not, in row order:
    // a pass over a large table that makes no copy of a record.
    template <typename F>
    void ForEachRow(F&& f) const {
        for (size_t r = 0; r < rows_.size(); ++r) {
            const Row& row = rows_[r];
            f(static_cast<uint32_t>(r), row, channels_.name(row.channel));
        }
    }
    // The record of that row number (one ForEachRow gave) becomes current, hidden or not.
    void GoToRow(uint32_t row);
    // Removes the records of those row numbers (ascending) in one pass; the rest keep their
    // order, and the first visible one becomes current.
    void RemoveRows(const std::vector<uint32_t>& rows);

  private:
    static constexpr uint32_t kNone = UINT32_MAX;
    using Row = ProgrammeRow;

    enum class Mode { Browse, Insert, Edit };

    [[noreturn]] void Fail(const std::string& text) const;
    void CheckActive() const;
    void CheckWritable() const;
    void CheckType(const TField& field, FieldType type) const;
    void CheckBrowse();  // posts a pending record

    const Row* ViewRow() const;
    std::string_view TextOf(const Row& row, int field) const;
    void Store(Row& row, const TField& field, std::string_view text);

    size_t PosOf(uint32_t row) const { return sorted_ ? orderPos_[row] : row; }
    uint32_t RowAt(size_t pos) const { return sorted_ ? order_[pos] : static_cast<uint32_t>(pos); }
    bool Visible(uint32_t row);
    bool ChannelCondition() const {
        return filtered_ && hasCondition_ && conditionField_ == kTVChannel;
    }
    // The rows the channel condition lets through, in the current order; nullptr without one.
    const std::vector<uint32_t>* ChannelRows();
    void EnsureIndex();
    bool LessInSort(const Row& a, const Row& b) const;
    void PlaceInOrder(uint32_t row);
    void Reset();

    class CsvLoad;  // one LoadCsv: the labels line, then a record a line
    void AddLoadedRow(Row&& row);
    void WriteFile(const std::string& path);
    void WriteThroughTemporary();

    TableSettings settings_;
    std::array<TField, kFieldCount> fields_;
    bool active_ = false;

    std::deque<Row> rows_;  // row order; a deque grows without moving records
    ChannelNames channels_;

    bool sorted_ = false;
    int sortField_ = 0;
    std::vector<uint32_t> order_;     // rows in sort order
    std::vector<uint32_t> orderPos_;  // by row: its place in order_
    uint64_t orderVersion_ = 0;

    ChannelStartIndex index_;

    uint32_t current_ = kNone;
    uint32_t testing_ = kNone;  // the row the filter callback looks at
    bool atEnd_ = true;
    Mode mode_ = Mode::Browse;
    Row pending_;

    bool keepBadLines_ = false;
    std::vector<std::string> badLines_;

    bool filtered_ = false;
    FilterRecord onFilterRecord_;
    bool hasCondition_ = false;
    int conditionField_ = 0;
    std::string conditionText_;
};

}  // namespace kestrel
