// The collector of feature lists while prog.xml is read: program level, command line and
// variant level, the platform's forced and forbidden features, and (in developer mode) the
// validation done as the collector is released.
#pragma once

#include "core/nString.h"

class FeatureLists {
public:
    enum { PROGRAM = 0, COMMAND_LINE = 1, PROGRAM_DEVELOPER = 2, VARIANT = 3 };

    FeatureLists();
    // Validates the texts when the check flag is set (reports only), then releases them.
    ~FeatureLists();
    FeatureLists(const FeatureLists&) = delete;
    FeatureLists& operator=(const FeatureLists&) = delete;

    // Appends each comma-separated part of text to one list: which = 0 or 2 program level,
    // 1 command line, 3 variant level; other values and a null text append nothing.
    void Append(const char* text, int which);
    // The platform rules: forced features and the forbidden list of the chosen variant id
    // (only when the id is exactly a platform name). Null does nothing.
    void AddPlatformFeatures(const char* variantId);
    // Developer mode switches the validation on.
    void SetCheck(bool check) { check_ = check; }

    const nString& Program() const { return texts_[0]; }
    const nString& CommandLine() const { return texts_[1]; }
    const nString& Variant() const { return texts_[2]; }

    // Runs the validation now (the destructor calls it when the check flag is set).
    void Validate() const;
    // One warning for each command-line feature no code asks for (core/FeatureNames.h): a misspelt
    // name would otherwise do nothing without a word. Returns how many were reported.
    int WarnUnknownCommandLine() const;

private:
    nString texts_[3];  // program level, command line, variant level
    const char* const* forbidden_;
    int forbiddenCount_;
    bool check_;
};
