#include "data/EngineXMLReader.h"
#include "data/XMLReader.h"

namespace {
const vq_xml_reader_traits_t kEngineTraits = {131072, 2048, 1, 1};
const vq_xml_reader_traits_t kGameTraits = {32768, 1024, 0, 0};
}  // namespace

EngineXMLReader::EngineXMLReader(int entities, int escapes) : XMLReaderBase(kEngineTraits, entities, escapes) {}

XMLReader::XMLReader() : XMLReaderBase(kGameTraits, 1, 1) {}
