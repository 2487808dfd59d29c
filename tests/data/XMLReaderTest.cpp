/*
 * Runs the engine's and the game's XML readers over the same kinds of documents and pins where
 * they agree and where they differ. Most tests build a document from the declaration line plus a
 * body, open it from memory through Parse and compare the copied blocks; ReportCapture collects
 * the messages issued meanwhile. A refused prolog makes opening fail, while a syntax error shows
 * up only during reading and ends it. The differences cover byte order marks, key characters,
 * value decoding, CDATA, size limits and packed input, so a change in shared parsing code has to
 * hold for both readers.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DataTestSupport.h"
#include "data/EngineXMLReader.h"
#include "data/SaveScrambler.h"
#include "data/XMLReader.h"

namespace {

const char kDecl[] = "<?xml version=\"1.0\"?>\n";

enum Kind { ENGINE, GAME };

std::unique_ptr<XMLReaderBase> MakeReader(Kind kind) {
    if (kind == ENGINE) return std::unique_ptr<XMLReaderBase>(new EngineXMLReader(1, 0));
    return std::unique_ptr<XMLReaderBase>(new XMLReader());
}

// One read block copied out of the reader.
struct Block {
    std::string name;  // "" for a text block
    bool text = false;
    bool closing = false;
    std::vector<std::pair<std::string, std::string>> pairs;
};

std::vector<Block> ReadAll(XMLReaderBase& r) {
    std::vector<Block> out;
    // Null means either the end of the document or a parse error, so the blocks read before an
    // error are still returned.
    while (XMLBlock* b = r.ReadNextBlock()) {
        Block x;
        x.text = b->name == nullptr;
        x.name = b->name ? b->name : "";
        x.closing = b->closing != 0;
        for (int i = 0; i < b->numPairs; ++i) x.pairs.emplace_back(b->keys[i], b->values[i]);
        out.push_back(x);
    }
    return out;
}

// An empty result is ambiguous: opening may have failed, or reading may have stopped at the first
// block. Tests that care about the difference open the reader themselves or look at the reports.
std::vector<Block> Parse(Kind kind, const std::string& doc, ReportCapture* capture = nullptr) {
    auto r = MakeReader(kind);
    if (!r->OpenMemory(doc.data(), doc.size())) return {};
    return ReadAll(*r);
}

TEST(XMLReader, ReadsElementsPairsAndText) {
    for (Kind kind : {ENGINE, GAME}) {
        ReportCapture capture;
        auto blocks = Parse(
            kind, std::string(kDecl) + "<root a=\"1\">\n  <node id=\"x\" v=\"two words\"/>\n  <t>hello</t>\n</root>\n");
        // The six are root, node, t, the text, the end of t and the end of root. A self-closing
        // tag gives one block with closing set, not two, and the line breaks and indents between
        // tags give none.
        ASSERT_EQ(blocks.size(), 6u) << kind;
        EXPECT_EQ(blocks[0].name, "root");
        EXPECT_FALSE(blocks[0].closing);
        ASSERT_EQ(blocks[0].pairs.size(), 1u);
        EXPECT_EQ(blocks[0].pairs[0].second, "1");
        EXPECT_EQ(blocks[1].name, "node");
        EXPECT_TRUE(blocks[1].closing);
        ASSERT_EQ(blocks[1].pairs.size(), 2u);
        EXPECT_EQ(blocks[1].pairs[1], std::make_pair(std::string("v"), std::string("two words")));
        EXPECT_EQ(blocks[2].name, "t");
        EXPECT_TRUE(blocks[3].text);
        EXPECT_EQ(blocks[3].pairs[0], std::make_pair(std::string("DATA"), std::string("hello")));
        EXPECT_TRUE(blocks[4].closing);
        EXPECT_EQ(blocks[5].name, "root");
        EXPECT_TRUE(blocks[5].closing);
        EXPECT_TRUE(capture.reports.empty()) << capture.Reports();
    }
}

TEST(XMLReader, LooseAndCompactTagsGiveTheSameBlock) {
    for (Kind kind : {ENGINE, GAME}) {
        auto loose = Parse(kind, std::string(kDecl) + "<node\tid = \"a\"  />");
        auto tight = Parse(kind, std::string(kDecl) + "<node id=\"a\"/>");
        ASSERT_EQ(loose.size(), 1u);
        ASSERT_EQ(tight.size(), 1u);
        EXPECT_EQ(loose[0].name, "node");
        EXPECT_TRUE(loose[0].closing);
        EXPECT_EQ(loose[0].pairs, tight[0].pairs);
    }
}

TEST(XMLReader, CommentsBetweenTagsAndInsideTagsAreRemoved) {
    for (Kind kind : {ENGINE, GAME}) {
        auto blocks = Parse(kind, std::string(kDecl) + "<!-- head -->\n<root <!-- c --> a=\"1\">");
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ(blocks[0].name, "root");
        EXPECT_FALSE(blocks[0].closing);
        ASSERT_EQ(blocks[0].pairs.size(), 1u);
        EXPECT_EQ(blocks[0].pairs[0].first, "a");
    }
    // A comment inside text ends the text; what follows comes back up to and including the tag.
    auto blocks = Parse(GAME, std::string(kDecl) + "<a>one<!-- x -->two<b/>");
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[1].pairs[0].second, "one");
    EXPECT_TRUE(blocks[2].text);
    EXPECT_EQ(blocks[2].pairs[0].second, "two<b/>");
}

TEST(XMLReader, BlankTextIsDroppedOtherTextKeepsItsBlanks) {
    auto blocks = Parse(GAME, std::string(kDecl) + "<a> \t\n </a><b> x </b>");
    // The blank text in a leaves no block, so index 1 is already the end tag of a; b, its text and
    // its end tag follow.
    ASSERT_EQ(blocks.size(), 5u);
    EXPECT_EQ(blocks[1].name, "a");
    EXPECT_TRUE(blocks[3].text);
    EXPECT_EQ(blocks[3].pairs[0].second, " x ");
}

TEST(XMLReader, ByteOrderMarkIsSkippedOnlyByTheEngine) {
    std::string doc = "\xEF\xBB\xBF" + std::string(kDecl) + "<root/>";
    {
        ReportCapture capture;
        auto blocks = Parse(ENGINE, doc);
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_TRUE(capture.reports.empty());
    }
    {
        ReportCapture capture;
        XMLReader r;
        EXPECT_EQ(r.OpenMemory(doc.data(), doc.size()), 0);
        ASSERT_EQ(capture.reports.size(), 1u);
        // The byte 0xEF is reported as 239, so it must be printed as unsigned; as a signed char it
        // would come out as -17.
        EXPECT_EQ(capture.reports[0],
                  "First non-whitespace char in XML document needs to be '<'. First char in 'FromMem' is #239 "
                  "'\xEF'. Note: UTF8 BOM is not supported.\n");
    }
}

TEST(XMLReader, PrologIsChecked) {
    struct Case {
        Kind kind;
        const char* doc;
        const char* message;
    } cases[] = {
        {ENGINE, "  x<root/>",
         "First non-whitespace char in XML document needs to be '<'. First char in 'FromMem' is #120 'x'."},
        {GAME, "<root/>   ",
         "XML document needs to start with line like <?xml versions=... ?>. File 'FromMem' doesn't."},
        {ENGINE, "      \n\n",
         "XML document needs to start with line like <?xml versions=... ?>. File 'FromMem' doesn't."},
    };
    for (const Case& c : cases) {
        ReportCapture capture;
        auto r = MakeReader(c.kind);
        EXPECT_EQ(r->OpenMemory(c.doc, strlen(c.doc)), 0) << c.doc;
        ASSERT_EQ(capture.reports.size(), 1u) << c.doc;
        EXPECT_EQ(capture.reports[0], c.message);
        EXPECT_EQ(r->ReadNextBlock(), nullptr);
    }
    ReportCapture capture;
    XMLReader r;
    EXPECT_EQ(r.OpenMemory("<?x", 3), 0);  // too short to be a document: no message
    EXPECT_TRUE(capture.reports.empty());
}

TEST(XMLReader, ParseErrorsNameReasonLineAndCharacter) {
    struct Case {
        Kind kind;
        std::string body;  // after the declaration line, so its first line is line 2
        std::string expected;
    } cases[] = {
        {GAME, "<a>\n<b x=1/>",
         "Parsing error (Expecting \" character to start value definition (all values must be defined "
         "name=\"value\" with quotes).) around line 3 in XML 'FromMem'. Unexpected character '1' (31)"},
        {GAME, "<a>\n<b x=1/>", "Parsing error (Reading next block (case #2)) around line 3"},
        {ENGINE, "<a 1x=\"2\"/>", "Parsing error (Reading next block (case #1)) around line 2"},
        {GAME, "<a x-y=\"2\"/>", "Parsing error (Reading next block (case #1))"},
        {GAME, "\n\n<t>say \"hi\".</t>",
         "Parsing error (Unexpected character after value definition.) around line 4 in XML 'FromMem'. "
         "Unexpected character '.' (2e)"},
        {ENGINE, "<a>b > c</a>", "Parsing error (not expecting '>') around line 2"},
        {ENGINE, "<>", "Parsing error (not expecting '<' yet)"},
        {GAME, "< <a>", "Parsing error (not expecting another '<')"},
        {ENGINE, "<!-- a <!-- b --> -->", "Parsing error (New comment block start within a comment block.)"},
        {GAME, "<a><!-- never closed", "Parsing error (Comment block not ended properly.)"},
        {ENGINE, "<a><![CDATA[ open", "Parsing error ('![CDATA[' does not end with ']]>' pattern.)"},
    };
    for (const Case& c : cases) {
        ReportCapture capture;
        auto r = MakeReader(c.kind);
        std::string doc = std::string(kDecl) + c.body;
        // Opening checks only the prolog, so these documents all open; the error appears while the
        // blocks are read.
        ASSERT_EQ(r->OpenMemory(doc.data(), doc.size()), 1);
        ReadAll(*r);
        EXPECT_TRUE(capture.Has(c.expected)) << "expected: " << c.expected << "\ngot: " << capture.Reports();
        // An error moves the reader to its end state. Without that, a caller looping until null
        // could go on from the middle of a broken tag.
        EXPECT_TRUE(r->IsAtEnd());
        EXPECT_EQ(r->ReadNextBlock(), nullptr);
    }
}

TEST(XMLReader, ErrorReportQuotesTheDocumentFromTheReadPosition) {
    ReportCapture capture;
    std::string doc = std::string(kDecl) + "<a>\n<b>\n<c x=y z=\"1\"/>";
    XMLReader r;
    ASSERT_EQ(r.OpenMemory(doc.data(), doc.size()), 1);
    ReadAll(r);
    ASSERT_GE(capture.reports.size(), 1u);
    EXPECT_NE(capture.reports[0].find("around line 4 in XML 'FromMem'. Unexpected character 'y' (79) at:\n'"),
              std::string::npos)
        << capture.reports[0];
}

TEST(XMLReader, KeyCharactersDifferPerReader) {
    // The engine takes '.', '-' and ':' inside a key. The game's reader refuses this tag but
    // accepts '.', '_' and digits after the first character, as the last check shows.
    std::string doc = std::string(kDecl) + "<a b.c=\"1\" d-e=\"2\" f:g=\"3\"/>";
    auto engine = Parse(ENGINE, doc);
    ASSERT_EQ(engine.size(), 1u);
    EXPECT_EQ(engine[0].pairs.size(), 3u);
    ReportCapture capture;
    EXPECT_TRUE(Parse(GAME, doc).empty());
    EXPECT_TRUE(capture.Has("Reading next block (case #1)"));
    EXPECT_EQ(Parse(GAME, std::string(kDecl) + "<a b.c=\"1\" _d9=\"2\"/>")[0].pairs.size(), 2u);
}

TEST(XMLReader, ValueDecodingPerReader) {
    struct Case {
        Kind kind;
        const char* raw;  // between the quotes
        std::string value;
    } cases[] = {
        // The game's reader: backslash pairs first, then "&quot;", then "&amp;".
        {GAME, "\\\"&quot;&amp;amp;", "\"\"&amp;"},
        {GAME, "a\\nb\\tc\\\\d\\qe", "a\nb\tc\\de"},
        {GAME, "&lt;&#65;", "&lt;&#65;"},
        // The engine's data-manager reader: every entity in one pass, backslashes are plain.
        {ENGINE, "&amp;quot;&lt;&gt;&apos;", "&quot;<>'"},
        {ENGINE, "&#65;&#0;B&unknown;", "AB&unknown;"},
        {ENGINE, "x&#66", "x"},
        {ENGINE, "c:\\dir\\n", "c:\\dir\\n"},
    };
    for (const Case& c : cases) {
        std::string doc = std::string(kDecl) + "<a v=\"" + c.raw + "\"/>";
        auto blocks = Parse(c.kind, doc);
        ASSERT_EQ(blocks.size(), 1u) << c.raw;
        ASSERT_EQ(blocks[0].pairs.size(), 1u) << c.raw;
        EXPECT_EQ(blocks[0].pairs[0].second, c.value) << c.raw;
    }
}

TEST(XMLReader, BackslashQuoteStaysInsideAGameValue) {
    // The value contains escaped quotes, and w follows it to show that the value ends at the
    // unescaped quote: two pairs, not one long or broken one.
    auto blocks = Parse(GAME, std::string(kDecl) + "<a v=\"say \\\"hi\\\"\" w=\"x\"/>");
    ASSERT_EQ(blocks.size(), 1u);
    ASSERT_EQ(blocks[0].pairs.size(), 2u);
    EXPECT_EQ(blocks[0].pairs[0].second, "say \"hi\"");
}

TEST(XMLReader, CDATAPerReader) {
    std::string doc = std::string(kDecl) + "<a><![CDATA[x<y]]></a>";
    auto engine = Parse(ENGINE, doc);
    auto game = Parse(GAME, doc);
    ASSERT_EQ(engine.size(), 3u);
    ASSERT_EQ(game.size(), 3u);
    // The engine names the section CDATA while the game's reader uses DATA, the key it also gives
    // plain text. Code that looks up the content by key has to know which reader produced the
    // block.
    EXPECT_EQ(engine[1].pairs[0], std::make_pair(std::string("CDATA"), std::string("x<y")));
    EXPECT_EQ(game[1].pairs[0], std::make_pair(std::string("DATA"), std::string("x<y")));

    // Inside a quoted value only the game's reader sees a CDATA section.
    std::string quoted = std::string(kDecl) + "<a v=\"![CDATA[q]]>\"/>";
    auto e = Parse(ENGINE, quoted);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].pairs[0].second, "![CDATA[q]]>");
    auto g = Parse(GAME, quoted);
    ASSERT_GE(g.size(), 1u);
    // For the game's reader the section takes over from the tag around it: the first block is the
    // text "q", not the element a.
    EXPECT_TRUE(g[0].text);
    EXPECT_EQ(g[0].pairs[0].second, "q");

    // CDATA content that begins with '<' is read as a tag.
    auto tag = Parse(ENGINE, std::string(kDecl) + "<![CDATA[<b>]]>");
    ASSERT_EQ(tag.size(), 1u);
    EXPECT_EQ(tag[0].name, "b");
}

TEST(XMLReader, LongTextOverrunsOnlyTheGameBuffer) {
    // 40000 characters fit the engine's buffer but not the game's. There the start tag is returned
    // first, then the overrun ends reading, which leaves one block.
    std::string doc = std::string(kDecl) + "<a>" + std::string(40000, 'x') + "</a>";
    auto engine = Parse(ENGINE, doc);
    ASSERT_EQ(engine.size(), 3u);
    EXPECT_EQ(engine[1].pairs[0].second.size(), 40000u);
    ReportCapture capture;
    auto game = Parse(GAME, doc);
    EXPECT_EQ(game.size(), 1u);
    EXPECT_TRUE(capture.Has("Parsing error (buffer overrun)"));
}

TEST(XMLReader, PairLimitIsReportedAtTheLastSlot) {
    struct Case {
        Kind kind;
        int pairs;
        bool reported;
        // The report comes when the last slot is filled, not when a pair is turned away: 1024
        // pairs are all kept and still reported, while 1100 are cut to 1024. The tag itself is
        // returned in each case.
        int kept;
    } cases[] = {{GAME, 1023, false, 1023},
                 {GAME, 1024, true, 1024},
                 {GAME, 1100, true, 1024},
                 {ENGINE, 2047, false, 2047},
                 {ENGINE, 2048, true, 2048}};
    for (const Case& c : cases) {
        std::string doc = std::string(kDecl) + "<a";
        for (int i = 0; i < c.pairs; ++i) doc += " k" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
        doc += "/>";
        ReportCapture capture;
        auto blocks = Parse(c.kind, doc);
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ((int)blocks[0].pairs.size(), c.kept);
        std::string limit = c.kind == GAME ? "1024" : "2048";
        EXPECT_EQ(capture.Has("Too many blocks (" + limit + " limit) in object 'a' in xml 'FromMem'."), c.reported)
            << c.pairs;
    }
}

TEST(XMLReader, DocumentTypeLineIsAText) {
    auto blocks = Parse(ENGINE, std::string(kDecl) + "<!DOCTYPE x><r/>");
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_TRUE(blocks[0].text);
    // The value keeps its angle brackets, unlike ordinary tags, whose block holds only the name
    // and pairs.
    EXPECT_EQ(blocks[0].pairs[0].second, "<!DOCTYPE x>");
}

TEST(XMLReader, ScrambledMemoryImageIsDecodedOnlyByTheEngine) {
    std::string doc = std::string(kDecl) + "<root/>";
    size_t n = 0;
    uint8_t* image = SaveScrambler::Scramble(doc.data(), doc.size(), &n);
    ASSERT_NE(image, nullptr);
    EngineXMLReader engine;
    EXPECT_EQ(engine.OpenMemory(image, n), 1);
    auto blocks = ReadAll(engine);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].name, "root");
    ReportCapture capture;
    XMLReader game;
    EXPECT_EQ(game.OpenMemory(image, n), 0);  // read as text: the key is not '<'
    // Offset 30 is payload byte 8 after the 22-byte header. Flipping its lowest bit changes the
    // byte by 1 and the checksum by 8.
    image[30] ^= 1;                           // damaged: refused as a whole, without a message
    // A fresh capture starts empty, so the game reader's report above cannot be mistaken for one
    // from the engine.
    ReportCapture quiet;
    EXPECT_EQ(engine.OpenMemory(image, n), 0);
    EXPECT_TRUE(quiet.reports.empty());
    free(image);
}

TEST(XMLReader, ReopeningReplacesTheDocument) {
    EngineXMLReader r;
    std::string a = std::string(kDecl) + "<a/>";
    std::string b = std::string(kDecl) + "<b/>";
    ASSERT_EQ(r.OpenMemory(a.data(), a.size()), 1);
    ASSERT_EQ(r.OpenMemory(b.data(), b.size()), 1);
    // The first document was opened but never read; none of its blocks may turn up here.
    auto blocks = ReadAll(r);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].name, "b");
}

}  // namespace

#include "core/CoreServices.h"

namespace {

TEST(XMLReader, CompressedImageIsOpenedOnlyByTheEngine) {
    std::string doc = std::string(kDecl) + "<root><x a=\"1\"/></root>";
    // The packed buffer has to outlive the copies made from it below and is released with its own
    // function, not with free.
    vq_buffer_t* packed = VQ_CompressByteBuffer(doc.data(), (uint32_t)doc.size());
    ASSERT_NE(packed, nullptr);
    EngineXMLReader engine;
    ASSERT_EQ(engine.OpenMemory(packed->data, packed->length), 1);
    auto blocks = ReadAll(engine);
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[1].name, "x");
    {
        ReportCapture capture;
        XMLReader game;
        EXPECT_EQ(game.OpenMemory(packed->data, packed->length), 0);
        EXPECT_TRUE(capture.Has("First char in 'FromMem' is #79 'O'"));
    }
    // A stored size past the document limit is not believed: nothing is inflated.
    std::vector<uint8_t> huge(packed->data, packed->data + packed->length);
    // Read little-endian, bytes 4 to 7 now give 0x7FFFFFFF, the largest positive signed 32-bit
    // value. The image is then treated as plain text and fails on its first character, 'O', just
    // as it does in the game's reader.
    huge[4] = huge[5] = huge[6] = 0xFF;
    huge[7] = 0x7F;
    ReportCapture capture;
    EXPECT_EQ(engine.OpenMemory(huge.data(), huge.size()), 0);
    EXPECT_TRUE(capture.Has("First char in 'FromMem' is #79 'O'"));
    VQ_FreeByteBuffer(packed);
}

TEST(XMLReader, FilesAreReadWholeAndBounded) {
    TempDataFolder folder;
    folder.Write("a.xml", std::string(kDecl) + "<root/>");
    XMLReader game;
    ASSERT_EQ(game.OpenFile(folder.Virtual("a.xml").c_str()), 1);
    EXPECT_STREQ(game.GetDocumentName(), "user://a.xml");
    EXPECT_STREQ(game.ReadNextBlock()->name, "root");
    EXPECT_EQ(game.OpenFile(""), 0);
    EXPECT_EQ(game.OpenFile(folder.Virtual("missing.xml").c_str()), 0);
    // Releasing the name leaves an empty string rather than null, so it can still be printed or
    // compared.
    game.ReleaseName();
    EXPECT_STREQ(game.GetDocumentName(), "");

    // A file past the document limit is refused before anything is allocated for it (sparse).
    folder.Write("huge.xml", "");
    // The file must exist before truncate can grow it. One byte over the limit is the smallest
    // size that has to be refused, and no data is written to reach it.
    ASSERT_EQ(truncate(folder.Native("huge.xml").c_str(), (off_t)VQ_XML_MAX_DOCUMENT_SIZE + 1), 0);
    ReportCapture capture;
    EngineXMLReader engine;
    EXPECT_EQ(engine.OpenFile(folder.Virtual("huge.xml").c_str()), 0);
    EXPECT_TRUE(capture.Has("XML document 'user://huge.xml' is too large"));
}

}  // namespace
