#include "data/EngineXMLReader.h"
#include "data/XMLReader.h"

namespace {
// The work buffer holds the longest token and its terminator.
const vq_xml_reader_traits_t kEngineTraits = {EngineXMLReader::kTokenLimit + 1, 2048, 1, 1};
const vq_xml_reader_traits_t kGameTraits = {XMLReader::kTokenLimit + 1, 1024, 0, 0};
}  // namespace

EngineXMLReader::EngineXMLReader(int entities, int escapes) : XMLReaderBase(kEngineTraits, entities, escapes) {}

XMLReader::XMLReader() : XMLReaderBase(kGameTraits, 1, 1) {}
