// Event sequences from the input driving the mini-game's screen and board: keys, pointer events of
// touches 0-9 at any position, resets, screen messages, time steps (0, 1 s, negative, NaN, frames)
// and bursts of 1,000 moves, on gem bitmaps of 0, 1, 16 or 40 frames and a seeded generator. After
// every event: levels stay 0..15, every gem lies in a cell of the board, the score never falls
// within a game and a game finishes at most once.
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "../GembineTestSupport.h"
#include "core/Events.h"
#include "screens/ScreenGembine.h"

namespace {

const int kKeys[] = {27, 884, 72, 37, 38, 39, 40, 65, 68, 83, 87, 32, 801, 829, 893, 1012, 13, 0};
const float kSteps[] = {0.0f, 1.0f, -1.0f, NAN, 1.0f / 60.0f, 1.0f / 16.0f, 0.25f, INFINITY};
const int kFrameCounts[] = {0, 1, 16, 40};

struct Reader {
    const uint8_t* data;
    size_t size, at;
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    int Int16() { return (int)(int16_t)(Byte() | (Byte() << 8)); }
};

void Check(const ScreenGembine& screen, int* game, int32_t* last_score) {
    const GembineBoard& b = screen.board;
    if ((int)b.cells.size() != b.width * b.height) abort();
    for (size_t i = 0; i < b.cells.size(); i++) {
        const GembineCell& c = b.cells[i];
        if (c.column != (int)i % b.width || c.row != (int)i / b.width) abort();
        if (c.kind && (c.level < 0 || c.level > 15)) abort();
    }
    if (b.finish_count > 1) abort();
    if (b.games_started != *game) {
        *game = b.games_started;
        *last_score = b.score;
    }
    if (b.score < *last_score) abort();
    *last_score = b.score;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static RecordingGembineServices services;
    static ScreenGembine* screen = nullptr;
    if (!screen) {
        Gembine::SetServices(&services);
        screen = new ScreenGembine();
    }
    services.calls.clear();
    services.stats.clear();
    Reader in = {data, size, 0};
    srand(in.Byte());
    screen->OnEnter();
    screen->board.frame_count = kFrameCounts[in.Byte() % 4];
    int game = screen->board.games_started;
    int32_t last_score = 0;
    while (in.at < in.size) {
        uint8_t op = in.Byte();
        vq_event_t e;
        switch (op % 8) {
            case 0:
                VQ_InitEvent(&e, VQ_EVENT_KEY_DOWN);
                e.small.i = kKeys[in.Byte() % (sizeof kKeys / sizeof kKeys[0])];
                screen->OnInput(&e);
                break;
            case 1: {
                static const int types[] = {VQ_EVENT_POINTER_DOWN, VQ_EVENT_POINTER_MOVED, VQ_EVENT_POINTER_UP};
                VQ_InitEvent(&e, types[in.Byte() % 3]);
                VQ_EventSetInt32(&e, 8, in.Int16() * 8);
                VQ_EventSetInt32(&e, 12, in.Int16() * 8);
                ((uint8_t*)&e)[34] = (uint8_t)(in.Byte() % 10);
                screen->OnInput(&e);
                break;
            }
            case 2: {
                static const int sizes[][3] = {{4, 1, 1}, {5, 2, 0}, {7, 3, 0}, {4, 1, 0}};
                const int* s = sizes[in.Byte() % 4];
                screen->board.Reset(s[0], s[0], s[1], s[2] != 0);
                break;
            }
            case 3: {
                static const char* const messages[][2] = {
                    {"HighScoreMade", "1"}, {"Restart", ""}, {"KvornPopupResponse", "OK"}, {"Other", "x"}};
                const char* const* m = messages[in.Byte() % 4];
                screen->OnScreenMessage(nullptr, m[0], m[1]);
                break;
            }
            case 4: {
                float dt = kSteps[in.Byte() % (sizeof kSteps / sizeof kSteps[0])];
                screen->OnUpdate(dt);
                break;
            }
            case 5:
                // A burst of moves in one frame: only the first starts while a move runs.
                for (int i = 0; i < 1000; i++) {
                    VQ_InitEvent(&e, VQ_EVENT_KEY_DOWN);
                    e.small.i = 37 + (i + op) % 4;
                    screen->OnInput(&e);
                }
                break;
            case 6:
                services.developer = (in.Byte() & 1) != 0;
                if (in.Byte() & 1)
                    services.held_keys.insert(83);
                else
                    services.held_keys.clear();
                break;
            default:
                screen->board.ApplyMove(in.Byte() % 6);
                break;
        }
        Check(*screen, &game, &last_score);
        services.calls.clear();
    }
    return 0;
}
