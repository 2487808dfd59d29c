#pragma once
// Container files: named binary segments in one file (models and animations use them).
//
// Layout (numbers are unsigned 32-bit little-endian, names end with a zero byte):
//   "OSTREL_CONTAINER"  "VERSION" 1  "FILE_SIZE" size-or-0
//   per segment: "SEGMENT" block-length name data-size data "SEGMENT_END"
//   "CONTAINER_END"
// A name is read byte by byte: a line feed is skipped, a carriage return or a zero byte ends
// it, and it ends after 511 characters or at the end of the file.

#include <stdint.h>

#include "core/nArray.h"
#include "core/nString.h"

struct vq_file_t;

struct ContainerSegment {
    nString name;
    uint32_t block_length = 0;  // name length + 1 + data size
    uint32_t data_size = 0;
    const uint8_t* data = nullptr;
    uint8_t owns_data = 0;  // 1 when the container frees the data
};

class ContainerFile {
public:
    static const int kMaxNameLength = 511;

    ContainerFile();
    ~ContainerFile();  // Close()

    // Reads the whole container; 1 on success with the source file kept open until Close.
    // A failure reports why, keeps no segment and leaves no file open.
    int Read(const char* path);
    // Whether the last Read's failure was reported (a file that is missing, too short for a
    // container or of another kind is refused without a report: the caller says what it needed).
    bool ReportedFailure() const { return reported_; }
    // The first segment of that name (case-sensitive), or null.
    ContainerSegment* GetSegment(const char* name) const;
    // Appends a segment; copy != 0 copies the data into a block the container owns, otherwise
    // the caller keeps the data alive and owns it.
    void AddSegment(const char* name, const void* data, uint32_t size, int copy);
    // Writes every segment in list order and closes the file: 1 when the file was saved whole.
    // On failure the file on storage stays as it was. 0 while a read file is open.
    int Write(const char* path);
    // Frees the segments (and the data they own) and closes the open file.
    void Close();

    int SegmentCount() const { return segments_.Count(); }
    ContainerSegment* Segment(int index) const { return segments_[index]; }

private:
    ContainerFile(const ContainerFile&) = delete;
    ContainerFile& operator=(const ContainerFile&) = delete;

    nArray<ContainerSegment*> segments_;
    vq_file_t* file_ = nullptr;
    bool reported_ = false;
};
