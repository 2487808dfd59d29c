/*
 * Holds the installed factory pointer and calls it for each loader asked for; until one is set,
 * creation returns null.
 */
#include "renderer_vulkan/NativeImageLoaderHook.h"

namespace {
vq_native_image_loader_creator_t g_creator = nullptr;
}  // namespace

void VQR_SetNativeImageLoaderCreator(vq_native_image_loader_creator_t creator) { g_creator = creator; }

ImageLoaderImplementation* VQR_CreateNativeImageLoader() { return g_creator ? g_creator() : nullptr; }
