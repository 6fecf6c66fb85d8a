// Faults in a program's file operations, loaded with LD_PRELOAD. Only calls on paths inside
// KURVO_FAULT_FOLDER count (for write and fsync: the path their descriptor names), so what the
// loader, the C++ library or standard error do stays out of the numbers. Set in the
// environment, read once at load and then removed, so that the programs it starts run clean:
//
//   KURVO_FAULT_FAIL=KIND:N[+][:MATCH]  the Nth counted call of KIND (open, write, fsync,
//                                       chmod, rename, unlink) whose path holds MATCH fails
//                                       with EIO; with "+" every one from the Nth on does
//   KURVO_FAULT_KILL_AFTER=N            SIGKILL right after the Nth counted call of any kind
//   KURVO_FAULT_KILL_HOW=exit           _exit(9) there instead of the signal
//   KURVO_FAULT_LOG=FILE                one line per counted call: KIND PATH [PATH2] RESULT
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static char folder[PATH_MAX];
static char failKind[16];
static char failMatch[PATH_MAX];
static long failAt = 0, failCount = 0, killAfter = 0, steps = 0;
static int failOnward = 0, killByExit = 0;
static char logPath[PATH_MAX];

// The next definition of a function, past this one; POSIX makes the object pointer a function's.
#define REAL(name, type) (__extension__(type) dlsym(RTLD_NEXT, name))

static void Take(const char* name, char* to, size_t size) {
    const char* value = getenv(name);
    if (value) snprintf(to, size, "%s", value);
    unsetenv(name);
}

__attribute__((constructor)) static void Load(void) {
    char fail[PATH_MAX + 64] = "", kill[32] = "", how[16] = "";
    Take("KURVO_FAULT_FOLDER", folder, sizeof folder);
    Take("KURVO_FAULT_FAIL", fail, sizeof fail);
    Take("KURVO_FAULT_KILL_AFTER", kill, sizeof kill);
    Take("KURVO_FAULT_KILL_HOW", how, sizeof how);
    Take("KURVO_FAULT_LOG", logPath, sizeof logPath);
    unsetenv("LD_PRELOAD");
    killAfter = atol(kill);
    killByExit = strcmp(how, "exit") == 0;
    char* colon = strchr(fail, ':');
    if (!colon) return;
    *colon = '\0';
    snprintf(failKind, sizeof failKind, "%.*s", (int)sizeof failKind - 1, fail);
    char* rest = NULL;
    failAt = strtol(colon + 1, &rest, 10);
    if (*rest == '+') failOnward = 1, ++rest;
    if (*rest == ':') snprintf(failMatch, sizeof failMatch, "%s", rest + 1);
}

// The folder itself or a path in it.
static int Inside(const char* path) {
    size_t length = strlen(folder);
    while (length > 1 && folder[length - 1] == '/')
        --length;
    return length > 0 && path && strncmp(path, folder, length) == 0 &&
           (path[length] == '/' || path[length] == '\0');
}

static const char* FdPath(int fd, char* buffer, size_t size) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, buffer, size - 1);
    buffer[n > 0 ? n : 0] = '\0';
    return buffer;
}

// Whether this call is to fail; counts it among the calls of its kind.
static int ShallFail(const char* kind, const char* path) {
    if (strcmp(kind, failKind) != 0 || (failMatch[0] && !strstr(path, failMatch))) return 0;
    ++failCount;
    return failCount == failAt || (failOnward && failCount > failAt);
}

static void Log(const char* kind, const char* path, const char* path2, long result) {
    if (!logPath[0]) return;
    typedef FILE* (*Fopen)(const char*, const char*);
    FILE* out = REAL("fopen", Fopen)(logPath, "a");
    if (!out) return;
    fprintf(out, "%s %s%s%s %ld\n", kind, path, path2 ? " " : "", path2 ? path2 : "", result);
    fclose(out);
}

// After the real call (or its failure): the log line, then the kill point.
static void Step(const char* kind, const char* path, const char* path2, long result) {
    Log(kind, path, path2, result);
    if (killAfter > 0 && ++steps == killAfter) {
        if (killByExit) _exit(9);
        raise(SIGKILL);
    }
}

static int OpenAs(const char* symbol, const char* path, int flags, mode_t mode) {
    typedef int (*Open)(const char*, int, ...);
    if (!Inside(path)) return REAL(symbol, Open)(path, flags, mode);
    int result = -1;
    if (ShallFail("open", path))
        errno = EIO;
    else
        result = REAL(symbol, Open)(path, flags, mode);
    const int saved = errno;
    Step("open", path, NULL, result < 0 ? -saved : 0);
    errno = saved;
    return result;
}

static mode_t ModeArgument(int flags, va_list arguments) {
    return (flags & (O_CREAT | O_TMPFILE)) ? (mode_t)va_arg(arguments, int) : 0;
}

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeArgument(flags, arguments);
    va_end(arguments);
    return OpenAs("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeArgument(flags, arguments);
    va_end(arguments);
    return OpenAs("open64", path, flags, mode);
}

ssize_t write(int fd, const void* bytes, size_t size) {
    typedef ssize_t (*Write)(int, const void*, size_t);
    char path[PATH_MAX];
    if (fd <= 2 || !Inside(FdPath(fd, path, sizeof path)))
        return REAL("write", Write)(fd, bytes, size);
    ssize_t result = -1;
    if (ShallFail("write", path))
        errno = EIO;
    else
        result = REAL("write", Write)(fd, bytes, size);
    const int saved = errno;
    Step("write", path, NULL, result < 0 ? -saved : (long)result);
    errno = saved;
    return result;
}

#define PATH_CALL(kind, body)                                                                      \
    int result = -1;                                                                               \
    if (ShallFail(kind, path))                                                                     \
        errno = EIO;                                                                               \
    else                                                                                           \
        result = body;                                                                             \
    const int saved = errno;

int fsync(int fd) {
    typedef int (*Fsync)(int);
    char path[PATH_MAX];
    if (!Inside(FdPath(fd, path, sizeof path))) return REAL("fsync", Fsync)(fd);
    PATH_CALL("fsync", REAL("fsync", Fsync)(fd))
    Step("fsync", path, NULL, result < 0 ? -saved : 0);
    errno = saved;
    return result;
}

int chmod(const char* path, mode_t mode) {
    typedef int (*Chmod)(const char*, mode_t);
    if (!Inside(path)) return REAL("chmod", Chmod)(path, mode);
    PATH_CALL("chmod", REAL("chmod", Chmod)(path, mode))
    Step("chmod", path, NULL, result < 0 ? -saved : 0);
    errno = saved;
    return result;
}

int rename(const char* path, const char* to) {
    typedef int (*Rename)(const char*, const char*);
    if (!Inside(path) && !Inside(to)) return REAL("rename", Rename)(path, to);
    PATH_CALL("rename", REAL("rename", Rename)(path, to))
    Step("rename", path, to, result < 0 ? -saved : 0);
    errno = saved;
    return result;
}

int unlink(const char* path) {
    typedef int (*Unlink)(const char*);
    if (!Inside(path)) return REAL("unlink", Unlink)(path);
    PATH_CALL("unlink", REAL("unlink", Unlink)(path))
    Step("unlink", path, NULL, result < 0 ? -saved : 0);
    errno = saved;
    return result;
}
