// Any bytes through a reader (engine's or game's, by the first byte) and on into a database:
// no crash, no read outside the document, bounded work.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "data/DataManager.h"
#include "data/EngineDataManager.h"

#ifndef VQ_FUZZ_ENGINE
#define VQ_FUZZ_ENGINE 1
#endif

// Writing the reloaded database gives the text it was read from: nothing written was lost.
static void CheckSameText(const TextBuffer* first, TextBuffer* second) {
    if (!second) return;  // out of memory
    bool same = first->length == second->length &&
                (first->length == 0 || memcmp(first->data, second->data, (size_t)first->length) == 0);
    delete second;
    if (!same) __builtin_trap();
}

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
            // What the writer makes must read back whole: arrays, their own pairs and nodes.
            EngineDMDatabase again;
            if (!again.LoadFromMemory(text->data, (size_t)text->length)) __builtin_trap();
            CheckSameText(text, again.BuildXML());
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
            CheckSameText(text, again.BuildXML());
            delete text;
        }
    }
#endif
    return 0;
}
