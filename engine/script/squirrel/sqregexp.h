// Regular expressions of the string library: a small backtracking machine with a step budget.
#pragma once

#include <string>
#include <vector>

struct SQRegexProgram;

struct SQRegex {
    SQRegexProgram* prog = nullptr;
    int ngroups = 0;             // including the whole match
    mutable long lastSteps = 0;  // machine steps the last matchAt or search used
    std::string error;

    SQRegex() = default;
    SQRegex(const SQRegex&) = delete;
    SQRegex& operator=(const SQRegex&) = delete;
    ~SQRegex();

    bool compile(const char* pattern, size_t len);
    // Tries a match starting exactly at text+start. caps receives 2 offsets per group (-1 unset).
    // Returns 1 on a match, 0 on none, -1 when the step budget ran out.
    int matchAt(const char* text, size_t len, size_t start, bool wholeString, std::vector<long>& caps,
                long* steps = nullptr) const;
    // Leftmost match at or after start; same results as matchAt. The step budget applies to each
    // start position, and a larger one to the whole search.
    int search(const char* text, size_t len, size_t start, std::vector<long>& caps) const;
};
