// The simulated cloud: an in-memory key/value store mirrored whole into one local file, for
// platforms without a cloud account. Calls come from the main thread and the profile saver's
// thread; one lock covers the list and the file.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "core/PlatformServices.h"

class SimulatedCloudImplementation : public CloudImplementation {
public:
    static const int kKeyLimit = 2047;  // characters; longer keys are refused

    explicit SimulatedCloudImplementation(const char* path = "user://simulated.cloud");
    const char* GetName() override { return "Simulated"; }
    // Loads the file; answers true also when it is missing or damaged (the store then keeps what
    // was read whole).
    bool Initialize() override;
    // 1 when stored and written to the file; 0 for a refused key or size, or when the file could
    // not be written (the value is kept in memory all the same).
    int SetData(const char* key, const void* data, int size) override;
    vq_buffer_t* GetData(const char* key) override;
    // The file keeps the key until the next SetData.
    int RemoveData(const char* key) override;

    int GetEntryCount();
    // Key of entry index in list order ("" past the end).
    std::string GetKey(int index);
    // The file image of the current list.
    std::vector<unsigned char> BuildImage();
    // Parses an image into the list (replacing it); the number of entries kept, -1 when the
    // image is not a simulated cloud file. Sets *damaged when the data ended early or lied.
    int LoadImage(const unsigned char* data, size_t size, bool* damaged);

private:
    struct Entry {
        std::string key;
        std::vector<unsigned char> value;
    };
    int Find(const char* key) const;
    void Store(const char* key, const void* data, int size);
    bool WriteFile();

    std::string path_;
    std::mutex mutex_;
    std::vector<Entry> entries_;  // in insertion order
    bool writeFailureReported_ = false;
};
