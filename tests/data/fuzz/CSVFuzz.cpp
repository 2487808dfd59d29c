// Any bytes as a CSV file: the reader ends, every cell stays within its limit.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "data/CSVArrayFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CSVArrayFile file;
    if (!file.OpenMemory("fuzz.csv", data, size)) return 0;
    const int columns = file.GetNumberOfColumns();
    size_t cells = 0;
    while (!file.IsAtEnd()) {
        for (int c = 0; c < columns; ++c) {
            const char* cell = file.ReadCell();
            if (cell && strlen(cell) > VQ_CSV_MAX_CELL) __builtin_trap();
            if (!file.GetColumnName(c)) __builtin_trap();
            ++cells;
        }
        if (cells > size + 1) __builtin_trap();  // every cell consumes input
    }
    return 0;
}
