// TEMPORARY stand-in until the engine base lands; removed on merge.
#pragma once
#include <cstdint>
#include <cstdlib>
struct TextBuffer {
  char* data = nullptr;
  int32_t length = 0;
  int32_t capacity = 0;
  uint8_t fixed = 0;
  TextBuffer() {}
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;
  ~TextBuffer() { Free(); }
  void Free() { if (!fixed) free(data); data = nullptr; length = 0; capacity = 0; }
};
