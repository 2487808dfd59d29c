// Bitmaps named by http:// URLs, fetched by the real downloader from a loopback server: a
// downloaded image loads again from the cache once the server is gone; one without a type is not kept.
#include <stdio.h>
#include <string.h>

#include <string>

#include "../filesystem/HttpTestSupport.h"
#include "BitmapTestSupport.h"
#include "filesystem/HttpClient.h"
#include "graphics/BitmapLoader.h"

namespace {

class BitmapHttpCacheTest : public BitmapTest {};

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(BitmapHttpCacheTest, DownloadedBitmapReloadsFromTheCacheWithTheServerStopped) {
    const Bytes png = Fixture("rgba8.png");  // 13 x 7 RGBA
    const std::string body(png.begin(), png.end());
    httptest::Server server([&body](const httptest::Request& request) {
        if (request.target == "/x.png") return httptest::Response(200, body, "Content-Type: image/png\r\n");
        return httptest::Response(404, "");
    });
    ASSERT_TRUE(server.Start());
    const std::string url = server.Url("/x.png");
    ASSERT_EQ(url.compare(0, 17, "http://127.0.0.1:"), 0);

    vq_bitmap_t* b = VQ_Graphics_GetBitmap(url.c_str());
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->state, 3);
    EXPECT_EQ(b->width, 13);
    EXPECT_EQ(b->height, 7);
    ASSERT_TRUE(b->has_texture);
    ASSERT_NE(b->source_path, nullptr);
    const std::string cache_name = b->source_path;
    EXPECT_EQ(cache_name.compare(0, 8, "cache://"), 0) << cache_name;
    EXPECT_TRUE(EndsWith(cache_name, ".png")) << cache_name;
    const std::string host_cache = root_ + "/cache/" + cache_name.substr(8);
    Bytes cached;
    ASSERT_TRUE(ReadHostBytes(host_cache, &cached)) << host_cache;
    EXPECT_EQ(cached, png);
    EXPECT_EQ(server.requests().size(), 1u);
    const vqtest::RecordedTexture first = *Texture(b);

    server.Stop();
    // Forget every bitmap, so that the name is looked up and loaded afresh.
    VQG_ResetBitmapTable();

    vq_bitmap_t* again = VQ_Graphics_GetBitmap(url.c_str());
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->state, 3);
    EXPECT_STREQ(again->source_path, cache_name.c_str());
    EXPECT_EQ(again->width, 13);
    EXPECT_EQ(again->height, 7);
    ASSERT_TRUE(again->has_texture);
    EXPECT_EQ(Texture(again)->width, first.width);
    EXPECT_EQ(Texture(again)->height, first.height);
    EXPECT_EQ(Texture(again)->data, first.data);

    // Without the cached copy and the server, the bitmap cannot load.
    VQG_ResetBitmapTable();
    ASSERT_EQ(remove(host_cache.c_str()), 0);
    vq_bitmap_t* lost = VQ_Graphics_GetBitmap(url.c_str());
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(lost->state, 1);
    EXPECT_FALSE(lost->has_texture);
}

// A URL without a dot after its host gives the cached copy no image type: nothing is kept.
TEST_F(BitmapHttpCacheTest, DownloadWithoutAnExtensionIsNotCached) {
    httptest::Server server([](const httptest::Request&) { return httptest::Response(200, "not looked at"); });
    ASSERT_TRUE(server.Start());
    const std::string url = "http://localhost:" + std::to_string(server.port()) + "/picture";
    vq_bitmap_t* b = VQ_Graphics_GetBitmap(url.c_str());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->state, 1);
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(CountLog("BitmapLoader: failed to determine image type from HTTP header"), 1);
}

// A download that fails after its 200 header names the transfer's error; nothing is cached.
TEST_F(BitmapHttpCacheTest, TransferFailingAfterTheHeaderIsNamed) {
    httptest::Server server([](const httptest::Request&) {
        httptest::Reply reply;
        reply.kind = httptest::Reply::kEndless;
        reply.bytes = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
        return reply;
    });
    ASSERT_TRUE(server.Start());
    const std::string url = server.Url("/huge.png");
    vq_http_settings_t settings = VQI_GetHttpSettings();
    settings.max_response_bytes = 64 * 1024;
    VQI_SetHttpSettings(&settings);
    vq_bitmap_t* b = VQ_Graphics_GetBitmap(url.c_str());
    VQI_SetHttpSettings(nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->state, 1);
    EXPECT_EQ(CountLog("BitmapLoader: transfer failed (status 200: response larger than 65536 bytes) - '" + url + "'."),
              1);
    EXPECT_EQ(CountLog("BitmapLoader: failed to download (0) - '" + url + "'."), 1);
}

}  // namespace
