/*
 * Loads a whole ';'-separated file into one heap buffer and hands out its cells in sequence. Both
 * ways of opening first drop the previous contents, then fill the buffer and parse the first line
 * into column names, which leaves the shared read position at the first data cell. Names and cells
 * go through the same field reader, so reading is forward only, and rewinding means opening again.
 */
#include "data/CSVArrayFile.h"

#include <stdlib.h>
#include <string.h>

#include "data/DataBase.h"
#include "data/DataReport.h"

CSVArrayFile::CSVArrayFile() : m_data(nullptr), m_length(0), m_position(0), m_columns(0), m_names(nullptr) {
    m_cell[0] = 0;
}

CSVArrayFile::~CSVArrayFile() { Close(); }

void CSVArrayFile::Close() {
    // Names go first, while m_columns still gives their count; the resets below make a repeated
    // Close harmless.
    if (m_names) {
        for (int i = 0; i < m_columns; ++i) free(m_names[i]);
        free(m_names);
    }
    m_names = nullptr;
    m_columns = 0;
    free(m_data);
    m_data = nullptr;
    m_length = 0;
    m_position = 0;
}

int CSVArrayFile::Open(const char* path) {
    Close();
    vq_file_t* file = path ? VQ_FileSystem_OpenFile(path, "r") : nullptr;
    if (!file) {
        VQI_DataReport(1, "CSV Array File '%s' not found!", path ? path : "");
        return 0;
    }
    // The limit also keeps the uint32_t cast in the read below from cutting the size.
    uint64_t size = (uint64_t)file->size;
    if (size > VQ_CSV_MAX_FILE_SIZE) {
        VQ_FileSystem_CloseFile(file);
        VQI_DataReport(1, "CSV Array File '%s' is too large (%llu bytes, limit %u).", path, (unsigned long long)size,
                       VQ_CSV_MAX_FILE_SIZE);
        return 0;
    }
    m_data = (char*)malloc((size_t)size + 1);
    if (!m_data) {
        VQ_FileSystem_CloseFile(file);
        return 0;
    }
    uint64_t got = size ? (uint64_t)VQ_FileSystem_ReadFile(m_data, (uint32_t)size, file) : 0;
    VQ_FileSystem_CloseFile(file);
    // A short read keeps the bytes that arrived; a count above the request is treated as nothing
    // read.
    m_length = got <= size ? got : 0;
    return ReadHeader(path);
}

int CSVArrayFile::OpenMemory(const char* name, const void* bytes, size_t length) {
    Close();
    if ((!bytes && length) || (uint64_t)length > VQ_CSV_MAX_FILE_SIZE) return 0;
    m_data = (char*)malloc(length + 1);
    if (!m_data) return 0;
    if (length) memcpy(m_data, bytes, length);
    m_length = length;
    return ReadHeader(name);
}

int CSVArrayFile::ReadHeader(const char* path) {
    // The first line holds one name per ';' and its line feed counts one more: a file without any
    // line feed has as many columns as ';' ("a;b" is one column and one row, "word" none).
    uint64_t columns = 0;
    for (uint64_t i = 0; i < m_length; ++i) {
        if (m_data[i] == ';') ++columns;
        if (m_data[i] == '\n') {
            ++columns;
            break;
        }
    }
    if (columns > VQ_CSV_MAX_COLUMNS) {
        VQI_DataReport(1, "CSV Array File '%s' has too many columns (%llu, limit %d).", path ? path : "",
                       (unsigned long long)columns, VQ_CSV_MAX_COLUMNS);
        Close();
        return 0;
    }
    if (columns == 0) {
        m_position = m_length;  // no names and no cells
        return 1;
    }
    m_names = (char**)calloc((size_t)columns, sizeof(char*));
    if (!m_names) {
        Close();
        return 0;
    }
    m_columns = (int)columns;
    // The counting pass left the position alone; reading the names now moves it past the header.
    // "a;b\n1;2" gives names "a" and "b", and the first cell is "1".
    m_position = 0;
    char name[VQ_CSV_MAX_NAME + 1];
    for (int c = 0; c < m_columns; ++c) {
        size_t kept = 0;
        ReadField(name, VQ_CSV_MAX_NAME, &kept);  // names the file no longer holds stay empty
        m_names[c] = (char*)malloc(kept + 1);
        if (m_names[c]) memcpy(m_names[c], name, kept + 1);
    }
    return 1;
}

const char* CSVArrayFile::GetColumnName(int index) const {
    if (index < 0 || index >= m_columns || !m_names[index]) return "";
    return m_names[index];
}

// out needs limit + 1 bytes for the terminator. Characters beyond limit are dropped but still
// consumed, so the next call starts at the next field. In "a;;b" the middle field is empty yet
// returns true, because a separator ended it.
int CSVArrayFile::ReadField(char* out, size_t limit, size_t* kept) {
    size_t n = 0;
    bool ended = false;
    while (m_position < m_length) {
        char c = m_data[m_position++];
        if (c == ';' || c == '\n') {
            ended = true;
            break;
        }
        if (c == '\r') continue;
        if (n < limit) out[n++] = c;
    }
    out[n] = 0;
    *kept = n;
    // A field the file ends inside still counts when it holds anything.
    return ended || n > 0;
}

const char* CSVArrayFile::ReadCell() {
    size_t kept = 0;
    if (m_position >= m_length) return nullptr;
    // Null is possible here too: a lone trailing carriage return is skipped and leaves no field.
    return ReadField(m_cell, VQ_CSV_MAX_CELL, &kept) ? m_cell : nullptr;
}
