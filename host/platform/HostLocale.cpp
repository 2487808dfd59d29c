// The user's language and region: SDL's preferred locales, else LANG.
#include "platform/HostPlatform.h"

#include <SDL.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void set_text(char* dest, size_t size, const char* text, size_t length) {
    if (!dest || !size) return;
    if (length > size - 1) length = size - 1;
    memcpy(dest, text, length);
    dest[length] = 0;
}

static int is_no_locale(const char* language, size_t length) {
    return length == 0 || (length == 1 && language[0] == 'C') || (length == 5 && strncmp(language, "POSIX", 5) == 0);
}

int HP_ParseLocaleText(const char* text, char* language, size_t language_size, char* country, size_t country_size) {
    set_text(language, language_size, "", 0);
    set_text(country, country_size, "", 0);
    if (!text) return 0;
    // language[_COUNTRY][.codeset][@modifier]
    size_t language_length = strcspn(text, "_.@");
    if (is_no_locale(text, language_length)) return 0;
    set_text(language, language_size, text, language_length);
    if (text[language_length] == '_') {
        const char* rest = text + language_length + 1;
        set_text(country, country_size, rest, strcspn(rest, ".@"));
    }
    return 1;
}

int HP_GetPreferredLocale(char* language, size_t language_size, char* country, size_t country_size) {
    set_text(language, language_size, "", 0);
    set_text(country, country_size, "", 0);
    SDL_Locale* locales = SDL_GetPreferredLocales();
    if (locales) {
        int found = 0;
        for (SDL_Locale* locale = locales; locale->language && !found; locale++) {
            if (is_no_locale(locale->language, strlen(locale->language))) continue;
            set_text(language, language_size, locale->language, strlen(locale->language));
            if (locale->country) set_text(country, country_size, locale->country, strlen(locale->country));
            found = 1;
        }
        SDL_free(locales);
        if (found) return 1;
    }
    return HP_ParseLocaleText(getenv("LANG"), language, language_size, country, country_size);
}
