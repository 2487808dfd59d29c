// vqmftgen: renders a TrueType face into a .mft font, written by the engine's own font writer.
//
//   vqmftgen --size PX --out FILE.mft [--face FILE.ttf] [--chars UTF8] [--utf8]
//            [--sdf [--spread N] [--smoothing S]]
//   vqmftgen --size PX --source-out DIR [--name NAME] [--face ...] [--chars ...]
//                                      writes DIR/NAME.mft.xml and DIR/NAME.png, the source the
//                                      engine generates the font from (NAME: --out's, without .mft)
//   vqmftgen --bundled DATA_DIR        makes the fonts data/base ships
//   vqmftgen --check-bundled DATA_DIR  makes them again and compares bytes with DATA_DIR's
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "FontRaster.h"
#include "FontSource.h"
#include "filesystem/FileSystemSetup.h"
#include "graphics/Fonts.h"

namespace {

// Ends in a slash because face names are appended directly.
const char kFaceDir[] = "/usr/share/fonts/truetype/dejavu/";

// The fonts data/base ships: one list, so sizes are changed in one place.
struct BundledFont {
    const char* path;  // under data/base
    const char* face;  // in the DejaVu folder
    int32_t size_px;
    const char* chars;  // null: codes 32..255
};
const BundledFont kBundled[] = {
    {"core/console.mft", "DejaVuSansMono.ttf", 14, nullptr},
    {"fonts/small.mft", "DejaVuSans.ttf", 14, nullptr},
    {"fonts/medium.mft", "DejaVuSans.ttf", 20, nullptr},
    {"fonts/large.mft", "DejaVuSans.ttf", 30, nullptr},
    {"fonts/bignumbers.mft", "DejaVuSans.ttf", 48, "0123456789+-.,:%/x "},
    {"fonts/ammo.mft", "DejaVuSans.ttf", 24, "0123456789/x- "},
    {"ui/editor/fonts/small.mft", "DejaVuSans.ttf", 12, nullptr},
    {"ui/editor/fonts/medium.mft", "DejaVuSans.ttf", 16, nullptr},
};

// Hands the exit code back so callers can print and return in one statement: 0 for requested help,
// 2 for bad arguments.
int Usage(FILE* out, int code) {
    fprintf(out,
            "usage: vqmftgen --size PX --out FILE.mft [--face FILE.ttf] [--chars UTF8] [--utf8]\n"
            "                [--sdf [--spread N] [--smoothing S]] [--source-out DIR [--name NAME]]\n"
            "           rasterises a TrueType face (DejaVu Sans by default) into one font file; --sdf makes a\n"
            "           distance field, --source-out writes the glyph strip and its database instead\n"
            "       vqmftgen --bundled DATA_DIR\n"
            "           writes every font the game ships below DATA_DIR (the package folder, data/base)\n"
            "       vqmftgen --check-bundled DATA_DIR\n"
            "           makes them again and fails when a committed font differs\n");
    return code;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>* bytes) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    bytes->clear();
    uint8_t buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes->insert(bytes->end(), buffer, buffer + n);
    // fread returns 0 both at the end and on an error, so only ferror tells a complete file from a
    // broken read.
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

bool MakeDirectories(const std::string& path) {
    // Makes each parent in turn: "/a/b" gives "/a", then "/a/b". Starting at 1 keeps a leading
    // slash from producing an empty name, and i equal to the size handles the last part.
    for (size_t i = 1; i <= path.size(); i++) {
        if (i < path.size() && path[i] != '/') continue;
        std::string part = path.substr(0, i);
        // A folder that already exists counts as success, so a path can be made again.
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// Declared early because Scratch::SaveSource calls it before its definition.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// The engine's writer works on virtual paths: a scratch user folder receives the file, whose
// bytes are then handed back.
class Scratch {
public:
    Scratch() {
        char pattern[] = "/tmp/vqmftgenXXXXXX";
        // mkdtemp replaces the X's in place and creates the folder. On failure dir_ stays empty,
        // which leaves ready_ false and gives the destructor nothing to remove.
        if (mkdtemp(pattern)) dir_ = pattern;
        if (dir_.empty()) return;
        VQFileSystem::Initialize(dir_.c_str());
        vq_folder_roots_t roots;
        roots.res = dir_.c_str();
        roots.user = (dir_ + "/user").c_str();
        roots.cache = (dir_ + "/cache").c_str();
        roots.logs = (dir_ + "/logs").c_str();
        ready_ = VQFileSystem::InitializeUserPaths(&roots) != 0;
    }
    ~Scratch() {
        // The file system is shut down before its folders are deleted beneath it.
        VQFileSystem::Shutdown();
        if (!dir_.empty()) {
            std::string command = "rm -rf '" + dir_ + "'";
            if (system(command.c_str()) != 0) fprintf(stderr, "vqmftgen: could not remove %s\n", dir_.c_str());
        }
    }
    bool ready() const { return ready_; }
    bool Save(vq_font_t* font, std::vector<uint8_t>* bytes) {
        // The virtual path and the real one name the same file. Each save reuses that name, so the
        // bytes are read back before the next font overwrites them.
        return VQ_Graphics_SaveFont(font, "user://font.mft") && ReadFile(dir_ + "/user/font.mft", bytes);
    }
    // The database and strip, written by the engine's writers, then copied into `out_dir`.
    bool SaveSource(vq_font_t* font, const std::string& name, const std::string& out_dir) {
        std::string error;
        // The writer knows only virtual folders, so the pair lands in the scratch user folder
        // first and is copied out below.
        if (!VQT_WriteFontSource(font, "user://", name, &error)) {
            fprintf(stderr, "vqmftgen: %s\n", error.c_str());
            return false;
        }
        std::vector<uint8_t> bytes;
        // These suffixes must match the ones VQT_WriteFontSource appends, since the files are
        // found again by name.
        for (const char* suffix : {".mft.xml", ".png"}) {
            std::string target = out_dir + "/" + name + suffix;
            if (!ReadFile(dir_ + "/user/" + name + suffix, &bytes) || !WriteBytes(target, bytes)) {
                fprintf(stderr, "vqmftgen: cannot write %s\n", target.c_str());
                return false;
            }
        }
        return true;
    }

private:
    std::string dir_;
    bool ready_ = false;
};

// The .mft bytes into `bytes` (when given) and the source into `source_dir` (when not empty).
bool Render(const vq_raster_options_t& options, Scratch* scratch, std::vector<uint8_t>* bytes,
            const std::string& source_dir = "", const std::string& source_name = "") {
    // The rasteriser sets only some fields and expects the rest to be zero.
    vq_font_t font = {};
    std::string error;
    if (!VQT_RasterizeFont(options, &font, &error)) {
        fprintf(stderr, "vqmftgen: %s\n", error.c_str());
        return false;
    }
    // Without `bytes` no .mft is wanted, and that counts as success so the source can still be
    // written.
    bool ok = !bytes || scratch->Save(&font, bytes);
    if (!ok) fprintf(stderr, "vqmftgen: the font could not be written\n");
    if (ok && !source_dir.empty()) ok = scratch->SaveSource(&font, source_name, source_dir);
    // The table belongs to this function once rasterising succeeds, and is freed whether or not
    // the saves worked. The early return above needs no such call, because VQT_RasterizeFont frees
    // its table when rendering fails.
    VQG_FreeGlyphTable(font.glyphs);
    return ok;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::string folder = path.substr(0, path.find_last_of('/'));
    // Without a slash the substring above is the whole path, so it must not be made as a folder.
    if (path.find('/') != std::string::npos && !MakeDirectories(folder)) return false;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so the file is closed even after a short write; it can also report a
    // failure to flush buffered data.
    return fclose(f) == 0 && ok;
}

// Returns the process exit code. Check mode goes through the whole list and reports each
// difference, while write mode stops at the first file it cannot write. A font that cannot be
// rendered ends either mode.
int Bundled(const std::string& data_dir, bool check) {
    Scratch scratch;
    if (!scratch.ready()) return 1;
    int failures = 0;
    for (const BundledFont& b : kBundled) {
        vq_raster_options_t options;
        options.face_path = std::string(kFaceDir) + b.face;
        options.size_px = b.size_px;
        options.utf8 = true;  // the game's texts are UTF-8
        // Fonts without a character list leave the codes empty, which the rasteriser takes as 32
        // to 255.
        if (b.chars) options.codes = VQT_CodesFromUtf8(b.chars);
        std::vector<uint8_t> made;
        if (!Render(options, &scratch, &made)) return 1;
        std::string target = data_dir + "/" + b.path;
        if (check) {
            std::vector<uint8_t> committed;
            // A file that cannot be read counts as different, so a missing font fails the check as
            // well.
            if (!ReadFile(target, &committed) || committed != made) {
                fprintf(stderr, "vqmftgen: %s differs from what the tool makes\n", target.c_str());
                failures++;
            }
        } else if (!WriteBytes(target, made)) {
            fprintf(stderr, "vqmftgen: cannot write %s\n", target.c_str());
            return 1;
        } else {
            printf("%s: %zu bytes\n", target.c_str(), made.size());
        }
    }
    return failures ? 1 : 0;
}

bool ParseInt(const char* text, int32_t low, int32_t high, int32_t* out) {
    char* end;
    long v = strtol(text, &end, 10);
    // A non-zero *end rejects trailing text such as "14px". Empty text needs its own test, because
    // strtol then stops at the terminator just as it does after a good number. Values too large
    // for long are clamped by strtol and fall to the range test.
    if (*text == 0 || *end != 0 || v < low || v > high) return false;
    *out = (int32_t)v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    vq_raster_options_t options;
    options.face_path = std::string(kFaceDir) + "DejaVuSans.ttf";
    // Zero means --size was not given; the option itself accepts only 1 to 1024.
    options.size_px = 0;
    std::string out, source_dir, source_name;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        bool has_value = i + 1 < argc;
        if (a == "--help" || a == "-h") return Usage(stdout, 0);
        // Runs at once with its own settings, so the other options have no effect on it. Without a
        // value it falls through to the usage message.
        if ((a == "--bundled" || a == "--check-bundled") && has_value) return Bundled(argv[i + 1], a != "--bundled");
        // Options without a value come before the has_value test, so they may stand last on the
        // command line.
        if (a == "--utf8") {
            options.utf8 = true;
        } else if (a == "--sdf") {
            options.sdf = true;
        } else if (!has_value) {
            return Usage(stderr, 2);
        } else if (a == "--size") {
            // The increment consumes the value, so the loop does not read it as the next option.
            if (!ParseInt(argv[++i], 1, 1024, &options.size_px)) return Usage(stderr, 2);
        } else if (a == "--spread") {
            if (!ParseInt(argv[++i], 2, 32, &options.spread)) return Usage(stderr, 2);
        } else if (a == "--smoothing") {
            char* end;
            options.smoothing = strtof(argv[++i], &end);
            // Written as a negated comparison so that NaN is refused too: `smoothing < 0` would be
            // false for it.
            if (*end || !(options.smoothing >= 0)) return Usage(stderr, 2);
        } else if (a == "--face") {
            options.face_path = argv[++i];
        } else if (a == "--chars") {
            options.codes = VQT_CodesFromUtf8(argv[++i]);
        } else if (a == "--out") {
            out = argv[++i];
        } else if (a == "--source-out") {
            source_dir = argv[++i];
        } else if (a == "--name") {
            source_name = argv[++i];
        } else {
            return Usage(stderr, 2);
        }
    }
    // At least one output is required, and --out and --source-out may be given together.
    if ((out.empty() && source_dir.empty()) || options.size_px == 0) return Usage(stderr, 2);
    if (!source_dir.empty() && source_name.empty()) {
        size_t slash = out.find_last_of('/');
        // "fonts/title.mft" gives "title". With no slash the whole of --out is used.
        source_name = out.substr(slash == std::string::npos ? 0 : slash + 1);
        // The length test keeps a bare ".mft" from becoming an empty name.
        if (source_name.size() > 4 && source_name.compare(source_name.size() - 4, 4, ".mft") == 0)
            source_name.resize(source_name.size() - 4);
    }
    // A database's strip holds coverage; the engine makes distance fields only from TrueType sources.
    if (!source_dir.empty() && options.sdf) {
        fprintf(stderr, "vqmftgen: --source-out writes coverage glyphs; it does not take --sdf\n");
        return 2;
    }
    // The name goes into file names and the database's XML: letters, digits, '.', '_' and '-' only.
    if (!source_dir.empty() &&
        (source_name.empty() || source_name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                              "0123456789._-") != std::string::npos))
        return Usage(stderr, 2);
    if (!source_dir.empty() && !MakeDirectories(source_dir)) {
        fprintf(stderr, "vqmftgen: cannot make %s\n", source_dir.c_str());
        return 1;
    }
    // Done after the loop, so the order of --chars and --utf8 does not matter.
    for (uint32_t code : options.codes)
        if (code > 255) options.utf8 = true;  // codes above 255 exist only in UTF-8 texts
    // Created only after the arguments have been checked, so a usage error leaves no temporary
    // folder to remove.
    Scratch scratch;
    std::vector<uint8_t> bytes;
    if (!scratch.ready() || !Render(options, &scratch, out.empty() ? nullptr : &bytes, source_dir, source_name))
        return 1;
    if (!out.empty() && !WriteBytes(out, bytes)) {
        fprintf(stderr, "vqmftgen: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
