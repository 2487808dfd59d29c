#include "data/XMLReaderBase.h"

#include <stdlib.h>
#include <string.h>

#include "data/DataBase.h"
#include "data/DataReport.h"
#include "data/SaveScrambler.h"

namespace {

const char kMissingQuoteReason[] =
    "Expecting \" character to start value definition (all values must be defined "
    "name=\"value\" with quotes).";

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Bytes the tokenizer treats specially; runs of other bytes are copied in a tight loop.
struct SpecialBytes {
    bool table[256];
    SpecialBytes() : table() {
        for (unsigned char c : {'"', '!', '<', '>', '=', ' ', '\t', '\n', '\r', '-'}) table[c] = true;
    }
};
const SpecialBytes kSpecial;

// A byte printed into a message: a zero byte would cut the message short, so it prints as
// nothing.
inline void CharText(char out[2], int c) {
    out[0] = (char)c;
    out[1] = 0;
}

uint32_t ReadU32(const uint8_t* p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

}  // namespace

XMLReaderBase::XMLReaderBase(const vq_xml_reader_traits_t& traits, int entities, int escapes)
    : m_traits(traits),
      m_name(nullptr),
      m_entities((uint8_t)(entities != 0)),
      m_escapes((uint8_t)(escapes != 0)),
      m_length(0),
      m_position(0),
      m_block(),
      m_work(nullptr),
      m_outLength(0),
      m_text(nullptr),
      m_active(0),
      m_tokenIsCDATA(0),
      m_tooManyReported(0) {
    m_work = (char*)malloc((size_t)m_traits.workBufferSize);
    m_block.keys = (char**)calloc((size_t)m_traits.pairLimit, sizeof(char*));
    m_block.values = (char**)calloc((size_t)m_traits.pairLimit, sizeof(char*));
    if (!m_block.keys || !m_block.values) {
        free(m_work);
        m_work = nullptr;  // a reader without its work buffer hands out no blocks
    }
}

XMLReaderBase::~XMLReaderBase() {
    free(m_text);
    free(m_work);
    free(m_block.keys);
    free(m_block.values);
    free(m_name);
}

void XMLReaderBase::SetName(const char* name) {
    free(m_name);
    m_name = nullptr;
    if (name) {
        size_t n = strlen(name);
        m_name = (char*)malloc(n + 1);
        if (m_name) memcpy(m_name, name, n + 1);
    }
}

void XMLReaderBase::DropDocument() {
    free(m_text);
    m_text = nullptr;
    m_length = 0;
    m_position = 0;
    m_active = 0;
    m_tooManyReported = 0;
}

int XMLReaderBase::OpenFile(const char* path) {
    DropDocument();
    if (!path || !*path) return 0;
    SetName(path);
    if (!m_work) return 0;
    vq_file_t* file = VQ_FileSystem_OpenFile(path, "rb");
    if (!file) return 0;
    uint64_t size = (uint64_t)file->size;
    if (size > VQ_XML_MAX_DOCUMENT_SIZE) {
        VQ_FileSystem_CloseFile(file);
        VQI_DataReport(1, "XML document '%s' is too large (%llu bytes, limit %u).", path, (unsigned long long)size,
                       VQ_XML_MAX_DOCUMENT_SIZE);
        return 0;
    }
    m_text = (char*)malloc((size_t)size + 1);
    if (!m_text) {
        VQ_FileSystem_CloseFile(file);
        return 0;
    }
    // The length is what was read, which may be less than the size the handle announced.
    uint64_t got = size ? (uint64_t)VQ_FileSystem_ReadFile(m_text, (uint32_t)size, file) : 0;
    VQ_FileSystem_CloseFile(file);
    if (got > size) got = 0;
    m_length = got;
    m_text[m_length] = 0;
    if (!DecodeImage(1)) return 0;
    return CheckProlog();
}

int XMLReaderBase::OpenMemory(const void* bytes, size_t length) {
    DropDocument();
    SetName("FromMem");
    if (!m_work || !bytes || length <= 3 || (uint64_t)length > VQ_XML_MAX_DOCUMENT_SIZE) return 0;
    m_text = (char*)malloc(length + 1);
    if (!m_text) return 0;
    memcpy(m_text, bytes, length);
    m_text[length] = 0;
    m_length = length;
    if (!DecodeImage(0)) return 0;
    return CheckProlog();
}

int XMLReaderBase::DecodeImage(int fromFile) {
    if (m_traits.engine && m_length > 12 && VQ_IsCompressedByteBuffer(m_text, (uint32_t)m_length)) {
        // The stored size decides the allocation, so it is bounded first.
        uint32_t unpacked = ReadU32((const uint8_t*)m_text + 4);
        if (unpacked <= VQ_XML_MAX_DOCUMENT_SIZE) {
            vq_buffer_t* buffer = VQ_DecompressByteBuffer(m_text, (uint32_t)m_length);
            if (buffer) {
                char* text = (char*)malloc((size_t)buffer->length + 1);
                if (text) {
                    if (buffer->length) memcpy(text, buffer->data, buffer->length);
                    text[buffer->length] = 0;
                    free(m_text);
                    m_text = text;
                    m_length = buffer->length;
                }
                VQ_FreeByteBuffer(buffer);
            }
        }
    }
    int scrambledAllowed = fromFile || m_traits.scrambledFromMemory;
    if (scrambledAllowed && SaveScrambler::HasTag(m_text, (size_t)m_length)) {
        size_t n = 0;
        uint8_t* plain = SaveScrambler::Unscramble(m_text, (size_t)m_length, &n);
        free(m_text);
        m_text = nullptr;
        m_length = 0;
        if (!plain) return 0;
        m_text = (char*)plain;  // Unscramble terminates its result
        m_length = n;
    }
    return 1;
}

int XMLReaderBase::CheckProlog() {
    const uint8_t* t = (const uint8_t*)m_text;
    uint64_t i = 0;
    if (m_traits.engine && m_length > 2 && t[0] == 0xEF && t[1] == 0xBB && t[2] == 0xBF) i = 3;
    if (m_length >= 2) {
        for (; i + 1 < m_length; ++i) {
            if (IsBlank((char)t[i])) continue;
            if (t[i] != '<') {
                char ch[2];
                CharText(ch, t[i]);
                if (m_traits.engine) {
                    VQI_DataReport(1,
                                   "First non-whitespace char in XML document needs to be '<'. First "
                                   "char in '%s' is #%d '%s'.",
                                   GetDocumentName(), (int)t[i], ch);
                } else {
                    VQI_DataReport(1,
                                   "First non-whitespace char in XML document needs to be '<'. First "
                                   "char in '%s' is #%d '%s'. Note: UTF8 BOM is not supported.\n",
                                   GetDocumentName(), (int)t[i], ch);
                }
                return 0;
            }
            for (uint64_t j = i + 2; j + 1 < m_length; ++j) {
                if (t[j] == '?' && t[j + 1] == '>') {
                    m_position = j + 2;
                    m_active = 1;
                    return 1;
                }
            }
            break;
        }
    }
    VQI_DataReport(1,
                   "XML document needs to start with line like <?xml versions=... ?>. File '%s' "
                   "doesn't.",
                   GetDocumentName());
    return 0;
}

void XMLReaderBase::ReportError(const char* reason, int character) {
    uint64_t pos = m_position < m_length ? m_position : m_length;
    int line = 1;
    for (uint64_t i = 0; i < pos; ++i) {
        if (m_text[i] == '\n') ++line;
    }
    char snippet[256];
    uint64_t from = pos > 0 ? pos - 1 : 0;
    size_t n = 0;
    while (n < 254 && from + n < m_length && m_text[from + n]) {
        snippet[n] = m_text[from + n];
        ++n;
    }
    snippet[n] = 0;
    char ch[2];
    CharText(ch, character & 0xFF);
    VQI_DataReport(1, "Parsing error (%s) around line %d in XML '%s'. Unexpected character '%s' (%x) at:\n'%s'", reason,
                   line, GetDocumentName(), ch, (unsigned)(character & 0xFF), snippet);
    m_active = 0;
    m_position = m_length;
}

char* XMLReaderBase::NextToken() {
    char* const doc = m_text;
    char* const out = m_work;
    const uint64_t length = m_length;
    const int last = m_traits.workBufferSize - 1;  // room for the terminator
    const bool escapes = m_escapes != 0;
    const bool cdataWhenQuoted = !m_traits.engine;
    bool quoted = false;
    bool inTag = false;
    int n = 0;
    m_tokenIsCDATA = 0;

    while (m_position < length) {
        // Fast runs of ordinary bytes. Not after a '-', which may complete a comment opener.
        if (!quoted && (n == 0 || out[n - 1] != '-')) {
            uint64_t p = m_position;
            int room = last - n;
            while (p < length && room > 0 && !kSpecial.table[(unsigned char)doc[p]]) {
                out[n++] = doc[p++];
                --room;
            }
            m_position = p;
            if (p >= length) break;
        } else if (quoted) {
            uint64_t p = m_position;
            int room = last - n;
            while (p < length && doc[p] != '"' && (doc[p] != '!' || !cdataWhenQuoted)) {
                if (room > 0) {
                    out[n++] = doc[p];
                    --room;
                }
                ++p;
            }
            m_position = p;
            if (p >= length) break;
        }
        char c = doc[m_position++];

        if (c == '!' && (!quoted || cdataWhenQuoted) && length - (m_position - 1) >= 8 &&
            memcmp(doc + m_position - 1, "![CDATA[", 8) == 0) {
            char* start = doc + m_position + 7;
            char* end = (char*)memmem(start, (size_t)(doc + length - start), "]]>", 3);
            if (!end) {
                ReportError("'![CDATA[' does not end with ']]>' pattern.", ' ');
                return nullptr;
            }
            *end = 0;
            m_position = (uint64_t)(end - doc) + 3;
            m_tokenIsCDATA = 1;
            return start;
        }

        if (quoted) {
            if (c == '"' && !(escapes && n >= 1 && out[n - 1] == '\\' && (n < 2 || out[n - 2] != '\\'))) {
                quoted = false;
                char next = doc[m_position];  // the document is terminated, so this is safe at the end
                if (!(next == '/' || next == '>' || next == '?' || IsBlank(next))) {
                    ReportError("Unexpected character after value definition.", (unsigned char)next);
                    return nullptr;
                }
            }
            if (n < last) out[n++] = c;
            continue;
        }

        if (c == '"') {
            quoted = true;
            if (n < last) {
                out[n++] = c;
            } else if (!inTag) {
                ReportError("buffer overrun", ' ');
                return nullptr;
            }
            continue;
        }

        if (inTag) {
            if (c == '\t' || c == '\n' || c == '\r') c = ' ';
            if (c == ' ' && (n == 0 || out[n - 1] == ' ' || out[n - 1] == '<' || out[n - 1] == '=')) {
                continue;
            }
            if (n > 0 && out[n - 1] == '<') {
                if (c == '>') {
                    ReportError("not expecting '<' yet", '>');
                    return nullptr;
                }
                if (c == '<') {
                    ReportError("not expecting another '<'", '<');
                    return nullptr;
                }
            }
            if (c == '>') {
                if (n >= 2 && out[n - 2] == ' ' && out[n - 1] == '/') {
                    out[n - 2] = '/';
                    out[n - 1] = '>';
                } else if (n >= 1 && out[n - 1] == ' ') {
                    out[n - 1] = '>';
                } else if (n < last) {
                    out[n++] = '>';
                }
                out[n] = 0;
                return out;
            }
            if (n >= 4 && out[n - 1] == '-' && out[n - 2] == '-' && out[n - 3] == '!' && out[n - 4] == '<') {
                // A comment: skip to its end; it may stand between tags and inside a tag.
                uint64_t p = m_position >= 2 ? m_position - 2 : 0;
                bool closed = false;
                for (; p + 2 < length; ++p) {
                    if (doc[p] == '<' && doc[p + 1] == '!' && doc[p + 2] == '-') {
                        m_position = p + 1;
                        ReportError("New comment block start within a comment block.", '<');
                        return nullptr;
                    }
                    if (doc[p] == '-' && doc[p + 1] == '-' && doc[p + 2] == '>') {
                        closed = true;
                        break;
                    }
                }
                if (!closed) {
                    m_position = length;
                    ReportError("Comment block not ended properly.", ' ');
                    return nullptr;
                }
                m_position = p + 3;
                n -= 4;
                continue;
            }
            if (c == '=' && n > 0 && out[n - 1] == ' ') {
                out[n - 1] = '=';
                continue;
            }
            if (n < last) out[n++] = c;
            continue;
        }

        // Element text.
        if (c == '<') {
            bool blank = true;
            for (int i = 0; i < n; ++i) {
                if (!IsBlank(out[i])) {
                    blank = false;
                    break;
                }
            }
            if (!blank) {
                --m_position;  // the '<' starts the next token
                out[n] = 0;
                return out;
            }
            n = 0;
            inTag = true;
            out[n++] = '<';
            continue;
        }
        if (c == '>') {
            ReportError("not expecting '>'", '>');
            return nullptr;
        }
        if (n >= last) {
            ReportError("buffer overrun", ' ');
            return nullptr;
        }
        out[n++] = c;
    }
    return nullptr;  // the document ended inside a token: it is dropped
}

int XMLReaderBase::IsKeyChar(char c, int first) const {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return 1;
    if (c >= '0' && c <= '9') return !first;
    if (c == '_' || c == '.') return 1;
    if (m_traits.engine && (c == '-' || c == ':')) return 1;
    return 0;
}

void XMLReaderBase::DecodeValue(char* value) {
    if (m_escapes && strchr(value, '\\')) {
        char* r = value;
        char* w = value;
        while (*r) {
            if (*r != '\\') {
                *w++ = *r++;
                continue;
            }
            char e = r[1];
            if (e == 0) break;
            if (e == '"')
                *w++ = '"';
            else if (e == '\\')
                *w++ = '\\';
            else if (e == 'n')
                *w++ = '\n';
            else if (e == 'r')
                *w++ = '\r';
            else if (e == 't')
                *w++ = '\t';
            r += 2;  // any other escaped character is dropped with its backslash
        }
        *w = 0;
    }
    if (!m_entities || !strchr(value, '&')) return;
    if (!m_traits.engine) {
        // Two whole passes in this order: "&amp;quot;" ends as the text "&quot;".
        static const char* const kFrom[2] = {"&quot;", "&amp;"};
        static const char kTo[2] = {'"', '&'};
        for (int k = 0; k < 2; ++k) {
            size_t len = strlen(kFrom[k]);
            char* r = value;
            char* w = value;
            while (*r) {
                if (*r == '&' && strncmp(r, kFrom[k], len) == 0) {
                    *w++ = kTo[k];
                    r += len;
                } else {
                    *w++ = *r++;
                }
            }
            *w = 0;
        }
        return;
    }
    static const struct {
        const char* name;
        size_t length;
        char c;
    } kEntities[5] = {{"&amp;", 5, '&'}, {"&lt;", 4, '<'}, {"&gt;", 4, '>'}, {"&quot;", 6, '"'}, {"&apos;", 6, '\''}};
    char* r = value;
    char* w = value;
    while (*r) {
        if (*r != '&') {
            *w++ = *r++;
            continue;
        }
        bool done = false;
        for (const auto& e : kEntities) {
            if (strncmp(r, e.name, e.length) == 0) {
                *w++ = e.c;
                r += e.length;
                done = true;
                break;
            }
        }
        if (done) continue;
        if (r[1] == '#') {
            const char* d = r + 2;
            unsigned number = 0;
            while (*d >= '0' && *d <= '9') {
                number = (number * 10u + (unsigned)(*d - '0')) & 0xFFFFu;  // only the low byte is used
                ++d;
            }
            if (*d != ';') break;  // a reference without its semicolon ends the value
            if (number & 0xFF) *w++ = (char)(number & 0xFF);
            r = (char*)d + 1;
            continue;
        }
        *w++ = *r++;
    }
    *w = 0;
}

XMLBlock* XMLReaderBase::ReadNextBlock() {
    if (!m_work || !m_active || m_position >= m_length) return nullptr;
    char* token = NextToken();
    if (!token) return nullptr;
    XMLBlock& b = m_block;
    b.name = nullptr;
    b.numPairs = 0;
    b.closing = 0;

    if (token[0] != '<' || token[1] == '!') {
        bool cdata = m_tokenIsCDATA && token[0] != '<';
        b.keys[0] = (char*)(cdata ? CDATAKey() : "DATA");
        b.values[0] = token;
        b.numPairs = 1;
        return &b;
    }

    char* p = token + 1;
    if (*p == '/') {
        b.closing = 1;
        ++p;
    }
    b.name = p;
    while (*p && *p != ' ' && *p != '>') ++p;
    if (*p != ' ') {
        if (*p == '>') {
            if (p > b.name && p[-1] == '/') {
                b.closing = 1;
                p[-1] = 0;
            }
            *p = 0;
        }
        return &b;
    }
    *p++ = 0;

    for (;;) {
        char* key = p;
        char* eq = strchr(p, '=');
        if (!eq) {
            ReportError("Reading next block (case #1)", 0);
            return nullptr;
        }
        for (char* q = key; q < eq; ++q) {
            if (!IsKeyChar(*q, q == key)) {
                ReportError("Reading next block (case #1)", 0);
                return nullptr;
            }
        }
        *eq = 0;
        if (eq[1] != '"') {
            ReportError(kMissingQuoteReason, (unsigned char)eq[1]);
            ReportError("Reading next block (case #2)", 0);
            return nullptr;
        }
        char* value = eq + 2;
        char* q = value;
        // value - 1 is the opening quote and value - 2 the '=', so both look-backs stay inside.
        while (*q && !(*q == '"' && !(m_escapes && q[-1] == '\\' && q[-2] != '\\'))) ++q;
        bool ended = *q == 0;
        char after = ended ? 0 : q[1];
        char after2 = (ended || after == 0) ? 0 : q[2];
        *q = 0;
        DecodeValue(value);
        int index = b.numPairs;
        if (index >= m_traits.pairLimit - 1 && !m_tooManyReported) {
            m_tooManyReported = 1;
            VQI_DataReport(1, "Too many blocks (%d limit) in object '%s' in xml '%s'.", m_traits.pairLimit, b.name,
                           GetDocumentName());
        }
        if (index < m_traits.pairLimit) {  // pairs beyond the tables are dropped
            b.keys[index] = key;
            b.values[index] = value;
            b.numPairs = index + 1;
        }
        if (ended || after == 0 || after == '>') return &b;
        if (after == '/' && after2 == '>') {
            b.closing = 1;
            return &b;
        }
        if (after != ' ') return &b;
        p = q + 2;
    }
}
