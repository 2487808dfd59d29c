// Animated bitmaps: numbered frame files found through a pattern, and .bms files (one atlas for
// all frames) read, scaled to the manifest and, when missing or unreadable, generated from the
// numbered source frames next to them.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/CoreServices.h"
#include "core/Log.h"
#include "data/EngineDataManager.h"
#include "data/Manifests.h"
#include "filesystem/FileSystemService.h"
#include "graphics/BitmapLoader.h"
#include "graphics/BitmapPacking.h"
#include "graphics/Bitmaps.h"

namespace {

// Turns a frame pattern or a .bms path into a loaded animation and sets the final state on the
// record and its frames. A pattern is expanded by probing numbered files, each read through a
// loader of its own. A .bms file is read directly; if that fails, its source frames are located,
// loaded, stripped of repeats, packed and written out, and the new file is then read like any
// other. The steps share the loader's path, which generation swaps for the frame pattern and puts
// back before the second read.
enum { kLastFrameNumber = 999, kSourceFrameNumbers = 120 };

char* CopyText(const char* text) {
    size_t length = strlen(text);
    char* copy = (char*)malloc(length + 1);
    if (copy) memcpy(copy, text, length + 1);
    return copy;
}

// Compares all four channels, alpha included: 100 and 103 match, 100 and 104 do not. Two frames of
// the same empty size match, as do two of equal size that both lack pixels.
bool PixelsMatch(const vq_bitmap_t* a, const vq_bitmap_t* b) {
    if (a->pixel_width != b->pixel_width || a->pixel_height != b->pixel_height) return false;
    if (a->pixel_width <= 0 || a->pixel_height <= 0) return true;
    if (!a->pixels || !b->pixels) return a->pixels == b->pixels;
    const size_t bytes = (size_t)a->pixel_width * (size_t)a->pixel_height * 4;
    for (size_t i = 0; i < bytes; i++) {
        int difference = (int)a->pixels[i] - (int)b->pixels[i];
        if (difference > 3 || difference < -3) return false;
    }
    return true;
}

}  // namespace

// "walk*.png" with 7 gives "walk0007.png"; four digits are a minimum, so 12345 is written in full.
// Text between stars passes through "%.*s", so a percent sign in a file name stays literal.
nString VQG_FrameName(const char* pattern, uint32_t number) {
    char digits[16];
    snprintf(digits, sizeof digits, "%.4u", number);
    nString name;
    const char* start = pattern;
    for (const char* star; (star = strchr(start, '*')) != nullptr; start = star + 1) {
        name.AppendFormat("%.*s", (int)(star - start), start);
        name.Append(digits);
    }
    name.Append(start);
    return name;
}

// Links run backwards through the array, so they form no cycle and frame 0 is never marked. Three
// equal frames give a chain: 2 points to 1, and 1 to 0. The links are addresses inside the array,
// so it must not be moved or reallocated while they are in use.
void MarkRepeatedFrames(vq_bitmap_t* frames, int32_t count) {
    for (int32_t i = 0; i < count; i++) {
        for (int32_t j = i + 1; j < count; j++) {
            if (!PixelsMatch(&frames[i], &frames[j])) continue;
            frames[j].duplicate_of = &frames[i];
            break;
        }
    }
}

std::vector<uint32_t> BitmapLoader::FindFrameNumbers(const char* pattern, uint32_t first) {
    std::vector<uint32_t> numbers;
    uint32_t misses = 0;
    for (uint32_t number = first; number <= kLastFrameNumber; number++) {
        if (VQ_FileSystem_FileExists(VQG_FrameName(pattern, number).Get())) {
            numbers.push_back(number);
            misses = 0;
            continue;
        }
        // Misses before the first hit do not count, so a sequence may start at any number up to
        // 999.
        if (numbers.empty()) continue;
        misses++;
        // A lone frame tolerates five misses, two or more tolerate a hundred. After frame 0 alone,
        // frame 6 is still found, but frame 7 is not, because number 6 is the sixth miss.
        if (misses > (numbers.size() < 2 ? 5u : 100u)) break;
    }
    return numbers;
}

// Nothing in the record changes when no file is found. Once one is, the old frames are replaced
// and the result is true, even if single frames then fail to open or decode; those keep their
// slot.
bool BitmapLoader::LoadNumberedFrames(int32_t flags, uint32_t first) {
    std::vector<uint32_t> numbers = FindFrameNumbers(path_.Get(), first);
    if (numbers.empty()) return false;
    VQG_FreeBitmapPixels(bitmap_);
    for (int32_t i = 0; bitmap_->frames && i < bitmap_->frame_count; i++) FreeBitmapFrames(&bitmap_->frames[i], true);
    delete[] bitmap_->frames;
    bitmap_->frame_count = (int32_t)numbers.size();
    // The trailing parentheses zero the records, so a frame skipped below has null pointers rather
    // than garbage.
    bitmap_->frames = new vq_bitmap_t[numbers.size()]();
    for (size_t i = 0; i < numbers.size(); i++) {
        vq_bitmap_t* frame = &bitmap_->frames[i];
        nString name = VQG_FrameName(path_.Get(), numbers[i]);
        BitmapLoader loader(frame);
        loader.path_ = name;
        loader.image_.file = VQ_FileSystem_OpenFile(name.Get(), "rb");
        if (!loader.image_.file) {
            VQ_Popup(2, "ImageLoader: failed to open file '%s'.", name.Get());
            continue;
        }
        frame->name = CopyText(name.Get());
        frame->depth = 1;
        frame->format = 7;
        frame->type = 1;
        frame->mip_levels = 1;
        // The position in the sequence, not the file number: files 3 and 7 become frames 0 and 1.
        frame->frame_index = (int32_t)i;
        if (!CreateImageLoader(&loader.image_, name.Get(), VQG_PathExtension(name.Get()), nullptr, 0, frame)) continue;
        ApplyManifestAttributes(frame);
        if (flags & VQ_LOADER_MAKE_TEXTURE)
            loader.UploadPixels(false, false);
        else
            loader.ReadPixelData();
    }
    return true;
}

void BitmapLoader::ScaleFramesToManifest() {
    const EngineDMNode* node = bitmap_->name ? VQI_FindImageFile(bitmap_->name) : nullptr;
    if (!node || !bitmap_->frames || bitmap_->frame_count < 1) return;
    const char* h = node->GetValue("h");
    int32_t target = h && *h ? atoi(h) : 0;
    int32_t first = bitmap_->frames[0].height;
    // Without a usable height on either side there is no factor: the frames keep their size.
    if (target <= 0 || first <= 0) {
        VQ_Log(1, "BitmapLoader: %s - '%s'.", "no manifest height to scale the frames to, they stay unscaled",
               path_.Get());
        return;
    }
    // One factor, from the first frame's height, scales both sides of each frame, and results are
    // truncated: manifest height 50 over a first height of 200 turns 121x200 into 30x50. Just the
    // drawn size changes; the pixel buffers stay as read.
    float factor = (float)target / (float)first;
    for (int32_t i = 0; i < bitmap_->frame_count; i++) {
        vq_bitmap_t* frame = &bitmap_->frames[i];
        frame->width = (int32_t)((float)frame->width * factor);
        frame->height = (int32_t)((float)frame->height * factor);
    }
}

// The flag picks the failure message and nothing more; generating the file is up to LoadSequence.
// A failed texture upload counts as a failed load too.
bool BitmapLoader::LoadBmsFile(int32_t flags, bool generate_on_failure) {
    image_.Reset();
    image_.file = VQ_FileSystem_OpenFile(path_.Get(), "rb");
    bool loaded = false;
    if (!image_.file) {
        VQ_Popup(2, "ImageLoader: failed to open file '%s'.", path_.Get());
    } else if (CreateImageLoader(&image_, image_.file->path, VQG_PathExtension(image_.file->path), nullptr, 0,
                                 bitmap_)) {
        loaded = image_.loader->ReadPixels(nullptr, 1);
    }
    // Lets go of the file before the upload, and before GenerateBms may write to the same path.
    image_.Reset();
    if (loaded) {
        ScaleFramesToManifest();
        if (flags & VQ_LOADER_MAKE_TEXTURE) loaded = UploadFromPixels();
        if (!(flags & VQ_LOADER_KEEP_PIXELS)) VQG_FreeBitmapPixels(bitmap_);
    }
    if (!loaded) {
        // Nothing half-read stays in use.
        VQG_FreeBitmapPixels(bitmap_);
        if (generate_on_failure)
            VQ_Log(1, "BitmapLoader: %s - '%s'.", "failed to load a BMS file, attempting to generate it", path_.Get());
        else
            Report("failed to load a BMS file");
    }
    return loaded;
}

bool BitmapLoader::FindSourceFrames(nString* pattern, uint32_t* first) {
    const char* path = path_.Get();
    // Cuts the four characters of ".bms"; a shorter path has no stem.
    int stem = (int)strlen(path) - 4;
    if (stem < 0) return false;
    static const char* const kSeparators[] = {"", "-", "_"};
    static const char* const kExtensions[] = {"jpg", "png", "tga"};
    char name[1100];
    bool found = false;
    uint32_t number = 0;
    const char* extension = nullptr;
    // The increment still runs after a hit, before the condition ends the loop. For walk0005.png
    // the loop leaves with 6, which is why one is subtracted below.
    for (number = 0; number < kSourceFrameNumbers && !found; number++) {
        for (const char* separator : kSeparators) {
            for (const char* candidate : kExtensions) {
                snprintf(name, sizeof name, "%.*s%s%.4u.%s", stem, path, separator, number, candidate);
                if (VQ_FileSystem_FileExists(name)) {
                    found = true;
                    extension = candidate;
                    break;
                }
            }
            if (found) break;
        }
    }
    if (!found) return false;
    *first = number - 1;
    nString full;
    if (strstr(name, "://")) {
        full = name;
    } else {
        // The frames are read, and the file written, where a search path finds them.
        vq_string_list_t* paths = VQ_FileSystem_GetSearchPaths();
        for (int32_t i = 0; paths && i < paths->count; i++) {
            nString candidate;
            candidate.Set(paths->items[i]);
            candidate.Append(name);
            if (VQ_FileSystem_FileExists(candidate.Get())) {
                full = candidate;
                break;
            }
        }
        VQ_FreeStringList(paths);
        // The probe succeeded, but no search path plus name gives an existing file, so there is no
        // full path to build the pattern from.
        if (full.Length() == 0) return false;
    }
    pattern->Set("");
    // Eight characters are the four digits, the dot and a three-letter extension: "walk0005.png"
    // becomes "walk*.png". An extension of another length in the list above would break this.
    pattern->AppendFormat("%.*s", full.Length() - 8, full.Get());
    pattern->Append("*.");
    pattern->Append(extension);
    return true;
}

bool BitmapLoader::PackFrames() {
    // VQI_PackBitmaps zeroes the record it is given, so the old atlas is released here first.
    if (bitmap_->packed) {
        vq_bitmap_t* old = bitmap_->packed;
        VQ_FreeMemory(old->pixels);
        old->pixels = nullptr;
        if (old->name) FreeBitmapFrames(old, true);
        free(old->name);
        free(old->source_path);
        delete old;
    }
    bitmap_->packed = new vq_bitmap_t();
    // Pointers to the frames themselves, so the packer writes UVs straight into them. Repeats and
    // frames without pixels get no place in the atlas.
    std::vector<vq_bitmap_t*> inputs;
    for (int32_t i = 0; i < bitmap_->frame_count; i++)
        if (!bitmap_->frames[i].duplicate_of && bitmap_->frames[i].pixels) inputs.push_back(&bitmap_->frames[i]);
    return !inputs.empty() && VQI_PackBitmaps(bitmap_->packed, inputs.data(), (int32_t)inputs.size(), 0, 0) != 0;
}

bool BitmapLoader::GenerateBms() {
    nString bms_path = path_;
    nString pattern;
    uint32_t first = 0;
    bool generated = FindSourceFrames(&pattern, &first);
    if (generated) {
        path_ = pattern;
        generated = LoadNumberedFrames(VQ_LOADER_KEEP_PIXELS, first) && bitmap_->frame_count > 0;
        // Put back whether or not the frames loaded, because LoadSequence reads the .bms through
        // this path next.
        path_ = bms_path;
    }
    if (generated) {
        // Marking compares pixels, so it must come before the repeats lose theirs, and packing
        // must come after both to leave the repeats out.
        MarkRepeatedFrames(bitmap_->frames, bitmap_->frame_count);
        // A repeated frame is stored once: its own copy of the pixels goes.
        for (int32_t i = 0; i < bitmap_->frame_count; i++) {
            vq_bitmap_t* frame = &bitmap_->frames[i];
            if (!frame->duplicate_of) continue;
            VQ_FreeMemory(frame->pixels);
            frame->pixels = nullptr;
        }
        generated = PackFrames();
    }
    if (generated) {
        // Joins the directory of the source frames with the requested file name: frames
        // "data/anim/walk*.png" and request "anim/walk.bms" give "data/anim/walk.bms".
        const char* text = pattern.Get();
        const char* slash = strrchr(text, '/');
        const char* file = strrchr(bms_path.Get(), '/');
        file = file ? file + 1 : bms_path.Get();
        nString output;
        if (slash) output.AppendFormat("%.*s", (int)(slash - text + 1), text);
        output.Append(file);
        generated = WriteImageFile(output.Get(), bitmap_, 100);
    }
    if (!generated) Report("failed to generate a BMS file");
    return generated;
}

bool BitmapLoader::LoadSequence(SequenceKind kind, int32_t flags) {
    bool loaded = false;
    if (kind == kFramePattern) {
        loaded = LoadNumberedFrames(flags, 0);
    } else {
        loaded = VQ_FileSystem_FileExists(path_.Get()) && LoadBmsFile(flags, true);
        // The frames left by generation are dropped and the written file is read back, so both
        // routes end in the same loading code. Passing false makes a second failure final.
        if (!loaded && GenerateBms()) {
            ResetBitmapData();
            loaded = LoadBmsFile(flags, false);
        }
        if (!loaded) VQG_FreeBitmapPixels(bitmap_);
    }
    if (loaded) VQ_Graphics_SetBitmapFrame(bitmap_, 0);
    bitmap_->state = loaded ? 3 : 1;
    // Frames take the record's state as a group, including any that could not be read.
    for (int32_t i = 0; bitmap_->frames && i < bitmap_->frame_count; i++) bitmap_->frames[i].state = bitmap_->state;
    return loaded;
}
