// Shared set-up of the bitmap and image tests: the recording renderer with the front end
// started, a res:// folder of the test's own (also the only search path) and user:// for
// saves, and helpers for fixture files and pixel buffers.
#pragma once

#include <string>
#include <vector>

#include "GraphicsTestSupport.h"
#include "RecordingRenderer.h"
#include "graphics/Bitmaps.h"

typedef std::vector<uint8_t> Bytes;

// A fixture of tests/fixtures/images.
Bytes Fixture(const std::string& name);
bool ReadHostBytes(const std::string& path, Bytes* out);
// An 18-byte TGA header (little-endian fields) followed by `pixels`.
Bytes MakeTga(int type, int width, int height, int depth, int descriptor, const Bytes& pixels = Bytes());
// A TGA (type 2, 32 bits, top to bottom) of w x h pixels of one colour (B, G, R, A bytes).
Bytes FlatTga(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);

class BitmapTest : public GraphicsTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file under res:// (folders are made).
    void Put(const std::string& name, const Bytes& bytes);
    std::string ResPath(const std::string& name) const { return res_ + "/" + name; }
    std::string UserPath(const std::string& name) const { return user_ + "/" + name; }
    // The pixels a recording texture holds.
    static const vqtest::RecordedTexture* Texture(const vq_bitmap_t* bitmap) {
        return (const vqtest::RecordedTexture*)bitmap->texture;
    }

    std::string root_, res_, user_;
};
