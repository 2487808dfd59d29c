// TEMPORARY stand-in until the engine base lands; removed on merge.
#pragma once
#include <vector>
template <class T>
class nArray {
 public:
  void Add(const T& v) { v_.push_back(v); }
  int Count() const { return (int)v_.size(); }
  T& operator[](int i) { return v_[i]; }
  const T& operator[](int i) const { return v_[i]; }
  void Clear() { v_.clear(); }
  T& Last() { return v_.back(); }
  void RemoveLast() { if (!v_.empty()) v_.pop_back(); }
 private:
  std::vector<T> v_;
};
