#pragma once
// The game's XML reader: tokens up to 32,767 bytes, 1024 pairs per element, scrambled images
// decoded from files only, no byte-order mark, backslash escapes always on and only the entities
// "&quot;" and "&amp;" in values, CDATA recognised everywhere and kept under the key "DATA".
#include "data/XMLReaderBase.h"

class XMLReader : public XMLReaderBase {
public:
    XMLReader();
    // Frees the document name.
    void ReleaseName() { SetName(nullptr); }
};
