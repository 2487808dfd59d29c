#pragma once
// Reader of CSV database files: cells separated by ';', lines ended by a line feed, carriage
// returns dropped, no quoting. The first line names the columns; the cells that follow are read
// one after the other across line ends.
#include <stddef.h>
#include <stdint.h>

#define VQ_CSV_MAX_FILE_SIZE (256u * 1024u * 1024u)
#define VQ_CSV_MAX_NAME 511
#define VQ_CSV_MAX_CELL 4095
// Each column costs a pair in every node; a header wider than this is refused as damaged.
#define VQ_CSV_MAX_COLUMNS 65536

class CSVArrayFile {
public:
    CSVArrayFile();
    ~CSVArrayFile();
    CSVArrayFile(const CSVArrayFile&) = delete;
    CSVArrayFile& operator=(const CSVArrayFile&) = delete;

    // Reads the file through the file-system service and its column names; reports and fails when
    // it does not open.
    int Open(const char* path);
    // The same over bytes in memory (the name is used in messages).
    int OpenMemory(const char* name, const void* bytes, size_t length);
    void Close();

    int GetNumberOfColumns() const { return m_columns; }
    const char* GetColumnName(int index) const;
    int IsAtEnd() const { return m_position >= m_length; }
    // The next cell (valid until the next call), or null when the file ended before it.
    const char* ReadCell();

private:
    int ReadHeader(const char* path);
    // Reads up to ';' or a line feed (consumed), keeping at most limit characters.
    int ReadField(char* out, size_t limit, size_t* kept);

    char* m_data;
    uint64_t m_length;
    uint64_t m_position;
    int m_columns;
    char** m_names;
    char m_cell[VQ_CSV_MAX_CELL + 1];
};
