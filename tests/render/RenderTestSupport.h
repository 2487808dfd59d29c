#pragma once
// Shared set-up for the model tests: a started engine base, the log read back from the console,
// a temporary res:// for model files, and a small graphics table that loads named bitmaps (with
// alpha when the name holds "alpha") and keeps vertex buffers in memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "render/Model.h"

// The graphics table of the tests, installed while a RenderFiles fixture runs.
struct FakeGraphics {
    static std::vector<std::string> loaded;  // bitmap names in load order
};

// A named segment of a container file.
struct TestSegment {
    std::string name;
    std::string bytes;
};

// A temporary folder of model files searched as docs:// (root) with developer mode off, the fake
// graphics installed and the model manager emptied afterwards.
class RenderFiles : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes a file under res://.
    void Write(const std::string& name, const std::string& text) const;
    std::string Read(const std::string& name) const;
    bool Exists(const std::string& name) const;
    // A container file under the folder, written from named segments.
    bool WriteContainer(const std::string& name, const std::vector<TestSegment>& segments) const;
    std::string root;

private:
    std::string folder_;
};

// An XML model file: INFO (version, or none for a legacy file), the given arrays and one surface
// "s" over the given positions (x, y, z each) and indices.
std::string ModelXml(const char* version, const std::string& arrays, const std::vector<float>& positions,
                     const std::vector<int>& indices, const std::string& surfaceAttributes = "material=\"m\"");

// Little-endian pieces of segment bytes.
std::string U32(uint32_t v);
std::string F32(float f);
std::string Text(const std::string& text);  // with its zero byte
