// Bytes as a file dialog's answer, through the property panel's path rule for every file kind:
// nothing may crash, and every stored path must be one the file system accepts, without "..".
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "filesystem/FileSystemService.h"
#include "ui/ScreenDevTools.h"
#include "ui/components/UIValue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string answer((const char*)data, size);
    answer = answer.c_str();  // the host answers a zero-terminated text
    for (int32_t kind = UIVALUE_BITMAP; kind <= UIVALUE_MODEL; ++kind) {
        std::string stored;
        if (!VQI_ComponentPathFromDialog(answer.c_str(), kind, &stored)) continue;
        if (stored.find("..") != std::string::npos || !VQ_FileSystem_IsPathValid(stored.c_str())) abort();
    }
    return 0;
}
