/*
 * Matches Lua patterns against strings by backtracking and puts the results behind string.find,
 * match, gmatch, gsub and rep. An entry point reads its Lua arguments, fills a MatchState on its
 * own stack and calls Match at one start position after another; Match counts the nesting and
 * hands over to DoMatch, whose helpers call Match again for the rest of the pattern. A match
 * returns the end of the matched text, or null, and leaves its captures in the MatchState, from
 * which PushCaptures turns them into Lua values. Steps gather in the same struct and go to the
 * script's budget in pieces. Failures such as a malformed pattern leave through Lua errors, so the
 * helpers do not return after raising one.
 */
#include "script/LuaPatterns.h"

#include <ctype.h>
#include <lua5.1/lua.hpp>
#include <stddef.h>
#include <string.h>

namespace {

const char kEscape = '%';
// A pattern with none of these characters matches only itself, which lets FindOrMatch use the
// faster plain search for it.
const char kSpecials[] = "^$*+?.([%-";
// Both marks are negative so that they cannot collide with a real capture length, which is zero or
// more.
const ptrdiff_t kCaptureUnfinished = -1;
const ptrdiff_t kCapturePosition = -2;
// Matching work is charged to the budget in pieces this large.
const long kWorkPiece = 4096;

// The ctype functions accept only unsigned char values and EOF; a plain char above 127 may be
// negative, so bytes pass through here first. It also keeps bracket ranges in byte order.
inline int Byte(char c) { return (unsigned char)c; }

// The state of one matching run, shared by the nested calls. The pointers refer into the Lua
// string itself, so that string must stay reachable (on the stack or as an upvalue) while the
// struct is in use.
struct MatchState {
    const char* src_init;
    const char* src_end;
    lua_State* L;
    int level;  // captures opened
    int depth;  // nested match calls under way
    long work;  // uncharged steps
    struct {
        const char* init;
        // Bytes captured, or one of the two negative marks: still open, or a position capture "()"
        // that has no text.
        ptrdiff_t len;
    } capture[LUA_MAXCAPTURES];
};

void BeginMatch(MatchState* ms, lua_State* L, const char* s, size_t length) {
    ms->L = L;
    ms->src_init = s;
    ms->src_end = s + length;
    ms->level = 0;
    ms->depth = 0;
    ms->work = 0;
}

// Counts steps and passes them on once a whole piece has gathered, which keeps the budget call out
// of most steps. The charge may raise a Lua error, so control need not come back from here.
void AddWork(MatchState* ms, long steps) {
    ms->work += steps;
    if (ms->work >= kWorkPiece) {
        long work = ms->work;
        ms->work = 0;
        VQS_LuaChargeWork(ms->L, work);
    }
}

// Turns the digit of a back reference into a capture index: '1' gives 0. "%0" gives -1 and is
// refused, as is a capture not opened yet or one still open, such as "(a%1)".
int CheckCapture(MatchState* ms, int l) {
    l -= '1';
    if (l < 0 || l >= ms->level || ms->capture[l].len == kCaptureUnfinished)
        return luaL_error(ms->L, "invalid capture index");
    return l;
}

// Finds the innermost open capture, searching from the latest one down. In "((a)b)" the first ')'
// closes index 1; at the second, index 1 already has its length, so index 0 is found.
int CaptureToClose(MatchState* ms) {
    int level = ms->level;
    for (level--; level >= 0; level--)
        if (ms->capture[level].len == kCaptureUnfinished) return level;
    return luaL_error(ms->L, "invalid pattern capture");
}

// Returns the position just after the single item at p, where a repetition mark may stand. Callers
// rely on the byte before the result being the ']' of a set.
const char* ClassEnd(MatchState* ms, const char* p) {
    switch (*p++) {
        case kEscape:
            if (*p == '\0') luaL_error(ms->L, "malformed pattern (ends with '%%')");
            return p + 1;
        case '[':
            if (*p == '^') p++;
            // The body runs before the test, so a ']' placed first in the set is an ordinary
            // member: "[]a]" holds ']' and 'a'.
            do {  // look for a ']'
                if (*p == '\0') luaL_error(ms->L, "malformed pattern (missing ']')");
                if (*(p++) == kEscape && *p != '\0') p++;  // skip escapes (e.g. '%]')
            } while (*p != ']');
            return p + 1;
        default:
            return p;
    }
}

int MatchClass(int c, int cl) {
    int res;
    switch (tolower(cl)) {
        case 'a':
            res = isalpha(c);
            break;
        case 'c':
            res = iscntrl(c);
            break;
        case 'd':
            res = isdigit(c);
            break;
        case 'l':
            res = islower(c);
            break;
        case 'p':
            res = ispunct(c);
            break;
        case 's':
            res = isspace(c);
            break;
        case 'u':
            res = isupper(c);
            break;
        case 'w':
            res = isalnum(c);
            break;
        case 'x':
            res = isxdigit(c);
            break;
        case 'z':
            res = (c == 0);
            break;
        default:
            // A character that names no class stands for itself, so "%." matches only a dot.
            return (cl == c);
    }
    // An upper-case letter negates its class: "%D" matches whatever "%d" does not.
    return islower(cl) ? res : !res;
}

// Tests c against the set from the '[' at p to the ']' at ec. sig is the answer for a member, so a
// leading '^' flips both the early returns and the final one.
int MatchBracketClass(int c, const char* p, const char* ec) {
    int sig = 1;
    if (*(p + 1) == '^') {
        sig = 0;
        p++;  // skip the '^'
    }
    while (++p < ec) {
        if (*p == kEscape) {
            p++;
            if (MatchClass(c, Byte(*p))) return sig;
        } else if (*(p + 1) == '-' && p + 2 < ec) {
            p += 2;
            if (Byte(*(p - 2)) <= c && c <= Byte(*p)) return sig;
        } else if (Byte(*p) == c) {
            return sig;
        }
    }
    return !sig;
}

int SingleMatch(int c, const char* p, const char* ep) {
    switch (*p) {
        case '.':
            return 1;
        case kEscape:
            return MatchClass(c, Byte(*(p + 1)));
        case '[':
            return MatchBracketClass(c, p, ep - 1);
        default:
            return Byte(*p) == c;
    }
}

const char* Match(MatchState* ms, const char* s, const char* p);

// Matches "%bxy" with p at the two delimiters. For "()" on "(a(b)c)d", cont goes 1, 2, 1, 0 and
// the result points at the 'd'.
const char* MatchBalance(MatchState* ms, const char* s, const char* p) {
    if (*p == 0 || *(p + 1) == 0) luaL_error(ms->L, "unbalanced pattern");
    if (*s != *p) return nullptr;
    int b = *p;
    int e = *(p + 1);
    int cont = 1;
    const char* start = s;
    while (++s < ms->src_end) {
        // The closing delimiter is tested first, so with equal ones, as in "%b||", the next '|'
        // closes the text instead of nesting deeper.
        if (*s == e) {
            if (--cont == 0) {
                AddWork(ms, s - start);
                return s + 1;
            }
        } else if (*s == b) {
            cont++;
        }
    }
    AddWork(ms, s - start);
    return nullptr;  // the string ends out of balance
}

// Greedy repetition. For "a*ab" on "aaab" it counts three 'a's, fails to match "ab" after them,
// gives one back and succeeds after two. The '+' case enters with its first repetition already
// consumed.
const char* MaxExpand(MatchState* ms, const char* s, const char* p, const char* ep) {
    ptrdiff_t i = 0;  // the most repetitions of the item
    while (s + i < ms->src_end && SingleMatch(Byte(*(s + i)), p, ep)) i++;
    AddWork(ms, (long)i);
    // Try the rest with the most repetitions first, one fewer each time.
    while (i >= 0) {
        const char* res = Match(ms, s + i, ep + 1);
        if (res) return res;
        i--;
    }
    return nullptr;
}

// Shortest repetition first: the rest of the pattern is tried before another character is taken,
// so "<.->" on "<a><b>" stops at the first '>'.
const char* MinExpand(MatchState* ms, const char* s, const char* p, const char* ep) {
    for (;;) {
        const char* res = Match(ms, s, ep + 1);
        if (res != nullptr) return res;
        if (s < ms->src_end && SingleMatch(Byte(*s), p, ep))
            s++;  // one more repetition
        else
            return nullptr;
    }
}

const char* StartCapture(MatchState* ms, const char* s, const char* p, ptrdiff_t what) {
    int level = ms->level;
    if (level >= LUA_MAXCAPTURES) luaL_error(ms->L, "too many captures");
    ms->capture[level].init = s;
    ms->capture[level].len = what;
    // The capture must count as opened before the rest is matched, since a ')' or a back reference
    // there looks it up. On failure it is taken back, so the caller's next alternative sees the
    // captures as they were.
    ms->level = level + 1;
    const char* res = Match(ms, s, p);
    if (res == nullptr) ms->level--;  // undo the capture
    return res;
}

const char* EndCapture(MatchState* ms, const char* s, const char* p) {
    int l = CaptureToClose(ms);
    ms->capture[l].len = s - ms->capture[l].init;  // close the capture
    const char* res = Match(ms, s, p);
    if (res == nullptr) ms->capture[l].len = kCaptureUnfinished;  // undo it
    return res;
}

const char* MatchCapture(MatchState* ms, const char* s, int l) {
    l = CheckCapture(ms, l);
    size_t len = (size_t)ms->capture[l].len;
    AddWork(ms, (long)(len / 16));
    // The remaining length is compared first, so memcmp does not read past the end of the subject.
    if ((size_t)(ms->src_end - s) >= len && memcmp(ms->capture[l].init, s, len) == 0) return s + len;
    return nullptr;
}

// Lua 5.1's matcher, item by item; the only additions are the depth bound and the work count.
const char* DoMatch(MatchState* ms, const char* s, const char* p) {
init:  // tail calls become jumps
    // Each pass handles one item. Plain items loop through the jump and use no nesting depth;
    // captures and repetitions go through Match, which counts it.
    AddWork(ms, 1);
    switch (*p) {
        case '(':
            if (*(p + 1) == ')') return StartCapture(ms, s, p + 2, kCapturePosition);
            return StartCapture(ms, s, p + 1, kCaptureUnfinished);
        case ')':
            return EndCapture(ms, s, p + 1);
        case kEscape:
            switch (*(p + 1)) {
                case 'b':  // balanced text
                    s = MatchBalance(ms, s, p + 2);
                    if (s == nullptr) return nullptr;
                    // Skips '%', 'b' and the two delimiters.
                    p += 4;
                    goto init;
                case 'f': {  // frontier
                    p += 2;
                    if (*p != '[') luaL_error(ms->L, "missing '[' after '%%f' in pattern");
                    const char* ep = ClassEnd(ms, p);
                    // The frontier sees a zero byte before the start of the subject, and at its
                    // end reads the terminating zero Lua keeps after a string. So "%f[%w]" can
                    // match at the first letter, and "%f[%W]" after the last one.
                    char previous = (s == ms->src_init) ? '\0' : *(s - 1);
                    if (MatchBracketClass(Byte(previous), p, ep - 1) || !MatchBracketClass(Byte(*s), p, ep - 1))
                        return nullptr;
                    p = ep;
                    goto init;
                }
                default:
                    if (isdigit(Byte(*(p + 1)))) {  // a capture's text again (%0-%9)
                        s = MatchCapture(ms, s, Byte(*(p + 1)));
                        if (s == nullptr) return nullptr;
                        p += 2;
                        goto init;
                    }
                    goto item;
            }
        case '\0':  // end of the pattern: a match
            return s;
        case '$':
            // A '$' is an anchor only as the last character of the pattern; elsewhere it is
            // matched as itself.
            if (*(p + 1) == '\0') return (s == ms->src_end) ? s : nullptr;
            goto item;
        default:
            goto item;
    }
item : {
    const char* ep = ClassEnd(ms, p);
    // At the end of the subject m is 0, not a failure yet: '?', '*' and '-' can still match with
    // no repetition.
    int m = s < ms->src_end && SingleMatch(Byte(*s), p, ep);
    switch (*ep) {
        case '?': {
            const char* res;
            // Tries with the optional character first. Only this attempt nests; going on without
            // the character is a jump.
            if (m && (res = Match(ms, s + 1, ep + 1)) != nullptr) return res;
            p = ep + 1;
            goto init;
        }
        case '*':
            return MaxExpand(ms, s, p, ep);
        case '+':
            return m ? MaxExpand(ms, s + 1, p, ep) : nullptr;
        case '-':
            return MinExpand(ms, s, p, ep);
        default:
            if (!m) return nullptr;
            s++;
            p = ep;
            goto init;
    }
}
}

const char* Match(MatchState* ms, const char* s, const char* p) {
    // Depth counts calls under way, not calls made, so a long backtracking search may pass while
    // the 201st nested call raises the error. An error abandons the whole MatchState, so depth
    // need not be restored then.
    if (++ms->depth > VQS_LUA_MAX_MATCH_DEPTH) luaL_error(ms->L, "pattern too complex");
    const char* res = DoMatch(ms, s, p);
    ms->depth--;
    return res;
}

// Plain search; charges the comparisons it makes.
const char* FindPlain(MatchState* ms, const char* s1, size_t l1, const char* s2, size_t l2) {
    if (l2 == 0) return s1;  // the empty text is everywhere
    if (l2 > l1) return nullptr;
    const char* init;
    l2--;          // memchr checks the first byte
    l1 = l1 - l2;  // s2 cannot start after this
    // For "lo" in "hello", l2 becomes 1 and l1 becomes 4. The 'l' at offset 2 fails on the
    // following byte, l1 shrinks to 1, and the 'l' at offset 3 succeeds, so the result is offset
    // 3.
    while (l1 > 0 && (init = (const char*)memchr(s1, *s2, l1)) != nullptr) {
        AddWork(ms, 1 + (long)(l2 / 16) + (long)((init - s1) / 64));
        init++;
        if (memcmp(init, s2 + 1, l2) == 0) return init - 1;
        l1 -= (size_t)(init - s1);
        s1 = init;
    }
    return nullptr;
}

// Pushes exactly one value: the text of capture i, or for a position capture its offset counted
// from 1. Index 0 of a pattern without captures means the whole match from s to e.
void PushOneCapture(MatchState* ms, int i, const char* s, const char* e) {
    if (i >= ms->level) {
        if (i == 0)  // no captures: the whole match
            lua_pushlstring(ms->L, s, (size_t)(e - s));
        else
            luaL_error(ms->L, "invalid capture index");
    } else {
        ptrdiff_t l = ms->capture[i].len;
        if (l == kCaptureUnfinished) luaL_error(ms->L, "unfinished capture");
        if (l == kCapturePosition)
            lua_pushinteger(ms->L, ms->capture[i].init - ms->src_init + 1);
        else
            lua_pushlstring(ms->L, ms->capture[i].init, (size_t)l);
    }
}

int PushCaptures(MatchState* ms, const char* s, const char* e) {
    // A null s tells that the whole match is not wanted: string.find passes it because it already
    // returns the two positions.
    int levels = (ms->level == 0 && s) ? 1 : ms->level;
    luaL_checkstack(ms->L, levels, "too many captures");
    for (int i = 0; i < levels; i++) PushOneCapture(ms, i, s, e);
    return levels;
}

// With a length of 5, -1 becomes 5 and -10 becomes 0, which the caller then clamps to the start.
ptrdiff_t RelativePosition(ptrdiff_t pos, size_t len) {
    if (pos < 0) pos += (ptrdiff_t)len + 1;  // negative counts back from the end
    return pos >= 0 ? pos : 0;
}

int FindOrMatch(lua_State* L, bool find) {
    size_t l1, l2;
    const char* s = luaL_checklstring(L, 1, &l1);
    const char* p = luaL_checklstring(L, 2, &l2);
    ptrdiff_t init = RelativePosition(luaL_optinteger(L, 3, 1), l1) - 1;
    if (init < 0)
        init = 0;
    else if ((size_t)init > l1)
        init = (ptrdiff_t)l1;
    MatchState ms;
    BeginMatch(&ms, L, s, l1);
    if (find && (lua_toboolean(L, 4) || strpbrk(p, kSpecials) == nullptr)) {
        const char* s2 = FindPlain(&ms, s + init, l1 - (size_t)init, p, l2);
        if (s2) {
            lua_pushinteger(L, s2 - s + 1);
            // The end is inclusive and counted from 1: "lo" in "hello" gives 4 and 5. An empty
            // find gives an end one below its start.
            lua_pushinteger(L, (ptrdiff_t)(s2 - s + (ptrdiff_t)l2));
            return 2;
        }
    } else {
        int anchor = (*p == '^');
        if (anchor) p++;
        const char* s1 = s + init;
        do {
            ms.level = 0;
            const char* res = Match(&ms, s1, p);
            if (res != nullptr) {
                if (find) {
                    lua_pushinteger(L, s1 - s + 1);  // start
                    lua_pushinteger(L, res - s);     // end
                    return PushCaptures(&ms, nullptr, nullptr) + 2;
                }
                return PushCaptures(&ms, s1, res);
            }
        } while (s1++ < ms.src_end && !anchor);
    }
    lua_pushnil(L);
    return 1;
}

int Find(lua_State* L) { return FindOrMatch(L, true); }

int MatchFunction(lua_State* L) { return FindOrMatch(L, false); }

// One step of the iterator. The closure keeps the subject, the pattern and the offset to resume
// from. A leading '^' is no anchor here, but an ordinary character.
int GmatchStep(lua_State* L) {
    size_t ls;
    const char* s = lua_tolstring(L, lua_upvalueindex(1), &ls);
    const char* p = lua_tostring(L, lua_upvalueindex(2));
    MatchState ms;
    BeginMatch(&ms, L, s, ls);
    for (const char* src = s + (size_t)lua_tointeger(L, lua_upvalueindex(3)); src <= ms.src_end; src++) {
        ms.level = 0;
        const char* e = Match(&ms, src, p);
        if (e != nullptr) {
            lua_Integer next_start = e - s;
            // Without this an empty match would be found again for ever. At the end of the subject
            // the offset becomes the length plus one, so the next call skips the loop and returns
            // nothing, which ends the script's for loop.
            if (e == src) next_start++;  // an empty match: move on at least one position
            lua_pushinteger(L, next_start);
            lua_replace(L, lua_upvalueindex(3));
            return PushCaptures(&ms, src, e);
        }
    }
    return 0;
}

int Gmatch(lua_State* L) {
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    // Drops extra arguments, so that the subject, the pattern and the offset are exactly the three
    // upvalues, in that order.
    lua_settop(L, 2);
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, GmatchStep, 3);
    return 1;
}

// Expands the replacement text: "%0" is the whole match, "%1" to "%9" are captures, and another
// character after '%' stands for itself. With "ab" matched, "<%0>" adds "<ab>".
void AddReplacementText(MatchState* ms, luaL_Buffer* b, const char* s, const char* e) {
    size_t l;
    const char* news = lua_tolstring(ms->L, 3, &l);
    AddWork(ms, (long)(l / 16));
    for (size_t i = 0; i < l; i++) {
        if (news[i] != kEscape) {
            luaL_addchar(b, news[i]);
        } else {
            i++;  // skip the escape (a final one adds the terminating zero, as Lua 5.1 does)
            if (!isdigit(Byte(news[i]))) {
                luaL_addchar(b, news[i]);
            } else if (news[i] == '0') {
                luaL_addlstring(b, s, (size_t)(e - s));
            } else {
                PushOneCapture(ms, news[i] - '1', s, e);
                luaL_addvalue(b);
            }
        }
    }
}

// Adds the replacement for one match. The buffer may keep pieces of its own on the Lua stack, so
// each path must leave just one new value on top for luaL_addvalue, or none after adding text
// directly.
void AddReplacement(MatchState* ms, luaL_Buffer* b, const char* s, const char* e) {
    lua_State* L = ms->L;
    switch (lua_type(L, 3)) {
        case LUA_TNUMBER:
        case LUA_TSTRING:
            AddReplacementText(ms, b, s, e);
            return;
        case LUA_TFUNCTION: {
            lua_pushvalue(L, 3);
            int n = PushCaptures(ms, s, e);
            lua_call(L, n, 1);
            break;
        }
        case LUA_TTABLE:
            // The table is looked up with the first capture, or with the whole match when there
            // are none.
            PushOneCapture(ms, 0, s, e);
            lua_gettable(L, 3);
            break;
    }
    if (!lua_toboolean(L, -1)) {  // nil or false keeps the original text
        lua_pop(L, 1);
        lua_pushlstring(L, s, (size_t)(e - s));
    } else if (!lua_isstring(L, -1)) {
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    }
    luaL_addvalue(b);
}

int Gsub(lua_State* L) {
    size_t srcl;
    const char* src = luaL_checklstring(L, 1, &srcl);
    const char* p = luaL_checkstring(L, 2);
    int tr = lua_type(L, 3);
    // The default limit is the most matches possible, one at each position and one at the end:
    // replacing the empty pattern in "abc" by "-" gives "-a-b-c-" and 4.
    int max_s = luaL_optint(L, 4, (int)(srcl + 1));
    int anchor = (*p == '^');
    if (anchor) p++;
    int n = 0;
    luaL_argcheck(L, tr == LUA_TNUMBER || tr == LUA_TSTRING || tr == LUA_TFUNCTION || tr == LUA_TTABLE, 3,
                  "string/function/table expected");
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    MatchState ms;
    BeginMatch(&ms, L, src, srcl);
    while (n < max_s) {
        ms.level = 0;
        const char* e = Match(&ms, src, p);
        if (e) {
            n++;
            AddReplacement(&ms, &b, src, e);
        }
        // Keeps src moving: past a non-empty match, or else by copying one character unchanged. An
        // empty match or a failure at the end of the subject leaves the loop.
        if (e && e > src)  // a non-empty match: skip it
            src = e;
        else if (src < ms.src_end)
            luaL_addchar(&b, *src++);
        else
            break;
        if (anchor) break;
    }
    // Copies what the loop did not reach, because of the limit or the anchor.
    luaL_addlstring(&b, src, (size_t)(ms.src_end - src));
    luaL_pushresult(&b);
    lua_pushinteger(L, n);
    return 2;
}

// string.rep, but the empty text repeated any number of times is answered at once: Lua 5.1
// loops over the count, up to two billion times, without returning to the VM.
int Rep(lua_State* L) {
    size_t l;
    luaL_checklstring(L, 1, &l);
    int n = luaL_checkint(L, 2);
    if (l == 0 || n <= 0) {
        lua_pushliteral(L, "");
        return 1;
    }
    // Calls the library's own string.rep, kept as the upvalue, by moving it below the arguments.
    // Its result is then on top, where its length is charged at one step per 16 bytes.
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    VQS_LuaChargeWork(L, (long)(lua_objlen(L, -1) / 16));
    return 1;
}

}  // namespace

void VQS_InstallLuaPatterns(lua_State* L) {
    lua_getfield(L, LUA_GLOBALSINDEX, LUA_STRLIBNAME);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    const luaL_Reg functions[] = {{"find", Find}, {"match", MatchFunction}, {"gmatch", Gmatch}, {"gsub", Gsub}};
    for (const luaL_Reg& f : functions) {
        lua_pushcfunction(L, f.func);
        lua_setfield(L, -2, f.name);
    }
    // The existing rep is read before the field is overwritten, since the new function needs it as
    // its upvalue.
    lua_getfield(L, -1, "rep");
    lua_pushcclosure(L, Rep, 1);
    lua_setfield(L, -2, "rep");
    lua_pop(L, 1);
}
