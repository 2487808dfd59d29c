// String library: format, strip, lstrip, rstrip, split, escape, startswith, endswith and the
// regexp class (match, search, capture, subexpcount).
#include "sqstdstring.h"

#include "sqregexp.h"
#include "sqstate.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Raises msg and hands back the failure code. Functions returning bool wrap it in SQ_SUCCEEDED,
// which turns that code into false.
SQInteger throwf(HSQUIRRELVM v, const char* msg) { return sq_throwerror(v, msg); }

// A fixed set of six characters, so stripping does not depend on the C locale as isspace would.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

template <typename T>
void appendf(std::string& out, const char* spec, T value) {
    // The first call only measures and the second writes into a buffer of n + 1 bytes, the extra
    // one for the terminator. The caller must pass a T that matches the conversion in spec, since
    // snprintf cannot check it.
    int n = snprintf(nullptr, 0, spec, value);
    if (n <= 0) return;
    std::vector<char> buf((size_t)n + 1);
    snprintf(buf.data(), buf.size(), spec, value);
    out.append(buf.data(), (size_t)n);
}

// Copies literal text and rebuilds each conversion as a small spec of its own for snprintf, taking
// arguments in order from the index after the format. On false the error is already raised, so
// callers just return SQ_ERROR.
bool formatImpl(HSQUIRRELVM v, SQInteger fmtIdx, std::string& out) {
    const SQChar* fmt = nullptr;
    if (SQ_FAILED(sq_getstring(v, fmtIdx, &fmt))) return SQ_SUCCEEDED(throwf(v, "format string expected"));
    SQInteger fmtLen = sq_getsize(v, fmtIdx);
    SQInteger arg = fmtIdx + 1;
    SQInteger top = sq_gettop(v);
    for (SQInteger i = 0; i < fmtLen; i++) {
        char c = fmt[i];
        if (c != '%') {
            out += c;
            continue;
        }
        // A doubled percent sign prints one and takes no argument, so arg does not move.
        if (i + 1 < fmtLen && fmt[i + 1] == '%') {
            out += '%';
            i++;
            continue;
        }
        std::string spec = "%";
        i++;
        while (i < fmtLen && strchr("-+ #0", fmt[i])) spec += fmt[i++];
        int digits = 0;
        while (i < fmtLen && isdigit((unsigned char)fmt[i])) {
            // Two digits cap the width at 99, so "%100d" is refused. Without the cap a short
            // format could demand a huge output.
            if (++digits > 2) {
                throwf(v, "width or precision too long");
                return false;
            }
            spec += fmt[i++];
        }
        if (i < fmtLen && fmt[i] == '.') {
            spec += fmt[i++];
            digits = 0;
            while (i < fmtLen && isdigit((unsigned char)fmt[i])) {
                if (++digits > 2) {
                    throwf(v, "width or precision too long");
                    return false;
                }
                spec += fmt[i++];
            }
        }
        if (i >= fmtLen) {
            throwf(v, "incomplete format");
            return false;
        }
        char conv = fmt[i];
        // top was read before the loop, so it is the index of the last real argument even though
        // %s pushes a temporary later. Arguments left over at the end are ignored.
        if (arg > top) {
            throwf(v, "not enough parameters for the given format string");
            return false;
        }
        switch (conv) {
            case 'd':
            case 'i':
            case 'c':
            case 'o':
            case 'x':
            case 'X':
            case 'u': {
                SQInteger n;
                if (SQ_FAILED(sq_getinteger(v, arg, &n))) {
                    throwf(v, "integer expected for the specified format");
                    return false;
                }
                // %c takes an int in C, while the other integer conversions get the full script
                // integer through the ll modifier: "%5d" is passed on as "%5lld".
                if (conv == 'c') {
                    spec += 'c';
                    appendf(out, spec.c_str(), (int)n);
                } else {
                    spec += "ll";
                    spec += conv;
                    appendf(out, spec.c_str(), (long long)n);
                }
                break;
            }
            case 'f':
            case 'F':
            case 'e':
            case 'E':
            case 'g':
            case 'G': {
                SQFloat f;
                if (SQ_FAILED(sq_getfloat(v, arg, &f))) {
                    throwf(v, "float expected for the specified format");
                    return false;
                }
                spec += conv;
                appendf(out, spec.c_str(), (double)f);
                break;
            }
            case 's': {
                // sq_tostring pushes the text as a new stack value. s points into that string, so
                // it is popped only after appendf has copied it.
                if (SQ_FAILED(sq_tostring(v, arg))) return false;
                const SQChar* s = nullptr;
                sq_getstring(v, -1, &s);
                spec += 's';
                appendf(out, spec.c_str(), s);
                sq_poptop(v);
                break;
            }
            default:
                throwf(v, "invalid format");
                return false;
        }
        arg++;
    }
    return true;
}

SQInteger str_format(HSQUIRRELVM v) {
    std::string out;
    if (!formatImpl(v, 2, out)) return SQ_ERROR;
    // The length is given explicitly, so zero bytes copied from the format do not cut the result
    // short.
    sq_pushstring(v, out.data(), (SQInteger)out.size());
    return 1;
}

SQInteger str_strip(HSQUIRRELVM v, bool left, bool right) {
    const SQChar* s;
    sq_getstring(v, 2, &s);
    SQInteger len = sq_getsize(v, 2);
    // The piece kept is the half-open range a to b. For " ab " the loops end at a = 1 and b = 3,
    // giving two characters. A text of blanks ends with a equal to b, which pushes an empty
    // string.
    SQInteger a = 0, b = len;
    if (left)
        while (a < b && isSpace(s[a])) a++;
    if (right)
        while (b > a && isSpace(s[b - 1])) b--;
    sq_pushstring(v, s + a, b - a);
    return 1;
}
SQInteger str_stripboth(HSQUIRRELVM v) { return str_strip(v, true, true); }
SQInteger str_lstrip(HSQUIRRELVM v) { return str_strip(v, true, false); }
SQInteger str_rstrip(HSQUIRRELVM v) { return str_strip(v, false, true); }

SQInteger str_split(HSQUIRRELVM v) {
    const SQChar* s;
    const SQChar* seps;
    sq_getstring(v, 2, &s);
    sq_getstring(v, 3, &seps);
    SQInteger len = sq_getsize(v, 2);
    SQInteger nseps = sq_getsize(v, 3);
    SQBool skipEmpty = SQFalse;
    // The flag is optional, so it is read only when a fourth value, counting this, was passed.
    if (sq_gettop(v) > 3) sq_tobool(v, 4, &skipEmpty);
    sq_newarray(v, 0);
    SQInteger start = 0;
    // Running to i == len treats the end of the text as a last separator, which delivers the final
    // piece. By default "a,,b" gives "a", "" and "b", with skipEmpty just "a" and "b", and "a,"
    // gives only "a".
    for (SQInteger i = 0; i <= len; i++) {
        bool sep = i == len || (nseps > 0 && memchr(seps, s[i], (size_t)nseps) != nullptr);
        if (!sep) continue;
        // an empty piece after the last separator (or of an empty text) is not one
        if (!((skipEmpty || i == len) && i == start)) {
            sq_pushstring(v, s + start, i - start);
            // The piece is on top and the array below it at -2. The append pops the piece, leaving
            // the array on top for the next round and for the return.
            sq_arrayappend(v, -2);
        }
        start = i + 1;
    }
    return 1;
}

SQInteger str_escape(HSQUIRRELVM v) {
    const SQChar* s;
    sq_getstring(v, 2, &s);
    SQInteger len = sq_getsize(v, 2);
    std::string out;
    for (SQInteger i = 0; i < len; i++) {
        // Taken as unsigned so that bytes from 128 up reach the hex branch with their plain value:
        // 0xe9 becomes \xe9 and not a sign-extended number.
        unsigned char c = (unsigned char)s[i];
        switch (c) {
            case '\a':
                out += "\\a";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\v':
                out += "\\v";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\'':
                out += "\\'";
                break;
            case 0:
                out += "\\0";
                break;
            default:
                if (c < 32 || c >= 127) {
                    char buf[8];
                    snprintf(buf, sizeof(buf), "\\x%02x", c);
                    out += buf;
                } else {
                    out += (char)c;
                }
        }
    }
    sq_pushstring(v, out.data(), (SQInteger)out.size());
    return 1;
}

SQInteger str_startsendswith(HSQUIRRELVM v, bool starts) {
    const SQChar* s;
    const SQChar* w;
    sq_getstring(v, 2, &s);
    sq_getstring(v, 3, &w);
    SQInteger ls = sq_getsize(v, 2), lw = sq_getsize(v, 3);
    // The length test comes first, because otherwise s + (ls - lw) could point before the text. An
    // empty w matches any text, as memcmp over zero bytes gives 0.
    bool r = lw <= ls && memcmp(starts ? s : s + (ls - lw), w, (size_t)lw) == 0;
    sq_pushbool(v, r ? SQTrue : SQFalse);
    return 1;
}
SQInteger str_startswith(HSQUIRRELVM v) { return str_startsendswith(v, true); }
SQInteger str_endswith(HSQUIRRELVM v) { return str_startsendswith(v, false); }

// ---- regexp ----
// The compiled program is rebuilt from the stored pattern on each call: patterns are short and this
// keeps the instance a plain script object with nothing to release.
bool loadRegex(HSQUIRRELVM v, SQRegex& re) {
    // Index 1 is the regexp instance. sq_get replaces the pushed name with the stored pattern,
    // which stays on the stack while compile reads it and is popped on both outcomes.
    sq_pushstring(v, "_pattern", -1);
    if (SQ_FAILED(sq_get(v, 1))) return SQ_SUCCEEDED(throwf(v, "invalid regexp object"));
    const SQChar* pat = nullptr;
    if (SQ_FAILED(sq_getstring(v, -1, &pat))) {
        sq_poptop(v);
        return SQ_SUCCEEDED(throwf(v, "invalid regexp object"));
    }
    SQInteger len = sq_getsize(v, -1);
    bool ok = re.compile(pat, (size_t)len);
    sq_poptop(v);
    if (!ok) return SQ_SUCCEEDED(throwf(v, re.error.c_str()));
    return true;
}

// Leaves one table on the stack. A group that took no part in the match has -1 for both offsets.
void pushRange(HSQUIRRELVM v, long b, long e) {
    sq_newtable(v);
    sq_pushstring(v, "begin", -1);
    sq_pushinteger(v, b);
    sq_newslot(v, -3, SQFalse);
    sq_pushstring(v, "end", -1);
    sq_pushinteger(v, e);
    sq_newslot(v, -3, SQFalse);
}

SQInteger re_constructor(HSQUIRRELVM v) {
    const SQChar* pat;
    sq_getstring(v, 2, &pat);
    SQRegex re;
    // The compile here only checks the pattern, so a bad one fails at construction. The program is
    // dropped with re, and just the text is stored in the instance.
    if (!re.compile(pat, (size_t)sq_getsize(v, 2))) return throwf(v, re.error.c_str());
    sq_pushstring(v, "_pattern", -1);
    sq_push(v, 2);
    if (SQ_FAILED(sq_set(v, 1))) return SQ_ERROR;
    return 0;
}

SQInteger re_match(HSQUIRRELVM v) {
    SQRegex re;
    if (!loadRegex(v, re)) return SQ_ERROR;
    const SQChar* s;
    sq_getstring(v, 2, &s);
    std::vector<long> caps;
    int r = re.matchAt(s, (size_t)sq_getsize(v, 2), 0, true, caps);
    // The steps are charged before the result is looked at, so a run that gave up pays too.
    // sqCharge counts 64 units as one step: 6400 machine steps cost 100.
    if (!sqCharge(v, (size_t)re.lastSteps)) return SQ_ERROR;
    if (r < 0) return throwf(v, "regexp too complex for this text");
    sq_pushbool(v, r == 1 ? SQTrue : SQFalse);
    return 1;
}

SQInteger re_searchImpl(HSQUIRRELVM v, bool capture) {
    SQRegex re;
    if (!loadRegex(v, re)) return SQ_ERROR;
    const SQChar* s;
    sq_getstring(v, 2, &s);
    SQInteger len = sq_getsize(v, 2);
    SQInteger start = 0;
    if (sq_gettop(v) > 2) sq_getinteger(v, 3, &start);
    // start == len is allowed because an empty match can still succeed at the end of the text.
    // Anything outside the text counts as no match, not as an error.
    if (start < 0 || start > len) {
        sq_pushnull(v);
        return 1;
    }
    std::vector<long> caps;
    int r = re.search(s, (size_t)len, (size_t)start, caps);
    if (!sqCharge(v, (size_t)re.lastSteps)) return SQ_ERROR;
    if (r < 0) return throwf(v, "regexp too complex for this text");
    if (r == 0) {
        sq_pushnull(v);
        return 1;
    }
    if (!capture) {
        pushRange(v, caps[0], caps[1]);
        return 1;
    }
    sq_newarray(v, 0);
    // Group 0 is the whole match, so the array has ngroups entries and the first equals what
    // search returns.
    for (int g = 0; g < re.ngroups; g++) {
        pushRange(v, caps[(size_t)g * 2], caps[(size_t)g * 2 + 1]);
        sq_arrayappend(v, -2);
    }
    return 1;
}
SQInteger re_search(HSQUIRRELVM v) { return re_searchImpl(v, false); }
SQInteger re_capture(HSQUIRRELVM v) { return re_searchImpl(v, true); }
SQInteger re_subexpcount(HSQUIRRELVM v) {
    SQRegex re;
    if (!loadRegex(v, re)) return SQ_ERROR;
    // The count includes the whole match, so a pattern without groups gives 1.
    sq_pushinteger(v, re.ngroups);
    return 1;
}

struct StrReg {
    const char* name;
    SQFUNCTION f;
    SQInteger nparams;
    const char* mask;
};
// A negative nparams is a minimum: -2 asks for this and a format, and callNative leaves arguments
// beyond the mask unchecked. split's last "." is its optional flag, open to any type.
const StrReg kString[] = {
    {"format", str_format, -2, ".s"},         {"strip", str_stripboth, 2, ".s"},    {"lstrip", str_lstrip, 2, ".s"},
    {"rstrip", str_rstrip, 2, ".s"},          {"split", str_split, -3, ".ss."},     {"escape", str_escape, 2, ".s"},
    {"startswith", str_startswith, 3, ".ss"}, {"endswith", str_endswith, 3, ".ss"},
};
const StrReg kRegexp[] = {
    {"constructor", re_constructor, 2, "xs"}, {"match", re_match, 2, "xs"},
    {"search", re_search, -2, "xsn"},         {"capture", re_capture, -2, "xsn"},
    {"subexpcount", re_subexpcount, 1, "x"},
};

// Adds one native to the table or class on top of the stack and leaves that container on top
// again.
void regFunc(HSQUIRRELVM v, const StrReg& r) {
    sq_pushstring(v, r.name, -1);
    sq_newclosure(v, r.f, 0);
    sq_setparamscheck(v, r.nparams, r.mask);
    sq_setnativeclosurename(v, -1, r.name);
    sq_newslot(v, -3, SQFalse);
}

}  // namespace

SQRESULT sqstd_format(HSQUIRRELVM v, SQInteger nformatstringidx, SQInteger* outlen, SQChar** output) {
    std::string out;
    if (!formatImpl(v, nformatstringidx, out)) return SQ_ERROR;
    // The scratch buffer belongs to the machine, so the caller must not free it and should use it
    // before the next scratch request. The extra byte holds the terminator, which outlen does not
    // count.
    SQChar* buf = sq_getscratchpad(v, (SQInteger)out.size() + 1);
    memcpy(buf, out.data(), out.size());
    buf[out.size()] = 0;
    *outlen = (SQInteger)out.size();
    *output = buf;
    return SQ_OK;
}

SQRESULT sqstd_register_stringlib(HSQUIRRELVM v) {
    for (const StrReg& r : kString) regFunc(v, r);
    // The name is pushed before the class and waits under it while the members are added. The last
    // sq_newslot then takes name and class together.
    sq_pushstring(v, "regexp", -1);
    sq_newclass(v, SQFalse);
    // _pattern must be a declared member, because the constructor assigns it with sq_set, which
    // does not add slots to an instance.
    sq_pushstring(v, "_pattern", -1);
    sq_pushnull(v);
    sq_newslot(v, -3, SQFalse);
    for (const StrReg& r : kRegexp) regFunc(v, r);
    sq_newslot(v, -3, SQFalse);
    return SQ_OK;
}
