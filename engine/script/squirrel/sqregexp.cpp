// Regex syntax: \ escapes, ^ $ . | ( ) (?: ) [ ] [^ ] * + ? {n} {n,} {n,m}, and the classes
// \a \A \w \W \s \S \d \D \x \X \c \C \p \P \l \u, word boundaries \b \B, and \t \n \r \f \v.
// The pattern becomes a program for a backtracking machine; a step budget bounds every match.
#include "sqregexp.h"

#include <cctype>
#include <cstring>
#include <memory>

namespace {

// R_MARK x notes where an iteration of unbounded repeat x starts; R_LOOP x, y loops back to y only
// when that iteration consumed input, so a repeat of something that can match nothing ends.
enum ROp { R_CHAR, R_ANY, R_CLASS, R_BOL, R_EOL, R_WORDB, R_NWORDB, R_SPLIT, R_JMP, R_SAVE, R_MARK, R_LOOP, R_MATCH };

// One machine step. x and y depend on op: R_CHAR holds the byte in x, R_CLASS an index into
// classes, R_SAVE a caps slot, R_JMP a target, R_SPLIT the target tried first and the one kept for
// backtracking, R_LOOP a mark index and the address to go back to.
struct RInstr {
    ROp op;
    int x, y;
};

// Syntax tree node. kids are plain pointers because the pool in compile owns the nodes; group
// stays -1 for (?: ), which makes the generator leave out its R_SAVE pair.
struct RNode {
    enum Kind { CHAR, ANY, CLASS, BOL, EOL, WORDB, NWORDB, CAT, ALT, GROUP, REPEAT, EMPTY } kind;
    int c = 0;
    int cls = -1;
    int group = -1;
    int min = 0, max = 0;  // max -1: unbounded
    std::vector<RNode*> kids;
};

// Counted repeats are unrolled by copying their body, so a short pattern such as (?:a{100}){100}
// would need 10000 instructions. This cap limits that growth.
const size_t kMaxProgram = 20000;
// Steps of one match attempt at one start position, and of a whole search over every position.
const long kMaxSteps = 2000000;
// search compares its total with this after each start position, so the last attempt may carry the
// total past it.
const long kMaxSearchSteps = 20000000;

// Takes an unsigned char because the ctype functions are undefined for negative values other than
// EOF. The parser calls this for all 256 bytes and stores the answers, so the locale in force at
// compile time decides what a class holds.
bool classMatch(int esc, unsigned char ch) {
    switch (esc) {
        case 'a':
            return isalpha(ch) != 0;
        case 'A':
            return !isalpha(ch);
        case 'w':
            return isalnum(ch) || ch == '_';
        case 'W':
            return !(isalnum(ch) || ch == '_');
        case 's':
            return isspace(ch) != 0;
        case 'S':
            return !isspace(ch);
        case 'd':
            return isdigit(ch) != 0;
        case 'D':
            return !isdigit(ch);
        case 'x':
            return isxdigit(ch) != 0;
        case 'X':
            return !isxdigit(ch);
        case 'c':
            return iscntrl(ch) != 0;
        case 'C':
            return !iscntrl(ch);
        case 'p':
            return ispunct(ch) != 0;
        case 'P':
            return !ispunct(ch);
        case 'l':
            return islower(ch) != 0;
        case 'u':
            return isupper(ch) != 0;
        default:
            return false;
    }
}

}  // namespace

// Declared outside the anonymous namespace because SQRegex keeps a pointer to it. nloops is the
// number of marks matchAt must allocate, one for each R_MARK emitted.
struct SQRegexProgram {
    std::vector<RInstr> code;
    int nloops = 0;
    std::vector<std::vector<bool>> classes;
};

namespace {

// Recursive descent parser: alt calls cat, cat calls repeat, repeat calls atom, and atom calls alt
// again for a group. Errors don't unwind; the first one sets err, which stops the loops in alt,
// cat and repeat, so the node returned after a failure is only a placeholder.
struct RParser {
    const char* p;
    const char* end;
    std::string err;
    std::vector<std::unique_ptr<RNode>>* pool;
    SQRegexProgram* prog;
    // Group 0 is the whole match, saved by compile itself, so numbering of parentheses starts at
    // 1.
    int groups = 1;
    int depth = 0;

    RNode* mk(RNode::Kind k) {
        pool->emplace_back(new RNode());
        RNode* n = pool->back().get();
        n->kind = k;
        return n;
    }
    // Keeps the first message only. For a{x} number reports "number expected", and the later
    // "expected '}'" from repeat is dropped.
    bool fail(const char* m) {
        if (err.empty()) err = m;
        return false;
    }
    static int escChar(int c) {
        switch (c) {
            case 't':
                return '\t';
            case 'n':
                return '\n';
            case 'r':
                return '\r';
            case 'f':
                return '\f';
            case 'v':
                return '\v';
            default:
                return -1;
        }
    }
    // strchr also finds the terminating zero of its string, so a zero byte after a backslash has
    // to be excluded separately.
    static bool isClassEsc(int c) { return strchr("aAwWsSdDxXcCpPlu", c) != nullptr && c != 0; }

    // Builds a left-leaning tree: a|b|c becomes ALT(ALT(a, b), c), which still tries a, then b,
    // then c. The depth limit bounds recursion through nested groups; the top level counts as 1,
    // so 199 nested groups pass and 200 fail.
    RNode* alt() {
        if (++depth > 200) {
            fail("expression too complex");
            return mk(RNode::EMPTY);
        }
        RNode* l = cat();
        while (err.empty() && p < end && *p == '|') {
            p++;
            RNode* n = mk(RNode::ALT);
            n->kids.push_back(l);
            n->kids.push_back(cat());
            l = n;
        }
        depth--;
        return l;
    }
    // May return a CAT without kids, which matches the empty string, as for the right side of a|
    // or for (). It stops at ')' without consuming it: atom takes it for a group, and compile
    // rejects a stray one.
    RNode* cat() {
        RNode* n = mk(RNode::CAT);
        while (err.empty() && p < end && *p != '|' && *p != ')') n->kids.push_back(repeat());
        return n;
    }
    int number() {
        int n = 0, digits = 0;
        while (p < end && isdigit((unsigned char)*p)) {
            n = n * 10 + (*p++ - '0');
            // Four digits at most, leading zeros included, so n can't exceed 9999 or overflow.
            if (++digits > 4) {
                fail("repetition count too large");
                return 0;
            }
        }
        if (digits == 0) fail("number expected");
        return n;
    }
    // Suffixes stack, each wrapping the node before it. a{2}{3} means six a's, and a+? is an
    // optional a+, not a lazy repeat.
    RNode* repeat() {
        RNode* a = atom();
        while (err.empty() && p < end && (*p == '*' || *p == '+' || *p == '?' || *p == '{')) {
            RNode* r = mk(RNode::REPEAT);
            r->kids.push_back(a);
            char q = *p++;
            if (q == '*') {
                r->min = 0;
                r->max = -1;
            } else if (q == '+') {
                r->min = 1;
                r->max = -1;
            } else if (q == '?') {
                r->min = 0;
                r->max = 1;
            } else {
                r->min = number();
                r->max = r->min;
                if (p < end && *p == ',') {
                    p++;
                    if (p < end && *p == '}')
                        r->max = -1;
                    else
                        r->max = number();
                }
                if (p >= end || *p != '}') {
                    fail("expected '}'");
                    return a;
                }
                p++;
                // The test on max >= 0 lets {3,} through, whose max of -1 would otherwise be below
                // min.
                if (r->max >= 0 && r->max < r->min) {
                    fail("invalid repetition");
                    return a;
                }
            }
            a = r;
        }
        return a;
    }
    // Needs p < end on entry, which cat checks. '|' and ')' don't arrive here either, since cat
    // stops at them.
    RNode* atom() {
        char c = *p++;
        switch (c) {
            case '(': {
                RNode* g = mk(RNode::GROUP);
                if (p + 1 < end && p[0] == '?' && p[1] == ':')
                    p += 2;
                else
                    g->group = groups++;
                // The number was taken before the body is parsed, so groups count by opening
                // parenthesis: in ((a)b) the outer one is 1 and the inner one 2.
                g->kids.push_back(alt());
                if (p >= end || *p != ')') {
                    fail("expected ')'");
                    return g;
                }
                p++;
                return g;
            }
            case '[':
                return charClass();
            case '.':
                return mk(RNode::ANY);
            case '^':
                return mk(RNode::BOL);
            case '$':
                return mk(RNode::EOL);
            case '*':
            case '+':
            case '?':
            case '{':
                fail("nothing to repeat");
                return mk(RNode::EMPTY);
            case '\\': {
                if (p >= end) {
                    fail("trailing backslash");
                    return mk(RNode::EMPTY);
                }
                char e = *p++;
                if (e == 'b') return mk(RNode::WORDB);
                if (e == 'B') return mk(RNode::NWORDB);
                if (isClassEsc(e)) {
                    RNode* n = mk(RNode::CLASS);
                    n->cls = (int)prog->classes.size();
                    std::vector<bool> set(256);
                    for (int i = 0; i < 256; i++) set[(size_t)i] = classMatch(e, (unsigned char)i);
                    prog->classes.push_back(set);
                    return n;
                }
                RNode* n = mk(RNode::CHAR);
                int ec = escChar(e);
                // Stored as 0 to 255 because matchAt compares it with an unsigned text byte; a
                // plain char above 127 could be negative and never match.
                n->c = ec >= 0 ? ec : (unsigned char)e;
                return n;
            }
            default: {
                RNode* n = mk(RNode::CHAR);
                n->c = (unsigned char)c;
                return n;
            }
        }
    }
    // Starts just after '['. The result is a 256-entry table, so negation, ranges and escapes cost
    // nothing extra while matching.
    RNode* charClass() {
        std::vector<bool> set(256);
        bool neg = false;
        if (p < end && *p == '^') {
            neg = true;
            p++;
        }
        bool first = true;
        // A ']' in first place is an ordinary member: []a] holds ']' and 'a', and [^]] holds all
        // bytes but ']'.
        while (p < end && (*p != ']' || first)) {
            first = false;
            int lo;
            if (*p == '\\') {
                p++;
                if (p >= end) break;
                char e = *p++;
                if (isClassEsc(e)) {
                    for (int i = 0; i < 256; i++)
                        if (classMatch(e, (unsigned char)i)) set[(size_t)i] = true;
                    // A class escape can't begin a range, so in [\d-z] the '-' is read next as a
                    // member of its own, followed by z.
                    continue;
                }
                int ec = escChar(e);
                lo = ec >= 0 ? ec : (unsigned char)e;
            } else {
                lo = (unsigned char)*p++;
            }
            int hi = lo;
            // A '-' right before the closing ']' is literal, so [a-] holds 'a' and '-'.
            if (p + 1 < end && *p == '-' && p[1] != ']') {
                p++;
                if (*p == '\\') {
                    p++;
                    if (p >= end) break;
                    int ec = escChar(*p);
                    hi = ec >= 0 ? ec : (unsigned char)*p;
                    p++;
                } else
                    hi = (unsigned char)*p++;
                if (hi < lo) {
                    fail("invalid range");
                    break;
                }
            }
            for (int i = lo; i <= hi; i++) set[(size_t)i] = true;
        }
        if (p >= end) {
            fail("expected ']'");
            return mk(RNode::EMPTY);
        }
        p++;
        // Complements all 256 bytes, so [^a] matches a newline too.
        if (neg)
            for (size_t i = 0; i < 256; i++) set[i] = !set[i];
        RNode* n = mk(RNode::CLASS);
        n->cls = (int)prog->classes.size();
        prog->classes.push_back(set);
        return n;
    }
};

// Turns the tree into code by appending instructions and filling in forward targets once here()
// has reached them.
struct RGen {
    SQRegexProgram* prog;
    bool overflow = false;
    int emit(ROp op, int x = 0, int y = 0) {
        // When full, returns the last valid index and appends nothing. That index isn't the
        // requested instruction, so callers must test overflow before patching through it.
        if (prog->code.size() >= kMaxProgram) {
            overflow = true;
            return (int)prog->code.size() - 1;
        }
        prog->code.push_back(RInstr{op, x, y});
        return (int)prog->code.size() - 1;
    }
    int here() const { return (int)prog->code.size(); }
    void gen(const RNode* n) {
        if (overflow) return;
        switch (n->kind) {
            case RNode::CHAR:
                emit(R_CHAR, n->c);
                break;
            case RNode::ANY:
                emit(R_ANY);
                break;
            case RNode::CLASS:
                emit(R_CLASS, n->cls);
                break;
            case RNode::BOL:
                emit(R_BOL);
                break;
            case RNode::EOL:
                emit(R_EOL);
                break;
            case RNode::WORDB:
                emit(R_WORDB);
                break;
            case RNode::NWORDB:
                emit(R_NWORDB);
                break;
            case RNode::EMPTY:
                break;
            case RNode::CAT:
                for (const RNode* k : n->kids) gen(k);
                break;
            // Layout for a|b starting at address 1: 1 SPLIT 2,4; 2 CHAR a; 3 JMP 5; 4 CHAR b; 5
            // whatever follows.
            case RNode::ALT: {
                int split = emit(R_SPLIT);
                if (overflow) return;
                prog->code[(size_t)split].x = here();
                gen(n->kids[0]);
                int j = emit(R_JMP);
                if (overflow) return;
                prog->code[(size_t)split].y = here();
                gen(n->kids[1]);
                if (overflow) return;
                prog->code[(size_t)j].x = here();
                break;
            }
            case RNode::GROUP:
                if (n->group >= 0) emit(R_SAVE, n->group * 2);
                gen(n->kids[0]);
                if (n->group >= 0) emit(R_SAVE, n->group * 2 + 1);
                break;
            case RNode::REPEAT: {
                const RNode* x = n->kids[0];
                // Each mandatory copy of a group writes the same caps slots, so the last iteration
                // wins: (a|b){2} on "ab" leaves group 1 at 1 to 2.
                for (int i = 0; i < n->min && !overflow; i++) gen(x);
                if (n->max < 0) {
                    // Taken on each visit, so when an outer repeat copies this one, every copy has
                    // its own mark. a* at address 1 gives 1 SPLIT 2,5; 2 MARK 0; 3 CHAR a; 4 LOOP
                    // 0,1.
                    int mark = prog->nloops++;
                    int loop = emit(R_SPLIT);
                    if (overflow) return;
                    prog->code[(size_t)loop].x = here();
                    emit(R_MARK, mark);
                    gen(x);
                    emit(R_LOOP, mark, loop);
                    if (overflow) return;
                    prog->code[(size_t)loop].y = here();
                } else {
                    std::vector<int> splits;
                    for (int i = n->min; i < n->max && !overflow; i++) {
                        int s = emit(R_SPLIT);
                        if (overflow) return;
                        prog->code[(size_t)s].x = here();
                        splits.push_back(s);
                        gen(x);
                    }
                    if (overflow) return;
                    // Each split leaves for the end of the whole repeat, since a later copy makes
                    // no sense once one is skipped. a{1,3} at address 1 gives CHAR, SPLIT 3,6,
                    // CHAR, SPLIT 5,6, CHAR.
                    for (int s : splits) prog->code[(size_t)s].y = here();
                }
                break;
            }
        }
    }
};

// Positions -1 and len count as non-word, so \b holds before a letter at the start of the text and
// after one at its end.
bool isWord(const char* text, size_t len, long i) {
    if (i < 0 || (size_t)i >= len) return false;
    unsigned char c = (unsigned char)text[i];
    return isalnum(c) || c == '_';
}

}  // namespace

SQRegex::~SQRegex() { delete prog; }

// Frees the former program first, so a failed compile doesn't leave the old pattern usable.
// ngroups is set only on success and includes group 0.
bool SQRegex::compile(const char* pattern, size_t len) {
    delete prog;
    prog = new SQRegexProgram();
    // Owns every node until the function returns, so the tree outlives code generation. Growth of
    // the vector moves the pointers, not the nodes.
    std::vector<std::unique_ptr<RNode>> pool;
    RParser ps;
    ps.p = pattern;
    ps.end = pattern + len;
    ps.pool = &pool;
    ps.prog = prog;
    RNode* root = ps.alt();
    if (ps.err.empty() && ps.p < ps.end) ps.fail("unexpected character");
    if (!ps.err.empty()) {
        error = ps.err;
        return false;
    }
    RGen g;
    g.prog = prog;
    g.emit(R_SAVE, 0);
    g.gen(root);
    g.emit(R_SAVE, 1);
    g.emit(R_MATCH);
    if (g.overflow) {
        error = "expression too big";
        return false;
    }
    ngroups = ps.groups;
    return true;
}

// Returns 1 on a match, 0 on none and -1 when the step limit is passed. Needs a successful
// compile. caps holds start and end offsets in pairs, -1 for a group that took no part; after -1
// its contents are partial.
int SQRegex::matchAt(const char* text, size_t len, size_t start, bool wholeString, std::vector<long>& caps,
                     long* budget) const {
    caps.assign((size_t)ngroups * 2, -1);
    std::vector<long> marks((size_t)prog->nloops, -1);
    // A stack entry is either a branch to resume (slot -1) or an undo record. Undo records made
    // after a branch lie above it, so they are popped first and the branch resumes with the caps
    // and marks it had when it was pushed.
    struct Entry {
        int pc;
        long sp;
        int slot;  // >= 0: restore caps[slot]; <= -2: restore marks[-2 - slot]
        long old;
    };
    std::vector<Entry> stack;
    stack.push_back(Entry{0, (long)start, -1, 0});
    long localSteps = 0;
    // With a budget, counting goes on from the caller's value; otherwise it starts at zero.
    long& steps = budget ? *budget : localSteps;
    struct Report {
        long& steps;
        long& out;
        // The destructor stores the count on every return path, including the early ones.
        ~Report() { out = steps; }
    } report{steps, lastSteps};
    const std::vector<RInstr>& code = prog->code;
    while (!stack.empty()) {
        Entry e = stack.back();
        stack.pop_back();
        if (e.slot >= 0) {
            caps[(size_t)e.slot] = e.old;
            continue;
        }
        if (e.slot <= -2) {
            // Mark 3 is stored as slot -5, and -2 - (-5) gives 3 again; the offset of 2 keeps mark
            // 0 apart from the branch value -1.
            marks[(size_t)(-2 - e.slot)] = e.old;
            continue;
        }
        int pc = e.pc;
        long sp = e.sp;
        for (;;) {
            if (++steps > kMaxSteps) return -1;
            const RInstr& in = code[(size_t)pc];
            bool ok = true;
            switch (in.op) {
                case R_CHAR:
                    ok = (size_t)sp < len && (unsigned char)text[sp] == in.x;
                    sp++;
                    pc++;
                    break;
                case R_ANY:
                    ok = (size_t)sp < len;
                    sp++;
                    pc++;
                    break;
                case R_CLASS:
                    ok = (size_t)sp < len && prog->classes[(size_t)in.x][(unsigned char)text[sp]];
                    sp++;
                    pc++;
                    break;
                case R_BOL:
                    // Tests the start of the text, not the start of the attempt, so ^ can't match
                    // when search begins at a later offset.
                    ok = sp == 0;
                    pc++;
                    break;
                case R_EOL:
                    ok = (size_t)sp == len;
                    pc++;
                    break;
                case R_WORDB:
                    ok = isWord(text, len, sp - 1) != isWord(text, len, sp);
                    pc++;
                    break;
                case R_NWORDB:
                    ok = isWord(text, len, sp - 1) == isWord(text, len, sp);
                    pc++;
                    break;
                case R_SPLIT:
                    // y waits on the stack while x runs, which makes repeats greedy and
                    // alternation prefer its left side.
                    stack.push_back(Entry{in.y, sp, -1, 0});
                    pc = in.x;
                    break;
                case R_JMP:
                    pc = in.x;
                    break;
                case R_SAVE:
                    stack.push_back(Entry{0, 0, in.x, caps[(size_t)in.x]});
                    caps[(size_t)in.x] = sp;
                    pc++;
                    break;
                case R_MARK:
                    stack.push_back(Entry{0, 0, -2 - in.x, marks[(size_t)in.x]});
                    marks[(size_t)in.x] = sp;
                    pc++;
                    break;
                case R_LOOP:
                    // Without this test, (?:a*)* on "b" would go round without consuming anything
                    // until the steps ran out.
                    pc = sp != marks[(size_t)in.x] ? in.y : pc + 1;
                    break;
                case R_MATCH:
                    // Failing here goes back to other branches: a|ab on "ab" first ends at 1, then
                    // the second alternative ends at 2 and is accepted.
                    if (wholeString && (size_t)sp != len) {
                        ok = false;
                        break;
                    }
                    return 1;
            }
            if (!ok) break;
        }
    }
    return 0;
}

int SQRegex::search(const char* text, size_t len, size_t start, std::vector<long>& caps) const {
    long total = 0;
    int r = 0;
    // s may equal len, so a pattern that can be empty still matches at the end of the text. The
    // leftmost start wins, and a -1 from any attempt ends the search.
    for (size_t s = start; s <= len && r == 0; s++) {
        long steps = 0;
        r = matchAt(text, len, s, false, caps, &steps);
        total += steps;
        if (r == 0 && total > kMaxSearchSteps) r = -1;
    }
    // Replaces the count that matchAt left for its last attempt alone.
    lastSteps = total;
    return r;
}
