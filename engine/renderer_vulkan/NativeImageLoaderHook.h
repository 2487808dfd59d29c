// The renderer's native image loader (KTX) belongs to the graphics front end, which the
// renderer cannot link; the front end installs its factory here at start-up.
#pragma once

class ImageLoaderImplementation;

typedef ImageLoaderImplementation* (*vq_native_image_loader_creator_t)();

void VQR_SetNativeImageLoaderCreator(vq_native_image_loader_creator_t creator);
// A new loader, or null when none is installed.
ImageLoaderImplementation* VQR_CreateNativeImageLoader();
