#include "filesystem/HTTPSystem.h"

#include <ctype.h>
#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "core/CoreServices.h"
#include "core/Log.h"
#include "filesystem/HttpClient.h"
#include "filesystem/VirtualPath.h"

namespace {

// Longest kept part of the URL in a cache name; with the hash and an extension the name
// stays below 200 bytes.
const size_t kMaxCacheStem = 160;
// At most 160 for the stem, 1 for '-', 16 for the hash, and 1 + 16 for the dot and extension: 194
// bytes without the scheme.
const size_t kMaxExtension = 16;

// The product wraps at 64 bits, which unsigned arithmetic defines. Cache names contain this value,
// so a changed hash would no longer find files stored earlier.
uint64_t HashUrl(const char* text) {
    uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (const unsigned char* c = (const unsigned char*)text; *c; ++c) {
        h ^= *c;
        h *= 1099511628211ull;
    }
    return h;
}

// Takes an unsigned char because isalnum is undefined for negative values other than EOF.
bool IsKeptCharacter(unsigned char c) { return isalnum(c) || c == '-' || c == '.' || c == '_'; }

void ReportNotImplemented(const char* operation) {
    VQ_Popup(1, "File System: %s() is not implemented for files in '%s://' on %s.", operation, "http", "HTTP");
}

}  // namespace

nString CacheNameFromUrl(const char* url) {
    if (!url) url = "";
    std::string clean;
    for (const char* c = url; *c; ++c) {
        char kept = IsKeptCharacter((unsigned char)*c) ? *c : '_';
        // ".." never reaches a path.
        if (kept == '.' && !clean.empty() && clean.back() == '.') kept = '_';
        // The check looks at the character already kept, so "..." becomes "._.".
        clean.push_back(kept);
    }
    std::string stem = clean, extension;
    size_t dot = clean.rfind('.');
    if (dot != std::string::npos) {
        size_t length = clean.size() - dot - 1;
        // A tail such as "2_x_y" from "v=1.2&x=y" fails the letter and digit test and stays part
        // of the stem.
        bool plain = length >= 1 && length <= kMaxExtension;
        for (size_t i = dot + 1; plain && i < clean.size(); ++i) plain = isalnum((unsigned char)clean[i]) != 0;
        if (plain) {
            stem = clean.substr(0, dot);
            extension = clean.substr(dot);
        }
    }
    // Only the stem is cut, so the extension survives. Long URLs that share their beginning still
    // differ by the hash.
    if (stem.size() > kMaxCacheStem) stem.resize(kMaxCacheStem);
    char hash[17];
    // Hashes the URL as given, not the cleaned text: "a?b" and "a/b" both clean to "a_b", and only
    // the hash tells them apart.
    snprintf(hash, sizeof(hash), "%016" PRIx64, HashUrl(url));
    nString name;
    name.Format("cache://%s-%s%s", stem.c_str(), hash, extension.c_str());
    return name;
}

namespace VQFileSystem {

// The whole body is collected in memory before a cache file is opened, so a failed transfer never
// touches the cache.
bool HTTPSystem::Download(const nString& url, const nString& local) {
    VQ_Print("File System: downloading file '%s'...", url.Get());
    vq_buffer_t* response = VQ_CreateByteBuffer(0);
    // Stays 0, so the flag does not end this transfer; the client's own limits do.
    int cancel = 0;
    vq_http_outcome_t outcome;
    int status = HttpRequestWithHeaders(VQ_HTTP_GET, url.Get(), "application/octet-stream", nullptr, 0, 0, response,
                                        &cancel, &outcome);
    int64_t received = status == VQ_HTTP_STATUS_OK && response ? (int64_t)response->length : outcome.received_bytes;
    bool saved = false;
    // Tested first so that a short body is reported with its byte counts, such as 400/1000.
    // Without a Content-Length expected_bytes is -1 and the test does not apply.
    if (outcome.http_code == 200 && outcome.expected_bytes >= 0 && received < outcome.expected_bytes) {
        VQ_Print("File System: failed to download file '%s' (incomplete, %" PRId64 "/%" PRId64 " bytes).", url.Get(),
                 received, outcome.expected_bytes);
    } else if ((status != VQ_HTTP_STATUS_OK || !response) && outcome.error[0]) {
        // The status alone would say 200 for a transfer that failed after its header.
        VQ_Print("File System: failed to download file '%s' (status %i: %s).", url.Get(), (int)outcome.http_code,
                 outcome.error);
    } else if (status != VQ_HTTP_STATUS_OK || !response) {
        // Reached when there is no error text, as for a transfer that completed with a code such
        // as 404.
        VQ_Print("File System: failed to download file '%s' (status %i).", url.Get(), (int)outcome.http_code);
    } else {
        VQ_Print("File System: downloading file '%s' completed (%u bytes).", url.Get(), response->length);
        // Written to a temporary file and renamed when whole: a failure keeps nothing.
        File* file = cache_->OpenFile(PATH_CACHE, local, MODE_WRITE, 0);
        if (file) {
            int64_t length = (int64_t)response->length;
            // An empty body counts as whole without a Write call.
            bool whole = length == 0 || file->Write(response->data, length) == length;
            // Discard must come before CloseFile, which would otherwise put the partial file in
            // place. CloseFile still runs in both cases, and its result counts only for a whole
            // file.
            if (!whole) file->Discard();
            saved = cache_->CloseFile(file) != 0 && whole;
        }
        if (!saved) VQ_Print("File System: failed to store file '%s' in the cache.", url.Get());
    }
    VQ_FreeByteBuffer(response);
    return saved;
}

File* HTTPSystem::OpenFile(int scheme, const nString& url, int mode, int hint) {
    (void)scheme;
    (void)hint;
    if (mode != MODE_READ || !cache_) return nullptr;
    nString name = CacheNameFromUrl(url.Get());
    nString local = ConvertPathToNativePath(PATH_CACHE, name.Get());
    if (local.Get()[0] != '/') return nullptr;  // no cache folder yet: nothing could be kept
    // The download runs only when the cache has no such file; a failed one leaves nothing to open.
    if (!cache_->FileExists(PATH_CACHE, local) && !Download(url, local)) return nullptr;
    return cache_->OpenFile(PATH_CACHE, local, MODE_READ, 0);
}

// Has the cost of an open: a file not yet cached is downloaded in full before the answer is 1.
int HTTPSystem::FileExists(int scheme, const nString& url) {
    File* file = OpenFile(scheme, url, MODE_READ, 0);
    if (!file) return 0;
    // Closed through the cache system because that is what opened it.
    cache_->CloseFile(file);
    return 1;
}

// Adds nothing to the result; the caller sees only the report.
void HTTPSystem::FindFiles(int, const char*, const nString&, const Patterns&, int, FoundPaths*) {
    ReportNotImplemented("FindFiles");
}

// Returns 0 and leaves the info structure unfilled.
int HTTPSystem::GetFileInfo(int, const nString&, vq_file_info_t*) {
    ReportNotImplemented("GetFileInfo");
    return 0;
}

}  // namespace VQFileSystem
