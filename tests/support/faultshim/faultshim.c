/* A preloadable library that makes file writes fail or the process die at a chosen point,
 * so the tests can show that every writer leaves either the old or the new file behind.
 * Only regular files count; terminals and pipes (the test's own output) are never touched.
 *
 *   VASKELO_FAULT_AFTER_BYTES=N       writes beyond N bytes fail (a short write, then errors)
 *   VASKELO_FAULT_ERRNO=ENOSPC|EIO    the error those failures give (ENOSPC when unset)
 *   VASKELO_FAULT_FSYNC=K             the K-th fsync/fdatasync fails
 *   VASKELO_FAULT_CLOSE=K             the K-th close of a file open for writing fails
 *   VASKELO_FAULT_KILL_AFTER_BYTES=N  SIGKILL once N bytes are written (the first N land)
 *   VASKELO_FAULT_KILL_AT=K           SIGKILL just before the K-th write, sync, close or rename
 *   VASKELO_FAULT_COUNT_FILE=PATH     at exit, "bytes ops fsyncs closes" is written there
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

typedef ssize_t (*write_fn)(int, const void*, size_t);
typedef ssize_t (*pwrite_fn)(int, const void*, size_t, off_t);
typedef int (*fd_fn)(int);
typedef int (*rename_fn)(const char*, const char*);

static write_fn real_write;
static pwrite_fn real_pwrite;
static pwrite_fn real_pwrite64;
static fd_fn real_fsync;
static fd_fn real_fdatasync;
static fd_fn real_close;
static rename_fn real_rename;

static long long after_bytes = -1;
static int fail_errno = ENOSPC;
static long long fail_fsync = -1;
static long long fail_close = -1;
static long long kill_after_bytes = -1;
static long long kill_at = -1;
static char count_file[4096];

static long long bytes_written;
static long long ops;
static long long fsyncs;
static long long closes;

static long long env_number(const char* name) {
    const char* v = getenv(name);
    return v && *v ? atoll(v) : -1;
}

static void resolve(void) {
    if (real_write)
        return;
    real_pwrite = (pwrite_fn)dlsym(RTLD_NEXT, "pwrite");
    real_pwrite64 = (pwrite_fn)dlsym(RTLD_NEXT, "pwrite64");
    real_fsync = (fd_fn)dlsym(RTLD_NEXT, "fsync");
    real_fdatasync = (fd_fn)dlsym(RTLD_NEXT, "fdatasync");
    real_close = (fd_fn)dlsym(RTLD_NEXT, "close");
    real_rename = (rename_fn)dlsym(RTLD_NEXT, "rename");
    __atomic_store_n(&real_write, (write_fn)dlsym(RTLD_NEXT, "write"), __ATOMIC_RELEASE);
}

/* Reads the settings again and starts counting from zero; a test linked with the library
 * calls it around the code it puts under fault. */
void faultshim_reset(void) {
    resolve();
    after_bytes = env_number("VASKELO_FAULT_AFTER_BYTES");
    kill_after_bytes = env_number("VASKELO_FAULT_KILL_AFTER_BYTES");
    fail_fsync = env_number("VASKELO_FAULT_FSYNC");
    fail_close = env_number("VASKELO_FAULT_CLOSE");
    kill_at = env_number("VASKELO_FAULT_KILL_AT");
    const char* e = getenv("VASKELO_FAULT_ERRNO");
    fail_errno = e && strcmp(e, "EIO") == 0 ? EIO : ENOSPC;
    const char* c = getenv("VASKELO_FAULT_COUNT_FILE");
    snprintf(count_file, sizeof count_file, "%s", c ? c : "");
    bytes_written = ops = fsyncs = closes = 0;
}

/* Counts as seen so far: bytes written, operations, syncs, closes of written files. */
void faultshim_counts(long long* out4) {
    out4[0] = bytes_written;
    out4[1] = ops;
    out4[2] = fsyncs;
    out4[3] = closes;
}

__attribute__((constructor)) static void start(void) {
    faultshim_reset();
}

__attribute__((destructor)) static void finish(void) {
    if (!count_file[0])
        return;
    FILE* f = fopen(count_file, "w");
    if (!f)
        return;
    fprintf(f, "%lld %lld %lld %lld\n", bytes_written, ops, fsyncs, closes);
    fclose(f);
}

static int is_regular(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

static int is_written(int fd) {
    const int fl = fcntl(fd, F_GETFL);
    return fl >= 0 && (fl & O_ACCMODE) != O_RDONLY;
}

static void next_op(void) {
    const long long n = __atomic_add_fetch(&ops, 1, __ATOMIC_SEQ_CST);
    if (kill_at > 0 && n == kill_at)
        kill(getpid(), SIGKILL);
}

/* How many of count bytes may be written; -1 with errno set when none. */
static ssize_t allowance(size_t count) {
    const long long before = bytes_written;
    size_t allowed = count;
    if (kill_after_bytes >= 0 && before + (long long)count > kill_after_bytes)
        allowed = kill_after_bytes > before ? (size_t)(kill_after_bytes - before) : 0;
    if (after_bytes >= 0 && before + (long long)allowed > after_bytes) {
        allowed = after_bytes > before ? (size_t)(after_bytes - before) : 0;
        if (allowed == 0 && count > 0) {
            errno = fail_errno;
            return -1;
        }
    }
    return (ssize_t)allowed;
}

static void after_write(ssize_t done, size_t wanted, ssize_t allowed) {
    if (done > 0)
        __atomic_add_fetch(&bytes_written, done, __ATOMIC_SEQ_CST);
    if (kill_after_bytes >= 0 && (size_t)allowed < wanted && bytes_written >= kill_after_bytes)
        kill(getpid(), SIGKILL);
}

ssize_t write(int fd, const void* buf, size_t count) {
    resolve();
    if (!is_regular(fd))
        return real_write(fd, buf, count);
    next_op();
    const ssize_t allowed = allowance(count);
    if (allowed < 0)
        return -1;
    const ssize_t done = allowed == 0 && count > 0 ? 0 : real_write(fd, buf, (size_t)allowed);
    after_write(done, count, allowed);
    return done;
}

static ssize_t faulty_pwrite(pwrite_fn real, int fd, const void* buf, size_t count, off_t off) {
    if (!is_regular(fd))
        return real(fd, buf, count, off);
    next_op();
    const ssize_t allowed = allowance(count);
    if (allowed < 0)
        return -1;
    const ssize_t done = allowed == 0 && count > 0 ? 0 : real(fd, buf, (size_t)allowed, off);
    after_write(done, count, allowed);
    return done;
}

ssize_t pwrite(int fd, const void* buf, size_t count, off_t off) {
    resolve();
    return faulty_pwrite(real_pwrite, fd, buf, count, off);
}

ssize_t pwrite64(int fd, const void* buf, size_t count, off_t off) {
    resolve();
    return faulty_pwrite(real_pwrite64, fd, buf, count, off);
}

static int faulty_sync(fd_fn real, int fd) {
    if (!is_regular(fd))
        return real(fd);
    next_op();
    const long long n = __atomic_add_fetch(&fsyncs, 1, __ATOMIC_SEQ_CST);
    if (fail_fsync > 0 && n == fail_fsync) {
        errno = fail_errno;
        return -1;
    }
    return real(fd);
}

int fsync(int fd) {
    resolve();
    return faulty_sync(real_fsync, fd);
}

int fdatasync(int fd) {
    resolve();
    return faulty_sync(real_fdatasync, fd);
}

int close(int fd) {
    resolve();
    if (!is_regular(fd) || !is_written(fd))
        return real_close(fd);
    next_op();
    const long long n = __atomic_add_fetch(&closes, 1, __ATOMIC_SEQ_CST);
    const int r = real_close(fd);
    if (r == 0 && fail_close > 0 && n == fail_close) {
        errno = fail_errno;
        return -1;
    }
    return r;
}

int rename(const char* from, const char* to) {
    resolve();
    next_op();
    return real_rename(from, to);
}
