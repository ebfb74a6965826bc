#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Reads CSV from the end of a text backwards, so that only the latest lines of a long history
// are ever looked at. Returns at most `maxRecords` records, the text's last line first; each
// record lists its fields last column first. A record is completed by the line feed in front
// of it, so the text's first line is never returned. Quotes pair up from the end: a quoted
// field keeps its opening quote and loses its closing one, a doubled quote inside comes out as
// one, and commas and line feeds between quotes belong to the field. A carriage return is an
// ordinary character. No character before the line feed that completes the last record
// returned is read.
std::vector<std::vector<std::string>> CSVBackWards(std::string_view text,
                                                   std::size_t maxRecords = 14);
