// TEMPORARY stand-in until the engine base lands; removed on merge.
#pragma once
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

class nString {
 public:
  nString() {}
  nString(const char* t) { Set(t); }
  nString(const nString& o) { Set(o.Get()); }
  nString& operator=(const nString& o) { if (this != &o) Set(o.Get()); return *this; }
  ~nString() { free(data_); }
  void Set(const char* t) {
    size_t n = t ? strlen(t) : 0;
    char* d = (char*)malloc(n + 1);
    if (t) memcpy(d, t, n);
    d[n] = 0;
    free(data_);
    data_ = d;
    length_ = (int)n;
  }
  const char* Get() const { return data_ ? data_ : ""; }
  int Length() const { return length_; }
  bool IsEmpty() const { return length_ == 0; }
  void Append(const char* t) {
    if (!t) return;
    size_t n = strlen(t);
    char* d = (char*)malloc(length_ + n + 1);
    memcpy(d, Get(), length_);
    memcpy(d + length_, t, n + 1);
    free(data_);
    data_ = d;
    length_ += (int)n;
  }
  void AppendFormat(const char* fmt, ...) {
    va_list ap; va_start(ap, fmt);
    char buf[4096]; va_list ap2; va_copy(ap2, ap);
    int n = vsnprintf(buf, sizeof buf, fmt, ap);
    if (n < 0) { va_end(ap2); va_end(ap); return; }
    if (n < (int)sizeof buf) { Append(buf); } else { char* h = (char*)malloc(n + 1); vsnprintf(h, n + 1, fmt, ap2); Append(h); free(h); }
    va_end(ap2); va_end(ap);
  }
  static nString CreateFormatted(const char* fmt, ...) {
    va_list ap; va_start(ap, fmt);
    char buf[4096]; vsnprintf(buf, sizeof buf, fmt, ap); va_end(ap);
    return nString(buf);
  }
  bool operator==(const nString& o) const { return length_ == o.length_ && strcmp(Get(), o.Get()) == 0; }
  bool operator!=(const nString& o) const { return !(*this == o); }
 private:
  char* data_ = nullptr;
  int length_ = 0;
};
