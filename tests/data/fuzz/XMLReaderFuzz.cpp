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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#if VQ_FUZZ_ENGINE
  {
    EngineXMLReader reader(size & 1, (size >> 1) & 1);
    if (reader.OpenMemory(data, size)) {
      while (reader.ReadNextBlock()) {
      }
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
      while (reader.ReadNextBlock()) {
      }
    }
  }
  DMDatabase db;
  if (db.LoadFromMemory(data, size)) {
    TextBuffer* text = db.BuildXML();
    if (text) {
      // The game's reader takes a CDATA opener even inside a quoted value, so only texts
      // without one are sure to come back.
      bool opener = false;
      for (int a = 0; a < db.GetNumberOfArrays(); ++a) {
        DMArray* array = db.GetArrayByIndex(a);
        for (int p = 0; p < array->pairs.Count(); ++p) opener |= array->pairs[p].value && strstr(array->pairs[p].value, "![CDATA[");
        if (array->id && strstr(array->id, "![CDATA[")) opener = true;
        for (int n = 0; n < array->GetNumberOfNodes(); ++n) {
          DMNode* node = array->GetNodeByIndex(n);
          for (int p = 0; p < node->pairs.Count(); ++p) opener |= node->pairs[p].value && strstr(node->pairs[p].value, "![CDATA[");
        }
      }
      DMDatabase again;
      if (!opener && !again.LoadFromMemory(text->data, (size_t)text->length)) __builtin_trap();
      delete text;
    }
  }
#endif
  return 0;
}
