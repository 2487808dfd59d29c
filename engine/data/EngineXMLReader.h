#pragma once
// The engine's XML reader: prog.xml, manifests, font databases, Shader XML, leaderboard files.
// Tokens up to 131,071 bytes, 2048 pairs per element, compressed ("OStc") and scrambled images
// decoded from files and memory, a leading UTF-8 byte-order mark skipped, CDATA text under the
// key "CDATA". Entity decoding and backslash escapes are switches; the data manager reads with
// entities on and escapes off, which is also the default.
#include "data/XMLReaderBase.h"

class EngineXMLReader : public XMLReaderBase {
public:
    // Longest token (a whole tag or a run of element text) the reader takes.
    static constexpr int kTokenLimit = 131071;

    explicit EngineXMLReader(int entities = 1, int escapes = 0);
};
