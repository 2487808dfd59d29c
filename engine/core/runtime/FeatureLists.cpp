/*
 * Gathers feature names into three comma-separated texts and reports names that are misplaced,
 * forbidden or unknown. Append and the platform rules fill the texts; the two checking methods
 * only read them, so a report never removes a feature. The forbidden list comes from the matching
 * platform rule and stays empty without one. With the check flag set, the validation runs in the
 * destructor, when the texts are complete.
 */
#include "core/runtime/FeatureLists.h"

#include "core/FeatureNames.h"
#include "core/Log.h"

#include <stdio.h>
#include <string.h>

#include <set>
#include <string>

namespace {

// The features the validation knows, in table order.
const char* const kKnownFeatures[] = {
    "ACCOUNT_MANAGEMENT",
    "ACCOUNT_MANAGEMENT_NO_INTERACTION",
    "ANALYST",
    "DEVELOPER_MODE",
    "HIDE_ACHIEVEMENT_NOTIFICATIONS",
    "NO_EXTERNAL_LINKS",
    "SEND_ACHIEVEMENTS_MULTIPLE_TIMES",
    "TROPHIES",
};

const char* const kAnalystOnly[] = {"ANALYST"};

// The forced features are one comma-separated text, ready to be handed to Append.
struct PlatformRule {
    const char* variantId;
    const char* forced;
};

const PlatformRule kPlatformRules[] = {
    {"PS4", "HIDE_ACHIEVEMENT_NOTIFICATIONS,NO_EXTERNAL_LINKS,SEND_ACHIEVEMENTS_MULTIPLE_TIMES,TROPHIES"},
    {"PS5", "HIDE_ACHIEVEMENT_NOTIFICATIONS,NO_EXTERNAL_LINKS,SEND_ACHIEVEMENTS_MULTIPLE_TIMES,TROPHIES"},
    {"SWITCH", "NO_EXTERNAL_LINKS"},
    {"WINDOWS_GAME_CORE", "ACCOUNT_MANAGEMENT,ACCOUNT_MANAGEMENT_NO_INTERACTION,NO_EXTERNAL_LINKS"},
    {"XBOX_ONE_GAME_CORE", "ACCOUNT_MANAGEMENT,HIDE_ACHIEVEMENT_NOTIFICATIONS,NO_EXTERNAL_LINKS"},
    {"XBOX_SERIES_X", "ACCOUNT_MANAGEMENT,HIDE_ACHIEVEMENT_NOTIFICATIONS,NO_EXTERNAL_LINKS"},
};

bool IsKnownFeature(const char* token) {
    for (const char* known : kKnownFeatures) {
        if (strcmp(known, token) == 0) return true;
    }
    return false;
}

bool IsTokenSeparator(char c) { return c == ',' || c == ' ' || c == ';'; }

// Calls check for every token of text. The token test answers for tokens separated by
// blanks and semicolons as well as commas, so the validation splits at all three.
template <typename F>
void ForEachToken(const char* text, F check) {
    // The buffer is reused for each token, so a check that keeps a name must copy it.
    char token[256];
    const char* p = text;
    while (*p) {
        while (*p && IsTokenSeparator(*p)) ++p;
        const char* start = p;
        while (*p && !IsTokenSeparator(*p)) ++p;
        size_t n = (size_t)(p - start);
        // Length 0 happens after trailing separators, when the text is used up. Tokens of 256
        // characters or more are skipped whole rather than cut. Going on is fine in both cases
        // because p has already moved past the token.
        if (n == 0 || n >= sizeof token) continue;
        memcpy(token, start, n);
        token[n] = '\0';
        check(token);
    }
}

}  // namespace

FeatureLists::FeatureLists() : forbidden_(nullptr), forbiddenCount_(0), check_(false) {}

FeatureLists::~FeatureLists() {
    if (check_) Validate();
}

void FeatureLists::Append(const char* text, int which) {
    if (!text) return;
    nString* target = nullptr;
    switch (which) {
        case PROGRAM:
        case PROGRAM_DEVELOPER:
            target = &texts_[0];
            break;
        case COMMAND_LINE:
            target = &texts_[1];
            break;
        case VARIANT:
            target = &texts_[2];
            break;
        default:
            return;
    }
    // Splits at commas only and drops empty parts: ",A,,B" added to an empty list gives "A,B".
    // Blanks and semicolons stay in the text and are dealt with when tokens are read.
    const char* p = text;
    while (true) {
        const char* comma = strchr(p, ',');
        size_t n = comma ? (size_t)(comma - p) : strlen(p);
        if (n > 0) {
            nString part;
            // The part isn't terminated inside text, so its length is passed as the precision.
            part.Format("%.*s", (int)n, p);
            if (!target->IsEmpty()) target->Append(",");
            target->Append(part.Get());
        }
        if (!comma) break;
        p = comma + 1;
    }
}

void FeatureLists::AddPlatformFeatures(const char* variantId) {
    if (!variantId) return;
    for (const PlatformRule& rule : kPlatformRules) {
        if (strcmp(rule.variantId, variantId) == 0) {
            // Forced features join the variant list, so Validate tests them against the forbidden
            // list like hand-written ones.
            Append(rule.forced, VARIANT);
            forbidden_ = kAnalystOnly;
            // Must equal the number of entries in kAnalystOnly; Validate has no other bound.
            forbiddenCount_ = 1;
            return;
        }
    }
}

void FeatureLists::Validate() const {
    char message[512];
    // Used for the program and command-line lists, where ANALYST is reported whatever the
    // platform. Each occurrence raises its own alert.
    auto applicationLevel = [&](const char* token) {
        if (strcmp(token, "ANALYST") == 0) {
            snprintf(message, sizeof message,
                     "Feature '%s' is forbidden at application level, specify it at variant level instead.", token);
            VQI_ShowNativeAlert(2, 0, message);
        }
    };
    ForEachToken(texts_[0].Get(), applicationLevel);
    ForEachToken(texts_[1].Get(), applicationLevel);
    ForEachToken(texts_[2].Get(), [&](const char* token) {
        // A forbidden name is reported only if it is also in kKnownFeatures, so a new entry in a
        // forbidden list needs one there too.
        if (!IsKnownFeature(token)) return;
        for (int i = 0; i < forbiddenCount_; ++i) {
            if (strcmp(forbidden_[i], token) == 0) {
                snprintf(message, sizeof message, "Feature '%s' is forbidden on target platform.", token);
                VQI_ShowNativeAlert(2, 0, message);
            }
        }
    });
}

int FeatureLists::WarnUnknownCommandLine() const {
    std::set<std::string> reported;
    ForEachToken(texts_[1].Get(), [&](const char* token) {
        // Known names are turned away before the insert, so the set holds unknown ones only and
        // its size is the number of warnings. With FOO and BAR unknown, "FOO,FOO,BAR" logs two
        // lines and returns 2.
        if (VQI_IsKnownFeatureName(token) || !reported.insert(token).second) return;
        VQ_Log(1, "Unknown feature '%s' in --features: nothing asks for it (README.md lists the known ones).", token);
    });
    return (int)reported.size();
}
