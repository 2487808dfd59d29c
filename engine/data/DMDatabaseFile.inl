#pragma once
// Database files (see DMTemplates.h): loading XML and CSV files into a database, writing it back
// as XML, plain or scrambled. Included only by the two instance files.
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <new>
#include <vector>

#include "data/CSVArrayFile.h"
#include "data/DMTemplates.h"
#include "data/DataBase.h"
#include "data/DataReport.h"
#include "data/SaveScrambler.h"
#include "data/XMLReaderBase.h"
#include "data/XMLTextEscape.h"

template <class C>
int DMDatabaseT<C>::Load(const char* filePath) {
    SetPath(filePath);
    if (!filePath) return 0;
    size_t n = strlen(filePath);
    if (n <= 3) return 0;
    const char* ext = filePath + n - 3;
    if (filePath[n - 4] == '.') {
        if (strcasecmp(ext, "csv") == 0) return LoadCSV(filePath);
        if (strcasecmp(ext, "dat") == 0 || strcasecmp(ext, "xml") == 0) return LoadXML(filePath);
    }
    VQI_DataReport(1, "Unknown database file type '%s'. Supported formats are: .csv .xml", filePath);
    return 0;
}

template <class C>
int DMDatabaseT<C>::LoadXML(const char* filePath) {
    if constexpr (C::kEngine) {
        return static_cast<Database*>(this)->LoadXMLWithRetry(filePath);
    } else {
        Reader reader;
        if (!reader.OpenFile(filePath)) {
            VQI_DataReport(1, "XML database file '%s' not found!", filePath);
            return 0;
        }
        return ParseXML(&reader);
    }
}

template <class C>
int DMDatabaseT<C>::LoadFromMemory(const void* bytes, size_t length) {
    Reader reader;
    if (!reader.OpenMemory(bytes, length)) {
        VQI_DataReport(1, "XML database file loaded from memory is invalid!");
        return 0;
    }
    return ParseXML(&reader);
}

template <class C>
int DMDatabaseT<C>::LoadFromMemory(const vq_buffer_t* buffer) {
    if (!buffer) {
        VQI_DataReport(1, "XML database file loaded from memory is invalid!");
        return 0;
    }
    return LoadFromMemory(buffer->data, (size_t)buffer->length);
}

template <class C>
int DMDatabaseT<C>::ParseXML(Reader* reader) {
    const uint32_t started = VQ_GetTime();
    const char* doc = reader->GetDocumentName();
    int arraysRead = 0;
    int nodesRead = 0;

    XMLBlock* b = reader->ReadNextBlock();
    if (!b || !b->name || b->closing || strcmp(b->name, "root") != 0) {
        VQI_DataReport(1,
                       "DataManager: XML database needs to be contained within 'root' block (not "
                       "expecting '%s'). '%s' is invalid.",
                       b && b->name ? b->name : "null", doc);
        return 0;
    }

    for (;;) {  // in the root
        if (reader->IsAtEnd() || !reader->IsActive()) {
            VQI_DataReport(1, "DataManager: XML database needs to end with root block closing. '%s' is invalid.", doc);
            break;
        }
        b = reader->ReadNextBlock();
        if (!b) continue;
        if (b->name && b->closing && strcmp(b->name, "root") == 0) {
            if (reader->ReadNextBlock()) {
                VQI_DataReport(1, "DataManager: No blocks can exist after </root>. '%s' is invalid.", doc);
                break;
            }
            if constexpr (!C::kEngine) {
                VQI_DataPrint("%d Arrays loaded with total %d nodes from '%s' in %d msecs.", arraysRead, nodesRead,
                              path && path[0] ? path : "?", (int)(VQ_GetTime() - started));
            }
            return 1;
        }
        if (!b->name || strcmp(b->name, "array") != 0) {
            VQI_DataReport(1, "DataManager: root/array/node structure violated. '%s' is not 'array'. '%s' is invalid.",
                           b->name ? b->name : "null", doc);
            break;
        }
        if (b->closing) continue;  // a closing or self-closing array element makes no array

        Array* array = AddArray(nullptr);
        ++arraysRead;
        for (int i = 0; i < b->numPairs; ++i) {
            if (strcmp(b->keys[i], "id") == 0) {
                array->SetId(b->values[i] ? b->values[i] : "");
            } else {
                array->SetArrayValue(b->keys[i], b->values[i]);
            }
        }

        bool failed = false;
        bool backToRoot = false;
        b = nullptr;  // null: read a fresh block
        while (!failed && !backToRoot) {
            if (!b) {
                if (reader->IsAtEnd()) break;  // the root handles the missing closing tags
                b = reader->ReadNextBlock();
                if (!b) {
                    VQI_DataReport(1, "DataManager: File '%s' ends unexpectedly. Not loaded.", doc);
                    failed = true;
                    break;
                }
            }
            if (b->name && strcmp(b->name, "array") == 0) {
                if (!b->closing) {
                    VQI_DataReport(1, "DataManager: File '%s' has enclosing arrays which is not supported. Not loaded.",
                                   doc);
                    failed = true;
                } else {
                    backToRoot = true;
                }
                break;
            }
            if (!b->name || strcmp(b->name, "node") != 0) {
                VQI_DataReport(1,
                               "DataManager: in '%s' is expecting to find two types of elements inside root: "
                               "'array' and 'node'. '%s' is not one of them.",
                               doc, b->name ? b->name : "null");
                failed = true;
                break;
            }

            Node* node = new Node();
            node->parent = array;
            const char* nodeId = nullptr;
            for (int i = 0; i < b->numPairs; ++i) {
                if (strcmp(b->keys[i], "id") == 0) nodeId = b->values[i];
            }
            node->SetId(nodeId);
            node->pairs.SetCapacity(b->numPairs + 1);
            node->AppendValues(b->numPairs, b->keys, b->values);
            array->nodes.Add(node);
            ++nodesRead;
            const bool wasOpening = !b->closing;

            b = reader->ReadNextBlock();
            if (!b) {
                VQI_DataReport(1, "DataManager: error parsing file '%s' after node #%d with id '%s'.", doc, nodesRead,
                               node->id ? node->id : "null");
                failed = true;
                break;
            }
            if (!b->name && b->numPairs == 1 &&
                (strcmp(b->keys[0], "DATA") == 0 || (C::kEngine && strcmp(b->keys[0], "CDATA") == 0))) {
                node->AppendValue(b->keys[0], b->values[0]);
                reader->ReadNextBlock();  // the node's closing tag
                b = nullptr;
                continue;
            }
            if (b->name && b->closing && b->numPairs == 0 && strcmp(b->name, "node") == 0) {
                b = nullptr;
                continue;
            }
            if (wasOpening) {
                VQI_DataReport(1,
                               "DataManager: error parsing file '%s' after node #%d with id '%s'. Basic "
                               "root/array/node structure violated.",
                               doc, nodesRead, node->id ? node->id : "null");
                failed = true;
                break;
            }
            // after a self-closing node the block is the next one of the array
        }
        if (failed) break;
    }
    FreeArrays();
    return 0;
}

template <class C>
int DMDatabaseT<C>::LoadCSV(const char* filePath) {
    CSVArrayFile file;
    if (!file.Open(filePath)) return 0;
    Array* array = AddArray(nullptr);
    const int columns = file.GetNumberOfColumns();
    int nodesRead = 0;
    // Without columns a node would take no cell and the end would never come.
    while (columns > 0 && !file.IsAtEnd()) {
        Node* node = new Node();
        node->parent = array;
        node->pairs.SetCapacity(columns);
        for (int c = 0; c < columns; ++c) {
            const char* text = file.ReadCell();
            node->AppendValue(file.GetColumnName(c), text);
        }
        array->nodes.Add(node);
        ++nodesRead;
    }
    file.Close();
    VQI_DataPrint("%d CSV Arrays loaded with total %d nodes.", 1, nodesRead);
    return 1;
}

namespace dm_detail {

// Keys must start with a letter; further characters are letters, digits, '_', '-' (and '.' in
// the engine's instance). Broken keys are reported and written all the same.
inline bool IsWritableKey(const char* key, bool engine) {
    if (!key) return false;
    char c = key[0];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    for (const char* p = key + 1; *p; ++p) {
        c = *p;
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
                  (engine && c == '.');
        if (!ok) return false;
    }
    return true;
}

// Keys the instance's own reader takes; a file holding any other key would not load again at
// all, so such pairs are reported and left out.
inline bool IsReadableKey(const char* key, bool engine) {
    if (!key || !key[0]) return false;
    for (const char* p = key; *p; ++p) {
        char c = *p;
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (p != key && c >= '0' && c <= '9') || c == '_' ||
                  c == '.' || (engine && (c == '-' || c == ':'));
        if (!ok) return false;
    }
    return true;
}

// The reader keeps a whole tag in its work buffer; bytes past it are dropped, and with them the
// tag's end, which would make the whole file unreadable. Cuts the longest values until a tag of
// fixed bytes plus ' key="value"' per pair fits; caps receive the escaped bytes each value may
// use. Returns the tag's length before cutting (0 when it fits as it is).
inline size_t FitTag(size_t fixed, const std::vector<size_t>& keyLengths, const std::vector<size_t>& valueLengths,
                     size_t limit, std::vector<size_t>* caps) {
    size_t total = fixed;
    for (size_t i = 0; i < keyLengths.size(); ++i) total += 1 + keyLengths[i] + 3 + valueLengths[i];
    *caps = valueLengths;
    if (total <= limit) return 0;
    size_t excess = total - limit;
    while (excess > 0) {
        size_t longest = 0;
        for (size_t i = 1; i < caps->size(); ++i) {
            if ((*caps)[i] > (*caps)[longest]) longest = i;
        }
        if (caps->empty() || (*caps)[longest] == 0) break;  // keys alone are too long: nothing more to cut
        size_t cut = excess < (*caps)[longest] ? excess : (*caps)[longest];
        (*caps)[longest] -= cut;
        excess -= cut;
    }
    return total;
}

inline bool Put(TextBuffer* out, const char* text, size_t n) {
    if (n > 0x7FFFFFFFu) return false;
    return out->AppendBytes(text, (int32_t)n);
}

inline bool Put(TextBuffer* out, const char* text) { return Put(out, text, strlen(text)); }

}  // namespace dm_detail

template <class C>
TextBuffer* DMDatabaseT<C>::BuildXML() const {
    using dm_detail::Put;
    const int flavour = C::kEngine ? VQ_XML_ESCAPE_ENGINE : VQ_XML_ESCAPE_GAME;
    TextBuffer* out = new (std::nothrow) TextBuffer();
    if (!out) return nullptr;
    bool ok = Put(out, "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n");
    auto putPair = [&](const DMValue& v, size_t cap) {
        ok = ok && Put(out, v.key) && Put(out, "=\"") && XML_AppendEscapedValue(out, v.value, flavour, cap) &&
             Put(out, "\"");
    };
    // Room for the tag's name, its end and the blanks the reader may keep.
    const size_t kTagSlack = 16;
    std::vector<size_t> keyLengths, valueLengths, caps;
    for (int a = 0; ok && a < arrays.Count(); ++a) {
        const Array* array = arrays[a];
        keyLengths.clear();
        valueLengths.clear();
        if (array->id) {
            keyLengths.push_back(2);
            valueLengths.push_back(XML_EscapedLength(array->id, flavour));
        }
        for (int i = 0; i < array->pairs.Count(); ++i) {
            const DMValue& v = array->pairs[i];
            if (!dm_detail::IsReadableKey(v.key, C::kEngine)) continue;
            keyLengths.push_back(strlen(v.key));
            valueLengths.push_back(XML_EscapedLength(v.value, flavour));
        }
        if (size_t whole = dm_detail::FitTag(kTagSlack, keyLengths, valueLengths, C::kTextLimit, &caps)) {
            VQI_DataReport(1,
                           "DMDatabase: array '%s' is too long for the reader (%llu bytes, limit %llu); its longest "
                           "values are cut.",
                           array->id ? array->id : "", (unsigned long long)whole, (unsigned long long)C::kTextLimit);
        }
        size_t slot = 0;
        ok = Put(out, "\n\t<array");
        if (array->id) {
            ok = ok && Put(out, " id=\"") && XML_AppendEscapedValue(out, array->id, flavour, caps[slot++]) &&
                 Put(out, "\"");
        }
        for (int i = 0; ok && i < array->pairs.Count(); ++i) {
            const DMValue& v = array->pairs[i];
            if (!v.key) continue;  // a pair without key cannot be written
            if (!dm_detail::IsWritableKey(v.key, C::kEngine)) {
                VQI_DataReport(1, "DMDatabase: invalid value key '%s'. Key names need to start with a-z or A-Z.",
                               v.key);
            }
            // The rule of the sizing above and of nodes: a key the reader refuses is left out.
            if (!dm_detail::IsReadableKey(v.key, C::kEngine)) continue;
            ok = ok && Put(out, " ");
            putPair(v, caps[slot++]);
        }
        ok = ok && Put(out, ">\n");
        for (int n = 0; ok && n < array->nodes.Count(); ++n) {
            const Node* node = array->nodes[n];
            // The element text: the last DATA (or, in the engine, CDATA) pair. It is written between
            // the tags only where the reader gives it back unchanged, otherwise as an ordinary pair.
            int textIndex = -1;
            int textForm = 0;  // 1 plain text, 2 CDATA section
            for (int i = 0; i < node->pairs.Count(); ++i) {
                const char* key = node->pairs[i].key;
                if (key && (strcmp(key, "DATA") == 0 || (C::kEngine && strcmp(key, "CDATA") == 0))) textIndex = i;
            }
            if (textIndex >= 0) {
                const char* text = node->pairs[textIndex].value;
                if (strcmp(node->pairs[textIndex].key, "CDATA") == 0) {
                    textForm = XML_TextFitsCDATA(text) ? 2 : 0;
                } else if (XML_TextFitsElement(text, C::kTextLimit)) {
                    textForm = 1;
                } else if (!C::kEngine && XML_TextFitsCDATA(text)) {
                    textForm = 2;  // the game's reader keeps CDATA text under DATA
                }
                if (!textForm) textIndex = -1;
            }
            int written = 0;
            for (int i = 0; i < node->pairs.Count(); ++i) {
                if (i != textIndex && dm_detail::IsReadableKey(node->pairs[i].key, C::kEngine)) ++written;
            }
            const int total = written + (textIndex >= 0 ? 1 : 0);
            const bool oneLine = total <= oneLineLimit;
            keyLengths.clear();
            valueLengths.clear();
            for (int i = 0; i < node->pairs.Count(); ++i) {
                if (i == textIndex || !dm_detail::IsReadableKey(node->pairs[i].key, C::kEngine)) continue;
                keyLengths.push_back(strlen(node->pairs[i].key));
                valueLengths.push_back(XML_EscapedLength(node->pairs[i].value, flavour));
            }
            if (size_t whole = dm_detail::FitTag(kTagSlack, keyLengths, valueLengths, C::kTextLimit, &caps)) {
                VQI_DataReport(
                    1,
                    "DMDatabase: node '%s' of array '%s' is too long for the reader (%llu bytes, limit %llu); "
                    "its longest values are cut.",
                    node->id ? node->id : "", array->id ? array->id : "", (unsigned long long)whole,
                    (unsigned long long)C::kTextLimit);
            }
            size_t slot = 0;
            ok = ok && Put(out, "\t\t<node ");
            int done = 0;
            for (int i = 0; ok && i < node->pairs.Count(); ++i) {
                const DMValue& v = node->pairs[i];
                if (i == textIndex || !v.key) continue;
                const bool readable = dm_detail::IsReadableKey(v.key, C::kEngine);
                if (!dm_detail::IsWritableKey(v.key, C::kEngine)) {
                    if constexpr (C::kEngine) {
                        VQI_DataReport(1,
                                       "DMDatabase: invalid value key '%s' in node '%s' of array '%s'. Key names need "
                                       "to start with a-z or A-Z.",
                                       v.key, node->id ? node->id : "", array->id ? array->id : "");
                    } else {
                        VQI_DataReport(
                            1, "DMDatabase: invalid value key '%s'. Key names need to start with a-z or A-Z.", v.key);
                    }
                }
                if (!readable) continue;
                putPair(v, caps[slot++]);
                ++done;
                if (oneLine) {
                    ok = ok && Put(out, " ");
                } else {
                    ok = ok && Put(out, done < written ? "\n\t\t " : "\n\t\t");
                }
            }
            if (textIndex >= 0) {
                const char* text = node->pairs[textIndex].value;
                if (textForm == 2) {
                    ok = ok && Put(out, "><![CDATA[") && Put(out, text ? text : "") && Put(out, "]]></node>\n");
                } else {
                    ok = ok && Put(out, ">") && Put(out, text ? text : "") && Put(out, "</node>\n");
                }
            } else if (done == 0) {
                // "<node />" right after another node reads as that node's closing tag: an empty
                // node is written opened and closed, which the reader keeps.
                ok = ok && Put(out, "></node>\n");
            } else {
                ok = ok && Put(out, "/>\n");
            }
            if (ok && !oneLine) ok = Put(out, "\n");
        }
        ok = ok && Put(out, "\t</array>\n");
    }
    ok = ok && Put(out, "</root>\n");
    if (!ok) {
        delete out;
        return nullptr;
    }
    return out;
}

template <class C>
int DMDatabaseT<C>::WriteFile(const char* filePath, int scrambled) const {
    // Everything is built in memory first: a failure here never touches the file.
    TextBuffer* text = BuildXML();
    if (!text) {
        VQI_DataReport(1, "Unable to build the text of file '%s'.", filePath ? filePath : "");
        return 0;
    }
    const void* bytes = text->data;
    size_t length = (size_t)text->length;
    uint8_t* image = nullptr;
    if (scrambled) {
        image = SaveScrambler::Scramble(text->data ? text->data : "", length, &length);
        if (!image) {
            delete text;
            VQI_DataReport(1, "Unable to build the text of file '%s'.", filePath ? filePath : "");
            return 0;
        }
        bytes = image;
    }
    int result = VQI_WriteWholeFile(filePath, bytes, length);
    if (result < 0) {
        if (filePath && (strncmp(filePath, "user://", 7) == 0 || strncmp(filePath, "res://", 6) == 0)) {
            VQI_DataReport(1, "Unable to open file '%s' for writing.", filePath);
        } else {
            VQI_DataReport(1,
                           "Unable to open file '%s' for writing. The filename needs to be absolute file system "
                           "target such as res://data/file.xml.",
                           filePath ? filePath : "(null)");
        }
    } else if (result == 0) {
        VQI_DataReport(1, "Unable to write file '%s'; the previous file is kept.", filePath);
    }
    free(image);
    delete text;
    return result > 0 ? 1 : 0;
}

template <class C>
int DMDatabaseT<C>::Save(const char* filePath, int scrambled) const {
    if (!filePath || strlen(filePath) <= 3) return 0;
    size_t n = strlen(filePath);
    if (n >= 4 && strcasecmp(filePath + n - 4, ".xml") == 0) return WriteFile(filePath, scrambled);
    VQI_DataReport(1, "Unknown database file type '%s'.\nSupported formats are: .csv .xml", filePath);
    return 0;
}
