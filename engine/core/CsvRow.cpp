/*
 * Builds a comma-separated row field by field and takes one apart again; the split undoes the
 * quoting, but line breaks that became blanks stay blanks.
 */
#include "core/CsvRow.h"

#include <string.h>

void VQ_CsvAppendField(std::string* row, const char* field, bool first) {
    if (!row) return;
    if (!first) row->push_back(',');
    const char* text = field ? field : "";
    // Decided before the copy because the opening quote goes first: a"b is written as "a""b".
    const bool quoted = strpbrk(text, ",\"") != nullptr;
    if (quoted) row->push_back('"');
    for (const char* p = text; *p; ++p) {
        const char c = *p == '\r' || *p == '\n' ? ' ' : *p;
        row->push_back(c);
        if (c == '"') row->push_back('"');
    }
    if (quoted) row->push_back('"');
}

bool VQ_CsvSplitRow(const char* row, std::vector<std::string>* fields) {
    if (!row || !fields) return false;
    // After a false return the list holds the fields read before the bad one.
    fields->clear();
    const char* p = row;
    for (;;) {
        std::string field;
        if (*p == '"') {
            for (++p;; ++p) {
                if (!*p) return false;  // the quote is never closed
                if (*p == '"') {
                    if (p[1] != '"') break;
                    ++p;
                }
                field.push_back(*p);
            }
            ++p;
            if (*p && *p != ',') return false;  // text after the closing quote
        } else {
            const char* end = p + strcspn(p, ",");
            if (memchr(p, '"', (size_t)(end - p))) return false;  // a quote inside a plain field
            field.assign(p, (size_t)(end - p));
            p = end;
        }
        fields->push_back(field);
        // The end is tested after the push, so "a," gives "a" and an empty field, and an empty row
        // gives one empty field.
        if (!*p) return true;
        ++p;  // the comma
    }
}
