// Values of a programme file: quoting, percent encoding of texts, "dd/mm/yyyy" date-times with the
// regional clock, and the scanner that splits a line into its values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/datetime.h"
#include "platform/locale.h"

namespace kestrel {

// A text value: percent encoded ("%%", "%c", "%n", "%0"), then quoted.
void AppendTextValue(std::string& out, std::string_view text);
// A quoted value with each double quote doubled (labels, numbers, date-times).
void AppendQuoted(std::string& out, std::string_view text);
void AppendDateTime(std::string& out, TDateTime value, const platform::TimeFormat& format);
std::string FormatDateTime(TDateTime value, const platform::TimeFormat& format);

// Undoes the percent encoding; a percent sign before any other byte is kept as it is.
std::string DecodeText(std::string_view value);
// Day, month and year, then an optional time with the regional (or AM/PM) markers.
bool ParseDateTime(std::string_view text, const platform::TimeFormat& format, TDateTime& out);
bool ParseInteger(std::string_view text, int32_t& out);

// The values of one line: an unquoted stretch before a comma gives an empty value, a quoted
// value runs to its closing quote ("" inside stands for one quote). Text after the last comma
// that holds no quote gives no value.
void SplitProgrammeLine(std::string_view line, std::vector<std::string>& values);

}  // namespace kestrel
