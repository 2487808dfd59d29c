// vqmodel: builds models, animations and textures from our own sources.
//
//   vqmodel build SRC.xml --out DIR [--delta]
//       writes DIR/NAME.xml (model XML "0.9.2"), DIR/NAME.model, DIR/NAME-CLIP.anim per clip
//       (--delta: COMPRESSED_DELTA frames), the textures the materials make or name, and
//       DIR/NAME-actor.xml with the actor-type keys of the clips (when there are clips)
//   vqmodel texture KIND --size N [--height H] [--seed S] [--color R,G,B] --out FILE.png|FILE.jpg
//   vqmodel sequence FOLDER NAME: packs FOLDER/NAME-0000.png, -0001.png, ... into FOLDER/NAME.bms
//       KIND: flat, bricks, planks, metal, cloth, checker, glows, drop, smoke
//
// Bad input is reported as "FILE:LINE: message" and nothing is written (exit 1).
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "ModelImages.h"
#include "ModelTool.h"

namespace {

using namespace vqmodel;

// Returns code so that callers can print and leave in one statement: help goes to stdout with 0,
// wrong arguments to stderr with 2. Failures while working return 1 elsewhere.
int Usage(FILE* out, int code) {
    fprintf(out,
            "usage: vqmodel build SRC.xml --out DIR [--delta]\n"
            "           builds a model source (shapes, rig, animations) into the engine's model files in DIR;\n"
            "           --delta stores animation frames as differences\n"
            "       vqmodel texture KIND --size N [--height H] [--seed S] [--color R,G,B] --out FILE\n"
            "           paints a texture of KIND into FILE (.png or .jpg)\n"
            "           KIND: flat, bricks, planks, metal, cloth, checker, glows, drop, smoke\n"
            "       vqmodel sequence FOLDER NAME\n"
            "           packs FOLDER/NAME-0000.png ... into the picture sequence FOLDER/NAME.bms\n");
    return code;
}

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

// Makes each leading part in turn: "a/b/c" tries "a", "a/b" and "a/b/c". Starting at 1 keeps the
// slash of an absolute path from giving an empty part. An empty path makes nothing and succeeds.
bool MakeDirectories(const std::string& path) {
    for (size_t i = 1; i <= path.size(); i++) {
        if (i < path.size() && path[i] != '/') continue;
        const std::string part = path.substr(0, i);
        // A part that is already there is the normal case, not a failure.
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// A bad value of an option: named, then the usage.
int BadValue(const std::string& option, const std::string& value, const std::string& wanted) {
    fprintf(stderr, "vqmodel: %s '%s' %s\n", option.c_str(), value.c_str(), wanted.c_str());
    return Usage(stderr, 2);
}

// Takes the whole text or nothing, and leaves *out alone on failure.
bool ParseInt(const char* text, long low, long high, long* out) {
    char* end;
    const long v = strtol(text, &end, 10);
    // strtol returns 0 for an empty text, so that is tested by itself. The test on end refuses
    // "12x", and a number too big for long comes back as the largest long, beyond the limits used
    // here.
    if (*text == 0 || *end != 0 || v < low || v > high) return false;
    *out = v;
    return true;
}

// An output held in memory. The name is relative to the output directory, which WriteAll puts in
// front.
struct OutputFile {
    std::string name;
    std::vector<uint8_t> bytes;
};

// Every file of the model in memory first, so a failure writes nothing.
bool Collect(const BuiltModel& model, bool delta, std::vector<OutputFile>* files) {
    // The order of the pushes is the order in which WriteAll writes and reports the files.
    const std::string xml = WriteModelXml(model);
    files->push_back({model.name + ".xml", std::vector<uint8_t>(xml.begin(), xml.end())});
    files->push_back({model.name + ".model", WriteModelContainer(model)});
    for (const Clip& clip : model.clips)
        files->push_back({model.name + "-" + clip.name + ".anim", WriteAnimContainer(model, clip, delta)});
    // Without clips there is nothing for the actor keys to name, so no such file is made.
    if (!model.clips.empty()) {
        const std::string keys = WriteActorKeys(model);
        files->push_back({model.name + "-actor.xml", std::vector<uint8_t>(keys.begin(), keys.end())});
    }
    for (const BuiltModel::Texture& t : model.textures) {
        OutputFile out{t.file, {}};
        // A diffuse texture of a kind that fades out keeps its alpha (its material is transparent);
        // glow maps carry their shape in colour.
        const bool alpha = TextureKindHasAlpha(t.params.kind) && !t.params.glow;
        if (!EncodeImage("png", MakeTexture(t.params), t.params.width, t.params.height, alpha, &out.bytes)) {
            fprintf(stderr, "vqmodel: cannot encode %s\n", t.file.c_str());
            return false;
        }
        files->push_back(out);
    }
    // The paths are joined to source_dir without a slash between, so source_dir has to bring its
    // own when it is not empty.
    for (const std::string& copied : model.copied_files) {
        std::string bytes;
        if (!ReadFileBytes(model.source_dir + copied, &bytes)) {
            fprintf(stderr, "vqmodel: cannot read %s\n", (model.source_dir + copied).c_str());
            return false;
        }
        // Copies land directly in the output directory: "art/wood.png" becomes "wood.png". Copied
        // files therefore need distinct last parts, whatever folders they come from.
        const size_t slash = copied.find_last_of('/');
        files->push_back({slash == std::string::npos ? copied : copied.substr(slash + 1),
                          std::vector<uint8_t>(bytes.begin(), bytes.end())});
    }
    return true;
}

// Stops at the first file that cannot be written; those before it in the list stay in place.
bool WriteAll(const std::string& dir, const std::vector<OutputFile>& files) {
    if (!MakeDirectories(dir)) {
        fprintf(stderr, "vqmodel: cannot make %s\n", dir.c_str());
        return false;
    }
    for (const OutputFile& f : files) {
        const std::string path = dir + "/" + f.name;
        if (!WriteFileAtomic(path, f.bytes.data(), f.bytes.size())) {
            fprintf(stderr, "vqmodel: cannot write %s\n", path.c_str());
            return false;
        }
        printf("%s: %zu bytes\n", path.c_str(), f.bytes.size());
    }
    return true;
}

// Runs in stages, each needing the one before: read the source, build the model, collect all
// outputs in memory, write them. Up to the last stage the disk is only read.
int Build(int argc, char** argv) {
    std::string source, out;
    bool delta = false;
    // Starts at 2, past the program and the command name.
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (IsHelp(a)) return Usage(stdout, 0);
        if (a == "--delta") {
            delta = true;
        } else if (a == "--out" && i + 1 < argc) {
            // Takes the next argument as the directory, even if it starts with dashes. An --out at
            // the very end has no value and ends up in the usage branch.
            out = argv[++i];
        } else if (a.compare(0, 2, "--") != 0 && source.empty()) {
            source = a;
        } else {
            // Reached by unknown options and by a second source name.
            return Usage(stderr, 2);
        }
    }
    if (source.empty() || out.empty()) return Usage(stderr, 2);
    std::string text;
    if (!ReadFileBytes(source, &text)) {
        // No line has been read yet; the 0 keeps the message in the FILE:LINE form of Error::Text.
        fprintf(stderr, "%s:0: cannot read the file\n", source.c_str());
        return 1;
    }
    BuiltModel model;
    Error error;
    if (!BuildFromSource(text.data(), text.size(), source, &model, &error)) {
        fprintf(stderr, "%s\n", error.Text().c_str());
        return 1;
    }
    std::vector<OutputFile> files;
    // The image writers are needed only while Collect encodes textures. They are stopped before
    // its result is looked at, so that a failure stops them too.
    if (!StartImageWriters()) return 1;
    const bool collected = Collect(model, delta, &files);
    StopImageWriters();
    // WriteAll runs only if everything was collected.
    if (!collected || !WriteAll(out, files)) return 1;
    return 0;
}

// Paints a single texture without a model source. All arguments are checked before the image
// writers start, so a wrong option costs no work.
int Texture(int argc, char** argv) {
    if (argc < 3) return Usage(stderr, 2);
    TextureParams params;
    params.kind = argv[2];
    if (IsHelp(params.kind)) return Usage(stdout, 0);
    std::string out;
    // 0 stands for "not given" in size and height, which works because ParseInt accepts no less
    // than 1 for them.
    long size = 0, height = 0, seed = 1;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        if (IsHelp(a)) return Usage(stdout, 0);
        // All the options here take a value, so a lone last argument is an error; help is tested
        // first because it takes none.
        if (i + 1 >= argc) return BadValue(a, "", "needs a value");
        const char* value = argv[++i];
        if (a == "--size") {
            if (!ParseInt(value, 1, 4096, &size)) return BadValue(a, value, "is not a whole number in 1..4096");
        } else if (a == "--height") {
            if (!ParseInt(value, 1, 4096, &height)) return BadValue(a, value, "is not a whole number in 1..4096");
        } else if (a == "--seed") {
            // The upper limit is 1 << 30 = 1073741824, which fits the later cast to uint32_t.
            if (!ParseInt(value, 0, 1 << 30, &seed))
                return BadValue(a, value, "is not a whole number in 0..1073741824");
        } else if (a == "--color") {
            int r, g, b;
            char tail;
            // The extra %c detects trailing text: "10,20,30" converts 3 items, "10,20,30x"
            // converts 4 and is refused. With fewer than 3 the || stops before the unset numbers
            // are looked at.
            if (sscanf(value, "%d,%d,%d%c", &r, &g, &b, &tail) != 3 || r < 0 || r > 255 || g < 0 || g > 255 || b < 0 ||
                b > 255)
                return BadValue(a, value, "is not R,G,B with each in 0..255");
            params.colour[0] = (uint8_t)r;
            params.colour[1] = (uint8_t)g;
            params.colour[2] = (uint8_t)b;
        } else if (a == "--out") {
            out = value;
        } else {
            return BadValue("option", a, "is not one of texture's");
        }
    }
    // Checked after the loop, so a --help further along the line still wins over a wrong kind.
    if (!IsTextureKind(params.kind)) return BadValue("kind", params.kind, "is not a texture kind");
    if (size == 0) return BadValue("--size", "", "is missing");
    if (out.empty()) return BadValue("--out", "", "is missing");
    // Looks for the last dot in the whole path, so "a.png/b" gives "png/b" and is refused. The
    // comparison minds case: ".PNG" is refused too.
    const size_t dot = out.find_last_of('.');
    const std::string extension = dot == std::string::npos ? "" : out.substr(dot + 1);
    if (extension != "png" && extension != "jpg") return BadValue("--out", out, "does not end in .png or .jpg");
    params.width = (int)size;
    // Without --height the texture is square.
    params.height = height ? (int)height : (int)size;
    params.seed = (uint32_t)seed;
    // The kinds that fade out keep their alpha (a JPEG has none).
    const bool alpha = extension == "png" && TextureKindHasAlpha(params.kind);
    std::vector<uint8_t> bytes;
    if (!StartImageWriters()) return 1;
    // The extension doubles as the format name, which is why it was limited to png and jpg above.
    const bool encoded = EncodeImage(extension, MakeTexture(params), params.width, params.height, alpha, &bytes);
    StopImageWriters();
    if (!encoded) {
        fprintf(stderr, "vqmodel: cannot encode %s\n", out.c_str());
        return 1;
    }
    const size_t slash = out.find_last_of('/');
    // A bare file name has no directory to make. For "/x.png" the part before the slash is empty,
    // which MakeDirectories accepts.
    if (slash != std::string::npos && !MakeDirectories(out.substr(0, slash))) return 1;
    if (!WriteFileAtomic(out, bytes.data(), bytes.size())) {
        fprintf(stderr, "vqmodel: cannot write %s\n", out.c_str());
        return 1;
    }
    printf("%s: %zu bytes\n", out.c_str(), bytes.size());
    return 0;
}

}  // namespace

// Checks the two arguments and leaves the packing, and the wording of its errors, to PackSequence.
int Sequence(int argc, char** argv) {
    if (argc == 3 && IsHelp(argv[2])) return Usage(stdout, 0);
    if (argc != 4) return Usage(stderr, 2);
    const std::string folder = argv[2], name = argv[3];
    // The name becomes part of file names inside FOLDER, so a slash is refused. A leading "-" is
    // taken for a misplaced option.
    if (name.empty() || name.find('/') != std::string::npos || name.compare(0, 1, "-") == 0) return Usage(stderr, 2);
    std::string error;
    if (!PackSequence(folder, name, &error)) {
        fprintf(stderr, "vqmodel: %s\n", error.c_str());
        return 1;
    }
    printf("%s/%s.bms\n", folder.c_str(), name.c_str());
    return 0;
}

// The first argument picks the command, which gets the full argv and reads on from index 2. Its
// result is the exit code: 0 for success or help, 1 for a failure, 2 for wrong arguments.
int main(int argc, char** argv) {
    if (argc < 2) return Usage(stderr, 2);
    const std::string command = argv[1];
    if (IsHelp(command)) return Usage(stdout, 0);
    if (command == "build") return Build(argc, argv);
    if (command == "texture") return Texture(argc, argv);
    if (command == "sequence") return Sequence(argc, argv);
    return Usage(stderr, 2);
}
