// Features: named switches written as upper-case tokens in feature lists, fixed for the run
// once the configuration is read. Any thread may test them without a lock.
#pragma once

// The three stored feature texts.
enum {
    VQ_FEATURES_PROGRAM = 0,      // "DEVELOPER_MODE", APPLICATION features, developer features
    VQ_FEATURES_VARIANT = 1,      // forced platform features, then the variant's features
    VQ_FEATURES_COMMAND_LINE = 2, // the word after "--features"
    VQ_FEATURES_TEXT_COUNT = 3,
};

// 1 when token appears as a whole token in a stored text (program level, variant level,
// command line, in that order); 0 for a null or empty token.
int VQI_HasFeature(const char* token);
int VQ_HasFeature(const char* token);

// 1 when token occurs in text delimited by the start or end of the text, a blank, a comma
// or a semicolon (case-sensitive). Also serves package conditions and the game's lists.
int VQI_TextHasToken(const char* text, const char* token);

// Stores a copy of text as one of the texts (null unsets it).
void VQI_SetFeatureText(int which, const char* text);
// The stored text, or null while unset.
const char* VQI_GetFeatureText(int which);
// Unsets all three.
void VQI_ClearFeatureTexts(void);
