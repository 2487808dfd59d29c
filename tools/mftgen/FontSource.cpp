/*
 * Lays a font's glyph images side by side in one transparent strip and writes it with an XML
 * database describing them. VQT_WriteFontSource walks the sorted codes twice: the first pass
 * measures the strip, the second writes one node per code and copies the images. Both passes must
 * skip the same blank glyphs, or the copies would not match the measured width. VQT_GlyphInkBox
 * finds the inked part of an image, on which the spacing and Y_OFFSET depend.
 */
#include "FontSource.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "filesystem/FileSystemService.h"
#include "graphics/Bitmaps.h"

namespace {

// Ink means a non-zero alpha byte, the fourth of each pixel; x must lie inside the image.
bool ColumnInked(const vq_bitmap_t& b, int32_t x) {
    for (int32_t y = 0; y < b.pixel_height; y++)
        if (b.pixels[((size_t)y * b.pixel_width + x) * 4 + 3]) return true;
    return false;
}

bool RowInked(const vq_bitmap_t& b, int32_t y) {
    for (int32_t x = 0; x < b.pixel_width; x++)
        if (b.pixels[((size_t)y * b.pixel_width + x) * 4 + 3]) return true;
    return false;
}

// Runs of inked columns in a glyph image: the generator takes that many blocks for the glyph.
int32_t ColumnBlocks(const vq_bitmap_t& b) {
    // Columns inked as 0 1 1 0 1 give 2 blocks. Parts that share columns, like the dot and stem of
    // an i, count as one.
    int32_t blocks = 0;
    bool previous = false;
    for (int32_t x = 0; x < b.pixel_width; x++) {
        bool inked = ColumnInked(b, x);
        if (inked && !previous) blocks++;
        previous = inked;
    }
    return blocks;
}

}  // namespace

VQT_InkBox VQT_GlyphInkBox(const vq_bitmap_t& b) {
    VQT_InkBox box = {0, 0, 0, 0};
    if (!b.pixels) return box;
    int32_t left = 0, right = b.pixel_width, top = 0, bottom = b.pixel_height;
    while (left < right && !ColumnInked(b, left)) left++;
    // The loops below have no bounds test of their own: they stop only because some inked pixel is
    // known to exist.
    if (left == right) return box;
    while (!ColumnInked(b, right - 1)) right--;
    while (!RowInked(b, top)) top++;
    while (!RowInked(b, bottom - 1)) bottom--;
    return VQT_InkBox{left, top, right - left, bottom - top};
}

namespace {

bool WriteText(const std::string& path, const std::string& text) {
    vq_file_t* file = VQ_FileSystem_OpenFile(path.c_str(), "wb");
    if (!file) return false;
    // A short write discards the file instead of closing it as finished.
    if (VQ_FileSystem_WriteFile(text.data(), (uint32_t)text.size(), file) != text.size()) {
        VQFileSystem::DiscardFile(file);
        return false;
    }
    return VQFileSystem::CloseFileChecked(file) != 0;
}

}  // namespace

bool VQT_WriteFontSource(const vq_font_t* font, const std::string& folder, const std::string& name,
                         std::string* error) {
    std::vector<uint32_t> codes;
    for (const auto& entry : font->glyphs->map) {
        if (entry.first >= 32 && entry.first <= 255)
            codes.push_back(entry.first);
        else
            fprintf(stderr, "vqmftgen: code %u does not fit a font database; left out\n", entry.first);
    }
    // The map's own order is not relied on; sorting makes the nodes and the strip run in the same
    // order.
    std::sort(codes.begin(), codes.end());

    // Images stand in the strip at their y offsets. The generator measures y offsets from the
    // strip's topmost inked row; Y_OFFSET (`ink_top`) puts them back.
    int32_t top = 0, bottom = 0, ink_top = 0, width = 0;
    bool any = false;
    for (uint32_t code : codes) {
        const vq_glyph_t* g = VQG_FindGlyph(font->glyphs, code);
        VQT_InkBox ink = VQT_GlyphInkBox(g->bitmap);
        if (!ink.width) continue;
        int32_t y = (int32_t)g->y_offset;
        top = any ? std::min(top, y) : y;
        // An image at y 4 whose first inked row is 1 has its ink at 5; the smallest such value
        // becomes Y_OFFSET.
        ink_top = any ? std::min(ink_top, y + ink.top) : y + ink.top;
        bottom = any ? std::max(bottom, y + g->bitmap.pixel_height) : y + g->bitmap.pixel_height;
        width += g->bitmap.pixel_width + 1;  // one transparent column between glyphs
        any = true;
    }
    if (!any) {
        *error = "the font has no glyph images for a strip";
        return false;
    }

    std::vector<uint8_t> strip((size_t)width * (bottom - top) * 4, 0);
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n  <array id=\"settings\">\n";
    xml += "    <node id=\"VERSION\" value=\"2\"/>\n";
    xml += "    <node id=\"INPUT\" bitmap=\"" + name + ".png\"/>\n";
    xml += "    <node id=\"Y_OFFSET\" value=\"" + std::to_string(ink_top) + "\"/>\n";
    xml += "  </array>\n  <array id=\"glyphs\">\n";
    int32_t x = 0;
    for (uint32_t code : codes) {
        const vq_glyph_t* g = VQG_FindGlyph(font->glyphs, code);
        const vq_bitmap_t& b = g->bitmap;
        // The generator cuts the inked columns and adds the spacing to their width.
        VQT_InkBox ink = VQT_GlyphInkBox(b);
        int32_t span = ink.width ? ColumnBlocks(b) : 0;
        // The space left after the ink: an advance of 9 with 7 inked columns gives 2, and an
        // advance of 5 with 6 gives -1.
        int32_t spacing = g->advance - ink.width;
        char node[160];
        // The generator rounds spacing as int(s + 0.5), one step towards zero for a negative
        // whole number; half a step further out lands on it.
        char spacing_text[32];
        // For -1 the text is "-1.5", and int(-1.5 + 0.5) is -1, while a plain "-1" would give
        // int(-0.5), which is 0.
        if (spacing < 0)
            snprintf(spacing_text, sizeof spacing_text, "%d.5", spacing);
        else
            snprintf(spacing_text, sizeof spacing_text, "%d", spacing);
        snprintf(node, sizeof node, "    <node id=\"%03u\" spacing=\"%s\" span=\"%d\"/>\n", code, spacing_text, span);
        xml += node;
        // A blank glyph keeps its node, whose spacing is then the whole advance, but takes no
        // strip columns.
        if (!span) continue;
        int32_t row = (int32_t)g->y_offset - top;
        for (int32_t y = 0; y < b.pixel_height; y++)
            memcpy(&strip[((size_t)(row + y) * width + x) * 4], b.pixels + (size_t)y * b.pixel_width * 4,
                   (size_t)b.pixel_width * 4);
        x += b.pixel_width + 1;
    }
    xml += "  </array>\n</root>\n";

    std::string base = folder + (!folder.empty() && folder.back() == '/' ? "" : "/") + name;
    if (!WriteText(base + ".mft.xml", xml)) {
        *error = "cannot write " + base + ".mft.xml";
        return false;
    }
    vq_glyph_t image = {};
    // The image uses the strip's memory, so the vector must live until the save below is done.
    VQG_InitGlyphBitmap(&image, width, bottom - top, strip.data());
    if (!VQ_Graphics_SaveBitmap(&image.bitmap, (base + ".png").c_str(), 100)) {
        *error = "cannot write " + base + ".png";
        return false;
    }
    return true;
}
