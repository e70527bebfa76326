// The floor of a scan: the least work any program must do to learn the size of every entry of a
// tree. Threads take folders from one shared queue, list each with getdents64 and describe every
// entry once with statx (AT_SYMLINK_NOFOLLOW: no link is followed), queue the subfolders and keep
// nothing else: no tree, no order, no names once a folder is done. A folder that is the root of
// another mount is counted but not entered.
//
//   floor [-j THREADS] FOLDER       THREADS defaults to the processors this process may run on
//
// Prints the folders, the other entries and the sum of their sizes (st_size, links as themselves).
// Built by the benchmarks: cc -O2 -pthread floor.c -o floor
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef STATX_ATTR_MOUNT_ROOT
#define STATX_ATTR_MOUNT_ROOT 0x00002000
#endif

enum { kBufferSize = 64 * 1024, kMaxThreads = 256 };

// A listed folder whose subfolders are still to be opened: it stays open until the last one is.
struct Holder {
    int fd;
    int children; // subfolders not yet opened, under the queue's lock
};

// A folder to read: the name in its holder (the root: the path, holder NULL).
struct Task {
    struct Holder* holder;
    char* name;
};

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t wake = PTHREAD_COND_INITIALIZER;
static struct Task* tasks; // a stack: depth first keeps few folders open
static size_t taskCount, taskRoom;
static size_t busy; // tasks taken and not finished
static int finished;

struct Totals {
    uint64_t folders, entries, bytes, errors;
};

static void push(struct Task* t, size_t n) {
    pthread_mutex_lock(&lock);
    if (taskCount + n > taskRoom) {
        taskRoom = (taskCount + n) * 2;
        tasks = realloc(tasks, taskRoom * sizeof *tasks);
        if (!tasks) abort();
    }
    memcpy(tasks + taskCount, t, n * sizeof *t);
    taskCount += n;
    if (n > 1)
        pthread_cond_broadcast(&wake);
    else
        pthread_cond_signal(&wake);
    pthread_mutex_unlock(&lock);
}

static void letGo(struct Holder* h) {
    if (!h) return;
    pthread_mutex_lock(&lock);
    const int left = --h->children;
    pthread_mutex_unlock(&lock);
    if (left == 0) {
        close(h->fd);
        free(h);
    }
}

// Lists and describes one folder; queues its subfolders but the last, which it returns in next
// (so that a thread goes on down a chain of folders without going through the queue). False: no
// subfolder.
static int readFolder(struct Task* t, char* buffer, struct Totals* totals, struct Task* next) {
    int fd = t->holder ? openat(t->holder->fd, t->name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                       : open(t->name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    letGo(t->holder);
    free(t->name);
    if (fd < 0) {
        ++totals->errors;
        return 0;
    }
    ++totals->folders;
    struct Task* found = NULL;
    size_t foundCount = 0, foundRoom = 0;
    struct Holder* self = NULL;
    for (;;) {
        const long n = getdents64(fd, buffer, kBufferSize);
        if (n <= 0) {
            if (n < 0) ++totals->errors;
            break;
        }
        for (long pos = 0; pos < n;) {
            const struct dirent64* d = (const struct dirent64*)(buffer + pos);
            pos += d->d_reclen;
            const char* name = d->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
            struct statx sx;
            if (statx(fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BASIC_STATS | STATX_BTIME,
                      &sx) != 0) {
                ++totals->errors;
                continue;
            }
            if (!S_ISDIR(sx.stx_mode)) {
                ++totals->entries;
                totals->bytes += sx.stx_size;
                continue;
            }
            if (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) { // another mount: not entered
                ++totals->entries;
                continue;
            }
            if (!self) {
                self = malloc(sizeof *self);
                if (!self) abort();
                self->fd = fd;
                self->children = 0;
            }
            if (foundCount == foundRoom) {
                foundRoom = foundRoom ? foundRoom * 2 : 16;
                found = realloc(found, foundRoom * sizeof *found);
                if (!found) abort();
            }
            found[foundCount].holder = self;
            found[foundCount].name = strdup(name);
            ++foundCount;
        }
    }
    if (!self) {
        close(fd);
        return 0;
    }
    self->children = (int)foundCount; // before any of them is queued
    *next = found[--foundCount];
    if (foundCount) push(found, foundCount);
    free(found);
    return 1;
}

static void* worker(void* arg) {
    struct Totals mine = {0, 0, 0, 0}; // on this thread's stack: no cache line shared with another
    struct Totals* totals = &mine;
    char* buffer = malloc(kBufferSize);
    if (!buffer) abort();
    pthread_mutex_lock(&lock);
    for (;;) {
        while (taskCount == 0 && !finished)
            pthread_cond_wait(&wake, &lock);
        if (finished) break;
        struct Task t = tasks[--taskCount];
        ++busy;
        pthread_mutex_unlock(&lock);
        while (readFolder(&t, buffer, totals, &t)) {
        }
        pthread_mutex_lock(&lock);
        if (--busy == 0 && taskCount == 0) {
            finished = 1;
            pthread_cond_broadcast(&wake);
        }
    }
    pthread_mutex_unlock(&lock);
    free(buffer);
    *(struct Totals*)arg = mine;
    return NULL;
}

int main(int argc, char** argv) {
    int threads = 0;
    int opt;
    while ((opt = getopt(argc, argv, "j:")) != -1) {
        if (opt == 'j') {
            threads = atoi(optarg);
        } else {
            fprintf(stderr, "usage: %s [-j THREADS] FOLDER\n", argv[0]);
            return 2;
        }
    }
    if (optind + 1 != argc) {
        fprintf(stderr, "usage: %s [-j THREADS] FOLDER\n", argv[0]);
        return 2;
    }
    if (threads <= 0) {
        cpu_set_t set;
        threads = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    }
    if (threads > kMaxThreads) threads = kMaxThreads;

    struct Task root = {NULL, strdup(argv[optind])};
    push(&root, 1);
    pthread_t ids[kMaxThreads];
    struct Totals totals[kMaxThreads];
    memset(totals, 0, sizeof totals);
    for (int i = 0; i < threads; ++i)
        if (pthread_create(&ids[i], NULL, worker, &totals[i]) != 0) return 1;
    struct Totals sum = {0, 0, 0, 0};
    for (int i = 0; i < threads; ++i) {
        pthread_join(ids[i], NULL);
        sum.folders += totals[i].folders;
        sum.entries += totals[i].entries;
        sum.bytes += totals[i].bytes;
        sum.errors += totals[i].errors;
    }
    printf("%llu folders, %llu other entries, %llu bytes, %llu errors\n", (unsigned long long)sum.folders,
           (unsigned long long)sum.entries, (unsigned long long)sum.bytes, (unsigned long long)sum.errors);
    return 0;
}
