// Any bytes through a reader (engine's or game's, by the first byte) and on into a database:
// no crash, no read outside the document, bounded work.
#include <stddef.h>
#include <stdint.h>

#include "data/DataManager.h"
#include "data/EngineDataManager.h"

#ifndef VQ_FUZZ_ENGINE
#define VQ_FUZZ_ENGINE 1
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#if VQ_FUZZ_ENGINE
    {
        EngineXMLReader reader(size & 1, (size >> 1) & 1);
        if (reader.OpenMemory(data, size)) {
            while (reader.ReadNextBlock()) {}
        }
    }
    EngineDMDatabase db;
    if (db.LoadFromMemory(data, size)) {
        TextBuffer* text = db.BuildXML();
        if (text) {
            // What the writer makes must read back.
            EngineDMDatabase again;
            if (!again.LoadFromMemory(text->data, (size_t)text->length)) __builtin_trap();
            delete text;
        }
    }
#else
    {
        XMLReader reader;
        if (reader.OpenMemory(data, size)) {
            while (reader.ReadNextBlock()) {}
        }
    }
    DMDatabase db;
    if (db.LoadFromMemory(data, size)) {
        TextBuffer* text = db.BuildXML();
        if (text) {
            DMDatabase again;
            if (!again.LoadFromMemory(text->data, (size_t)text->length)) __builtin_trap();
            delete text;
        }
    }
#endif
    return 0;
}
