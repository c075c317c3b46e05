/* Counts the heap allocations of the program it is preloaded into, for the bench to read from outside
 * while the program runs:
 *   WALKER_ALLOC_COUNTER=FILE LD_PRELOAD=libwalker_alloc_counter.so PROGRAM
 * FILE then holds three native 64-bit counters, updated in place: allocations (malloc, calloc,
 * realloc and the aligned forms), bytes asked for, and frees. operator new reaches malloc, so C++
 * allocations count too. The program itself is not changed. */
#include <errno.h>
#include <fcntl.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

/* glibc's own allocator under its internal names, so that no lookup is needed before the first call.
 * NOLINTBEGIN(bugprone-reserved-identifier): the names are glibc's. */
extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* p, size_t size);
extern void* __libc_memalign(size_t alignment, size_t size);
extern void* __libc_valloc(size_t size);
extern void __libc_free(void* p);
/* NOLINTEND(bugprone-reserved-identifier) */

struct Counters {
    _Atomic uint64_t allocations;
    _Atomic uint64_t bytes;
    _Atomic uint64_t frees;
};

/* Counts land here until the shared file is mapped, and for good without WALKER_ALLOC_COUNTER. */
static struct Counters unshared;
static struct Counters* counters = &unshared;

__attribute__((constructor)) static void MapCounters(void)
{
    const char* path = getenv("WALKER_ALLOC_COUNTER");
    if (!path) {
        return;
    }
    const int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    if (ftruncate(fd, (off_t)sizeof(struct Counters)) == 0) {
        void* shared = mmap(NULL, sizeof(struct Counters), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (shared != MAP_FAILED) {
            counters = shared;
        }
    }
    close(fd);
}

static void Count(size_t size)
{
    atomic_fetch_add_explicit(&counters->allocations, 1, memory_order_relaxed);
    atomic_fetch_add_explicit(&counters->bytes, size, memory_order_relaxed);
}

void* malloc(size_t size)
{
    Count(size);
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    Count(count * size);
    return __libc_calloc(count, size);
}

void* realloc(void* p, size_t size)
{
    Count(size);
    return __libc_realloc(p, size);
}

void* reallocarray(void* p, size_t count, size_t size)
{
    if (size != 0 && count > SIZE_MAX / size) {
        errno = ENOMEM;
        return NULL;
    }
    Count(count * size);
    return __libc_realloc(p, count * size);
}

void* memalign(size_t alignment, size_t size)
{
    Count(size);
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }

int posix_memalign(void** out, size_t alignment, size_t size)
{
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) {
        return EINVAL;
    }
    void* p = memalign(alignment, size);
    if (!p) {
        return ENOMEM;
    }
    *out = p;
    return 0;
}

void* valloc(size_t size)
{
    Count(size);
    return __libc_valloc(size);
}

void free(void* p)
{
    if (p) {
        atomic_fetch_add_explicit(&counters->frees, 1, memory_order_relaxed);
    }
    __libc_free(p);
}
