// News answers and cache files through the parser, LoadCache, ShowNews and SaveCache.
//
// Input: the body's bytes, the byte 0xFF, the cache file's bytes, 0xFF, then an event name.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "../FrameworkTestSupport.h"
#include "core/EngineFlags.h"
#include "filesystem/FileSystemService.h"
#include "framework/NewsFetcher.h"

namespace {

const char kEndpoint[] = "http://127.0.0.1:4000/news";

vq_datetime_t Now() { return vq_datetime_t(); }
bool NotInStack(const char*) { return false; }
void NoPush(const char*) {}
vq_bitmap_t* NoLoad(const char*, int*, int*, int*) { return nullptr; }
void NoRelease(vq_bitmap_t*) {}
bool NotDeveloper() { return false; }
// No endpoint: Start asks for nothing and no report is sent.
std::string NoEndpoint() { return ""; }
const NewsFetcher::Hooks kHooks = {Now, NotInStack, NoPush, NoLoad, NoRelease, NotDeveloper, NoEndpoint};

void Start() {
    static bool started = false;
    if (started) return;
    started = true;
    char folder[] = "/tmp/vqnewsfuzz-XXXXXX";
    if (!mkdtemp(folder)) abort();
    fwtest::StartIn(folder);
    atexit([] { fwtest::Finish(); });
    VQI_SetVerbosity(3);  // the reports of broken input would fill the console
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    std::vector<std::string> parts = fwtest::SplitFuzzInput(data, size, 3);
    const std::string& body = parts[0];
    const std::string& cache = parts[1];
    const std::string& event = parts[2];

    VQ_FileSystem_DeleteFile("user://ostrel-news.txt");
    if (!cache.empty()) {
        vq_file_t* file = VQ_FileSystem_OpenFile("user://ostrel-news.txt", "w");
        if (file) {
            VQ_FileSystem_WriteFile(cache.data(), (uint32_t)cache.size(), file);
            VQ_FileSystem_CloseFile(file);
        }
    }
    NewsFetcher& news = NewsFetcher::Get();
    news.ResetForTests();
    news.SetHooksForTests(&kHooks);
    news.Start(1228, 576);

    NewsItem item;
    if (NewsFetcher::ParseBody(body.data(), body.size(), news.ShownIds(), kEndpoint, &item)) {
        item.valid = true;
        news.SetItemForTests(item, 1228, 576);
        news.ShowNews(event.c_str());
        news.HasPendingNews();
    }
    news.SaveCache();
    std::vector<std::string> ids;
    NewsFetcher::ParseCache(cache.data(), cache.size(), &ids);
    news.ResetForTests();
    return 0;
}
