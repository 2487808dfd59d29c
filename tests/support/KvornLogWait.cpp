// The waits of the checks that play the game (KvornRunTestSupport.sh), as one process a wait: it
// reads the game's log files as they grow (each byte once) and looks at the game's process itself,
// where the shell's loops started a grep, a subshell and a sleep every few hundredths of a second
// for minutes on end and read the whole log each time.
//
//   kvorn_log_wait --pid PID --logs DIR [--files "FILE..."] GOAL [LIMIT...] [--every SECONDS]
// GOAL, one of:
//   --has TEXT [--count N]  N lines (default 1) of the logs hold TEXT
//   --clock N               the clock trace ("] Clock <ms> ms") has N more lines than at the start
//   --clock-seconds S       as --clock, for S of the game's time (its quarters, rounded up, at least 1)
//   --trace N               the hero's trace ("Player 0 at (") has N more lines than at the start
//   --moved X Y NEED        the hero's last traced place is NEED or more off (X, Y) on an axis
//   --gone                  the game has ended
//   --hero                  prints the hero's last traced place "x y" (nothing without one); exits 0
// LIMIT:
//   --game-seconds S        S of the game's time have passed: S wall seconds and 4 S clock lines,
//                           or S wall seconds with the clock standing for the last 30 (exit 2)
//   --trace-seconds S       the hero's trace has 4 S more lines than at the start (exit 2)
//   --stand-clock S         the clock trace stood for S wall seconds (exit 3)
//   --stand-trace S         the hero's trace stood for S wall seconds (exit 3)
//   --wall S                S wall seconds have passed (exit 3)
//   --unless TEXT           a line of the logs holds TEXT (exit 4)
// Exit 0 once the goal is met, 1 when the game has ended without it (the logs read once more after
// its end), 5 on a bad command line. The log files are those under DIR named *.log, looked for until
// there is one and then kept (the game names its log once), unless --files names them.
// With KVORN_WAIT_READY set, the file it names is made once the counts at the start are taken: a
// check that writes the log itself writes after that, or its lines count as already there.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

const char kTraceText[] = "Player 0 at (";

struct LogFile {
    std::string path;
    int fd = -1;
    std::string partial;  // the last line, read before its end was written
};

struct Options {
    long pid = 0;
    std::string logs;
    std::string files;
    std::string has;
    long count = 1;
    long clock = -1;
    long trace = -1;
    bool moved = false;
    double moved_x = 0, moved_y = 0, moved_need = 0;
    bool hero = false;
    bool gone = false;
    double game_seconds = -1;
    double trace_seconds = -1;
    double stand_clock = -1;
    double stand_trace = -1;
    double wall = -1;
    std::string unless;
    double every = 0.05;
};

// What the logs have shown so far.
struct Seen {
    long has = 0;
    long clock = 0;
    long trace = 0;
    bool unless = false;
    bool hero_known = false;
    std::string hero_x, hero_y;  // as the trace wrote them
};

double Now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

void Sleep(double seconds) {
    timespec t;
    t.tv_sec = (time_t)seconds;
    t.tv_nsec = (long)((seconds - (double)t.tv_sec) * 1e9);
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {}
}

// The grep pattern "] Clock [0-9]* ms" of the clock trace, anywhere in the line.
bool IsClockLine(const char* line, size_t length) {
    static const char kHead[] = "] Clock ";
    const size_t head = sizeof kHead - 1;
    for (const char* at = (const char*)memmem(line, length, kHead, head); at;) {
        const char* p = at + head;
        const char* end = line + length;
        while (p < end && *p >= '0' && *p <= '9') ++p;
        if (end - p >= 3 && memcmp(p, " ms", 3) == 0) return true;
        const char* next = at + 1;
        at = (const char*)memmem(next, (size_t)(end - next), kHead, head);
    }
    return false;
}

bool Holds(const char* line, size_t length, const std::string& text) {
    return !text.empty() && memmem(line, length, text.data(), text.size()) != nullptr;
}

// "Player 0 at (X, Y)": the place, as the shell's ${line##*Player 0 at (} took it (the last one).
void ReadHero(const char* line, size_t length, Seen* seen) {
    const size_t head = sizeof kTraceText - 1;
    const char* at = (const char*)memmem(line, length, kTraceText, head);
    if (!at) return;
    while (const char* next = (const char*)memmem(at + 1, (size_t)(line + length - at - 1), kTraceText, head))
        at = next;
    std::string rest(at + head, (size_t)(line + length - at - head));
    rest = rest.substr(0, rest.find(')'));
    size_t comma = rest.find(", ");
    if (comma == std::string::npos) return;
    seen->hero_x = rest.substr(0, comma);
    seen->hero_y = rest.substr(comma + 2);
    seen->hero_known = true;
}

void CountLine(const char* line, size_t length, const Options& o, Seen* seen) {
    if (Holds(line, length, o.has)) ++seen->has;
    if (Holds(line, length, o.unless)) seen->unless = true;
    if (IsClockLine(line, length)) ++seen->clock;
    if (memmem(line, length, kTraceText, sizeof kTraceText - 1)) {
        ++seen->trace;
        ReadHero(line, length, seen);
    }
}

void FindLogs(const std::string& dir, std::vector<LogFile>* files) {
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        std::string path = dir + "/" + e->d_name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) continue;
        size_t n = strlen(e->d_name);
        if (S_ISDIR(st.st_mode)) {
            FindLogs(path, files);
        } else if (S_ISREG(st.st_mode) && n >= 4 && strcmp(e->d_name + n - 4, ".log") == 0) {
            LogFile f;
            f.path = path;
            files->push_back(f);
        }
    }
    closedir(d);
}

// Reads what the files gained since the last look; whole lines only, unless the game has ended
// (then a last line without its end counts too, as grep counts it).
void ReadLogs(std::vector<LogFile>* files, const Options& o, bool last, Seen* seen) {
    char buffer[65536];
    for (LogFile& f : *files) {
        if (f.fd < 0) f.fd = open(f.path.c_str(), O_RDONLY | O_CLOEXEC);
        if (f.fd < 0) continue;
        ssize_t got;
        while ((got = read(f.fd, buffer, sizeof buffer)) > 0) {
            const char* p = buffer;
            const char* end = buffer + got;
            while (const char* nl = (const char*)memchr(p, '\n', (size_t)(end - p))) {
                if (f.partial.empty()) {
                    CountLine(p, (size_t)(nl - p), o, seen);
                } else {
                    f.partial.append(p, (size_t)(nl - p));
                    CountLine(f.partial.data(), f.partial.size(), o, seen);
                    f.partial.clear();
                }
                p = nl + 1;
            }
            f.partial.append(p, (size_t)(end - p));
        }
        if (last && !f.partial.empty()) {
            CountLine(f.partial.data(), f.partial.size(), o, seen);
            f.partial.clear();
        }
    }
}

// Running and not a zombie, by its /proc entry.
bool Running(long pid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    FILE* f = fopen(path, "re");
    if (!f) return false;
    char text[1024];
    size_t n = fread(text, 1, sizeof text - 1, f);
    fclose(f);
    text[n] = 0;
    const char* close = strrchr(text, ')');
    if (!close || close[1] != ' ') return false;
    return close[2] != 'Z' && close[2] != 0;
}

class Watch {
public:
    explicit Watch(const Options& o) : o_(o) {
        for (size_t at = 0; at < o.files.size();) {
            size_t end = o.files.find_first_of(" \n", at);
            if (end == std::string::npos) end = o.files.size();
            if (end > at) {
                LogFile f;
                f.path = o.files.substr(at, end - at);
                files_.push_back(f);
            }
            at = end + 1;
        }
    }

    void Look(bool last) {
        if (files_.empty()) FindLogs(o_.logs, &files_);
        ReadLogs(&files_, o_, last, &seen_);
    }

    const Seen& seen() const { return seen_; }

private:
    const Options& o_;
    std::vector<LogFile> files_;
    Seen seen_;
};

bool GoalMet(const Options& o, const Seen& start, const Seen& now) {
    if (!o.has.empty()) return now.has >= o.count;
    if (o.clock >= 0) return now.clock - start.clock >= o.clock;
    if (o.trace >= 0) return now.trace - start.trace >= o.trace;
    if (o.moved)
        return now.hero_known && (std::fabs(atof(now.hero_x.c_str()) - o.moved_x) >= o.moved_need ||
                                  std::fabs(atof(now.hero_y.c_str()) - o.moved_y) >= o.moved_need);
    return false;
}

// A count's last change, for the limits on a trace that stands.
struct Stand {
    long count;
    double since;
    bool Stood(long now, double t, double seconds) {
        if (now != count) {
            count = now;
            since = t;
        }
        return seconds >= 0 && t - since >= seconds;
    }
};

int Wait(const Options& o) {
    Watch watch(o);
    watch.Look(false);
    if (o.hero) {
        if (watch.seen().hero_known) printf("%s %s\n", watch.seen().hero_x.c_str(), watch.seen().hero_y.c_str());
        return 0;
    }
    const Seen start = watch.seen();
    if (const char* ready = getenv("KVORN_WAIT_READY")) {
        const int fd = open(ready, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) close(fd);
    }
    const double began = Now();
    Stand clock = {start.clock, began}, trace = {start.trace, began};
    for (;;) {
        const Seen& now = watch.seen();
        if (GoalMet(o, start, now)) return 0;
        if (now.unless) return 4;
        if (!Running(o.pid)) {
            if (o.gone) return 0;
            watch.Look(true);
            return GoalMet(o, start, watch.seen()) ? 0 : 1;
        }
        const double t = Now();
        const bool clock_stood = clock.Stood(now.clock, t, o.stand_clock);
        const bool trace_stood = trace.Stood(now.trace, t, o.stand_trace);
        if (o.game_seconds >= 0 && t - began >= o.game_seconds &&
            (now.clock - start.clock >= (long)std::ceil(o.game_seconds * 4) || t - clock.since >= 30))
            return 2;
        if (o.trace_seconds >= 0 && now.trace - start.trace >= (long)std::ceil(o.trace_seconds * 4)) return 2;
        if (clock_stood || trace_stood) return 3;
        if (o.wall >= 0 && t - began >= o.wall) return 3;
        Sleep(o.every);
        watch.Look(false);
    }
}

bool ReadNumber(const char* text, double* out) {
    char* end = nullptr;
    *out = strtod(text, &end);
    return end != text && *end == 0 && std::isfinite(*out);
}

bool ReadCount(const char* text, long* out) {
    double v;
    if (!ReadNumber(text, &v) || v < 0 || v != std::floor(v)) return false;
    *out = (long)v;
    return true;
}

bool ParseOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const int left = argc - i - 1;
        double v = 0;
        if (strcmp(a, "--hero") == 0 || strcmp(a, "--gone") == 0) {
            (a[2] == 'h' ? o->hero : o->gone) = true;
            continue;
        }
        if (strcmp(a, "--moved") == 0) {
            if (left < 3 || !ReadNumber(argv[i + 1], &o->moved_x) || !ReadNumber(argv[i + 2], &o->moved_y) ||
                !ReadNumber(argv[i + 3], &o->moved_need))
                return false;
            o->moved = true;
            i += 3;
            continue;
        }
        if (left < 1) return false;
        const char* value = argv[++i];
        bool good = true;
        if (strcmp(a, "--pid") == 0) {
            good = ReadCount(value, &o->pid);
        } else if (strcmp(a, "--logs") == 0) {
            o->logs = value;
        } else if (strcmp(a, "--files") == 0) {
            o->files = value;
        } else if (strcmp(a, "--has") == 0) {
            o->has = value;
            good = !o->has.empty();
        } else if (strcmp(a, "--count") == 0) {
            good = ReadCount(value, &o->count);
        } else if (strcmp(a, "--clock") == 0) {
            good = ReadCount(value, &o->clock);
        } else if (strcmp(a, "--clock-seconds") == 0) {
            good = ReadNumber(value, &v) && v >= 0;
            o->clock = (long)(v * 4 + 0.999);
            if (o->clock < 1) o->clock = 1;
        } else if (strcmp(a, "--trace") == 0) {
            good = ReadCount(value, &o->trace);
        } else if (strcmp(a, "--unless") == 0) {
            o->unless = value;
        } else if (ReadNumber(value, &v) && v >= 0) {
            if (strcmp(a, "--game-seconds") == 0)
                o->game_seconds = v;
            else if (strcmp(a, "--trace-seconds") == 0)
                o->trace_seconds = v;
            else if (strcmp(a, "--stand-clock") == 0)
                o->stand_clock = v;
            else if (strcmp(a, "--stand-trace") == 0)
                o->stand_trace = v;
            else if (strcmp(a, "--wall") == 0)
                o->wall = v;
            else if (strcmp(a, "--every") == 0)
                o->every = v;
            else
                good = false;
        } else {
            good = false;
        }
        if (!good) return false;
    }
    const int goals = (!o->has.empty()) + (o->clock >= 0) + (o->trace >= 0) + o->moved + o->hero + o->gone;
    return o->pid > 0 && !o->logs.empty() && goals == 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, &o)) {
        fprintf(stderr,
                "usage: kvorn_log_wait --pid PID --logs DIR [--files \"FILE...\"]\n"
                "  goal: --has TEXT [--count N] | --clock N | --clock-seconds S | --trace N | --moved X Y NEED |"
                " --gone | --hero\n"
                "  limits: [--game-seconds S] [--trace-seconds S] [--stand-clock S] [--stand-trace S] [--wall S]"
                " [--unless TEXT] [--every S]\n");
        return 5;
    }
    return Wait(o);
}
