#pragma once
// The game's XML reader: tokens up to 32,767 bytes, 1024 pairs per element, scrambled images
// decoded from files only, no byte-order mark, backslash escapes always on and only the entities
// "&quot;" and "&amp;" in values, CDATA recognised everywhere and kept under the key "DATA".
#include "data/XMLReaderBase.h"

class XMLReader : public XMLReaderBase {
public:
    // Longest token (a whole tag or a run of element text) the reader takes; writers of files it
    // reads keep every tag within it.
    static constexpr int kTokenLimit = 32767;

    XMLReader();
    // Frees the document name.
    void ReleaseName() { SetName(nullptr); }
};
