#!/usr/bin/env python3
"""Writes src/base/cp932_table.cpp: code page 932's double-byte characters in Unicode.

Python's "cp932" codec follows Windows' own table (~ is U+FF5E, - is U+FF0D, the NEC and IBM
extension rows, the user-defined rows as U+E000 on), unlike the JIS X 0208 tables of most
converters. Run it again only to check that the committed file is what it makes:
    tools/cp932-table/generate.py | diff - src/base/cp932_table.cpp
"""
import sys

LEADS = list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD))
TRAILS = range(0x40, 0xFD)

out = sys.stdout
out.write("// Made by tools/cp932-table/generate.py from Python's cp932 codec; do not edit.\n")
out.write('#include "base/cp932.h"\n\nnamespace kestrel {\n\n')
out.write("// clang-format off\n")
out.write("const uint16_t kCp932DoubleByte[kCp932LeadCount][kCp932TrailCount] = {\n")
for lead in LEADS:
    row = []
    for trail in TRAILS:
        try:
            text = bytes([lead, trail]).decode("cp932")
            code = ord(text) if len(text) == 1 else 0
        except UnicodeDecodeError:
            code = 0
        row.append(code)
    out.write("    {  // 0x%02X\n" % lead)
    for i in range(0, len(row), 12):
        out.write("        " + ", ".join("0x%04X" % c for c in row[i:i + 12]) + ",\n")
    out.write("    },\n")
out.write("};\n// clang-format on\n\n}  // namespace kestrel\n")
