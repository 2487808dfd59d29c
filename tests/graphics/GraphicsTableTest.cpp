// The graphics sub-table: every slot holds its named operation, and the colour pair follows the
// renderer's vertex colour order.
#include <gtest/gtest.h>

#include "GraphicsTestSupport.h"
#include "core/runtime/EngineState.h"
#include "core/runtime/ServiceTable.h"
#include "core/vq_api.h"
#include "graphics/DisplayModes.h"
#include "graphics/GraphicsBuffers.h"
#include "graphics/GraphicsService.h"
#include "graphics/PendingServices.h"
#include "graphics/Shaders.h"

namespace {

// Ties a position in the interface to the function expected there. Callers reach operations by
// position, so moving a member would send their calls to the wrong function even though everything
// still compiles.
struct Slot {
    // The zero-based position in the interface. The check looks up this number and not the row's
    // place in the array.
    int index;
    // Held as an untyped pointer because the operations have different signatures and could not
    // share one array otherwise. It is only compared here, never called.
    void* operation;
    // Used for the failure message, where the bare address would tell a reader nothing.
    const char* name;
};

// Slot order of the interface.
const Slot kSlots[] = {
    {0, (void*)VQ_Graphics_BackendHook1, "VQ_Graphics_BackendHook1"},
    {1, (void*)VQ_Graphics_BackendHook2, "VQ_Graphics_BackendHook2"},
    {2, (void*)VQ_Graphics_BackendHook3, "VQ_Graphics_BackendHook3"},
    {3, (void*)VQ_Graphics_BackendHook4, "VQ_Graphics_BackendHook4"},
    {4, (void*)VQ_Graphics_BackendHook5, "VQ_Graphics_BackendHook5"},
    {5, (void*)VQ_Graphics_ClearColorAndDepth, "VQ_Graphics_ClearColorAndDepth"},
    {6, (void*)VQ_Graphics_ClearDepth, "VQ_Graphics_ClearDepth"},
    {7, (void*)VQ_Graphics_ClearScreen, "VQ_Graphics_ClearScreen"},
    {8, (void*)VQ_Graphics_ClearScreenRGBA, "VQ_Graphics_ClearScreenRGBA"},
    {9, (void*)VQ_Graphics_BackendHook6, "VQ_Graphics_BackendHook6"},
    {10, (void*)VQ_Graphics_CreateBitmap, "VQ_Graphics_CreateBitmap"},
    {11, (void*)VQ_Graphics_CopyBitmapRenderTargetDataToPixels, "VQ_Graphics_CopyBitmapRenderTargetDataToPixels"},
    {12, (void*)VQ_Graphics_CreateConstantBuffer, "VQ_Graphics_CreateConstantBuffer"},
    {13, (void*)VQ_Graphics_CreateIndexBuffer, "VQ_Graphics_CreateIndexBuffer"},
    {14, (void*)VQ_Graphics_CreateVertexBuffer, "VQ_Graphics_CreateVertexBuffer"},
    {15, (void*)VQ_Graphics_DisableScissorRectangle, "VQ_Graphics_DisableScissorRectangle"},
    {16, (void*)VQ_Graphics_DrawBitmap, "VQ_Graphics_DrawBitmap"},
    {17, (void*)VQ_Graphics_DrawBitmapQuad, "VQ_Graphics_DrawBitmapQuad"},
    {18, (void*)VQ_Graphics_DrawBitmapLine, "VQ_Graphics_DrawBitmapLine"},
    {19, (void*)VQ_Graphics_DrawBitmapRS, "VQ_Graphics_DrawBitmapRS"},
    {20, (void*)VQ_Graphics_DrawLine, "VQ_Graphics_DrawLine"},
    {21, (void*)VQ_Graphics_DrawLineVertices, "VQ_Graphics_DrawLineVertices"},
    {22, (void*)VQ_Graphics_DrawRect, "VQ_Graphics_DrawRect"},
    {23, (void*)VQ_Graphics_DrawSubBitmap, "VQ_Graphics_DrawSubBitmap"},
    {24, (void*)VQ_Graphics_DrawText, "VQ_Graphics_DrawText"},
    {25, (void*)VQ_Graphics_DrawVertexBuffer, "VQ_Graphics_DrawVertexBuffer"},
    {26, (void*)VQ_Graphics_DrawVertexData, "VQ_Graphics_DrawVertexData"},
    {27, (void*)VQ_Graphics_DrawVertexBufferInstanced, "VQ_Graphics_DrawVertexBufferInstanced"},
    {28, (void*)VQ_Graphics_DrawVertexBufferCount, "VQ_Graphics_DrawVertexBufferCount"},
    {29, (void*)VQ_Graphics_BackendHook7, "VQ_Graphics_BackendHook7"},
    {30, (void*)VQ_Graphics_BackendHook8, "VQ_Graphics_BackendHook8"},
    {31, (void*)VQ_Graphics_FontSupportsText, "VQ_Graphics_FontSupportsText"},
    {32, (void*)VQ_Graphics_BackendHook9, "VQ_Graphics_BackendHook9"},
    {33, (void*)VQ_Graphics_FreeConstantBuffer, "VQ_Graphics_FreeConstantBuffer"},
    {34, (void*)VQ_Graphics_FreeIndexBuffer, "VQ_Graphics_FreeIndexBuffer"},
    {35, (void*)VQ_Graphics_FreeVertexBuffer, "VQ_Graphics_FreeVertexBuffer"},
    {36, (void*)VQ_Graphics_GetAlpha, "VQ_Graphics_GetAlpha"},
    {37, (void*)VQ_Graphics_GetBitmap, "VQ_Graphics_GetBitmap"},
    {38, (void*)VQ_Graphics_GetBitmapByIndex, "VQ_Graphics_GetBitmapByIndex"},
    {39, (void*)VQ_Graphics_GetBitmapWithCacheMode, "VQ_Graphics_GetBitmapWithCacheMode"},
    {40, (void*)VQ_Graphics_GetBlend, "VQ_Graphics_GetBlend"},
    {41, (void*)VQ_Graphics_GetColor, "VQ_Graphics_GetColor"},
    {42, (void*)VQ_Graphics_GetDepth, "VQ_Graphics_GetDepth"},
    {43, (void*)VQ_Graphics_GetDisplayCount, "VQ_Graphics_GetDisplayCount"},
    {44, (void*)VQ_Graphics_GetDisplayInfo, "VQ_Graphics_GetDisplayInfo"},
    {45, (void*)VQ_Graphics_BackendHook10, "VQ_Graphics_BackendHook10"},
    {46, (void*)VQ_Graphics_GetFont, "VQ_Graphics_GetFont"},
    {47, (void*)VQ_Graphics_GetMaximumConstantBufferSlots, "VQ_Graphics_GetMaximumConstantBufferSlots"},
    {48, (void*)VQ_Graphics_GetMaximumConstantBufferSize, "VQ_Graphics_GetMaximumConstantBufferSize"},
    {49, (void*)VQ_Graphics_GetMaximumTextureSize, "VQ_Graphics_GetMaximumTextureSize"},
    {50, (void*)VQ_Graphics_GetNumBitmaps, "VQ_Graphics_GetNumBitmaps"},
    {51, (void*)VQ_Graphics_GetPixelFilter, "VQ_Graphics_GetPixelFilter"},
    {52, (void*)VQ_Graphics_GetRenderStateBool, "VQ_Graphics_GetRenderStateBool"},
    {53, (void*)VQ_Graphics_GetRenderStateFloat, "VQ_Graphics_GetRenderStateFloat"},
    {54, (void*)VQ_Graphics_GetRenderStateInt, "VQ_Graphics_GetRenderStateInt"},
    {55, (void*)VQ_Graphics_GetShader, "VQ_Graphics_GetShader"},
    {56, (void*)VQ_Graphics_GetShaderConstant, "VQ_Graphics_GetShaderConstant"},
    {57, (void*)VQ_Graphics_GetShaderConstantBufferSlot, "VQ_Graphics_GetShaderConstantBufferSlot"},
    {58, (void*)VQ_Graphics_GetShaderConstantIndex, "VQ_Graphics_GetShaderConstantIndex"},
    {59, (void*)VQ_Graphics_GetShaderPixelConstant, "VQ_Graphics_GetShaderPixelConstant"},
    {60, (void*)VQ_Graphics_GetShaderPixelConstantIndex, "VQ_Graphics_GetShaderPixelConstantIndex"},
    {61, (void*)VQ_Graphics_GetShaderTags, "VQ_Graphics_GetShaderTags"},
    {62, (void*)VQ_Graphics_GetShaderUserParameter, "VQ_Graphics_GetShaderUserParameter"},
    {63, (void*)VQ_Graphics_GetShaderVertexConstant, "VQ_Graphics_GetShaderVertexConstant"},
    {64, (void*)VQ_Graphics_GetShaderVertexConstantIndex, "VQ_Graphics_GetShaderVertexConstantIndex"},
    {65, (void*)VQ_Graphics_GetSupportedResolutions, "VQ_Graphics_GetSupportedResolutions"},
    {66, (void*)VQ_Graphics_GetTextAlign, "VQ_Graphics_GetTextAlign"},
    {67, (void*)VQ_Graphics_GetTextHeight, "VQ_Graphics_GetTextHeight"},
    {68, (void*)VQ_Graphics_GetTextSize, "VQ_Graphics_GetTextSize"},
    {69, (void*)VQ_Graphics_GetShaderTextureSlot, "VQ_Graphics_GetShaderTextureSlot"},
    {70, (void*)VQ_Graphics_GetTextWidth, "VQ_Graphics_GetTextWidth"},
    {71, (void*)VQ_Graphics_GetViewportSize, "VQ_Graphics_GetViewportSize"},
    {72, (void*)VQ_Graphics_GetViewPosition, "VQ_Graphics_GetViewPosition"},
    {73, (void*)VQ_Graphics_IncreaseBitmapReferenceCount, "VQ_Graphics_IncreaseBitmapReferenceCount"},
    {74, (void*)VQ_Graphics_BackendHook11, "VQ_Graphics_BackendHook11"},
    {75, (void*)VQ_Graphics_IsShaderReady, "VQ_Graphics_IsShaderReady"},
    {76, (void*)VQ_Graphics_IsFeatureSupported, "VQ_Graphics_IsFeatureSupported"},
    {77, (void*)VQ_Graphics_LoadBitmap, "VQ_Graphics_LoadBitmap"},
    {78, (void*)VQ_Graphics_LoadFont, "VQ_Graphics_LoadFont"},
    {79, (void*)VQ_Graphics_LockConstantBuffer, "VQ_Graphics_LockConstantBuffer"},
    {80, (void*)VQ_Graphics_LockTemporaryConstantBuffer, "VQ_Graphics_LockTemporaryConstantBuffer"},
    {81, (void*)VQ_Graphics_LockIndexBuffer, "VQ_Graphics_LockIndexBuffer"},
    {82, (void*)VQ_Graphics_LockVertexBuffer, "VQ_Graphics_LockVertexBuffer"},
    {83, (void*)VQ_Graphics_GetProjectionTransform, "VQ_Graphics_GetProjectionTransform"},
    {84, (void*)VQ_Graphics_GetRenderTargets, "VQ_Graphics_GetRenderTargets"},
    {85, (void*)VQ_Graphics_GetViewTransform, "VQ_Graphics_GetViewTransform"},
    {86, (void*)VQ_Graphics_GetWorldTransform, "VQ_Graphics_GetWorldTransform"},
    {87, (void*)VQ_Graphics_PopProjectionTransform, "VQ_Graphics_PopProjectionTransform"},
    {88, (void*)VQ_Graphics_PopRenderTargets, "VQ_Graphics_PopRenderTargets"},
    {89, (void*)VQ_Graphics_PopScissorRectangle, "VQ_Graphics_PopScissorRectangle"},
    {90, (void*)VQ_Graphics_PopShader, "VQ_Graphics_PopShader"},
    {91, (void*)VQ_Graphics_GetCurrentShader, "VQ_Graphics_GetCurrentShader"},
    {92, (void*)VQ_Graphics_PopViewTransform, "VQ_Graphics_PopViewTransform"},
    {93, (void*)VQ_Graphics_PopWorldTransform, "VQ_Graphics_PopWorldTransform"},
    {94, (void*)VQ_Graphics_PushProjectionTransform, "VQ_Graphics_PushProjectionTransform"},
    {95, (void*)VQ_Graphics_PushRenderTarget, "VQ_Graphics_PushRenderTarget"},
    {96, (void*)VQ_Graphics_PushRenderTargetWithActions, "VQ_Graphics_PushRenderTargetWithActions"},
    {97, (void*)VQ_Graphics_PushRenderTargets, "VQ_Graphics_PushRenderTargets"},
    {98, (void*)VQ_Graphics_PushRenderTargetWithDepth, "VQ_Graphics_PushRenderTargetWithDepth"},
    {99, (void*)VQ_Graphics_PushScissorRectangle, "VQ_Graphics_PushScissorRectangle"},
    {100, (void*)VQ_Graphics_PushShader, "VQ_Graphics_PushShader"},
    {101, (void*)VQ_Graphics_PushViewTransform, "VQ_Graphics_PushViewTransform"},
    {102, (void*)VQ_Graphics_PushWorldTransform, "VQ_Graphics_PushWorldTransform"},
    {103, (void*)VQ_Graphics_RefreshBitmap, "VQ_Graphics_RefreshBitmap"},
    {104, (void*)VQ_Graphics_RefreshFont, "VQ_Graphics_RefreshFont"},
    {105, (void*)VQ_Graphics_ReleaseBitmap, "VQ_Graphics_ReleaseBitmap"},
    {106, (void*)VQ_Graphics_ReleaseFont, "VQ_Graphics_ReleaseFont"},
    {107, (void*)VQ_Graphics_ReloadShader, "VQ_Graphics_ReloadShader"},
    {108, (void*)VQ_Graphics_RemoveBitmapHandle, "VQ_Graphics_RemoveBitmapHandle"},
    {109, (void*)VQ_Graphics_ResizeBitmap, "VQ_Graphics_ResizeBitmap"},
    {110, (void*)VQ_Graphics_SaveBitmap, "VQ_Graphics_SaveBitmap"},
    {111, (void*)VQ_Graphics_SaveFont, "VQ_Graphics_SaveFont"},
    {112, (void*)VQ_Graphics_BackendHook12, "VQ_Graphics_BackendHook12"},
    {113, (void*)VQ_Graphics_SetAlpha, "VQ_Graphics_SetAlpha"},
    {114, (void*)VQ_Graphics_SetBitmapCacheMode, "VQ_Graphics_SetBitmapCacheMode"},
    {115, (void*)VQ_Graphics_SetBitmapFrame, "VQ_Graphics_SetBitmapFrame"},
    {116, (void*)VQ_Graphics_SetBitmapName, "VQ_Graphics_SetBitmapName"},
    {117, (void*)VQ_Graphics_SetBlend, "VQ_Graphics_SetBlend"},
    {118, (void*)VQ_Graphics_SetColor, "VQ_Graphics_SetColor"},
    {119, (void*)VQ_Graphics_SetColorWithAlpha, "VQ_Graphics_SetColorWithAlpha"},
    {120, (void*)VQ_Graphics_SetConstantBuffer, "VQ_Graphics_SetConstantBuffer"},
    {121, (void*)VQ_Graphics_SetConstantBufferData, "VQ_Graphics_SetConstantBufferData"},
    {122, (void*)VQ_Graphics_SetDepth, "VQ_Graphics_SetDepth"},
    {123, (void*)VQ_Graphics_SetDepthRange, "VQ_Graphics_SetDepthRange"},
    {124, (void*)VQ_Graphics_SetFontShader, "VQ_Graphics_SetFontShader"},
    {125, (void*)VQ_Graphics_SetIndexBufferData, "VQ_Graphics_SetIndexBufferData"},
    {126, (void*)VQ_Graphics_BackendHook13, "VQ_Graphics_BackendHook13"},
    {127, (void*)VQ_Graphics_SetPixelFilter, "VQ_Graphics_SetPixelFilter"},
    {128, (void*)VQ_Graphics_SetPresentInterval, "VQ_Graphics_SetPresentInterval"},
    {129, (void*)VQ_Graphics_BackendHook14, "VQ_Graphics_BackendHook14"},
    {130, (void*)VQ_Graphics_SetRenderStateBool, "VQ_Graphics_SetRenderStateBool"},
    {131, (void*)VQ_Graphics_SetRenderStateFloat, "VQ_Graphics_SetRenderStateFloat"},
    {132, (void*)VQ_Graphics_SetRenderStateInt, "VQ_Graphics_SetRenderStateInt"},
    {133, (void*)VQ_Graphics_SetBitmapRegion, "VQ_Graphics_SetBitmapRegion"},
    {134, (void*)VQ_Graphics_SetScissorRectangle, "VQ_Graphics_SetScissorRectangle"},
    {135, (void*)VQ_Graphics_SetShader, "VQ_Graphics_SetShader"},
    {136, (void*)VQ_Graphics_SetShaderConstant, "VQ_Graphics_SetShaderConstant"},
    {137, (void*)VQ_Graphics_SetShaderPixelConstant, "VQ_Graphics_SetShaderPixelConstant"},
    {138, (void*)VQ_Graphics_SetShaderVertexConstant, "VQ_Graphics_SetShaderVertexConstant"},
    {139, (void*)VQ_Graphics_SetTextureAddressMode, "VQ_Graphics_SetTextureAddressMode"},
    {140, (void*)VQ_Graphics_SetTextureFilter, "VQ_Graphics_SetTextureFilter"},
    {141, (void*)VQ_Graphics_SetTextAlign, "VQ_Graphics_SetTextAlign"},
    {142, (void*)VQ_Graphics_SetTextCharacterSpacing, "VQ_Graphics_SetTextCharacterSpacing"},
    {143, (void*)VQ_Graphics_GetFontGlyph, "VQ_Graphics_GetFontGlyph"},
    {144, (void*)VQ_Graphics_SetTextboxWidth, "VQ_Graphics_SetTextboxWidth"},
    {145, (void*)VQ_Graphics_SetTextShrinkToFit, "VQ_Graphics_SetTextShrinkToFit"},
    {146, (void*)VQ_Graphics_SetTextJustify, "VQ_Graphics_SetTextJustify"},
    {147, (void*)VQ_Graphics_SetTextTransform, "VQ_Graphics_SetTextTransform"},
    {148, (void*)VQ_Graphics_SetTextLineSpacing, "VQ_Graphics_SetTextLineSpacing"},
    {149, (void*)VQ_Graphics_SetTextIgnoreMarkup, "VQ_Graphics_SetTextIgnoreMarkup"},
    {150, (void*)VQ_Graphics_SetTexture, "VQ_Graphics_SetTexture"},
    {151, (void*)VQ_Graphics_SetVertexBufferData, "VQ_Graphics_SetVertexBufferData"},
    {152, (void*)VQ_Graphics_ShaderHasTag, "VQ_Graphics_ShaderHasTag"},
    {153, (void*)VQ_Graphics_BackendHook15, "VQ_Graphics_BackendHook15"},
    {154, (void*)VQ_Graphics_UnlockConstantBuffer, "VQ_Graphics_UnlockConstantBuffer"},
    {155, (void*)VQ_Graphics_BackendHook16, "VQ_Graphics_BackendHook16"},
    {156, (void*)VQ_Graphics_UnlockIndexBuffer, "VQ_Graphics_UnlockIndexBuffer"},
    {157, (void*)VQ_Graphics_UnlockVertexBuffer, "VQ_Graphics_UnlockVertexBuffer"},
};

// Returns the pointer stored at a position of the table. The interface has named members and
// cannot be indexed, so its contents are first copied into an array. `index` must be from 0 to
// 157; it is not checked here.
void* SlotAt(const vq_graphics_api_t* table, int index) {
    // One element for each position from 0 to 157.
    void* slots[158];
    // Makes the copy below exact and ties the tests to the size of the interface: 158 pointers of
    // 8 bytes are 1264 bytes on a 64-bit platform. Adding or removing a member stops the build
    // until this number, the count check below and the rows of kSlots are brought up to date. Two
    // members that trade places keep the size, so that mistake is left to the slot test.
    static_assert(sizeof slots == sizeof(vq_graphics_api_t), "158 slots");
    // Copying the bytes avoids reading the struct through a pointer of an unrelated type. It
    // relies on the members being plain function pointers, as large as a void pointer and without
    // gaps between them.
    memcpy(slots, table, sizeof slots);
    // Returns the pointer by value, so nothing refers to the local array afterwards.
    return slots[index];
}

// Fills a table and compares it with kSlots row by row. Anyone who changes the interface on
// purpose has to change the list as well, which makes a change of order a visible decision.
TEST(GraphicsTableTest, EverySlotHoldsItsNamedOperation) {
    // Static storage starts out as zeros, so a position that the fill forgets stays null and
    // differs from the function in its row.
    static vq_graphics_api_t table;
    // False selects the plain colour setters, which are the ones listed in rows 118 and 119; with
    // true those two rows would not match.
    VQ_Graphics_FillTable(&table, false);
    // A row lost from the list would leave its position unchecked without any failure, so the
    // number of rows is compared with the 158 positions first.
    ASSERT_EQ(sizeof kSlots / sizeof kSlots[0], 158u);
    // The loop goes on after a mismatch, so one run lists every wrong position. Two members that
    // traded places give two failures, while one inserted early shifts the ones after it and gives
    // a long run of them.
    for (const Slot& slot : kSlots)
        EXPECT_EQ(SlotAt(&table, slot.index), slot.operation) << slot.index << " " << slot.name;
}

// Checks the choice of colour setters at two levels: first with the flag passed directly to the
// fill, then through the engine's own fill, which derives it from the current renderer.
TEST(GraphicsTableTest, ColourSettersFollowTheRenderersOrder) {
    static vq_graphics_api_t table;
    // True selects the swapped pair for a renderer whose vertex colours have red first.
    VQ_Graphics_FillTable(&table, true);
    // Positions 118 and 119 are SetColor and SetColorWithAlpha in kSlots. Both must change
    // together, or colours set with and without alpha would have red and blue exchanged relative
    // to each other.
    EXPECT_EQ(SlotAt(&table, 118), (void*)VQ_Graphics_SetColorSwapped);
    EXPECT_EQ(SlotAt(&table, 119), (void*)VQ_Graphics_SetColorWithAlphaSwapped);

    // The engine's fill: red first while no renderer exists, blue first with one answering false.
    vq_api_t api = {};
    // This state is shared with the rest of the program, so a change made here would be seen by
    // later tests.
    vq_engine_state_t* state = VQI_GetEngineState();
    // Remembers the renderer that was set, which may be null, so that it can be put back at the
    // end.
    RendererImplementation* kept = state->renderer;
    // Stands for the time before a renderer has been made. The table must be usable then too, so
    // the fill needs a default order.
    state->renderer = nullptr;
    VQI_FillGraphicsTable(&api);
    // Uses the member names this time and not positions, which also confirms that the named
    // members are the ones at 118 and 119.
    EXPECT_EQ((void*)api.graphics->SetColor, (void*)VQ_Graphics_SetColorSwapped);
    EXPECT_EQ((void*)api.graphics->SetColorWithAlpha, (void*)VQ_Graphics_SetColorWithAlphaSwapped);
    vqtest::RecordingRenderer renderer;
    // Points the shared state at a local object, so this must be undone before the test returns.
    state->renderer = &renderer;
    // The table holds plain function pointers, chosen when it is filled. It has to be filled again
    // for the new renderer to have an effect.
    VQI_FillGraphicsTable(&api);
    // These checks do not stop the test when they fail, which matters because the restore below
    // must still run.
    EXPECT_EQ((void*)api.graphics->SetColor, (void*)VQ_Graphics_SetColor);
    EXPECT_EQ((void*)api.graphics->SetColorWithAlpha, (void*)VQ_Graphics_SetColorWithAlpha);
    // Has to come before the end of the function, where the local renderer is destroyed and the
    // shared state would be left pointing at it.
    state->renderer = kept;
}

// Covers the two ways of asking for display modes: as text and as an array of numbers. One
// renderer serves the whole test, and its capabilities are changed between calls.
TEST(GraphicsTableTest, DisplayModesAreFilteredAndSorted) {
    // With only a width and a height set, the renderer has a single mode to offer.
    vqtest::RecordingCaps caps;
    caps.width = 1024;
    caps.height = 768;
    vqtest::RecordingRenderer renderer(caps);
    char text[256];
    // The size of the buffer is passed along with it, as the text is written into the caller's
    // memory.
    FormatSupportedResolutions(&renderer, 0, text, sizeof text);
    // A single mode is written as width, x and height, with no separator after it.
    EXPECT_STREQ(text, "1024x768");
    // Changes the capabilities that the existing renderer reports, so the next call must ask for
    // them again and not reuse the earlier answer.
    renderer.Caps().width = 320;
    renderer.Caps().height = 240;
    FormatSupportedResolutions(&renderer, 0, text, sizeof text);
    // A mode of 320x240 is too small and is filtered out. The buffer still held "1024x768" from
    // the first call, so an empty string also proves that the text is ended properly when no mode
    // is left.
    EXPECT_STREQ(text, "");
    // Makes the renderer offer a whole list of modes, which gives the sorting something to work
    // on.
    renderer.Caps().standard_resolutions = true;
    // Each mode takes two numbers, the width at 2 * i and the height at 2 * i + 1, so 64 modes
    // need 128 elements. The last argument of the calls below counts modes, not elements.
    int32_t modes[2 * 64];
    // True asks for the smallest mode first.
    int32_t count = GetSupportedDisplayModes(&renderer, 0, true, modes, 64);
    // Stops the test on a different count, because the checks below use 28 as the index of the
    // last mode and would otherwise read elements that were never written.
    ASSERT_EQ(count, 29);
    // The list starts at width 640, so the 320x240 still set above has been left out here as well.
    EXPECT_EQ(modes[0], 640);
    // Element 56 is the width of the last of the 29 modes, so the widest one is at the end.
    EXPECT_EQ(modes[2 * 28], 3840);
    // False reverses the order, so the same array now starts with the largest mode.
    count = GetSupportedDisplayModes(&renderer, 0, false, modes, 64);
    EXPECT_EQ(modes[0], 3840);
    // Element 57 is the height of the last mode. Together with the width of 640 found first in the
    // other order, it shows that the smallest mode is 640x480.
    EXPECT_EQ(modes[2 * 28 + 1], 480);
}

}  // namespace
