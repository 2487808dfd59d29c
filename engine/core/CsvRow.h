#pragma once
// One row of comma-separated text, as the analytics log writes it and the platform's hand-off reads
// it: a field holding a comma or a double quote is put in double quotes, with each quote doubled;
// line breaks become blanks, so that a row stays one line.
#include <string>
#include <vector>

// Appends the field to the row, after a comma unless the row is empty (first: no comma).
void VQ_CsvAppendField(std::string* row, const char* field, bool first);
// The fields of a row; false for a row that is not one (an open quote, text after a closing one).
bool VQ_CsvSplitRow(const char* row, std::vector<std::string>* fields);
