// Feeds arbitrary bytes to the container reader. An accepted container's segments must lie
// inside the input, and writing them out and reading them again must give them back.

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "FuzzFileSystem.h"
#include "filesystem/ContainerFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzfs::SetUpFileSystems();
    if (!fuzzfs::WriteMemoryFile("mem://fuzz.model", data, size)) return 0;
    ContainerFile container;
    if (!container.Read("mem://fuzz.model")) {
        if (container.SegmentCount() != 0) abort();  // a failed read keeps nothing
        return 0;
    }
    uint64_t total = 0;
    for (int i = 0; i < container.SegmentCount(); ++i) total += container.Segment(i)->data_size;
    if (total > size) abort();
    // Names read back as stored only when they hold no CR or LF: copy the rest out again.
    ContainerFile copy;
    for (int i = 0; i < container.SegmentCount(); ++i) {
        const ContainerSegment* segment = container.Segment(i);
        if (strpbrk(segment->name.Get(), "\r\n")) return 0;
        copy.AddSegment(segment->name.Get(), segment->data, segment->data_size, 0);
    }
    if (!copy.Write("mem://copy.model")) abort();
    copy.Close();
    ContainerFile again;
    if (!again.Read("mem://copy.model") || again.SegmentCount() != container.SegmentCount()) abort();
    for (int i = 0; i < again.SegmentCount(); ++i) {
        const ContainerSegment* a = container.Segment(i);
        const ContainerSegment* b = again.Segment(i);
        if (!(a->name == b->name) || a->data_size != b->data_size) abort();
        if (a->data_size && memcmp(a->data, b->data, a->data_size) != 0) abort();
    }
    return 0;
}
