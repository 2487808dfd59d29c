/*
 * Fetches one news item on a background thread, holds it until an allowed event comes up, then
 * hands it to a screen and reports back. Start loads the ids already shown and asks for the first
 * item; Update repeats the request through Refresh when one is due. FetchThread parses the answer,
 * loads the picture and puts both into the Shared part, which it and the main thread reach under
 * one mutex. ShowNews passes the item on, adds its id to the list, reports it and saves the list.
 * Threads own their job records, and a fetch job also keeps Shared alive.
 */
#include "framework/NewsFetcher.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/ProgramDescription.h"
#include "core/Threading.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/HttpClient.h"
#include "framework/FeatureManager.h"
#include "framework/GameSettings.h"
#include "graphics/Bitmaps.h"
#include "graphics/GraphicsTypes.h"
#include "ui/ScreenManager.h"

namespace {

const char kCacheFile[] = "user://ostrel-news.txt";
// ParseCache refuses a text that doesn't begin with exactly these characters, so changing them
// makes saved lists unreadable.
const char kCacheHeader[] = "OLD_NEWS=";
const char kScreen[] = "OstrelNews";
// Bounds what ParseCache takes from a file. The list can therefore be longer than kMaxCachedIds
// until SaveCache trims it.
const int kMaxReadIds = 102;
const size_t kMaxIdLength = 511;

vq_datetime_t RealNow() { return VQ_GetLocalDateTime(); }

bool RealInStack(const char* name) { return ScreenManager::IsRunning() && ScreenManager::IsScreenInStack(name); }

void RealPush(const char* name) {
    if (ScreenManager::IsRunning()) ScreenManager::PushScreenByName(name, 0);
}

vq_bitmap_t* RealLoad(const char* name, int* width, int* height, int* frames) {
    vq_bitmap_t* bitmap = VQ_Graphics_LoadBitmap(name, 4);
    if (!bitmap) return nullptr;
    *width = bitmap->width;
    *height = bitmap->height;
    *frames = bitmap->frames ? bitmap->frame_count : 1;
    return bitmap;
}

void RealRelease(vq_bitmap_t* bitmap) {
    if (bitmap) VQ_Graphics_ReleaseBitmap(bitmap);
}

bool RealDeveloper() { return VQ_IsDeveloperModeEnabled(); }

std::string RealEndpoint() {
    // Before the game's settings are read the endpoint is unknown: "\n" asks to wait.
    if (!GameSettings::IsLoaded()) return "\n";
    return GameSettings::GetText("NEWS_ENDPOINT", "");
}

// The initialiser is positional: the order has to follow the fields of Hooks.
const NewsFetcher::Hooks kRealHooks = {RealNow,     RealInStack,   RealPush,    RealLoad,
                                       RealRelease, RealDeveloper, RealEndpoint};

bool Contains(const std::vector<std::string>& list, const std::string& id) {
    for (const std::string& item : list)
        if (item == id) return true;
    return false;
}

bool IsSeparator(char c) { return c == ' ' || c == ',' || c == ';'; }

bool EndsWithNoCase(const std::string& text, const char* tail) {
    size_t n = strlen(tail);
    if (text.size() < n) return false;
    return strncasecmp(text.c_str() + text.size() - n, tail, n) == 0;
}

// "scheme://host[:port]/" of an address; empty when it has none.
std::string Origin(const std::string& url) {
    size_t scheme = url.find("://");
    if (scheme == std::string::npos || scheme == 0) return "";
    // The search starts behind "://", so its own slashes are not found. An address with no slash
    // after the host has no origin, and ImageAllowed then refuses every picture.
    size_t slash = url.find('/', scheme + 3);
    if (slash == std::string::npos || slash == scheme + 3) return "";
    return url.substr(0, slash + 1);
}

bool HasBlankOrControl(const std::string& text) {
    for (unsigned char c : text)
        if (c <= 0x20 || c >= 0x7f || c == '\\') return true;
    return false;
}

// The value of the first `name="..."` not glued to a longer name; false when absent or unclosed.
bool FindAttribute(const std::string& body, const char* name, std::string* value) {
    std::string key = std::string(name) + "=\"";
    size_t at = 0;
    while ((at = body.find(key, at)) != std::string::npos) {
        char before = at > 0 ? body[at - 1] : ' ';
        // Looking for id in `campaign_id="a" id="b"`, the first hit follows '_' and is skipped, so
        // the value is b. A hyphen doesn't count as glue.
        bool glued = (before >= 'a' && before <= 'z') || (before >= 'A' && before <= 'Z') ||
                     (before >= '0' && before <= '9') || before == '_';
        if (!glued) {
            size_t start = at + key.size();
            size_t end = body.find('"', start);
            // An unclosed value ends the whole search, and *value keeps what it held before.
            if (end == std::string::npos) return false;
            *value = body.substr(start, end - start);
            return true;
        }
        at += key.size();
    }
    return false;
}

// Everything the fetch thread needs, copied on the main thread, so that it never reads the
// fetcher's own members. The shared pointer keeps the mutex, the item and the flags alive for as
// long as the thread runs.
struct FetchJob {
    std::shared_ptr<NewsFetcher::Shared> shared;
    std::string url;
    std::string endpoint;
    std::vector<std::string> shown;
    int area_width = 0;
    int area_height = 0;
    NewsFetcher::Hooks hooks;
};

struct ReportJob {
    std::string url;
};

}  // namespace

// The mutex guards item. The flags can be read without it, but valid is raised only once item is
// filled. The mutex stays null until Start or SetItemForTests creates it, and both do so before
// valid can become true.
struct NewsFetcher::Shared {
    VQMutex* mutex = nullptr;
    NewsItem item;
    std::atomic<bool> fetching{false};
    std::atomic<bool> valid{false};
    int cancel = 0;  // read by the transfer's progress check (atomic builtins)
};

namespace {

bool Stopping(const NewsFetcher::Shared& shared) {
    return __atomic_load_n(&shared.cancel, __ATOMIC_ACQUIRE) == 1 || VQ_IsShutdownRequested();
}

void FetchThread(void* argument) {
    // The thread owns the job from here, and the reference below stays good because the job holds
    // a share of it.
    std::unique_ptr<FetchJob> job((FetchJob*)argument);
    NewsFetcher::Shared& shared = *job->shared;
    VQ_Print("Call '%s'", job->url.c_str());
    // One byte past the largest body accepted: a body that fills it is too large, and nothing
    // beyond it is ever received.
    uint8_t received[NewsFetcher::kMaxBody + 1];
    CurlHttps client;
    client.UseFixedReceiveBuffer(received, sizeof received);
    client.SetCancelFlag(&shared.cancel);
    client.SetTotalTimeoutMs(NewsFetcher::kTransferMs);
    vq_buffer_t response = {};
    const int status = client.Request(VQ_HTTP_GET, job->url.c_str(), "Content-Type: application/x-www-form-urlencoded",
                                      nullptr, 0, &response);
    const vq_http_outcome_t& outcome = client.Outcome();
    NewsItem item;
    bool parsed = false;
    // Cancellation is tested first, so that a transfer stopped on purpose isn't logged as a
    // connection failure.
    if (Stopping(shared)) {
        VQ_Log(0, "Ostrel News: fetch cancelled.");
    } else if (outcome.http_code != 200) {
        VQ_Print("Connection failure (http returns %d)", (int)outcome.http_code);
    } else if (status != VQ_HTTP_STATUS_OK) {
        // A 200 whose body did not fit, stalled or was cut.
        VQ_Print("Returned buffer fails sanity check (size %lld)", (long long)outcome.received_bytes);
    } else {
        parsed = NewsFetcher::ParseBody((const char*)response.data, response.length, job->shown, job->endpoint, &item);
    }
    // ParseBody has copied the texts it keeps, so nothing points into the body any more.
    free(response.data);
    if (parsed) {
        int width = 0, height = 0, frames = 0;
        item.picture = job->hooks.load_picture(item.image.c_str(), &width, &height, &frames);
        if (!item.picture || width < 1 || height < 1 || frames < 1) {
            VQ_Log(1, "Ostrel News: Unable to load received bitmap (%s)", item.image.c_str());
            job->hooks.release_picture(item.picture);
            item.picture = nullptr;
            // With parsed cleared, the shared item is left untouched.
            parsed = false;
        } else if (width > job->area_width || height > job->area_height) {
            VQ_Log(1, "Ostrel News: picture %dx%d does not fit %dx%d.", width, height, job->area_width,
                   job->area_height);
            job->hooks.release_picture(item.picture);
            item.picture = nullptr;
            // Unlike a picture that fails to load, one that is too large leaves parsed set. The
            // item is stored without its picture and with valid false, so it is never offered for
            // showing.
            item.valid = false;
        } else {
            item.valid = true;
        }
    }
    if (parsed && Stopping(shared)) {
        // Shut down while the picture loaded: nothing is kept.
        job->hooks.release_picture(item.picture);
        parsed = false;
    }
    VQ_Threading_LockMutex(shared.mutex);
    if (parsed) {
        shared.item = item;
        // Raised after the item is written: readers test this flag before they take the mutex.
        shared.valid.store(item.valid, std::memory_order_release);
    }
    // Dropped last, because Shutdown polls this flag without the mutex and must find the item
    // settled once it reads false.
    shared.fetching.store(false, std::memory_order_release);
    VQ_Threading_UnlockMutex(shared.mutex);
}

// Sends one report. Status and answer are both ignored, so a failed report is neither repeated nor
// logged here.
void ReportThread(void* argument) {
    std::unique_ptr<ReportJob> job((ReportJob*)argument);
    VQ_Print("HttpRequest: '%s'", job->url.c_str());
    uint8_t received[256];
    CurlHttps client;
    client.UseFixedReceiveBuffer(received, sizeof received);
    client.SetTotalTimeoutMs(NewsFetcher::kTransferMs);
    vq_buffer_t response = {};
    client.Request(VQ_HTTP_GET, job->url.c_str(), "Content-Type: application/x-www-form-urlencoded", nullptr, 0,
                   &response);
    free(response.data);
}

}  // namespace

NewsFetcher::NewsFetcher() : shared_(std::make_shared<Shared>()) {}

NewsFetcher& NewsFetcher::Get() {
    // Never destroyed: a detached thread may still hold the shared part at exit.
    static NewsFetcher* fetcher = new NewsFetcher();
    return *fetcher;
}

// The tests' hooks are held by pointer, so their object has to outlive its use here. A fetch job
// takes its own copy.
const NewsFetcher::Hooks& NewsFetcher::H() const { return hooks_ ? *hooks_ : kRealHooks; }

bool NewsFetcher::IsFetching() const { return shared_->fetching.load(std::memory_order_acquire); }

bool NewsFetcher::Start(int area_width, int area_height) {
    // A second call succeeds without doing anything; its area sizes are ignored.
    if (started_) return true;
    started_ = true;
    area_width_ = area_width;
    area_height_ = area_height;
    if (!shared_->mutex) shared_->mutex = VQ_Threading_CreateMutex("ostrel_NEWS");
    // Must come before StartFetch, which copies the shown ids into the job.
    LoadCache();
    if (FetchDue()) StartFetch();
    // StartFetch may just have stamped this time. Clearing it keeps a first fetch that brought no
    // item from holding back the next Refresh for the rest of its ten-minute slot.
    last_fetch_ = vq_datetime_t();
    return true;
}

// Allows one fetch per ten-minute slot of the clock, not one per ten minutes elapsed. After a
// fetch at 14:09 another is due at 14:10 (slot 0, then slot 1), while after 14:10 the next is due
// at 14:20. Developer mode skips the slot test, but not the tests before it.
bool NewsFetcher::FetchDue() {
    // An item still waiting to be shown blocks new fetches, so its picture can't be overwritten
    // and lost.
    if (!started_ || IsFetching() || shared_->valid.load(std::memory_order_acquire)) return false;
    if (H().screen_in_stack(kScreen)) return false;
    if (H().developer_mode()) return true;
    vq_datetime_t now = H().now();
    return now.day != last_fetch_.day || now.hour != last_fetch_.hour || now.minute / 10 != last_fetch_.minute / 10;
}

void NewsFetcher::StartFetch() {
    std::string endpoint = H().endpoint();
    if (endpoint == "\n") {
        // Makes Update try again on each call instead of once a minute.
        first_fetch_waits_ = true;
        return;
    }
    first_fetch_waits_ = false;
    if (endpoint.empty()) return;
    if (!EndpointAllowed(endpoint)) {
        // The endpoint is looked at again on later refreshes; the flag keeps the message to one.
        if (!endpoint_refused_reported_) VQ_Log(1, "Ostrel News: endpoint refused.");
        endpoint_refused_reported_ = true;
        return;
    }
    // Stamped before the transfer, so a failed one uses up its slot too.
    last_fetch_ = H().now();
    FetchJob* job = new FetchJob();
    job->shared = shared_;
    job->endpoint = endpoint;
    job->url = endpoint + "?" + BuildFetchQuery(CurrentQueryInfo(area_width_, area_height_));
    job->shown = shown_ids_;  // the thread reads its own copy
    job->area_width = area_width_;
    job->area_height = area_height_;
    job->hooks = H();
    __atomic_store_n(&shared_->cancel, 0, __ATOMIC_RELEASE);
    // Has to be set before the thread exists. A quick thread could otherwise clear the flag first,
    // and it would then stay true and block every later fetch.
    shared_->fetching.store(true, std::memory_order_release);
    shared_->valid.store(false, std::memory_order_release);
    if (!VQ_Threading_CreateThread("ostrel_news_fetcher", FetchThread, job, 0)) {
        VQ_Log(1, "Ostrel News: the fetch thread could not start.");
        shared_->fetching.store(false, std::memory_order_release);
        // No thread took the job over, so it is still owned here.
        delete job;
    }
}

void NewsFetcher::Refresh() {
    if (FetchDue()) StartFetch();
}

// Counts running time in whole milliseconds, so 0.0166 s adds 16. Refresh is called when the count
// enters a new minute: 59990 to 60006 goes from minute 0 to minute 1. FetchDue still decides
// whether anything is sent.
void NewsFetcher::Update(float seconds) {
    if (!started_) return;
    const int64_t before = running_ms_;
    if (seconds > 0) running_ms_ += (int64_t)(seconds * 1000.0f);
    // Focus is followed only with the game's own hooks, so tests don't depend on the screen
    // manager.
    if (!hooks_ && ScreenManager::IsRunning()) {
        const bool focus = ScreenManager::Data().has_focus;
        if (focus && !had_focus_) Refresh();
        had_focus_ = focus;
    }
    if (first_fetch_waits_ || running_ms_ / 60000 != before / 60000) Refresh();
}

// Not a pure query: an item whose id is already in the list is dropped here together with its
// picture. Clearing valid then lets FetchDue ask for another.
bool NewsFetcher::HasPendingNews() {
    if (!cache_loaded_ || !shared_->valid.load(std::memory_order_acquire)) return false;
    VQ_Threading_LockMutex(shared_->mutex);
    bool pending = true;
    if (Contains(shown_ids_, shared_->item.id)) {
        H().release_picture(shared_->item.picture);
        shared_->item = NewsItem();
        shared_->valid.store(false, std::memory_order_release);
        pending = false;
    }
    VQ_Threading_UnlockMutex(shared_->mutex);
    return pending;
}

NewsItem NewsFetcher::CopyItem() {
    NewsItem copy;
    // This test also protects the lock below: the mutex may not exist yet, but it does whenever
    // valid is true.
    if (!shared_->valid.load(std::memory_order_acquire)) return copy;
    VQ_Threading_LockMutex(shared_->mutex);
    copy = shared_->item;
    VQ_Threading_UnlockMutex(shared_->mutex);
    return copy;
}

bool NewsFetcher::EventAllowed(const std::string& allowed, const char* event) {
    // A list shorter than four characters counts as no restriction, even for a null event.
    if (allowed.size() < 4) return true;
    if (!event || !*event) return false;
    const size_t n = strlen(event);
    size_t at = 0;
    while ((at = allowed.find(event, at)) != std::string::npos) {
        // In "level_end,menu" the word "end" is found at 6 but follows '_', so it doesn't match;
        // "menu" at 10 stands between a comma and the end and does.
        bool start = at == 0 || IsSeparator(allowed[at - 1]);
        bool end = at + n == allowed.size() || IsSeparator(allowed[at + n]);
        if (start && end) return true;
        ++at;
    }
    return false;
}

void NewsFetcher::ShowNews(const char* event) {
    if (!started_ || !cache_loaded_) return;
    if (!HasPendingNews()) return;  // not valid, or already shown (dropped there)
    if (H().screen_in_stack(kScreen)) return;
    NewsItem item = CopyItem();
    if (!EventAllowed(item.allowed_events, event)) return;
    VQ_Threading_LockMutex(shared_->mutex);
    // Written into the shared item before the push, so that the copy TakeItemForScreen makes
    // carries the event.
    shared_->item.event = event ? event : "";
    VQ_Threading_UnlockMutex(shared_->mutex);
    // The id and the last shown values are set before the push, so a report made from then on
    // names this item.
    shown_ids_.push_back(item.id);
    last_shown_id_ = item.id;
    last_shown_variant_ = item.variant;
    // The screen takes the item and its picture's reference as it is entered.
    H().push_screen(kScreen);
    ReportEvent("shown");
    SaveCache();
    // valid has to stay true through the push, because TakeItemForScreen returns an empty item
    // without it. A picture still here afterwards was not taken, and its reference is released
    // below.
    VQ_Threading_LockMutex(shared_->mutex);
    vq_bitmap_t* unclaimed = shared_->item.picture;
    shared_->item.picture = nullptr;
    shared_->valid.store(false, std::memory_order_release);
    VQ_Threading_UnlockMutex(shared_->mutex);
    if (unclaimed) H().release_picture(unclaimed);
}

NewsItem NewsFetcher::TakeItemForScreen() {
    NewsItem copy;
    if (!shared_->valid.load(std::memory_order_acquire)) return copy;
    VQ_Threading_LockMutex(shared_->mutex);
    copy = shared_->item;
    // Ownership moves to the copy; with the pointer cleared, ShowNews finds nothing left to
    // release.
    shared_->item.picture = nullptr;
    VQ_Threading_UnlockMutex(shared_->mutex);
    return copy;
}

void NewsFetcher::ReportEvent(const char* event) {
    // An empty id means that nothing has been shown yet, so there is nothing to report.
    if (H().developer_mode() || last_shown_id_.size() < 2) return;
    std::string endpoint = H().endpoint();
    // This also stops the empty endpoint and the "\n" that asks to wait.
    if (!EndpointAllowed(endpoint)) return;
    ReportJob* job = new ReportJob();
    job->url = endpoint + "?" +
               BuildReportQuery(CurrentQueryInfo(area_width_, area_height_), last_shown_id_, last_shown_variant_,
                                event ? event : "");
    // Copied before the thread starts, since the thread may delete the job at any moment after
    // that.
    last_report_ = job->url;
    ++report_count_;
    // Fire and forget: the thread owns its copy of the address.
    if (!VQ_Threading_CreateThread("ostrel_news_result", ReportThread, job, 0)) delete job;
}

void NewsFetcher::LoadCache() {
    // Set before anything can fail: a missing, oversized or malformed file counts as an empty
    // list. Otherwise HasPendingNews would hold back every item.
    cache_loaded_ = true;
    if (H().developer_mode()) return;
    vq_file_t* file = VQ_FileSystem_OpenFile(kCacheFile, "rb");
    if (!file) return;
    if (file->size < 0 || (size_t)file->size > kMaxCacheBytes) {
        VQ_Log(1, "ostrel news: cache file of %lld bytes ignored", (long long)file->size);
        VQ_FileSystem_CloseFile(file);
        return;
    }
    std::string text((size_t)file->size, '\0');
    uint32_t got = text.empty() ? 0 : VQ_FileSystem_ReadFile(&text[0], (uint32_t)text.size(), file);
    VQ_FileSystem_CloseFile(file);
    // A short read leaves zero bytes at the end, which would spoil the last id.
    text.resize(got);
    std::vector<std::string> ids;
    if (!ParseCache(text.data(), text.size(), &ids)) {
        VQ_Log(1, "ostrel news: bad header");
        return;
    }
    for (const std::string& id : ids) shown_ids_.push_back(id);
}

// Appends the well-formed ids to the list. "OLD_NEWS=ab,,c,de" gives ab and de: the empty entry is
// skipped silently, while c is too short and causes the log line. The header alone is a valid,
// empty list.
bool NewsFetcher::ParseCache(const char* text, size_t length, std::vector<std::string>* ids) {
    // sizeof counts the closing zero, which is not in the file.
    const size_t header = sizeof kCacheHeader - 1;
    if (!text || length < header || memcmp(text, kCacheHeader, header) != 0) return false;
    std::string rest(text + header, length - header);
    size_t at = 0;
    bool bad = false;
    while (at <= rest.size() && (int)ids->size() < kMaxReadIds) {
        size_t comma = rest.find(',', at);
        size_t end = comma == std::string::npos ? rest.size() : comma;
        std::string id = rest.substr(at, end - at);
        if (IdWellFormed(id))
            ids->push_back(id);
        else if (!id.empty())
            bad = true;
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    if (bad) VQ_Log(1, "Ostrel News: bad news id.");
    return true;
}

// New ids are added at the back, so trimming from the front drops the oldest: of ten ids the first
// two go. Developer mode leaves the file as it is.
void NewsFetcher::SaveCache() {
    if (!cache_loaded_ || H().developer_mode()) return;
    while (shown_ids_.size() > (size_t)kMaxCachedIds) shown_ids_.erase(shown_ids_.begin());
    std::string line = kCacheHeader;
    for (size_t i = 0; i < shown_ids_.size(); ++i) {
        if (i) line += ",";
        line += shown_ids_[i];
    }
    // The replacing open: the old list stays whole until the new one is saved.
    vq_file_t* file = VQ_FileSystem_OpenFile(kCacheFile, "w");
    if (!file) {
        VQ_Log(1, "Ostrel News: unable to write %s.", kCacheFile);
        return;
    }
    if (VQ_FileSystem_WriteFile(line.data(), (uint32_t)line.size(), file) != line.size()) {
        // Discarded rather than closed, so that a partly written list doesn't replace the old one.
        VQFileSystem::DiscardFile(file);
        VQ_Log(1, "Ostrel News: unable to write %s.", kCacheFile);
        return;
    }
    // The new list takes effect at the close, so that can fail even after a complete write.
    if (!VQFileSystem::CloseFileChecked(file)) VQ_Log(1, "Ostrel News: unable to save %s.", kCacheFile);
}

// Returns at once when nothing is being fetched, otherwise after about six seconds of 10 ms sleeps
// at the latest. A thread that is still running then keeps its own share of Shared. The cancel
// mark stays set until the next StartFetch or ResetForTests.
void NewsFetcher::Shutdown() {
    __atomic_store_n(&shared_->cancel, 1, __ATOMIC_RELEASE);
    // The transfer ends within its progress check; the wait is bounded by the transfer's own limit.
    for (int waited = 0; IsFetching() && waited < kTransferMs + 1000; waited += 10) VQ_Threading_Sleep(10);
}

// ---- Requests ----

NewsFetcher::QueryInfo NewsFetcher::CurrentQueryInfo(int area_width, int area_height) {
    QueryInfo info;
    // The running program's record: the one prog.xml filled.
    if (vq_program_t* program = VQI_GetCurrentProgram()) {
        // strnlen keeps the read inside the array even when the text fills it without a closing
        // zero.
        info.version.assign(program->version, strnlen(program->version, sizeof program->version));
        info.app.assign(program->id, strnlen(program->id, sizeof program->id));
        if (program->locale && strcmp(program->locale, "auto") != 0) info.locale = program->locale;
    }
    const char* platform = FeatureManager::GetPlatformString();
    info.platform = platform ? platform : "";
    info.area_width = area_width;
    info.area_height = area_height;
    info.test_mode = VQ_IsDeveloperModeEnabled() && FeatureManager::ProductFeatureExists("TEST_NEWS");
    return info;
}

std::string NewsFetcher::PercentEncode(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The byte must be unsigned, or a value above 0x7F could turn into a negative index into kHex.
    // A blank (0x20) becomes "%20": 0x20 >> 4 is 2 and 0x20 & 15 is 0.
    for (unsigned char c : text) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_' || c == '.' || c == '~';
        if (plain) {
            out += (char)c;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

namespace {

// Version, app and platform are written even when empty, so the query is never empty afterwards.
// Both builders rely on that when they join their parts with "&".
void AppendCommon(const NewsFetcher::QueryInfo& info, std::string* query) {
    auto add = [query](const std::string& part) {
        if (!query->empty()) *query += "&";
        *query += part;
    };
    add("version=" + NewsFetcher::PercentEncode(info.version));
    add("app=" + NewsFetcher::PercentEncode(info.app));
    // The platform text can hold two values: "a/b" is sent as platform=a and form_factor=b.
    // Without a slash, substr takes the whole text.
    size_t slash = info.platform.find('/');
    add("platform=" + NewsFetcher::PercentEncode(info.platform.substr(0, slash)));
    if (slash != std::string::npos && slash + 1 < info.platform.size())
        add("form_factor=" + NewsFetcher::PercentEncode(info.platform.substr(slash + 1)));
    if (!info.locale.empty()) add("locale=" + NewsFetcher::PercentEncode(info.locale));
    if (info.area_width > 0 && info.area_height > 0) {
        // The longest text is 31 characters: 10 for "area_size=", 10 for each number and the x.
        char size[48];
        snprintf(size, sizeof size, "area_size=%dx%d", info.area_width, info.area_height);
        add(size);
    }
}

}  // namespace

std::string NewsFetcher::BuildFetchQuery(const QueryInfo& info) {
    std::string query;
    AppendCommon(info, &query);
    if (info.test_mode) query += "&tags=TEST_MODE";
    return query;
}

std::string NewsFetcher::BuildReportQuery(const QueryInfo& info, const std::string& id, const std::string& variant,
                                          const std::string& event) {
    std::string query =
        "campaign_id=" + PercentEncode(id) + "&variant=" + PercentEncode(variant) + "&event=" + PercentEncode(event);
    std::string common;
    AppendCommon(info, &common);
    return query + "&" + common;
}

bool NewsFetcher::EndpointAllowed(const std::string& endpoint) {
    if (endpoint.empty() || endpoint.size() > 1024 || HasBlankOrControl(endpoint)) return false;
    if (endpoint.compare(0, 8, "https://") == 0) return endpoint.size() > 8;
    if (endpoint.compare(0, 7, "http://") != 0) return false;
    // Plain http only to this machine (the tests' own servers).
    for (const char* host : {"127.0.0.1", "localhost"}) {
        size_t n = strlen(host);
        if (endpoint.compare(7, n, host) != 0) continue;
        char after = endpoint.size() > 7 + n ? endpoint[7 + n] : '\0';
        if (after == '\0' || after == ':' || after == '/') return true;
    }
    return false;
}

bool NewsFetcher::ImageAllowed(const std::string& endpoint, const std::string& image) {
    if (image.empty() || image.size() > 1024 || HasBlankOrControl(image)) return false;
    std::string origin = Origin(endpoint);
    if (origin.empty() || image.compare(0, origin.size(), origin) != 0) return false;
    // The ending is tested without query or fragment, so "a.png?w=2" passes and "a?x=.png" does
    // not.
    std::string path = image.substr(0, image.find_first_of("?#"));
    if (path.find("..") != std::string::npos) return false;
    return EndsWithNoCase(path, ".png") || EndsWithNoCase(path, ".jpg") || EndsWithNoCase(path, ".jpeg");
}

// The comma is not among the allowed characters, which lets the cache file use it as its
// separator.
bool NewsFetcher::IdWellFormed(const std::string& id) {
    if (id.size() < 2 || id.size() > kMaxIdLength) return false;
    for (unsigned char c : id) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
                  c == ':' || c == '-';
        if (!ok) return false;
    }
    return true;
}

std::string NewsFetcher::Escaped(const char* text, size_t length) {
    std::string out;
    for (size_t i = 0; i < length && out.size() < 200; ++i) {
        unsigned char c = (unsigned char)text[i];
        // A backslash is escaped too, as \x5C, so text that merely looks like an escape can't be
        // mistaken for one.
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += (char)c;
        } else {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    // An escape adds four characters at once, so the loop can end at up to 203.
    if (out.size() > 200) out.resize(200);
    return out;
}

bool NewsFetcher::ParseBody(const char* body, size_t length, const std::vector<std::string>& shown,
                            const std::string& endpoint, NewsItem* item) {
    *item = NewsItem();
    if (!body || length == 0 || length > kMaxBody) {
        VQ_Print("Returned buffer fails sanity check (size %d)", (int)(length > 0x7fffffff ? 0x7fffffff : length));
        return false;
    }
    if (body[0] != '{' || body[length - 1] != '}') {
        VQ_Log(1, "Failed {} check ('%s').", Escaped(body, length).c_str());
        return false;
    }
    const std::string text(body, length);
    std::string id;
    if (!FindAttribute(text, "id", &id)) {
        VQ_Print("Ostrel News: Missing news id tag.");
        return false;
    }
    // Tested before the form of the id and without a message, because the service repeating a
    // known item is an ordinary answer.
    if (Contains(shown, id)) return false;
    if (id.size() <= 1) {
        VQ_Print("Ostrel News: news id '%s' too short.", Escaped(id.data(), id.size()).c_str());
        return false;
    }
    if (!IdWellFormed(id)) {
        VQ_Log(1, "Ostrel News: bad news id.");
        return false;
    }
    std::string image;
    if (!FindAttribute(text, "image", &image)) {
        VQ_Print("Ostrel News: Missing image tag.");
        return false;
    }
    if (!ImageAllowed(endpoint, image)) {
        VQ_Log(1, "Ostrel News: image '%s' refused.", Escaped(image.data(), image.size()).c_str());
        return false;
    }
    // valid stays false here, since FetchThread decides it once the picture is loaded and
    // measured.
    item->id = id;
    item->image = image;
    // From here on attributes are optional: one that is missing or unclosed leaves its text empty,
    // and the result is ignored.
    FindAttribute(text, "link", &item->link);
    FindAttribute(text, "tags", &item->tags);
    FindAttribute(text, "variant", &item->variant);
    FindAttribute(text, "allowed_events", &item->allowed_events);
    FindAttribute(text, "skip_text", &item->skip_text);
    return true;
}

void NewsFetcher::SetHooksForTests(const Hooks* hooks) { hooks_ = hooks; }

// Marks the cache as loaded without reading the file, because HasPendingNews and ShowNews do
// nothing before that.
void NewsFetcher::SetItemForTests(const NewsItem& item, int area_width, int area_height) {
    started_ = true;
    cache_loaded_ = true;
    area_width_ = area_width;
    area_height_ = area_height;
    if (!shared_->mutex) shared_->mutex = VQ_Threading_CreateMutex("ostrel_NEWS");
    VQ_Threading_LockMutex(shared_->mutex);
    shared_->item = item;
    shared_->valid.store(item.valid, std::memory_order_release);
    VQ_Threading_UnlockMutex(shared_->mutex);
}

void NewsFetcher::ResetForTests() {
    // Comes first, so that a running fetch has its chance to end before the state below is
    // cleared.
    Shutdown();
    if (shared_->mutex) {
        VQ_Threading_LockMutex(shared_->mutex);
        if (shared_->item.picture) H().release_picture(shared_->item.picture);
        shared_->item = NewsItem();
        shared_->valid.store(false);
        VQ_Threading_UnlockMutex(shared_->mutex);
    }
    __atomic_store_n(&shared_->cancel, 0, __ATOMIC_RELEASE);
    started_ = false;
    cache_loaded_ = false;
    first_fetch_waits_ = false;
    endpoint_refused_reported_ = false;
    // Starts as true, so the first Update with focus is not taken for a regained one.
    had_focus_ = true;
    running_ms_ = 0;
    area_width_ = area_height_ = 0;
    last_fetch_ = vq_datetime_t();
    shown_ids_.clear();
    last_shown_id_.clear();
    last_shown_variant_.clear();
    last_report_.clear();
    report_count_ = 0;
    // Cleared last: the picture above has to be released through the hooks that were in force
    // until now.
    hooks_ = nullptr;
}
