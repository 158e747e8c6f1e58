// Loaded into a test run with LD_PRELOAD (the tests of test_carddisk): makes
// the files of one folder behave as a memory card's driver keeps them, so
// that what the program asks of the disk is answered as such a card answers
// it. LUMOR_CARD_SHIM, read at every call, says how, and where:
//   keeps:<folder>      a driver that does not date a write: a write leaves
//                       the file's time of its last write as it was
//   stamps=<s>:<folder> a driver with a step of time longer than the test
//                       (FUSE exFAT within its step): a write gives the file
//                       the time s; and a call that sets the times but leaves
//                       the access time out (UTIME_OMIT) does nothing there
// In both, a file there shows its time of its last write as its change time,
// as a FAT card has none of its own. Unset or empty: nothing changes.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

struct Card {
    bool on = false;
    bool keeps = false;
    time_t stamp = 0;
    const char *folder = nullptr;
    size_t folderLength = 0;
};

Card card()
{
    Card c;
    const char *setting = ::getenv("LUMOR_CARD_SHIM");
    if (!setting || !*setting)
        return c;
    const char *colon = ::strchr(setting, ':');
    if (!colon)
        return c;
    if (::strncmp(setting, "keeps:", 6) == 0) {
        c.keeps = true;
    } else if (::strncmp(setting, "stamps=", 7) == 0) {
        c.stamp = time_t(::strtoll(setting + 7, nullptr, 10));
    } else {
        return c;
    }
    c.folder = colon + 1;
    c.folderLength = ::strlen(c.folder);
    c.on = c.folderLength > 0;
    return c;
}

bool under(const Card &c, const char *path)
{
    return c.on && path && ::strncmp(path, c.folder, c.folderLength) == 0
           && (path[c.folderLength] == '/' || path[c.folderLength] == '\0');
}

bool fdUnder(const Card &c, int fd)
{
    if (!c.on || fd < 0)
        return false;
    char link[64];
    char path[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    if (n <= 0)
        return false;
    path[n] = '\0';
    return under(c, path);
}

template <typename F>
F real(const char *name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

using FstatFn = int (*)(int, struct stat *);
using FutimensFn = int (*)(int, const struct timespec[2]);

int realFstat(int fd, struct stat *st)
{
    static const FstatFn f = real<FstatFn>("fstat");
    return f(fd, st);
}

int realFutimens(int fd, const struct timespec times[2])
{
    static const FutimensFn f = real<FutimensFn>("futimens");
    return f(fd, times);
}

// Around a write to a file on the card: its time as the driver keeps it.
struct WriteTime {
    explicit WriteTime(int fd) : fd(fd)
    {
        const Card c = card();
        if (!fdUnder(c, fd))
            return;
        keeps = c.keeps;
        stamp = c.stamp;
        on = !keeps || realFstat(fd, &before) == 0;
    }
    void after(ssize_t written) const
    {
        if (!on || written < 0)
            return;
        const int saved = errno;
        struct timespec times[2] = {{0, UTIME_OMIT}, {stamp, 0}};
        if (keeps)
            times[1] = before.st_mtim;
        realFutimens(fd, times);
        errno = saved;
    }
    int fd;
    bool on = false;
    bool keeps = false;
    time_t stamp = 0;
    struct stat before {};
};

void asOnTheCard(int result, struct stat *st, bool onCard)
{
    if (result == 0 && onCard)
        st->st_ctim = st->st_mtim;
}

bool leavesAccessOut(const struct timespec times[2])
{
    return times && times[0].tv_nsec == UTIME_OMIT && times[1].tv_nsec != UTIME_OMIT;
}

// The system's call of that name, its file's time kept as the card keeps it.
template <const char *Name, typename Offset>
ssize_t writeAt(int fd, const void *data, size_t size, Offset at)
{
    using Fn = ssize_t (*)(int, const void *, size_t, Offset);
    static const Fn f = real<Fn>(Name);
    const WriteTime time(fd);
    const ssize_t n = f(fd, data, size, at);
    time.after(n);
    return n;
}

// The system's call of that name, a file on the card showing its change time
// as the card does.
template <const char *Name, typename Stat>
int statOf(int fd, Stat *st)
{
    using Fn = int (*)(int, Stat *);
    static const Fn f = real<Fn>(Name);
    const int r = f(fd, st);
    asOnTheCard(r, reinterpret_cast<struct stat *>(st), fdUnder(card(), fd));
    return r;
}

template <const char *Name, typename Stat>
int statOf(const char *path, Stat *st)
{
    using Fn = int (*)(const char *, Stat *);
    static const Fn f = real<Fn>(Name);
    const int r = f(path, st);
    asOnTheCard(r, reinterpret_cast<struct stat *>(st), under(card(), path));
    return r;
}

constexpr char PwriteName[] = "pwrite";
constexpr char Pwrite64Name[] = "pwrite64";
constexpr char FstatName[] = "fstat";
constexpr char Fstat64Name[] = "fstat64";
constexpr char LstatName[] = "lstat";
constexpr char Lstat64Name[] = "lstat64";
constexpr char StatName[] = "stat";
constexpr char Stat64Name[] = "stat64";

} // namespace

extern "C" {

ssize_t write(int fd, const void *data, size_t size)
{
    using Fn = ssize_t (*)(int, const void *, size_t);
    static const Fn f = real<Fn>("write");
    const WriteTime time(fd);
    const ssize_t n = f(fd, data, size);
    time.after(n);
    return n;
}

ssize_t pwrite(int fd, const void *data, size_t size, off_t at)
{
    return writeAt<PwriteName>(fd, data, size, at);
}

ssize_t pwrite64(int fd, const void *data, size_t size, off64_t at)
{
    return writeAt<Pwrite64Name>(fd, data, size, at);
}

int futimens(int fd, const struct timespec times[2])
{
    const Card c = card();
    if (c.on && !c.keeps && leavesAccessOut(times) && fdUnder(c, fd))
        return 0;
    return realFutimens(fd, times);
}

int utimensat(int dirfd, const char *path, const struct timespec times[2], int flags)
{
    using Fn = int (*)(int, const char *, const struct timespec[2], int);
    static const Fn f = real<Fn>("utimensat");
    const Card c = card();
    if (c.on && !c.keeps && leavesAccessOut(times) && under(c, path))
        return 0;
    return f(dirfd, path, times, flags);
}

int fstat(int fd, struct stat *st)
{
    return statOf<FstatName>(fd, st);
}

int fstat64(int fd, struct stat64 *st)
{
    return statOf<Fstat64Name>(fd, st);
}

int lstat(const char *path, struct stat *st)
{
    return statOf<LstatName>(path, st);
}

int lstat64(const char *path, struct stat64 *st)
{
    return statOf<Lstat64Name>(path, st);
}

int stat(const char *path, struct stat *st)
{
    return statOf<StatName>(path, st);
}

int stat64(const char *path, struct stat64 *st)
{
    return statOf<Stat64Name>(path, st);
}

// Tells a test that it runs with the card's driver in place.
int lumorCardShimLoaded()
{
    return 1;
}

} // extern "C"
