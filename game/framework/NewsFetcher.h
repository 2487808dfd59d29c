#pragma once
// The news client: asks the news service (the game setting "NEWS_ENDPOINT") for one promotional
// item, loads its picture, remembers the ids already shown in "user://ostrel-news.txt", and shows
// an item on the "OstrelNews" screen when the timeline reaches an event the item allows.
//
// The answer is outside input: transfers stop at 8 KiB and 5 s, every attribute is checked
// (ids, picture names) and a bad body is only logged, shortened and escaped. The fetch thread
// publishes its item under the named mutex "ostrel_NEWS"; the flags are atomic; a shutdown
// cancels the transfer and nothing is stored afterwards. Every public operation is for the main
// thread.
#include <stdint.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "core/vq_types.h"

struct vq_bitmap_t;

struct NewsItem {
    bool valid = false;
    std::string id;
    std::string image;
    std::string link;
    std::string variant;
    std::string tags;
    std::string allowed_events;
    std::string event;
    std::string skip_text;
    vq_bitmap_t* picture = nullptr;
};

class NewsFetcher {
public:
    static const size_t kMaxBody = 8191;  // a body of more bytes is refused
    static const int kTransferMs = 5000;
    static const size_t kMaxCacheBytes = 1048576;
    static const int kMaxCachedIds = 8;

    // What the main thread asks of the rest of the game; tests replace them.
    struct Hooks {
        vq_datetime_t (*now)();
        bool (*screen_in_stack)(const char* name);
        void (*push_screen)(const char* name);
        // Loads a picture by name; its size and frame count (null when it does not load).
        vq_bitmap_t* (*load_picture)(const char* name, int* width, int* height, int* frames);
        void (*release_picture)(vq_bitmap_t* picture);
        bool (*developer_mode)();
        // The endpoint ("" for none).
        std::string (*endpoint)();
    };

    static NewsFetcher& Get();

    bool Start(int area_width, int area_height);
    // A fetch when one is due (the application regained its focus).
    void Refresh();
    void Update(float seconds);
    bool HasPendingNews();
    void ShowNews(const char* event);
    void ReportEvent(const char* event);
    void LoadCache();
    void SaveCache();
    // Cancels a running transfer and waits for it (bounded): nothing is stored afterwards.
    void Shutdown();

    // A copy of the item (taken under the item's mutex); the picture handle is not referenced.
    NewsItem CopyItem();
    // The news screen's copy: the picture's reference goes with it (the screen releases it).
    NewsItem TakeItemForScreen();
    // The address of the last report sent (tests).
    const std::string& LastReport() const { return last_report_; }
    bool IsStarted() const { return started_; }
    bool IsFetching() const;
    const std::vector<std::string>& ShownIds() const { return shown_ids_; }
    int AreaWidth() const { return area_width_; }
    int AreaHeight() const { return area_height_; }

    // ---- Pieces the fetch and report threads use (also for the tests and the fuzzer) ----

    // The query parameters after '?': values percent-encoded; empty texts and sizes leave theirs out.
    struct QueryInfo {
        std::string version, app, platform, locale;
        int area_width = 0, area_height = 0;
        bool test_mode = false;
    };
    static QueryInfo CurrentQueryInfo(int area_width, int area_height);
    static std::string BuildFetchQuery(const QueryInfo& info);
    static std::string BuildReportQuery(const QueryInfo& info, const std::string& id, const std::string& variant,
                                        const std::string& event);
    static std::string PercentEncode(const std::string& text);
    // "https://" anywhere, "http://" only to 127.0.0.1 or localhost; no blanks or controls.
    static bool EndpointAllowed(const std::string& endpoint);
    // A picture on the endpoint's scheme, host and port, named .png, .jpg or .jpeg.
    static bool ImageAllowed(const std::string& endpoint, const std::string& image);
    // 2..511 characters of [A-Za-z0-9_.:-].
    static bool IdWellFormed(const std::string& id);
    // At most 200 characters, controls and non-ASCII as \xNN: for log lines of outside text.
    static std::string Escaped(const char* text, size_t length);
    // Parses a body; true with the item's texts (not yet its picture). shown: the ids already
    // shown (an id among them is dropped without a message). Every refusal is logged.
    static bool ParseBody(const char* body, size_t length, const std::vector<std::string>& shown,
                          const std::string& endpoint, NewsItem* item);
    // Splits a cache file's text; false (nothing taken) for a bad header.
    static bool ParseCache(const char* text, size_t length, std::vector<std::string>* ids);
    // Whole-word test over "allowed events" (blank, ',' or ';' separate words).
    static bool EventAllowed(const std::string& allowed, const char* event);

    // Tests: hooks (null: the game's), the zero state, a fetched item (starts the client without
    // a fetch; the picture's reference goes to the fetcher).
    void SetHooksForTests(const Hooks* hooks);
    void SetItemForTests(const NewsItem& item, int area_width, int area_height);
    int ReportCount() const { return report_count_; }
    void ResetForTests();

    struct Shared;

private:
    NewsFetcher();
    bool FetchDue();
    void StartFetch();
    const Hooks& H() const;

    bool started_ = false;
    bool cache_loaded_ = false;
    bool first_fetch_waits_ = false;  // the endpoint was not known yet when Start ran
    bool had_focus_ = true;
    bool endpoint_refused_reported_ = false;
    int64_t running_ms_ = 0;
    int area_width_ = 0;
    int area_height_ = 0;
    vq_datetime_t last_fetch_ = {};
    std::vector<std::string> shown_ids_;
    std::string last_shown_id_;  // the item on the screen: the reports name it
    std::string last_shown_variant_;
    std::string last_report_;
    int report_count_ = 0;
    std::shared_ptr<Shared> shared_;
    const Hooks* hooks_ = nullptr;
};
