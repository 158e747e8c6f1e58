// Counts the looks at one file (stat and its kin on its path) made by
// anything in the program, the libraries included: the cost of polling a
// file that does not change. No system header here declares these
// functions, so they stand in for the C library's, which they call.
#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <string>

namespace {
std::string watched;
std::atomic<long> looks{0};

void count(const char *path)
{
    if (path && !watched.empty() && watched == path)
        ++looks;
}

template <typename F>
F real(const char *name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}
} // namespace

void watchLooksAt(const std::string &path)
{
    watched = path;
    looks = 0;
}

long looksSoFar()
{
    return looks;
}

struct stat;
struct stat64;
struct statx;

extern "C" {
int stat(const char *path, struct stat *buf)
{
    static auto next = real<int (*)(const char *, struct stat *)>("stat");
    count(path);
    return next(path, buf);
}
int stat64(const char *path, struct stat64 *buf)
{
    static auto next = real<int (*)(const char *, struct stat64 *)>("stat64");
    count(path);
    return next(path, buf);
}
int lstat(const char *path, struct stat *buf)
{
    static auto next = real<int (*)(const char *, struct stat *)>("lstat");
    count(path);
    return next(path, buf);
}
int lstat64(const char *path, struct stat64 *buf)
{
    static auto next = real<int (*)(const char *, struct stat64 *)>("lstat64");
    count(path);
    return next(path, buf);
}
int fstatat(int dir, const char *path, struct stat *buf, int flags)
{
    static auto next = real<int (*)(int, const char *, struct stat *, int)>("fstatat");
    count(path);
    return next(dir, path, buf, flags);
}
int fstatat64(int dir, const char *path, struct stat64 *buf, int flags)
{
    static auto next = real<int (*)(int, const char *, struct stat64 *, int)>("fstatat64");
    count(path);
    return next(dir, path, buf, flags);
}
int statx(int dir, const char *path, int flags, unsigned mask, struct statx *buf)
{
    static auto next = real<int (*)(int, const char *, int, unsigned, struct statx *)>("statx");
    count(path);
    return next(dir, path, flags, mask, buf);
}
}
