#pragma once
// The feature names the engine and the game ask for (VQ_HasFeature, the product feature lists, UI
// layouts' required features), each with what it does. A name outside this table does nothing:
// start-up warns about one given on the command line, so a misspelt name is not silently ignored.
// The README's table of `--features` values is made from it (scripts/check-docs.py compares them).

struct vq_feature_name_t {
    const char* name;
    const char* what;  // one line: what turning the feature on does here
};

// The table, sorted by name; *count receives its length.
const vq_feature_name_t* VQI_GetFeatureNames(int* count);
// Whether a token is one of the table's names (case-sensitive, as the feature test is).
bool VQI_IsKnownFeatureName(const char* name);
