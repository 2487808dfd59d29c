#pragma once
// Helpers of vqmodel's tests: descriptions built in memory, and a reader of container bytes that
// checks the file layout as it goes.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ModelTool.h"

// A description: the INFO node of model "t" in "models/t", then the given arrays.
inline std::string Description(const std::string& arrays) {
    return "<?xml version=\"1.0\"?>\n<root>\n <array id=\"INFO\">\n  <node id=\"model\" name=\"t\" folder=\"models/t\" "
           "/>\n </array>\n" +
           arrays + "</root>\n";
}

// The bytes of a file of the host's file system ("" when it cannot be read).
inline std::string ReadHostFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Every line of a model reader's log that is not one of its timing prints: what it reports.
inline std::vector<std::string> ModelReports(const std::string& log) {
    std::vector<std::string> out;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line.find("loaded in") != std::string::npos ||
            line.find("Loaded model") != std::string::npos || line.find("Arrays loaded with") != std::string::npos)
            continue;
        out.push_back(line);
    }
    return out;
}

inline bool Build(const std::string& text, vqmodel::BuiltModel* model, vqmodel::Error* error) {
    return vqmodel::BuildFromSource(text.data(), text.size(), "art/t.xml", model, error);
}

// Reads values from container bytes front to back; any read past the end marks it failed.
class ByteCursor {
public:
    ByteCursor(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    uint32_t U32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= (uint32_t)Byte() << (8 * i);
        return v;
    }
    uint16_t U16() {
        const uint16_t lo = Byte();
        return (uint16_t)(lo | (Byte() << 8));
    }
    float F32() {
        const uint32_t v = U32();
        float f;
        memcpy(&f, &v, 4);
        return f;
    }
    std::string Text() {
        std::string s;
        for (uint8_t c; (c = Byte()) != 0 && !failed;) s += (char)c;
        return s;
    }
    std::vector<uint8_t> Bytes(size_t n) {
        std::vector<uint8_t> out;
        for (size_t i = 0; i < n; ++i) out.push_back(Byte());
        return out;
    }
    uint8_t Byte() {
        if (at_ >= bytes_.size()) {
            failed = true;
            return 0;
        }
        return bytes_[at_++];
    }
    bool AtEnd() const { return at_ == bytes_.size(); }
    bool failed = false;

private:
    const std::vector<uint8_t>& bytes_;
    size_t at_ = 0;
};

// The segments of a container, checking the envelope: the tag, VERSION 1, FILE_SIZE 0, each segment
// framed by SEGMENT, its block length (name + 1 + data), name, data size, data and SEGMENT_END, and
// CONTAINER_END last with nothing after it.
inline std::vector<vqmodel::Segment> ReadContainer(const std::vector<uint8_t>& bytes) {
    std::vector<vqmodel::Segment> segments;
    ByteCursor c(bytes);
    EXPECT_EQ(c.Text(), "OSTREL_CONTAINER");
    EXPECT_EQ(c.Text(), "VERSION");
    EXPECT_EQ(c.U32(), 1u);
    EXPECT_EQ(c.Text(), "FILE_SIZE");
    EXPECT_EQ(c.U32(), 0u);
    for (;;) {
        const std::string word = c.Text();
        if (word == "CONTAINER_END" || c.failed) break;
        EXPECT_EQ(word, "SEGMENT");
        const uint32_t block = c.U32();
        vqmodel::Segment s;
        s.name = c.Text();
        const uint32_t size = c.U32();
        EXPECT_EQ(block, s.name.size() + 1 + size) << s.name;
        s.data = c.Bytes(size);
        EXPECT_EQ(c.Text(), "SEGMENT_END") << s.name;
        segments.push_back(s);
    }
    EXPECT_FALSE(c.failed);
    EXPECT_TRUE(c.AtEnd());
    return segments;
}

inline const vqmodel::Segment* FindSegment(const std::vector<vqmodel::Segment>& segments, const std::string& name) {
    for (const vqmodel::Segment& s : segments)
        if (s.name == name) return &s;
    return nullptr;
}
