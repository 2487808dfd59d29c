// Makes the image fixtures of the codec tests (tests/fixtures/images) and the probe card
// (data/base/gfx/probe-card.png) with libpng, libjpeg and our own TGA bytes. Every lossless
// image comes with "<name>.rgba": the RGBA rows (top first) a decoder must produce.
//   vq_image_fixtures write IMAGES_DIR PROBE_CARD    writes the files
//   vq_image_fixtures check IMAGES_DIR PROBE_CARD    exit 1 when a file differs from a fresh run
#include <png.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <jpeglib.h>

#include <map>
#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;
std::map<std::string, Bytes> g_files;

// The codec test has 13 and 7 written into it, so a change here needs one there. The odd width
// also leaves unused bits at the end of packed rows: 13 one-bit samples take 2 bytes.
const uint32_t W = 13, H = 7;

// The reference picture: smooth in x and y, a checker in blue, alpha varying.
void Reference(uint32_t x, uint32_t y, uint8_t out[4]) {
    // Dividing by W - 1 and H - 1 makes the last column and row reach 255. Pixel (6, 3) gives 127,
    // 127, blue 220 since 6 ^ 3 is odd, and alpha 6 * 19 + 3 * 41 = 237.
    out[0] = (uint8_t)(x * 255 / (W - 1));
    out[1] = (uint8_t)(y * 255 / (H - 1));
    out[2] = (uint8_t)(((x ^ y) & 1) ? 220 : 30);
    out[3] = (uint8_t)((x * 19 + y * 41) % 256);
}

// ---- PNG ----

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
    // The I/O pointer is the vector passed to png_set_write_fn. libpng calls this with pieces of
    // the file in order, so appending them builds the whole file; the vector has to live until
    // png_write_end returns.
    Bytes* out = (Bytes*)png_get_io_ptr(png);
    out->insert(out->end(), data, data + length);
}
// Nothing is buffered, so there is nothing to do, but the function is needed: given a null flush
// callback, libpng would use its default, which treats the I/O pointer as a FILE*.
void PngFlush(png_structp) {}

// Describes one PNG fixture. `name` has no directory or extension. What `trns` means depends on
// the colour type: a palette gets an alpha per entry, a grey image gets the sample value 0
// declared transparent.
struct PngSpec {
    const char* name;
    int color_type;
    int depth;
    bool interlace;
    bool trns;
    double gamma;  // 0: no gAMA chunk
};

// Packs samples of `depth` bits (MSB first) into a row.
void PutSample(std::vector<uint8_t>& row, uint32_t index, int depth, uint32_t value) {
    if (depth == 16) {
        // PNG stores 16-bit samples high byte first. `index` counts samples, not pixels, so
        // callers multiply x by the channel count.
        row[index * 2] = (uint8_t)(value >> 8);
        row[index * 2 + 1] = (uint8_t)value;
    } else if (depth == 8) {
        row[index] = (uint8_t)value;
    } else {
        uint32_t bit = index * depth;
        // The bits are or-ed in, so the row must start zeroed and `value` must fit in `depth`
        // bits, or neighbours would be damaged. At depth 4, sample 3 starts at bit 12: byte 1,
        // shift 8 - 4 - 4 = 0, the low half of the byte.
        row[bit / 8] |= (uint8_t)(value << (8 - depth - bit % 8));
    }
}

void MakePng(const PngSpec& spec) {
    // A palette image falls through to the last 1, as it stores one index per pixel.
    const int channels = spec.color_type == PNG_COLOR_TYPE_GRAY         ? 1
                         : spec.color_type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                         : spec.color_type == PNG_COLOR_TYPE_RGB        ? 3
                         : spec.color_type == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                                                                        : 1;
    const uint32_t max = (1u << spec.depth) - 1;
    Bytes expected(W * H * 4);
    // Rounded up to whole bytes: 13 one-bit samples need (13 + 7) / 8 = 2 bytes, and 16-bit RGB
    // needs 13 * 3 * 16 / 8 = 78.
    std::vector<std::vector<uint8_t>> rows(H, std::vector<uint8_t>((W * channels * spec.depth + 7) / 8));
    png_color palette[256];
    png_byte alphas[256];
    // At depth 16 the tables are not used; the value 2 keeps the loop within 256 entries and the
    // divisor below above zero. At depth 2 there are 4 entries, and entry 1 is 85, 170, 77 with
    // alpha 97.
    int palette_size = spec.depth <= 8 ? 1 << spec.depth : 2;
    for (int i = 0; i < palette_size; i++) {
        palette[i].red = (png_byte)(i * 255 / (palette_size - 1));
        palette[i].green = (png_byte)(255 - i * 255 / (palette_size - 1));
        palette[i].blue = (png_byte)((i * 77) % 256);
        alphas[i] = (png_byte)(i == 0 ? 0 : (i * 97) % 256);
    }
    for (uint32_t y = 0; y < H; y++) {
        for (uint32_t x = 0; x < W; x++) {
            uint8_t ref[4];
            Reference(x, y, ref);
            uint8_t* e = &expected[(y * W + x) * 4];
            if (spec.color_type == PNG_COLOR_TYPE_PALETTE) {
                // Each row starts 3 entries further on, so rows differ. At depth 8 the largest
                // index is 12 + 6 * 3 = 30, so the entries above it are never referenced.
                uint32_t index = (x + y * 3) % (uint32_t)palette_size;
                PutSample(rows[y], x, spec.depth, index);
                e[0] = palette[index].red, e[1] = palette[index].green, e[2] = palette[index].blue;
                e[3] = spec.trns ? alphas[index] : 255;
                continue;
            }
            // Samples at full depth: 16-bit ones carry a low byte the decoder drops.
            uint32_t grey = ((x + y * W) * max) / (W * H - 1);
            // `grey` runs over the 91 pixels from 0 to `max`. Division rounds down, so at depth 1
            // the last pixel alone is white. Palette images had to leave the loop before this
            // test, because their colour type contains the colour bit too.
            if (spec.color_type & PNG_COLOR_MASK_COLOR) {
                for (int c = 0; c < 3; c++) {
                    // At 16 bits the reference goes into the high byte and odd columns get a low
                    // byte of 3: 127 becomes 127 * 256 + 3 = 32515, which has to decode to 127
                    // again.
                    uint32_t v = spec.depth == 16 ? ref[c] * 256u + (x & 1) * 3u : ref[c];
                    PutSample(rows[y], x * channels + c, spec.depth, v);
                    e[c] = ref[c];
                }
            } else {
                PutSample(rows[y], x * channels, spec.depth, grey);
                // Small depths are stretched to the full range, so the 2-bit sample 2 becomes 2 *
                // 255 / 3 = 170. At 16 bits the high byte is taken instead of scaling.
                uint8_t g8 = spec.depth == 16 ? (uint8_t)(grey >> 8) : (uint8_t)(grey * 255 / max);
                e[0] = e[1] = e[2] = g8;
            }
            if (spec.color_type & PNG_COLOR_MASK_ALPHA) {
                // Multiplying by 257 puts the same byte in both halves, 0x40 becoming 0x4040, so
                // keeping the high byte and scaling down give the same alpha.
                uint32_t a = spec.depth == 16 ? ref[3] * 257u : ref[3];
                PutSample(rows[y], x * channels + channels - 1, spec.depth, a);
                e[3] = ref[3];
            } else {
                e[3] = 255;
            }
            // Mirrors the tRNS chunk written below for sample value 0. At depth 8 `grey` is pixel
            // number * 255 / 90, which is 0 for the top left pixel alone.
            if (spec.trns && !(spec.color_type & PNG_COLOR_MASK_COLOR) && grey == 0) e[3] = 0;
        }
    }
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, PngWrite, PngFlush);
    // Check mode compares finished files byte by byte, so the compression level is part of the
    // fixtures: with another one, the PNGs on disk would be reported as different.
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, W, H, spec.depth, spec.color_type,
                 spec.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (spec.color_type == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(png, info, palette, palette_size);
        if (spec.trns) png_set_tRNS(png, info, alphas, palette_size, nullptr);
    } else if (spec.trns) {
        png_color_16 transparent = {};
        transparent.gray = 0;
        png_set_tRNS(png, info, nullptr, 0, &transparent);
    }
    if (spec.gamma > 0) png_set_gAMA(png, info, spec.gamma);
    // Writes the chunks that stand before the image data, so the palette, transparency and gamma
    // have to be set by now.
    png_write_info(png, info);
    std::vector<png_bytep> pointers;
    for (auto& row : rows) pointers.push_back(row.data());
    // For an interlaced image libpng makes the seven Adam7 passes itself, so the rows are passed
    // in their normal order in both cases.
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    g_files[std::string("images/") + spec.name + ".png"] = out;
    // The expected pixels take no account of a gamma chunk, so an image that has one gets no
    // reference file.
    if (spec.gamma == 0) g_files[std::string("images/") + spec.name + ".png.rgba"] = expected;
}

// A flat-coloured RGB picture (quadrants), 8 bits, for drawing tests.
Bytes QuadrantPng(uint32_t w, uint32_t h) {
    const uint8_t colors[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    std::vector<std::vector<uint8_t>> rows(h, std::vector<uint8_t>(w * 3));
    // The two comparisons form the colour index: bottom half adds 2, right half adds 1. In a 64x48
    // picture, pixel (40, 10) gives 1, green; bottom left is blue and bottom right white.
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++) memcpy(&rows[y][x * 3], colors[(y >= h / 2) * 2 + (x >= w / 2)], 3);
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, PngWrite, PngFlush);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_bytep> pointers;
    for (auto& row : rows) pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// ---- JPEG ----

void MakeJpeg(const char* name, J_COLOR_SPACE space, bool progressive) {
    const uint32_t w = 24, h = 16;
    const int components = space == JCS_GRAYSCALE ? 1 : space == JCS_CMYK ? 4 : 3;
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // The error handler has to be in place before jpeg_create_compress, which may already report
    // an error through it.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0, libjpeg allocates the output itself and enlarges it as
    // needed. `buffer` and `size` are valid after jpeg_finish_compress.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = w;
    info.image_height = h;
    info.input_components = components;
    info.in_color_space = space;
    // The defaults depend on the input colour space, so that is set first. Quality and progression
    // come afterwards, because this call would reset them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(w * components);
    // jpeg_write_scanlines advances next_scanline, which is what ends this loop. One row buffer is
    // enough since each row is handed over before the next is computed.
    while (info.next_scanline < h) {
        uint32_t y = info.next_scanline;
        for (uint32_t x = 0; x < w; x++) {
            uint8_t r = (uint8_t)(x * 255 / (w - 1)), g = (uint8_t)(y * 255 / (h - 1)), b = 128;
            uint8_t* p = &row[x * components];
            if (components == 1) {
                p[0] = r;
            } else if (components == 3) {
                p[0] = r, p[1] = g, p[2] = b;
            } else {
                // Adobe (inverted) CMYK without black: the stored values are the colour itself.
                p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
            }
        }
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The bytes are copied before the free. Destroying the compressor does not release this
    // buffer; it belongs to the caller.
    g_files[std::string("images/") + name + ".jpg"] = Bytes(buffer, buffer + size);
    free(buffer);
}

// ---- TGA ----

void MakeTga(const char* name, int type, int depth, bool top_down, bool colormap) {
    // The TGA header is 18 bytes. Starting from zero also sets the high bytes of the 16-bit size
    // fields, as W and H both fit in the low byte.
    Bytes out(18, 0);
    const char id[] = "vq";
    // Announces a 2-byte id between header and data, without the string's closing zero. A loader
    // that does not skip it would read the pixels shifted.
    out[0] = sizeof id - 1;
    out[1] = colormap ? 1 : 0;
    out[2] = (uint8_t)type;
    if (colormap) out[5] = 4, out[7] = 24;  // 4 entries of 24 bits, unused by true colour
    out[12] = W, out[14] = H;
    out[16] = (uint8_t)depth;
    // 0x20 means the top row comes first and the low bits give the number of alpha bits: 0x28 for
    // 32 bits top down, 0 for 24 bits bottom up.
    out[17] = (uint8_t)((top_down ? 0x20 : 0) | (depth == 32 ? 8 : 0));
    out.insert(out.end(), id, id + sizeof id - 1);
    // 4 entries of 3 bytes make 12 bytes of filler, which would show as wrong pixels if a loader
    // did not skip the colour map.
    if (colormap)
        for (int i = 0; i < 12; i++) out.push_back(0xEE);
    Bytes expected(W * H * 4);
    std::vector<Bytes> rows;
    for (uint32_t r = 0; r < H; r++) {
        // `r` is the row in file order, `y` the row in the picture. Bottom up, the first stored
        // row is y = 6, while `expected` is filled by y and so stays top first.
        uint32_t y = top_down ? r : H - 1 - r;
        Bytes row;
        for (uint32_t x = 0; x < W; x++) {
            uint8_t ref[4];
            Reference(x, y, ref);
            if (depth == 24) ref[3] = 255;
            memcpy(&expected[(y * W + x) * 4], ref, 4);
            // TGA stores blue, green, red and then alpha.
            row.push_back(ref[2]), row.push_back(ref[1]), row.push_back(ref[0]);
            if (depth == 32) row.push_back(ref[3]);
        }
        rows.push_back(row);
    }
    const size_t bytes = depth / 8;
    for (const Bytes& row : rows) {
        if (type == 2) {
            out.insert(out.end(), row.begin(), row.end());
            continue;
        }
        // Run-length: runs of equal pixels as repeat packets, the rest as raw packets.
        size_t x = 0;
        while (x < W) {
            size_t run = 1;
            while (x + run < W && run < 128 && memcmp(&row[x * bytes], &row[(x + run) * bytes], bytes) == 0) run++;
            // Blue alternates with x, so neighbours in this picture differ and runs have length 1.
            // The test for x % 3 is what brings in repeat packets: a row is repeat at 0, raw at 1
            // and 2, repeat at 3, and so on to a repeat at 12. Packets do not cross rows.
            if (run > 1 || x % 3 == 0) {
                out.push_back((uint8_t)(0x80 | (run - 1)));
                out.insert(out.end(), row.begin() + x * bytes, row.begin() + (x + 1) * bytes);
                x += run;
            } else {
                // Raw packets take two pixels, or one if the row ends. As with repeat packets, the
                // count is stored minus one.
                size_t count = W - x < 2 ? W - x : 2;
                out.push_back((uint8_t)(count - 1));
                out.insert(out.end(), row.begin() + x * bytes, row.begin() + (x + count) * bytes);
                x += count;
            }
        }
    }
    g_files[std::string("images/") + name + ".tga"] = out;
    g_files[std::string("images/") + name + ".tga.rgba"] = expected;
}

// Fills g_files completely without touching the disk. The names are the ones the codec tests open,
// so renaming an image here means renaming it there as well.
void MakeAll() {
    const PngSpec pngs[] = {
        {"g1", PNG_COLOR_TYPE_GRAY, 1, false, false, 0},
        {"g2", PNG_COLOR_TYPE_GRAY, 2, false, false, 0},
        {"g4", PNG_COLOR_TYPE_GRAY, 4, false, false, 0},
        {"g8", PNG_COLOR_TYPE_GRAY, 8, false, false, 0},
        {"g16", PNG_COLOR_TYPE_GRAY, 16, false, false, 0},
        {"g8_trns", PNG_COLOR_TYPE_GRAY, 8, false, true, 0},
        {"ga8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false, 0},
        {"ga16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false, 0},
        {"rgb8", PNG_COLOR_TYPE_RGB, 8, false, false, 0},
        {"rgb16", PNG_COLOR_TYPE_RGB, 16, false, false, 0},
        {"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, 0},
        {"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false, 0},
        {"p1", PNG_COLOR_TYPE_PALETTE, 1, false, false, 0},
        {"p2", PNG_COLOR_TYPE_PALETTE, 2, false, false, 0},
        {"p4", PNG_COLOR_TYPE_PALETTE, 4, false, false, 0},
        {"p8", PNG_COLOR_TYPE_PALETTE, 8, false, false, 0},
        {"p8_trns", PNG_COLOR_TYPE_PALETTE, 8, false, true, 0},
        {"rgba8_interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true, false, 0},
        {"p4_interlaced", PNG_COLOR_TYPE_PALETTE, 4, true, true, 0},
        {"rgb8_gamma", PNG_COLOR_TYPE_RGB, 8, false, false, 1.0},
    };
    for (const PngSpec& spec : pngs) MakePng(spec);
    MakeJpeg("baseline", JCS_RGB, false);
    MakeJpeg("progressive", JCS_RGB, true);
    MakeJpeg("grey", JCS_GRAYSCALE, false);
    MakeJpeg("cmyk", JCS_CMYK, false);
    MakeTga("t2_24_bottom", 2, 24, false, false);
    MakeTga("t2_32_top", 2, 32, true, false);
    MakeTga("t2_32_bottom", 2, 32, false, false);
    MakeTga("t10_24_top", 10, 24, true, false);
    MakeTga("t10_32_bottom", 10, 32, false, false);
    MakeTga("t2_24_colormap", 2, 24, true, true);
    g_files["images/quadrants.png"] = QuadrantPng(64, 48);
    g_files["probe-card"] = QuadrantPng(128, 96);
}

// Returns false if the file cannot be opened, which check mode counts as a difference. An empty
// file is a success with empty contents.
bool ReadFile(const std::string& path, Bytes* out) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    out->clear();
    uint8_t buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) out->insert(out->end(), buffer, buffer + n);
    fclose(f);
    return true;
}

// Turns a key into a path: with images directory "out", "images/g1.png" becomes "out/g1.png". A
// key other than "probe-card" must start with "images/", because that many characters are cut off
// unchecked.
std::string PathOf(const std::string& key, const std::string& images, const std::string& card) {
    if (key == "probe-card") return card;
    return images + "/" + key.substr(strlen("images/"));
}

}  // namespace

// Exits with 2 for wrong arguments, 1 for a difference or a failed write, and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 4 || (strcmp(argv[1], "write") != 0 && strcmp(argv[1], "check") != 0)) {
        fprintf(stderr, "usage: %s write|check IMAGES_DIR PROBE_CARD\n", argv[0]);
        return 2;
    }
    MakeAll();
    bool check = strcmp(argv[1], "check") == 0;
    int differences = 0;
    for (const auto& file : g_files) {
        std::string path = PathOf(file.first, argv[2], argv[3]);
        if (check) {
            Bytes on_disk;
            // Differences are counted without stopping, so one run lists each file that is missing
            // or changed.
            if (!ReadFile(path, &on_disk) || on_disk != file.second) {
                fprintf(stderr, "differs: %s\n", path.c_str());
                differences++;
            }
            continue;
        }
        // The directory has to exist, since fopen does not create it. A failure ends the run at
        // once, and files written before it stay.
        FILE* f = fopen(path.c_str(), "wb");
        if (!f || fwrite(file.second.data(), 1, file.second.size(), f) != file.second.size()) {
            fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        fclose(f);
    }
    return differences ? 1 : 0;
}
