#pragma once
// The one tokenizer and block reader behind EngineXMLReader and XMLReader. The document is held
// whole in memory and read once from front to back; each ReadNextBlock hands out one element tag
// (name and key/value pairs) or one run of element text. The two readers differ only in the
// limits and switches of vq_xml_reader_traits_t.
#include <stddef.h>
#include <stdint.h>

// Largest document (and decompressed image) a reader accepts; bigger files are refused before
// anything is allocated for them.
#define VQ_XML_MAX_DOCUMENT_SIZE (256u * 1024u * 1024u)

struct vq_xml_reader_traits_t {
    int workBufferSize;           // longest token + 1
    int pairLimit;                // pairs per element
    uint8_t engine;               // engine flavour: BOM, compressed images, CDATA key, key characters
    uint8_t scrambledFromMemory;  // memory documents in the scrambled form are decoded too
};

struct XMLBlock {
    char* name;  // element name, null for a text block
    int numPairs;
    char** keys;      // pairLimit entries
    char** values;    // pairLimit entries
    uint8_t closing;  // 1 for </name> and <name .../>
};

class XMLReaderBase {
public:
    ~XMLReaderBase();

    // 1 on success, 0 on failure. The file is read whole through the file-system service.
    int OpenFile(const char* path);
    // Takes a copy of the bytes; 3 bytes or fewer fail without a message.
    int OpenMemory(const void* bytes, size_t length);
    // The next block, or null at the end, after an error or while inactive. Valid until the next
    // call.
    XMLBlock* ReadNextBlock();
    int IsAtEnd() const { return m_position >= m_length; }

    const char* GetDocumentName() const { return m_name ? m_name : ""; }
    // Whether the last text block came from a CDATA section.
    int LastTextWasCDATA() const { return m_tokenIsCDATA; }
    // The key the reader gives a text block read from a CDATA section.
    const char* CDATAKey() const { return m_traits.engine ? "CDATA" : "DATA"; }
    int IsActive() const { return m_active; }

protected:
    XMLReaderBase(const vq_xml_reader_traits_t& traits, int entities, int escapes);

    void SetName(const char* name);
    void DropDocument();

    // Fails without a message when the image cannot be decoded.
    int DecodeImage(int fromFile);
    int CheckProlog();

    // Tokenizer: the next token, terminated, or null.
    char* NextToken();
    void ReportError(const char* reason, int character);
    int AppendDropping(char c);  // 0 when the byte was dropped
    int IsKeyChar(char c, int first) const;
    void DecodeValue(char* value);

    vq_xml_reader_traits_t m_traits;
    char* m_name;
    uint8_t m_entities;  // decode XML entities in values
    uint8_t m_escapes;   // decode backslash pairs in values (and let \" stay inside a value)
    uint64_t m_length;
    uint64_t m_position;
    XMLBlock m_block;
    char* m_work;
    int m_outLength;
    char* m_text;
    uint8_t m_active;
    uint8_t m_tokenIsCDATA;
    uint8_t m_tooManyReported;  // "Too many blocks" is said once per document
};
